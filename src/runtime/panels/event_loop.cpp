// The event loop both front ends share: timers and idle events on the
// installed clock, calls posted to the user-interface thread, the session's
// end, and the toolkit's event loop calls.
#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/panels/event_core.h"
#include "runtime/panels/model_store.h"
#include "runtime/panels/termination.h"
#include "runtime/system/clock.h"

using namespace ui::detail;

namespace ui::detail {

EventState &E() {
  static EventState state;
  return state;
}

CallbackScope::CallbackScope() {
  auto lock = LockModel();
  ++E().callbackDepth;
}

CallbackScope::~CallbackScope() {
  auto lock = LockModel();
  if (--E().callbackDepth == 0 && E().endTaskPending) WakeFrontEnd();
}

PopupResult RunOnUiThreadAndWait(const std::shared_ptr<UiThreadWait> &wait, std::function<void()> job) {
  AddWait(wait);
  {
    auto lock = LockModel();
    E().posted.push_back([wait, job = std::move(job)] {
      if (!Answered(wait)) job();
    });
    WakeFrontEnd();
  }
  PopupResult result;
  {
    std::unique_lock<std::mutex> lock(wait->mutex);
    wait->cv.wait(lock, [&] { return wait->done; });
    result = wait->result;
  }
  ForgetWait(wait);
  return result;
}

}  // namespace ui::detail

namespace {

constexpr double kDueSlack = 1e-9;  // seconds; absorbs rounding of interval sums
constexpr double kInf = std::numeric_limits<double>::infinity();

double Now() { return rt::CurrentClock().now(); }

// EVENT_END_TASK for the main callback when it is due and no callback runs
// (atOnce: whatever runs; it is never returned to).
bool DeliverEndTask(bool atOnce = false) {
  MainCallbackPtr fn = nullptr;
  void *data = nullptr;
  {
    auto lock = LockModel();
    auto &e = E();
    if (!e.endTaskPending || (e.callbackDepth > 0 && !atOnce)) return false;
    e.endTaskPending = false;
    fn = e.mainCallback;
    data = e.mainData;
  }
  if (!fn) {
    QuitUserInterface(0);
    return true;
  }
  CallbackScope scope;
  fn(0, 0, EVENT_END_TASK, data, 0, 0);
  return true;
}

double NextTimerTickLocked() {
  double next = kInf;
  for (auto [panel, control] : M().timers) {
    Control *c = FindControlLocked(panel, control);
    if (c && c->enabled && c->interval > 0) next = std::min(next, c->nextDue);
  }
  return next;
}

double IdleIntervalLocked() { return std::max(1, E().idleRateMs) / 1000.0; }

double NextIdleLocked() {
  auto &e = E();
  if (!e.mainCallback || !e.wantIdle) return kInf;
  return e.idleAnchor + static_cast<double>(e.idleTicks + 1) * IdleIntervalLocked();
}

// The earliest timer tick or idle event due at or before t, taken: its
// schedule moves on, and the callback to run is marked running (none when
// the previous one still runs).
struct DueEvent {
  bool found = false;
  bool idle = false;
  int panel = 0, control = 0;
  CtrlCallbackPtr fn = nullptr;
  MainCallbackPtr mainFn = nullptr;
  void *data = nullptr;
};

DueEvent TakeNextDueLocked(double t) {
  DueEvent due;
  double best = kInf;
  Control *bestCtrl = nullptr;
  for (auto [h, id] : M().timers) {
    Control *c = FindControlLocked(h, id);
    if (!c || !c->enabled || !(c->interval > 0)) continue;
    if (c->nextDue <= t + kDueSlack && c->nextDue < best) {
      best = c->nextDue;
      bestCtrl = c;
      due.panel = h;
      due.control = id;
    }
  }
  const double idleDue = NextIdleLocked();
  if (idleDue <= t + kDueSlack && idleDue < best) {
    best = idleDue;
    due.idle = true;
  }
  if (best == kInf) return due;
  due.found = true;
  if (due.idle) {
    auto &e = E();
    const double step = IdleIntervalLocked();
    // One event, however late: missed idle events are not made up.
    e.idleTicks = std::max<std::int64_t>(
        e.idleTicks + 1, static_cast<std::int64_t>(std::floor((t - e.idleAnchor) / step + kDueSlack)));
    if (e.idleRunning == 0) {
      due.mainFn = e.mainCallback;
      due.data = e.mainData;
      ++e.idleRunning;
    }
    return due;
  }
  Control *c = bestCtrl;
  c->timerTicks = std::max<std::int64_t>(
      c->timerTicks + 1,
      static_cast<std::int64_t>(std::floor((t - c->timerAnchor) / c->interval + kDueSlack)));
  c->nextDue = c->timerAnchor + static_cast<double>(c->timerTicks + 1) * c->interval;
  // A tick whose previous tick is still running (a popup inside the
  // callback) is dropped rather than nested.
  if (c->callback && c->running == 0) {
    due.fn = c->callback;
    due.data = c->callbackData;
    ++c->running;
  }
  return due;
}

// Drops the pending event queue and answers waiting popups (reset).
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
  CancelWaits(false);
}

}  // namespace

