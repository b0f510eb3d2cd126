// The event core both front ends share: the installed front end and the
// user-interface thread, timers and idle events on the installed clock,
// posted calls, popups (also those asked for from other threads), operator
// input, and the event loop calls of the toolkit.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>

#include "runtime/system/clock.h"
#include "runtime/system/text.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"
#include "runtime/panels/frontend_slot.h"
#include "runtime/panels/model_store.h"
#include "runtime/panels/termination.h"

using namespace ui::detail;

namespace {

constexpr double kDueSlack = 1e-9;  // seconds; absorbs rounding of interval sums
constexpr double kInf = std::numeric_limits<double>::infinity();

// State of the event loop and of the main callback. It is reached through E() and accessed with
// the model locked, since other threads post calls, ask to quit and change the popup mode.
struct EventState {
  std::deque<std::function<void()>> posted;
  MainCallbackPtr mainCallback = nullptr;
  void *mainData = nullptr;
  bool wantIdle = false;
  int idleRateMs = 100;
  // Idle event n is due at idleAnchor + n * interval. Counting from a fixed start keeps rounding
  // errors from adding up, as repeated addition would.
  double idleAnchor = 0;
  std::int64_t idleTicks = 0;
  // Nonzero while an idle event is being handled; DispatchDue then drops further ones, so they do
  // not nest.
  int idleRunning = 0;
  bool quitRequested = false;
  int quitCode = 0;
  int popupAttendance = POPUPS_ATTENDED;
  bool endTaskPending = false;
  // Program callbacks running on the user-interface thread, nested ones
  // included (a popup's own loop, ProcessSystemEvents inside a callback).
  int callbackDepth = 0;
};

EventState &E() {
  static EventState state;
  return state;
}

double Now() { return rt::CurrentClock().now(); }

using ui::CancelAnswer;

// Around every program callback. EVENT_END_TASK is delivered only when none
// runs: the program's orderly end must not run inside one of its callbacks,
// which would then go on (write, schedule a worker, log) after the end. The
// last callback to return wakes the loop for it.
class CallbackScope {
 public:
  CallbackScope() {
    auto lock = LockModel();
    ++E().callbackDepth;
  }
  ~CallbackScope() {
    auto lock = LockModel();
    if (--E().callbackDepth == 0 && E().endTaskPending) WakeFrontEnd();
  }
  CallbackScope(const CallbackScope &) = delete;
  CallbackScope &operator=(const CallbackScope &) = delete;
};

// A popup that nobody is there to answer.
bool UnattendedLocked(bool onUiThread) {
  // There are three modes: popups are shown, are refused for threads other than the user-interface
  // thread, or are refused for all. The caller holds the lock, so the mode cannot change during
  // the test.
  const int mode = E().popupAttendance;
  return mode == POPUPS_UNATTENDED || (mode == POPUPS_UNATTENDED_OTHER_THREADS && !onUiThread);
}

// EVENT_END_TASK for the main callback when it is due and no callback runs
// (atOnce: whatever runs; it is never returned to).
bool DeliverEndTask(bool atOnce = false) {
  MainCallbackPtr fn = nullptr;
  void *data = nullptr;
  {
    auto lock = LockModel();
    auto &e = E();
    if (!e.endTaskPending || (e.callbackDepth > 0 && !atOnce)) return false;
    // Cleared before the call, so that a loop run inside the callback does not deliver the same
    // request again. Function and data are copied out because the callback has to run without the
    // lock.
    e.endTaskPending = false;
    fn = e.mainCallback;
    data = e.mainData;
  }
  // With no main callback there is nobody to end the program in order, so the loop itself is told
  // to quit with code 0.
  if (!fn) {
    QuitUserInterface(0);
    return true;
  }
  CallbackScope scope;
  fn(0, 0, EVENT_END_TASK, data, 0, 0);
  return true;
}

// At least one millisecond, which also keeps DispatchDue from dividing by zero.
double IdleIntervalLocked() { return std::max(1, E().idleRateMs) / 1000.0; }

// Infinity when no idle event is wanted or nobody would receive it. With an anchor of 5 s, a rate
// of 100 ms and 2 ticks counted, the next one is due at 5 + 3 * 0.1 = 5.3 s.
double NextIdleLocked() {
  auto &e = E();
  if (!e.mainCallback || !e.wantIdle) return kInf;
  return e.idleAnchor + static_cast<double>(e.idleTicks + 1) * IdleIntervalLocked();
}

// Kinds that merely show something refuse operator input. A kind not listed counts as operable, so
// a new display kind has to be added here.
bool OperableKind(int kind) {
  switch (kind) {
    case CTRL_TIMER:
    case CTRL_DECORATION:
    case CTRL_PICTURE:
    case CTRL_TEXT_MSG:
    case CTRL_STRIP_CHART:
    case CTRL_NUMERIC_DISPLAY:
    case CTRL_METER:
      return false;
    default:
      return true;
  }
}

// Climbs from the panel through its parents, starting with the panel itself, so a panel counts as
// its own descendant. The climb ends at a parent handle that names no panel.
bool IsDescendantLocked(int panel, int ancestor) {
  for (Panel *p = FindPanelLocked(panel); p; p = FindPanelLocked(p->parent))
    if (p->handle == ancestor) return true;
  return false;
}

// A panel takes input if it and all its parents are visible and not dimmed. While popup panels are
// installed, just the topmost one and the panels inside it qualify, which is what makes a popup
// modal.
bool PanelTakesInputLocked(int panel) {
  Panel *p = FindPanelLocked(panel);
  if (!p) return false;
  for (Panel *q = p; q; q = FindPanelLocked(q->parent))
    if (!q->visible || q->dimmed) return false;
  const auto &stack = M().popupStack;
  const int top = stack.empty() ? 0 : stack.back();
  return top == 0 || IsDescendantLocked(panel, top);
}

// The shared gate for operator actions. A missing panel or control gets its own error code, while
// one that exists but cannot be operated now gives UIE_INPUT_REFUSED. `*out` is set on success
// alone and is valid only while the caller keeps the lock.
int CheckControlInputLocked(int panel, int control, Control **out) {
  if (!FindPanelLocked(panel)) return UIE_INVALID_PANEL;
  Control *c = FindControlLocked(panel, control);
  if (!c) return UIE_INVALID_CONTROL;
  if (!PanelTakesInputLocked(panel)) return UIE_INPUT_REFUSED;
  if (!c->visible || c->dimmed || c->inputBlocked || c->ctrlMode == VAL_INDICATOR ||
      !OperableKind(c->kind))
    return UIE_INPUT_REFUSED;
  *out = c;
  return 0;
}

// Runs a control's callback without the lock; the control may be gone after.
int CallControl(int panel, int control, int event, int data1, int data2) {
  CtrlCallbackPtr fn = nullptr;
  void *data = nullptr;
  {
    auto lock = LockModel();
    Control *c = FindControlLocked(panel, control);
    if (!c || !c->callback) return 0;
    fn = c->callback;
    data = c->callbackData;
    // Counts this call on the control, so that DispatchDue does not start a timer's callback while
    // an earlier one is still running.
    ++c->running;
  }
  int r = 0;
  {
    CallbackScope scope;
    r = fn(panel, control, event, data, data1, data2);
  }
  auto lock = LockModel();
  // The callback may have deleted its own control, so it is looked up again and not reached
  // through an old pointer. If it is gone, its count went with it.
  if (Control *c = FindControlLocked(panel, control)) --c->running;
  return r;
}

}  // namespace

