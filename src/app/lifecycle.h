// Start-up, the main timer, the scrolling banner and the orderly exit.
#pragma once

// The program's main routine: 0 after a normal exit, -1 when the run-time
// engine does not start or MAINPANEL or HISTPANEL cannot be loaded. The front
// end must be installed by the caller.
int ProgramMain(int argc, char **argv);
// The settings a run starts with: the Settings panel's defaults, the stored
// values over them, the COM numbers of the serial adapters found, and with
// --simulate the built-in simulator behind the COM port. Needs a front end
// (a first start shows its WARNING); the desktop's start and the command-line
// modes both begin with it.
// fromDialog: the defaults from the Settings dialog's resource, as the
// desktop takes them (a resource beside the program may change them);
// otherwise from the settings code's constants (the command line, which
// loads no panel).
void LoadProgramSettings(bool fromDialog = true);
void SetupMainPanel();
int AppTimer(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int MainCallback(int panelOrMenuBar, int controlOrMenuItem, int event, void *callbackData, int eventData1,
                 int eventData2);
short PlayWave(const char *fileName, short async, short loop, short useDefault, short stopCurrent);
int QuitCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void MenuQuit(int menuBar, int menuItem, void *callbackData, int panel);
void ShutdownApplication();
// Registers every callback the resource files name.
void RegisterProgramCallbacks();
