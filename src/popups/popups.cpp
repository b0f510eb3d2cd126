// Message popups, the status banner, and dimming a window with its menus.
#include "popups/popups.h"

#include <climits>
#include <cstring>
#include <string_view>

#include "state/app_context.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "runtime/system/utility.h"
#include "runtime/panels/userint.h"

int PopupIconFor(const char *title, int level) {
  const std::string_view t = title ? title : "";
  if (t == "ERROR" || level == LOG_ERROR) return POPUP_ICON_ERROR;
  if (t == "WARNING" || level == LOG_WARN) return POPUP_ICON_WARNING;
  return POPUP_ICON_INFORMATION;
}

void ShowMessage(const char *title, const char *text, unsigned char logIt, int level) {
  CVI_Beep();
  // The entry goes in before the popup opens, so the history already holds
  // it while the operator reads the message.
  if (logIt) LogEvent(level, text, 0, 0);
  // A plain notice (nothing logged) shows the information icon whatever
  // level it names.
  MessagePopupWithIcon(title, text, PopupIconFor(title, logIt ? level : 0));
}

void ShowStatusBanner(const char *text) {
  int panel = appContext.statusPanel;
  if (panel <= 0) return;
  if (!text) text = "";
  // 10 pixels a character, the width following the text; clamped only so
  // that an absurd length cannot overflow.
  size_t len = std::strlen(text);
  int width = len > static_cast<size_t>(INT_MAX / 10) ? INT_MAX : static_cast<int>(len) * 10;
  SetPanelAttribute(panel, ATTR_WIDTH, width);
  SetPanelAttribute(panel, ATTR_TOP, VAL_AUTO_CENTER);
  SetPanelAttribute(panel, ATTR_LEFT, VAL_AUTO_CENTER);
  SetCtrlVal(panel, STATUSPANEL_TEXT, text);
  CenterCtrl(panel, STATUSPANEL_TEXT, 0, 0, 75, width);
  SetCtrlAttribute(panel, STATUSPANEL_TEXT, ATTR_TOP, 25);
  DisplayPanel(panel);
}

void HideStatusBanner() {
  if (appContext.statusPanel > 0) HidePanel(appContext.statusPanel);
}

void DimmAppWindow(int panel, int menuBar) {
  SetPanelAttribute(panel, ATTR_DIMMED, 1);
  SetMenuBarAttribute(menuBar, 0, ATTR_DIMMED, 1);
}

void UnDimmAppWindow(int panel, int menuBar) {
  SetPanelAttribute(panel, ATTR_DIMMED, 0);
  SetMenuBarAttribute(menuBar, 0, ATTR_DIMMED, 0);
}
