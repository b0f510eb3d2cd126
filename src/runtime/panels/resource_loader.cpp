// Reads panels from the JSON resource files (format: resources/FORMAT.md).
// The whole panel is checked and built aside before anything enters the
// model, so a faulty file never leaves half a panel behind; every fault is
// reported as one line on standard error naming the file and the place.
#include "runtime/panels/resource_loader.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "runtime/panels/model_store.h"

using nlohmann::json;
using namespace ui::detail;

namespace {

struct LoadError {
  int code;
  std::string message;
};

[[noreturn]] void Fail(const std::string &where, const std::string &what,
                       int code = UIE_BAD_RESOURCE) {
  throw LoadError{code, where.empty() ? what : where + ": " + what};
}

// Positions and sizes are kept within what a screen can sensibly hold, so
// that no arithmetic on them can overflow.
constexpr long long kCoordMax = 100000;

const json *Field(const json &obj, const char *key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

int GetInt(const json &obj, const char *key, const std::string &where, int fallback,
           long long lo = -kCoordMax, long long hi = kCoordMax) {
  const json *v = Field(obj, key);
  if (!v) return fallback;
  long long n;
  if (v->is_number_integer()) {
    n = v->is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(
                                      v->get<unsigned long long>(), LLONG_MAX))
                                : v->get<long long>();
  } else if (v->is_number_float()) {
    double d = v->get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e15)
      Fail(where, std::string("\"") + key + "\" must be a whole number");
    n = static_cast<long long>(d);
  } else {
    Fail(where, std::string("\"") + key + "\" must be a number");
  }
  if (n < lo || n > hi)
    Fail(where, std::string("\"") + key + "\" is out of range (" + std::to_string(lo) + " to " +
                    std::to_string(hi) + ")");
  return static_cast<int>(n);
}

int RequireInt(const json &obj, const char *key, const std::string &where, long long lo,
               long long hi) {
  if (!Field(obj, key)) Fail(where, std::string("\"") + key + "\" is missing");
  return GetInt(obj, key, where, 0, lo, hi);
}

double GetDouble(const json &obj, const char *key, const std::string &where, double fallback) {
  const json *v = Field(obj, key);
  if (!v) return fallback;
  if (!v->is_number()) Fail(where, std::string("\"") + key + "\" must be a number");
  double d = v->get<double>();
  if (!std::isfinite(d) || std::fabs(d) > 1e12)
    Fail(where, std::string("\"") + key + "\" is out of range");
  return d;
}

bool GetBool(const json &obj, const char *key, const std::string &where, bool fallback) {
  const json *v = Field(obj, key);
  if (!v) return fallback;
  if (!v->is_boolean()) Fail(where, std::string("\"") + key + "\" must be true or false");
  return v->get<bool>();
}

std::string GetString(const json &obj, const char *key, const std::string &where,
                      const std::string &fallback = "") {
  const json *v = Field(obj, key);
  if (!v) return fallback;
  if (!v->is_string()) Fail(where, std::string("\"") + key + "\" must be a text");
  return v->get<std::string>();
}

std::string RequireString(const json &obj, const char *key, const std::string &where) {
  if (!Field(obj, key)) Fail(where, std::string("\"") + key + "\" is missing");
  std::string s = GetString(obj, key, where);
  if (s.empty()) Fail(where, std::string("\"") + key + "\" is empty");
  return s;
}

int ParseColor(const json &v, const std::string &where, const char *key) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (s == "transparent") return VAL_TRANSPARENT;
    if (s.size() == 7 && s[0] == '#') {
      int value = 0;
      for (std::size_t i = 1; i < 7; ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else Fail(where, std::string("\"") + key + "\" is not a colour \"#RRGGBB\"");
        value = value * 16 + d;
      }
      return value;
    }
  } else if (v.is_number_integer()) {
    long long n = v.get<long long>();
    if (n >= 0 && n <= 0xFFFFFF) return static_cast<int>(n);
  }
  Fail(where, std::string("\"") + key + "\" is not a colour \"#RRGGBB\"");
}

int GetColor(const json &obj, const char *key, const std::string &where, int fallback) {
  const json *v = Field(obj, key);
  return v ? ParseColor(*v, where, key) : fallback;
}

