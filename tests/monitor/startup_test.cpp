// Whole starts that cannot reach the controller: the port's device is not
// there, or the controller does not answer at all. One popup each, which
// says what was tried and how to go on; the start-up's remaining reads are
// skipped; the follow-ons are only logged. The main window then says it
// never read a value.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "monitor/monitor_control.h"
#include "support/config_home.h"
#include "support/panel_reads.h"
#include "support/program_probe.h"
#include "support/program_reads.h"
#include "support/simulated_port.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> LinesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(StartUpTest, AnAbsentPortOrASilentControllerGivesOnePopupThatSaysHowToGoOn) {
  testing_support::TempDir dir("tr-startup");
  const std::string absent = (dir.Path() / "ttyUSB9").string();
  struct Case {
    const char *name;
    bool silent;  // else the device is absent
    std::string firstLine, reason, advice;
  } cases[] = {
      {"absent device", false, "Could not open the selected COM port.", "No such file or directory.",
       "The program tried COM1 (" + absent + ")."},
      {"silent controller", true, "Timeout error: the controller did not answer.", "No answer within 3 s.",
       "for its set value and heard nothing."},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    testing_support::PrepareHeadlessStart();
    programOptions.simulate = false;
    testing_support::ConfigHome config;
    config.SeedCompleteStore();  // COM1, and no first-start warning
    testing_support::WorkIn work(dir.Path());
    testing_support::SimulatedPort sim;
    std::string device = absent;
    if (k.silent) {
      ASSERT_TRUE(sim.StartOn(20));
      sim.SetFault(sim::FaultKind::Silent);
      device = sim.path();
    }
    ASSERT_EQ(SetComPortOverride(1, device.c_str(), "test"), 0);
    // What the main window shows once the start-up is over.
    std::string status, pv;
    testing_support::InstallProbe([&] {
      if (appContext.introPanel != 0 || headless::Now() <= 8.0 || !status.empty()) return;
      status = testing_support::Text(appContext.mainPanel, MAINPANEL_LINK_STATUS);
      pv = testing_support::Control(appContext.mainPanel, MAINPANEL_PV_DISPLAY).text;
      ShutdownApplication();
    });
    ASSERT_EQ(ProgramMain(0, nullptr), 0);
    testing_support::InstallProbe(nullptr);

    const auto popups = headless::Popups();
    ASSERT_EQ(popups.size(), 1u) << testing_support::PopupLines()[1];
    EXPECT_EQ(popups[0].request.title, "ERROR");
    EXPECT_EQ(popups[0].request.icon, ui::PopupRequest::Error);
    const std::vector<std::string> lines = LinesOf(popups[0].request.message);
    ASSERT_EQ(lines.size(), 3u) << popups[0].request.message;
    EXPECT_EQ(lines[0], k.firstLine);
    EXPECT_EQ(lines[1], "COM1 (" + device + "): " + k.reason);
    EXPECT_NE(lines[2].find(k.advice), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("Settings"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("--simulate"), std::string::npos) << lines[2];
    // The follow-on is in the history, not on screen.
    const std::string history = testing_support::ReadFile("hist.dat");
    EXPECT_NE(history.find("WARN: Could not retrieve some or all of the parameters."), std::string::npos) << history;
    // A silent line costs one time-out: its first read, none after it.
    if (k.silent) {
      EXPECT_EQ(sim.receivedFrames().size(), 1u);
    }
    // Never read: no value on the displays; the status line says why.
    EXPECT_EQ(pv, "----");
    EXPECT_EQ(status, "COM1 (" + device + "): " + (k.silent ? "no answer" : "not open") + ", never read");
    ClearComPortOverrides();
    testing_support::EndHeadlessProcess();
  }
}

}  // namespace
