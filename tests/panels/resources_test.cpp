// The two resource files: every panel loads with the program's callback
// names, the constant names carry the ids of launchexe.h / history.h, and
// the start-up look and defaults are what the program relies on.
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "history.h"
#include "launchexe.h"
#include "runtime/toolbox/toolbox.h"
#include "runtime/panels/resource_loader.h"
#include "ui_fixture.h"

namespace {

// Do-nothing handlers with the signatures of a control and a menu callback. Loading a panel only
// needs each name to resolve, so one function of each kind can serve them all.
int DummyCtrl(int, int, int, void *, int, int) { return 0; }
void DummyMenu(int, int, void *, int) {}

// clang-format off
const char *const kCtrlCallbacks[] = {
    "OkAbout",           "Op430OkCB",       "Op430Cancel",     "BrowseCB",     "ClrBrowseCB",
    "AdcComSelect",      "LedPro12CB",      "MSP430OkCB",      "MSP430Cancel", "CentralHelp",
    "ChartLowerVal",     "ChartUpperVal",   "AutoScaleCheck",  "AppTimer",     "Presets",
    "ChangeKnob",        "UpArrowFineTune", "DnArrowFineTune", "GoCB",         "SettingsCB",
    "VersionCB",         "QuitCB",          "PassOkCB",        "PassCancelCB", "MsgBoxEvents",
    "StatusCenterTimer", "EraseHistory",    "FindInHistory",   "PrintHistory", "HideHistory",
    "ShowCommTrace",     "ChangeSvEntry",   "ChartPauseCB",    "RecordFolderBrowse",
    "ProfileHoldCB",     "ProfileAdvanceCB", "ProfileAbortCB", "ProfileFieldCB", "ProfileSegmentsCB",
    "ProfileCellCB",     "ProfileRowCB",    "ProfileSaveCB",   "ProfileSaveAsCB", "ProfileRevertCB",
    "ProfileCloseCB",    "AcknowledgeAlarmsCB", "AlarmOkCB", "AlarmCancelCB", "AlarmHelpCB",
    "AlarmValueCB"};
const char *const kMenuCallbacks[] = {
    "MenuQuit",          "MenuMsp430",      "MenuKeyboardHelp",       "MenuViewHistory",
    "MenuEnableDebug",   "DisplayHelpTopics", "MenuAbout",     "MenuSaveChartImage",
    "MenuProfileNew",    "MenuProfileOpen", "MenuProfileEdit", "MenuProfileRun", "MenuProfileHold",
    "MenuProfileAdvance", "MenuProfileAbort", "MenuProfileRecent", "MenuOpenRecordingFolder", "MenuAlarms"};
// clang-format on

void RegisterProgramCallbackNames(const std::string &except = "") {
  // The name given as except is left out of the registry, so a panel that uses it can no longer
  // load.
  for (const char *n : kCtrlCallbacks)
    if (except != n) RegisterCtrlCallback(n, DummyCtrl);
  for (const char *n : kMenuCallbacks)
    if (except != n) RegisterMenuCallback(n, DummyMenu);
}

// Reads the header as text, because the test needs the macro names as strings at run time, which
// the preprocessor cannot give. A header that cannot be opened yields an empty map, and the caller
// asserts against that.
std::map<std::string, int> HeaderDefines(const std::string &header) {
  std::ifstream in(std::string(TR_SOURCE_DIR) + "/resources/" + header);
  std::map<std::string, int> defines;
  // Only a define at the start of a line with a decimal number as its value matches. A line
  // "#define ABC 12" stores 12 under "ABC", while an include guard, having no value, is skipped.
  std::regex define(R"(^#define\s+(\w+)\s+(\d+))");
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, define)) defines[m[1]] = std::stoi(m[2]);
  return defines;
}

