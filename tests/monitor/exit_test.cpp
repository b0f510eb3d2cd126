// The whole program on the headless front end, ended while it monitors: by
// Quit (Ctrl+Q) with the worker inside a transaction of a silent or a very
// slow controller (the worker never waits for a popup: its failure goes to
// its end notice); and by SIGTERM, SIGINT and SIGHUP. Every end is orderly: the worker has ended before ProgramMain
// returns, its stop is in hist.dat, and the status is 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "monitor/monitor_control.h"
#include "runtime/panels/model_access.h"
#include "runtime/system/threadpool.h"
#include "support/config_home.h"
#include "support/fresh_process.h"
#include "support/program_probe.h"
#include "support/simulated_port.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const int kComPort = 1;  // the Settings panel's default port

// How the run ends once monitoring has plotted a few points: `begin` sets the
// scene once, `due` tells when to end, `end` ends it.
struct Ending {
  std::function<void()> begin = [] {};
  std::function<bool()> due = [] { return true; };
  std::function<void()> end;
};

const char kQuitQuestion[] = "Quit/Monitoring is running. Stop monitoring and quit?";

// Ctrl+Q while monitoring runs asks first: the operator answers Yes.
void Quit() {
  headless::ScriptPopupAnswer(VAL_GENERIC_POPUP_BTN1);
  headless::PressShortcut(appContext.mainPanel, VAL_MENUKEY_MODIFIER + 'Q');
}

std::vector<std::string> PopupsShown() {
  std::vector<std::string> shown;
  for (const auto &p : headless::Popups()) shown.push_back(p.request.title + "/" + p.request.message);
  return shown;
}

class ExitTest : public testing_support::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    // A private configuration folder with complete settings: a start
    // without the first-start WARNING.
    config_.SeedCompleteStore();
    ASSERT_TRUE(sim_.StartOn(kComPort));
  }

  void TearDown() override {
    probeStep = nullptr;
    testing_support::InstallProbe(nullptr);
    HeadlessProgramTest::TearDown();
  }

  // A timer of the test's own inside the program's loop: probeStep runs
  // every 0.1 s of virtual time.
  void InstallProbe() {
    testing_support::InstallProbe([this] {
      if (probeStep) probeStep();
    });
  }

  void SilenceTheController() { sim_.SetFault(sim::FaultKind::Silent); }

  // Runs the program: GO once it is ready, then, with a few points on the
  // chart, the ending. Returns ProgramMain's status.
  int RunAndEnd(Ending ending) {
    InstallProbe();
    enum { WAIT_READY, MONITORING, ENDING, ENDED } phase = WAIT_READY;
    const auto realLimit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    probeStep = [&] {
      AppContext &c = appContext;
      switch (phase) {
        case WAIT_READY:
          if (c.monitorState == MONITOR_READY) {
            headless::PressShortcut(c.mainPanel, VAL_MENUKEY_MODIFIER + 'G');
            phase = MONITORING;
          }
          break;
        case MONITORING:
          if (c.plotCount >= 2) {
            ending.begin();
            phase = ENDING;
          }
          break;
        case ENDING:
          if (ending.due()) {
            ending.end();
            phase = ENDED;
          }
          break;
        case ENDED: break;
      }
      // Virtual time runs far ahead of the worker's real serial traffic; the
      // limit that keeps a fault from hanging the suite is real time.
      if (std::chrono::steady_clock::now() > realLimit) ShutdownApplication();
    };
    const int status = ProgramMain(0, nullptr);
    probeStep = nullptr;
    EXPECT_EQ(phase, ENDED);
    return status;
  }

  static std::string History() { return testing_support::ReadFile("hist.dat"); }

  // The end was orderly: status 0, no worker left to outlive main, nobody's
  // popup left waiting, and the stop of the run in hist.dat.
  static void ExpectOrderlyEnd(int status) {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(CmtActiveThreadPoolFunctions(), 0);
    EXPECT_FALSE(MonitorWorkerActive());
    EXPECT_EQ(headless::PendingPopupCount(), 0);
    const std::string history = History();
    const size_t started = history.rfind("Monitoring started, Set Value: ");
    ASSERT_NE(started, std::string::npos) << history;
    const size_t stopped = history.find("Monitoring stopped!", started);
    EXPECT_NE(stopped, std::string::npos) << history;
    EXPECT_EQ(history.find("Monitoring stopped!", stopped + 1), std::string::npos) << history;
    EXPECT_EQ(history.find("Could not retrieve"), std::string::npos) << history;
  }

  // A signal reaches the loop through a thread of the run-time: this waits
  // (on the user-interface thread, inside a callback) until the request to
  // end is in, which shows in popups no longer being put to anybody.
  static bool EndRequestArrives() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
      const size_t asked = headless::Popups().size();
      MessagePopup("Probe", "Is anybody there?");
      if (headless::Popups().size() == asked) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // The next frame the controller receives: the worker is inside its
  // transaction from then on.
  std::function<bool()> NextFrameArrived() {
    auto before = std::make_shared<size_t>(0);
    return [this, before] {
      const size_t now = sim_.receivedFrames().size();
      if (*before == 0) *before = now;
      return now > *before;
    };
  }

  std::function<void()> probeStep;
  testing_support::SimulatedPort sim_;
  testing_support::ConfigHome config_;
  testing_support::TempDir dir_{"tr-exit"};
  testing_support::WorkIn work_{dir_.Path()};
};