// "Ctrl+Q" (a letter or digit) or 0 for none.
int GetShortcut(const json &obj, const char *key, const std::string &where) {
  const json *v = Field(obj, key);
  if (!v) return 0;
  if (v->is_string()) {
    const std::string s = v->get<std::string>();
    if (s.size() == 6 && s.compare(0, 5, "Ctrl+") == 0) {
      const char c = s[5];
      if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return VAL_MENUKEY_MODIFIER + c;
      if (c >= 'a' && c <= 'z') return VAL_MENUKEY_MODIFIER + (c - 'a' + 'A');
    }
  }
  Fail(where, std::string("\"") + key + "\" must be a shortcut such as \"Ctrl+Q\"");
}

void CheckKeys(const json &obj, const std::string &where, std::initializer_list<const char *> allowed) {
  if (!obj.is_object()) Fail(where, "must be an object");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool known = false;
    for (const char *a : allowed) known = known || it.key() == a;
    if (!known) Fail(where, "unknown field \"" + it.key() + "\"");
  }
}

const json &RequireArray(const json &obj, const char *key, const std::string &where) {
  const json *v = Field(obj, key);
  if (!v || !v->is_array()) Fail(where, std::string("\"") + key + "\" must be a list");
  return *v;
}

struct KindName {
  const char *name;
  int kind;
};
constexpr KindName kKinds[] = {
    {"numeric", CTRL_NUMERIC},           {"numeric_display", CTRL_NUMERIC_DISPLAY},
    {"knob", CTRL_KNOB},                 {"meter", CTRL_METER},
    {"string", CTRL_STRING},             {"text_message", CTRL_TEXT_MSG},
    {"command_button", CTRL_COMMAND_BUTTON}, {"led", CTRL_LED},
    {"ring", CTRL_RING},                 {"binary_switch", CTRL_BINARY_SWITCH},
    {"check_box", CTRL_CHECK_BOX},       {"list_box", CTRL_LIST_BOX},
    {"strip_chart", CTRL_STRIP_CHART},   {"picture_ring", CTRL_PICTURE_RING},
    {"timer", CTRL_TIMER},               {"decoration", CTRL_DECORATION},
    {"picture", CTRL_PICTURE},           {"password", CTRL_PASSWORD},
};

int ParseFrameStyle(const json &obj, const std::string &where) {
  const json *v = Field(obj, "frameStyle");
  if (!v) return VAL_OUTLINED_FRAME;
  static const std::pair<const char *, int> styles[] = {
      {"outlined", VAL_OUTLINED_FRAME}, {"raised", VAL_RAISED_FRAME}, {"sunken", VAL_SUNKEN_FRAME},
      {"ridge", VAL_RIDGE_FRAME},       {"step", VAL_STEP_FRAME},     {"hidden", VAL_HIDDEN_FRAME}};
  if (v->is_string())
    for (auto &[name, style] : styles)
      if (v->get<std::string>() == name) return style;
  Fail(where, "\"frameStyle\" must be one of outlined, raised, sunken, ridge, step, hidden");
}

class PanelBuilder {
 public:
  explicit PanelBuilder(std::string source) : source_(std::move(source)) {}