namespace ui::detail {

// Puts the event state back to its start values. callbackDepth and idleRunning are left alone,
// because callbacks still on the stack will count them down when they return.
void ResetEventCoreLocked() {
  auto &e = E();
  e.posted.clear();
  e.mainCallback = nullptr;
  e.mainData = nullptr;
  e.wantIdle = false;
  e.idleRateMs = 100;
  e.idleAnchor = 0;
  e.idleTicks = 0;
  e.quitRequested = false;
  e.quitCode = 0;
  e.popupAttendance = POPUPS_ATTENDED;
  e.endTaskPending = false;
  // Dropping the posted calls also drops jobs that other threads may be waiting for; without the
  // cancellation those threads would wait for an answer that cannot come.
  CancelWaits(false);
}

}  // namespace ui::detail

namespace ui {

// ---- Event core -----------------------------------------------------------------------
double NextDueTime() {
  // The earliest due time of the idle event and the enabled timers, or infinity when nothing is
  // scheduled. Timer entries whose control is gone are passed over.
  auto lock = LockModel();
  double next = NextIdleLocked();
  for (auto [panel, control] : M().timers) {
    Control *c = FindControlLocked(panel, control);
    if (c && c->enabled && c->interval > 0) next = std::min(next, c->nextDue);
  }
  return next;
}

// Runs what is due at time t, earliest first, and returns how many callbacks ran. Each round
// searches again from scratch, because a callback may delete, stop or restart timers. The chosen
// entry is moved forward under the lock before its callback runs without it.
int DispatchDue(double t) {
  if (!OnUiThread()) return 0;
  int ran = 0;
  for (;;) {
    int panel = 0, control = 0;
    bool idle = false;
    CtrlCallbackPtr fn = nullptr;
    MainCallbackPtr mainFn = nullptr;
    void *data = nullptr;
    {
      auto lock = LockModel();
      double best = kInf;
      Control *bestCtrl = nullptr;
      for (auto [h, id] : M().timers) {
        Control *c = FindControlLocked(h, id);
        if (!c || !c->enabled || !(c->interval > 0)) continue;
        // The strict comparison settles ties: of timers due at the same moment the first in the
        // list goes first, and a timer goes before the idle event.
        if (c->nextDue <= t + kDueSlack && c->nextDue < best) {
          best = c->nextDue;
          bestCtrl = c;
          panel = h;
          control = id;
        }
      }
      const double idleDue = NextIdleLocked();
      if (idleDue <= t + kDueSlack && idleDue < best) {
        best = idleDue;
        bestCtrl = nullptr;
        idle = true;
      }
      if (best == kInf) break;
      if (idle) {
        auto &e = E();
        // The tick count moves at least one on and otherwise jumps to the last event already due.
        // With an anchor of 0, a step of 0.1 s, 2 ticks and t = 0.55 it becomes 5, so the next
        // event is due at 0.6 s.
        const double step = IdleIntervalLocked();
        // One event, however late: missed idle events are not made up.
        e.idleTicks = std::max<std::int64_t>(
            e.idleTicks + 1, static_cast<std::int64_t>(std::floor((t - e.idleAnchor) / step + kDueSlack)));
        // If an idle event is still being handled, this one is dropped. Its tick has been counted
        // already, so the loop does not find it due again.
        if (e.idleRunning == 0) {
          mainFn = e.mainCallback;
          data = e.mainData;
          ++e.idleRunning;
        }
      } else {
        Control *c = bestCtrl;
        // Missed ticks are skipped as for idle events, yet the timer stays on its grid: with an
        // anchor of 0, an interval of 0.1 s, 3 ticks and t = 0.75 the count becomes 7 and the next
        // tick is due at 0.8 s. The slack matters because 0.3 / 0.1 comes out just below 3 in
        // floating point, and plain floor would give 2. Taking at least one tick more ensures that
        // the due time advances.
        c->timerTicks = std::max<std::int64_t>(
            c->timerTicks + 1,
            static_cast<std::int64_t>(std::floor((t - c->timerAnchor) / c->interval + kDueSlack)));
        c->nextDue = c->timerAnchor + static_cast<double>(c->timerTicks + 1) * c->interval;
        // A tick whose previous tick is still running (a popup inside the
        // callback) is dropped rather than nested.
        if (c->callback && c->running == 0) {
          fn = c->callback;
          data = c->callbackData;
          ++c->running;
        }
      }
    }
    // The lock was released at the end of the block above, so the callbacks can call the toolkit.
    // Afterwards the matching running count is taken back under the lock.
    if (idle) {
      if (mainFn) {
        {
          CallbackScope scope;
          mainFn(0, 0, EVENT_IDLE, data, 0, 0);
        }
        ++ran;
        auto lock = LockModel();
        --E().idleRunning;
      }
    } else if (fn) {
      {
        CallbackScope scope;
        fn(panel, control, EVENT_TIMER_TICK, data, 0, 0);
      }
      ++ran;
      auto lock = LockModel();
      if (Control *c = FindControlLocked(panel, control)) --c->running;
    }
  }
  return ran;
}

// Delivers a pending end of the program first, then the posted calls in the order they were
// posted. Does nothing off the user-interface thread. The result counts the calls made.
int RunPosted() {
  if (!OnUiThread()) return 0;
  int ran = DeliverEndTask() ? 1 : 0;
  std::size_t n;
  {
    auto lock = LockModel();
    n = E().posted.size();
  }
  // Only what was posted before this call: a posted call that posts again
  // does not keep this loop running forever.
  for (std::size_t i = 0; i < n; ++i) {
    std::function<void()> fn;
    {
      auto lock = LockModel();
      // The queue may be shorter than it was counted: a posted call can run a nested loop that
      // takes entries, or reset the user interface.
      if (E().posted.empty()) break;
      fn = std::move(E().posted.front());
      // Taken off the queue before it runs, so that a nested loop inside the call cannot run it a
      // second time.
      E().posted.pop_front();
    }
    {
      CallbackScope scope;
      fn();
    }
    ++ran;
  }
  return ran;
}

bool HasPosted() {
  auto lock = LockModel();
  const auto &e = E();
  // A pending end does not count while a callback is running, since RunPosted could not deliver it
  // then and a loop that asks here would spin.
  return !e.posted.empty() || (e.endTaskPending && e.callbackDepth == 0);
}

void RequestEndTask() {
  // Popups are made unattended first: a callback waiting in one can then return, and the end is
  // delivered only once no callback is left. This comes before the lock is taken, because the call
  // goes on to the front end.
  SetPopupAttendance(POPUPS_UNATTENDED);
  auto lock = LockModel();
  E().endTaskPending = true;
  WakeFrontEnd();
}

// Delivers the end immediately, even from within a running callback, and works on the
// user-interface thread only. RequestEndTask, by contrast, leaves the delivery to the loop.
void EndTaskNow() {
  if (!OnUiThread()) return;
  SetPopupAttendance(POPUPS_UNATTENDED);
  {
    auto lock = LockModel();
    E().endTaskPending = true;
  }
  DeliverEndTask(true);
}

bool QuitRequested() {
  auto lock = LockModel();
  return E().quitRequested;
}

// Keeps the code of the last quit after the loop has returned, until a reset puts it back to 0.
int QuitCode() {
  auto lock = LockModel();
  return E().quitCode;
}

// ---- Operator input ---------------------------------------------------------------------
bool PanelTakesInput(int panel) {
  auto lock = LockModel();
  return PanelTakesInputLocked(panel);
}

int UserCommit(int panel, int control) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  {
    auto lock = LockModel();
    Control *c = nullptr;
    if (int r = CheckControlInputLocked(panel, control, &c); r < 0) return r;
    // A LED passes the general check as an operable kind but has nothing to commit.
    if (c->kind == CTRL_LED) return UIE_INPUT_REFUSED;
  }
  // Called after the lock is released. The callback's result is dropped, and a control without a
  // callback still counts as committed.
  CallControl(panel, control, EVENT_COMMIT, 0, 0);
  return 0;
}

