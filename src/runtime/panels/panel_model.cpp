// The panel model: panels, controls, values, attributes, lists, the strip
// chart and menus, guarded by one mutex. Setters change the model, mark what
// changed and wake the front end; they never wait for the user-interface
// thread. Callbacks are collected under the lock and run after it is released.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include "runtime/system/clock.h"
#include "runtime/system/numbers.h"
#include "runtime/system/text.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"
#include "runtime/panels/frontend_slot.h"
#include "runtime/panels/model_store.h"

namespace ui::detail {

// Returns null for an unknown name instead of adding an entry, which is why it uses find and not
// operator[]. It reads the registry without taking the model lock itself, so the caller must
// already hold it.
CtrlCallbackPtr LookupCtrlCallback(const std::string &name) {
  auto it = M().ctrlCallbacks.find(name);
  return it == M().ctrlCallbacks.end() ? nullptr : it->second;
}
// A panel callback may be registered under either table. The panel table is searched first, so
// when a name exists in both, the panel entry wins and the control entry is the fallback.
CtrlCallbackPtr LookupPanelCallback(const std::string &name) {
  auto it = M().panelCallbacks.find(name);
  if (it != M().panelCallbacks.end()) return it->second;
  return LookupCtrlCallback(name);
}
// Menu callbacks have their own table with no fallback: a name registered just as a control or
// panel callback yields null here.
MenuCallbackPtr LookupMenuCallback(const std::string &name) {
  auto it = M().menuCallbacks.find(name);
  return it == M().menuCallbacks.end() ? nullptr : it->second;
}

// Takes the model mutex itself and returns a copy, so the caller can use the path after the lock
// is gone. Calling it with the model already locked would deadlock, as std::mutex is not
// recursive.
std::string ResourceDir() {
  std::lock_guard<std::mutex> lock(ModelMutex());
  return M().resourceDir;
}



}  // namespace ui::detail

using namespace ui::detail;
using ui::ListChange;

namespace {

// A journal longer than this is dropped: copying the whole list once is then
// cheaper than replaying the changes.
constexpr std::size_t kJournalMaxEntries = 512;
// Bounds the labels held in the journal, not the entries. Consecutive inserts merge into one
// entry, so the entry limit alone would let a single entry grow without end.
constexpr std::size_t kJournalMaxLabels = 20000;

// One buffer per thread, so the pointer GetUILErrorString hands out is not overwritten by another
// thread asking for an error text. It stays valid until the same thread fetches a stored print
// error again.
thread_local std::string errorTextBuffer;
// Guards the two print error fields below. It is separate from the model mutex, so reading or
// storing an error text does not wait for model work.
std::mutex printErrorMutex;
// The stored text belongs to this code. GetUILErrorString uses the text just when it is asked
// about the same code, so details of one print failure are not shown for another.
int lastPrintCode = 0;
std::string lastPrintError;

double ClockNow() { return rt::CurrentClock().now(); }

// Records one list box change so the front end can replay it instead of copying the whole list.
// The caller must have changed listItems already and hold the lock. Neighbouring changes are
// merged, and once the journal grows past its limits it is dropped and listReset tells
// TakeListChanges to report a full reload.
void JournalLocked(int panel, Control &c, ListChange change) {
  auto &m = M();
  // The dirty marks and the wake-up come before the early return below, so a list already waiting
  // for a full reload still gets the front end's attention for the new change.
  m.dirtyLists.emplace(panel, c.id);
  m.dirtyControls.emplace(panel, c.id);
  ui::detail::WakeFrontEnd();
  if (c.listReset) return;  // the front end re-reads everything anyway
  if (!c.journal.empty()) {
    ListChange &last = c.journal.back();
    // Appends that follow directly on the previous insert join it. If the last entry inserted 3
    // labels at index 10, it covers 10 to 12, and a new insert at 13 extends it to 4 labels. An
    // insert elsewhere starts a new entry, since replay depends on exact positions.
    if (change.kind == ListChange::Inserted && last.kind == ListChange::Inserted &&
        change.index == last.index + static_cast<int>(last.labels.size())) {
      c.journalWeight += change.labels.size();
      for (auto &l : change.labels) last.labels.push_back(std::move(l));
      change.labels.clear();
      goto check;
    }
    // After a delete at an index, the following items slide down to that index, so a second delete
    // at the same place removes the next items. Deleting 1 at 0 and then 1 at 0 is the same as
    // deleting 2 at 0, and trimming the oldest lines one by one thus stays a single entry.
    if (change.kind == ListChange::Deleted && last.kind == ListChange::Deleted &&
        change.index == last.index) {
      last.count += change.count;
      goto check;
    }
  }
  // Weight counts inserted labels, so a delete or clear adds nothing here, as its label list is
  // empty. It must be read before the move on the next line empties change.
  c.journalWeight += change.labels.size();
  c.journal.push_back(std::move(change));
check:
  // Runs after merges as well as after new entries, because a merge can push the weight over its
  // limit without adding an entry.
  if (c.journal.size() > kJournalMaxEntries || c.journalWeight > kJournalMaxLabels) {
    c.journal.clear();
    c.journal.shrink_to_fit();
    c.journalWeight = 0;
    // From here on changes are no longer journaled until TakeListChanges clears the flag. The list
    // itself is complete in listItems, so nothing is lost but the cheap replay.
    c.listReset = true;
  }
}

// Queues the chart in two sets: dirtyCharts for its points, which TakeChartPoints fetches, and
// dirtyControls for the rest of its state, such as the point total in the control snapshot.
void MarkChartLocked(int panel, Control &c) {
  M().dirtyCharts.emplace(panel, c.id);
  M().dirtyControls.emplace(panel, c.id);
  ui::detail::WakeFrontEnd();
}

}  // namespace

// Makes the next TakeChartPoints deliver the whole screen instead of the new points. The fresh
// queues are emptied because the full copy already contains their points, and replaying them on
// top would draw them twice.
void ui::detail::ResetChartScreenLocked(int panel, Control &c) {
  for (auto &t : c.fresh) t.clear();
  c.chartReset = true;
  MarkChartLocked(panel, c);
}

namespace {

// Stores the text, and for a text message the measured size with it, so both change under one lock
// and no snapshot shows new text in an old box. Other kinds keep their size and ignore h and w.
// Note the order: height before width.
void SetTextAndSizeLocked(Control &c, const std::string &text, int h, int w) {
  c.text = text;
  if (c.kind == CTRL_TEXT_MSG) {
    c.width = w;
    c.height = h;
  }
}

// Limits a value to the control's range if its kind asks for that. When the minimum is above the
// maximum the value passes unchanged: std::clamp is undefined for such bounds, and the state
// occurs briefly while a caller moves both limits one after the other.
double CoerceLocked(const Control &c, double v) {
  if (CoercesRange(c.kind) && c.minValue <= c.maxValue) v = std::clamp(v, c.minValue, c.maxValue);
  return v;
}

// Selects the first ring item whose value equals v exactly, without tolerance, so with duplicate
// values the lower index wins. Index and value are set together to keep them in step; without a
// match the control stays as it was.
int SelectRingValueLocked(Control &c, double v) {
  for (std::size_t i = 0; i < c.ringItems.size(); ++i)
    if (c.ringItems[i].value == v) {
      c.index = static_cast<int>(i);
      c.value = v;
      return 0;
    }
  // The error codes are negative, and callers test for r < 0 to tell failure from success.
  return UIE_INDEX_OUT_OF_RANGE;
}

// Gives a number the meaning that fits the control: a range-limited value, an on/off state, the
// value of a ring item or the index in a list box. Errors return before the control is marked, so
// a refused value neither changes the model nor queues an update.
int SetNumberLocked(int panel, Control &c, double v) {
  if (IsNumericKind(c.kind)) {
    c.value = CoerceLocked(c, v);
  } else if (IsBinaryKind(c.kind)) {
    // Whatever is not zero counts as on and is stored as exactly 1, so a value of 5 reads back as
    // 1.
    c.value = v != 0 ? 1 : 0;
  } else if (IsRingKind(c.kind)) {
    int r = SelectRingValueLocked(c, v);
    if (r < 0) return r;
  } else if (c.kind == CTRL_LIST_BOX) {
    // The fraction is cut off, not rounded: 2.9 selects item 2. The range check follows the
    // conversion and so judges the index that is really used.
    int i = static_cast<int>(v);
    if (i < 0 || i >= static_cast<int>(c.listItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    c.index = i;
  } else {
    return UIE_INVALID_TYPE;
  }
  MarkControlLocked(panel, c.id);
  return 0;
}

// Locks and finds the control, then leaves the work to SetNumberLocked. The numeric SetCtrlVal
// overloads end here, so int, unsigned, float and double follow the same rules.
int SetNumber(int panel, int control, double v) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  return SetNumberLocked(panel, *c, v);
}

// Counterpart of SetNumber: a list box answers with its index, the other accepted kinds with their
// stored value. On an error *v is not written, which the callers rely on to leave their own output
// alone.
int GetNumber(int panel, int control, double *v) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsNumericKind(c->kind) || IsBinaryKind(c->kind) || IsRingKind(c->kind)) {
    // An empty ring has index -1, and its value of 0 would look like a real selection, so it is
    // reported as an error. An empty list box, by contrast, returns -1 as its value.
    if (IsRingKind(c->kind) && c->index < 0) return UIE_INDEX_OUT_OF_RANGE;
    *v = c->value;
    return 0;
  }
  if (c->kind == CTRL_LIST_BOX) {
    *v = c->index;
    return 0;
  }
  return UIE_INVALID_TYPE;
}

