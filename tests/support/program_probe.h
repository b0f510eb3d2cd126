// Whole starts of the program (ProgramMain) on the headless front end, with
// the test's eyes inside the program's own event loop:
//
//   testing_support::PrepareHeadlessStart();        // as at a process start
//   testing_support::InstallProbe([&] {              // every 0.1 s of virtual time
//     if (headless::Now() > 9.0) ShutdownApplication();
//   });
//   EXPECT_EQ(ProgramMain(0, nullptr), 0);
//   testing_support::InstallProbe(nullptr);          // nothing left to call
//
// Pair it with config_home.h: a start reads and writes the settings store.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "app/program_options.h"
#include "runtime/toolbox/com_ports.h"
#include "runtime/panels/userint.h"
#include "support/fresh_process.h"

namespace testing_support {

inline std::function<void()> &ProbeStep() {
  static std::function<void()> step;
  return step;
}

inline int ProbeTick(int, int, int event, void *, int, int) {
  if (event == EVENT_TIMER_TICK && ProbeStep()) ProbeStep()();
  return 0;
}

// The run-time layer and the program's state as at a process start, on the
// headless front end, with the build's resource files and the built-in
// simulated controller.
inline void PrepareHeadlessStart() {
  StartHeadlessProcess();
#ifdef _WIN32
  // No built-in simulator on Windows (it needs a pseudo-terminal): every COM
  // number a test stores opens the outside simulator (simulated_port.h), for
  // this start only.
  ClearComPortOverrides();
  if (const char *com = std::getenv("TR5120_SIM_PORT"))
    for (int port = 1; port <= 16; ++port)
      SetComPortOverride(port, (std::string("\\\\.\\") + com).c_str(), "Simulated controller");
#else
  programOptions.simulate = true;
#endif
}

// A timer on a panel of its own that calls `step` every 0.1 s of virtual
// time while the program's loop runs. Install before ProgramMain; a null
// step leaves the timer doing nothing.
inline void InstallProbe(std::function<void()> step) {
  ProbeStep() = std::move(step);
  if (!ProbeStep()) return;
  const int panel = NewPanel(0, "probe", 0, 0, 10, 10);
  const int timer = NewCtrl(panel, CTRL_TIMER, "", 0, 0);
  SetCtrlAttribute(panel, timer, ATTR_INTERVAL, 0.1);
  SetCtrlAttribute(panel, timer, ATTR_CALLBACK_FUNCTION_POINTER, ProbeTick);
  SetCtrlAttribute(panel, timer, ATTR_ENABLED, 1);
}

}  // namespace testing_support
