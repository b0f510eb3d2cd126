// How a front end reads the panel model and feeds operator input back.
//
// Reading: every function here takes the model lock for a moment and returns
// a plain copy; no pointer into the model ever leaves it. A front end keeps
// its widgets in step by taking the dirty set (what changed since its last
// take) and copying a snapshot of each changed panel and control. wake() on
// the installed FrontEnd says "something changed or was posted"; coalescing
// redraws (about 25 per second) is the front end's business.
//
// Operator input (User* functions) and the event core (NextDueTime,
// DispatchDue, RunPosted) are for the user-interface thread only: they run
// program callbacks, never with the model lock held. Called on another thread
// they do nothing and return UIE_NO_FRONT_END.
//
// Both front ends (runtime/qt and runtime/headless) are built on exactly these
// entry points, so a behaviour tested headless is the behaviour on screen.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/panels/userint.h"

namespace ui {

// ---- Dirty set ------------------------------------------------------------------
// Everything changed since the previous TakeDirty. `all` is set after
// ResetUserInterface and on the first take: the front end then rebuilds from
// ListPanels(). A panel in `panels` changed its own attributes, its menu bar,
// or gained/lost controls (compare PanelSnapshot::controls with what it shows).
struct DirtySet {
  bool all = false;
  std::vector<int> panels;                        // created or changed (handles)
  std::vector<int> discardedPanels;               // gone: drop their windows
  std::vector<std::pair<int, int>> controls;      // (panel, control id) changed
  std::vector<std::pair<int, int>> listChanged;   // list boxes with journal entries (also in controls)
  std::vector<std::pair<int, int>> chartChanged;  // strip charts with new points (also in controls)
  bool popupsChanged = false;                     // InstallPopup/RemovePopup happened
};
DirtySet TakeDirty();

// ---- Panels ---------------------------------------------------------------------
struct MenuItemSnapshot {
  int id = 0;
  std::string constantName;  // "MAINMENU_FILE_QUIT"
  std::string label;         // "Quit"
  int shortcutKey = 0;       // VAL_MENUKEY_MODIFIER + 'Q', 0 none
  bool dimmed = false;
  bool checked = false;
  bool separator = false;  // a separator line (label empty)
};
struct MenuSnapshot {
  int id = 0;
  std::string constantName;  // "MAINMENU_FILE"
  std::string label;         // "File"
  bool dimmed = false;
  std::vector<MenuItemSnapshot> items;
};
struct MenuBarSnapshot {
  int handle = 0;       // 0: the panel has no menu bar
  bool dimmed = false;  // item 0 of SetMenuBarAttribute: the whole bar
  std::vector<MenuSnapshot> menus;
};

// A panel's own attributes, as the model keeps them.
struct PanelAttributes {
  int handle = 0;
  int parent = 0;            // 0 top level; a child is drawn inside its parent
  int resourceNumber = 0;    // number in its file, 0 for NewPanel
  std::string constantName;  // "MAINPANEL"
  std::string title;
  int top = 0, left = 0, width = 0, height = 0;  // client area; child: relative to parent
  // The size the controls were laid out for (the resource's, or NewPanel's):
  // a front end that lets the operator resize the window places the controls
  // by it, whatever size the window has now.
  int designWidth = 0, designHeight = 0;
  bool visible = false;
  bool dimmed = false;
  bool titlebarVisible = true;
  bool sizable = true;
  bool movable = true;
  int backColor = VAL_LT_GRAY;
  int frameStyle = VAL_OUTLINED_FRAME;
  int closeCtrl = 0;
};

struct PanelSnapshot : PanelAttributes {
  bool modal = false;  // installed with InstallPopup (takes all input)
  int popupDepth = 0;  // 1 = bottom-most installed popup, 0 not installed
  MenuBarSnapshot menuBar;
  std::vector<int> controls;  // control ids in creation (drawing) order
  std::vector<int> children;  // child panel handles
};
std::vector<int> ListPanels();                  // every loaded panel handle
bool CopyPanel(int panel, PanelSnapshot *out);  // false: no such panel

// ---- Controls -------------------------------------------------------------------
struct RingItemSnapshot {
  std::string label;
  double value = 0;
  bool dimmed = false;           // drawn dimmed, still choosable (a port that is away now)
  bool separatorBefore = false;  // a line above it: it begins a group
};

struct ControlSnapshot {
  int panel = 0;
  int id = 0;
  int kind = 0;              // CTRL_* (CTRL_PASSWORD once the driver took it over)
  std::string constantName;  // "MAINPANEL_GO"
  std::string label;         // ATTR_LABEL_TEXT (command buttons: the button text)
  int top = 0, left = 0, width = 0, height = 0;
  bool visible = true;
  bool dimmed = false;
  int ctrlMode = VAL_HOT;     // VAL_HOT / VAL_NORMAL / VAL_INDICATOR
  bool inputBlocked = false;  // SetInputMode(0)