template <typename T>
int GetInteger(int panel, int control, T *out) {
  double v = 0;
  int r = GetNumber(panel, control, &v);
  if (r < 0) return r;
  *out = static_cast<T>(std::llround(v));
  return 0;
}

// The text of a numeric control: with a point, as the wire and the files
// have it, whatever locale the front end switched the C library to.
std::string FormatNumber(double v, int precision) { return FormatFixed(v, precision); }

}  // namespace

// ---- Errors ---------------------------------------------------------------------
const char *GetUILErrorString(int code) {
  switch (code) {
    case UIE_NO_ERROR: return "No error.";
    case UIE_FILE_NOT_FOUND: return "File not found.";
    case UIE_BAD_RESOURCE: return "The resource file is damaged or not in the expected format.";
    case UIE_RESOURCE_NOT_FOUND: return "The panel was not found in the resource file.";
    case UIE_CALLBACK_NOT_FOUND: return "A callback named in the resource file is not registered.";
    case UIE_INVALID_PANEL: return "The panel handle is invalid.";
    case UIE_INVALID_CONTROL: return "The control id is invalid.";
    case UIE_INVALID_ATTRIBUTE: return "The attribute does not apply to this panel or control.";
    case UIE_INVALID_TYPE: return "The value has the wrong type for this control or attribute.";
    case UIE_INDEX_OUT_OF_RANGE: return "Index out of range.";
    case UIE_INVALID_MENU: return "The menu bar or menu item is invalid.";
    case UIE_NO_FRONT_END: return "No user interface is running.";
    case UIE_PRINT_NO_PRINTER:
    case UIE_PRINT_FAILED: {
      // Held while comparing and copying, so code and text belong to the same SetLastPrintError
      // call.
      std::lock_guard<std::mutex> lock(printErrorMutex);
      if (code == lastPrintCode && !lastPrintError.empty()) {
        // The text is copied to the thread's own buffer, because a pointer into lastPrintError
        // could dangle once another thread stores a new error and the lock is released.
        errorTextBuffer = lastPrintError;
        return errorTextBuffer.c_str();
      }
      // Reached when no detail is stored or it belongs to the other print code. The literals need
      // no buffer and stay valid for the whole run.
      return code == UIE_PRINT_NO_PRINTER ? "No default printer is available."
                                          : "Printing failed.";
    }
    case UIE_FILE_READ: return "The file could not be read.";
    case UIE_QUIT_REQUESTED: return "The user interface is quitting.";
    case UIE_INPUT_REFUSED:
      return "The control or panel takes no input now (dimmed, hidden or behind a modal popup).";
    default: return "Unknown user interface error.";
  }
}

// ---- Registry -------------------------------------------------------------------
void RegisterCtrlCallback(const char *name, CtrlCallbackPtr fn) {
  // A null name is ignored, since it cannot be turned into a std::string key. Registering an
  // existing name again replaces its function, and a null function later looks just like a missing
  // entry to the lookup.
  if (!name) return;
  auto lock = LockModel();
  M().ctrlCallbacks[name] = fn;
}
void RegisterMenuCallback(const char *name, MenuCallbackPtr fn) {
  if (!name) return;
  auto lock = LockModel();
  M().menuCallbacks[name] = fn;
}
void RegisterPanelCallback(const char *name, CtrlCallbackPtr fn) {
  if (!name) return;
  auto lock = LockModel();
  M().panelCallbacks[name] = fn;
}
// Empties the three tables under one lock, so no lookup made under that lock finds some of them
// cleared and others not.
void ClearCallbackRegistry() {
  auto lock = LockModel();
  M().ctrlCallbacks.clear();
  M().menuCallbacks.clear();
  M().panelCallbacks.clear();
}
void SetResourceDir(const std::string &dir) {
  auto lock = LockModel();
  M().resourceDir = dir;
}

// ---- Panels ---------------------------------------------------------------------
namespace ui::detail {

// Turns a blueprint into a live panel and returns its new handle. NewPanel uses it too, with an
// empty blueprint, so panels get their handle, timers and dirty marks in one place. The caller
// holds the lock and has checked the parent; the blueprint is consumed.
int InstallPanelLocked(PanelBlueprint &&bp, int parent) {
  auto &m = M();
  const int handle = m.nextPanel++;
  auto panel = std::make_unique<Panel>(std::move(bp.panel));
  panel->handle = handle;
  panel->parent = parent;
  // A new panel starts hidden whatever the blueprint says, and DisplayPanel or ATTR_VISIBLE shows
  // it.
  panel->visible = false;
  if (bp.menuBar) {
    const int bar = m.nextMenuBar++;
    // Bar and panel refer to each other by handle, not by pointer. Both handles must be filled in
    // before the bar is moved into the map: the menu functions use bar->panel to mark the right
    // panel.
    bp.menuBar->handle = bar;
    bp.menuBar->panel = handle;
    panel->menuBar = bar;
    m.menuBars.emplace(bar, std::move(bp.menuBar));
  }
  // One clock reading for the whole panel, so timers enabled from the start share the same
  // starting point.
  const double now = ClockNow();
  int maxId = 0;
  for (auto &[id, c] : panel->controls) {
    maxId = std::max(maxId, id);
    if (c->kind == CTRL_TIMER && c->enabled) StartTimerLocked(*c, now);
  }
  // Walks the order list and not the control map, so the timers are queued in the panel's own
  // control order. Disabled timers are queued too; otherwise enabling one later through
  // ATTR_ENABLED would have no entry to work on.
  for (int id : panel->order)
    if (panel->controls[id]->kind == CTRL_TIMER) m.timers.emplace_back(handle, id);
  // Ids that came with the blueprint must not be given out again by NewCtrl. With controls 3 and 7
  // the next id is at least 8, and a larger counter already in the panel is kept.
  panel->nextControlId = std::max(panel->nextControlId, maxId + 1);
  m.panels.emplace(handle, std::move(panel));
  MarkPanelLocked(handle);
  // The parent's snapshot lists its children, so a new child changes the parent as well. Parent 0
  // means a top-level panel and has nothing to mark.
  if (parent) MarkPanelLocked(parent);
  return handle;
}

}  // namespace ui::detail

// Builds an otherwise empty blueprint and installs it hidden. Negative sizes become 0, a null
// title an empty one, and the result is the new handle or a negative error.
int NewPanel(int parentPanel, const char *title, int top, int left, int height, int width) {
  auto lock = LockModel();
  if (parentPanel && !FindPanelLocked(parentPanel)) return UIE_INVALID_PANEL;
  PanelBlueprint bp;
  bp.panel.title = title ? title : "";
  bp.panel.top = top;
  bp.panel.left = left;
  bp.panel.height = std::max(0, height);
  bp.panel.width = std::max(0, width);
  int handle = InstallPanelLocked(std::move(bp), parentPanel);
  Panel *p = FindPanelLocked(handle);
  // Auto-centred positions need the size, which NewPanel gives together.
  if (top == VAL_AUTO_CENTER || left == VAL_AUTO_CENTER) {
    // SetPanelPos takes the model lock itself, so it must be released first or the call would
    // deadlock. Until that call finishes, the position still holds the centring marker.
    lock.unlock();
    SetPanelPos(handle, top, left);
  }
  (void)p;
  return handle;
}

// Centres the requested axes within the parent, or within the nominal desktop if there is none. A
// top-level panel 400 wide and 300 high lands at left (1280-400)/2 = 440 and top (800-300)/2 =
// 250. The result is computed once, so a later resize does not centre the panel again.
static void CentrePanelLocked(Panel &p, bool vertical, bool horizontal) {
  int parentWidth = 1280, parentHeight = 800;  // a nominal desktop for top-level panels
  if (Panel *parent = FindPanelLocked(p.parent)) {
    parentWidth = parent->width;
    parentHeight = parent->height;
  }
  if (vertical) p.top = (parentHeight - p.height) / 2;
  if (horizontal) p.left = (parentWidth - p.width) / 2;
}

// The axes are independent: VAL_AUTO_CENTER for one and a number for the other is valid. Each axis
// is either assigned here or computed by CentrePanelLocked, so the marker value is not stored.
int SetPanelPos(int panel, int top, int left) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  if (top != VAL_AUTO_CENTER) p->top = top;
  if (left != VAL_AUTO_CENTER) p->left = left;
  CentrePanelLocked(*p, top == VAL_AUTO_CENTER, left == VAL_AUTO_CENTER);
  MarkPanelLocked(panel);
  return 0;
}

// Showing a panel also makes it the active one, even if it was visible before. It does not touch
// the popup stack.
int DisplayPanel(int panel) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  p->visible = true;
  M().activePanel = panel;
  MarkPanelLocked(panel);
  return 0;
}