  PanelBlueprint build(const json &p) {
    PanelBlueprint bp;
    Panel &panel = bp.panel;
    std::string where = "panel";
    CheckKeys(p, where,
              {"number", "name", "title", "top", "left", "width", "height", "backColor",
               "frameStyle", "titlebar", "sizable", "movable", "closeCtrl", "callback", "menuBar",
               "controls"});
    panel.resourceNumber = RequireInt(p, "number", where, 1, 1000000);
    panel.constantName = RequireString(p, "name", where);
    where = "panel " + panel.constantName;
    panel.title = GetString(p, "title", where);
    panel.top = GetInt(p, "top", where, 0);
    panel.left = GetInt(p, "left", where, 0);
    panel.width = GetInt(p, "width", where, 300, 0, kCoordMax);
    panel.height = GetInt(p, "height", where, 200, 0, kCoordMax);
    panel.backColor = GetColor(p, "backColor", where, VAL_LT_GRAY);
    panel.frameStyle = ParseFrameStyle(p, where);
    panel.titlebarVisible = GetBool(p, "titlebar", where, true);
    panel.sizable = GetBool(p, "sizable", where, false);
    panel.movable = GetBool(p, "movable", where, true);
    panel.closeCtrl = GetInt(p, "closeCtrl", where, 0, 0, 1000000);
    panel.callbackName = GetString(p, "callback", where);
    if (!panel.callbackName.empty()) {
      panel.callback = LookupPanel(panel.callbackName);
      if (!panel.callback) UnknownCallback(where, panel.callbackName);
    }
    if (const json *mb = Field(p, "menuBar")) bp.menuBar = buildMenuBar(*mb, where);
    if (Field(p, "controls")) {
      const json &controls = RequireArray(p, "controls", where);
      for (const json &c : controls) {
        auto control = buildControl(c, where);
        if (panel.controls.count(control->id))
          Fail(where, "duplicate control id " + std::to_string(control->id));
        panel.order.push_back(control->id);
        panel.controls.emplace(control->id, std::move(control));
      }
    }
    std::set<std::string> names;
    for (auto &[id, c] : panel.controls)
      if (!names.insert(c->constantName).second)
        Fail(where, "duplicate control name " + c->constantName);
    if (panel.closeCtrl && !panel.controls.count(panel.closeCtrl))
      Fail(where, "\"closeCtrl\" " + std::to_string(panel.closeCtrl) + " is not a control of the panel");
    return bp;
  }

 private:
  [[noreturn]] void UnknownCallback(const std::string &where, const std::string &name) {
    Fail(where, "callback \"" + name + "\" has no registered function", UIE_CALLBACK_NOT_FOUND);
  }

  CtrlCallbackPtr LookupCtrl(const std::string &name) {
    std::lock_guard<std::mutex> lock(ModelMutex());
    return LookupCtrlCallback(name);
  }
  CtrlCallbackPtr LookupPanel(const std::string &name) {
    std::lock_guard<std::mutex> lock(ModelMutex());
    return LookupPanelCallback(name);
  }
  MenuCallbackPtr LookupMenu(const std::string &name) {
    std::lock_guard<std::mutex> lock(ModelMutex());
    return LookupMenuCallback(name);
  }

  std::unique_ptr<MenuBar> buildMenuBar(const json &mb, const std::string &panelWhere) {
    std::string where = panelWhere + ", menu bar";
    CheckKeys(mb, where, {"number", "name", "menus"});
    auto bar = std::make_unique<MenuBar>();
    RequireString(mb, "name", where);
    GetInt(mb, "number", where, 0, 0, 1000000);
    std::set<int> ids;
    for (const json &m : RequireArray(mb, "menus", where)) {
      CheckKeys(m, where + ", menu", {"id", "name", "label", "dimmed", "items"});
      Menu menu;
      menu.id = RequireInt(m, "id", where + ", menu", 1, 1000000);
      menu.constantName = RequireString(m, "name", where + ", menu");
      const std::string mwhere = panelWhere + ", menu " + menu.constantName;
      menu.label = GetString(m, "label", mwhere);
      menu.dimmed = GetBool(m, "dimmed", mwhere, false);
      if (!ids.insert(menu.id).second) Fail(mwhere, "duplicate menu id " + std::to_string(menu.id));
      if (Field(m, "items"))
        for (const json &i : RequireArray(m, "items", mwhere)) {
          CheckKeys(i, mwhere + ", item",
                    {"id", "name", "label", "shortcut", "callback", "dimmed", "checked", "separator"});
          MenuItem item;
          if (GetBool(i, "separator", mwhere, false)) {
            item.separator = true;
            item.id = GetInt(i, "id", mwhere, 0, 0, 1000000);
            if (item.id && !ids.insert(item.id).second)
              Fail(mwhere, "duplicate menu id " + std::to_string(item.id));
            menu.items.push_back(std::move(item));
            continue;
          }
          item.id = RequireInt(i, "id", mwhere + ", item", 1, 1000000);
          item.constantName = RequireString(i, "name", mwhere + ", item");
          const std::string iwhere = panelWhere + ", menu item " + item.constantName;
          if (!ids.insert(item.id).second) Fail(iwhere, "duplicate menu id " + std::to_string(item.id));
          item.label = GetString(i, "label", iwhere);
          item.shortcutKey = GetShortcut(i, "shortcut", iwhere);
          item.dimmed = GetBool(i, "dimmed", iwhere, false);
          item.checked = GetBool(i, "checked", iwhere, false);
          item.callbackName = GetString(i, "callback", iwhere);
          if (!item.callbackName.empty()) {
            item.callback = LookupMenu(item.callbackName);
            if (!item.callback) UnknownCallback(iwhere, item.callbackName);
          }
          menu.items.push_back(std::move(item));
        }
      bar->menus.push_back(std::move(menu));
    }
    return bar;
  }