// Pairs a resource file with its header and the panel ids to load from it. A panel added to a
// resource file must be added here as well, or the two tests that load every listed panel never
// reach it.
struct FileCase {
  const char *file;
  const char *header;
  std::vector<int> panels;
};
const FileCase kFiles[] = {{"launchexe.uir", "launchexe.h", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                           {"history.uir", "history.h", {1}}};

// Registers the full set of callback names only after the base class has reset the run time, so
// each test starts with names that resolve and may load any panel at once.
class ResourcesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterProgramCallbackNames();
  }
  // These readers use EXPECT because ASSERT works only in functions returning void. After a failed
  // read the caller gets the odd start value -12345, which matches none of the expected numbers,
  // or an empty text.
  double Num(int panel, int control) {
    double v = -12345;
    EXPECT_EQ(0, GetCtrlVal(panel, control, &v)) << control;
    return v;
  }
  std::string Text(int panel, int control) {
    std::string s;
    EXPECT_EQ(0, GetCtrlVal(panel, control, &s)) << control;
    return s;
  }
  int Attr(int panel, int control, int attr) {
    int v = -12345;
    EXPECT_EQ(0, GetCtrlAttribute(panel, control, attr, &v)) << control << " attr " << attr;
    return v;
  }
};

TEST_F(ResourcesTest, EveryPanelOfBothFilesLoadsWithTheProgramsCallbackNames) {
  for (const auto &f : kFiles)
    for (int number : f.panels) {
      const int handle = LoadPanel(0, f.file, number);
      EXPECT_GT(handle, 0) << f.file << " panel " << number;
      // Reached after a failed load too, since the check above does not stop the test; the bad
      // handle then reports a second failure here.
      EXPECT_EQ(0, DiscardPanel(handle));
    }
}

// Compares in both directions: each name in the resource file must be defined with the same id,
// and each numeric define must exist in the file. A numeric define added to the header for another
// purpose would therefore fail the second loop.
TEST_F(ResourcesTest, EveryConstantNameCarriesTheIdOfItsHeaderAndBackwards) {
  for (const auto &f : kFiles) {
    const auto defines = HeaderDefines(f.header);
    // Stops here so that an unreadable header is reported as such, and not as a first name that
    // seems to be undefined.
    ASSERT_FALSE(defines.empty()) << f.header;
    std::vector<ui::ResourceName> names;
    ASSERT_EQ(0, ui::ReadResourceNames(f.file, &names)) << f.file;
    std::set<std::string> inFile;
    for (const auto &n : names) {
      inFile.insert(n.name);
      auto it = defines.find(n.name);
      // Has to be an ASSERT: the next line dereferences the iterator, which must not be the end of
      // the map.
      ASSERT_NE(it, defines.end()) << n.name << " of " << f.file << " is not in " << f.header;
      EXPECT_EQ(it->second, n.id) << n.name;
    }
    for (const auto &[name, id] : defines)
      EXPECT_TRUE(inFile.count(name)) << name << " of " << f.header << " is not in " << f.file;
  }
}

TEST_F(ResourcesTest, EachMissingCallbackMakesTheLoadFail) {
  // Every callback name is really used by some panel: without it, one of
  // the panels no longer loads.
  std::vector<std::string> all(std::begin(kCtrlCallbacks), std::end(kCtrlCallbacks));
  all.insert(all.end(), std::begin(kMenuCallbacks), std::end(kMenuCallbacks));
  for (const auto &missing : all) {
    // SetUp has registered the full set, and earlier rounds nearly all of it; without clearing,
    // the name left out would still be found.
    ClearCallbackRegistry();
    RegisterProgramCallbackNames(missing);
    bool failed = false;
    for (const auto &f : kFiles)
      for (int number : f.panels) {
        // Captured separately for each load, so the text checked below belongs to this panel
        // alone. Each capture must be ended before the next begins, as googletest allows one at a
        // time.
        testing::internal::CaptureStderr();
        const int handle = LoadPanel(0, f.file, number);
        const std::string err = testing::internal::GetCapturedStderr();
        // Several panels may use the same callback, so every failing load is checked for both the
        // error code and the name in its message.
        if (handle < 0) {
          failed = true;
          EXPECT_EQ(UIE_CALLBACK_NOT_FOUND, handle);
          EXPECT_NE(err.find(missing), std::string::npos) << err;
        } else {
          DiscardPanel(handle);
        }
      }
    // Catches a stale entry in the two lists: a name no panel asks for lets every load succeed.
    EXPECT_TRUE(failed) << missing << " is named by no panel";
  }
}

