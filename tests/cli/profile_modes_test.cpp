// --check and --run of the real executable, as a script runs them: the plan
// of the example file, bad files and options; a dry run at 60 times the
// speed on the built-in simulated controller; and against the simulator on
// a pseudo-terminal: an end by signal, a kill -9 in the middle of a ramp and
// a restart that takes the run up from the journal, a run held for the
// operator and resumed by SIGUSR1, a controller lost for a while and for
// too long, and the write rate on the line.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/child_program.h"
#include "runtime/system/numbers.h"
#include "support/config_home.h"
#include "support/simulated_port.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ChildProgram;
using testing_support::ChildResult;
using testing_support::Lines;

const int kTestPort = 9;
const std::string kExample = TR_EXAMPLES_DIR "/anneal-450.json";

std::vector<std::string> Fields(const std::string &row) {
  std::vector<std::string> fields;
  std::istringstream in(row);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

double Number(const std::string &text) {
  double v = 0;
  EXPECT_TRUE(ParseNumber(text, &v)) << text;
  return v;
}

struct Row {
  double seconds = 0, sv = 0, pv = 0, target = 0;
  int segment = 0;
  std::string state;
};

// The rows after the header, each checked for its eight fields.
std::vector<Row> Rows(const std::string &out) {
  std::vector<Row> rows;
  const auto lines = Lines(out);
  if (lines.empty()) return rows;
  EXPECT_EQ(lines[0], "time,seconds,sv,pv,unit,segment,target,state");
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto f = Fields(lines[i]);
    EXPECT_EQ(f.size(), 8u) << lines[i];
    if (f.size() != 8) continue;
    rows.push_back({Number(f[1]), Number(f[2]), Number(f[3]), Number(f[6]), std::stoi(f[5]), f[7]});
  }
  return rows;
}

class ProfileModes : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.SeedCompleteStore();
    ASSERT_TRUE(sim_.StartOn(kTestPort));
  }

  // A profile file in the work folder.
  std::string Profile(const std::string &name, const std::string &fields, const std::string &segments) {
    const auto path = work_.Path() / name;
    testing_support::WriteFile(path, R"({"format": "tr5120-profile", "version": 1, "name": "Test", "unit": "C", )" +
                                         fields + R"(, "segments": [)" + segments + "]}");
    return path.string();
  }
  // The run's arguments, with COM1 (the stored port) on the test's simulator.
  std::vector<std::string> OnSim(std::vector<std::string> args) {
    args.push_back("--port");
    args.push_back("1=" + sim_.path());
    return args;
  }
  std::vector<std::filesystem::path> Journals() const {
    std::vector<std::filesystem::path> found;
    if (!std::filesystem::exists(config_.StateFolder())) return found;
    for (const auto &e : std::filesystem::directory_iterator(config_.StateFolder()))
      if (e.path().filename().string().rfind("run-", 0) == 0) found.push_back(e.path());
    return found;
  }
  // A plant that follows its set value in a few seconds, without noise.
  void QuickPlant() {
    sim::PlantModel plant;
    plant.timeConstant = 2;
    plant.noise = 0;
    sim_.setPlant(plant);
  }

  testing_support::ConfigHome config_;
  testing_support::TempDir work_{"tr-profile-work"};
  testing_support::SimulatedPort sim_;
};

TEST_F(ProfileModes, CheckPrintsThePlanOfTheExample) {
  const ChildResult r = ChildProgram::Run({"--check", kExample}, work_.Path());
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Profile \"Anneal 450\": 5 segments, 1 cycle, in \xC2\xB0" "C\n"
            "Start:    at the process value read at the start (planned here from 25.0 \xC2\xB0" "C)\n"
            "Holdback: on soaks, band \xC2\xB1" "5.0 \xC2\xB0" "C\n"
            "Recovery: ramp-back after an outage of up to 1 h 00 min; longer: abort\n"
            "End:      hold the last set value\n"
            "\n"
            "seg  kind       from \xE2\x86\x92 to                 start       end      duration\n"
            "  1  ramp-rate  25.0 \xE2\x86\x92 150.0 \xC2\xB0" "C         0:00:00   0:25:00        25 min  5 \xC2\xB0" "C/min\n"
            "  2  soak       150.0 \xC2\xB0" "C                0:25:00   0:55:00        30 min  open the vent\n"
            "  3  ramp-time  150.0 \xE2\x86\x92 450.0 \xC2\xB0" "C        0:55:00   1:55:00    1 h 00 min\n"
            "  4  step       450.0 \xE2\x86\x92 200.0 \xC2\xB0" "C        1:55:00   1:55:00           0 s\n"
            "  5  soak       200.0 \xC2\xB0" "C                1:55:00   2:05:00        10 min\n"
            "Total: 2 h 05 min (holdback can stretch it)\n");
}

