// Recovery after an outage: a table of outage lengths and policies on the
// engine; the journal (its text, its place in the state folder, kept while
// the run goes on and removed at its end); a restart that takes the run up
// from the journal, with the outage on the wall clock (times --speed); a
// lost controller that comes back, or stays away too long.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "profile_fixture.h"
#include "profiles/profile_journal.h"
#include "profiles/profile_run.h"
#include "support/config_home.h"

namespace {

using profile_testing::EngineDrive;
using profile_testing::Json;
using profile_testing::Parse;

// 25 → 225 °C at 10 °C/min (1200 s), then 600 s at 225 °C.
std::string Profile600(const char *policy, double maxOutage = 600) {
  return Json(std::string(R"("start": 25, "recovery": {"policy": ")") + policy + R"(", "max_outage_s": )" +
                  std::to_string(maxOutage) + "}",
              R"({"type": "ramp-rate", "target": 225, "rate_per_min": 10}, {"type": "soak", "duration_s": 600})");
}

TEST(ProfileRecovery, TheOutageAndThePolicyDecide) {
  const struct {
    const char *policy;
    double at;       // where the run stood when it stopped: seconds after its start
    double outage;   // seconds
    double pv;       // °C when it came back
    ProfileRunState state;
    bool rampBack;
    double now, later, muchLater;  // °C asked for at once, 60 s and 450 s after the return
  } cases[] = {
      // In the ramp, at 125 °C; the furnace cooled to 60 °C meanwhile.
      {"continue", 600, 0, 60, PROFILE_RUNNING, false, 125, 135, 200},
      {"continue", 600, 300, 60, PROFILE_RUNNING, false, 125, 135, 200},
      {"ramp-back", 600, 300, 60, PROFILE_RUNNING, true, 60, 70, 135},  // back at 125 after 390 s
      {"ramp-back", 600, 600, 60, PROFILE_RUNNING, true, 60, 70, 135},  // the longest outage allowed
      {"ramp-back", 600, 300, 125, PROFILE_RUNNING, false, 125, 135, 200},  // PV where it stood: no ramp back
      {"hold", 600, 300, 60, PROFILE_PAUSED, false, 125, 125, 125},
      {"abort", 600, 300, 60, PROFILE_ABORTED, false, 125, 125, 125},
      {"abort", 600, 0, 60, PROFILE_ABORTED, false, 125, 125, 125},
      {"continue", 600, 601, 60, PROFILE_ABORTED, false, 125, 125, 125},
      {"ramp-back", 600, 601, 60, PROFILE_ABORTED, false, 125, 125, 125},
      {"hold", 600, 3600, 60, PROFILE_ABORTED, false, 125, 125, 125},
      // In the soak, at 225 °C: the ramp back takes the rate of the ramp before it.
      {"ramp-back", 1500, 300, 200, PROFILE_RUNNING, true, 200, 210, 225},
      {"continue", 1500, 300, 200, PROFILE_RUNNING, false, 225, 225, 225},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.policy) + " at " + std::to_string(c.at) + " s after " + std::to_string(c.outage) +
                 " s, PV " + std::to_string(c.pv));
    EngineDrive before(Profile600(c.policy));
    before.Start();
    before.RunFor(c.at);
    const ProfilePosition stood = before.engine.Position();

    EngineDrive after(Profile600(c.policy));
    after.time = 10000;  // another process: its clock started elsewhere
    after.plant.pv = c.pv;
    after.engine.Recover(stood, false, after.Now(), c.outage);
    after.Record();
    const ProfileStatus s = after.engine.Status();
    EXPECT_EQ(s.state, c.state);
    EXPECT_NEAR(s.setPoint, c.now, 1e-9);
    EXPECT_EQ(s.rampingBack, c.rampBack);
    after.RunFor(60);
    EXPECT_NEAR(after.engine.Status().setPoint, c.later, 1e-6);
    after.RunFor(390);
    EXPECT_NEAR(after.engine.Status().setPoint, c.muchLater, 1e-6);
    ASSERT_FALSE(after.events.empty());
    const ProfileEventKind told = c.state == PROFILE_ABORTED ? PROFILE_EVENT_ABORTED : PROFILE_EVENT_RECOVERED;
    EXPECT_EQ(after.Count(told), 1u);
  }
}

