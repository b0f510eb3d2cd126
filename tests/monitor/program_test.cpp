// The whole program on the headless front end with its built-in simulated
// controller: start-up to MONITOR_READY, GO by Ctrl+G, STOP by Ctrl+S, quit
// by Ctrl+Q, driven from a probe timer inside the program's own event loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "state/app_context.h"
#include "app/lifecycle.h"
#include "app/program_options.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "monitor/monitor_control.h"
#include "runtime/headless/headless.h"
#include "runtime/panels/userint.h"
#include "support/config_home.h"
#include "support/program_probe.h"

namespace fs = std::filesystem;

namespace {

TEST(MonitorProgramTest, StartsMonitorsStopsAndQuitsByItsShortcuts) {
  testing_support::PrepareHeadlessStart();
  // A complete store: this start shows no popup at all.
  testing_support::ConfigHome config;
  config.SeedCompleteStore();
  const fs::path dir = fs::temp_directory_path() / ("tr-monitor-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);

  enum { WAIT_READY, MONITORING, STOPPING, QUITTING } phase = WAIT_READY;
  bool sawStopLook = false, goKeyOk = false, stopKeyOk = false, quitKeyOk = false;
  int pointsWhileRunning = 0;
  const auto realLimit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The probe: every 0.1 s of virtual time.
  testing_support::InstallProbe([&] {
    AppContext &c = appContext;
    std::string label;
    GetCtrlAttribute(c.mainPanel, MAINPANEL_GO, ATTR_LABEL_TEXT, &label);
    switch (phase) {
      case WAIT_READY:
        if (c.monitorState == MONITOR_READY) {
          goKeyOk = headless::PressShortcut(c.mainPanel, VAL_MENUKEY_MODIFIER + 'G') == 0;
          phase = MONITORING;
        }
        break;
      case MONITORING:
        sawStopLook |= label == "STOP";
        if (c.plotCount >= 3) {
          pointsWhileRunning = c.plotCount;
          stopKeyOk = headless::PressShortcut(c.mainPanel, VAL_MENUKEY_MODIFIER + 'S') == 0;
          phase = STOPPING;
        }
        break;
      case STOPPING:
        if (!MonitorWorkerActive() && label == "GO") {
          quitKeyOk = headless::PressShortcut(c.mainPanel, VAL_MENUKEY_MODIFIER + 'Q') == 0;
          phase = QUITTING;
        }
        break;
      case QUITTING:
        break;
    }
    // Virtual time runs far ahead of the worker's real serial traffic; the
    // limit that keeps a fault from hanging the suite is real time.
    if (std::chrono::steady_clock::now() > realLimit) ShutdownApplication();
  });

  EXPECT_EQ(ProgramMain(0, nullptr), 0);
  testing_support::InstallProbe(nullptr);

  EXPECT_EQ(phase, QUITTING);
  EXPECT_TRUE(goKeyOk);
  EXPECT_TRUE(sawStopLook);
  EXPECT_GE(pointsWhileRunning, 3);
  EXPECT_TRUE(stopKeyOk);
  EXPECT_TRUE(quitKeyOk);
  std::ifstream in("hist.dat", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string history = text.str();
  EXPECT_NE(history.find("Program started!"), std::string::npos);
  EXPECT_NE(history.find("Monitoring started, Set Value: "), std::string::npos);
  EXPECT_NE(history.find("Monitoring stopped!"), std::string::npos);
  EXPECT_EQ(history.find("Could not retrieve"), std::string::npos);
  EXPECT_TRUE(headless::Popups().empty());

  fs::current_path(old);
  fs::remove_all(dir);
  headless::Uninstall();
  ResetUserInterface();
  ClearCallbackRegistry();
  ResetHistoryState();
}

}  // namespace