TEST_F(ResourcesTest, SettingsPanelDefaultsAreTheProgramsDefaultSettings) {
  // The values are read straight after loading, before any program code could change them, so they
  // come from the resource file itself.
  const int p = LoadPanel(0, "launchexe.uir", MSPPANEL);
  ASSERT_GT(p, 0);
  EXPECT_EQ(1, Num(p, MSPPANEL_COMPORT));
  EXPECT_EQ(1, Num(p, MSPPANEL_SOUND));
  EXPECT_EQ(1, Num(p, MSPPANEL_UNIT));
  EXPECT_EQ(1, Num(p, MSPPANEL_DECIMAL));
  EXPECT_EQ(1, Num(p, MSPPANEL_TIMEBASE));
  EXPECT_EQ(1, Num(p, MSPPANEL_AUTOSCALE));
  EXPECT_EQ(1, Num(p, MSPPANEL_SHOWHISTORY));
  // The COM ring offers COM1..COM16 with their numbers as values.
  int count = 0;
  ASSERT_EQ(0, GetNumListItems(p, MSPPANEL_COMPORT, &count));
  EXPECT_EQ(16, count);
  EXPECT_EQ(0, SetCtrlVal(p, MSPPANEL_COMPORT, 16));
  // Reading the ring into a string gives the label of the chosen item, while reading it into a
  // number gives its value. That ties value 16 to the label COM16.
  EXPECT_EQ("COM16", Text(p, MSPPANEL_COMPORT));
  // The time base ring holds exactly 1, 10 and 60.
  ASSERT_EQ(0, GetNumListItems(p, MSPPANEL_TIMEBASE, &count));
  EXPECT_EQ(3, count);
  for (int tb : {1, 10, 60}) EXPECT_EQ(0, SetCtrlVal(p, MSPPANEL_TIMEBASE, tb)) << tb;
  // A value that is not in the list must be refused with a negative code. 5 lies between two
  // entries, so this also rules out picking a neighbour.
  EXPECT_GT(0, SetCtrlVal(p, MSPPANEL_TIMEBASE, 5));
  // The control that stands for closing the panel is Cancel. The lambda starts from 0, so a read
  // that fails does not pass for the right id.
  EXPECT_EQ(MSPPANEL_CANCEL, [&] {
    int v = 0;
    GetPanelAttribute(p, ATTR_CLOSE_CTRL, &v);
    return v;
  }());
}