  std::unique_ptr<Control> buildControl(const json &j, const std::string &panelWhere) {
    std::string where = panelWhere + ", control";
    if (!j.is_object()) Fail(where, "must be an object");
    auto c = std::make_unique<Control>();
    c->id = RequireInt(j, "id", where, 1, 1000000);
    c->constantName = RequireString(j, "name", where);
    where = panelWhere + ", control " + c->constantName;
    const std::string kindName = RequireString(j, "kind", where);
    for (auto &k : kKinds)
      if (kindName == k.name) c->kind = k.kind;
    if (!c->kind) Fail(where, "unknown control kind \"" + kindName + "\"");
    CheckKeys(j, where,
              {"id", "name", "kind", "top", "left", "width", "height", "label", "visible",
               "dimmed", "mode", "value", "min", "max", "precision", "textColor", "labelColor",
               "buttonColor", "onColor", "offColor", "textBgColor", "font", "shortcut",
               "callback", "noEditText", "maxLength", "items", "index", "colorRamp", "interval",
               "enabled", "traces", "pointsPerScreen", "xName", "yName", "xDivisions",
               "yDivisions", "yMin", "yMax", "yScaling", "frames", "frameInterval", "file"});
    ApplyKindDefaults(*c);
    c->top = GetInt(j, "top", where, 0);
    c->left = GetInt(j, "left", where, 0);
    c->width = GetInt(j, "width", where, c->width, 0, kCoordMax);
    c->height = GetInt(j, "height", where, c->height, 0, kCoordMax);
    c->label = GetString(j, "label", where);
    c->visible = GetBool(j, "visible", where, true);
    c->dimmed = GetBool(j, "dimmed", where, false);
    if (const json *m = Field(j, "mode")) {
      static const std::pair<const char *, int> modes[] = {
          {"hot", VAL_HOT}, {"normal", VAL_NORMAL}, {"indicator", VAL_INDICATOR}, {"validate", VAL_VALIDATE}};
      int mode = 0;
      if (m->is_string())
        for (auto &[name, v] : modes)
          if (m->get<std::string>() == name) mode = v;
      if (!mode) Fail(where, "\"mode\" must be hot, normal, indicator or validate");
      c->ctrlMode = mode;
    }
    c->textColor = GetColor(j, "textColor", where, c->textColor);
    c->labelColor = GetColor(j, "labelColor", where, c->labelColor);
    c->buttonColor = GetColor(j, "buttonColor", where, c->buttonColor);
    c->buttonColor = GetColor(j, "onColor", where, c->buttonColor);
    c->offColor = GetColor(j, "offColor", where, c->offColor);
    c->textBgColor = GetColor(j, "textBgColor", where, c->textBgColor);
    c->font = GetString(j, "font", where);
    c->shortcutKey = GetShortcut(j, "shortcut", where);
    c->noEditText = GetBool(j, "noEditText", where, false);
    c->maxEntryLength = GetInt(j, "maxLength", where, -1, -1, 1000000);
    c->minValue = GetDouble(j, "min", where, c->minValue);
    c->maxValue = GetDouble(j, "max", where, c->maxValue);
    if (c->minValue > c->maxValue) Fail(where, "\"min\" is above \"max\"");
    c->precision = GetInt(j, "precision", where, 0, 0, 15);
    c->callbackName = GetString(j, "callback", where);
    if (!c->callbackName.empty()) {
      c->callback = LookupCtrl(c->callbackName);
      if (!c->callback) UnknownCallback(where, c->callbackName);
    }

    const int kind = c->kind;
    const bool numeric = kind == CTRL_NUMERIC || kind == CTRL_NUMERIC_DISPLAY || kind == CTRL_KNOB ||
                         kind == CTRL_METER;
    const bool text = kind == CTRL_STRING || kind == CTRL_TEXT_MSG || kind == CTRL_PASSWORD;
    const bool binary = kind == CTRL_LED || kind == CTRL_BINARY_SWITCH || kind == CTRL_CHECK_BOX;
    const bool ring = kind == CTRL_RING || kind == CTRL_PICTURE_RING;
    auto onlyFor = [&](const char *key, bool allowed) {
      if (Field(j, key) && !allowed)
        Fail(where, std::string("\"") + key + "\" does not apply to a " + kindName);
    };
    onlyFor("min", numeric);
    onlyFor("max", numeric);
    onlyFor("precision", numeric);
    onlyFor("colorRamp", numeric);
    onlyFor("maxLength", text);
    onlyFor("items", ring || kind == CTRL_LIST_BOX);
    onlyFor("index", ring || kind == CTRL_LIST_BOX);
    onlyFor("interval", kind == CTRL_TIMER);
    onlyFor("enabled", kind == CTRL_TIMER);
    for (const char *key : {"traces", "pointsPerScreen", "xName", "yName", "xDivisions",
                            "yDivisions", "yMin", "yMax", "yScaling"})
      onlyFor(key, kind == CTRL_STRIP_CHART);
    onlyFor("frames", kind == CTRL_PICTURE_RING);
    onlyFor("frameInterval", kind == CTRL_PICTURE_RING);
    onlyFor("file", kind == CTRL_PICTURE);
    onlyFor("onColor", kind == CTRL_LED);
    onlyFor("offColor", kind == CTRL_LED);

    if (const json *v = Field(j, "value")) {
      if (numeric || binary) {
        if (v->is_boolean() && binary) c->value = v->get<bool>() ? 1 : 0;
        else c->value = GetDouble(j, "value", where, 0);
        if (binary) c->value = c->value != 0 ? 1 : 0;
        if ((kind == CTRL_NUMERIC || kind == CTRL_KNOB))
          c->value = std::clamp(c->value, c->minValue, c->maxValue);
      } else if (text) {
        c->text = GetString(j, "value", where);
      } else if (!ring) {
        Fail(where, std::string("\"value\" does not apply to a ") + kindName);
      }
    }
    if (numeric) {
      if (const json *ramp = Field(j, "colorRamp")) {
        CheckKeys(*ramp, where + ", colorRamp", {"entries", "hiColor"});
        for (const json &e : RequireArray(*ramp, "entries", where + ", colorRamp")) {
          CheckKeys(e, where + ", colorRamp entry", {"value", "color"});
          if (!Field(e, "value") || !Field(e, "color"))
            Fail(where, "a colorRamp entry needs \"value\" and \"color\"");
          c->colorRamp.push_back(
              ColorMapEntry{GetDouble(e, "value", where, 0), GetColor(e, "color", where, 0)});
        }
        std::sort(c->colorRamp.begin(), c->colorRamp.end(),
                  [](const ColorMapEntry &a, const ColorMapEntry &b) { return a.value < b.value; });
        c->rampHiColor = GetColor(*ramp, "hiColor", where, VAL_RED);
        c->hasColorRamp = true;
      }
    }
    if (ring) {
      if (Field(j, "items")) {
        for (const json &item : RequireArray(j, "items", where)) {
          CheckKeys(item, where + ", item", {"label", "value"});
          RingItem ri;
          ri.label = GetString(item, "label", where);
          ri.value = GetDouble(item, "value", where, static_cast<double>(c->ringItems.size()));
          c->ringItems.push_back(std::move(ri));
        }
      }
      if (kind == CTRL_PICTURE_RING && Field(j, "frames")) {
        for (const json &f : RequireArray(j, "frames", where)) {
          if (!f.is_string()) Fail(where, "\"frames\" must be a list of file names");
          c->frames.push_back(f.get<std::string>());
          if (!Field(j, "items"))
            c->ringItems.push_back(RingItem{f.get<std::string>(),
                                            static_cast<double>(c->ringItems.size())});
        }
        c->frameInterval = GetDouble(j, "frameInterval", where, 0.1);
        if (!(c->frameInterval > 0)) Fail(where, "\"frameInterval\" must be above 0");
      }
      if (!c->ringItems.empty()) c->index = 0;
      if (const json *v = Field(j, "value")) {
        if (!v->is_number()) Fail(where, "\"value\" must be a number");
        const double want = v->get<double>();
        bool found = false;
        for (std::size_t i = 0; i < c->ringItems.size() && !found; ++i)
          if (c->ringItems[i].value == want) {
            c->index = static_cast<int>(i);
            found = true;
          }
        if (!found) Fail(where, "\"value\" is not the value of any item");
      }
      if (Field(j, "index")) {
        c->index = GetInt(j, "index", where, 0, 0, static_cast<long long>(c->ringItems.size()) - 1);
      }
      if (c->index >= 0) c->value = c->ringItems[c->index].value;
    }
    if (kind == CTRL_LIST_BOX) {
      if (Field(j, "items"))
        for (const json &item : RequireArray(j, "items", where)) {
          if (!item.is_string()) Fail(where, "list box \"items\" must be texts");
          c->listItems.push_back(item.get<std::string>());
        }
      if (!c->listItems.empty()) c->index = 0;
      if (Field(j, "index"))
        c->index = GetInt(j, "index", where, 0, 0, static_cast<long long>(c->listItems.size()) - 1);
    }
    if (kind == CTRL_TIMER) {
      c->interval = GetDouble(j, "interval", where, 1.0);
      if (!(c->interval >= 0.001)) Fail(where, "\"interval\" must be at least 0.001 s");
      c->enabled = GetBool(j, "enabled", where, true);
    }
    if (kind == CTRL_STRIP_CHART) {
      if (Field(j, "traces")) {
        const json &traces = RequireArray(j, "traces", where);
        if (traces.empty() || traces.size() > 16) Fail(where, "a strip chart has 1 to 16 traces");
        c->traceColors.clear();
        for (const json &t : traces) {
          CheckKeys(t, where + ", trace", {"name", "color"});
          GetString(t, "name", where);
          c->traceColors.push_back(GetColor(t, "color", where, VAL_RED));
        }
        c->numTraces = static_cast<int>(traces.size());
      }
      c->screen.assign(c->numTraces, {});
      c->fresh.assign(c->numTraces, {});
      c->pointsPerScreen = GetInt(j, "pointsPerScreen", where, 100, 3, 1000000);
      c->xName = GetString(j, "xName", where);
      c->yName = GetString(j, "yName", where);
      c->xDivisions = GetInt(j, "xDivisions", where, 10, 1, 1000);
      c->yDivisions = GetInt(j, "yDivisions", where, 5, 1, 1000);
      c->yMin = GetDouble(j, "yMin", where, 0);
      c->yMax = GetDouble(j, "yMax", where, 100);
      if (!(c->yMin < c->yMax)) Fail(where, "\"yMin\" must be below \"yMax\"");
      const std::string scaling = GetString(j, "yScaling", where, "manual");
      if (scaling == "manual") c->yScaling = VAL_MANUAL;
      else if (scaling == "autoscale") c->yScaling = VAL_AUTOSCALE;
      else Fail(where, "\"yScaling\" must be manual or autoscale");
    }
    if (kind == CTRL_PICTURE) c->pictureFile = GetString(j, "file", where);
    if (kind == CTRL_TEXT_MSG) {
      // A text message is as large as its text.
      if (!Field(j, "value")) c->text = c->label;
      int h = 0, w = 0;
      MeasureText(c->text, c->font, &h, &w);
      c->width = w;
      c->height = h;
    }
    return c;
  }