namespace {

// Sends the change first, then a commit if the control is hot. The mode is read after the first
// callback, which may have changed it or deleted the control.
void SendValueEvents(int panel, int control) {
  CallControl(panel, control, EVENT_VAL_CHANGED, 0, 0);
  bool hot = false;
  {
    auto lock = LockModel();
    Control *c = FindControlLocked(panel, control);
    hot = c && c->ctrlMode == VAL_HOT;
  }
  if (hot) CallControl(panel, control, EVENT_COMMIT, 0, 0);
}

}  // namespace

// Acts as the operator would: check, store, mark for redrawing, then send the events. The new
// value is in place before the events go out, so a callback that reads the control sees it. A
// refused value sends no event.
int UserSetValue(int panel, int control, double value) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  {
    auto lock = LockModel();
    Control *c = nullptr;
    if (int r = CheckControlInputLocked(panel, control, &c); r < 0) return r;
    switch (c->kind) {
      case CTRL_NUMERIC:
      case CTRL_KNOB:
        if (c->minValue <= c->maxValue) value = std::clamp(value, c->minValue, c->maxValue);
        c->value = value;
        break;
      case CTRL_BINARY_SWITCH:
      case CTRL_CHECK_BOX:
        c->value = value != 0 ? 1 : 0;
        break;
      case CTRL_RING:
      case CTRL_PICTURE_RING: {
        bool found = false;
        // Searches for an item with exactly this value; the first match wins, and index and value
        // are set together so that they agree.
        for (std::size_t i = 0; i < c->ringItems.size() && !found; ++i)
          if (c->ringItems[i].value == value) {
            c->index = static_cast<int>(i);
            c->value = value;
            found = true;
          }
        if (!found) return UIE_INDEX_OUT_OF_RANGE;
        break;
      }
      default:
        return UIE_INVALID_TYPE;
    }
    MarkControlLocked(panel, control);
  }
  SendValueEvents(panel, control);
  return 0;
}

