// The command line's alarms: --log and --run evaluate the alarms of
// settings.conf as the window does and tell each event as one line on
// standard error, the data on standard output untouched.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/child_program.h"
#include "support/config_home.h"
#include "support/simulated_port.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ChildProgram;
using testing_support::ChildResult;
using testing_support::Lines;

class CommandLineAlarms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.StartOn(9));
    sim::ControllerState s = sim_.state();
    s.setValue = 150.0;
    s.processValue = 87.0;
    sim_.setState(s);
  }
  std::vector<std::string> With(std::vector<std::string> args) {
    args.push_back("--port");
    args.push_back("1=" + sim_.path());
    return args;
  }

  testing_support::ConfigHome config_;
  testing_support::TempDir work_{"tr-cli-alarms"};
  testing_support::SimulatedPort sim_;
};

// A high limit below PV: one line when it is raised, not one a poll.
TEST_F(CommandLineAlarms, LogTellsAnAlarmOnceOnStandardError) {
  config_.WriteSettings(testing_support::ConfigHome::CompleteStore() + "[Alarms]\nHigh=1\nHighLimit=176F\n");
  const ChildResult r = ChildProgram::Run(With({"--log", "--count", "3", "--interval", "0.2"}), work_.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tr5120-programmer: ALARM: PV above the high limit 80.0 \xC2\xB0" "C: 87.0 \xC2\xB0" "C\n");
  EXPECT_EQ(Lines(r.out).size(), 4u) << r.out;
}

// Out of the box the link is watched: a controller that falls silent during
// --log gives the alarm line before the error the run ends with.
TEST_F(CommandLineAlarms, ASilentControllerDuringLogIsALostLink) {
  config_.SeedCompleteStore();
  ChildProgram p(With({"--log", "--interval", "0.2"}), work_.Path());
  ASSERT_TRUE(p.WaitForOutputLines(3));
  sim_.SetFault(sim::FaultKind::Silent);
  const ChildResult r = p.Finish();
  EXPECT_EQ(r.status, 3) << r.err;
  const std::vector<std::string> lines = Lines(r.err);
  ASSERT_EQ(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines[0],
            "tr5120-programmer: ALARM: Link to the controller lost: Timeout error: the controller did not answer.");
  EXPECT_EQ(lines[1], "tr5120-programmer: COM1 (" + sim_.path() + "): Timeout error: the controller did not answer.");
}

// --run feeds its readings and its events to the same alarms: a profile done
// is an alarm line besides the run's own line.
TEST_F(CommandLineAlarms, RunTellsTheProfilesEndAsAnAlarm) {
  config_.WriteSettings(testing_support::ConfigHome::CompleteStore() + "[Alarms]\nProfileDone=1\n");
  const auto profile = work_.Path() / "short.json";
  testing_support::WriteFile(profile,
                             R"({"format": "tr5120-profile", "version": 1, "name": "Test", "unit": "C",
                                 "start": 25, "segments": [{"type": "ramp-time", "target": 40, "duration_s": 120}]})");
  const ChildResult r =
      ChildProgram::Run({"--simulate", "--speed", "60", "--run", profile.string()}, work_.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string line = "tr5120-programmer: ALARM: Profile \"Test\" done";
  EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(line), r.err.rfind(line)) << r.err;
}

}  // namespace
