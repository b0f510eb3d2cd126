// Profiles in the main window: Run drives the simulated controller through
// the profile, the run view follows it, the operator holds, advances and
// aborts it, STOP asks first, the set-value controls stay dimmed, and a run
// the program's end interrupted is offered for resuming.
#include <chrono>
#include <cstdint>
#include <filesystem>

#include "profile_window/profile_window_fixture.h"

namespace profile_window_test {
namespace {

TEST_F(ProfileWindowTest, RunDrivesTheControllerToDoneWithHistoryEntries) {
  StartUp();
  const std::string file = Write("short.json", kShortProfile);
  ASSERT_TRUE(OpenProfileFile(file));
  EXPECT_TRUE(testing_support::Visible(appContext.mainPanel, MAINPANEL_PROFILE_STATE));
  EXPECT_EQ(StateWord(), "READY");
  EXPECT_EQ(Text(appContext.mainPanel, MAINPANEL_PROFILE_NAME), "Profile: Short");

  // Ctrl+R: Run starts monitoring; the first reading starts the profile and
  // its step is written at once.
  ASSERT_EQ(headless::PressShortcut(appContext.mainPanel, VAL_MENUKEY_MODIFIER + 'R'), 0);
  ASSERT_EQ(appContext.monitorState.load(), MONITOR_RUNNING);
  EXPECT_EQ(StateWord(), "RUN");
  EXPECT_EQ(Text(appContext.mainPanel, MAINPANEL_PROFILE_SEGMENT).rfind("Segment 2 of 3: soak at 60.0 °C", 0), 0u)
      << Text(appContext.mainPanel, MAINPANEL_PROFILE_SEGMENT);
  EXPECT_GE(FramesWith("W09"), 2u);  // GO's write, then the profile's 60.0
  EXPECT_NEAR(appContext.setValue.load(), 60.0f, 0.01f);
  EXPECT_NE(Text(appContext.mainPanel, MAINPANEL_PROFILE_TIMES).find("Profile left 3 s"), std::string::npos)
      << Text(appContext.mainPanel, MAINPANEL_PROFILE_TIMES);
  // While it drives the set value nothing else may choose one.
  for (int id : {MAINPANEL_SV_KNOB, MAINPANEL_SV_ENTRY, MAINPANEL_FINE_UP, MAINPANEL_PRESET_1})
    EXPECT_TRUE(Dimmed(id)) << id;

  ASSERT_TRUE(AdvanceUntil([] { return CurrentProfileStatus().state == PROFILE_DONE; }));
  EXPECT_EQ(StateWord(), "DONE");
  EXPECT_NEAR(appContext.setValue.load(), 40.0f, 0.01f);
  EXPECT_TRUE(HistoryHas("Profile \"Short\" started"));
  EXPECT_TRUE(HistoryHas("Profile segment 3 of 3"));
  EXPECT_TRUE(HistoryHas("Profile \"Short\" done"));
  // Done with "hold": monitoring goes on, and STOP no longer asks.
  EXPECT_EQ(appContext.monitorState.load(), MONITOR_RUNNING);
  headless::ClearPopups();
  ASSERT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_GO), 0);
  EXPECT_TRUE(headless::Popups().empty());
  ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  ExpectGoLook();
  // The run left no journal: a finished run is nothing to resume.
  EXPECT_FALSE(std::filesystem::exists(JournalPathFor(std::filesystem::absolute(file).string())));
}

TEST_F(ProfileWindowTest, StopDuringAProfileAsksAndNoKeepsIt) {
  StartUp();
  ASSERT_TRUE(OpenProfileFile(Write("long.json", kLongProfile)));
  RunOpenProfile();
  ASSERT_EQ(StateWord(), "RUN");

  headless::ScriptPopupAnswer(2);  // No
  ASSERT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_GO), 0);
  ASSERT_EQ(PopupLines().size(), 1u);
  EXPECT_EQ(headless::Popups().back().request.message, "Abort the profile?");
  EXPECT_EQ(appContext.monitorState.load(), MONITOR_RUNNING);
  EXPECT_EQ(StateWord(), "RUN");
  EXPECT_TRUE(Dimmed(MAINPANEL_SV_KNOB));

  headless::ScriptPopupAnswer(1);  // Yes
  ASSERT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_GO), 0);
  EXPECT_EQ(StateWord(), "ABORTED");
  EXPECT_EQ(appContext.monitorState.load(), MONITOR_READY);
  EXPECT_TRUE(HistoryHas("Profile \"Long\" aborted by the operator"));
  ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  // The controls are the operator's again.
  ExpectGoLook();
}