// Replaces the whole text of a string or password field. A text over the limit is refused, not
// shortened, and the limit counts UTF-8 characters and not bytes.
int UserSetText(int panel, int control, const std::string &text) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  {
    auto lock = LockModel();
    Control *c = nullptr;
    if (int r = CheckControlInputLocked(panel, control, &c); r < 0) return r;
    if (c->kind != CTRL_STRING && c->kind != CTRL_PASSWORD) return UIE_INVALID_TYPE;
    if (c->noEditText) return UIE_INPUT_REFUSED;
    // A field with a length limit takes no more characters, as on screen.
    if (c->maxEntryLength >= 0 && Utf8Length(text) > static_cast<std::size_t>(c->maxEntryLength))
      return UIE_INPUT_REFUSED;
    c->text = text;
    MarkControlLocked(panel, control);
  }
  SendValueEvents(panel, control);
  return 0;
}

int UserSetIndex(int panel, int control, int index) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  bool list = false;
  {
    auto lock = LockModel();
    Control *c = nullptr;
    if (int r = CheckControlInputLocked(panel, control, &c); r < 0) return r;
    if (c->kind == CTRL_LIST_BOX) {
      if (index < 0 || index >= static_cast<int>(c->listItems.size())) return UIE_INDEX_OUT_OF_RANGE;
      c->index = index;
      list = true;
    } else if (c->kind == CTRL_RING || c->kind == CTRL_PICTURE_RING) {
      if (index < 0 || index >= static_cast<int>(c->ringItems.size())) return UIE_INDEX_OUT_OF_RANGE;
      c->index = index;
      // A ring keeps the value of its selected item beside the index, and GetNumber returns that
      // value, so both must change together.
      c->value = c->ringItems[index].value;
    } else {
      return UIE_INVALID_TYPE;
    }
    MarkControlLocked(panel, control);
  }
  // Selecting a line in a list box sends the change alone, even in hot mode; a hot ring also gets
  // the commit.
  if (list) CallControl(panel, control, EVENT_VAL_CHANGED, 0, 0);
  else SendValueEvents(panel, control);
  return 0;
}

