// The simulated controller on a real pseudo-terminal behind a COM port
// number: what every serial test talks to through the real serial layer.
// Its plant stands still (no noise, PV stays where the test puts it) unless
// the test gives it another. At the end the ports are closed and unmapped
// and the simulator stops.
//
//   testing_support::SimulatedPort sim_;
//   ASSERT_TRUE(sim_.StartOn(4));              // COM4 is the simulator's line
//   sim_.SetFault(sim::FaultKind::Silent);
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/rs232/rs232.h"
#include "sim/simulator.h"

namespace testing_support {

inline sim::Fault MakeFault(sim::FaultKind kind, int count = 0, const std::string &text = "",
                            int times = -1) {
  sim::Fault f;
  f.kind = kind;
  f.count = count;
  f.text = text;
  f.times = times;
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
    SetComPortDevice(port, path().c_str());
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
};

}  // namespace testing_support