int HidePanel(int panel) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  p->visible = false;
  // The active panel is cleared just if it is the one being hidden; hiding another panel must not
  // take the activity from it. Zero stands for no active panel.
  if (M().activePanel == panel) M().activePanel = 0;
  MarkPanelLocked(panel);
  return 0;
}

// Removes a panel with its descendants, menu bar, timers, popup entry and pending marks. The
// caller holds the lock for the whole tree, so no other thread sees a child whose parent is gone.
// An unknown handle returns quietly.
static void DiscardPanelLocked(int panel) {
  auto &m = M();
  // The children are collected first because the recursive calls erase from m.panels, which would
  // invalidate the iterator of a loop still running over it.
  std::vector<int> children;
  for (auto &[h, p] : m.panels)
    if (p->parent == panel) children.push_back(h);
  for (int child : children) DiscardPanelLocked(child);
  // Looked up after the recursion, when the map no longer changes under the iterator. The parent
  // handle is copied before the erase for the same reason: the panel object dies with its map
  // entry.
  auto it = m.panels.find(panel);
  if (it == m.panels.end()) return;
  if (it->second->menuBar) m.menuBars.erase(it->second->menuBar);
  const int parent = it->second->parent;
  m.panels.erase(it);
  m.timers.erase(std::remove_if(m.timers.begin(), m.timers.end(),
                                [&](const std::pair<int, int> &t) { return t.first == panel; }),
                 m.timers.end());
  auto stackIt = std::find(m.popupStack.begin(), m.popupStack.end(), panel);
  if (stackIt != m.popupStack.end()) {
    // The rest of the stack moves down, so the popup depths that CopyPanel reports can change.
    // popupsChanged tells the front end to look at the stack again.
    m.popupStack.erase(stackIt);
    m.popupsChanged = true;
  }
  if (m.activePanel == panel) m.activePanel = 0;
  // Old marks would send the front end to a panel that no longer exists. The handle goes to
  // discardedPanels instead, which is how the front end learns to remove its own copy.
  m.dirtyPanels.erase(panel);
  m.discardedPanels.insert(panel);
  // These sets are keyed by panel and control, so the entries of this panel are picked out one at
  // a time. erase returns the next valid iterator, which keeps the loop going across removals.
  for (auto cit = m.dirtyControls.begin(); cit != m.dirtyControls.end();)
    cit = cit->first == panel ? m.dirtyControls.erase(cit) : std::next(cit);
  for (auto cit = m.dirtyLists.begin(); cit != m.dirtyLists.end();)
    cit = cit->first == panel ? m.dirtyLists.erase(cit) : std::next(cit);
  for (auto cit = m.dirtyCharts.begin(); cit != m.dirtyCharts.end();)
    cit = cit->first == panel ? m.dirtyCharts.erase(cit) : std::next(cit);
  // The parent loses an entry in its list of children. During a recursive discard the parent is
  // still in the map and is marked here, but its own removal takes the mark away again.
  if (parent && m.panels.count(parent)) m.dirtyPanels.insert(parent);
  WakeFrontEnd();
}

int DiscardPanel(int panel) {
  auto lock = LockModel();
  if (!FindPanelLocked(panel)) return UIE_INVALID_PANEL;
  DiscardPanelLocked(panel);
  return 0;
}

int SetPanelAttribute(int panel, int attribute, int value) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  switch (attribute) {
    case ATTR_TOP:
      // Here the centring applies to one axis and leaves the other alone, unlike SetPanelPos,
      // which sets both.
      if (value == VAL_AUTO_CENTER) CentrePanelLocked(*p, true, false); else p->top = value;
      break;
    case ATTR_LEFT:
      if (value == VAL_AUTO_CENTER) CentrePanelLocked(*p, false, true); else p->left = value;
      break;
    case ATTR_WIDTH: p->width = std::max(0, value); break;
    case ATTR_HEIGHT: p->height = std::max(0, value); break;
    case ATTR_VISIBLE:
      p->visible = value != 0;
      if (p->visible) M().activePanel = panel;
      break;
    case ATTR_DIMMED: p->dimmed = value != 0; break;
    case ATTR_TITLEBAR_VISIBLE: p->titlebarVisible = value != 0; break;
    case ATTR_SIZABLE: p->sizable = value != 0; break;
    case ATTR_MOVABLE: p->movable = value != 0; break;
    case ATTR_BACKCOLOR: p->backColor = value; break;
    case ATTR_FRAME_STYLE: p->frameStyle = value; break;
    case ATTR_CLOSE_CTRL: p->closeCtrl = value; break;
    // Accepted with success but not stored, and it leaves before the dirty mark, as nothing
    // changed for the front end.
    case ATTR_CALLBACK_DATA: return 0;
    case ATTR_TITLE:
    // These attributes exist but hold text, so the error names the type and not the attribute.
    case ATTR_CONSTANT_NAME: return UIE_INVALID_TYPE;
    default: return UIE_INVALID_ATTRIBUTE;
  }
  MarkPanelLocked(panel);
  return 0;
}

int SetPanelAttribute(int panel, int attribute, const char *value) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  if (attribute != ATTR_TITLE) return attribute == ATTR_CONSTANT_NAME ? UIE_INVALID_ATTRIBUTE : UIE_INVALID_TYPE;
  p->title = value ? value : "";
  MarkPanelLocked(panel);
  return 0;
}

int GetPanelAttribute(int panel, int attribute, int *value) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  // Output pointers are checked after the handle here, so a bad panel is reported first when both
  // are wrong.
  if (!value) return UIE_INVALID_TYPE;
  switch (attribute) {
    case ATTR_TOP: *value = p->top; break;
    case ATTR_LEFT: *value = p->left; break;
    case ATTR_WIDTH: *value = p->width; break;
    case ATTR_HEIGHT: *value = p->height; break;
    case ATTR_VISIBLE: *value = p->visible; break;
    case ATTR_DIMMED: *value = p->dimmed; break;
    case ATTR_TITLEBAR_VISIBLE: *value = p->titlebarVisible; break;
    case ATTR_SIZABLE: *value = p->sizable; break;
    case ATTR_MOVABLE: *value = p->movable; break;
    case ATTR_BACKCOLOR: *value = p->backColor; break;
    case ATTR_FRAME_STYLE: *value = p->frameStyle; break;
    case ATTR_CLOSE_CTRL: *value = p->closeCtrl; break;
    case ATTR_PANEL_PARENT: *value = p->parent; break;
    case ATTR_TITLE:
    case ATTR_CONSTANT_NAME: return UIE_INVALID_TYPE;
    default: return UIE_INVALID_ATTRIBUTE;
  }
  return 0;
}

int GetPanelAttribute(int panel, int attribute, std::string *value) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  if (!value) return UIE_INVALID_TYPE;
  if (attribute == ATTR_TITLE) *value = p->title;
  else if (attribute == ATTR_CONSTANT_NAME) *value = p->constantName;
  else return UIE_INVALID_TYPE;
  return 0;
}

int GetPanelMenuBar(int panel) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  // Returns the bar's handle, 0 for a panel without one, or a negative error for an unknown panel.
  return p ? p->menuBar : UIE_INVALID_PANEL;
}

int GetActivePanel() {
  auto lock = LockModel();
  return M().activePanel;
}

// ---- Controls -------------------------------------------------------------------
int NewCtrl(int panel, int controlStyle, const char *label, int top, int left) {
  // Relies on the style constants forming one range from CTRL_NUMERIC to CTRL_PASSWORD; the style
  // is stored unchanged as the control's kind.
  if (controlStyle < CTRL_NUMERIC || controlStyle > CTRL_PASSWORD) return UIE_INVALID_TYPE;
  std::string text = label ? label : "";
  int h = 0, w = 0;
  // Measured before the lock is taken, because the front end may not be called with the model
  // locked. The cost is a wasted measurement if the panel turns out to be invalid.
  if (controlStyle == CTRL_TEXT_MSG) MeasureText(text, "", &h, &w);
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  auto c = std::make_unique<Control>();
  c->id = p->nextControlId++;
  c->kind = controlStyle;
  // The defaults depend on the kind, so the kind must be set first. The caller's label and
  // position follow and thus override the defaults.
  ApplyKindDefaults(*c);
  c->label = text;
  c->top = top;
  c->left = left;
  if (controlStyle == CTRL_TEXT_MSG) SetTextAndSizeLocked(*c, text, h, w);
  // The id is saved because c is moved into the map on the next line and is null afterwards.
  const int id = c->id;
  p->controls.emplace(id, std::move(c));
  p->order.push_back(id);
  // Timers are also listed in the model as panel and id pairs, enabled or not. DiscardCtrl and
  // DiscardPanelLocked take the pair out again, and the two lists must stay in step.
  if (controlStyle == CTRL_TIMER) M().timers.emplace_back(panel, id);
  MarkPanelLocked(panel);
  MarkControlLocked(panel, id);
  return id;
}