TEST_F(ResourcesTest, MainPanelStartsInTheCelsiusOneDecimalLook) {
  const int p = LoadPanel(0, "launchexe.uir", MAINPANEL);
  ASSERT_GT(p, 0);
  // The panel holds the Celsius and Fahrenheit marks side by side, and visibility decides which
  // are seen; exactly one set may show at the start.
  for (int c : {MAINPANEL_UNIT_C_1, MAINPANEL_UNIT_C_2, MAINPANEL_SCALE_C})
    EXPECT_EQ(1, Attr(p, c, ATTR_VISIBLE)) << c;
  for (int c : {MAINPANEL_UNIT_F_1, MAINPANEL_UNIT_F_2, MAINPANEL_SCALE_F, MAINPANEL_RANGE_LED,
                MAINPANEL_WRAP_INDICATOR})
    EXPECT_EQ(0, Attr(p, c, ATTR_VISIBLE)) << c;
  const char *presets[] = {"45", "90", "135", "180", "225", "270", "315", "360", "405", "450"};
  // The preset ids run downwards: for i = 2 the control is MAINPANEL_PRESET_1 - 2 and its label
  // 135, or 3 times 45. Renumbering these controls in the resource file breaks this arithmetic.
  for (int i = 0; i < 10; ++i) {
    std::string label;
    ASSERT_EQ(0, GetCtrlAttribute(p, MAINPANEL_PRESET_1 - i, ATTR_LABEL_TEXT, &label));
    EXPECT_EQ(presets[i], label);
  }
  // The bytes C2 B0 are the degree sign in UTF-8. The literal is split because a hex escape takes
  // in every hex digit that follows, and the C would count as one.
  EXPECT_EQ(
      "Preset Setpoints (\xC2\xB0"
      "C)",
      Text(p, MAINPANEL_PRESET_TITLE));
  for (int c : {MAINPANEL_KNOB_LABEL_1, MAINPANEL_KNOB_LABEL_2, MAINPANEL_KNOB_LABEL_3})
    EXPECT_EQ("C", Text(p, c));
  std::string yName;
  ASSERT_EQ(0, GetCtrlAttribute(p, MAINPANEL_CHART, ATTR_YNAME, &yName));
  EXPECT_EQ(
      "Process Value (\xC2\xB0"
      "C)",
      yName);
  for (int c : {MAINPANEL_PV_DISPLAY, MAINPANEL_SV_DISPLAY, MAINPANEL_SV_ENTRY})
    EXPECT_EQ(1, Attr(p, c, ATTR_PRECISION)) << c;
  struct Range {
    int control;
    double min, max;
  };
  // Gauges and displays go down to 0, but the knob and the entry field, where a set value is
  // chosen, start at 25.
  for (Range r : {Range{MAINPANEL_SV_GAUGE, 0, 450}, Range{MAINPANEL_PV_GAUGE, 0, 450},
                  Range{MAINPANEL_SV_DISPLAY, 0, 450}, Range{MAINPANEL_PV_DISPLAY, 0, 450},
                  Range{MAINPANEL_SV_KNOB, 25, 450}, Range{MAINPANEL_SV_ENTRY, 25, 450}}) {
    double lo = -1, hi = -1;
    GetCtrlAttribute(p, r.control, ATTR_MIN_VALUE, &lo);
    GetCtrlAttribute(p, r.control, ATTR_MAX_VALUE, &hi);
    EXPECT_EQ(r.min, lo) << r.control;
    EXPECT_EQ(r.max, hi) << r.control;
  }
  // Colour ramps: grey up to 400, red above.
  for (int c : {MAINPANEL_SV_GAUGE, MAINPANEL_PV_GAUGE, MAINPANEL_SV_KNOB}) {
    ui::ControlSnapshot s;
    ASSERT_TRUE(ui::CopyControl(p, c, &s));
    ASSERT_TRUE(s.hasColorRamp) << c;
    // Asserted before the first entry is indexed. The ramp has a single step at 400; rampHiColor
    // gives the colour beyond it.
    ASSERT_EQ(1u, s.colorRamp.size());
    EXPECT_EQ(400.0, s.colorRamp[0].value);
    EXPECT_EQ(0xC0C0C0, s.colorRamp[0].color);
    EXPECT_EQ(0xFF0000, s.rampHiColor);
  }
}

