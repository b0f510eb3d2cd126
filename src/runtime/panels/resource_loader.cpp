// Reads panels from the JSON resource files (format: resources/FORMAT.md).
// The whole panel is checked and built aside before anything enters the
// model, so a faulty file never leaves half a panel behind; every fault is
// reported as one line on standard error naming the file and the place.
#include "runtime/panels/resource_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "runtime/panels/resource_controls.h"
#include "runtime/panels/resource_fields.h"
#include "runtime/system/platform.h"

using namespace ui::detail;

namespace {

// A missing key gives the outlined frame. A value that is not a string skips the search and ends
// in the same fault as an unknown word, so both get the list of accepted names.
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

// Turns one panel object of the JSON document into a PanelBlueprint without touching the model. A
// fault leaves build by exception, and the half-filled blueprint is destroyed on the way out;
// LoadPanelFromText catches it and installs only a blueprint that was returned whole.
class PanelBuilder {
 public:
  PanelBlueprint build(const json &p) {
    PanelBlueprint bp;
    Panel &panel = bp.panel;
    std::string where = "panel";
    CheckKeys(p, where,
              {"number", "name", "title", "top", "left", "width", "height", "backColor", "frameStyle",
               "titlebar", "sizable", "movable", "closeCtrl", "callback", "menuBar", "controls"});
    panel.resourceNumber = RequireInt(p, "number", where, 1, 1000000);
    // The name is read this early because the faults found below are placed by it, as in "panel
    // MAINPANEL" instead of just "panel".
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
    // 0 means no close control. Whether another id exists can only be told once the controls are
    // built, so that check stands at the end of build.
    panel.closeCtrl = GetInt(p, "closeCtrl", where, 0, 0, 1000000);
    panel.callbackName = GetString(p, "callback", where);
    // An empty name means the panel has no callback. A name that is not registered fails the load
    // here, rather than giving a panel whose events reach nobody.
    if (!panel.callbackName.empty()) {
      panel.callback = LookupPanel(panel.callbackName);
      if (!panel.callback) FailUnknownCallback(where, panel.callbackName);
    }
    if (const json *mb = Field(p, "menuBar")) bp.menuBar = buildMenuBar(*mb, where);
    if (Field(p, "controls")) {
      const json &controls = RequireArray(p, "controls", where);
      for (const json &c : controls) {
        auto control = BuildControl(c, where);
        // Checked before anything is stored: emplace would drop the second control without a word,
        // while order would list its id twice.
        if (panel.controls.count(control->id))
          Fail(where, "duplicate control id " + std::to_string(control->id));
        // order keeps the sequence of the file, which the map keyed by id does not. The id is
        // noted before the next line moves the control away.
        panel.order.push_back(control->id);
        panel.controls.emplace(control->id, std::move(control));
      }
    }
    // Names are checked apart from ids: controls 3 and 4 both named "GO" pass the id check above
    // and fail here.
    std::set<std::string> names;
    for (auto &[id, c] : panel.controls)
      if (!names.insert(c->constantName).second) Fail(where, "duplicate control name " + c->constantName);
    if (panel.closeCtrl && !panel.controls.count(panel.closeCtrl))
      Fail(where, "\"closeCtrl\" " + std::to_string(panel.closeCtrl) + " is not a control of the panel");
    return bp;
  }

 private:
  // Holds the model lock for this one lookup only. LoadPanelFromText takes the same mutex after
  // build has returned; calling build with it held would lock a non-recursive mutex twice.
  CtrlCallbackPtr LookupPanel(const std::string &name) {
    std::lock_guard<std::mutex> lock(ModelMutex());
    return LookupPanelCallback(name);
  }
  MenuCallbackPtr LookupMenu(const std::string &name) {
    std::lock_guard<std::mutex> lock(ModelMutex());
    return LookupMenuCallback(name);
  }

  // Menus and their items share one set of ids across the whole bar, because a menu bar call names
  // either of them by a single number. A menu with id 2 and an item with id 2 are therefore a
  // fault, even when the item belongs to another menu.
  std::unique_ptr<MenuBar> buildMenuBar(const json &mb, const std::string &panelWhere) {
    std::string where = panelWhere + ", menu bar";
    CheckKeys(mb, where, {"number", "name", "menus"});
    auto bar = std::make_unique<MenuBar>();
    // The bar's name and number are read only to check them; the results are not kept in the
    // MenuBar. ReadResourceNames takes them from the JSON itself.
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
          // A separator needs neither name nor label, and its id is optional. Id 0 stands for none
          // and is not entered in the set, so a menu may have several separators without ids.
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
            if (!item.callback) FailUnknownCallback(iwhere, item.callbackName);
          }
          menu.items.push_back(std::move(item));
        }
      bar->menus.push_back(std::move(menu));
    }
    return bar;
  }
};

void Report(const std::string &source, const std::string &message) {
  std::fprintf(stderr, "LoadPanel: %s: %s\n", source.c_str(), message.c_str());
}

