// The names the resource files give callbacks, bound to the functions.
// A panel that names a callback missing here fails to load.
#include "alarms/alarm_window.h"
#include "app/lifecycle.h"
#include "history/histbuf.h"
#include "history/history_viewer.h"
#include "monitor/chart_view.h"
#include "monitor/monitor_control.h"
#include "runtime/panels/userint.h"
#include "profile_window/profile_editor.h"
#include "profile_window/profile_session.h"
#include "settings/settings_dialog.h"
#include "setpoint/setpoint_entry.h"
#include "commands/about_help.h"
#include "commands/chart_image.h"
#include "commands/recording_folder.h"
#include "commands/comm_trace.h"

// Must run before the first panel is loaded, because names are looked up at loading. The link
// between resource and function is the string alone: a function may be renamed freely here, but
// its string has to change together with the resource files, and the compiler notices no mismatch.
void RegisterProgramCallbacks() {
  // Main panel
  RegisterCtrlCallback("AppTimer", AppTimer);
  RegisterCtrlCallback("QuitCB", QuitCB);
  RegisterCtrlCallback("GoCB", GoCB);
  RegisterCtrlCallback("ChangeKnob", ChangeKnob);
  RegisterCtrlCallback("ChangeSvEntry", ChangeSvEntry);
  RegisterCtrlCallback("UpArrowFineTune", UpArrowFineTune);
  RegisterCtrlCallback("DnArrowFineTune", DnArrowFineTune);
  RegisterCtrlCallback("Presets", Presets);
  RegisterCtrlCallback("SettingsCB", SettingsCB);
  RegisterCtrlCallback("VersionCB", VersionCB);
  RegisterCtrlCallback("ChartPauseCB", ChartPauseCB);
  RegisterMenuCallback("MenuSaveChartImage", MenuSaveChartImage);
  RegisterMenuCallback("MenuOpenRecordingFolder", MenuOpenRecordingFolder);
  // Quitting is bound twice, QuitCB for a control and MenuQuit for a menu item, so a change to one
  // path should be checked against the other.
  RegisterMenuCallback("MenuQuit", MenuQuit);
  RegisterMenuCallback("MenuMsp430", MenuMsp430);
  RegisterMenuCallback("MenuViewHistory", MenuViewHistory);
  RegisterMenuCallback("MenuEnableDebug", MenuEnableDebug);
  RegisterMenuCallback("DisplayHelpTopics", DisplayHelpTopics);
  RegisterMenuCallback("MenuKeyboardHelp", MenuKeyboardHelp);
  RegisterMenuCallback("MenuAbout", MenuAbout);
  RegisterCtrlCallback("AcknowledgeAlarmsCB", AcknowledgeAlarmsCB);
  // The registering call has to fit the function's parameters. A control callback such as
  // AcknowledgeAlarmsCB receives an event and acts only on EVENT_COMMIT; a menu callback such as
  // MenuAlarms receives the menu bar and item and no event, so it acts on every call.
  RegisterMenuCallback("MenuAlarms", MenuAlarms);

  // Alarms dialog
  RegisterCtrlCallback("AlarmOkCB", AlarmOkCB);
  // MenuAlarms loads this dialog anew each time. If one of its names were not bound, LoadPanel
  // would give a negative handle and the menu item would return without opening anything.
  RegisterCtrlCallback("AlarmCancelCB", AlarmCancelCB);
  RegisterCtrlCallback("AlarmHelpCB", AlarmHelpCB);
  RegisterCtrlCallback("AlarmValueCB", AlarmValueCB);

  // Profile menu and the run view
  RegisterCtrlCallback("ProfileHoldCB", ProfileHoldCB);
  RegisterCtrlCallback("ProfileAdvanceCB", ProfileAdvanceCB);
  RegisterCtrlCallback("ProfileAbortCB", ProfileAbortCB);
  RegisterMenuCallback("MenuProfileNew", MenuProfileNew);
  RegisterMenuCallback("MenuProfileOpen", MenuProfileOpen);
  RegisterMenuCallback("MenuProfileEdit", MenuProfileEdit);
  RegisterMenuCallback("MenuProfileRun", MenuProfileRun);
  // Hold, advance and abort each have a control callback above and a menu callback here, under
  // separate names because the two kinds take different parameters.
  RegisterMenuCallback("MenuProfileHold", MenuProfileHold);
  RegisterMenuCallback("MenuProfileAdvance", MenuProfileAdvance);
  RegisterMenuCallback("MenuProfileAbort", MenuProfileAbort);
  RegisterMenuCallback("MenuProfileRecent", MenuProfileRecent);

  // Profile editor
  RegisterCtrlCallback("ProfileFieldCB", ProfileFieldCB);
  RegisterCtrlCallback("ProfileSegmentsCB", ProfileSegmentsCB);
  RegisterCtrlCallback("ProfileCellCB", ProfileCellCB);
  RegisterCtrlCallback("ProfileRowCB", ProfileRowCB);
  RegisterCtrlCallback("ProfileSaveCB", ProfileSaveCB);
  RegisterCtrlCallback("ProfileSaveAsCB", ProfileSaveAsCB);
  RegisterCtrlCallback("ProfileRevertCB", ProfileRevertCB);
  RegisterCtrlCallback("ProfileCloseCB", ProfileCloseCB);

  // Settings dialog
  RegisterCtrlCallback("MSP430OkCB", MSP430OkCB);
  RegisterCtrlCallback("MSP430Cancel", MSP430Cancel);
  // The ending CB is no rule and tells nothing about the kind: this name has none, yet is
  // registered as a control callback like those that do.
  RegisterCtrlCallback("AutoScaleCheck", AutoScaleCheck);
  RegisterCtrlCallback("ChartLowerVal", ChartLowerVal);
  RegisterCtrlCallback("ChartUpperVal", ChartUpperVal);
  RegisterCtrlCallback("CentralHelp", CentralHelp);
  RegisterCtrlCallback("RecordFolderBrowse", RecordFolderBrowse);

  // History viewer
  RegisterCtrlCallback("StatusCenterTimer", StatusCenterTimer);
  RegisterCtrlCallback("EraseHistory", EraseHistory);
  RegisterCtrlCallback("FindInHistory", FindInHistory);
  RegisterCtrlCallback("PrintHistory", PrintHistory);
  RegisterCtrlCallback("HideHistory", HideHistory);
  RegisterCtrlCallback("MsgBoxEvents", MsgBoxEvents);
  RegisterCtrlCallback("ShowCommTrace", ShowCommTrace);

  // About box, password popup and the panel that is never opened
  RegisterCtrlCallback("OkAbout", OkAbout);
  // Before a line is taken out, the resource files must be searched for its name, since a function
  // that no other code calls may still be named by a panel.
  RegisterCtrlCallback("PassOkCB", PassOkCB);
  RegisterCtrlCallback("PassCancelCB", PassCancelCB);
  RegisterCtrlCallback("Op430OkCB", Op430OkCB);
  RegisterCtrlCallback("Op430Cancel", Op430Cancel);
  RegisterCtrlCallback("BrowseCB", BrowseCB);
  RegisterCtrlCallback("ClrBrowseCB", ClrBrowseCB);
  RegisterCtrlCallback("AdcComSelect", AdcComSelect);
  RegisterCtrlCallback("LedPro12CB", LedPro12CB);
}
