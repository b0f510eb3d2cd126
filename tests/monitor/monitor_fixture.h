// The program's main panel, history viewer and status panel on the headless
// front end, its real callbacks (the main timer plots in virtual time), and
// the simulated controller on a real pseudo-terminal behind COM port 4.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "controller/acquisition.h"
#include "controller/frames.h"
#include "controller/reading_flow.h"
#include "controller/serial_line.h"
#include "monitor/monitor_control.h"
#include "runtime/system/threadpool.h"
#include "support/fresh_process.h"
#include "support/panel_reads.h"
#include "support/program_reads.h"
#include "support/simulated_port.h"

namespace monitor_test {

const int kPort = 4;

using testing_support::HistoryHas;
using testing_support::PopupLines;

class MonitorTest : public testing_support::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    RegisterProgramCallbacks();

    AppContext &c = appContext;
    ASSERT_TRUE(testing_support::LoadMainWindows(testing_support::StatusBanner::With));
    c.settings.celsius = 1;
    c.settings.oneDecimal = 1;
    c.settings.autoScale = 1;
    c.settings.chartTimeBase = 1;
    // What start-up does before the query: the GO button blinks, the timer runs.
    c.blinkFlags |= BLINK_GO_BUTTON;
    SetCtrlAttribute(c.mainPanel, MAINPANEL_APPTIMER, ATTR_ENABLED, 1);

    ASSERT_TRUE(sim_.StartOn(kPort));
    path_ = sim_.path();
    c.settings.comPort = kPort;
    ASSERT_EQ(OpenControllerPort(kPort), 0);
  }

  void TearDown() override {
    // Never leave a worker behind for the next test.
    if (appContext.monitorState == MONITOR_RUNNING) appContext.monitorState = MONITOR_READY;
    sim_.clearFault();
    headless::HoldPopupsFromOtherThreads(false);
    while (headless::PendingPopupCount() > 0) headless::AnswerPendingPopup(1);
    EXPECT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
    CloseCom(kPort);
    HeadlessProgramTest::TearDown();
  }

  // Moves virtual time on in small steps (timer ticks, the worker's waits)
  // until pred() holds or the real-time limit passes.
  static bool AdvanceUntil(const std::function<bool()> &pred,
                           std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      headless::ProcessPending();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return pred();
      headless::Advance(std::chrono::milliseconds(50));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void Fault(sim::FaultKind kind, const std::string &text = "", int times = -1) {
    sim_.SetFault(kind, 0, text, times);
  }

  // Reaches MONITOR_READY through the start-up query.
  void StartUp() {
    InitialControllerQuery();
    ASSERT_EQ(appContext.monitorState.load(), MONITOR_READY);
  }

  // GO in MONITOR_READY, then the worker's first complete poll.
  void StartMonitoring() {
    ASSERT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_GO), 0);
    ASSERT_EQ(appContext.monitorState.load(), MONITOR_RUNNING);
    ASSERT_TRUE(MonitorWorkerActive());
  }

  // One poll outside monitoring, its reading handed out as the start-up
  // query hands it out.
  static void Poll() {
    Reading reading;
    ASSERT_EQ(AcquireControllerParameters(&reading), 4);
    HandOutReading(reading);
  }

  // Number of frames with this command text the simulator has received.
  size_t FramesWith(const std::string &text) const { return sim_.FramesWith(text); }

  // The main panel's controls.
  static std::string Label(int control) { return testing_support::Label(appContext.mainPanel, control); }
  static int Attribute(int control, int attribute) {
    return testing_support::Attribute(appContext.mainPanel, control, attribute);
  }
  static bool Dimmed(int control) { return testing_support::Dimmed(appContext.mainPanel, control); }
  static double Value(int control) { return testing_support::Value(appContext.mainPanel, control); }
  static std::string Text(int panel, int control) { return testing_support::Text(panel, control); }

  // The GO look and the undimmed set-value controls.
  void ExpectGoLook() const {
    EXPECT_EQ(Label(MAINPANEL_GO), "GO");
    EXPECT_EQ(Attribute(MAINPANEL_GO, ATTR_LABEL_COLOR), 0x008000);
    EXPECT_EQ(Attribute(MAINPANEL_GO, ATTR_SHORTCUT_KEY), 262215);
    for (int id : {MAINPANEL_GO, MAINPANEL_SV_KNOB, MAINPANEL_SV_ENTRY, MAINPANEL_FINE_UP, MAINPANEL_PRESET_1,
                   MAINPANEL_PRESET_10, MAINPANEL_BUTTON_43, MAINPANEL_UNIT_C_1})
      EXPECT_FALSE(Dimmed(id)) << "control " << id;
  }
  void ExpectStopLook() const {
    EXPECT_EQ(Label(MAINPANEL_GO), "STOP");
    EXPECT_EQ(Attribute(MAINPANEL_GO, ATTR_LABEL_COLOR), 0xFF0000);
    EXPECT_EQ(Attribute(MAINPANEL_GO, ATTR_SHORTCUT_KEY), 262227);
    EXPECT_FALSE(Dimmed(MAINPANEL_GO));
    for (int id : {MAINPANEL_SV_KNOB, MAINPANEL_SV_ENTRY, MAINPANEL_FINE_DOWN, MAINPANEL_PRESET_5,
                   MAINPANEL_BUTTON_43, MAINPANEL_BUTTON_44, MAINPANEL_BUTTON_45, MAINPANEL_UNIT_F_1})
      EXPECT_TRUE(Dimmed(id)) << "control " << id;
  }

  testing_support::SimulatedPort sim_;
  std::string path_;
};

}  // namespace monitor_test
