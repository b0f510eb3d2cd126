// Inside of the event core, shared by its files: the event loop
// (event_loop.cpp), operator input (operator_input.cpp) and popups
// (popups.cpp). Everything here is guarded by the model's lock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "runtime/panels/frontend_slot.h"
#include "runtime/panels/userint.h"

namespace ui::detail {

// What the event core keeps besides the model.
struct EventState {
  std::deque<std::function<void()>> posted;
  MainCallbackPtr mainCallback = nullptr;
  void *mainData = nullptr;
  bool wantIdle = false;
  int idleRateMs = 100;
  double idleAnchor = 0;
  std::int64_t idleTicks = 0;
  int idleRunning = 0;
  bool quitRequested = false;
  int quitCode = 0;
  int popupAttendance = POPUPS_ATTENDED;
  bool endTaskPending = false;
  // Program callbacks running on the user-interface thread, nested ones
  // included (a popup's own loop, ProcessSystemEvents inside a callback).
  int callbackDepth = 0;
};

EventState &E();

// Around every program callback. EVENT_END_TASK is delivered only when none
// runs: the program's orderly end must not run inside one of its callbacks,
// which would then go on (write, schedule a worker, log) after the end. The
// last callback to return wakes the loop for it.
class CallbackScope {
 public:
  CallbackScope();
  ~CallbackScope();
  CallbackScope(const CallbackScope &) = delete;
  CallbackScope &operator=(const CallbackScope &) = delete;
};

// Hands `job` to the user-interface thread and waits, holding no lock, until
// the wait is answered: by the job or whoever the job hands it on to (a popup
// on screen), or by a cancellation. A job whose wait was answered before it
// came to run (the popups became unattended meanwhile) is not run.
PopupResult RunOnUiThreadAndWait(const std::shared_ptr<UiThreadWait> &wait, std::function<void()> job);

}  // namespace ui::detail