// Has its own checks, which are wider than CheckControlInputLocked: indicators and display kinds
// get keys too. The result is 1 when the callback returned nonzero, 0 otherwise, and negative when
// the key could not be sent.
int UserKeyPress(int panel, int control, int keyCode) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  {
    auto lock = LockModel();
    if (!FindPanelLocked(panel)) return UIE_INVALID_PANEL;
    Control *c = FindControlLocked(panel, control);
    if (!c) return UIE_INVALID_CONTROL;
    if (!PanelTakesInputLocked(panel) || !c->visible || c->dimmed || c->inputBlocked)
      return UIE_INPUT_REFUSED;
  }
  return CallControl(panel, control, EVENT_KEYPRESS, keyCode, 0) != 0 ? 1 : 0;
}

int UserChooseMenuItem(int menuBar, int menuItem) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  MenuCallbackPtr fn = nullptr;
  int panel = 0;
  {
    auto lock = LockModel();
    MenuBar *bar = FindMenuBarLocked(menuBar);
    if (!bar) return UIE_INVALID_MENU;
    panel = bar->panel;
    // Points into the menu bar, so it is used only inside this locked block; the callback alone is
    // carried out of it.
    const MenuItem *found = nullptr;
    bool menuDimmed = false;
    for (auto &menu : bar->menus)
      for (auto &item : menu.items)
        if (item.id == menuItem) {
          found = &item;
          menuDimmed = menu.dimmed;
        }
    if (!found) return UIE_INVALID_MENU;
    // The panel has to take input, and neither the bar, the menu nor the item may be dimmed. A
    // separator cannot be chosen at all.
    if (!PanelTakesInputLocked(panel) || bar->dimmed || menuDimmed || found->dimmed ||
        found->separator)
      return UIE_INPUT_REFUSED;
    fn = found->callback;
  }
  // An item without a callback counts as chosen, and the call returns 0.
  if (fn) {
    CallbackScope scope;
    fn(menuBar, menuItem, nullptr, panel);
  }
  return 0;
}

// Menu items come before controls. Returns 1 when the key led to an action, 0 when nothing has
// this shortcut or its target could not be used, and an error code for a bad panel or one that
// takes no input.
int UserShortcut(int panel, int keyCode) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  int bar = 0, item = 0, control = 0;
  {
    auto lock = LockModel();
    if (!FindPanelLocked(panel)) return UIE_INVALID_PANEL;
    if (!PanelTakesInputLocked(panel)) return UIE_INPUT_REFUSED;
    // The window's menu bar: the panel's own, or that of the panel it sits in.
    for (Panel *p = FindPanelLocked(panel); p && !item; p = FindPanelLocked(p->parent)) {
      MenuBar *mb = FindMenuBarLocked(p->menuBar);
      if (!mb) continue;
      for (auto &menu : mb->menus)
        for (auto &it : menu.items)
          if (!it.separator && it.shortcutKey == keyCode && !item) {
            // A dimmed match ends the search, so the same key does not reach a control or a menu
            // bar further up instead.
            if (mb->dimmed || menu.dimmed || it.dimmed) return 0;
            bar = mb->handle;
            item = it.id;
          }
    }
    if (!item) {
      Panel *p = FindPanelLocked(panel);
      // Takes the first control in order of creation that has the key. If it cannot be operated,
      // UserCommit refuses and the result is 0; later controls with the same key are not tried.
      for (int id : p->order) {
        Control *c = p->controls[id].get();
        if (c->shortcutKey == keyCode) {
          control = id;
          break;
        }
      }
      if (!control) return 0;
    }
  }
  // The lock is free again here, and both calls check their target anew, because it may have
  // changed since the search.
  if (item) return UserChooseMenuItem(bar, item) == 0 ? 1 : 0;
  return UserCommit(panel, control) == 0 ? 1 : 0;
}

