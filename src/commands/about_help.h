// The main window's remaining commands: the About box, the help file, the
// password-guarded unlock of the history viewer's debug control, and the
// callbacks of the options panel that is never opened.
#pragma once

// About box: title, controller identity and software version, each line
// centred across the box at its own row.
void MenuAbout(int menuBar, int menuItem, void *callbackData, int panel);
int VersionCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OkAbout(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void ShowAboutBox();

// Help > Help Topics: the contents of the help file.
void DisplayHelpTopics(int menuBar, int menuItem, void *callbackData, int panel);
// Help > Keyboard Shortcuts: the page that lists every key.
void MenuKeyboardHelp(int menuBar, int menuItem, void *callbackData, int panel);
// F1: the help page of the window in front (its panel's constant name picks
// the topic); a window without a page of its own gets the contents.
void ShowHelpForPanel(int panel);

// Topics of the help file by context number (help/contexts.json maps them to
// pages). The Settings dialog's is SETTINGS_HELP_CONTEXT (5).
#define MAIN_WINDOW_HELP_CONTEXT 1
#define HISTORY_HELP_CONTEXT 2
#define ABOUT_HELP_CONTEXT 3
#define DEBUG_HELP_CONTEXT 4
#define KEYBOARD_HELP_CONTEXT 6

// Debug > Enable Debug...: the password popup. The right password (see
// commands/debug_password.h) dims the menu entry and enables the history viewer's
// debug control until the program ends; a wrong one changes nothing.
void MenuEnableDebug(int menuBar, int menuItem, void *callbackData, int panel);
int PassOkCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int PassCancelCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The options panel (OP430PANEL) is never opened (no menu leads to it); its
// callbacks exist because the resource file names them.
int Op430OkCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Op430Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int BrowseCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ClrBrowseCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AdcComSelect(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int LedPro12CB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
