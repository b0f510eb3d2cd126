// The simulated controller on a real pseudo-terminal behind a COM port
// number: what every serial test talks to through the real serial layer.
// Its plant stands still (no noise, PV stays where the test puts it) unless
// the test gives it another. At the end the ports are closed and unmapped
// and the simulator stops.
//
// On Windows there is no pseudo-terminal: the simulator is the Linux
// tr5120-sim, started with a still plant by tools/windows-check.sh, reached
// through the COM port that TR5120_SIM_PORT names ("COM5"; Wine maps it to the
// simulator's pseudo-terminal). What needs the simulator inside the test
// process (faults, its state, the frames it received, a hang-up) does not
// reach that one: tests that use it are left out of the Windows run (the
// script lists them with the reason).
//
//   testing_support::SimulatedPort sim_;
//   ASSERT_TRUE(sim_.StartOn(4));              // COM4 is the simulator's line
//   sim_.SetFault(sim::FaultKind::Silent);
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/rs232/rs232.h"
#include "sim/simulator.h"

namespace testing_support {

inline sim::Fault MakeFault(sim::FaultKind kind, int count = 0, const std::string &text = "", int times = -1,
                            double seconds = 0) {
  sim::Fault f;
  f.kind = kind;
  f.count = count;
  f.text = text;
  f.times = times;
  f.seconds = seconds;
  return f;
}

class SimulatedPort : public sim::Simulator {
 public:
  SimulatedPort() = default;
  ~SimulatedPort() {
    for (int port : ports_) {
      CloseCom(port);
      SetComPortDevice(port, nullptr);
    }
    stop();
  }

  // A new pseudo-terminal, served with a still plant, and `port` mapped to it.
  ::testing::AssertionResult StartOn(int port) {
#ifdef _WIN32
    const char *com = std::getenv("TR5120_SIM_PORT");
    if (!com || !*com)
      return ::testing::AssertionFailure() << "TR5120_SIM_PORT names no simulator's COM port";
    external_ = std::string("\\\\.\\") + com;
    AlsoOn(port);
    return ::testing::AssertionSuccess();
#endif
    if (start().empty()) return ::testing::AssertionFailure() << "no pseudo-terminal";
    sim::PlantModel still;
    still.noise = 0;
    still.timeConstant = 0;
    setPlant(still);
    AlsoOn(port);
    return ::testing::AssertionSuccess();
  }
  // One more COM port number that opens the same line.
  void AlsoOn(int port) {
    SetComPortDevice(port, external_.empty() ? path().c_str() : external_.c_str());
    ports_.push_back(port);
  }

  void SetFault(sim::FaultKind kind, int count = 0, const std::string &text = "", int times = -1) {
    setFault(MakeFault(kind, count, text, times));
  }
  // Frames received so far that hold `text`.
  size_t FramesWith(const std::string &text) const {
    size_t n = 0;
    for (const auto &f : receivedFrames()) n += f.find(text) != std::string::npos;
    return n;
  }

 private:
  std::vector<int> ports_;
  std::string external_;  // Windows: the outside simulator's port
};

}  // namespace testing_support