TEST(ProfileRecovery, TheEventsSayWhatHappened) {
  EngineDrive before(Profile600("ramp-back"));
  before.Start();
  before.RunFor(600);
  EngineDrive after(Profile600("ramp-back"));
  after.plant.pv = 60;
  after.engine.Recover(before.engine.Position(), false, after.Now(), 754);
  ASSERT_EQ(after.engine.TakeEvents().back().text,
            "Profile \"test\" aborted after an outage of 12 min 34 s, longer than the 10 min its recovery allows; "
            "the set value stays 125.0 \xC2\xB0" "C");
  EngineDrive again(Profile600("ramp-back"));
  again.plant.pv = 60;
  again.engine.Recover(before.engine.Position(), false, again.Now(), 125);
  EXPECT_EQ(again.engine.TakeEvents().back().text,
            "Profile recovered after an outage of 2 min 05 s (ramp-back): from 60.0 \xC2\xB0" "C back to 125.0 "
            "\xC2\xB0" "C at 10.0 \xC2\xB0" "C/min");
}

TEST(ProfileJournal, ItsTextReadsBackAndItLivesInTheStateFolder) {
  testing_support::ConfigHome home;
  ProfileJournal j;
  j.profilePath = "/home/op/anneal.json";
  j.profileHash = "0123456789abcdef";
  j.profileName = "Anneal";
  j.position.cycle = 2;
  j.position.segment = 3;
  j.position.elapsed = 754.25;
  j.position.from = 150.5;
  j.position.rampingBack = true;
  j.position.rampFrom = 60;
  j.position.rampTo = 125;
  j.position.rampRate = 1.0 / 6;
  j.position.rampElapsed = 12;
  j.paused = true;
  j.runTime = 3304.5;
  j.written = true;
  j.lastWrittenC = 212.3;
  j.wallTime = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797426207123));
  j.speed = 60;
  ProfileJournal back;
  std::string error;
  ASSERT_TRUE(ParseJournal(JournalText(j), &back, &error)) << error;
  EXPECT_EQ(JournalText(back), JournalText(j));
  EXPECT_EQ(back.wallTime, j.wallTime);
  EXPECT_EQ(back.position.rampRate, j.position.rampRate);

  const std::string path = JournalPathFor(j.profilePath);
  EXPECT_EQ(std::filesystem::path(path).parent_path(), home.StateFolder());
  EXPECT_NE(path, JournalPathFor("/home/op/other.json"));
  ASSERT_EQ(WriteJournal(path, j), 0);
  ASSERT_EQ(ReadJournal(path, &back, &error), 0) << error;
  EXPECT_EQ(back.position.elapsed, 754.25);
  EXPECT_EQ(RemoveJournal(path), 0);
  EXPECT_EQ(ReadJournal(path, &back, &error), ENOENT);
  EXPECT_EQ(RemoveJournal(path), 0);  // none: nothing to do

  testing_support::WriteFile(path, "{\"format\": \"something else\"}");
  EXPECT_EQ(ReadJournal(path, &back, &error), EINVAL);
  EXPECT_EQ(error, "format: not a profile journal");
}

// A run on the real journal: kept while the run goes on, gone at its end; a
// second run on the same file takes it up, with the outage on the wall clock.
class ProfileRunJournal : public ::testing::Test {
 protected:
  struct Written {
    double time;
    float celsius;
  };
  std::unique_ptr<ProfileRun> MakeRun(const std::string &json, double speed = 1) {
    ProfileRunSetup setup;
    setup.profilePath = "/profiles/test.json";
    setup.profileHash = "feedfacecafebeef";
    setup.speed = speed;
    setup.writeInterval = 0;
    setup.write = [this](float celsius) {
      writes_.push_back({clock_, celsius});
      return true;
    };
    return std::make_unique<ProfileRun>(Parse(json), setup);
  }
  Reading At(double time, double pv, double wallSeconds) {
    clock_ = time;
    Reading r;
    r.time = time;
    r.processValue = static_cast<float>(pv);
    r.setValue = writes_.empty() ? 25.0f : writes_.back().celsius;
    r.wallTime = std::chrono::system_clock::time_point(std::chrono::seconds(1800000000)) +
                 std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(wallSeconds));
    return r;
  }
  bool JournalThere(const ProfileRun &run) { return std::filesystem::exists(run.JournalPath()); }

  testing_support::ConfigHome home_;
  double clock_ = 0;
  std::vector<Written> writes_;
};