  // value: numeric kinds, rings (value of the selected item), LEDs, switches
  double value = 0;
  std::string text;  // string/text message/password value; numeric: formatted (or the placeholder)
  double minValue = 0, maxValue = 100;
  int precision = 0;
  // Numeric kinds: shown instead of the value when not empty (a meter then
  // rests at the bottom of its scale). A value not known yet is no number.
  std::string placeholder;
  bool ignoreRange = false;  // ATTR_CHECK_RANGE VAL_IGNORE_RANGE

  int textColor = VAL_BLACK;
  int labelColor = VAL_BLACK;
  int buttonColor = VAL_GRAY;  // ATTR_CMD_BUTTON_COLOR; LEDs: the "on" colour
  int offColor = VAL_GRAY;     // LEDs: the "off" colour
  int textBgColor = VAL_WHITE;
  std::string font;  // "" default, or a font name ("NIAppMetaFont")
  int shortcutKey = 0;
  bool noEditText = false;

  // rings and list boxes (list boxes: items only through the journal below)
  std::vector<RingItemSnapshot> ringItems;
  int index = -1;

  // meters and knobs
  std::vector<ColorMapEntry> colorRamp;
  int rampHiColor = 0;
  bool hasColorRamp = false;

  // timers (never drawn)
  double interval = 0;
  bool enabled = false;

  // password fields: draw `text` masked with `mask`
  std::string mask;         // "*" for a password field, else empty
  int maxEntryLength = -1;  // -1 no limit

  // picture ring / animation. The front end plays the animation itself:
  // frame = floor((clockNow - animationStart) / frameInterval), and with
  // playOnce it stops on the last frame; not running shows frame `index`.
  std::vector<std::string> frames;  // file names as given in the resource
  std::string pictureFile;          // CTRL_PICTURE
  bool isAnimation = false;
  bool animationRunning = false;
  double frameInterval = 0.1;
  bool playOnce = false;
  double animationStart = 0;  // rt::CurrentClock().now() when started