int DiscardCtrl(int panel, int control) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  // erase returns how many entries it removed, so 0 means the id was unknown, and nothing else has
  // been touched by then.
  if (!p->controls.erase(control)) return UIE_INVALID_CONTROL;
  p->order.erase(std::remove(p->order.begin(), p->order.end(), control), p->order.end());
  auto &timers = M().timers;
  timers.erase(std::remove(timers.begin(), timers.end(), std::make_pair(panel, control)), timers.end());
  // Pending marks go too, as the control can no longer be read. Marking the panel is enough to
  // announce the removal, since the panel snapshot carries the list of control ids.
  M().dirtyControls.erase({panel, control});
  M().dirtyLists.erase({panel, control});
  M().dirtyCharts.erase({panel, control});
  MarkPanelLocked(panel);
  return 0;
}

int SetCtrlVal(int panel, int control, int value) { return SetNumber(panel, control, value); }
int SetCtrlVal(int panel, int control, unsigned value) { return SetNumber(panel, control, value); }
int SetCtrlVal(int panel, int control, float value) { return SetNumber(panel, control, value); }
int SetCtrlVal(int panel, int control, double value) { return SetNumber(panel, control, value); }

// Sets a control by text: a ring selects the first item with exactly this label, text kinds store
// the string, and null counts as empty text. A text message needs two locked sections with the
// measurement between them.
int SetCtrlVal(int panel, int control, const char *value) {
  std::string text = value ? value : "";
  std::string font;
  {
    auto lock = LockModel();
    Control *c = FindControlLocked(panel, control);
    if (!c) return MissingControlLocked(panel);
    if (IsRingKind(c->kind)) {
      for (std::size_t i = 0; i < c->ringItems.size(); ++i)
        if (c->ringItems[i].label == text) {
          c->index = static_cast<int>(i);
          c->value = c->ringItems[i].value;
          MarkControlLocked(panel, control);
          return 0;
        }
      return UIE_INDEX_OUT_OF_RANGE;
    }
    if (!IsTextKind(c->kind)) return UIE_INVALID_TYPE;
    if (c->kind != CTRL_TEXT_MSG) {
      c->text = text;
      MarkControlLocked(panel, control);
      return 0;
    }
    // The font is copied so that it can be used for measuring after the lock is released.
    font = c->font;
  }
  // A text message sizes itself to its text; the front end measures, and it
  // may not be called with the model locked.
  int h = 0, w = 0;
  MeasureText(text, font, &h, &w);
  auto lock = LockModel();
  // Looked up again, as the old pointer may dangle: another thread could have discarded the
  // control while the model was unlocked.
  Control *c = FindControlLocked(panel, control);
  if (!c) return UIE_INVALID_CONTROL;
  SetTextAndSizeLocked(*c, text, h, w);
  MarkControlLocked(panel, control);
  return 0;
}

// The integer overloads check for null here and share GetInteger for reading and rounding.
int GetCtrlVal(int panel, int control, int *value) { return value ? GetInteger(panel, control, value) : UIE_INVALID_TYPE; }
int GetCtrlVal(int panel, int control, unsigned *value) { return value ? GetInteger(panel, control, value) : UIE_INVALID_TYPE; }
int GetCtrlVal(int panel, int control, unsigned char *value) { return value ? GetInteger(panel, control, value) : UIE_INVALID_TYPE; }
int GetCtrlVal(int panel, int control, unsigned short *value) { return value ? GetInteger(panel, control, value) : UIE_INVALID_TYPE; }
int GetCtrlVal(int panel, int control, float *value) {
  double v = 0;
  int r = value ? GetNumber(panel, control, &v) : UIE_INVALID_TYPE;
  // Reads into a double first, so a failed read leaves the caller's float unchanged.
  if (r == 0) *value = static_cast<float>(v);
  return r;
}
int GetCtrlVal(int panel, int control, double *value) {
  return value ? GetNumber(panel, control, value) : UIE_INVALID_TYPE;
}

// Returns the stored text, or the label of the selected item for rings and list boxes. Numeric
// controls are refused here, although their formatted text does appear in the control snapshot.
int GetCtrlVal(int panel, int control, std::string *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsTextKind(c->kind)) {
    *value = c->text;
  } else if (IsRingKind(c->kind)) {
    // Index -1 means the list is empty, and it must be caught before it is used as a subscript.
    if (c->index < 0) return UIE_INDEX_OUT_OF_RANGE;
    *value = c->ringItems[c->index].label;
  } else if (c->kind == CTRL_LIST_BOX) {
    if (c->index < 0) return UIE_INDEX_OUT_OF_RANGE;
    *value = c->listItems[c->index];
  } else {
    return UIE_INVALID_TYPE;
  }
  return 0;
}

// Copies at most bufferSize-1 bytes and closes the text with a zero byte: with a buffer of 4,
// "hello" becomes "hel". Truncation still returns success. The inner call takes the lock, so this
// function must not.
int GetCtrlVal(int panel, int control, char *buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0) return UIE_INVALID_TYPE;
  std::string s;
  int r = GetCtrlVal(panel, control, &s);
  if (r < 0) return r;
  const std::size_t n = std::min(s.size(), static_cast<std::size_t>(bufferSize - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return 0;
}

namespace {

// Names the attributes that belong to strip charts. The number setter and getter both ask this
// before their switch, so the individual cases need not check the kind again.
bool IsChartAttribute(int a) {
  return a == ATTR_XNAME || a == ATTR_YNAME || a == ATTR_XDIVISIONS || a == ATTR_YDIVISIONS ||
         a == ATTR_POINTS_PER_SCREEN || a == ATTR_NUM_TRACES || a == ATTR_YMIN ||
         a == ATTR_YMAX || a == ATTR_YSCALING;
}

// One setter for every numeric attribute value; ints and doubles both come here.
int SetCtrlNumberAttr(int panel, int control, int attribute, double v) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsChartAttribute(attribute) && c->kind != CTRL_STRIP_CHART) return UIE_INVALID_ATTRIBUTE;
  if ((attribute == ATTR_INTERVAL || attribute == ATTR_ENABLED) && c->kind != CTRL_TIMER)
    return UIE_INVALID_ATTRIBUTE;
  // Whole-number attributes use the rounded value, so 2.6 becomes 3. Limits and the timer interval
  // use v directly to keep their fraction.
  const int iv = static_cast<int>(std::llround(v));
  switch (attribute) {
    case ATTR_TOP: c->top = iv; break;
    case ATTR_LEFT: c->left = iv; break;
    case ATTR_WIDTH: c->width = std::max(0, iv); break;
    case ATTR_HEIGHT: c->height = std::max(0, iv); break;
    case ATTR_VISIBLE: c->visible = iv != 0; break;
    case ATTR_DIMMED: c->dimmed = iv != 0; break;
    case ATTR_TEXT_COLOR: c->textColor = iv; break;
    case ATTR_LABEL_COLOR: c->labelColor = iv; break;
    case ATTR_CMD_BUTTON_COLOR: c->buttonColor = iv; break;
    case ATTR_TEXT_BGCOLOR: c->textBgColor = iv; break;
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE:
      if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      (attribute == ATTR_MIN_VALUE ? c->minValue : c->maxValue) = v;
      // The current value is brought into the new range at once. Moving 0..10 to 20..30 with a
      // value of 5 works minimum first: 20 is above 10, so nothing is clamped yet, and setting the
      // maximum to 30 then raises the value to 20.
      c->value = CoerceLocked(*c, c->value);
      break;
    case ATTR_PRECISION:
      if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      c->precision = std::clamp(iv, 0, 15);
      break;
    case ATTR_SHORTCUT_KEY: c->shortcutKey = iv; break;
    case ATTR_CTRL_MODE:
      if (iv != VAL_HOT && iv != VAL_NORMAL && iv != VAL_INDICATOR && iv != VAL_VALIDATE)
        return UIE_INVALID_TYPE;
      c->ctrlMode = iv;
      break;
    case ATTR_NO_EDIT_TEXT: c->noEditText = iv != 0; break;
    case ATTR_MAX_ENTRY_LENGTH:
      if (!IsTextKind(c->kind) && !IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      // Negative lengths are folded to -1, so there is one stored form for them.
      c->maxEntryLength = iv < 0 ? -1 : iv;
      break;
    case ATTR_INTERVAL:
      // Written as a negation so that NaN is refused along with zero and negative values, since
      // comparisons with NaN are false.
      if (!(v > 0)) return UIE_INVALID_TYPE;
      c->interval = v;
      // A running timer starts over from now with the new interval. A disabled one just keeps the
      // interval for when it is enabled.
      if (c->enabled) StartTimerLocked(*c, ClockNow());
      break;
    case ATTR_ENABLED:
      // Acts on a real change, so enabling a timer that already runs does not restart its current
      // interval.
      if ((iv != 0) != c->enabled) {
        c->enabled = iv != 0;
        if (c->enabled) StartTimerLocked(*c, ClockNow());
      }
      break;
    case ATTR_XDIVISIONS: c->xDivisions = std::max(1, iv); break;
    case ATTR_YDIVISIONS: c->yDivisions = std::max(1, iv); break;
    case ATTR_POINTS_PER_SCREEN:
      if (iv < 3) return UIE_INVALID_TYPE;
      c->pointsPerScreen = iv;
      // Drops the oldest points until the screen fits the new length; the deque keeps the newest
      // at its end. Growing keeps what is there. Afterwards the front end gets the whole screen
      // again, as incremental points no longer match what it shows.
      for (auto &t : c->screen)
        while (static_cast<int>(t.size()) > iv) t.pop_front();
      ResetChartScreenLocked(panel, *c);
      break;
    case ATTR_CALLBACK_DATA: return 0;
    case ATTR_CTRL_STYLE:
    case ATTR_NUM_TRACES:
    case ATTR_YMIN:
    case ATTR_YMAX:
    case ATTR_YSCALING:
      return UIE_INVALID_ATTRIBUTE;  // read only
    case ATTR_LABEL_TEXT:
    case ATTR_TEXT_FONT:
    case ATTR_XNAME:
    case ATTR_YNAME:
    case ATTR_CONSTANT_NAME:
      return UIE_INVALID_TYPE;
    default: return UIE_INVALID_ATTRIBUTE;
  }
  MarkControlLocked(panel, control);
  return 0;
}

}  // namespace

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
  return SetCtrlNumberAttr(panel, control, attribute, value);
}
int SetCtrlAttribute(int panel, int control, int attribute, unsigned value) {
  return SetCtrlNumberAttr(panel, control, attribute, value);
}
int SetCtrlAttribute(int panel, int control, int attribute, double value) {
  return SetCtrlNumberAttr(panel, control, attribute, value);
}

