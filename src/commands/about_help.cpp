/*
 * Opens the About box, the help pages and the debug password popup, and answers their buttons.
 * Each popup is loaded from the resource file when it is asked for and then installed; the
 * function that opened it keeps no handle, so the OK or Cancel callback discards the panel it is
 * given. Only a matching password changes state outside the popups: it alters the menu bar and the
 * history panel held in appContext, so both must exist by then.
 */
#include "commands/about_help.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "state/app_context.h"
#include "state/program_identity.h"
#include "alarms/alarm_window.h"
#include "history.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "runtime/system/utility.h"
#include "runtime/toolbox/toolbox.h"
#include "runtime/panels/userint.h"
#include "commands/debug_password.h"
#include "popups/popups.h"
#include "settings/settings_dialog.h"

namespace {

const char kResourceFile[] = "launchexe.uir";
const char kNoticeLine[] = "Varnell Instruments - temperature controls";
const char kCreditLine[] = "Written by the TR5120 Programmer team";

// Every line of the box is centred across this area, then moved to its row.
const int kAboutAreaHeight = 240;
const int kAboutAreaWidth = 380;
const int kAboutLineSize = 48;  // one line: at most 47 characters

// The identity fields are filled from the controller's replies; read them
// only up to their size, whatever the reply held.
int FieldLength(const char *field, size_t size) { return static_cast<int>(strnlen(field, size)); }

// The text goes in first, so that centring works on the final content. The row comes last because
// centring also places the control vertically within the area and would overwrite an earlier top.
void PlaceLine(int panel, int control, const char *text, int top) {
  SetCtrlVal(panel, control, text);
  CenterCtrl(panel, control, 0, 0, kAboutAreaHeight, kAboutAreaWidth);
  SetCtrlAttribute(panel, control, ATTR_TOP, top);
}

}  // namespace

void ShowAboutBox() {
  const int panel = LoadPanel(0, kResourceFile, ABOUTPANEL);
  if (panel < 0) {
    ShowMessage("About", "Version Information not Available!", 1, LOG_WARN);
    return;
  }

  char notice[kAboutLineSize], title[kAboutLineSize], controller[kAboutLineSize], version[kAboutLineSize],
      credit[kAboutLineSize];
  std::snprintf(notice, sizeof notice, "%s", kNoticeLine);
  std::snprintf(title, sizeof title, "%s", "TR5120 Programmer");
  // With a type of 7 characters and a detail of 6, the line takes 16 + 7 + 2 + 6 + 1 = 32
  // characters, well under the 47 that fit; snprintf would cut a longer one.
  std::snprintf(controller, sizeof controller, "Controller type %.*s (%.*s)",
                FieldLength(appContext.controllerType, sizeof appContext.controllerType),
                appContext.controllerType,
                FieldLength(appContext.controllerTypeDetail, sizeof appContext.controllerTypeDetail),
                appContext.controllerTypeDetail);
  std::snprintf(version, sizeof version, "Software version %s", SOFTWARE_VERSION);
  std::snprintf(credit, sizeof credit, "%s", kCreditLine);

  PlaceLine(panel, ABOUTPANEL_NOTICE, notice, 70);
  PlaceLine(panel, ABOUTPANEL_TITLE, title, 100);
  PlaceLine(panel, ABOUTPANEL_CONTROLLER, controller, 130);
  PlaceLine(panel, ABOUTPANEL_VERSION, version, 160);
  PlaceLine(panel, ABOUTPANEL_CREDIT, credit, 190);
  SetCtrlAttribute(panel, ABOUTPANEL_HIDDEN_ITEM, ATTR_VISIBLE, 0);

  // The panel has to outlive this function: OkAbout discards it when the operator confirms. A
  // later call loads a new one and so shows the identity as it stands then.
  InstallPopup(panel);
}

void MenuAbout(int, int, void *, int) { ShowAboutBox(); }

// A control callback hears other events besides the commit; without the test they would open the
// box too.
int VersionCB(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) ShowAboutBox();
  return 0;
}

int OkAbout(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}

void DisplayHelpTopics(int, int, void *, int) { SystemHelp(HELP_FILE, HELP_CONTENTS, 0); }

void MenuKeyboardHelp(int, int, void *, int) { SystemHelp(HELP_FILE, HELP_CONTEXT, KEYBOARD_HELP_CONTEXT); }

void ShowHelpForPanel(int panel) {
  static const struct {
    const char *panel;
    unsigned long context;
  } kTopics[] = {
      {"MAINPANEL", MAIN_WINDOW_HELP_CONTEXT}, {"HISTPANEL", HISTORY_HELP_CONTEXT},
      {"MSPPANEL", SETTINGS_HELP_CONTEXT},     {"ABOUTPANEL", ABOUT_HELP_CONTEXT},
      {"PASSPANEL", DEBUG_HELP_CONTEXT},       {"ALARMPANEL", ALARMS_HELP_CONTEXT},
  };
  std::string name;
  // If the name cannot be read or has no row in the table, control falls through to the contents
  // page. A front panel named "HISTPANEL" matches the second row and opens context 2.
  if (GetPanelAttribute(panel, ATTR_CONSTANT_NAME, &name) == 0)
    for (const auto &topic : kTopics)
      if (name == topic.panel) {
        SystemHelp(HELP_FILE, HELP_CONTEXT, topic.context);
        return;
      }
  SystemHelp(HELP_FILE, HELP_CONTENTS, 0);
}

void MenuEnableDebug(int, int, void *, int) {
  const int panel = LoadPanel(0, kResourceFile, PASSPANEL);
  if (panel < 0) return;
  // The plain string control must become a password control first; the length limit below is an
  // attribute of the converted control.
  PasswordCtrl_ConvertFromString(panel, PASSPANEL_PASSWORD);
  PasswordCtrl_SetAttribute(panel, PASSPANEL_PASSWORD, ATTR_PASSWORD_MAX_LENGTH, DEBUG_PASSWORD_MAX_LENGTH);
  InstallPopup(panel);
}

int PassOkCB(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  std::string typed;
  // When the field cannot be read, nothing is checked or unlocked, and the popup stays open.
  if (PasswordCtrl_GetAttribute(panel, PASSPANEL_PASSWORD, ATTR_PASSWORD_VALUE, &typed) < 0) return 0;
  // The whole text must match: a zero byte would cut the comparison short.
  const bool match = typed.find('\0') == std::string::npos && CheckDebugPassword(typed.c_str()) == 1;
  std::fill(typed.begin(), typed.end(), '\0');
  if (!match) return 0;  // the popup stays open with what was typed
  // The two values are opposites: 1 greys out the menu entry, which has done its work, while 0
  // makes the history viewer's debug control usable.
  SetMenuBarAttribute(appContext.menuBar, MAINMENU_DEBUG_ENABLE, ATTR_DIMMED, 1);
  SetCtrlAttribute(appContext.historyPanel, HISTPANEL_DEBUG_CONTROL, ATTR_DIMMED, 0);
  DiscardPanel(panel);
  return 0;
}

// The menu entry is left as it was, so the password can be tried again later.
int PassCancelCB(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}

int Op430OkCB(int, int, int, void *, int, int) { return 0; }

int Op430Cancel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}


// These ignore every event, commits included. The resource file refers to them by name, so
// renaming one here alone would break that link.
int BrowseCB(int, int, int, void *, int, int) { return 0; }
int ClrBrowseCB(int, int, int, void *, int, int) { return 0; }
int AdcComSelect(int, int, int, void *, int, int) { return 0; }
int LedPro12CB(int, int, int, void *, int, int) { return 0; }