int UserClosePanel(int panel) {
  if (!OnUiThread()) return UIE_NO_FRONT_END;
  int closeCtrl = 0;
  CtrlCallbackPtr fn = nullptr;
  {
    auto lock = LockModel();
    Panel *p = FindPanelLocked(panel);
    if (!p) return UIE_INVALID_PANEL;
    if (!PanelTakesInputLocked(panel)) return UIE_INPUT_REFUSED;
    closeCtrl = p->closeCtrl;
    fn = p->callback;
  }
  // A panel with a close control is closed by committing that control, so its checks and callback
  // apply. Otherwise the panel's own callback gets EVENT_CLOSE with control 0. Removing the panel
  // is left to these callbacks.
  if (closeCtrl > 0) return UserCommit(panel, closeCtrl);
  if (fn) {
    CallbackScope scope;
    fn(panel, 0, EVENT_CLOSE, nullptr, 0, 0);
  }
  return 0;
}

// Records where the panel now stands, without sending an event. Negative sizes are stored as 0.
int UserSetPanelGeometry(int panel, int top, int left, int height, int width) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  p->top = top;
  p->left = left;
  p->height = std::max(0, height);
  p->width = std::max(0, width);
  MarkPanelLocked(panel);
  return 0;
}

void UserSetActivePanel(int panel) {
  auto lock = LockModel();
  // A handle that names no panel clears the active panel.
  M().activePanel = FindPanelLocked(panel) ? panel : 0;
}

}  // namespace ui

// ---- Toolkit calls of the event loop ----------------------------------------------------
int RunUserInterface() {
  ui::FrontEnd *fe = ui::CurrentFrontEnd();
  if (!fe) return UIE_NO_FRONT_END;
  // The thread that runs the loop becomes the user-interface thread if it was not already; the
  // operator calls and DispatchDue refuse to work on any other.
  if (!OnUiThread()) BecomeUiThread();
  // A quit asked for before the loop started ends it at once; the request
  // is used up when the loop returns, so that a later loop runs again.
  {
    ui::detail::TerminationSignals signals;
    fe->run();
  }
  auto lock = LockModel();
  E().quitRequested = false;
  return E().quitCode;
}

// Stores the request before telling the front end, so that a loop woken by it finds the flag set.
// The front end is called without the lock. Without a front end the request waits for the next
// loop.
int QuitUserInterface(int code) {
  {
    auto lock = LockModel();
    E().quitRequested = true;
    E().quitCode = code;
  }
  if (ui::FrontEnd *fe = ui::CurrentFrontEnd()) {
    fe->quit(code);
    fe->wake();
  }
  return 0;
}

int ProcessSystemEvents() {
  if (!OnUiThread()) return 0;
  // Without a front end the posted calls still run, but timers and idle events do not.
  if (ui::FrontEnd *fe = ui::CurrentFrontEnd()) fe->processEvents();
  else ui::RunPosted();
  return 0;
}

int PostDeferredCall(DeferredCallbackPtr fn, void *callbackData) {
  if (!fn) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  // The pointer is captured as it is, so the data must stay valid until the call has run on the
  // user-interface thread. A reset drops calls that have not run yet.
  E().posted.push_back([fn, callbackData] { fn(callbackData); });
  WakeFrontEnd();
  return 0;
}

int InstallMainCallback(MainCallbackPtr fn, void *callbackData, int wantIdleEvents) {
  auto lock = LockModel();
  auto &e = E();
  e.mainCallback = fn;
  e.mainData = callbackData;
  e.wantIdle = wantIdleEvents != 0;
  // The count of idle events starts anew, so the first one comes a full interval from now. Waking
  // the loop makes it work out its next due time again.
  e.idleAnchor = Now();
  e.idleTicks = 0;
  WakeFrontEnd();
  return 0;
}

int SetIdleEventRate(int milliseconds) {
  if (milliseconds < 0) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  auto &e = E();
  // A rate of 0 is accepted and becomes 1 ms. The anchor is reset too, because the old tick count
  // was measured in the old interval.
  e.idleRateMs = std::max(1, milliseconds);
  e.idleAnchor = Now();
  e.idleTicks = 0;
  WakeFrontEnd();
  return 0;
}

void ResetUserInterface() {
  // Held over both resets, so that no other thread sees a cleared model with the old event state.
  auto lock = LockModel();
  ResetModelLocked();
  ResetEventCoreLocked();
  WakeFrontEnd();
}

