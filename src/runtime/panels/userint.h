// The panel toolkit the program is written against: panels by handle,
// controls by id, values and attributes, menus, list boxes, the strip chart,
// popups and the event loop. Implemented by our own panel model (the files
// of runtime/panels); drawn by a front end (runtime/qt or runtime/headless).
//
// Threads: any thread may call these functions. One lock guards the model;
// setters never wait for the user-interface thread. Callbacks run only on the
// user-interface thread (the thread that called RunUserInterface, or that
// installed the front end). A blocking popup asked for from another thread is
// shown on the user-interface thread while the caller waits for its answer.
//
// Results: handles are positive; functions that can fail return a negative
// UIE_* code (GetUILErrorString gives its text), otherwise 0.
#pragma once

#include <string>

// ---- Events -------------------------------------------------------------
enum {
  EVENT_NONE = 0,
  EVENT_COMMIT = 1,
  EVENT_VAL_CHANGED = 2,
  EVENT_LEFT_CLICK = 3,
  EVENT_KEYPRESS = 7,
  EVENT_IDLE = 10,
  EVENT_CLOSE = 12,     // panel callbacks: the window's close button
  EVENT_END_TASK = 13,  // main callback: the session asks the program to end (see below)
  EVENT_TIMER_TICK = 15,
};

// Control callback: panel, control, event, callback data, event data words.
typedef int (*CtrlCallbackPtr)(int panel, int control, int event, void *callbackData, int eventData1,
                               int eventData2);
// Main callback: panel or menu bar, control or menu item, event, ...
typedef int (*MainCallbackPtr)(int panelOrMenuBar, int controlOrMenuItem, int event, void *callbackData,
                               int eventData1, int eventData2);
// Menu item callback: menu bar, item, callback data, panel that owns the bar.
typedef void (*MenuCallbackPtr)(int menuBar, int menuItem, void *callbackData, int panel);
typedef void (*DeferredCallbackPtr)(void *callbackData);

// ---- Keys -----------------------------------------------------------------
// A shortcut key is VAL_MENUKEY_MODIFIER plus an upper-case letter: Ctrl+G is
// 0x40000 + 'G' = 262215.
enum {
  VAL_MENUKEY_MODIFIER = 0x40000,
  VAL_UP_ARROW_VKEY = 0x0600,
  VAL_DOWN_ARROW_VKEY = 0x0700,
  VAL_ENTER_VKEY = 0x0D00,
  VAL_ESC_VKEY = 0x1B00,
  VAL_F1_VKEY = 0x1000,  // help
};