// Sets text attributes, with null taken as empty text. The font is handled apart from the rest,
// because a text message must be measured again with the model unlocked.
int SetCtrlAttribute(int panel, int control, int attribute, const char *value) {
  std::string text = value ? value : "";
  if (attribute == ATTR_TEXT_FONT) {
    // A text message re-measures its text in the new font.
    std::string content;
    {
      auto lock = LockModel();
      Control *c = FindControlLocked(panel, control);
      if (!c) return MissingControlLocked(panel);
      // The font is stored and marked first, so it takes effect even if the control disappears
      // before the new size is known.
      c->font = text;
      MarkControlLocked(panel, control);
      if (c->kind != CTRL_TEXT_MSG) return 0;
      content = c->text;
    }
    int h = 0, w = 0;
    MeasureText(content, text, &h, &w);
    auto lock = LockModel();
    // The size is applied just if the control still exists and still has the measured text. If
    // another thread changed the text meanwhile, this size would be wrong for it. The outcome does
    // not alter the success result, as the font is already set.
    if (Control *c = FindControlLocked(panel, control); c && c->text == content)
      SetTextAndSizeLocked(*c, content, h, w);
    return 0;
  }
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  switch (attribute) {
    case ATTR_LABEL_TEXT: c->label = text; break;
    case ATTR_XNAME:
    case ATTR_YNAME:
      if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_ATTRIBUTE;
      (attribute == ATTR_XNAME ? c->xName : c->yName) = text;
      break;
    case ATTR_CONSTANT_NAME: return UIE_INVALID_ATTRIBUTE;
    default: return UIE_INVALID_TYPE;
  }
  MarkControlLocked(panel, control);
  return 0;
}

int SetCtrlAttribute(int panel, int control, int attribute, CtrlCallbackPtr value) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (attribute != ATTR_CALLBACK_FUNCTION_POINTER) return UIE_INVALID_TYPE;
  // No dirty mark is needed, because the callback is not part of the snapshot the front end reads.
  c->callback = value;
  return 0;
}

// Reads numeric attributes as double, with flags as 0 or 1. Chart, timer and numeric attributes
// are refused on other kinds, matching the setter, while ATTR_CTRL_STYLE and the trace and axis
// attributes can be read here but not set.
int GetCtrlAttribute(int panel, int control, int attribute, double *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsChartAttribute(attribute) && c->kind != CTRL_STRIP_CHART) return UIE_INVALID_ATTRIBUTE;
  if ((attribute == ATTR_INTERVAL || attribute == ATTR_ENABLED) && c->kind != CTRL_TIMER)
    return UIE_INVALID_ATTRIBUTE;
  switch (attribute) {
    case ATTR_TOP: *value = c->top; break;
    case ATTR_LEFT: *value = c->left; break;
    case ATTR_WIDTH: *value = c->width; break;
    case ATTR_HEIGHT: *value = c->height; break;
    case ATTR_VISIBLE: *value = c->visible; break;
    case ATTR_DIMMED: *value = c->dimmed; break;
    case ATTR_TEXT_COLOR: *value = c->textColor; break;
    case ATTR_LABEL_COLOR: *value = c->labelColor; break;
    case ATTR_CMD_BUTTON_COLOR: *value = c->buttonColor; break;
    case ATTR_TEXT_BGCOLOR: *value = c->textBgColor; break;
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE:
    case ATTR_PRECISION:
      if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
      *value = attribute == ATTR_MIN_VALUE ? c->minValue
               : attribute == ATTR_MAX_VALUE ? c->maxValue : c->precision;
      break;
    case ATTR_SHORTCUT_KEY: *value = c->shortcutKey; break;
    case ATTR_CTRL_MODE: *value = c->ctrlMode; break;
    case ATTR_CTRL_STYLE: *value = c->kind; break;
    case ATTR_NO_EDIT_TEXT: *value = c->noEditText; break;
    case ATTR_MAX_ENTRY_LENGTH: *value = c->maxEntryLength; break;
    case ATTR_INTERVAL: *value = c->interval; break;
    case ATTR_ENABLED: *value = c->enabled; break;
    case ATTR_XDIVISIONS: *value = c->xDivisions; break;
    case ATTR_YDIVISIONS: *value = c->yDivisions; break;
    case ATTR_POINTS_PER_SCREEN: *value = c->pointsPerScreen; break;
    case ATTR_NUM_TRACES: *value = c->numTraces; break;
    case ATTR_YMIN: *value = c->yMin; break;
    case ATTR_YMAX: *value = c->yMax; break;
    case ATTR_YSCALING: *value = c->yScaling; break;
    case ATTR_LABEL_TEXT:
    case ATTR_TEXT_FONT:
    case ATTR_XNAME:
    case ATTR_YNAME:
    case ATTR_CONSTANT_NAME:
      return UIE_INVALID_TYPE;
    default: return UIE_INVALID_ATTRIBUTE;
  }
  return 0;
}

// Goes through the double overload and rounds, so a timer interval of 0.25 reads as 0; use the
// double form where the fraction matters.
int GetCtrlAttribute(int panel, int control, int attribute, int *value) {
  if (!value) return UIE_INVALID_TYPE;
  double v = 0;
  int r = GetCtrlAttribute(panel, control, attribute, &v);
  if (r == 0) *value = static_cast<int>(std::llround(v));
  return r;
}

int GetCtrlAttribute(int panel, int control, int attribute, std::string *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  switch (attribute) {
    case ATTR_LABEL_TEXT: *value = c->label; break;
    case ATTR_CONSTANT_NAME: *value = c->constantName; break;
    case ATTR_TEXT_FONT: *value = c->font; break;
    case ATTR_XNAME:
    case ATTR_YNAME:
      if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_ATTRIBUTE;
      *value = attribute == ATTR_XNAME ? c->xName : c->yName;
      break;
    default: return UIE_INVALID_TYPE;
  }
  return 0;
}

// Mode 0 blocks input and other values allow it. Control -1 addresses the whole panel, meaning the
// controls present now; one created later is not affected.
int SetInputMode(int panel, int control, int mode) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  if (control == -1) {
    for (auto &[id, c] : p->controls) {
      c->inputBlocked = mode == 0;
      MarkControlLocked(panel, id);
    }
    return 0;
  }
  Control *c = FindControlLocked(panel, control);
  if (!c) return UIE_INVALID_CONTROL;
  c->inputBlocked = mode == 0;
  MarkControlLocked(panel, control);
  return 0;
}

// Places the control in the middle of the given rectangle without changing its size. With top 10,
// height 100 and a control 20 high, the new top is 10 + 40 = 50. A control larger than the
// rectangle sticks out on both sides.
int CenterCtrl(int panel, int control, int top, int left, int height, int width) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  c->top = top + (height - c->height) / 2;
  c->left = left + (width - c->width) / 2;
  MarkControlLocked(panel, control);
  return 0;
}

// Runs without the model lock, as measuring requires. Either output may be null when the caller
// needs just one dimension.
int GetTextDisplaySize(const char *text, const char *font, int *height, int *width) {
  int h = 0, w = 0;
  MeasureText(text ? text : "", font ? font : "", &h, &w);
  if (height) *height = h;
  if (width) *width = w;
  return 0;
}

int SetNumericColorRamp(int panel, int control, const ColorMapEntry *entries, int hiColor,
                        int numEntries) {
  // A null array is accepted for zero entries, which leaves an empty ramp that still counts as
  // set.
  if (numEntries < 0 || (numEntries > 0 && !entries)) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (!IsNumericKind(c->kind)) return UIE_INVALID_ATTRIBUTE;
  c->colorRamp.assign(entries, entries + numEntries);
  // The ramp is kept in ascending order of value, whatever order the caller used. std::sort is not
  // stable, so entries with equal values may swap places.
  std::sort(c->colorRamp.begin(), c->colorRamp.end(),
            [](const ColorMapEntry &a, const ColorMapEntry &b) { return a.value < b.value; });
  c->rampHiColor = hiColor;
  c->hasColorRamp = true;
  MarkControlLocked(panel, control);
  return 0;
}

