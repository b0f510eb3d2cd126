/*
 * Turns one JSON entry of a panel's controls into a Control, driven by a table with one row per
 * kind. BuildControl finds the row by the "kind" field, applies the kind's defaults, reads the
 * common fields over them, refuses fields of other kinds, then reads the value and last the kind's
 * own fields. That order matters, because later steps use the range, label, font and text that
 * earlier ones stored. The first problem found throws LoadError, and the half-built control is
 * freed.
 */
#include "runtime/panels/resource_controls.h"

#include <algorithm>
#include <mutex>

namespace ui::detail {
namespace {

// Fields that only some kinds take, in the order they are checked, and the
// group of kinds that takes each.
enum KeyGroup : unsigned {
  // Each group is one bit, so a kind can take several: a picture ring takes kItemKeys |
  // kFrameKeys, 4 | 32 = 36.
  kScaleKeys = 1,  // numeric kinds
  kTextKeys = 2,   // text fields
  kItemKeys = 4,   // rings and list boxes
  kTimerKeys = 8,
  kChartKeys = 16,
  kFrameKeys = 32,  // picture rings
  kFileKeys = 64,   // pictures
  kLedKeys = 128,
};
// A field is refused when its group shares no bit with the keys of the control's kind.
struct SpecificKey {
  const char *key;
  unsigned group;
};
constexpr SpecificKey kSpecificKeys[] = {
    {"min", kScaleKeys},
    {"max", kScaleKeys},
    {"precision", kScaleKeys},
    {"colorRamp", kScaleKeys},
    {"checkRange", kScaleKeys},
    {"maxLength", kTextKeys},
    {"items", kItemKeys},
    {"index", kItemKeys},
    {"interval", kTimerKeys},
    {"enabled", kTimerKeys},
    {"traces", kChartKeys},
    {"pointsPerScreen", kChartKeys},
    {"xName", kChartKeys},
    {"yName", kChartKeys},
    {"xDivisions", kChartKeys},
    {"yDivisions", kChartKeys},
    {"yMin", kChartKeys},
    {"yMax", kChartKeys},
    {"yScaling", kChartKeys},
    {"frames", kFrameKeys},
    {"frameInterval", kFrameKeys},
    {"file", kFileKeys},
    {"onColor", kLedKeys},
    {"offColor", kLedKeys},
};
// Fields every control takes.
constexpr const char *kCommonKeys[] = {
    "id",          "name",        "kind",   "top",      "left",     "width",      "height",
    "label",       "visible",     "dimmed", "mode",     "value",    "textColor",  "labelColor",
    "buttonColor", "textBgColor", "font",   "shortcut", "callback", "noEditText",
};

// Accepts the fields of every kind, whatever the control's own kind is. A misspelt name is thus
// reported as unknown, while a real field on the wrong kind gets the clearer message in
// BuildControl.
bool IsControlKey(const std::string &key) {
  for (const char *k : kCommonKeys)
    if (key == k) return true;
  for (const SpecificKey &k : kSpecificKeys)
    if (key == k.key) return true;
  return false;
}

// What the "value" field of a kind holds.
enum class ValueField { None, Number, Binary, Text, Item };

using KindReader = void (*)(const json &j, Control &c, const std::string &where);

// One kind of control as a resource file describes it.
struct KindAdapter {
  // The text matched against the "kind" field, exactly and with case; it also appears in error
  // messages.
  const char *name;
  int kind;
  unsigned keys;  // KeyGroup bits: the fields only this kind (and its like) takes
  ValueField value;
  KindReader read;  // its own fields; nullptr when it has none
};

// Reads only the colour ramp; the range, precision and range check of these kinds are read by
// ReadCommonFields. Without a ramp the control stays as it is.
void ReadScale(const json &j, Control &c, const std::string &where) {
  const json *ramp = Field(j, "colorRamp");
  if (!ramp) return;
  CheckKeys(*ramp, where + ", colorRamp", {"entries", "hiColor"});
  for (const json &e : RequireArray(*ramp, "entries", where + ", colorRamp")) {
    CheckKeys(e, where + ", colorRamp entry", {"value", "color"});
    // Checked by hand because GetDouble and GetColor would quietly put 0 in place of a missing
    // field.
    if (!Field(e, "value") || !Field(e, "color"))
      Fail(where, "a colorRamp entry needs \"value\" and \"color\"");
    c.colorRamp.push_back(ColorMapEntry{GetDouble(e, "value", where, 0), GetColor(e, "color", where, 0)});
  }
  // The file may list the entries in any order; in the control they rise by value. Entries with
  // equal values may end up in either order.
  std::sort(c.colorRamp.begin(), c.colorRamp.end(),
            [](const ColorMapEntry &a, const ColorMapEntry &b) { return a.value < b.value; });
  c.rampHiColor = GetColor(*ramp, "hiColor", where, VAL_RED);
  c.hasColorRamp = true;
}

void ReadFrames(const json &j, Control &c, const std::string &where) {
  for (const json &f : RequireArray(j, "frames", where)) {
    if (!f.is_string()) Fail(where, "\"frames\" must be a list of file names");
    c.frames.push_back(f.get<std::string>());
    // Without an "items" field each frame also becomes a ring item, labelled with its file name
    // and valued by its position: two frames give the values 0 and 1. With "items" present,
    // ReadRing has already filled the list.
    if (!Field(j, "items"))
      c.ringItems.push_back(RingItem{f.get<std::string>(), static_cast<double>(c.ringItems.size())});
  }
  c.frameInterval = GetDouble(j, "frameInterval", where, 0.1);
  if (!(c.frameInterval > 0)) Fail(where, "\"frameInterval\" must be above 0");
}

// Serves rings and picture rings. The item list must be complete, frames included, before an item
// can be selected by value or by index.
void ReadRing(const json &j, Control &c, const std::string &where) {
  if (Field(j, "items")) {
    for (const json &item : RequireArray(j, "items", where)) {
      CheckKeys(item, where + ", item", {"label", "value"});
      RingItem ri;
      ri.label = GetString(item, "label", where);
      // An item without a value takes its position: three such items get 0, 1 and 2.
      ri.value = GetDouble(item, "value", where, static_cast<double>(c.ringItems.size()));
      c.ringItems.push_back(std::move(ri));
    }
  }
  if (c.kind == CTRL_PICTURE_RING && Field(j, "frames")) ReadFrames(j, c, where);
  // The first item is selected unless "value" or "index" says otherwise.
  if (!c.ringItems.empty()) c.index = 0;
  if (const json *v = Field(j, "value")) {
    if (!v->is_number()) Fail(where, "\"value\" must be a number");
    // A negative result means that no item has this value. No lock is needed here, as the new
    // control is still known to BuildControl alone.
    if (SelectRingValueLocked(c, v->get<double>()) < 0) Fail(where, "\"value\" is not the value of any item");
  }
  // Read after "value", so "index" wins when both are given. With no items the upper limit is -1,
  // and every index is refused.
  if (Field(j, "index"))
    c.index = GetInt(j, "index", where, 0, 0, static_cast<long long>(c.ringItems.size()) - 1);
  // Brings the stored value into line with the selected item, whichever way it was chosen.
  if (c.index >= 0) c.value = c.ringItems[c.index].value;
}

void ReadListBox(const json &j, Control &c, const std::string &where) {
  if (Field(j, "items"))
    for (const json &item : RequireArray(j, "items", where)) {
      if (!item.is_string()) Fail(where, "list box \"items\" must be texts");
      c.listItems.push_back(item.get<std::string>());
    }
  // The first entry is selected by default. An empty list keeps the kind's default index, and an
  // "index" field is then refused because its range is 0 to -1.
  if (!c.listItems.empty()) c.index = 0;
  if (Field(j, "index"))
    c.index = GetInt(j, "index", where, 0, 0, static_cast<long long>(c.listItems.size()) - 1);
}

void ReadTimer(const json &j, Control &c, const std::string &where) {
  c.interval = GetDouble(j, "interval", where, 1.0);
  // The interval is in seconds, 1 s when absent, and the limit itself is allowed.
  if (!(c.interval >= 0.001)) Fail(where, "\"interval\" must be at least 0.001 s");
  c.enabled = GetBool(j, "enabled", where, true);
}

void ReadStripChart(const json &j, Control &c, const std::string &where) {
  if (Field(j, "traces")) {
    const json &traces = RequireArray(j, "traces", where);
    if (traces.empty() || traces.size() > 16) Fail(where, "a strip chart has 1 to 16 traces");
    // The kind's default traces are dropped, not added to, once the file lists its own.
    c.traceColors.clear();
    c.traceNames.clear();
    for (const json &t : traces) {
      CheckKeys(t, where + ", trace", {"name", "color"});
      c.traceNames.push_back(GetString(t, "name", where));
      c.traceColors.push_back(GetColor(t, "color", where, VAL_RED));
    }
    // Names, colours, value texts and numTraces must agree in length, so they are all set from the
    // same list here.
    c.traceValues.assign(c.traceNames.size(), "");
    c.numTraces = static_cast<int>(traces.size());
  }
  // Sized by numTraces whether it came from the file or from the kind's defaults, so each trace
  // has its own entry in both lists. This has to follow the reading of the traces.
  c.screen.assign(c.numTraces, {});
  c.fresh.assign(c.numTraces, {});
  c.pointsPerScreen = GetInt(j, "pointsPerScreen", where, 100, 3, 1000000);
  c.xName = GetString(j, "xName", where);
  c.yName = GetString(j, "yName", where);
  c.xDivisions = GetInt(j, "xDivisions", where, 10, 1, 1000);
  c.yDivisions = GetInt(j, "yDivisions", where, 5, 1, 1000);
  c.yMin = GetDouble(j, "yMin", where, 0);
  c.yMax = GetDouble(j, "yMax", where, 100);
  // Equal limits are refused too, as they would leave the axis without height.
  if (!(c.yMin < c.yMax)) Fail(where, "\"yMin\" must be below \"yMax\"");
  const std::string scaling = GetString(j, "yScaling", where, "manual");
  if (scaling == "manual")
    c.yScaling = VAL_MANUAL;
  else if (scaling == "autoscale")
    c.yScaling = VAL_AUTOSCALE;
  else
    Fail(where, "\"yScaling\" must be manual or autoscale");
}

void ReadPicture(const json &j, Control &c, const std::string &where) {
  c.pictureFile = GetString(j, "file", where);
}

// Needs ReadValue and ReadCommonFields to have run: the text is the "value" if there is one,
// otherwise the label, and it is measured in the font already read. An empty "value" counts as
// given, so the label does not replace it.
void ReadTextMessage(const json &j, Control &c, const std::string &) {
  // A text message is as large as its text.
  if (!Field(j, "value")) c.text = c.label;
  // The measured size replaces a width or height read from the file. MeasureText takes the height
  // before the width.
  int h = 0, w = 0;
  MeasureText(c.text, c.font, &h, &w);
  c.width = w;
  c.height = h;
}

// Each name must be unique and its key groups must match what its reader uses. A new kind needs a
// row here, and any field peculiar to it also needs an entry in kSpecificKeys, or CheckKeys
// refuses the field.
constexpr KindAdapter kKinds[] = {
    {"numeric", CTRL_NUMERIC, kScaleKeys, ValueField::Number, ReadScale},
    {"numeric_display", CTRL_NUMERIC_DISPLAY, kScaleKeys, ValueField::Number, ReadScale},
    {"knob", CTRL_KNOB, kScaleKeys, ValueField::Number, ReadScale},
    {"meter", CTRL_METER, kScaleKeys, ValueField::Number, ReadScale},
    {"string", CTRL_STRING, kTextKeys, ValueField::Text, nullptr},
    {"text_message", CTRL_TEXT_MSG, kTextKeys, ValueField::Text, ReadTextMessage},
    {"command_button", CTRL_COMMAND_BUTTON, 0, ValueField::None, nullptr},
    {"led", CTRL_LED, kLedKeys, ValueField::Binary, nullptr},
    {"ring", CTRL_RING, kItemKeys, ValueField::Item, ReadRing},
    {"binary_switch", CTRL_BINARY_SWITCH, 0, ValueField::Binary, nullptr},
    {"check_box", CTRL_CHECK_BOX, 0, ValueField::Binary, nullptr},
    {"list_box", CTRL_LIST_BOX, kItemKeys, ValueField::None, ReadListBox},
    {"strip_chart", CTRL_STRIP_CHART, kChartKeys, ValueField::None, ReadStripChart},
    {"picture_ring", CTRL_PICTURE_RING, kItemKeys | kFrameKeys, ValueField::Item, ReadRing},
    {"timer", CTRL_TIMER, kTimerKeys, ValueField::None, ReadTimer},
    {"decoration", CTRL_DECORATION, 0, ValueField::None, nullptr},
    {"picture", CTRL_PICTURE, kFileKeys, ValueField::None, ReadPicture},
    {"password", CTRL_PASSWORD, kTextKeys, ValueField::Text, nullptr},
};

CtrlCallbackPtr LookupCallback(const std::string &name) {
  // The mutex is not recursive, so BuildControl must be called without the model lock held;
  // otherwise this would deadlock.
  std::lock_guard<std::mutex> lock(ModelMutex());
  return LookupCtrlCallback(name);
}

int ParseMode(const json &m, const std::string &where) {
  static const std::pair<const char *, int> modes[] = {
      {"hot", VAL_HOT}, {"normal", VAL_NORMAL}, {"indicator", VAL_INDICATOR}, {"validate", VAL_VALIDATE}};
  if (m.is_string())
    for (auto &[name, v] : modes)
      if (m.get<std::string>() == name) return v;
  // Reached for a value that is not a text as well as for an unknown word. Fail does not return,
  // so no return value is needed after it.
  Fail(where, "\"mode\" must be hot, normal, indicator or validate");
}

// Fields every control has (a kind's defaults already applied).
void ReadCommonFields(const json &j, Control &c, const std::string &where) {
  c.top = GetInt(j, "top", where, 0);
  c.left = GetInt(j, "left", where, 0);
  // The fallback is the size that ApplyKindDefaults set; a negative size is refused, unlike a
  // negative position.
  c.width = GetInt(j, "width", where, c.width, 0, kCoordMax);
  c.height = GetInt(j, "height", where, c.height, 0, kCoordMax);
  c.label = GetString(j, "label", where);
  c.visible = GetBool(j, "visible", where, true);
  c.dimmed = GetBool(j, "dimmed", where, false);
  if (const json *m = Field(j, "mode")) c.ctrlMode = ParseMode(*m, where);
  c.textColor = GetColor(j, "textColor", where, c.textColor);
  c.labelColor = GetColor(j, "labelColor", where, c.labelColor);
  c.buttonColor = GetColor(j, "buttonColor", where, c.buttonColor);
  // Shares its target with "buttonColor" and is read after it, so "onColor" wins when a file gives
  // both.
  c.buttonColor = GetColor(j, "onColor", where, c.buttonColor);
  c.offColor = GetColor(j, "offColor", where, c.offColor);
  c.textBgColor = GetColor(j, "textBgColor", where, c.textBgColor);
  c.font = GetString(j, "font", where);
  c.shortcutKey = GetShortcut(j, "shortcut", where);
  c.noEditText = GetBool(j, "noEditText", where, false);
  c.maxEntryLength = GetInt(j, "maxLength", where, -1, -1, 1000000);
  // These fields are read for every kind without complaint; BuildControl afterwards refuses them
  // on a kind that does not take them. Equal limits pass, and only a minimum above the maximum
  // fails.
  c.minValue = GetDouble(j, "min", where, c.minValue);
  c.maxValue = GetDouble(j, "max", where, c.maxValue);
  if (c.minValue > c.maxValue) Fail(where, "\"min\" is above \"max\"");
  c.precision = GetInt(j, "precision", where, 0, 0, 15);
  if (const json *range = Field(j, "checkRange")) {
    if (*range == "ignore")
      c.ignoreRange = true;
    else if (*range != "coerce")
      Fail(where, "\"checkRange\" must be \"coerce\" or \"ignore\"");
  }
  c.callbackName = GetString(j, "callback", where);
  // A named function must be registered before the resource is loaded. An empty or absent name
  // means no callback.
  if (!c.callbackName.empty()) {
    c.callback = LookupCallback(c.callbackName);
    if (!c.callback) FailUnknownCallback(where, c.callbackName);
  }
}

void ReadValue(const json &j, Control &c, const KindAdapter &kind, const std::string &where) {
  const json *v = Field(j, "value");
  // Without a "value" field the kind's default stands, or for rings the item that ReadRing
  // selects.
  if (!v) return;
  switch (kind.value) {
    case ValueField::Number:
    case ValueField::Binary: {
      const bool binary = kind.value == ValueField::Binary;
      // Switches accept true and false as well as numbers, and any number but 0 becomes 1: a value
      // of 5 is stored as 1. For numeric kinds a boolean fails in GetDouble.
      if (v->is_boolean() && binary)
        c.value = v->get<bool>() ? 1 : 0;
      else
        c.value = GetDouble(j, "value", where, 0);
      if (binary) c.value = c.value != 0 ? 1 : 0;
      // Comes after ReadCommonFields so that the control handed over already carries its own
      // limits, precision and range setting.
      c.value = CoerceValue(c, c.value);
      break;
    }
    case ValueField::Text: c.text = GetString(j, "value", where); break;
    case ValueField::Item: break;  // the kind's reader selects the item
    case ValueField::None: Fail(where, std::string("\"value\" does not apply to a ") + kind.name);
  }
}

}  // namespace

std::unique_ptr<Control> BuildControl(const json &j, const std::string &panelWhere) {
  std::string where = panelWhere + ", control";
  if (!j.is_object()) Fail(where, "must be an object");
  auto c = std::make_unique<Control>();
  c->id = RequireInt(j, "id", where, 1, 1000000);
  // Read early so that the messages from here on can name the control; until then they can only
  // name the panel.
  c->constantName = RequireString(j, "name", where);
  where = panelWhere + ", control " + c->constantName;
  const std::string kindName = RequireString(j, "kind", where);
  // Stays null when no row has this name, which the check after the loop turns into an error.
  const KindAdapter *kind = nullptr;
  for (const KindAdapter &k : kKinds)
    if (kindName == k.name) kind = &k;
  if (!kind) Fail(where, "unknown control kind \"" + kindName + "\"");
  c->kind = kind->kind;
  // Done before the fields are read, so an unknown field is reported ahead of a wrong value in a
  // known one.
  CheckKeys(j, where, IsControlKey);
  ApplyKindDefaults(*c);
  ReadCommonFields(j, *c, where);
  // A "min" on an LED, for example, tests 128 & 1 = 0 and fails with a message naming both the
  // field and the kind.
  for (const SpecificKey &k : kSpecificKeys)
    if (Field(j, k.key) && !(kind->keys & k.group))
      Fail(where, std::string("\"") + k.key + "\" does not apply to a " + kindName);
  ReadValue(j, *c, *kind, where);
  // Comes last, because the readers build on the label, font, text and defaults set above.
  if (kind->read) kind->read(j, *c, where);
  return c;
}

}  // namespace ui::detail
