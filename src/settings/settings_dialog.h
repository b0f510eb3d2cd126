// The Settings dialog (MSPPANEL): COM port, start-up sound, display unit and
// decimal point (both also written to the controller), chart time base and
// scaling, whether the history viewer shows, and the data recording (its
// switch and folder).
#pragma once

// The context number of the dialog's topic in the help file.
#define SETTINGS_HELP_CONTEXT 5

// The settings before any are stored: those the dialog's controls start
// with in launchexe.uir (a test holds the two together). The command-line
// modes take them from here and never load the dialog.
#define DEFAULT_COM_PORT 1
#define DEFAULT_SOUND_ENABLED 1
#define DEFAULT_CELSIUS 1
#define DEFAULT_ONE_DECIMAL 1
#define DEFAULT_CHART_TIME_BASE 1
#define DEFAULT_AUTO_SCALE 1
#define DEFAULT_SHOW_HISTORY 1
#define DEFAULT_LOG_TO_FILE 0
void ApplyDefaultSettings();

// The Settings button and the Settings menu command: open the dialog filled
// from the current settings, as a modal popup.
int SettingsCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void MenuMsp430(int menuBar, int menuItem, void *callbackData, int panel);

// OK applies the dialog (controller writes first, each applied only on the
// controller's reply) and closes it; Cancel closes it applying nothing.
int MSP430OkCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int MSP430Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The autoscale check box dims the manual limits while it is on.
int AutoScaleCheck(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The manual limits: the upper one must lie strictly above the lower one;
// otherwise OK is refused until one of them is committed with a valid pair.
int ChartLowerVal(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ChartUpperVal(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The recording folder's Browse button: a folder chooser; the folder chosen
// shows in the dialog and is applied with OK.
int RecordFolderBrowse(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The dialog's Help button: the Settings topic of the help file.
int CentralHelp(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
