// Start-up, the main timer, the banner and the orderly exit, on the headless
// front end in virtual time with the built-in simulated controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "runtime/panels/model_access.h"
#include "support/build_paths.h"
#include "runtime/system/sound.h"
#include "runtime/toolbox/com_ports.h"
#include "runtime/system/utility.h"
#include "support/config_home.h"
#include "support/program_probe.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ReadFile;

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PrepareHeadlessStart();
    // Stored settings equal to the resource's defaults: no first-start WARNING.
    config_.SeedCompleteStore();
  }
  void TearDown() override {
    testing_support::InstallProbe(nullptr);
    testing_support::EndHeadlessProcess();
  }

  // A copy of the resource files in which `edit` changed launchexe.uir.
  void UseEditedResources(const std::function<void(nlohmann::json &)> &edit) {
    const fs::path res = dir_ / "res";
    fs::create_directories(res);
    nlohmann::json launch = nlohmann::json::parse(ReadFile(fs::path(testing_support::RuntimeDir()) / "launchexe.uir"));
    edit(launch);
    std::ofstream(res / "launchexe.uir") << launch.dump(1);
    fs::copy_file(fs::path(testing_support::RuntimeDir()) / "history.uir", res / "history.uir");
    SetResourceDir(res.string());
  }

  static nlohmann::json &Panel(nlohmann::json &file, int number) {
    for (auto &p : file["panels"])
      if (p["number"] == number) return p;
    throw std::runtime_error("no panel");
  }

  // A probe timer on a panel of its own: the test's eyes while the program's
  // own loop runs. It calls `step` every 0.1 s of virtual time.
  static inline std::function<void()> step;
  void InstallProbe() {
    testing_support::InstallProbe([] {
      if (step) step();
    });
  }

  testing_support::ConfigHome config_;
  testing_support::TempDir tempDir_{"tr-lifecycle"};
  testing_support::WorkIn work_{tempDir_.Path()};
  fs::path dir_ = tempDir_.Path();
};

TEST_F(LifecycleTest, IntroLastsElevenTicksWithNothingBlinkingOrPlotted) {
  int goColourChanges = 0, lastColour = -1;
  double lastSeenIntro = -1;
  bool sawBannerDuringIntro = false;
  step = [&] {
    AppContext &c = appContext;
    if (c.introPanel != 0) {
      int colour = 0;
      GetCtrlAttribute(c.mainPanel, MAINPANEL_GO, ATTR_CMD_BUTTON_COLOR, &colour);
      if (lastColour != -1 && colour != lastColour) ++goColourChanges;
      lastColour = colour;
      sawBannerDuringIntro |= c.bannerPanel != 0;
      EXPECT_EQ(c.plotCount.load(), 0);
      lastSeenIntro = headless::Now();
    }
    if (headless::Now() > 12.0) ShutdownApplication();
  };
  InstallProbe();
  EXPECT_EQ(ProgramMain(0, nullptr), 0);
  step = nullptr;
  // The main timer ticks every 0.5 s: the 11th tick, at 5.5 s, ends the intro
  // (the probe looks every 0.1 s).
  EXPECT_GE(lastSeenIntro, 5.4 - 1e-9);
  EXPECT_LE(lastSeenIntro, 5.5 + 1e-9);
  EXPECT_EQ(goColourChanges, 0);
  EXPECT_FALSE(sawBannerDuringIntro);
  // Then the set-up ran once: banner, history, controller query.
  EXPECT_NE(appContext.bannerPanel, 0);
  EXPECT_EQ(appContext.monitorState.load(), MONITOR_READY);
}

TEST_F(LifecycleTest, WithoutAnIntroPanelTheMainPanelIsSetUpBeforeTheLoop) {
  UseEditedResources([](nlohmann::json &f) {
    auto &panels = f["panels"];
    for (auto it = panels.begin(); it != panels.end(); ++it)
      if ((*it)["number"] == INTROPANEL) {
        panels.erase(it);
        break;
      }
  });
  double firstLook = -1;
  int bannerAtFirstLook = 0;
  step = [&] {
    if (firstLook < 0) {
      firstLook = headless::Now();
      bannerAtFirstLook = appContext.bannerPanel;
    }
    if (headless::Now() > 3.0) ShutdownApplication();
  };
  InstallProbe();
  EXPECT_EQ(ProgramMain(0, nullptr), 0);
  step = nullptr;
  EXPECT_NE(bannerAtFirstLook, 0);
  EXPECT_EQ(appContext.introPanel, 0);
  EXPECT_EQ(appContext.introTicks, 10);  // the countdown never ran
}