// ---- Rings and list boxes -------------------------------------------------------
int InsertListItem(int panel, int control, int index, const char *label) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  std::string text = label ? label : "";
  if (IsRingKind(c->kind)) {
    // InsertRingItem takes the lock again, so it is released first. A ring item inserted through
    // this function gets the value 0.
    lock.unlock();
    return InsertRingItem(panel, control, index, label, 0);
  }
  if (c->kind != CTRL_LIST_BOX) return UIE_INVALID_TYPE;
  const int count = static_cast<int>(c->listItems.size());
  // Index -1 appends. An index equal to the count does the same, so the valid range is 0 to count
  // inclusive.
  if (index == -1) index = count;
  if (index < 0 || index > count) return UIE_INDEX_OUT_OF_RANGE;
  c->listItems.insert(c->listItems.begin() + index, text);
  // The first item becomes the selection. Otherwise an insert at or before the selected item
  // shifts the selection by one, so it stays on the same line: with item 2 selected, inserting at
  // 2 moves it to 3.
  if (c->index < 0) c->index = 0;
  else if (index <= c->index && count > 0) ++c->index;
  ListChange change;
  change.kind = ListChange::Inserted;
  change.index = index;
  change.labels.push_back(std::move(text));
  JournalLocked(panel, *c, std::move(change));
  return 0;
}

// Ring version of the insert, and the two hand over to each other by kind. For a list box the
// value is dropped, as its items are plain labels. Rings have no journal, so the whole control is
// marked and its items are copied again.
int InsertRingItem(int panel, int control, int index, const char *label, double value) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind == CTRL_LIST_BOX) {
    lock.unlock();
    return InsertListItem(panel, control, index, label);
  }
  if (!IsRingKind(c->kind)) return UIE_INVALID_TYPE;
  const int count = static_cast<int>(c->ringItems.size());
  if (index == -1) index = count;
  if (index < 0 || index > count) return UIE_INDEX_OUT_OF_RANGE;
  c->ringItems.insert(c->ringItems.begin() + index, RingItem{label ? label : "", value});
  if (c->index < 0) c->index = 0;
  else if (index <= c->index && count > 0) ++c->index;
  // Matters when the first item has just been selected; after a shift it reads the same item as
  // before. Index and value must agree, because GetNumber reports the value and the text getter
  // uses the index.
  c->value = c->ringItems[c->index].value;
  MarkControlLocked(panel, control);
  return 0;
}

// Deletes count items from index on, with a negative or too large count meaning up to the end. The
// selection follows its item, or moves to a neighbour if the item itself is deleted. Deleting from
// an empty list is an index error, even for a negative count.
int DeleteListItem(int panel, int control, int index, int count) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  const bool ring = IsRingKind(c->kind);
  if (!ring && c->kind != CTRL_LIST_BOX) return UIE_INVALID_TYPE;
  const int size = ring ? static_cast<int>(c->ringItems.size())
                        : static_cast<int>(c->listItems.size());
  if (index < 0 || index >= size) return UIE_INDEX_OUT_OF_RANGE;
  // Comparing with size - index avoids the overflow that index + count could cause for a huge
  // count.
  if (count < 0 || count > size - index) count = size - index;
  if (count == 0) return 0;
  if (ring) {
    c->ringItems.erase(c->ringItems.begin() + index, c->ringItems.begin() + index + count);
  } else if (index == 0) {
    // The history's cap drops the oldest line on every new one: O(1) on a deque.
    for (int i = 0; i < count; ++i) c->listItems.pop_front();
  } else {
    c->listItems.erase(c->listItems.begin() + index, c->listItems.begin() + index + count);
  }
  const int left = size - count;
  // Take 6 items and a delete of 2 at index 2. Selection 5 becomes 3 and keeps its item; selection
  // 3 was deleted and becomes 2, the item that moved up. If the deleted items were the last ones,
  // min picks the new last item. Selections before index stay as they are.
  if (left == 0) c->index = -1;
  else if (c->index >= index + count) c->index -= count;
  else if (c->index >= index) c->index = std::min(index, left - 1);
  if (ring) {
    c->value = c->index >= 0 ? c->ringItems[c->index].value : 0;
    MarkControlLocked(panel, control);
  } else {
    ListChange change;
    change.kind = ListChange::Deleted;
    change.index = index;
    change.count = count;
    JournalLocked(panel, *c, std::move(change));
  }
  return 0;
}

int ClearListCtrl(int panel, int control) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsRingKind(c->kind)) {
    c->ringItems.clear();
    c->index = -1;
    c->value = 0;
    MarkControlLocked(panel, control);
    return 0;
  }
  if (c->kind != CTRL_LIST_BOX) return UIE_INVALID_TYPE;
  c->listItems.clear();
  c->listItems.shrink_to_fit();
  c->index = -1;
  // Earlier changes have no meaning once the list is empty, so the journal starts over with a
  // single Cleared entry. If a full reload is already pending, JournalLocked adds no entry and the
  // reload delivers the empty list.
  c->journal.clear();
  c->journalWeight = 0;
  ListChange change;
  change.kind = ListChange::Cleared;
  JournalLocked(panel, *c, std::move(change));
  return 0;
}

int GetNumListItems(int panel, int control, int *count) {
  if (!count) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsRingKind(c->kind)) *count = static_cast<int>(c->ringItems.size());
  else if (c->kind == CTRL_LIST_BOX) *count = static_cast<int>(c->listItems.size());
  else return UIE_INVALID_TYPE;
  return 0;
}

