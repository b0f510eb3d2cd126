// The panel model's store: panels, controls, menu bars, what changed since
// the front end last looked, the timers and the callback registry, all
// guarded by one mutex. The one internal header of the model, shared by its
// files (panels, controls, lists, strip chart, menus, snapshots), the event
// core and the resource loader. Not for the program, the toolbox or the
// front ends: they use userint.h, control_drivers.h and model_access.h.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"

namespace ui::detail {

// A ring's item and a strip chart's X axis label (at point number `value`).
using RingItem = RingItemSnapshot;

// A control: everything a front end is shown of it (the fields of
// ControlSnapshot, so that a snapshot is a plain copy) and what only the
// model keeps. `text` holds a text control's value; a snapshot gives numeric
// kinds and rings the text they show instead.
struct Control : ControlSnapshot {
  Control() {
    pointsPerScreen = 100;
    xDivisions = 10;
    yDivisions = 5;
    yMax = 100;
  }

  CtrlCallbackPtr callback = nullptr;
  void *callbackData = nullptr;
  std::string callbackName;
  int running = 0;  // callback invocations in progress (timers are not re-entered)

  // list box: labels plus the journal for the front end
  std::deque<std::string> listItems;
  std::vector<ListChange> journal;
  std::size_t journalWeight = 0;  // labels held in the journal
  bool listReset = true;

  // timers
  double nextDue = 0;           // next tick on the installed clock
  double timerAnchor = 0;       // when the timer was started
  std::int64_t timerTicks = 0;  // ticks since the anchor (nextDue = anchor + (ticks+1)*interval)

  // strip chart
  std::vector<std::deque<float>> screen;  // last pointsPerScreen points per trace
  std::vector<std::vector<float>> fresh;  // appended since the front end's last take
  bool chartReset = true;
};

// A menu item: what a snapshot shows of it, and its callback.
struct MenuItem : MenuItemSnapshot {
  MenuCallbackPtr callback = nullptr;
  std::string callbackName;
};

struct Menu {
  int id = 0;
  std::string constantName;
  std::string label;
  bool dimmed = false;
  std::vector<MenuItem> items;
};

struct MenuBar {
  int handle = 0;
  int panel = 0;
  bool dimmed = false;
  std::vector<Menu> menus;
};

// A panel: its attributes (as a snapshot shows them), callback, menu bar and
// controls.
struct Panel : PanelAttributes {
  Panel() {
    width = 300;
    height = 200;
  }

  CtrlCallbackPtr callback = nullptr;  // panel callback (EVENT_CLOSE)
  std::string callbackName;
  int menuBar = 0;
  std::map<int, std::unique_ptr<Control>> controls;
  std::vector<int> order;  // control ids in creation order
  int nextControlId = 1;
};

// A panel as the resource loader builds it, before it is given a handle.
struct PanelBlueprint {
  Panel panel;
  std::unique_ptr<MenuBar> menuBar;  // handle 0 until installed
};

// The model. Everything in it is guarded by ModelMutex(); functions named
// *Locked expect that lock held.
struct Model {
  std::map<int, std::unique_ptr<Panel>> panels;
  std::map<int, std::unique_ptr<MenuBar>> menuBars;
  int nextPanel = 1;
  int nextMenuBar = 1;
  std::vector<int> popupStack;  // InstallPopup's modal panels, top-most last
  int activePanel = 0;

  // What changed since the front end's last TakeDirty.
  bool dirtyAll = true;
  std::set<int> dirtyPanels;
  std::set<int> discardedPanels;
  std::set<std::pair<int, int>> dirtyControls;
  std::set<std::pair<int, int>> dirtyLists;
  std::set<std::pair<int, int>> dirtyCharts;
  bool popupsChanged = false;

  // Every timer control of every loaded panel as (panel, control), in panel
  // then creation order, so that the event core never scans every control.
  std::vector<std::pair<int, int>> timers;

  std::map<std::string, CtrlCallbackPtr> ctrlCallbacks;
  std::map<std::string, CtrlCallbackPtr> panelCallbacks;
  std::map<std::string, MenuCallbackPtr> menuCallbacks;
  std::string resourceDir;  // SetResourceDir; empty for the default
};
Model &M();
std::mutex &ModelMutex();
inline std::unique_lock<std::mutex> LockModel() { return std::unique_lock<std::mutex>(ModelMutex()); }

Panel *FindPanelLocked(int handle);
Control *FindControlLocked(int panel, int control);
MenuBar *FindMenuBarLocked(int bar);
// The error for a control that is not there: no such panel, or no such
// control on it.
int MissingControlLocked(int panel);
// Marks what the front end must redraw and wakes it.
void MarkControlLocked(int panel, int control);
void MarkPanelLocked(int panel);

// Kinds of controls by the value they hold.
inline bool IsNumericKind(int kind) {
  return kind == CTRL_NUMERIC || kind == CTRL_NUMERIC_DISPLAY || kind == CTRL_KNOB || kind == CTRL_METER;
}
inline bool IsTextKind(int kind) {
  return kind == CTRL_STRING || kind == CTRL_TEXT_MSG || kind == CTRL_PASSWORD;
}
inline bool IsBinaryKind(int kind) {
  return kind == CTRL_LED || kind == CTRL_BINARY_SWITCH || kind == CTRL_CHECK_BOX;
}
inline bool IsRingKind(int kind) { return kind == CTRL_RING || kind == CTRL_PICTURE_RING; }
// Controls whose value the program may set from outside any range: only
// knobs and entries keep their values inside [min, max].
inline bool CoercesRange(int kind) { return kind == CTRL_NUMERIC || kind == CTRL_KNOB; }

// A value as a control of its kind keeps it: knobs and entries clamp it to
// their range.
double CoerceValue(const Control &c, double v);
// Selects the ring item with this value: 0, or UIE_INDEX_OUT_OF_RANGE when
// no item has it.
int SelectRingValueLocked(Control &c, double v);
// Sets a text control's text; a text message takes the size its text was
// measured at (MeasureText, called without the lock).
void SetTextAndSizeLocked(Control &c, const std::string &text, int h, int w);

// Defaults of a freshly made control of a kind (ctrl mode, size, colours).
void ApplyKindDefaults(Control &c);
// Width and height of a text in a font as the front end measures it (takes
// no lock; call without the model lock held).
void MeasureText(const std::string &text, const std::string &font, int *height, int *width);
// A timer counts its ticks from `now`.
void StartTimerLocked(Control &c, double now);

// Installs a built panel: gives it (and its menu bar) handles, starts its
// timers, marks it dirty. Returns the handle.
int InstallPanelLocked(PanelBlueprint &&blueprint, int parent);
// A strip chart's kept screen goes to the front end whole on its next take.
void ResetChartScreenLocked(int panel, Control &c);

// Registry lookups for the loader (nullptr when the name is unknown).
CtrlCallbackPtr LookupCtrlCallback(const std::string &name);
CtrlCallbackPtr LookupPanelCallback(const std::string &name);
MenuCallbackPtr LookupMenuCallback(const std::string &name);
// Resource folder chosen with SetResourceDir, empty for the default.
std::string ResourceDir();

// Everything back to the start state (panels, bars, registry, dirty set).
void ResetModelLocked();
// The front end's reason for the last failed print or file write
// (GetUILErrorString gives it for that code).
void SetLastFrontEndError(int code, const std::string &text);

}  // namespace ui::detail