  // strip chart (points through TakeChartPoints)
  int numTraces = 0;
  std::vector<int> traceColors;
  // The legend: one entry a trace whose name is not empty, in trace order.
  std::vector<std::string> traceNames;
  std::vector<std::string> traceValues;
  std::string imageTitle;  // ATTR_STRIP_CHART_IMAGE_TITLE
  int pointsPerScreen = 0;
  std::string xName, yName;
  int xDivisions = 0, yDivisions = 0;
  double yMin = 0, yMax = 0;
  int yScaling = VAL_MANUAL;
  std::vector<RingItemSnapshot> xAxisItems;  // label at point number `value`
  std::int64_t totalPoints = 0;              // since the last ClearStripChart
  bool chartPaused = false;                  // ATTR_STRIP_CHART_PAUSED: the view stands still
  // What is to come (SetStripChartPlan): corners (seconds from the newest
  // point, value), drawn dashed in a strip right of it, planAhead seconds wide.
  std::vector<std::pair<double, double>> plan;
  double planAhead = 0;
  std::string planLegend;
  // Stretches of points shaded (SetStripChartShading), by point number since
  // the last clear, first to last.
  std::vector<std::pair<std::int64_t, std::int64_t>> shades;
  bool shading = false;
};
bool CopyControl(int panel, int control, ControlSnapshot *out);

// ---- List boxes -----------------------------------------------------------------
// A list box keeps a journal of changes since the front end's last take, so a
// list of 100,000 lines never has to be copied whole. When the journal would
// grow too long (or on the first take) it is dropped and `reset` is set: copy
// everything with CopyListItems.
struct ListChange {
  enum Kind { Inserted, Deleted, Cleared, Relabelled };
  Kind kind = Inserted;
  int index = 0;                    // position of the first item concerned
  int count = 0;                    // Deleted: how many
  std::vector<std::string> labels;  // Inserted / Relabelled: the labels, in order
};
struct ListTake {
  bool reset = false;               // ignore `changes`; re-read all items
  std::vector<ListChange> changes;  // apply in order
  int count = 0;                    // number of items after the changes
  int index = -1;                   // current index after the changes
};
bool TakeListChanges(int panel, int control, ListTake *out);
// Copies items [first, first+count) (count -1: to the end). Labels keep their
// inline colour codes ("\033fgRRGGBB"): the front end draws and strips them.
bool CopyListItems(int panel, int control, int first, int count, std::vector<std::string> *out);

// ---- Strip chart ------------------------------------------------------------------
// Points appended since the last take, per trace. The model keeps only the
// last pointsPerScreen points per trace; after a clear, a change of points
// per screen, or the first take, `reset` is set and `points` holds the whole
// kept screen.
struct ChartTake {
  bool reset = false;
  std::vector<std::vector<float>> points;  // one vector per trace
  std::int64_t totalPoints = 0;            // points per trace since the last clear
};
bool TakeChartPoints(int panel, int control, ChartTake *out);

// ---- Operator input (user-interface thread) -----------------------------------------
// Each returns 0, or a negative UIE_* code: UIE_INVALID_PANEL/CONTROL/MENU
// when the target does not exist, UIE_INPUT_REFUSED when it takes no input
// (dimmed, hidden, indicator, input blocked, or another panel holds a modal
// popup). Events go to the control's callback in the order a real control
// sends them. Changing a value (check box click, ring choice) goes through
// UserSetValue / UserSetIndex, which send the events themselves.

// A command button pressed, Enter in a field, a list line double-clicked:
// EVENT_COMMIT only.
int UserCommit(int panel, int control);
// The operator changed a value (knob turned, entry typed and left, ring or
// switch moved): value coerced as the control does, then EVENT_VAL_CHANGED and
// EVENT_COMMIT. A ring takes the value of one of its items.
int UserSetValue(int panel, int control, double value);
// A number typed into a numeric entry and confirmed (Enter, or the focus
// leaving it). The text is read with a point or a comma as the decimal
// separator, whatever the locale, so that an operator's own "37,5" is 37.5
// and no digit is dropped; blanks around it are ignored. The value is kept
// in range unless ATTR_CHECK_RANGE says VAL_IGNORE_RANGE; then
// EVENT_VAL_CHANGED and EVENT_COMMIT. An empty text changes nothing and
// sends nothing (the front end shows the value again); anything but a number
// is refused with UIE_INVALID_TYPE, likewise without events.
int UserTypeNumber(int panel, int control, const std::string &text);
// Text typed into a string or password field and confirmed: refused with
// UIE_INVALID_TYPE when longer than ATTR_MAX_ENTRY_LENGTH or the field takes
// no typing; then EVENT_VAL_CHANGED and EVENT_COMMIT.
int UserSetText(int panel, int control, const std::string &text);
// Rings and list boxes: the operator selected item `index`. Rings send
// EVENT_VAL_CHANGED and EVENT_COMMIT; list boxes EVENT_VAL_CHANGED.
int UserSetIndex(int panel, int control, int index);
// A key pressed while the control has the focus: EVENT_KEYPRESS with the key
// code in eventData1. Returns 1 when the callback swallowed the key (returned
// non-zero), 0 when the control should handle it, negative on error.
int UserKeyPress(int panel, int control, int keyCode);
// A Ctrl+letter key reached the panel's window: a menu item of its bar or a
// control of the panel with that shortcut is activated (a dimmed one is not).
// A window of its own without a menu bar (a tool window such as an event
// list) passes a key it has no use for to the application's main window: the
// first loaded top-level panel with a menu bar, when it takes input.
// Returns 1 when something took the key, 0 when nothing has that shortcut.
int UserShortcut(int panel, int keyCode);
// A key that reached a panel's window and that no control, shortcut or menu
// took (F1): EVENT_KEYPRESS with the key code in eventData1 goes to the
// panel's callback (control 0) and then to the main callback (the panel's
// handle, control 0). Returns 1 when a callback swallowed it (non-zero).
int UserPanelKey(int panel, int keyCode);
// A menu item chosen: its menu callback (bar handle, item, data, panel).
int UserChooseMenuItem(int menuBar, int menuItem);
// The window's close button: commits the ATTR_CLOSE_CTRL control, or sends
// EVENT_CLOSE to the panel callback; with neither, nothing happens.
int UserClosePanel(int panel);
// The operator moved or resized a window (the model follows, no event).
int UserSetPanelGeometry(int panel, int top, int left, int height, int width);
// The window that has the focus now (GetActivePanel answers it).
void UserSetActivePanel(int panel);

// ---- Event core (user-interface thread) ----------------------------------------------
// Times are on the installed clock (rt::CurrentClock().now(), seconds).
// Enabled timers of loaded panels tick every interval from the moment they
// were loaded or enabled; the main callback gets EVENT_IDLE at the idle rate.
// Returns +infinity when nothing is scheduled.
double NextDueTime();
// Runs every timer tick and idle event due at or before t, in time order, one
// tick per timer (a timer that fell more than one interval behind skips the
// missed ticks). A callback still running (a popup inside a tick) is not
// entered again. Returns the number of callbacks run.
int DispatchDue(double t);
// For a front end that wakes once a frame rather than once an idle event:
// the next timer tick alone, and the first idle event due at or after t
// (+infinity when there is none).
double NextTimerTick();
double NextIdleEventFrom(double t);
// As DispatchDue(t), but every tick and idle event that fell due after
// `since` runs in turn, each at its own due time, none merged with the next:
// idle events a front end held back until its frame are all delivered. What
// fell due at or before `since` is merged as DispatchDue merges it.
int DispatchDueInTurn(double t, double since);
// Runs everything posted so far (PostDeferredCall, thread-pool end notices,
// popups asked for by other threads), and a requested EVENT_END_TASK when no
// callback is running. Returns the number run.
int RunPosted();
// True when something is posted and not yet run.
bool HasPosted();
// The session asks the program to end (any thread): popups become
// unattended and the main callback gets EVENT_END_TASK from RunPosted once no
// callback runs. EndTaskNow (user-interface thread) delivers it at once, at
// whatever depth of callbacks: for a front end that will never return to them.
void RequestEndTask();
void EndTaskNow();
// True while a program callback runs on the user-interface thread (a popup's
// own loop or a wait inside one included): what the program does after its
// end would then go on when that callback returns.
bool InsideCallback();
// The code QuitUserInterface was called with, and whether it was; the front
// end's run() returns when QuitRequested() becomes true (also at once when
// it already is). RunUserInterface clears the request when run() returns.
bool QuitRequested();
int QuitCode();

}  // namespace ui