int GetLabelFromIndex(int panel, int control, int index, std::string *label) {
  if (!label) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsRingKind(c->kind)) {
    if (index < 0 || index >= static_cast<int>(c->ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    *label = c->ringItems[index].label;
  } else if (c->kind == CTRL_LIST_BOX) {
    if (index < 0 || index >= static_cast<int>(c->listItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    *label = c->listItems[index];
  } else {
    return UIE_INVALID_TYPE;
  }
  return 0;
}

// List boxes are refused here, since their items carry a label but no value.
int GetValueFromIndex(int panel, int control, int index, double *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (!IsRingKind(c->kind)) return UIE_INVALID_TYPE;
  if (index < 0 || index >= static_cast<int>(c->ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
  *value = c->ringItems[index].value;
  return 0;
}

// Reports -1 with success when the list is empty, so a caller must check the index before using
// it.
int GetCtrlIndex(int panel, int control, int *index) {
  if (!index) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (!IsRingKind(c->kind) && c->kind != CTRL_LIST_BOX) return UIE_INVALID_TYPE;
  *index = c->index;
  return 0;
}

int SetCtrlIndex(int panel, int control, int index) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (IsRingKind(c->kind)) {
    if (index < 0 || index >= static_cast<int>(c->ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    c->index = index;
    // The value follows the index so that reading the ring as a number gives the newly selected
    // item.
    c->value = c->ringItems[index].value;
  } else if (c->kind == CTRL_LIST_BOX) {
    if (index < 0 || index >= static_cast<int>(c->listItems.size())) return UIE_INDEX_OUT_OF_RANGE;
    c->index = index;
  } else {
    return UIE_INVALID_TYPE;
  }
  MarkControlLocked(panel, control);
  return 0;
}

// ---- Strip chart ------------------------------------------------------------------
int PlotStripChart(int panel, int control, const void *values, int numPoints, int start,
                   int skip, int dataType) {
  if (!values || numPoints < 0 || start < 0 || skip < 0) return UIE_INVALID_TYPE;
  if (dataType != VAL_FLOAT && dataType != VAL_DOUBLE) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  const int traces = std::max(1, c->numTraces);
  // Points come in groups with one value per trace, and a partial group would leave the traces
  // with different lengths.
  if (numPoints % traces != 0) return UIE_INVALID_TYPE;
  const std::size_t pps = static_cast<std::size_t>(c->pointsPerScreen);
  for (int i = 0; i < numPoints; ++i) {
    // skip is the number of elements left out between two points. With start 1 and skip 2 the
    // elements read are 1, 4, 7 and so on; with two traces they go to trace 0, 1, 0 in turn. The
    // sum is done in size_t to avoid int overflow.
    const std::size_t at = static_cast<std::size_t>(start) + static_cast<std::size_t>(i) * (skip + 1);
    const float v = dataType == VAL_FLOAT ? static_cast<const float *>(values)[at]
                                          : static_cast<float>(static_cast<const double *>(values)[at]);
    const int t = i % traces;
    auto &screen = c->screen[t];
    screen.push_back(v);
    // The screen keeps the newest points up to the screen length, and the oldest one falls off at
    // the front.
    if (screen.size() > pps) screen.pop_front();
    if (!c->chartReset) {
      c->fresh[t].push_back(v);
      // More new points than fit on a screen means the front end would have to draw points that
      // have already scrolled away. Sending the screen once is shorter, so the queues of the
      // traces are dropped together and the chart switches to a full reload.
      if (c->fresh[t].size() > pps) {
        for (auto &f : c->fresh) f.clear();
        c->chartReset = true;
      }
    }
  }
  // Counts points per trace, not values: 6 values for 2 traces add 3.
  c->totalPoints += numPoints / traces;
  MarkChartLocked(panel, *c);
  return 0;
}

int ClearStripChart(int panel, int control) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  for (auto &t : c->screen) t.clear();
  c->totalPoints = 0;
  ResetChartScreenLocked(panel, *c);
  return 0;
}

// Sets how the left axis is scaled. The limits are used and stored just in manual mode; the other
// two modes leave yMin and yMax as they are.
int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  if (axis != VAL_LEFT_YAXIS) return UIE_INVALID_ATTRIBUTE;
  if (mode == VAL_MANUAL) {
    // Refuses equal limits, which would give an axis of no height, and NaN as well, because the
    // comparison is then false.
    if (!(min < max)) return UIE_INVALID_TYPE;
    c->yMin = min;
    c->yMax = max;
  } else if (mode != VAL_AUTOSCALE && mode != VAL_LOCK) {
    return UIE_INVALID_TYPE;
  }
  c->yScaling = mode;
  MarkControlLocked(panel, control);
  return 0;
}

// Adds a labelled position to the x axis, by the same index rules as the lists: -1 appends. The
// index sets the place in the list; the items are not sorted by value.
int InsertAxisItem(int panel, int control, int axis, int index, const char *label, double value) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  if (axis != VAL_XAXIS) return UIE_INVALID_ATTRIBUTE;
  const int count = static_cast<int>(c->xAxisItems.size());
  if (index == -1) index = count;
  if (index < 0 || index > count) return UIE_INDEX_OUT_OF_RANGE;
  c->xAxisItems.insert(c->xAxisItems.begin() + index, AxisItem{value, label ? label : ""});
  MarkControlLocked(panel, control);
  return 0;
}

int DeleteAxisItem(int panel, int control, int axis, int index, int count) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  if (axis != VAL_XAXIS) return UIE_INVALID_ATTRIBUTE;
  const int size = static_cast<int>(c->xAxisItems.size());
  // Lets a caller clear the axis without asking first whether it has items; the index check below
  // would otherwise refuse index 0 on an empty axis.
  if (size == 0 && count < 0) return 0;  // "delete all" of nothing
  if (index < 0 || index >= size) return UIE_INDEX_OUT_OF_RANGE;
  if (count < 0 || count > size - index) count = size - index;
  c->xAxisItems.erase(c->xAxisItems.begin() + index, c->xAxisItems.begin() + index + count);
  MarkControlLocked(panel, control);
  return 0;
}

int GetNumAxisItems(int panel, int control, int axis, int *count) {
  if (!count) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  if (axis != VAL_XAXIS) return UIE_INVALID_ATTRIBUTE;
  *count = static_cast<int>(c->xAxisItems.size());
  return 0;
}

// ---- Menus ------------------------------------------------------------------------
namespace {

// Menus and items share one number range within a bar, since the attribute functions find both by
// a single id. The result is one above the highest id in use, and the first is 1, which leaves 0
// to stand for the bar itself. A bar with menu 1 and items 2 and 5 gives 6.
int NextMenuIdLocked(const MenuBar &bar) {
  int id = 0;
  for (auto &menu : bar.menus) {
    id = std::max(id, menu.id);
    for (auto &item : menu.items) id = std::max(id, item.id);
  }
  return id + 1;
}

}  // namespace

int NewMenuBar(int panel) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  // A panel holds one menu bar at most, so a second request is refused rather than replacing the
  // first.
  if (p->menuBar) return UIE_INVALID_MENU;
  auto bar = std::make_unique<MenuBar>();
  bar->handle = M().nextMenuBar++;
  bar->panel = panel;
  p->menuBar = bar->handle;
  const int handle = bar->handle;
  M().menuBars.emplace(handle, std::move(bar));
  MarkPanelLocked(panel);
  return handle;
}

// The menu or item with this id in a list of them, or the list's end
// (also for -1, which callers use for "append").
template <class List>
typename List::iterator FindById(List &list, int id) {
  return std::find_if(list.begin(), list.end(), [&](const auto &e) { return e.id == id; });
}

int NewMenu(int menuBar, const char *label, int beforeMenu) {
  auto lock = LockModel();
  MenuBar *bar = FindMenuBarLocked(menuBar);
  if (!bar) return UIE_INVALID_MENU;
  Menu menu;
  menu.id = NextMenuIdLocked(*bar);
  menu.label = label ? label : "";
  auto at = FindById(bar->menus, beforeMenu);
  // An unknown id is an error, while -1 keeps the end iterator and appends. This check comes
  // before the insert, so a failed call leaves the bar unchanged.
  if (beforeMenu != -1 && at == bar->menus.end()) return UIE_INVALID_MENU;
  const int id = menu.id;
  bar->menus.insert(at, std::move(menu));
  MarkPanelLocked(bar->panel);
  return id;
}

// Adds an item to a menu, before beforeItem or at the end for -1. The item must be found in the
// same menu: an id from another menu of the bar is refused. The last argument is not stored.
int NewMenuItem(int menuBar, int menu, const char *label, int beforeItem, int shortcutKey,
                MenuCallbackPtr callback, void *) {
  auto lock = LockModel();
  MenuBar *bar = FindMenuBarLocked(menuBar);
  if (!bar) return UIE_INVALID_MENU;
  auto m = FindById(bar->menus, menu);
  if (m == bar->menus.end()) return UIE_INVALID_MENU;
  MenuItem item;
  item.id = NextMenuIdLocked(*bar);
  item.label = label ? label : "";
  item.shortcutKey = shortcutKey;
  item.callback = callback;
  auto at = FindById(m->items, beforeItem);
  if (beforeItem != -1 && at == m->items.end()) return UIE_INVALID_MENU;
  const int id = item.id;
  m->items.insert(at, std::move(item));
  MarkPanelLocked(bar->panel);
  return id;
}

// Id 0 addresses the bar, other ids a menu or an item. Bars and menus can just be dimmed; the
// checked state exists for items alone. The owning panel is marked, because the menu bar travels
// in the panel's snapshot.
int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value) {
  auto lock = LockModel();
  MenuBar *bar = FindMenuBarLocked(menuBar);
  if (!bar) return UIE_INVALID_MENU;
  if (attribute != ATTR_DIMMED && attribute != ATTR_CHECKED) return UIE_INVALID_ATTRIBUTE;
  bool found = false;
  if (menuItem == 0) {
    if (attribute != ATTR_DIMMED) return UIE_INVALID_ATTRIBUTE;
    bar->dimmed = value != 0;
    found = true;
  }
  for (auto &menu : bar->menus) {
    if (found) break;
    if (menu.id == menuItem) {
      if (attribute != ATTR_DIMMED) return UIE_INVALID_ATTRIBUTE;
      menu.dimmed = value != 0;
      found = true;
      break;
    }
    for (auto &item : menu.items)
      if (item.id == menuItem) {
        (attribute == ATTR_DIMMED ? item.dimmed : item.checked) = value != 0;
        // Leaves the item loop, and the test at the top of the menu loop then ends the search.
        found = true;
        break;
      }
  }
  if (!found) return UIE_INVALID_MENU;
  MarkPanelLocked(bar->panel);
  return 0;
}

int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, int *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  MenuBar *bar = FindMenuBarLocked(menuBar);
  if (!bar) return UIE_INVALID_MENU;
  if (attribute != ATTR_DIMMED && attribute != ATTR_CHECKED) return UIE_INVALID_ATTRIBUTE;
  if (menuItem == 0) {
    if (attribute != ATTR_DIMMED) return UIE_INVALID_ATTRIBUTE;
    *value = bar->dimmed;
    return 0;
  }
  for (auto &menu : bar->menus) {
    if (menu.id == menuItem) {
      if (attribute != ATTR_DIMMED) return UIE_INVALID_ATTRIBUTE;
      *value = menu.dimmed;
      return 0;
    }
    for (auto &item : menu.items)
      if (item.id == menuItem) {
        *value = attribute == ATTR_DIMMED ? item.dimmed : item.checked;
        return 0;
      }
  }
  return UIE_INVALID_MENU;
}

// Reads a label or constant name by id. There is no case for the bar itself, which has no name of
// its own here.
int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, std::string *value) {
  if (!value) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  MenuBar *bar = FindMenuBarLocked(menuBar);
  if (!bar) return UIE_INVALID_MENU;
  if (attribute != ATTR_MENU_NAME && attribute != ATTR_CONSTANT_NAME) return UIE_INVALID_TYPE;
  for (auto &menu : bar->menus) {
    if (menu.id == menuItem) {
      *value = attribute == ATTR_MENU_NAME ? menu.label : menu.constantName;
      return 0;
    }
    for (auto &item : menu.items)
      if (item.id == menuItem) {
        *value = attribute == ATTR_MENU_NAME ? item.label : item.constantName;
        return 0;
      }
  }
  return UIE_INVALID_MENU;
}