TEST_F(LifecycleTest, SoundPlaysAtStartOnlyWhenEnabled) {
  for (int sound : {0, 1}) {
    SCOPED_TRACE(sound);
    UseEditedResources([sound](nlohmann::json &f) {
      for (auto &ctrl : Panel(f, MSPPANEL)["controls"])
        if (ctrl["id"] == MSPPANEL_SOUND) ctrl["value"] = sound;
    });
    ResetAppContext();
    // The sound switch is one of the stored settings.
    testing_support::StoredSettings stored;
    stored.intro = static_cast<uint32_t>(sound);
    config_.SeedCompleteStore(stored);
    const int before = SoundPlayRequests();
    step = [] {
      if (headless::Now() > 7.0) ShutdownApplication();
    };
    InstallProbe();
    EXPECT_EQ(ProgramMain(0, nullptr), 0);
    step = nullptr;
    EXPECT_EQ(SoundPlayRequests() - before, sound);
    ResetUserInterface();
    ClearCallbackRegistry();
    fs::remove_all(dir_ / "res");
  }
}

TEST_F(LifecycleTest, ShutdownClosesHelpWritesHistoryStopsTimerAndEndsTheLoop) {
  step = [&] {
    if (headless::Now() > 9.0) ShutdownApplication();
  };
  InstallProbe();
  EXPECT_EQ(ProgramMain(0, nullptr), 0);
  step = nullptr;
  const auto help = headless::HelpCalls();
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back().file, "tr5120_prgmr.hlp");
  EXPECT_EQ(help.back().command, static_cast<unsigned>(HELP_QUIT));
  EXPECT_NE(ReadFile("hist.dat").find("STAT: Program started!\r\n"), std::string::npos);
  // The viewer was discarded by the save; the main panel by main.
  std::string name;
  EXPECT_LT(GetPanelAttribute(appContext.historyPanel, ATTR_CONSTANT_NAME, &name), 0);
  EXPECT_LT(GetPanelAttribute(appContext.mainPanel, ATTR_CONSTANT_NAME, &name), 0);
}

TEST_F(LifecycleTest, MainEndsWithMinusOneWhenAMainPanelCannotBeLoaded) {
  for (const char *missing : {"launchexe.uir", "history.uir"}) {
    SCOPED_TRACE(missing);
    const fs::path res = dir_ / "partial";
    fs::create_directories(res);
    for (const char *file : {"launchexe.uir", "history.uir"})
      if (std::string(file) != missing)
        fs::copy_file(fs::path(testing_support::RuntimeDir()) / file, res / file, fs::copy_options::overwrite_existing);
    SetResourceDir(res.string());
    EXPECT_EQ(ProgramMain(0, nullptr), -1);
    EXPECT_TRUE(headless::Popups().empty());
    fs::remove_all(res);
  }
}

class SpineCallbackTest : public LifecycleTest {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    RegisterProgramCallbacks();
    appContext.mainPanel = LoadPanel(0, "launchexe.uir", MAINPANEL);
    ASSERT_GT(appContext.mainPanel, 0);
  }
};

TEST_F(SpineCallbackTest, MarqueeRestartsAt400OnceTheWholeTextHasLeft) {
  AppContext &c = appContext;
  c.bannerPanel = NewPanel(c.mainPanel, "", 0, 0, 25, 850);
  c.bannerCtrl = NewCtrl(c.bannerPanel, CTRL_TEXT_MSG, "", 5, 50);
  c.bannerTextWidth = 120;
  c.marqueeLeft = 0;
  MainCallback(0, 0, EVENT_IDLE, nullptr, 0, 0);
  int left = 0;
  GetCtrlAttribute(c.bannerPanel, c.bannerCtrl, ATTR_LEFT, &left);
  EXPECT_EQ(left, -1);  // created at 50, the first idle event puts it at -1
  c.marqueeLeft = -118;
  MainCallback(0, 0, EVENT_IDLE, nullptr, 0, 0);
  EXPECT_EQ(c.marqueeLeft, -119);
  MainCallback(0, 0, EVENT_IDLE, nullptr, 0, 0);
  EXPECT_EQ(c.marqueeLeft, 400);
  GetCtrlAttribute(c.bannerPanel, c.bannerCtrl, ATTR_LEFT, &left);
  EXPECT_EQ(left, 400);
}