  std::string source_;
};

void Report(const std::string &source, const std::string &message) {
  std::fprintf(stderr, "LoadPanel: %s: %s\n", source.c_str(), message.c_str());
}

json ParseDocument(const std::string &text, const std::string &source) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) Fail("", "not valid JSON");
  CheckKeys(doc, "file", {"format", "version", "panels"});
  if (GetString(doc, "format", "file") != "tr-panels")
    Fail("file", "\"format\" must be \"tr-panels\"");
  const int version = GetInt(doc, "version", "file", 0, 0, 1000);
  if (version != 1) Fail("file", "unsupported \"version\" " + std::to_string(version));
  const json &panels = RequireArray(doc, "panels", "file");
  std::set<int> numbers;
  for (const json &p : panels) {
    if (!p.is_object()) Fail("file", "every panel must be an object");
    const int n = RequireInt(p, "number", "panel", 1, 1000000);
    if (!numbers.insert(n).second) Fail("file", "duplicate panel number " + std::to_string(n));
  }
  return doc;
}

bool ReadFile(const std::string &path, std::string *text, int *code) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    *code = UIE_FILE_NOT_FOUND;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in || !std::filesystem::is_regular_file(path, ec)) {
    *code = UIE_FILE_READ;
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    *code = UIE_FILE_READ;
    return false;
  }
  *text = buffer.str();
  return true;
}