// ---- Model reads for front ends -----------------------------------------------------
namespace ui {

// Hands over the collected marks and clears them under the same lock, so a change made by another
// thread lands either in this set or in the next one. The caller then fetches the details with the
// Copy and Take functions, and a control named here may have been discarded by then.
DirtySet TakeDirty() {
  auto lock = LockModel();
  auto &m = M();
  DirtySet d;
  d.all = m.dirtyAll;
  d.panels.assign(m.dirtyPanels.begin(), m.dirtyPanels.end());
  d.discardedPanels.assign(m.discardedPanels.begin(), m.discardedPanels.end());
  d.controls.assign(m.dirtyControls.begin(), m.dirtyControls.end());
  d.listChanged.assign(m.dirtyLists.begin(), m.dirtyLists.end());
  d.chartChanged.assign(m.dirtyCharts.begin(), m.dirtyCharts.end());
  d.popupsChanged = m.popupsChanged;
  m.dirtyAll = false;
  m.dirtyPanels.clear();
  m.discardedPanels.clear();
  m.dirtyControls.clear();
  m.dirtyLists.clear();
  m.dirtyCharts.clear();
  m.popupsChanged = false;
  return d;
}

std::vector<int> ListPanels() {
  auto lock = LockModel();
  std::vector<int> handles;
  for (auto &[h, p] : M().panels) handles.push_back(h);
  return handles;
}

// Copies the panel into a snapshot that shares nothing with the model, so the front end can work
// on it unlocked. The output is written in one move at the end and stays untouched on failure.
bool CopyPanel(int panel, PanelSnapshot *out) {
  if (!out) return false;
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return false;
  PanelSnapshot s;
  s.handle = p->handle;
  s.parent = p->parent;
  s.resourceNumber = p->resourceNumber;
  s.constantName = p->constantName;
  s.title = p->title;
  s.top = p->top;
  s.left = p->left;
  s.width = p->width;
  s.height = p->height;
  s.visible = p->visible;
  s.dimmed = p->dimmed;
  s.titlebarVisible = p->titlebarVisible;
  s.sizable = p->sizable;
  s.movable = p->movable;
  s.backColor = p->backColor;
  s.frameStyle = p->frameStyle;
  s.closeCtrl = p->closeCtrl;
  auto &stack = M().popupStack;
  auto it = std::find(stack.begin(), stack.end(), panel);
  s.modal = it != stack.end();
  // Depth counts from 1 at the bottom of the popup stack, so the popup opened on top has the
  // highest number, and 0 means the panel is not a popup.
  s.popupDepth = s.modal ? static_cast<int>(it - stack.begin()) + 1 : 0;
  // A panel without a menu bar has handle 0, finds no bar and leaves the snapshot's menu bar at
  // its default.
  if (MenuBar *bar = FindMenuBarLocked(p->menuBar)) {
    s.menuBar.handle = bar->handle;
    s.menuBar.dimmed = bar->dimmed;
    for (auto &menu : bar->menus) {
      MenuSnapshot ms;
      ms.id = menu.id;
      ms.constantName = menu.constantName;
      ms.label = menu.label;
      ms.dimmed = menu.dimmed;
      for (auto &item : menu.items)
        ms.items.push_back(MenuItemSnapshot{item.id, item.constantName, item.label,
                                            item.shortcutKey, item.dimmed, item.checked,
                                            item.separator});
      s.menuBar.menus.push_back(std::move(ms));
    }
  }
  s.controls = p->order;
  // Children are not stored in the parent, so they are found by scanning the panels for this
  // parent handle.
  for (auto &[h, child] : M().panels)
    if (child->parent == panel) s.children.push_back(h);
  *out = std::move(s);
  return true;
}

// Copies the control's state except for the bulk data: list box items and chart points are left
// out and fetched by TakeListChanges, CopyListItems and TakeChartPoints, so a small change does
// not copy a long list.
bool CopyControl(int panel, int control, ControlSnapshot *out) {
  if (!out) return false;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return false;
  ControlSnapshot s;
  s.panel = panel;
  s.id = c->id;
  s.kind = c->kind;
  s.constantName = c->constantName;
  s.label = c->label;
  s.top = c->top;
  s.left = c->left;
  s.width = c->width;
  s.height = c->height;
  s.visible = c->visible;
  s.dimmed = c->dimmed;
  s.ctrlMode = c->ctrlMode;
  s.inputBlocked = c->inputBlocked;
  s.value = c->value;
  // The text is what the control shows: the value formatted with its precision, the selected ring
  // label, or the stored text for the remaining cases, including a ring without a selection.
  if (IsNumericKind(c->kind)) s.text = FormatNumber(c->value, c->precision);
  else if (IsRingKind(c->kind) && c->index >= 0) s.text = c->ringItems[c->index].label;
  else s.text = c->text;
  s.minValue = c->minValue;
  s.maxValue = c->maxValue;
  s.precision = c->precision;
  s.textColor = c->textColor;
  s.labelColor = c->labelColor;
  s.buttonColor = c->buttonColor;
  s.offColor = c->offColor;
  s.textBgColor = c->textBgColor;
  s.font = c->font;
  s.shortcutKey = c->shortcutKey;
  s.noEditText = c->noEditText;
  for (auto &item : c->ringItems) s.ringItems.push_back(RingItemSnapshot{item.label, item.value});
  s.index = c->index;
  s.colorRamp = c->colorRamp;
  s.rampHiColor = c->rampHiColor;
  s.hasColorRamp = c->hasColorRamp;
  s.interval = c->interval;
  s.enabled = c->enabled;
  s.mask = c->mask;
  s.maxEntryLength = c->maxEntryLength;
  s.frames = c->frames;
  s.pictureFile = c->pictureFile;
  s.isAnimation = c->isAnimation;
  s.animationRunning = c->animationRunning;
  s.frameInterval = c->frameInterval;
  s.playOnce = c->playOnce;
  s.animationStart = c->animationStart;
  s.numTraces = c->numTraces;
  s.traceColors = c->traceColors;
  s.pointsPerScreen = c->pointsPerScreen;
  s.xName = c->xName;
  s.yName = c->yName;
  s.xDivisions = c->xDivisions;
  s.yDivisions = c->yDivisions;
  s.yMin = c->yMin;
  s.yMax = c->yMax;
  s.yScaling = c->yScaling;
  for (auto &item : c->xAxisItems) s.xAxisItems.push_back(RingItemSnapshot{item.label, item.value});
  s.totalPoints = c->totalPoints;
  *out = std::move(s);
  return true;
}

// Gives the front end the changes since its last take and starts a new journal. With reset set,
// the changes are empty and the list must be read again through CopyListItems. Since the changes
// are handed over once, the caller has to apply them, in order, or it loses track of the list.
bool TakeListChanges(int panel, int control, ListTake *out) {
  if (!out) return false;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c || c->kind != CTRL_LIST_BOX) return false;
  out->reset = c->listReset;
  out->changes.clear();
  // Swapping moves the entries out without copying their labels. Any entries the swap brings in
  // are gone, as the output was cleared just before.
  if (!c->listReset) out->changes.swap(c->journal);
  c->journal.clear();
  c->journalWeight = 0;
  c->listReset = false;
  // Count and index are the state after the changes, read under the same lock, so they fit the
  // result of replaying them.
  out->count = static_cast<int>(c->listItems.size());
  out->index = c->index;
  M().dirtyLists.erase({panel, control});
  return true;
}

bool CopyListItems(int panel, int control, int first, int count, std::vector<std::string> *out) {
  if (!out) return false;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c || c->kind != CTRL_LIST_BOX) return false;
  const int size = static_cast<int>(c->listItems.size());
  // first may equal the size, which gives an empty result with success; a negative or too large
  // count means up to the end.
  if (first < 0 || first > size) return false;
  if (count < 0 || count > size - first) count = size - first;
  out->assign(c->listItems.begin() + first, c->listItems.begin() + first + count);
  return true;
}

// Delivers the new points of each trace, or the full screen after a reset, and empties the queues
// in both cases. The next call thus starts where this one ended.
bool TakeChartPoints(int panel, int control, ChartTake *out) {
  if (!out) return false;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c || c->kind != CTRL_STRIP_CHART) return false;
  out->reset = c->chartReset;
  // Replaces whatever the caller left in the output with one empty queue per trace, so the swap
  // below leaves nothing old behind in fresh.
  out->points.assign(c->screen.size(), {});
  for (std::size_t t = 0; t < c->screen.size(); ++t) {
    if (c->chartReset) out->points[t].assign(c->screen[t].begin(), c->screen[t].end());
    else out->points[t].swap(c->fresh[t]);
    c->fresh[t].clear();
  }
  c->chartReset = false;
  out->totalPoints = c->totalPoints;
  M().dirtyCharts.erase({panel, control});
  return true;
}

}  // namespace ui

namespace ui::detail {

// Stores the details of a print failure for GetUILErrorString to show. Code and text are written
// under one lock so they stay a pair, and a later failure replaces the earlier one for the whole
// process, not per thread.
void SetLastPrintError(int code, const std::string &text) {
  std::lock_guard<std::mutex> lock(printErrorMutex);
  lastPrintCode = code;
  lastPrintError = text;
}

}  // namespace ui::detail