TEST_F(ProfileRunJournal, IsKeptWhileTheRunGoesOnAndRemovedAtItsEnd) {
  auto run = MakeRun(Profile600("continue"));
  // Polls 10 s apart: every one replaces the journal, and each replacement
  // waits for the disk.
  run->Start(At(0, 25, 0));
  for (int t = 10; t <= 600; t += 10) run->OnReading(At(t, 25 + t / 6.0, t));
  ASSERT_TRUE(JournalThere(*run));
  ProfileJournal j;
  std::string error;
  ASSERT_EQ(ReadJournal(run->JournalPath(), &j, &error), 0) << error;
  EXPECT_EQ(j.profileHash, "feedfacecafebeef");
  EXPECT_EQ(j.position.segment, 0);
  EXPECT_EQ(j.position.elapsed, 600);
  EXPECT_EQ(j.lastWrittenC, 125.0f);
  for (int t = 610; t <= 1800 && !run->Finished(); t += 10) run->OnReading(At(t, 225, t));
  EXPECT_TRUE(run->Finished());
  EXPECT_FALSE(JournalThere(*run));

  auto aborted = MakeRun(Profile600("continue"));
  aborted->Start(At(0, 25, 0));
  aborted->OnReading(At(1, 25, 1));
  ASSERT_TRUE(JournalThere(*aborted));
  aborted->Abort(1, "by a signal");
  EXPECT_FALSE(JournalThere(*aborted));
}

TEST_F(ProfileRunJournal, ASecondRunTakesUpTheFirstAfterTheOutageOnTheWallClock) {
  const struct {
    double speed, gap;  // wall seconds between the last journal write and the restart
    ProfileRunState state;
  } cases[] = {{1, 300, PROFILE_RUNNING}, {1, 700, PROFILE_ABORTED}, {60, 5, PROFILE_RUNNING},
               {60, 11, PROFILE_ABORTED}, {1, -3600, PROFILE_RUNNING}};  // a clock set back is no outage
  for (const auto &c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + ", " + std::to_string(c.gap) + " s");
    writes_.clear();
    auto first = MakeRun(Profile600("continue"), c.speed);
    first->Start(At(0, 25, 0));
    first->OnReading(At(300, 25, 300 / c.speed));
    first->OnReading(At(600, 25, 600 / c.speed));
    first.reset();  // the program ends without a word (a kill)
    ProfileJournal j;
    std::string error;
    ASSERT_EQ(ReadJournal(JournalPathFor("/profiles/test.json"), &j, &error), 0) << error;
    auto second = MakeRun(Profile600("continue"), c.speed);
    second->Recover(j, At(0, 100, 600 / c.speed + c.gap));
    EXPECT_EQ(second->Engine().Status().state, c.state);
    EXPECT_NEAR(second->Engine().Status().setPoint, 125, 1e-9);
    if (c.state == PROFILE_RUNNING) {
      second->OnReading(At(60, 125, 600 / c.speed + c.gap + 60 / c.speed));
      EXPECT_NEAR(second->Engine().Status().setPoint, 135, 1e-9);
      EXPECT_TRUE(JournalThere(*second));
    } else {
      EXPECT_FALSE(JournalThere(*second));
    }
    RemoveJournal(JournalPathFor("/profiles/test.json"));
  }
}

// The controller does not answer for a while: the run waits as its recovery
// allows, then goes on by the policy; or it is lost for too long.
TEST_F(ProfileRunJournal, ALostControllerIsWaitedForAsTheRecoveryAllows) {
  auto run = MakeRun(Profile600("continue", 120));
  run->Start(At(0, 25, 0));
  run->OnReading(At(600, 125, 600));
  for (int t = 601; t <= 700; t += 3) {
    run->OnPollFailed(t);
    EXPECT_FALSE(run->LostBeyondPolicy(t));
  }
  EXPECT_TRUE(run->LinkLost());
  EXPECT_TRUE(run->LostBeyondPolicy(721));
  run->OnReading(At(703, 125, 703));
  EXPECT_FALSE(run->LinkLost());
  EXPECT_NEAR(run->Engine().Status().setPoint, 125, 1e-9);  // the outage was not run through
  std::vector<std::string> texts;
  for (const auto &e : run->TakeEvents()) texts.push_back(e.text);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2],
            "Profile waits for the controller: its recovery (continue) allows an outage of up to 2 min");
  EXPECT_EQ(texts.back(), "Profile recovered after an outage of 1 min 43 s (continue): going on at 125.0 \xC2\xB0" "C");

  auto strict = MakeRun(Profile600("abort"));
  strict->Start(At(0, 25, 0));
  strict->OnPollFailed(1);
  EXPECT_TRUE(strict->LostBeyondPolicy(1));
}

}  // namespace
