// The command-line modes of the real executable against the simulated
// controller on a pseudo-terminal (the real serial layer on both sides), run
// as a script runs them: no display, no Qt platform plugin. What each mode
// prints and its exit status; the failures a script must tell apart by the
// status alone; --log's rows and its end by signal.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/child_program.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/numbers.h"
#include "support/config_home.h"
#include "support/simulated_port.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ChildProgram;
using testing_support::ChildResult;
using testing_support::Lines;

const int kTestPort = 9;  // the test's own COM number for the simulator's line

class CommandLineModes : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.SeedCompleteStore();
    ASSERT_TRUE(sim_.StartOn(kTestPort));
    sim::ControllerState s = sim_.state();
    s.setValue = 150.0;
    s.processValue = 87.0;
    sim_.setState(s);
  }

  // The mode's arguments, with COM1 (the stored port) on the simulator's line.
  std::vector<std::string> With(std::vector<std::string> args) {
    args.push_back("--port");
    args.push_back("1=" + sim_.path());
    return args;
  }
  ChildResult Run(const std::vector<std::string> &args) {
    return ChildProgram::Run(With(args), work_.Path());
  }

  void SetUnit(bool celsius, bool oneDecimal) {
    sim::ControllerState s = sim_.state();
    s.celsius = celsius;
    s.oneDecimal = oneDecimal;
    sim_.setState(s);
  }

  testing_support::ConfigHome config_;
  testing_support::TempDir work_{"tr-cli-work"};
  testing_support::SimulatedPort sim_;
};