TEST_F(ProfileWindowTest, HoldResumeAdvanceAndAbortFromButtonsAndShortcuts) {
  StartUp();
  ASSERT_TRUE(OpenProfileFile(Write("long.json", kLongProfile)));
  RunOpenProfile();
  ASSERT_EQ(CurrentProfileStatus().segment, 1);

  const int panel = appContext.mainPanel;
  ASSERT_EQ(headless::Commit(panel, MAINPANEL_PROFILE_HOLD), 0);
  EXPECT_EQ(StateWord(), "PAUSED");
  EXPECT_EQ(Label(MAINPANEL_PROFILE_HOLD), "Resume");
  EXPECT_TRUE(HistoryHas("Profile paused by the operator"));
  ASSERT_EQ(headless::PressShortcut(panel, VAL_MENUKEY_MODIFIER + 'H'), 0);
  EXPECT_EQ(StateWord(), "RUN");
  EXPECT_EQ(Label(MAINPANEL_PROFILE_HOLD), "Hold");

  ASSERT_EQ(headless::PressShortcut(panel, VAL_MENUKEY_MODIFIER + 'D'), 0);
  EXPECT_TRUE(HistoryHas("Profile advanced by the operator from segment 2"));
  // The step to 30 comes with the next poll.
  ASSERT_TRUE(AdvanceUntil([] { return appContext.setValue.load() < 30.5f; }));

  headless::ScriptPopupAnswer(2);
  ASSERT_EQ(headless::Commit(panel, MAINPANEL_PROFILE_ABORT), 0);
  EXPECT_NE(StateWord(), "ABORTED");
  headless::ScriptPopupAnswer(1);
  ASSERT_EQ(headless::PressShortcut(panel, VAL_MENUKEY_MODIFIER + 'B'), 0);
  EXPECT_EQ(StateWord(), "ABORTED");
  // Aborted, monitoring goes on with the last set value; the controls are free.
  EXPECT_EQ(appContext.monitorState.load(), MONITOR_RUNNING);
  EXPECT_TRUE(Dimmed(MAINPANEL_PROFILE_HOLD));
}

TEST_F(ProfileWindowTest, ALostControllerKeepsTheSetValueControlsDimmedUntilTheProfileEnds) {
  StartUp();
  ASSERT_TRUE(OpenProfileFile(Write("long.json", kLongProfile)));
  RunOpenProfile();
  ASSERT_EQ(StateWord(), "RUN");
  // The controller stops answering: monitoring ends with its popup, the
  // profile still owns the set value.
  Fault(sim::FaultKind::Silent);
  ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }, std::chrono::seconds(30)));
  EXPECT_EQ(appContext.monitorState.load(), MONITOR_READY);
  EXPECT_FALSE(Dimmed(MAINPANEL_GO));
  for (int id : {MAINPANEL_SV_KNOB, MAINPANEL_SV_ENTRY, MAINPANEL_FINE_UP, MAINPANEL_PRESET_1})
    EXPECT_TRUE(Dimmed(id)) << id;
  // Aborted, they are the operator's again.
  headless::ScriptPopupAnswer(1);
  ASSERT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_PROFILE_ABORT), 0);
  EXPECT_EQ(StateWord(), "ABORTED");
  for (int id : {MAINPANEL_SV_KNOB, MAINPANEL_SV_ENTRY, MAINPANEL_FINE_UP, MAINPANEL_PRESET_1})
    EXPECT_FALSE(Dimmed(id)) << id;
  sim_.clearFault();
}