TEST_F(ResourcesTest, MainPanelTimerChartButtonsAndMenuAreAsTheProgramExpects) {
  const int p = LoadPanel(0, "launchexe.uir", MAINPANEL);
  ASSERT_GT(p, 0);
  double interval = 0;
  ASSERT_EQ(0, GetCtrlAttribute(p, MAINPANEL_APPTIMER, ATTR_INTERVAL, &interval));
  EXPECT_EQ(0.5, interval);
  // The half-second timer is loaded switched off, so it does not tick until something enables it.
  EXPECT_EQ(0, Attr(p, MAINPANEL_APPTIMER, ATTR_ENABLED));

  ui::ControlSnapshot chart;
  ASSERT_TRUE(ui::CopyControl(p, MAINPANEL_CHART, &chart));
  EXPECT_EQ(2, chart.numTraces);
  ASSERT_EQ(2u, chart.traceColors.size());
  EXPECT_NE(chart.traceColors[0], chart.traceColors[1]);
  // Six divisions of 10 seconds make the one-minute frame named in the label. 61 points span 60
  // intervals, one second each, with both edges included.
  EXPECT_EQ(6, chart.xDivisions);
  EXPECT_EQ(61, chart.pointsPerScreen);
  EXPECT_EQ("10 Seconds/Div (1 Min/Frame)", chart.xName);
  EXPECT_EQ(0, chart.yMin);
  EXPECT_EQ(450, chart.yMax);
  EXPECT_EQ(VAL_MANUAL, chart.yScaling);

  struct Button {
    int id;
    const char *label;
  };
  for (Button b : {Button{MAINPANEL_GO, "GO"}, Button{MAINPANEL_BUTTON_43, "Settings"},
                   Button{MAINPANEL_BUTTON_44, "About"}, Button{MAINPANEL_BUTTON_45, "Quit"},
                   Button{MAINPANEL_CHART_PAUSE, "Pause"}}) {
    std::string label;
    ASSERT_EQ(0, GetCtrlAttribute(p, b.id, ATTR_LABEL_TEXT, &label));
    EXPECT_EQ(b.label, label);
  }
  int closeCtrl = 0;
  GetPanelAttribute(p, ATTR_CLOSE_CTRL, &closeCtrl);
  // Closing the window is bound to the Quit button, so both ways out take the same path.
  EXPECT_EQ(MAINPANEL_BUTTON_45, closeCtrl);
  int width = 0;
  GetPanelAttribute(p, ATTR_WIDTH, &width);
  EXPECT_EQ(850, width);

  const int bar = GetPanelMenuBar(p);
  ASSERT_GT(bar, 0);
  std::string name;
  ASSERT_EQ(0, GetMenuBarAttribute(bar, MAINMENU_DEBUG_ENABLE, ATTR_MENU_NAME, &name));
  // The menu name is returned with its raw double underscore, which marks the E as the mnemonic.
  EXPECT_EQ("__Enable Debug...", name);
  ui::PanelSnapshot ps;
  ASSERT_TRUE(ui::CopyPanel(p, &ps));
  // Both stay 0 if the item is not found in the copied menu bar, and the comparisons below then
  // fail.
  int quitKey = 0, imageKey = 0;
  for (auto &m : ps.menuBar.menus)
    for (auto &i : m.items) {
      if (i.id == MAINMENU_FILE_QUIT) quitKey = i.shortcutKey;
      if (i.id == MAINMENU_FILE_SAVE_CHART) imageKey = i.shortcutKey;
    }
  EXPECT_EQ(VAL_MENUKEY_MODIFIER + 'Q', quitKey);
  EXPECT_EQ(VAL_MENUKEY_MODIFIER + 'I', imageKey);
  ASSERT_EQ(0, GetMenuBarAttribute(bar, MAINMENU_FILE_SAVE_CHART, ATTR_MENU_NAME, &name));
  EXPECT_EQ("Save Chart __Image...", name);
  EXPECT_EQ(VAL_MENUKEY_MODIFIER + 'P', Attr(p, MAINPANEL_CHART_PAUSE, ATTR_SHORTCUT_KEY));
}

// The menus are reachable from the keyboard: each menu and each item has a
// mnemonic ("__F" in "__File": Alt+F), none shared with a sibling; the keys
// of the items are theirs alone.
TEST_F(ResourcesTest, EveryMenuAndItemHasAMnemonicOfItsOwn) {
  const int p = LoadPanel(0, "launchexe.uir", MAINPANEL);
  ASSERT_GT(p, 0);
  ui::PanelSnapshot ps;
  ASSERT_TRUE(ui::CopyPanel(p, &ps));
  // Returns the letter after the double underscore in upper case, so "__File" and "__format" would
  // clash on F. A label without a mnemonic gives a question mark and has already failed the check
  // inside.
  auto mnemonic = [](const std::string &label) {
    const std::size_t at = label.find("__");
    EXPECT_NE(at, std::string::npos) << label << " has no mnemonic";
    EXPECT_EQ(label.find("__", at + 2), std::string::npos) << label << " has two";
    return at == std::string::npos || at + 2 >= label.size() ? '?' : static_cast<char>(std::toupper(label[at + 2]));
  };
  std::set<char> menuKeys;
  // Kept outside the loop because shortcut keys must be unique across all menus, while the set of
  // item mnemonics starts anew for each menu.
  std::set<int> shortcuts;
  for (const auto &menu : ps.menuBar.menus) {
    EXPECT_TRUE(menuKeys.insert(mnemonic(menu.label)).second) << menu.label;
    std::set<char> itemKeys;
    for (const auto &item : menu.items) {
      if (item.separator) continue;
      EXPECT_TRUE(itemKeys.insert(mnemonic(item.label)).second) << item.label;
      // 0 means the item has no shortcut; inserting it would make the second such item look like a
      // duplicate.
      if (item.shortcutKey) {
        EXPECT_TRUE(shortcuts.insert(item.shortcutKey).second) << item.label;
      }
    }
  }
  EXPECT_EQ(menuKeys.size(), ps.menuBar.menus.size());
}