// ---- Popups ---------------------------------------------------------------------------------
namespace {

// Hands `job` to the user-interface thread and waits, holding no lock, until
// the wait is answered: by the job or whoever the job hands it on to (a popup
// on screen), or by a cancellation. A job whose wait was answered before it
// came to run (the popups became unattended meanwhile) is not run.
ui::PopupResult RunOnUiThreadAndWait(const std::shared_ptr<UiThreadWait> &wait,
                                     std::function<void()> job) {
  // Registered before the job is posted, so that a cancellation arriving in between finds this
  // wait.
  AddWait(wait);
  {
    auto lock = LockModel();
    E().posted.push_back([wait, job = std::move(job)] {
      if (!Answered(wait)) job();
    });
    WakeFrontEnd();
  }
  ui::PopupResult result;
  {
    std::unique_lock<std::mutex> lock(wait->mutex);
    // The condition is tested before sleeping, so an answer that came before this line is not
    // missed.
    wait->cv.wait(lock, [&] { return wait->done; });
    result = wait->result;
  }
  ForgetWait(wait);
  return result;
}

// Shows a popup: on the user-interface thread directly; from any other thread
// it is posted to the user-interface thread, which shows it without blocking
// its loop, while this thread waits for the answer holding no lock.
bool AskPopup(ui::PopupRequest request, ui::PopupResult *result) {
  ui::FrontEnd *fe = ui::CurrentFrontEnd();
  if (!fe) return false;
  request.askingThreadId = CmtGetCurrentThreadID();
  {
    auto lock = LockModel();
    // The mode is checked under the lock. An unattended popup is answered as cancelled at once and
    // never reaches the front end.
    if (UnattendedLocked(OnUiThread())) {
      *result = CancelAnswer(request);
      return true;
    }
  }
  // This thread cannot wait for a posted job, as it is the one that would have to run it, so it
  // calls the front end directly.
  if (OnUiThread()) {
    *result = fe->showPopup(request);
    return true;
  }
  request.fromOtherThread = true;
  auto wait = std::make_shared<UiThreadWait>();
  wait->request = request;
  wait->popup = true;
  *result = RunOnUiThreadAndWait(wait, [wait] {
    // Asked for again, since the job runs later and the front end may have gone. It must then be
    // answered here, or the asking thread would wait forever.
    ui::FrontEnd *f = ui::CurrentFrontEnd();
    if (!f) {
      Answer(wait, CancelAnswer(wait->request));
      return;
    }
    // The callback holds a share of the wait, which keeps it alive until the answer comes, even if
    // the asking thread has already been released by a cancellation.
    f->showPopupAsync(wait->request, [wait](const ui::PopupResult &r) { Answer(wait, r); });
  });
  return true;
}

}  // namespace

int MessagePopup(const char *title, const char *message) {
  ui::PopupRequest request;
  request.kind = ui::PopupRequest::Message;
  request.title = title ? title : "";
  request.message = message ? message : "";
  request.buttons = {"OK"};
  request.enterButton = 1;
  request.escapeButton = 1;
  ui::PopupResult result;
  return AskPopup(request, &result) ? 0 : UIE_NO_FRONT_END;
}

int ConfirmPopup(const char *title, const char *message) {
  ui::PopupRequest request;
  request.kind = ui::PopupRequest::Confirm;
  request.title = title ? title : "";
  request.message = message ? message : "";
  request.buttons = {"Yes", "No"};
  request.enterButton = 1;
  request.escapeButton = 2;
  ui::PopupResult result;
  if (!AskPopup(request, &result)) return UIE_NO_FRONT_END;
  // Any button other than the first counts as no. UIE_NO_FRONT_END is returned separately, so test
  // for 1 and not just for nonzero.
  return result.button == 1 ? 1 : 0;
}

int GenericMessagePopup(const char *title, const char *message, const char *button1,
                        const char *button2, const char *button3, char *responseBuffer,
                        int maxResponseLength, int buttonAlignment, int activeControl,
                        int enterButton, int escapeButton) {
  ui::PopupRequest request;
  request.kind = ui::PopupRequest::Generic;
  request.title = title ? title : "";
  request.message = message ? message : "";
  // Empty and null buttons are left out and the rest move up, so button numbers count the buttons
  // shown: with "A", "" and "C", the button C is number 2. This applies to the enter and escape
  // buttons as well, and a number out of range becomes 0.
  for (const char *b : {button1, button2, button3})
    if (b && *b) request.buttons.emplace_back(b);
  if (request.buttons.empty()) request.buttons.emplace_back("OK");
  const int n = static_cast<int>(request.buttons.size());
  // The response buffer needs room for maxResponseLength bytes and the terminator written after
  // them.
  request.hasTextField = responseBuffer != nullptr && maxResponseLength > 0;
  request.maxTextLength = request.hasTextField ? maxResponseLength : 0;
  request.enterButton = enterButton >= 1 && enterButton <= n ? enterButton : 0;
  request.escapeButton = escapeButton >= 1 && escapeButton <= n ? escapeButton : 0;
  ui::PopupResult result;
  if (!AskPopup(request, &result)) return UIE_NO_FRONT_END;
  if (request.hasTextField) {
    std::string text = result.text;
    // The limit is in bytes. With a limit of 4, "abcé" has 5 bytes and the cut would fall inside
    // the last character, so it moves back to 3 and leaves "abc".
    if (static_cast<int>(text.size()) > maxResponseLength) {
      // Cut at a character boundary so that the buffer holds valid UTF-8.
      std::size_t cut = static_cast<std::size_t>(maxResponseLength);
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      text.resize(cut);
    }
    std::copy(text.begin(), text.end(), responseBuffer);
    responseBuffer[text.size()] = '\0';
  }
  return std::clamp(result.button, 1, n);
}

