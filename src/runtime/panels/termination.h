// SIGTERM, SIGINT and SIGHUP into the event loop (the session ends: a logout,
// `kill`, the terminal closed, Ctrl+C). Inside of the event core.
#pragma once

#include <csignal>
#include <thread>

namespace ui::detail {

// Installed for the time the event loop runs (RunUserInterface): only a
// running loop can carry out the program's orderly end, and outside it (a
// test between two cases, a tool that never runs the loop) the signals keep
// their usual effect. The handler does nothing but write one byte to a pipe
// (write() is async-signal-safe); a thread of ours reads it and asks the
// event core for EVENT_END_TASK (ui::RequestEndTask), which the
// user-interface thread then delivers from its loop. Loops nest: the
// innermost one's handler and pipe hold while it runs.
class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals &) = delete;
  TerminationSignals &operator=(const TerminationSignals &) = delete;

 private:
  int pipe_[2] = {-1, -1};
  int outerWriteFd_ = -1;
  struct sigaction previous_[3] = {};
  std::thread reader_;
};

}  // namespace ui::detail