// Each mode's output and status; the controller in °C with one decimal
// unless the case says otherwise.
TEST_F(CommandLineModes, EachModePrintsWhatItReadAndEndsWithZero) {
  struct Case {
    std::vector<std::string> args;
    bool celsius, oneDecimal;
    std::string out;
    double setValueAfter;  // °C the controller holds afterwards
  } cases[] = {
      {{"--read"},
       true,
       true,
       "Set value:     150.0 \xC2\xB0"
       "C\nProcess value:  87.0 \xC2\xB0"
       "C\nType:          TR5120A\n"
       "Status:        OK\nType detail:   K-TC01\n",
       150.0},
      {{"--read"},
       false,
       false,
       "Set value:     302 \xC2\xB0"
       "F\nProcess value: 189 \xC2\xB0"
       "F\nType:          TR5120A\n"
       "Status:        OK\nType detail:   K-TC01\n",
       150.0},
      {{"--set", "200"},
       true,
       true,
       "Set value: 200.0 \xC2\xB0"
       "C\n",
       200.0},
      {{"--set", "302F"},
       true,
       true,
       "Set value: 150.0 \xC2\xB0"
       "C\n",
       150.0},
      {{"--set", "100"},
       false,
       true,
       "Set value: 100.0 \xC2\xB0"
       "F\n",
       37.8},
      {{"--set=45.5c"},
       false,
       true,
       "Set value: 113.9 \xC2\xB0"
       "F\n",
       45.5},
      {{"--set", "25"},
       true,
       false,
       "Set value: 25 \xC2\xB0"
       "C\n",
       25.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    sim_.setSetValue(150.0);
    SetUnit(c.celsius, c.oneDecimal);
    ChildResult r = Run(c.args);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_NEAR(sim_.state().setValue, c.setValueAfter, 1e-6);
  }
  // Nothing was written to the history file, and the settings are as seeded.
  EXPECT_FALSE(std::filesystem::exists(work_.Path() / "hist.dat"));
  EXPECT_EQ(config_.ReadSettings(), testing_support::ConfigHome::CompleteStore());
}

TEST_F(CommandLineModes, JsonReadsBackAsTheControllerShowsIt) {
  struct Case {
    bool celsius, oneDecimal;
    double sv, pv;
    const char *unit;
    int decimals;
  } cases[] = {
      {true, true, 150.0, 87.0, "C", 1},
      {false, true, 302.0, 188.6, "F", 1},
      {false, false, 302.0, 189.0, "F", 0},
  };
  for (const Case &c : cases) {
    SetUnit(c.celsius, c.oneDecimal);
    ChildResult r = Run({"--read", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Lines(r.out).size(), 1u) << r.out;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_DOUBLE_EQ(j.at("sv").get<double>(), c.sv);
    EXPECT_DOUBLE_EQ(j.at("pv").get<double>(), c.pv);
    EXPECT_EQ(j.at("unit"), c.unit);
    EXPECT_EQ(j.at("decimals"), c.decimals);
    EXPECT_EQ(j.at("type"), "TR5120A");
    EXPECT_EQ(j.at("status"), "OK");
    EXPECT_EQ(j.at("detail"), "K-TC01");
    EXPECT_EQ(j.size(), 7u);
  }
}

// Out of range, in the controller's unit or in the one given: refused with
// the range named, and nothing written to the controller.
TEST_F(CommandLineModes, ASetValueOutsideTheRangeIsRefusedAndNothingWritten) {
  struct Case {
    std::string value;
    bool celsius;
    std::string echo;  // the value as the message gives it back
  } cases[] = {{"450.1", true, "--set 450.1C "},
               {"24.9", true, "--set 24.9C "},
               {"76", false, "--set 76F "},
               {"843", false, "--set 843F "},
               {"20C", false, "--set 20C "},
               {"900F", true, "--set 900F "},
               // In plain digits, as typed: never "1e+20C".
               {"99999999999999999999", true, "--set 100000000000000000000C "},
               {"0.00001", true, "--set 0.00001C "}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    SetUnit(c.celsius, true);
    sim_.clearReceivedFrames();
    ChildResult r = Run({"--set", c.value});
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.echo), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("25 to 450 \xC2\xB0"
                         "C (77 to 842 \xC2\xB0"
                         "F)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(sim_.FramesWith("W09"), 0u);
    EXPECT_DOUBLE_EQ(sim_.state().setValue, 150.0);
  }
  // The bounds themselves are accepted.
  EXPECT_EQ(Run({"--set", "450"}).status, 0);
  EXPECT_EQ(Run({"--set", "77F"}).status, 0);
  EXPECT_NEAR(sim_.state().setValue, 25.0, 1e-6);
}

TEST_F(CommandLineModes, BadOptionsGiveTheUsageAndSixtyFour) {
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"--set", "abc"},
                                             {"--set", "150K"},
                                             {"--set", "1,5"},
                                             {"--set"},
                                             {"--read", "--set", "150"},
                                             {"--log", "--count", "0"},
                                             {"--log", "--interval", "0"},
                                             {"--log", "--interval", "1,5"},
                                             {"--read", "--count", "3"},
                                             {"--json"},
                                             {"--read", "--com", "0"},
                                             {"--read", "--bogus"},
                                             {"--log", "--port", "0=/dev/null"},
                                             {"--read", "--mqtt", "mqtt://127.0.0.1:1883"},
                                             {"--log", "--mqtt", ""},
                                             // A mistyped mode, and options without one: the same
                                             // status, never the 2 of a port that cannot be opened.
                                             {"--readd"},
                                             {"--bogus"},
                                             {"--verbose"},
                                             {"--port", "x=/dev/ttyS0"},
                                             // A value must be given when its option is.
                                             {"--log", "--interval", ""},
                                             {"--log", "--count", ""},
                                             {"--log", "--interval="},
                                             {"--read", "--port", "ttyUSB0"},
                                             {"--read", "--port", "/dev/a", "--port", "/dev/b"},
                                             {"--read", "--com", "3", "--port", "COM5"}}) {
    SCOPED_TRACE(args[0] + " " + args.back());
    sim_.clearReceivedFrames();
    ChildResult r = ChildProgram::Run(args, work_.Path());
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage: tr5120-programmer"), std::string::npos) << r.err;
    EXPECT_EQ(sim_.receivedFrames().size(), 0u);
  }
}