TEST_F(ProfileWindowTest, HoldbackShowsHeld) {
  StartUp();
  // A band of 0.5 °C around a step the plant needs a while to reach.
  ASSERT_TRUE(OpenProfileFile(Write("held.json", R"({ "format": "tr5120-profile", "version": 1, "name": "Held",
      "unit": "C", "start": "sv", "holdback": { "on": "soak", "band": 0.5 },
      "segments": [ { "type": "step", "target": 300.0 }, { "type": "soak", "duration_s": 60 } ] })")));
  RunOpenProfile();
  ASSERT_TRUE(AdvanceUntil([] { return CurrentProfileStatus().state == PROFILE_HELD; }));
  EXPECT_EQ(StateWord(), "HELD");
  EXPECT_EQ(Attribute(MAINPANEL_PROFILE_STATE, ATTR_TEXT_BGCOLOR), 0xFFB000);
  EXPECT_TRUE(HistoryHas("Profile held"));
}

TEST_F(ProfileWindowTest, TheChartShowsThePlanAheadStretchedWhileHeldAndTheHeldStretchShaded) {
  StartUp();
  // The plant needs about a minute to come within 0.5 °C of 40 °C; 40 °C
  // stays inside the chart's fitted range (a range that grows restarts the
  // chart).
  ASSERT_TRUE(OpenProfileFile(Write("held.json", R"({ "format": "tr5120-profile", "version": 1, "name": "Held",
      "unit": "C", "start": "sv", "holdback": { "on": "soak", "band": 0.5 },
      "segments": [ { "type": "step", "target": 40.0 }, { "type": "soak", "duration_s": 60 },
                    { "type": "ramp-rate", "target": 30.0, "rate_per_min": 10.0 } ] })")));
  RunOpenProfile();
  ASSERT_TRUE(AdvanceUntil([] { return CurrentProfileStatus().state == PROFILE_HELD; }));
  const auto plan = [] { return testing_support::Control(appContext.mainPanel, MAINPANEL_CHART); };
  // The rest of the soak (60 s, its clock standing) and the ramp down (1 min).
  ui::ControlSnapshot first = plan();
  ASSERT_GE(first.plan.size(), 3u);
  EXPECT_EQ(first.planLegend, "Planned SV");
  EXPECT_DOUBLE_EQ(first.plan.front().second, 40.0);
  EXPECT_NEAR(first.planAhead, 120.0, 1.0);
  EXPECT_NEAR(first.plan.back().first, 120.0, 1.0);
  EXPECT_NEAR(first.plan.back().second, 30.0, 0.5);
  // Held for five more polls: the soak's end is still 60 s ahead (it moved
  // right with the time held), and those points are shaded.
  // (Counted in points: on a busy machine the worker's polls lag behind the
  // virtual clock.)
  const std::int64_t heldAt = first.totalPoints;
  ASSERT_TRUE(AdvanceUntil([&] { return plan().totalPoints >= heldAt + 5; }));
  ASSERT_EQ(CurrentProfileStatus().state, PROFILE_HELD);
  const ui::ControlSnapshot later = plan();
  ASSERT_EQ(later.plan.size(), first.plan.size());
  for (size_t i = 0; i < first.plan.size(); ++i) EXPECT_NEAR(later.plan[i].first, first.plan[i].first, 1e-6) << i;
  ASSERT_FALSE(later.shades.empty());
  EXPECT_GE(later.shades.back().second - later.shades.back().first, 3)
      << later.shades.size() << " stretches, the last " << later.shades.back().first << ".."
      << later.shades.back().second << " of " << later.totalPoints << " points";
  EXPECT_EQ(later.shades.back().second, later.totalPoints - 1);

  AbortProfile("by the test");
  EXPECT_TRUE(plan().plan.empty());
}

TEST_F(ProfileWindowTest, ResumePromptAfterAnInterruptedRun) {
  const std::string file = std::filesystem::absolute(Write("long.json", kLongProfile)).string();
  Profile p;
  std::string error, content;
  ASSERT_TRUE(LoadProfileFile(file, &p, &error, &content)) << error;
  // The journal a killed run left: segment 2, 12 s into it, 30 s ago.
  ProfileJournal j;
  j.profilePath = file;
  j.profileHash = ProfileContentHash(content);
  j.profileName = "Long";
  j.position.segment = 1;
  j.position.elapsed = 12;
  j.position.from = 80;
  j.runTime = 14;
  j.wallTime = std::chrono::system_clock::now() - std::chrono::seconds(30);
  const std::string journal = JournalPathFor(file);
  ASSERT_EQ(WriteJournal(journal, j), 0);

  for (int answer : {2, 1}) {
    if (answer == 1) {
      ASSERT_EQ(WriteJournal(journal, j), 0);
    }
    SCOPED_TRACE(answer == 1 ? "Yes" : "No");
    StartUp();
    headless::ClearPopups();
    headless::ScriptPopupAnswer(answer);
    OfferInterruptedRun();
    ASSERT_EQ(headless::Popups().size(), 1u);
    const std::string question = headless::Popups()[0].request.message;
    EXPECT_EQ(question.rfind("Profile Long was running (segment 2 of 4, 12 s into it) when the program ended at ", 0),
              0u)
        << question;
    EXPECT_NE(question.find("Resume?\nIts recovery policy continues where it stopped."), std::string::npos)
        << question;
    if (answer == 2) {
      // No ends the run in the journal: nothing is asked at the next start.
      EXPECT_FALSE(std::filesystem::exists(journal));
      EXPECT_EQ(appContext.monitorState.load(), MONITOR_READY);
      EXPECT_TRUE(HistoryHas("Profile Long not resumed"));
      continue;
    }
    // Yes takes it up where it stood, by its policy.
    EXPECT_EQ(appContext.monitorState.load(), MONITOR_RUNNING);
    EXPECT_EQ(StateWord(), "RUN");
    EXPECT_EQ(CurrentProfileStatus().segment, 1);
    EXPECT_TRUE(HistoryHas("Profile recovered"));
    EXPECT_TRUE(std::filesystem::exists(journal));
  }
}

TEST_F(ProfileWindowTest, OpenRecentAndTheDefaultFolder) {
  const std::string a = Write("a.json", kShortProfile), b = Write("b.json", kLongProfile);
  ASSERT_TRUE(OpenProfileFile(a));
  ASSERT_TRUE(OpenProfileFile(b));
  std::string label;
  GetMenuBarAttribute(appContext.menuBar, MAINMENU_PROFILE_RECENT_1, ATTR_MENU_NAME, &label);
  EXPECT_EQ(label.rfind("__1 b  (", 0), 0u) << label;
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_PROFILE_RECENT_2), 0);
  EXPECT_EQ(Text(appContext.mainPanel, MAINPANEL_PROFILE_NAME), "Profile: Short");
  // Open... starts in <recording folder>/Profiles, made when missing.
  headless::ScriptPopupAnswer(2);
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_PROFILE_OPEN), 0);
  ASSERT_FALSE(headless::Popups().empty());
  EXPECT_EQ(headless::Popups().back().request.path, ProfilesFolder());
  EXPECT_TRUE(std::filesystem::is_directory(ProfilesFolder()));
}

}  // namespace
}  // namespace profile_window_test