TEST_F(ResourcesTest, SmallPanelsHaveTheirRoles) {
  const int status = LoadPanel(0, "launchexe.uir", STATUSPANEL);
  ASSERT_GT(status, 0);
  // Starts at 1, the opposite of what is expected, so a read that sets nothing cannot pass.
  int titlebar = 1;
  GetPanelAttribute(status, ATTR_TITLEBAR_VISIBLE, &titlebar);
  EXPECT_EQ(0, titlebar);
  EXPECT_EQ(CTRL_TEXT_MSG, Attr(status, STATUSPANEL_TEXT, ATTR_CTRL_STYLE));

  const int about = LoadPanel(0, "launchexe.uir", ABOUTPANEL);
  ASSERT_GT(about, 0);
  int w = 0, h = 0;
  GetPanelAttribute(about, ATTR_WIDTH, &w);
  GetPanelAttribute(about, ATTR_HEIGHT, &h);
  EXPECT_EQ(380, w);
  EXPECT_EQ(240, h);

  const int intro = LoadPanel(0, "launchexe.uir", INTROPANEL);
  ASSERT_GT(intro, 0);
  ui::ControlSnapshot ring;
  ASSERT_TRUE(ui::CopyControl(intro, INTROPANEL_ANIMATION, &ring));
  // The size is asserted first, because front and back need a non-empty list.
  ASSERT_EQ(16u, ring.frames.size());
  EXPECT_EQ("intro/frame01.png", ring.frames.front());
  EXPECT_EQ("intro/frame16.png", ring.frames.back());

  const int pass = LoadPanel(0, "launchexe.uir", PASSPANEL);
  ASSERT_GT(pass, 0);
  EXPECT_EQ(6, Attr(pass, PASSPANEL_PASSWORD, ATTR_MAX_ENTRY_LENGTH));

  const int hist = LoadPanel(0, "history.uir", HISTPANEL);
  ASSERT_GT(hist, 0);
  // The control is loaded greyed out, so it cannot be used until it is enabled at run time.
  EXPECT_EQ(1, Attr(hist, HISTPANEL_DEBUG_CONTROL, ATTR_DIMMED));
  std::string label;
  GetCtrlAttribute(hist, HISTPANEL_DEBUG_CONTROL, ATTR_LABEL_TEXT, &label);
  EXPECT_EQ("Comm Trace", label);
  double interval = 0;
  GetCtrlAttribute(hist, HISTPANEL_BLINK_TIMER, ATTR_INTERVAL, &interval);
  EXPECT_EQ(0.5, interval);
  int closeCtrl = 0;
  GetPanelAttribute(hist, ATTR_CLOSE_CTRL, &closeCtrl);
  EXPECT_EQ(HISTPANEL_HIDE, closeCtrl);
  struct Led {
    int id;
    int color;
  };
  for (Led l : {Led{HISTPANEL_WARN_LED, 0xFFFF00}, Led{HISTPANEL_ERR_LED, 0xFF0000},
                Led{HISTPANEL_DONE_LED, 0x00FF00}}) {
    ui::ControlSnapshot s;
    // Works on a copy of the control; the colours are written as 0xRRGGBB, so these are yellow,
    // red and green.
    ASSERT_TRUE(ui::CopyControl(hist, l.id, &s));
    EXPECT_EQ(l.color, s.buttonColor) << l.id;
  }
}

}  // namespace