TEST_F(ExitTest, QuitWhileMonitoringLogsTheStopBeforeTheHistoryIsWritten) {
  Ending ending;
  ending.end = Quit;
  ExpectOrderlyEnd(RunAndEnd(ending));
  EXPECT_EQ(PopupsShown(), std::vector<std::string>{kQuitQuestion});
}

// Ctrl+Q during a run asks first; No (also Enter's and Escape's answer)
// leaves the run going, points still coming; Yes ends it as Quit does.
TEST_F(ExitTest, CtrlQWhileMonitoringAsksAndNoKeepsMonitoring) {
  bool askedOnce = false, runningAfterNo = false;
  int pointsAtNo = 0;
  Ending ending;
  ending.due = [&] {
    if (!askedOnce) {
      askedOnce = true;
      headless::ScriptPopupAnswer(VAL_GENERIC_POPUP_BTN2);
      headless::PressShortcut(appContext.mainPanel, VAL_MENUKEY_MODIFIER + 'Q');
      runningAfterNo = appContext.monitorState == MONITOR_RUNNING && !ui::QuitRequested();
      pointsAtNo = appContext.plotCount;
      return false;
    }
    return appContext.plotCount >= pointsAtNo + 2;
  };
  ending.end = Quit;
  ExpectOrderlyEnd(RunAndEnd(ending));
  EXPECT_TRUE(runningAfterNo);
  const auto popups = headless::Popups();
  ASSERT_EQ(popups.size(), 2u);
  for (const auto &p : popups) {
    EXPECT_EQ(p.request.title + "/" + p.request.message, kQuitQuestion);
    EXPECT_EQ(p.request.buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(p.request.enterButton, VAL_GENERIC_POPUP_BTN2);
    EXPECT_EQ(p.request.escapeButton, VAL_GENERIC_POPUP_BTN2);
  }
  EXPECT_EQ(popups[0].answer.button, VAL_GENERIC_POPUP_BTN2);
  EXPECT_EQ(popups[1].answer.button, VAL_GENERIC_POPUP_BTN1);
}

TEST_F(ExitTest, QuitDuringATransactionWithASilentController) {
  Ending ending;
  ending.begin = [&] { SilenceTheController(); };
  ending.due = NextFrameArrived();
  ending.end = Quit;
  ExpectOrderlyEnd(RunAndEnd(ending));
}

TEST_F(ExitTest, QuitDuringATransactionWithAControllerPacedAtAVeryLowBaudRate) {
  // At 75 baud a poll of four exchanges takes about 14 s, and each reply
  // byte comes well within the 3 s read time-out: a slow controller, not a
  // broken one.
  Ending ending;
  ending.begin = [&] { sim_.setPacing(true, 75); };
  ending.due = NextFrameArrived();
  ending.end = Quit;
  ExpectOrderlyEnd(RunAndEnd(ending));
  EXPECT_EQ(PopupsShown(), std::vector<std::string>{kQuitQuestion});
}

TEST_F(ExitTest, TerminationSignalsEndTheRunAsQuitDoes) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove("hist.dat");
    ResetHistoryState();
    ResetHistoryViewerState();
    ResetAppContext();
    Ending ending;
    ending.end = [signal] { kill(getpid(), signal); };
    ExpectOrderlyEnd(RunAndEnd(ending));
    EXPECT_NE(History().find("Program started!"), std::string::npos);
    ResetUserInterface();
    ClearCallbackRegistry();
  }
}

TEST_F(ExitTest, ASignalDuringACallbackEndsTheRunOnlyAfterIt) {
  // The callback processes events after the signal (as a serial write does):
  // the program's end must not run inside it and leave it to go on after.
  bool arrived = false, quitInsideTheCallback = false;
  Ending ending;
  ending.end = [&] {
    kill(getpid(), SIGTERM);
    arrived = EndRequestArrives();
    for (int i = 0; i < 20; ++i) {
      ProcessSystemEvents();
      quitInsideTheCallback |= ui::QuitRequested();
    }
  };
  ExpectOrderlyEnd(RunAndEnd(ending));
  EXPECT_TRUE(arrived);
  EXPECT_FALSE(quitInsideTheCallback);
}

TEST_F(ExitTest, ASignalDuringTheIntroLeavesTheHistoryFileAsItWas) {
  // The history is read only when the intro ends: written back before that,
  // it would be replaced by an empty list.
  const std::string earlier = "7/3 09:05 \033fgFFFFFFSTAT: an entry of an earlier run\r\n";
  std::ofstream("hist.dat", std::ios::binary) << earlier;
  bool signalled = false, arrived = false, introShowing = false;
  probeStep = [&] {
    if (signalled || headless::Now() < 1.0) return;
    introShowing = appContext.introPanel != 0;
    kill(getpid(), SIGTERM);
    signalled = true;
    // Held here until the request is in, so the intro cannot end first.
    arrived = EndRequestArrives();
  };
  InstallProbe();
  EXPECT_EQ(ProgramMain(0, nullptr), 0);
  EXPECT_TRUE(introShowing);
  EXPECT_TRUE(arrived);
  EXPECT_EQ(appContext.bannerPanel, 0);  // the main panel was never set up
  EXPECT_EQ(History(), earlier);
}

}  // namespace