// A file that cannot be used: 65 and its place and reason, and the port is
// never touched.
TEST_F(ProfileModes, ABadFileGivesSixtyFiveAndTheReason) {
  const std::string bad = Profile("bad.json", R"("start": 25)",
                                  R"({"type": "ramp-rate", "target": 150, "rate_per_min": 0})");
  const std::string missing = (work_.Path() / "none.json").string();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--check", bad}, bad + ": segments[0].rate_per_min: must be > 0"},
      {OnSim({"--run", bad}), bad + ": segments[0].rate_per_min: must be > 0"},
      {{"--check", missing}, missing + ": cannot be read: No such file or directory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ChildResult r = ChildProgram::Run(c.args, work_.Path());
    EXPECT_EQ(r.status, 65);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tr5120-programmer: " + c.err + "\n");
  }
  EXPECT_EQ(sim_.receivedFrames().size(), 0u);
}

TEST_F(ProfileModes, BadOptionsGiveSixtyFour) {
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"--run", kExample, "--speed", "60"},  // a real controller's plant keeps its own time
           {"--run", kExample, "--simulate", "--speed", "61"},
           {"--run", kExample, "--simulate", "--speed", "2.5"},
           {"--check", kExample, "--fresh"},
           {"--check", kExample, "--run", kExample},
           {"--run"},
           {"--check", kExample, "--com", "3"}}) {
    SCOPED_TRACE(args.back());
    const ChildResult r = ChildProgram::Run(args, work_.Path());
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage: tr5120-programmer"), std::string::npos) << r.err;
  }
}

// Six minutes of profile in about six seconds: a poll a second, each a
// minute of the run's clock, on the built-in simulated controller whose plant
// keeps the same pace.
TEST_F(ProfileModes, ADryRunAtSixtyTimesTheSpeedRunsToTheEnd) {
  const std::string p = Profile("dry.json", R"("start": "pv", "end": {"action": {"set": 40}})",
                                R"({"type": "ramp-time", "target": 85, "duration_s": 240},
                                   {"type": "soak", "duration_s": 120})");
  const ChildResult r = ChildProgram::Run({"--simulate", "--speed", "60", "--run", p}, work_.Path());
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0) << r.err;
  const auto rows = Rows(r.out);
  ASSERT_GE(rows.size(), 7u) << r.out;
  EXPECT_EQ(rows.front().target, 25.0);
  EXPECT_EQ(rows.front().state, "running");
  EXPECT_EQ(rows.back().state, "done");
  EXPECT_EQ(rows.back().target, 40.0);
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_GT(rows[i].seconds, rows[i - 1].seconds);
    // What the profile asked for at one poll the controller holds at the next.
    EXPECT_NEAR(rows[i].sv, rows[i - 1].target, 0.1 + 1e-6) << i;
    EXPECT_GE(rows[i].segment, rows[i - 1].segment);
  }
  // The simulated plant keeps the pace: a poll into the soak (a minute at
  // 85 °C, three of its time constants) PV is there.
  bool firstOfSoak = true;
  for (const Row &row : rows) {
    if (row.segment != 2) continue;
    if (!firstOfSoak) {
      EXPECT_NEAR(row.pv, 85, 3) << row.seconds;
    }
    firstOfSoak = false;
  }
  EXPECT_NE(r.err.find("Profile \"Test\" started at 25.0 \xC2\xB0" "C: 2 segments"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Profile \"Test\" done: set value 40.0 \xC2\xB0" "C"), std::string::npos) << r.err;
  EXPECT_TRUE(Journals().empty());
}