int SetPopupAttendance(int mode) {
  if (mode < POPUPS_ATTENDED || mode > POPUPS_UNATTENDED) return UIE_INVALID_TYPE;
  {
    auto lock = LockModel();
    auto &e = E();
    // The mode can only rise here; a lower or equal one succeeds without effect. Once popups are
    // unattended they stay so until ResetEventCoreLocked, so no later call can bring them back
    // while the program is ending.
    if (mode <= e.popupAttendance) return 0;
    e.popupAttendance = mode;
  }
  // Every popup waited for was asked for by another thread.
  CancelWaits(true);
  // Told to the front end after the lock is released. The argument is true only in the mode that
  // leaves the user-interface thread's own popups unattended too.
  if (ui::FrontEnd *fe = ui::CurrentFrontEnd()) fe->cancelPopups(mode == POPUPS_UNATTENDED);
  return 0;
}

int InstallPopup(int panel) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  p->visible = true;
  auto &stack = M().popupStack;
  // An installed panel is moved to the top and not entered twice; a second entry would keep
  // blocking other panels after one removal.
  stack.erase(std::remove(stack.begin(), stack.end(), panel), stack.end());
  stack.push_back(panel);
  M().popupsChanged = true;
  MarkPanelLocked(panel);
  M().activePanel = panel;
  return 0;
}

int RemovePopup(int panel) {
  auto lock = LockModel();
  auto &stack = M().popupStack;
  if (stack.empty()) return UIE_INVALID_PANEL;
  // 0 stands for the topmost popup. Any popup in the stack can be removed, in whatever order, and
  // its panel is hidden but not deleted.
  if (panel == 0) panel = stack.back();
  auto it = std::find(stack.begin(), stack.end(), panel);
  if (it == stack.end()) return UIE_INVALID_PANEL;
  stack.erase(it);
  M().popupsChanged = true;
  if (Panel *p = FindPanelLocked(panel)) {
    p->visible = false;
    MarkPanelLocked(panel);
  }
  return 0;
}

int PrintTextFile(const char *fileName, const char *outputFile) {
  if (!fileName || !*fileName) return UIE_FILE_NOT_FOUND;
  std::error_code ec;
  // Uses the overload with an error code, so a bad path gives a result and not an exception.
  if (!std::filesystem::is_regular_file(fileName, ec)) {
    SetLastPrintError(0, "");
    return UIE_FILE_NOT_FOUND;
  }
  if (outputFile && *outputFile) {
    // Printing to a file: the text as it would go to the printer.
    std::filesystem::copy_file(fileName, outputFile,
                               std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? UIE_PRINT_FAILED : 0;
  }
  ui::FrontEnd *fe = ui::CurrentFrontEnd();
  if (!fe) return UIE_NO_FRONT_END;
  std::string error;
  int code = 0;
  if (OnUiThread()) {
    code = fe->printTextFile(fileName, &error);
  } else {
    // Printing belongs to the user-interface thread; wait for it there.
    struct PrintJob {
      int code = UIE_NO_FRONT_END;
      std::string error;
    };
    // Shared with the posted job, because a cancelled wait lets this function return before the
    // job has run or finished; a local variable would then be gone. If the job never runs, the
    // code stays UIE_NO_FRONT_END.
    auto job = std::make_shared<PrintJob>();
    auto done = std::make_shared<UiThreadWait>();
    // The job gets its own copy of the path, since the caller's pointer may not outlive this call.
    std::string path = fileName;
    RunOnUiThreadAndWait(done, [done, job, path] {
      if (ui::FrontEnd *f = ui::CurrentFrontEnd()) job->code = f->printTextFile(path, &job->error);
      // Answered last, after code and error are stored, because the waiting thread reads them as
      // soon as it wakes.
      Answer(done, {});
    });
    code = job->code;
    error = job->error;
  }
  // Just failures are recorded; a successful print leaves the last print error as it was.
  if (code < 0) SetLastPrintError(code, error);
  return code;
}