// A port that cannot be opened, and a controller that does not answer or
// answers malformed: one line on standard error, nothing on standard output,
// and the status that tells which.
TEST_F(CommandLineModes, FailuresEndWithOneLineAndTheirOwnStatus) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    sim::Fault fault;
    int status;
    std::string text;
  } cases[] = {
      {"silent",
       {"--read"},
       testing_support::MakeFault(sim::FaultKind::Silent),
       3,
       "Timeout error: the controller did not answer."},
      {"silent --log",
       {"--log"},
       testing_support::MakeFault(sim::FaultKind::Silent),
       3,
       "Timeout error: the controller did not answer."},
      {"stray bytes",
       {"--set", "200"},
       testing_support::MakeFault(sim::FaultKind::StrayBytes, 5),
       3,
       "Malformed reply from the controller."},
      {"no carriage return in 50 bytes",
       {"--read", "--json"},
       testing_support::MakeFault(sim::FaultKind::Raw, 0, "%" + std::string(60, '5')),
       3,
       "Malformed reply from the controller."},
      {"odd unit",
       {"--read"},
       testing_support::MakeFault(sim::FaultKind::OddText, 0, "03"),
       3,
       "Could not retrieve some or all of the parameters."},
      // A byte every 2.5 s keeps each byte inside its own time-out; the whole
      // reply's bound ends the read at its fourth second.
      {"a controller that dribbles its reply",
       {"--read"},
       testing_support::MakeFault(sim::FaultKind::Dribble, 0, "", -1, 2.5),
       3,
       "Timeout error: the controller did not answer."},
      {"no device",
       {"--read", "--port", "1=/nonexistent/ttyUSB7"},
       {},
       2,
       "/nonexistent/ttyUSB7): The serial port's device does not exist. No such file or directory."},
      {"no device, --com",
       {"--read", "--com", "7", "--port", "7=/nonexistent/ttyUSB7"},
       {},
       2,
       "cannot open COM7 (/nonexistent/ttyUSB7)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sim_.setFault(c.fault);
    // A case that names its own device does without the simulator's.
    ChildResult r = c.status == 2 ? ChildProgram::Run(c.args, work_.Path()) : Run(c.args);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    sim_.clearFault();
  }
  EXPECT_DOUBLE_EQ(sim_.state().setValue, 150.0);
}

// The desktop program holds its port exclusively (flock + TIOCEXCL): a mode
// started meanwhile says so, names the program that holds it, and leaves the
// line alone.
TEST_F(CommandLineModes, APortHeldByAnotherProgramGivesTwoAndNamesIt) {
  ASSERT_EQ(OpenComConfig(kTestPort, "", 9600, 0, 8, 1, 512, 512), 0);
  sim_.clearReceivedFrames();
  ChildResult r = Run({"--set", "200"});
  CloseCom(kTestPort);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  std::string self;
  std::getline(std::ifstream("/proc/self/comm"), self);
  EXPECT_EQ(r.err, "tr5120-programmer: cannot open COM1 (" + sim_.path() +
                       "): The serial port is in use by another program: " + self + " (process " +
                       std::to_string(getpid()) + ").\n");
  EXPECT_EQ(sim_.receivedFrames().size(), 0u);
  EXPECT_DOUBLE_EQ(sim_.state().setValue, 150.0);
}

// "--log >> file" on a disk that fills up (a file-size limit stands for it):
// the log ends with a message and its own status, not with 0 and not killed
// by the limit's signal; the file keeps whole rows only.
TEST_F(CommandLineModes, ALogToAFullDiskEndsWithAMessageAndItsOwnStatus) {
  const std::string file = (work_.Path() / "pv.csv").string();
  testing_support::WriteFile(file, "");
  const testing_support::OutputFile output{file, 300};
  ChildResult r = ChildProgram::Run(With({"--log", "--interval", "0.1", "--count", "40"}), work_.Path(),
                                    testing_support::RuntimeDir() + "/tr5120-programmer", &output);
  EXPECT_TRUE(r.exited) << "ended by a signal";
  EXPECT_EQ(r.status, 74);
  EXPECT_EQ(r.err, "tr5120-programmer: cannot write to standard output: File too large\n");
  const std::string written = testing_support::ReadFile(file);
  EXPECT_LE(written.size(), 300u);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back(), '\n');
  EXPECT_EQ(written.rfind("time,seconds,sv,pv,unit\n", 0), 0u);
}