// ---- Attributes -------------------------------------------------------------
enum {
  // panels and controls
  ATTR_TITLE = 1,  // text (panels)
  ATTR_TOP,        // int, pixels; VAL_AUTO_CENTER centres a panel in its parent
  ATTR_LEFT,
  ATTR_WIDTH,
  ATTR_HEIGHT,
  ATTR_VISIBLE,        // int 0/1
  ATTR_DIMMED,         // int 0/1 (a dimmed panel or control takes no input)
  ATTR_CONSTANT_NAME,  // text, read only ("MAINPANEL", "MAINPANEL_GO")
  ATTR_CALLBACK_DATA,  // not used by the program; kept for completeness
  // panels
  ATTR_TITLEBAR_VISIBLE,
  ATTR_SIZABLE,
  ATTR_MOVABLE,
  ATTR_BACKCOLOR,     // int 0xRRGGBB
  ATTR_FRAME_STYLE,   // int, VAL_*_FRAME
  ATTR_CLOSE_CTRL,    // int control id committed by the window's close button (0 none)
  ATTR_PANEL_PARENT,  // int handle of the parent panel (0 top level), read only
  // controls
  ATTR_LABEL_TEXT,  // text
  ATTR_TEXT_COLOR,  // int 0xRRGGBB
  ATTR_LABEL_COLOR,
  ATTR_CMD_BUTTON_COLOR,
  ATTR_TEXT_BGCOLOR,
  ATTR_TEXT_FONT,                  // text, a font name ("NIAppMetaFont")
  ATTR_MIN_VALUE,                  // double
  ATTR_MAX_VALUE,                  // double
  ATTR_PRECISION,                  // int digits after the decimal point
  ATTR_SHORTCUT_KEY,               // int key code, 0 none
  ATTR_CALLBACK_FUNCTION_POINTER,  // CtrlCallbackPtr
  ATTR_CTRL_MODE,                  // int VAL_HOT / VAL_NORMAL / VAL_INDICATOR
  ATTR_CTRL_STYLE,                 // int, read only: CTRL_* kind of the control
  ATTR_NO_EDIT_TEXT,               // int: text fields refuse typing
  ATTR_MAX_ENTRY_LENGTH,           // int: string/password fields, characters (-1 no limit)
  // timers
  ATTR_INTERVAL,  // double seconds
  ATTR_ENABLED,   // int 0/1
  // strip chart
  ATTR_XNAME,               // text
  ATTR_YNAME,               // text
  ATTR_XDIVISIONS,          // int
  ATTR_YDIVISIONS,          // int
  ATTR_POINTS_PER_SCREEN,   // int
  ATTR_NUM_TRACES,          // int, read only
  ATTR_YMIN,                // double, read only: left Y axis range
  ATTR_YMAX,                // double, read only
  ATTR_YSCALING,            // int, read only: VAL_MANUAL / VAL_AUTOSCALE
  ATTR_STRIP_CHART_PAUSED,  // int 0/1: the view stands still (points are still taken)
  ATTR_STRIP_CHART_IMAGE_TITLE,  // text: a line above the chart in its saved picture ("" none)
  // strip chart traces (SetTraceAttribute, traces numbered from 1)
  ATTR_TRACE_COLOR,       // int 0xRRGGBB
  ATTR_TRACE_LGND_TEXT,   // text: the trace's name in the chart's legend ("" keeps it out)
  ATTR_TRACE_LGND_VALUE,  // text: shown after the name in the legend ("" none)
  // numeric kinds
  ATTR_CHECK_RANGE,       // int VAL_COERCE_RANGE / VAL_IGNORE_RANGE: the operator's input on an entry
  ATTR_PLACEHOLDER_TEXT,  // text a display or meter shows instead of its value ("" the value)
  // menu bars (SetMenuBarAttribute)
  ATTR_MENU_NAME,  // text of a menu or item
  ATTR_CHECKED,    // int
  // ring items (SetRingItemAttribute)
  ATTR_RING_SEPARATOR,  // int 0/1: a separator line above the item
};

enum {
  VAL_AUTO_CENTER = -2147483647 - 1 + 1,  // INT_MIN + 1: never a real position
  VAL_HOT = 1,
  VAL_NORMAL = 2,
  VAL_INDICATOR = 3,
  VAL_VALIDATE = 4,
  VAL_OUTLINED_FRAME = 0,
  VAL_RAISED_FRAME = 1,
  VAL_SUNKEN_FRAME = 2,
  VAL_RIDGE_FRAME = 3,
  VAL_STEP_FRAME = 4,
  VAL_HIDDEN_FRAME = 5,
  VAL_LEFT_YAXIS = 1,
  VAL_RIGHT_YAXIS = 2,
  VAL_XAXIS = 0,
  VAL_BOTTOM_XAXIS = 0,
  VAL_MANUAL = 0,
  VAL_AUTOSCALE = 1,
  VAL_LOCK = 2,
  VAL_FLOAT = 4,
  VAL_DOUBLE = 5,
  VAL_GENERIC_POPUP_BTN1 = 1,
  VAL_GENERIC_POPUP_BTN2 = 2,
  VAL_GENERIC_POPUP_BTN3 = 3,
  VAL_GENERIC_POPUP_NO_CTRL = 0,
  VAL_GENERIC_POPUP_INPUT_STRING = 1,
  // ATTR_CHECK_RANGE. The program's own SetCtrlVal is always kept in range;
  // with VAL_IGNORE_RANGE what the operator enters is kept as entered, for
  // the control's callback to judge (and to refuse with a message).
  VAL_COERCE_RANGE = 0,
  VAL_IGNORE_RANGE = 1,
};

// Colours
enum {
  VAL_BLACK = 0x000000,
  VAL_WHITE = 0xFFFFFF,
  VAL_RED = 0xFF0000,
  VAL_GREEN = 0x00FF00,
  VAL_DK_GREEN = 0x008000,
  VAL_BLUE = 0x0000FF,
  VAL_YELLOW = 0xFFFF00,
  VAL_GRAY = 0xC0C0C0,
  VAL_LT_GRAY = 0xE0E0E0,
  VAL_TRANSPARENT = 0x1000000,
};