// Checks the frame of the file: format, version, and that each panel is an object with a number in
// range and used once. Callers rely on this when they index p["number"] directly, since that is
// undefined on a const object without the key. The rest of a panel is checked only when it is
// built, so a fault inside one panel does not stop another from loading.
json ParseDocument(const std::string &text, const std::string &/*source*/) {
  // With the last argument false the parser returns a discarded value instead of throwing, so a
  // syntax error becomes an ordinary load fault with our own message.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) Fail("", "not valid JSON");
  CheckKeys(doc, "file", {"format", "version", "panels"});
  if (GetString(doc, "format", "file") != "tr-panels") Fail("file", "\"format\" must be \"tr-panels\"");
  // A missing version reads as 0 and is then refused like any other version but 1.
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

// Sets *text only on success and *code only on failure. An empty file counts as read; it is
// ParseDocument that then refuses the empty text as invalid JSON.
bool ReadFile(const std::string &utf8Path, std::string *text, int *code) {
  const std::filesystem::path path = rt::PathFromUtf8(utf8Path);
  std::error_code ec;
  // The error_code form does not throw; a path that cannot be examined gives false and is reported
  // as not found.
  if (!std::filesystem::exists(path, ec)) {
    *code = UIE_FILE_NOT_FOUND;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  // Some systems let a directory be opened as a stream, so an open stream alone does not prove
  // there is a file to read.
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

}  // namespace

namespace ui {

// A name with a folder in it is used as it stands. A bare name such as "history.uir" goes to the
// resource folder if one is set, else beside the executable if the file exists there, else it
// stays relative to the current folder.
std::string ResolveResourcePath(const std::string &fileName) {
  const std::filesystem::path name = rt::PathFromUtf8(fileName);
  if (name.is_absolute() || name.has_parent_path()) return fileName;
  const std::string dir = ResourceDir();
  // Existence is not tested here: with a resource folder set, a missing file is reported under
  // that folder and not looked for elsewhere.
  if (!dir.empty()) return rt::Utf8FromPath(rt::PathFromUtf8(dir) / name);
  std::error_code ec;
  const std::string exeDir = rt::ExecutableFolder();
  if (exeDir.empty()) return fileName;
  const std::filesystem::path besideExe = rt::PathFromUtf8(exeDir) / name;
  return std::filesystem::exists(besideExe, ec) ? rt::Utf8FromPath(besideExe) : fileName;
}

// Parsing and building run without the model lock, apart from the callback lookups; only the
// parent check and the install hold it. Both kinds of exception end here as a line on standard
// error and a code.
int LoadPanelFromText(int parentPanel, const std::string &text, int number, const std::string &sourceName) {
  try {
    json doc = ParseDocument(text, sourceName);
    // Points into doc, which must therefore live until build has finished. ParseDocument has made
    // sure that at most one panel matches; a number below 1 matches none.
    const json *found = nullptr;
    for (const json &p : doc["panels"])
      if (p["number"].get<long long>() == number) found = &p;
    if (!found) Fail("", "no panel number " + std::to_string(number), UIE_RESOURCE_NOT_FOUND);
    PanelBuilder builder;
    PanelBlueprint bp = builder.build(*found);
    // One lock covers both the parent check and the install, so no other thread can discard the
    // parent between the two.
    std::lock_guard<std::mutex> lock(ModelMutex());
    if (parentPanel && !FindPanelLocked(parentPanel))
      Fail("", "parent panel " + std::to_string(parentPanel) + " does not exist", UIE_INVALID_PANEL);
    return InstallPanelLocked(std::move(bp), parentPanel);
  } catch (const LoadError &e) {
    Report(sourceName, e.message);
    return e.code;
  } catch (const std::exception &e) {
    // Exceptions of the JSON library, such as a value of an unexpected type, arrive here and
    // become a code as well.
    Report(sourceName, std::string("malformed resource (") + e.what() + ")");
    return UIE_BAD_RESOURCE;
  }
}

// Walks the JSON without building panels, so callbacks need not be registered. Missing names come
// out empty and missing ids as 0. Each panel is followed by its menu bar, the menus with their
// items, and then its controls.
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
    // Cleared only after the document was accepted, so a file that cannot be read or parsed leaves
    // the caller's list as it was.
    names->clear();
    for (const json &p : doc["panels"]) {
      names->push_back({p.value("name", ""), p["number"].get<int>()});
      if (p.contains("menuBar")) {
        const json &mb = p["menuBar"];
        names->push_back({mb.value("name", ""), mb.value("number", 0)});
        // value() returns a copy, which the loop keeps alive; m refers into that copy and must not
        // be kept beyond it.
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
  // Has to come before the name is turned into a std::string, which must not be built from null.
  if (!fileName || !*fileName) {
    std::fprintf(stderr, "LoadPanel: no file name given\n");
    return UIE_FILE_NOT_FOUND;
  }
  const std::string path = ui::ResolveResourcePath(fileName);
  std::string text;
  int code = 0;
  if (!ReadFile(path, &text, &code)) {
    Report(path, code == UIE_FILE_NOT_FOUND
                     ? "file not found"
                     : std::string("cannot read the file (") + std::strerror(errno) + ")");
    return code;
  }
  // The resolved path goes along as the source name, so messages show which file was really
  // opened.
  return ui::LoadPanelFromText(parentPanel, text, resourceNumber, path);
}