// A CSV row: local time with its offset, seconds, SV, PV, unit.
// The time to the millisecond, as the recordings have it.
const std::regex kRow(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d,(\d+\.\d{3}),150\.0,87\.0,C)");

double SecondsOf(const std::string &row) {
  std::smatch m;
  if (!std::regex_match(row, m, kRow)) return NAN;
  double seconds = NAN;
  ParseNumber(m[1].str(), &seconds);
  return seconds;
}

TEST_F(CommandLineModes, LogPrintsAHeaderAndARowAPollPeriod) {
  ChildResult r = Run({"--log", "--count", "3", "--interval", "0.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], "time,seconds,sv,pv,unit");
  double previous = -1;
  for (size_t i = 1; i < lines.size(); ++i) {
    const double seconds = SecondsOf(lines[i]);
    ASSERT_FALSE(std::isnan(seconds)) << lines[i];
    // A row a poll, in the order of the polls. How far apart the polls
    // start is the poll grid's (PollGrid, tested on its own clock); the gaps
    // a real run shows depend on the machine's load, so they are no test's.
    EXPECT_GT(seconds, previous) << r.out;
    previous = seconds;
  }
  EXPECT_FALSE(std::filesystem::exists(work_.Path() / "hist.dat"));
}

// SIGTERM and SIGINT end the log at once with status 0, the output ending on
// a complete row. A slow controller (a reply takes over a second at 75 baud)
// keeps a read waiting when the signal comes: it is not sat out.
TEST_F(CommandLineModes, ASignalEndsTheLogWithCompleteRowsAndZero) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    sim_.setPacing(false);
    ChildProgram p(With({"--log", "--interval", "0.2"}), work_.Path());
    ASSERT_TRUE(p.WaitForOutputLines(3));  // the header and two rows
    sim_.setPacing(true, 75);
    p.Signal(signal);
    ChildResult r = p.Finish(std::chrono::seconds(20));
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "time,seconds,sv,pv,unit");
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], kRow)) << lines[i];
  }
}

// On a machine where the desktop never ran (no settings stored) a mode uses
// the defaults quietly (a script under cron gets no line at every call);
// --verbose says so. Nothing is stored either way.
TEST_F(CommandLineModes, AFirstStartUsesTheDefaultsQuietlyAndStoresNothing) {
  testing_support::ConfigHome fresh;
  ChildResult r = Run({"--read", "--json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ChildResult verbose = Run({"--read", "--json", "--verbose"});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(Lines(verbose.err).size(), 1u) << verbose.err;
  EXPECT_NE(verbose.err.find("defaults"), std::string::npos) << verbose.err;
  EXPECT_EQ(verbose.out, r.out);
  EXPECT_EQ(fresh.ReadSettings().find("[Settings]"), std::string::npos);
}

// "--port PATH", the form most tools take: COM1 on that device, and the run
// uses it whichever port is stored; "--port COMn" names the run's port.
TEST_F(CommandLineModes, APortGivenAsADeviceOrANameIsTheRunsPort) {
  config_.WriteSettings("[Settings]\nCOM=5\nLOGTF=0\nCHRTT=1\nHIST=1\nINTRO=0\n");
  const std::string stored = config_.ReadSettings();
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--read", "--port", sim_.path()},
        std::vector<std::string>{"--read", "--port", "COM7", "--port", "7=" + sim_.path()},
        std::vector<std::string>{"--read", "--com", "4", "--port", sim_.path()}}) {
    SCOPED_TRACE(args[2]);
    ChildResult r = ChildProgram::Run(args, work_.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Set value:     150.0"), std::string::npos) << r.out;
  }
  EXPECT_EQ(config_.ReadSettings(), stored);
}

}  // namespace
