// The whole program on the headless front end with its built-in simulated
// controller: start-up to MONITOR_READY, GO by Ctrl+G, STOP by Ctrl+S, quit
// by Ctrl+Q, driven from a probe timer inside the program's own event loop.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "monitor/monitor_control.h"
#include "support/config_home.h"
#include "support/program_probe.h"
#include "support/temp_dir.h"

namespace {

TEST(MonitorProgramTest, StartsMonitorsStopsAndQuitsByItsShortcuts) {
  testing_support::PrepareHeadlessStart();
  // A complete store: this start shows no popup at all.
  testing_support::ConfigHome config;
  config.SeedCompleteStore();
  testing_support::TempDir dir("tr-monitor");
  testing_support::WorkIn work(dir.Path());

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
      case QUITTING: break;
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
  const std::string history = testing_support::ReadFile("hist.dat");
  EXPECT_NE(history.find("Program started!"), std::string::npos);
  EXPECT_NE(history.find("Monitoring started, Set Value: "), std::string::npos);
  EXPECT_NE(history.find("Monitoring stopped!"), std::string::npos);
  EXPECT_EQ(history.find("Could not retrieve"), std::string::npos);
  EXPECT_TRUE(headless::Popups().empty());
  testing_support::EndHeadlessProcess();
}

}  // namespace