std::string ExecutableDir() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = '\0';
  return std::filesystem::path(buf).parent_path().string();
}

}  // namespace

namespace ui {

std::string ResolveResourcePath(const std::string &fileName) {
  std::filesystem::path name(fileName);
  if (name.is_absolute() || name.has_parent_path()) return fileName;
  const std::string dir = ResourceDir();
  if (!dir.empty()) return (std::filesystem::path(dir) / name).string();
  std::error_code ec;
  const std::string exeDir = ExecutableDir();
  if (!exeDir.empty() && std::filesystem::exists(std::filesystem::path(exeDir) / name, ec))
    return (std::filesystem::path(exeDir) / name).string();
  return fileName;
}

int LoadPanelFromText(int parentPanel, const std::string &text, int number,
                      const std::string &sourceName) {
  try {
    json doc = ParseDocument(text, sourceName);
    const json *found = nullptr;
    for (const json &p : doc["panels"])
      if (p["number"].get<long long>() == number) found = &p;
    if (!found)
      Fail("", "no panel number " + std::to_string(number), UIE_RESOURCE_NOT_FOUND);
    PanelBuilder builder(sourceName);
    PanelBlueprint bp = builder.build(*found);
    std::lock_guard<std::mutex> lock(ModelMutex());
    if (parentPanel && !FindPanelLocked(parentPanel))
      Fail("", "parent panel " + std::to_string(parentPanel) + " does not exist", UIE_INVALID_PANEL);
    return InstallPanelLocked(std::move(bp), parentPanel);
  } catch (const LoadError &e) {
    Report(sourceName, e.message);
    return e.code;
  } catch (const std::exception &e) {
    Report(sourceName, std::string("malformed resource (") + e.what() + ")");
    return UIE_BAD_RESOURCE;
  }
}

int ReadResourceNames(const std::string &fileName, std::vector<ResourceName> *names) {
  const std::string path = ResolveResourcePath(fileName);
  std::string text;
  int code = 0;
  if (!ReadFile(path, &text, &code)) {
    Report(path, code == UIE_FILE_NOT_FOUND ? "file not found" : "cannot read the file");
    return code;
  }
  try {
    json doc = ParseDocument(text, path);
    names->clear();
    for (const json &p : doc["panels"]) {
      names->push_back({p.value("name", ""), p["number"].get<int>()});
      if (p.contains("menuBar")) {
        const json &mb = p["menuBar"];
        names->push_back({mb.value("name", ""), mb.value("number", 0)});
        for (const json &m : mb.value("menus", json::array())) {
          names->push_back({m.value("name", ""), m.value("id", 0)});
          for (const json &i : m.value("items", json::array()))
            if (!i.value("separator", false)) names->push_back({i.value("name", ""), i.value("id", 0)});
        }
      }
      for (const json &c : p.value("controls", json::array()))
        names->push_back({c.value("name", ""), c.value("id", 0)});
    }
    return 0;
  } catch (const LoadError &e) {
    Report(path, e.message);
    return e.code;
  } catch (const std::exception &e) {
    Report(path, std::string("malformed resource (") + e.what() + ")");
    return UIE_BAD_RESOURCE;
  }
}

}  // namespace ui

int LoadPanel(int parentPanel, const char *fileName, int resourceNumber) {
  if (!fileName || !*fileName) {
    std::fprintf(stderr, "LoadPanel: no file name given\n");
    return UIE_FILE_NOT_FOUND;
  }
  const std::string path = ui::ResolveResourcePath(fileName);
  std::string text;
  int code = 0;
  if (!ReadFile(path, &text, &code)) {
    Report(path, code == UIE_FILE_NOT_FOUND ? "file not found"
                                            : std::string("cannot read the file (") +
                                                  std::strerror(errno) + ")");
    return code;
  }
  return ui::LoadPanelFromText(parentPanel, text, resourceNumber, path);
}
