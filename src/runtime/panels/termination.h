// The system's "end this program" into the event loop (the session ends: a
// logout, `kill`, the terminal closed, Ctrl+C). Inside of the event core.
// termination_posix.cpp takes SIGTERM, SIGINT and SIGHUP; termination_win32.cpp
// takes the console's control events (Ctrl+C, Ctrl+Break, its window closed,
// logoff, shutdown) with SetConsoleCtrlHandler.
#pragma once

#include <memory>

namespace ui::detail {

// Installed for the time the event loop runs (RunUserInterface): only a
// running loop can carry out the program's orderly end, and outside it (a
// test between two cases, a tool that never runs the loop) the signals keep
// their usual effect. The request reaches the event core as EVENT_END_TASK
// (ui::RequestEndTask), which the user-interface thread then delivers from
// its loop. Loops nest: the innermost one's handler holds while it runs.
class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals &) = delete;
  TerminationSignals &operator=(const TerminationSignals &) = delete;

 private:
  struct State;  // the platform's handler state
  std::unique_ptr<State> state_;
};

}  // namespace ui::detail