// Control kinds (ATTR_CTRL_STYLE and NewCtrl)
enum {
  CTRL_NUMERIC = 1,      // numeric entry
  CTRL_NUMERIC_DISPLAY,  // numeric indicator
  CTRL_KNOB,
  CTRL_METER,     // gauge
  CTRL_STRING,    // text entry
  CTRL_TEXT_MSG,  // text message (sizes itself to its text)
  CTRL_COMMAND_BUTTON,
  CTRL_LED,
  CTRL_RING,           // items with values, one selected
  CTRL_BINARY_SWITCH,  // value 0/1
  CTRL_CHECK_BOX,      // value 0/1
  CTRL_LIST_BOX,
  CTRL_STRIP_CHART,
  CTRL_PICTURE_RING,  // frames; becomes an animation
  CTRL_TIMER,
  CTRL_DECORATION,
  CTRL_PICTURE,
  CTRL_PASSWORD,  // a string control after the password driver took it over
};

// Errors (negative results)
enum {
  UIE_NO_ERROR = 0,
  UIE_FILE_NOT_FOUND = -1,
  UIE_BAD_RESOURCE = -2,        // malformed resource file
  UIE_RESOURCE_NOT_FOUND = -3,  // no panel with that number in the file
  UIE_CALLBACK_NOT_FOUND = -4,  // a callback name with no registered function
  UIE_INVALID_PANEL = -5,
  UIE_INVALID_CONTROL = -6,
  UIE_INVALID_ATTRIBUTE = -7,
  UIE_INVALID_TYPE = -8,  // value or attribute of the wrong type for the control
  UIE_INDEX_OUT_OF_RANGE = -9,
  UIE_INVALID_MENU = -10,
  UIE_NO_FRONT_END = -11,
  UIE_PRINT_NO_PRINTER = -12,  // no default printer
  UIE_PRINT_FAILED = -13,
  UIE_FILE_READ = -14,
  UIE_QUIT_REQUESTED = -15,
  UIE_INPUT_REFUSED = -16,  // operator input to a dimmed, hidden or blocked target
  UIE_NO_PICTURES = -17,    // the front end draws no pictures (headless)
  UIE_FILE_WRITE = -18,     // a file could not be written (GetUILErrorString says why)
  UIE_NO_FILE_MANAGER = -19,  // the desktop could not show a folder (GetUILErrorString says why)
};
const char *GetUILErrorString(int code);

// ---- Callback registry ----------------------------------------------------
// Resource files name callbacks; the program registers each function under its
// name before loading panels. Loading fails with UIE_CALLBACK_NOT_FOUND when a
// named callback was never registered.
void RegisterCtrlCallback(const char *name, CtrlCallbackPtr fn);
void RegisterMenuCallback(const char *name, MenuCallbackPtr fn);
void RegisterPanelCallback(const char *name, CtrlCallbackPtr fn);  // panel events: control 0
void ClearCallbackRegistry();

// Folder that relative resource names are looked up in (default: the
// executable's folder, then the current folder).
void SetResourceDir(const std::string &dir);

// ---- Panels ------------------------------------------------------------------
// parentPanel 0: top level. Returns the handle (> 0) or a negative UIE_* code;
// on error one line naming the file and the fault goes to standard error.
int LoadPanel(int parentPanel, const char *fileName, int resourceNumber);
int NewPanel(int parentPanel, const char *title, int top, int left, int height, int width);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);  // also discards its child panels and its menu bar
int SetPanelPos(int panel, int top, int left);
int SetPanelAttribute(int panel, int attribute, int value);
int SetPanelAttribute(int panel, int attribute, const char *value);
int GetPanelAttribute(int panel, int attribute, int *value);
int GetPanelAttribute(int panel, int attribute, std::string *value);
int GetPanelMenuBar(int panel);  // menu bar handle that came with the panel, 0 none
int GetActivePanel();            // the panel that has the input focus, 0 none

// ---- Controls -----------------------------------------------------------------
int NewCtrl(int panel, int controlStyle, const char *label, int top, int left);

int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, unsigned value);
int SetCtrlVal(int panel, int control, float value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, const char *value);
int GetCtrlVal(int panel, int control, int *value);
int GetCtrlVal(int panel, int control, unsigned *value);
int GetCtrlVal(int panel, int control, unsigned char *value);
int GetCtrlVal(int panel, int control, unsigned short *value);
int GetCtrlVal(int panel, int control, float *value);
int GetCtrlVal(int panel, int control, double *value);
int GetCtrlVal(int panel, int control, std::string *value);
// Copies at most bufferSize - 1 characters and a terminating zero.
int GetCtrlVal(int panel, int control, char *buffer, int bufferSize);

