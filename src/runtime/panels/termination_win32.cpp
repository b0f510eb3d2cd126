#include "runtime/panels/termination.h"

#include <windows.h>

#include <atomic>

#include "runtime/panels/model_access.h"

namespace ui::detail {
namespace {

// How many loops have the handler installed; the system calls it on a
// thread of its own.
std::atomic<int> g_installed{0};

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (g_installed.load() == 0) return FALSE;  // the system's own handling
  ui::RequestEndTask();
  switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Windows ends the process as soon as this handler returns from these
      // events: hold it while the program saves and exits (the system
      // allows a few seconds, then ends the process itself).
      Sleep(INFINITE);
      return TRUE;
    default: return TRUE;  // Ctrl+C, Ctrl+Break: the orderly end instead of the abrupt one
  }
}

}  // namespace

struct TerminationSignals::State {
  bool installed = false;
};

TerminationSignals::TerminationSignals() : state_(std::make_unique<State>()) {
  // The handler stays registered for the life of the process (registering
  // it once per loop would stack copies); the count switches it on and off.
  static const bool registered = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
  state_->installed = registered;
  if (registered) g_installed.fetch_add(1);
}

TerminationSignals::~TerminationSignals() {
  if (state_->installed) g_installed.fetch_sub(1);
}

}  // namespace ui::detail
