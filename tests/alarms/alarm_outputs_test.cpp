// What an alarm raised does: a history entry at its level (a reached set
// point lights DONE), the alarm sound, every consumer, and the command of the
// settings, a real child process given each argument untouched (shell
// metacharacters and all) and the event's JSON on its standard input.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "alarms/alarms.h"
#include "runtime/system/child_process.h"
#include "runtime/system/sound.h"
#include "support/fresh_process.h"
#include "support/program_reads.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

Reading At(double t, double sv, double pv) {
  Reading r;
  r.time = t;
  r.wallTime = std::chrono::system_clock::now();
  r.setValue = static_cast<float>(sv);
  r.processValue = static_cast<float>(pv);
  r.run = 1;
  return r;
}

class AlarmOutputsTest : public testing_support::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    RegisterProgramCallbacks();
    ASSERT_TRUE(testing_support::LoadMainWindows());
  }
  // A program of the test's own that writes each argument it got, NUL after
  // each, to args and its standard input to stdin, in `dir`.
  std::string Recorder() {
    const std::filesystem::path script = dir_.Path() / "record alarm";
    testing_support::WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" +
                                           (dir_.Path() / "args").string() + "\"\ncat > \"" +
                                           (dir_.Path() / "stdin").string() + "\"\n");
    chmod(script.c_str(), 0755);
    return script.string();
  }
  TempDir dir_{"tr-alarm-command"};
};

TEST_F(AlarmOutputsTest, ARaisedAlarmIsLoggedSoundsAndReachesEveryConsumer) {
  std::vector<std::string> seen;
  AddAlarmConsumer([&](const AlarmEvent &e) { seen.push_back(AlarmEventJson(e)); });
  AlarmOutputs outputs;
  outputs.command = false;
  StartAlarms(outputs);
  const int sounds = SoundPlayRequests();
  for (int t = 0; t <= 60; ++t) AlarmsOnReading(At(t, 150, 149.5));
  EXPECT_EQ(SoundPlayRequests(), sounds + 1);
  const auto entries = testing_support::HistoryEntriesWith("Set point reached");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("DONE: Set point reached"), std::string::npos) << entries[0];
  int done = 0;
  GetCtrlVal(appContext.historyPanel, HISTPANEL_DONE_LED, &done);
  EXPECT_EQ(done, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(seen[0])["kind"], "reached");

  // Acknowledged: logged, and the notice leaves the active list.
  ASSERT_EQ(ActiveAlarms().size(), 1u);
  AcknowledgeAlarms();
  EXPECT_TRUE(ActiveAlarms().empty());
  EXPECT_TRUE(testing_support::HistoryHas("Alarm acknowledged: Set point reached"));
  // With the sound off in the settings, silence.
  AlarmSettings quiet = CurrentAlarmSettings();
  quiet.sound = false;
  quiet.highOn = true;
  quiet.highLimit = {300, true};
  ApplyAlarmSettings(quiet);
  AlarmsOnReading(At(61, 150, 310));
  EXPECT_EQ(SoundPlayRequests(), sounds + 1);
  EXPECT_TRUE(testing_support::HistoryHas("ERR : ALARM: PV above the high limit 300.0 °C: 310.0 °C"));
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(AlarmOutputsTest, TheCommandGetsEachArgumentUntouchedAndTheJsonOnItsInput) {
  const std::vector<std::string> args = {
      "$(touch pwned)", "; touch pwned2 #", "`touch pwned3` | > out < in && || * ? [a] ~ 'q' \"qq\" \\", "",
      "two  blanks", "line\nbreak"};
  AlarmSettings s;
  s.highOn = true;
  s.highLimit = {300, true};
  s.command = {Recorder()};
  s.command.insert(s.command.end(), args.begin(), args.end());
  ApplyAlarmSettings(s);
  std::vector<std::string> failures;
  AlarmOutputs outputs;
  outputs.commandFailed = [&](const std::string &line) { failures.push_back(line); };
  testing_support::WorkIn here(dir_.Path());
  StartAlarms(outputs);
  AlarmsOnReading(At(0, 150, 305));
  ASSERT_TRUE(WaitForAlarmCommands(30));
  EXPECT_TRUE(failures.empty()) << failures[0];
  std::string expected;
  for (const std::string &a : args) expected += a + '\0';
  EXPECT_EQ(testing_support::ReadFile(dir_.Path() / "args"), expected);
  const nlohmann::json j = nlohmann::json::parse(testing_support::ReadFile(dir_.Path() / "stdin"));
  EXPECT_EQ(j["kind"], "high");
  EXPECT_EQ(j["event"], "raised");
  EXPECT_EQ(j["pv"], 305.0);
  for (const char *trace : {"pwned", "pwned2", "pwned3", "out"})
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / trace)) << trace;
}

// A command that cannot start or fails is told, with why; nothing waits.
TEST_F(AlarmOutputsTest, ACommandThatFailsIsToldWithWhy) {
  const struct {
    std::vector<std::string> argv;
    std::string why;
  } cases[] = {
      {{"/nonexistent/tr5120-alarm"}, "cannot start /nonexistent/tr5120-alarm: No such file or directory"},
      {{"/bin/sh", "-c", "exit 3"}, "exited with status 3"},
      {{"/bin/sh", "-c", "kill -9 $$"}, "ended by signal 9"},
      {{"/bin/true"}, ""},
  };
  for (const auto &c : cases) {
    std::promise<std::string> result;
    rt::StartProgram(c.argv, "{}\n", [&](const std::string &why) { result.set_value(why); });
    auto got = result.get_future();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(got.get(), c.why);
  }
  // Through the alarms: the failure reaches the history.
  AlarmSettings s;
  s.highOn = true;
  s.highLimit = {300, true};
  s.command = {"/nonexistent/tr5120-alarm"};
  ApplyAlarmSettings(s);
  StartAlarms(AlarmOutputs{});
  AlarmsOnReading(At(0, 150, 305));
  ASSERT_TRUE(WaitForAlarmCommands(30));
  EXPECT_TRUE(testing_support::HistoryHas(
      "WARN: Alarm command /nonexistent/tr5120-alarm: cannot start /nonexistent/tr5120-alarm"));
}

}  // namespace