int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, double value);
int SetCtrlAttribute(int panel, int control, int attribute, const char *value);
int SetCtrlAttribute(int panel, int control, int attribute, CtrlCallbackPtr value);
int GetCtrlAttribute(int panel, int control, int attribute, int *value);
int GetCtrlAttribute(int panel, int control, int attribute, double *value);
int GetCtrlAttribute(int panel, int control, int attribute, std::string *value);
// A strip chart's trace (1 = the first): its colour, and its entry in the
// chart's legend (name and current value, drawn in the trace's colour).
int SetTraceAttribute(int panel, int control, int trace, int attribute, int value);
int SetTraceAttribute(int panel, int control, int trace, int attribute, const char *value);
int GetTraceAttribute(int panel, int control, int trace, int attribute, int *value);
int GetTraceAttribute(int panel, int control, int trace, int attribute, std::string *value);

// Blocks (0) or allows (1) operator input to every control of a panel.
int SetInputMode(int panel, int control, int mode);  // control -1: all controls
int CenterCtrl(int panel, int control, int top, int left, int height, int width);
// Size of a text drawn in a font, as the front end measures it.
int GetTextDisplaySize(const char *text, const char *font, int *height, int *width);

struct ColorMapEntry {
  double value;
  int color;
};
// Colours for numeric controls with a scale (meter, knob): values up to an
// entry take its colour; values above the highest entry take hiColor.
int SetNumericColorRamp(int panel, int control, const ColorMapEntry *entries, int hiColor, int numEntries);

// Rings: items with a label and a numeric value
int InsertListItem(int panel, int control, int index, const char *label);  // list boxes; index -1 appends
int InsertRingItem(int panel, int control, int index, const char *label, double value);
int DeleteListItem(int panel, int control, int index, int count);  // count -1: to the end
int ClearListCtrl(int panel, int control);
int GetNumListItems(int panel, int control, int *count);
int GetLabelFromIndex(int panel, int control, int index, std::string *label);
int GetValueFromIndex(int panel, int control, int index, double *value);  // rings
int GetCtrlIndex(int panel, int control, int *index);                     // -1 when empty
int SetCtrlIndex(int panel, int control, int index);
// The look of one ring item: ATTR_DIMMED (drawn dimmed, still choosable) or
// ATTR_RING_SEPARATOR (a line drawn above it, beginning a group), 0 or 1.
int SetRingItemAttribute(int panel, int control, int index, int attribute, int value);

// ---- Strip chart ---------------------------------------------------------------
// values: numPoints values of dataType (VAL_FLOAT or VAL_DOUBLE) dealt out to
// the traces in turn (two traces, two values: one point each).
int PlotStripChart(int panel, int control, const void *values, int numPoints, int start, int skip,
                   int dataType);
int ClearStripChart(int panel, int control);
// What is to come, beside what was: `count` corners of a curve at `seconds`
// after the newest point, drawn dashed in a strip of its own right of it,
// `aheadSeconds` wide, with `legend` as its name. count 0 takes it away.
int SetStripChartPlan(int panel, int control, const double *seconds, const double *values, int count,
                      double aheadSeconds, const char *legend);
// While on, each point plotted joins a shaded stretch of the chart (a time
// the process was held); ClearStripChart forgets the stretches.
int SetStripChartShading(int panel, int control, int on);
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max);
int InsertAxisItem(int panel, int control, int axis, int index, const char *label, double value);
int DeleteAxisItem(int panel, int control, int axis, int index, int count);  // count -1: all
int GetNumAxisItems(int panel, int control, int axis, int *count);

// ---- Menus ------------------------------------------------------------------------
// Menu bars made at run time (resource panels bring theirs along). NewMenuBar
// gives a panel an empty bar (a panel has at most one) and returns its
// handle; NewMenu and NewMenuItem return the new menu's or item's id, which
// is one above the highest id of the bar. before* -1: at the end.
int NewMenuBar(int panel);
int NewMenu(int menuBar, const char *label, int beforeMenu);
int NewMenuItem(int menuBar, int menu, const char *label, int beforeItem, int shortcutKey,
                MenuCallbackPtr callback, void *callbackData);
// Item 0 addresses the whole bar (ATTR_DIMMED on item 0 dims every menu).
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value);
// ATTR_MENU_NAME: a menu's or item's label ("__" before its mnemonic).
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, const char *value);
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, int *value);
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, std::string *value);

