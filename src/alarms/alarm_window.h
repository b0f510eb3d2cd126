// The alarms in the window: the alarm bar under the chart (the active alarms,
// and Acknowledge, Ctrl+K) and the Alarms dialog (Settings > Alarms...), in
// which the operator sets the rules of [Alarms]. The dialog shows and takes
// temperatures in the display unit; each is kept with its unit.
#pragma once

// The Alarms dialog's help topic (resources/help/contexts.json).
#define ALARMS_HELP_CONTEXT 7

// Starts the desktop's alarms: the rules of CurrentAlarmSettings() with every
// output (history, sound, command), and the bar following each event.
void StartAlarmsInTheWindow();
// The bar as the active alarms are now: "No active alarms", or the most
// urgent one (and how many more) in its level's colour; Acknowledge usable
// while one is not acknowledged.
void ShowAlarmBar();

// The open Alarms dialog's panel; 0 while none is open.
int AlarmDialogPanel();

// Callbacks the resource names.
int AcknowledgeAlarmsCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void MenuAlarms(int menuBar, int menuItem, void *callbackData, int panel);
int AlarmOkCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AlarmCancelCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AlarmHelpCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// A value committed in the dialog is checked at once (low below high, the
// command's quotes closed): a PROBLEM message, the value kept for the
// operator to correct.
int AlarmValueCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