namespace ui {

double NextTimerTick() {
  auto lock = LockModel();
  return NextTimerTickLocked();
}

double NextDueTime() {
  auto lock = LockModel();
  return std::min(NextIdleLocked(), NextTimerTickLocked());
}

double NextIdleEventFrom(double t) {
  auto lock = LockModel();
  const double next = NextIdleLocked();
  if (!(next < t)) return next;
  // On the idle schedule: anchor + k * interval, the first k at or after t.
  const auto &e = E();
  const double step = IdleIntervalLocked();
  return e.idleAnchor + std::ceil((t - e.idleAnchor) / step - kDueSlack) * step;
}

int DispatchDue(double t) {
  if (!OnUiThread()) return 0;
  int ran = 0;
  for (;;) {
    DueEvent due;
    {
      auto lock = LockModel();
      due = TakeNextDueLocked(t);
    }
    if (!due.found) break;
    if (due.idle) {
      if (!due.mainFn) continue;
      {
        CallbackScope scope;
        due.mainFn(0, 0, EVENT_IDLE, due.data, 0, 0);
      }
      ++ran;
      auto lock = LockModel();
      --E().idleRunning;
    } else if (due.fn) {
      {
        CallbackScope scope;
        due.fn(due.panel, due.control, EVENT_TIMER_TICK, due.data, 0, 0);
      }
      ++ran;
      auto lock = LockModel();
      if (Control *c = FindControlLocked(due.panel, due.control)) --c->running;
    }
  }
  return ran;
}

int DispatchDueInTurn(double t, double since) {
  if (!OnUiThread()) return 0;
  int ran = 0;
  // The backlog from before `since` as one, then each due time in turn. Each
  // dispatch moves every schedule it takes past its time, so this ends; a
  // quit asked for on the way ends it at once (the loop is about to end,
  // and its held-back events would not have come).
  if (NextDueTime() <= std::min(since, t)) ran += DispatchDue(std::min(since, t));
  for (double next = NextDueTime(); next < t && !QuitRequested(); next = NextDueTime()) ran += DispatchDue(next);
  if (!QuitRequested()) ran += DispatchDue(t);
  return ran;
}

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
      if (E().posted.empty()) break;
      fn = std::move(E().posted.front());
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
  return !e.posted.empty() || (e.endTaskPending && e.callbackDepth == 0);
}

void RequestEndTask() {
  SetPopupAttendance(POPUPS_UNATTENDED);
  auto lock = LockModel();
  E().endTaskPending = true;
  WakeFrontEnd();
}

void EndTaskNow() {
  if (!OnUiThread()) return;
  SetPopupAttendance(POPUPS_UNATTENDED);
  {
    auto lock = LockModel();
    E().endTaskPending = true;
  }
  DeliverEndTask(true);
}

bool InsideCallback() {
  auto lock = LockModel();
  return E().callbackDepth > 0;
}

}  // namespace ui

int EndTaskPending() {
  auto lock = LockModel();
  return E().endTaskPending ? 1 : 0;
}

namespace ui {

bool QuitRequested() {
  auto lock = LockModel();
  return E().quitRequested;
}

int QuitCode() {
  auto lock = LockModel();
  return E().quitCode;
}

}  // namespace ui

int RunUserInterface() {
  ui::FrontEnd *fe = ui::CurrentFrontEnd();
  if (!fe) return UIE_NO_FRONT_END;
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
  if (ui::FrontEnd *fe = ui::CurrentFrontEnd())
    fe->processEvents();
  else
    ui::RunPosted();
  return 0;
}

int PostDeferredCall(DeferredCallbackPtr fn, void *callbackData) {
  if (!fn) return UIE_INVALID_TYPE;
  auto lock = LockModel();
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
  e.idleAnchor = Now();
  e.idleTicks = 0;
  WakeFrontEnd();
  return 0;
}

int SetIdleEventRate(int milliseconds) {
  if (milliseconds < 0) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  auto &e = E();
  e.idleRateMs = std::max(1, milliseconds);
  e.idleAnchor = Now();
  e.idleTicks = 0;
  WakeFrontEnd();
  return 0;
}

void ResetUserInterface() {
  auto lock = LockModel();
  ResetModelLocked();
  ResetEventCoreLocked();
  WakeFrontEnd();
}