// ---- Popups (blocking, modal) ---------------------------------------------------
int MessagePopup(const char *title, const char *message);
// A message popup with the icon of its kind: POPUP_ICON_INFORMATION (as
// MessagePopup), POPUP_ICON_WARNING or POPUP_ICON_ERROR.
enum { POPUP_ICON_INFORMATION = 0, POPUP_ICON_WARNING = 1, POPUP_ICON_ERROR = 2 };
int MessagePopupWithIcon(const char *title, const char *message, int icon);
int ConfirmPopup(const char *title, const char *message);  // 1 yes, 0 no
// One text field (at most maxResponseLength characters) when responseBuffer is
// not null; returns the button pressed (VAL_GENERIC_POPUP_BTN1..3). enterButton
// and escapeButton name the buttons Enter and Escape press.
int GenericMessagePopup(const char *title, const char *message, const char *button1, const char *button2,
                        const char *button3, char *responseBuffer, int maxResponseLength, int buttonAlignment,
                        int activeControl, int enterButton, int escapeButton);
// Popups when nobody may be there to answer them (the program is ending).
// An unattended popup is answered at once with its cancel answer (its Escape
// button, else its last one: "No", never a silent "Yes") and is not shown;
// those open when the mode begins are closed with that answer.
enum {
  POPUPS_ATTENDED = 0,
  POPUPS_UNATTENDED_OTHER_THREADS = 1,  // those asked for by threads other than the UI thread
  POPUPS_UNATTENDED = 2,                // every popup
};
// Raises the mode; a weaker one than the mode in force changes nothing
// (ResetUserInterface starts over with POPUPS_ATTENDED).
int SetPopupAttendance(int mode);
// Installed panels are modal but do not block the caller: the event loop keeps
// running and the panel's own callbacks discard it.
int InstallPopup(int panel);
int RemovePopup(int panel);  // 0: the top-most installed popup
// The operator chooses a folder, starting in defaultFolder: 1 and *folder
// when one was chosen, 0 when the popup was cancelled, or a negative UIE_*
// code.
int DirSelectPopup(const char *defaultFolder, const char *title, std::string *folder);
// Shows the folder in the desktop's file manager (no window is waited for):
// 0, or a negative UIE_* code (GetUILErrorString tells why).
int OpenFolderWindow(const char *folder);
// The operator names a file to write, starting with defaultPath (folder and
// file name); filter names the kind of file: "PNG image (*.png)". The front
// end asks before an existing file is replaced. 1 and *path, 0 cancelled, or
// a negative UIE_* code.
int FileSavePopup(const char *defaultPath, const char *filter, const char *title, std::string *path);
// The operator chooses an existing file to read, starting at defaultPath (a
// folder, or a file in it); filter as FileSavePopup's. 1 and *path, 0
// cancelled, or a negative UIE_* code.
int FileSelectPopup(const char *defaultPath, const char *filter, const char *title, std::string *path);
// Writes a picture of a control as it is shown now to a PNG file, replacing
// the file in one step. 0, or a negative UIE_* code (UIE_FILE_WRITE: the
// reason is in GetUILErrorString; UIE_NO_PICTURES without a desktop).
int SaveCtrlDisplayToFile(int panel, int control, const char *path);
// Prints a text file on the default printer (outputFile empty). Returns 0 or a
// negative UIE_* code; GetUILErrorString tells why.
int PrintTextFile(const char *fileName, const char *outputFile);

// ---- Event loop ---------------------------------------------------------------------
// The end of the session. SIGTERM, SIGINT or SIGHUP while RunUserInterface
// runs (on the desktop also the loss of the display) make popups unattended
// (POPUPS_UNATTENDED) and give the main callback EVENT_END_TASK as soon as no
// other callback is running, so that the program ends as its own Quit does.
// Without a main callback the loop just ends (QuitUserInterface(0)). Outside
// RunUserInterface the signals keep their usual effect.
int RunUserInterface();  // returns the code given to QuitUserInterface
// Nonzero while such an end is asked for and EVENT_END_TASK not yet given
// (a timer may still come first: it must not start what the end undoes).
int EndTaskPending();
int QuitUserInterface(int code);
// Runs pending events and callbacks; does nothing on any other thread than the
// user-interface thread.
int ProcessSystemEvents();
int PostDeferredCall(DeferredCallbackPtr fn, void *callbackData);
int InstallMainCallback(MainCallbackPtr fn, void *callbackData, int wantIdleEvents);
int SetIdleEventRate(int milliseconds);
// Before the user-interface thread waits (Delay, a blocking serial read), what
// the model shows must already be on screen.
void FlushPendingRedraws();
bool IsUserInterfaceThread();

// Drops every panel, menu, callback registration, main callback and pending
// event: the model as at process start (tests use it between cases).
void ResetUserInterface();