TEST_F(ProfileModes, ASignalAbortsTheRunWithWholeRowsAndZero) {
  const std::string p =
      Profile("long.json", R"("start": 25)", R"({"type": "ramp-rate", "target": 400, "rate_per_min": 1})");
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    ChildProgram child(OnSim({"--run", p}), work_.Path());
    ASSERT_TRUE(child.WaitForOutputLines(3));
    EXPECT_EQ(Journals().size(), 1u);
    child.Signal(signal);
    const ChildResult r = child.Finish();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_GE(Rows(r.out).size(), 2u);
    EXPECT_NE(r.err.find("Profile \"Test\" aborted by a signal; the set value stays"), std::string::npos) << r.err;
    EXPECT_TRUE(Journals().empty());
  }
}

// kill -9 in the middle of a ramp: the journal stays; the run started again
// on the same file goes on where it was (recovery "continue"), not from the
// start. --fresh starts it over.
TEST_F(ProfileModes, AKilledRunIsTakenUpFromItsJournal) {
  QuickPlant();
  const std::string p = Profile("ramp.json", R"("start": 25, "recovery": {"policy": "continue", "max_outage_s": 600})",
                                R"({"type": "ramp-rate", "target": 225, "rate_per_min": 60})");
  double lastTarget = 0;
  {
    ChildProgram first(OnSim({"--run", p}), work_.Path());
    ASSERT_TRUE(first.WaitForOutputLines(6));
    first.Signal(SIGKILL);
    const ChildResult r = first.Finish();
    EXPECT_FALSE(r.exited);
    const auto rows = Rows(r.out.substr(0, r.out.rfind('\n') + 1));
    ASSERT_GE(rows.size(), 5u);
    lastTarget = rows.back().target;
    EXPECT_GT(lastTarget, 28);
  }
  ASSERT_EQ(Journals().size(), 1u);
  const std::string journal = testing_support::ReadFile(Journals()[0]);
  EXPECT_NE(journal.find("\"profile\": \"" + std::filesystem::canonical(p).string() + "\""), std::string::npos)
      << journal;
  {
    ChildProgram second(OnSim({"--run", p}), work_.Path());
    ASSERT_TRUE(second.WaitForOutputLines(3));
    second.Signal(SIGINT);
    const ChildResult r = second.Finish();
    EXPECT_EQ(r.status, 0);
    const auto rows = Rows(r.out);
    ASSERT_GE(rows.size(), 2u);
    // Where the first run stood (it may have journaled one poll more than it printed).
    EXPECT_GE(rows.front().target, lastTarget - 0.05);
    EXPECT_LE(rows.front().target, lastTarget + 2.5);
    EXPECT_EQ(rows.front().state, "running");
    EXPECT_NE(r.err.find("Profile recovered after an outage of"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(continue): going on at"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("started at"), std::string::npos) << r.err;
  }
  {
    // Killed again, then started afresh.
    ChildProgram third(OnSim({"--run", p}), work_.Path());
    ASSERT_TRUE(third.WaitForOutputLines(2));
    third.Signal(SIGKILL);
    third.Finish();
    ASSERT_EQ(Journals().size(), 1u);
    ChildProgram fresh(OnSim({"--run", p, "--fresh"}), work_.Path());
    ASSERT_TRUE(fresh.WaitForOutputLines(2));
    fresh.Signal(SIGINT);
    const ChildResult r = fresh.Finish();
    EXPECT_EQ(Rows(r.out).front().target, 25.0);
    EXPECT_NE(r.err.find("Profile \"Test\" started at 25.0"), std::string::npos) << r.err;
  }
}

// Recovery "hold": the restarted run waits for the operator, and SIGUSR1 is
// his word to go on.
TEST_F(ProfileModes, ARunHeldForTheOperatorGoesOnAtSigusr1) {
  QuickPlant();
  const std::string p = Profile("hold.json", R"("start": 25, "recovery": {"policy": "hold", "max_outage_s": 600})",
                                R"({"type": "ramp-rate", "target": 225, "rate_per_min": 60})");
  {
    ChildProgram first(OnSim({"--run", p}), work_.Path());
    ASSERT_TRUE(first.WaitForOutputLines(4));
    first.Signal(SIGKILL);
    first.Finish();
  }
  ChildProgram second(OnSim({"--run", p}), work_.Path());
  ASSERT_TRUE(second.WaitForOutputLines(3));
  second.Signal(SIGUSR1);
  ASSERT_TRUE(second.WaitForOutputLines(6));
  second.Signal(SIGINT);
  const ChildResult r = second.Finish();
  EXPECT_EQ(r.status, 0);
  const auto rows = Rows(r.out);
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0].state, "paused");
  EXPECT_EQ(rows[1].state, "paused");
  EXPECT_EQ(rows[1].target, rows[0].target);
  EXPECT_EQ(rows.back().state, "running");
  EXPECT_GT(rows.back().target, rows[0].target);
  EXPECT_NE(r.err.find("the run holds for the operator: kill -USR1 "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Profile resumed at"), std::string::npos) << r.err;
}

// A controller that stops answering: the run waits as its recovery allows
// and goes on when it answers again; lost for longer, the run is aborted and
// the mode ends with 3.
TEST_F(ProfileModes, ALostControllerIsWaitedForOrEndsTheRunWithThree) {
  QuickPlant();
  {
    SCOPED_TRACE("back in time");
    const std::string p = Profile("back.json", R"("start": 25, "recovery": {"policy": "continue", "max_outage_s": 600})",
                                  R"({"type": "ramp-rate", "target": 225, "rate_per_min": 6})");
    ChildProgram child(OnSim({"--run", p}), work_.Path());
    ASSERT_TRUE(child.WaitForOutputLines(3));
    sim_.SetFault(sim::FaultKind::Silent, 0, "", 1);  // one frame unanswered
    ASSERT_TRUE(child.WaitForOutputLines(6));
    child.Signal(SIGINT);
    const ChildResult r = child.Finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Timeout error: the controller did not answer."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Profile waits for the controller"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Profile recovered after an outage of"), std::string::npos) << r.err;
    for (const Row &row : Rows(r.out)) EXPECT_EQ(row.state, "running");
    sim_.clearFault();
  }
  {
    SCOPED_TRACE("lost for too long");
    const std::string p = Profile("lost.json", R"("start": 25, "recovery": {"policy": "continue", "max_outage_s": 2})",
                                  R"({"type": "ramp-rate", "target": 225, "rate_per_min": 6})");
    ChildProgram child(OnSim({"--run", p}), work_.Path());
    ASSERT_TRUE(child.WaitForOutputLines(3));
    sim_.SetFault(sim::FaultKind::Silent);
    const ChildResult r = child.Finish();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("aborted because the controller was lost for longer than its recovery allows"),
              std::string::npos)
        << r.err;
    // The error once, as the line the mode ends with.
    const std::string line = "tr5120-programmer: COM1 (" + sim_.path() + "): Timeout error";
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(line), r.err.rfind(line)) << r.err;
    EXPECT_TRUE(Journals().empty());
    sim_.clearFault();
  }
}