TEST_F(SpineCallbackTest, CallbacksIgnoreEventsThatAreNotTheirs) {
  AppContext &c = appContext;
  c.bannerPanel = NewPanel(c.mainPanel, "", 0, 0, 25, 850);
  c.bannerCtrl = NewCtrl(c.bannerPanel, CTRL_TEXT_MSG, "", 5, 50);
  c.blinkFlags = BLINK_GO_BUTTON;
  for (int event : {EVENT_COMMIT, EVENT_VAL_CHANGED, EVENT_KEYPRESS, EVENT_IDLE, EVENT_TIMER_TICK}) {
    SCOPED_TRACE(event);
    const int phase = c.blinkPhase, marquee = c.marqueeLeft;
    if (event != EVENT_TIMER_TICK) {
      AppTimer(c.mainPanel, MAINPANEL_APPTIMER, event, nullptr, 0, 0);
      EXPECT_EQ(c.blinkPhase, phase);
    }
    if (event != EVENT_IDLE) {
      MainCallback(c.mainPanel, 0, event, nullptr, 0, 0);
      EXPECT_EQ(c.marqueeLeft, marquee);
    }
    if (event != EVENT_COMMIT) {
      QuitCB(c.mainPanel, MAINPANEL_BUTTON_45, event, nullptr, 0, 0);
      EXPECT_FALSE(ui::QuitRequested());
    }
  }
}

// The timer blinks GO; it samples nothing for the chart, whose points are
// the readings themselves (one a poll, handed out by the reading flow).
TEST_F(SpineCallbackTest, TimerBlinksGoAndPlotsNothingOfItsOwn) {
  AppContext &c = appContext;
  c.blinkFlags = BLINK_GO_BUTTON;
  int colours[2] = {};
  for (int &colour : colours) {
    AppTimer(c.mainPanel, MAINPANEL_APPTIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
    GetCtrlAttribute(c.mainPanel, MAINPANEL_GO, ATTR_CMD_BUTTON_COLOR, &colour);
  }
  EXPECT_EQ(colours[0], 0xE0E0E0);
  EXPECT_EQ(colours[1], 0xC0C0C0);

  c.monitorState = MONITOR_RUNNING;
  c.settings.chartTimeBase = 1;
  c.settings.celsius = 1;
  for (int tick = 1; tick <= 6; ++tick)
    AppTimer(c.mainPanel, MAINPANEL_APPTIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
  EXPECT_EQ(c.plotCount.load(), 0);
}

TEST_F(SpineCallbackTest, AnUnknownTimeBaseLeavesTheChartAsLoaded) {
  AppContext &c = appContext;
  int pointsBefore = 0, items = -1;
  std::string nameBefore, nameAfter;
  GetCtrlAttribute(c.mainPanel, MAINPANEL_CHART, ATTR_POINTS_PER_SCREEN, &pointsBefore);
  GetCtrlAttribute(c.mainPanel, MAINPANEL_CHART, ATTR_XNAME, &nameBefore);
  c.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
  c.settings.chartTimeBase = 5;
  c.settings.comPort = 1;
  // COM1 would be the machine's real first serial port: point it at a device
  // that is not there, so the start-up query fails at once.
  ASSERT_EQ(SetComPortOverride(1, (dir_ / "no-such-device").string().c_str(), "absent"), 0);
  SetupMainPanel();
  ClearComPortOverrides();
  int pointsAfter = 0;
  GetCtrlAttribute(c.mainPanel, MAINPANEL_CHART, ATTR_POINTS_PER_SCREEN, &pointsAfter);
  GetCtrlAttribute(c.mainPanel, MAINPANEL_CHART, ATTR_XNAME, &nameAfter);
  GetNumAxisItems(c.mainPanel, MAINPANEL_CHART, VAL_XAXIS, &items);
  EXPECT_EQ(pointsAfter, pointsBefore);
  EXPECT_EQ(nameAfter, nameBefore);
  EXPECT_EQ(items, 0);
}

}  // namespace