// [Profiles] WriteInterval on the line: a ramp that changes the set value at
// every poll is written at most once a poll, and no more often than the
// interval.
TEST_F(ProfileModes, TheLineCarriesAtMostOneWriteAPollAndHonoursWriteInterval) {
  const std::string p =
      Profile("fast.json", R"("start": 25)", R"({"type": "ramp-rate", "target": 425, "rate_per_min": 60})");
  for (int interval : {0, 3}) {
    SCOPED_TRACE(interval);
    config_.WriteSettings(testing_support::ConfigHome::CompleteStore() +
                          "[Profiles]\nWriteInterval=" + std::to_string(interval) + "\n");
    sim_.clearReceivedFrames();
    ChildProgram child(OnSim({"--run", p}), work_.Path());
    ASSERT_TRUE(child.WaitForOutputLines(9));
    child.Signal(SIGINT);
    const ChildResult r = child.Finish();
    const size_t polls = Rows(r.out).size();
    const size_t writes = sim_.FramesWith("W09");
    ASSERT_GE(polls, 8u);
    EXPECT_LE(writes, polls);  // the first poll asks for what the controller holds
    if (interval == 0) {
      EXPECT_GE(writes + 2, polls);
    }
    if (interval == 3) {
      EXPECT_GE(writes, 1u);
      EXPECT_LE(writes, polls / 3 + 1);
    }
  }
}

}  // namespace
