// The program's main panel, history viewer and status panel on the headless
// front end, its real callbacks (the main timer plots in virtual time), and
// the simulated controller on a real pseudo-terminal behind COM port 4.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "state/app_context.h"
#include "app/lifecycle.h"
#include "controller/frames.h"
#include "controller/serial_line.h"
#include "history.h"
#include "history/histbuf.h"
#include "history/history_viewer.h"
#include "launchexe.h"
#include "monitor/monitor_control.h"
#include "runtime/headless/headless.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/threadpool.h"
#include "runtime/panels/userint.h"
#include "sim/simulator.h"

namespace monitor_test {

const int kPort = 4;

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUserInterface();
    ClearCallbackRegistry();
    ResetAppContext();
    ResetHistoryState();
    ResetHistoryViewerState();
    headless::Install();
    SetResourceDir(TR_RUNTIME_DIR);
    RegisterProgramCallbacks();

    AppContext &c = appContext;
    c.mainPanel = LoadPanel(0, "launchexe.uir", MAINPANEL);
    ASSERT_GT(c.mainPanel, 0);
    c.menuBar = GetPanelMenuBar(c.mainPanel);
    c.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
    ASSERT_GT(c.historyPanel, 0);
    c.statusPanel = LoadPanel(c.mainPanel, "launchexe.uir", STATUSPANEL);
    ASSERT_GT(c.statusPanel, 0);
    c.settings.celsius = 1;
    c.settings.oneDecimal = 1;
    c.settings.autoScale = 1;
    c.settings.chartTimeBase = 1;
    ASSERT_EQ(DisplayPanel(c.mainPanel), 0);
    // What start-up does before the query: the GO button blinks, the timer runs.
    c.blinkFlags |= BLINK_GO_BUTTON;
    SetCtrlAttribute(c.mainPanel, MAINPANEL_APPTIMER, ATTR_ENABLED, 1);

    path_ = sim_.start();
    ASSERT_FALSE(path_.empty());
    sim::PlantModel still;
    still.noise = 0;
    still.timeConstant = 0;
    sim_.setPlant(still);
    SetComPortDevice(kPort, path_.c_str());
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
    SetComPortDevice(kPort, nullptr);
    sim_.stop();
    headless::Uninstall();
    ResetHistoryState();
    ResetUserInterface();
    ClearCallbackRegistry();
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
    sim::Fault f;
    f.kind = kind;
    f.text = text;
    f.times = times;
    sim_.setFault(f);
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

  // Number of frames with this command text the simulator has received.
  size_t FramesWith(const std::string &text) const {
    size_t n = 0;
    for (const auto &f : sim_.receivedFrames()) n += f.find(text) != std::string::npos;
    return n;
  }

  bool HistoryHas(const std::string &text) const {
    for (const auto &l : HistoryLabels())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::string Label(int control) const {
    std::string v;
    GetCtrlAttribute(appContext.mainPanel, control, ATTR_LABEL_TEXT, &v);
    return v;
  }
  int Attribute(int control, int attribute) const {
    int v = -1;
    GetCtrlAttribute(appContext.mainPanel, control, attribute, &v);
    return v;
  }
  bool Dimmed(int control) const { return Attribute(control, ATTR_DIMMED) != 0; }
  double Value(int control) const {
    double v = 0;
    GetCtrlVal(appContext.mainPanel, control, &v);
    return v;
  }
  std::string Text(int panel, int control) const {
    std::string v;
    GetCtrlVal(panel, control, &v);
    return v;
  }

  // The GO look and the undimmed set-value controls.
  void ExpectGoLook() const {
    EXPECT_EQ(Label(MAINPANEL_GO), "GO");
    EXPECT_EQ(Attribute(MAINPANEL_GO, ATTR_LABEL_COLOR), 0x008000);
    EXPECT_EQ(Attribute(MAINPANEL_GO, ATTR_SHORTCUT_KEY), 262215);
    for (int id : {MAINPANEL_GO, MAINPANEL_SV_KNOB, MAINPANEL_SV_ENTRY, MAINPANEL_FINE_UP,
                   MAINPANEL_PRESET_1, MAINPANEL_PRESET_10, MAINPANEL_BUTTON_43,
                   MAINPANEL_UNIT_C_1, MAINPANEL_SV_GAUGE})
      EXPECT_FALSE(Dimmed(id)) << "control " << id;
  }
  void ExpectStopLook() const {
    EXPECT_EQ(Label(MAINPANEL_GO), "STOP");
    EXPECT_EQ(Attribute(MAINPANEL_GO, ATTR_LABEL_COLOR), 0xFF0000);
    EXPECT_EQ(Attribute(MAINPANEL_GO, ATTR_SHORTCUT_KEY), 262227);
    EXPECT_FALSE(Dimmed(MAINPANEL_GO));
    for (int id : {MAINPANEL_SV_KNOB, MAINPANEL_SV_ENTRY, MAINPANEL_FINE_DOWN, MAINPANEL_PRESET_5,
                   MAINPANEL_BUTTON_43, MAINPANEL_BUTTON_44, MAINPANEL_BUTTON_45,
                   MAINPANEL_UNIT_F_1})
      EXPECT_TRUE(Dimmed(id)) << "control " << id;
  }

  std::vector<std::string> PopupLines() const {
    std::vector<std::string> out;
    for (const auto &p : headless::Popups()) out.push_back(p.request.title + "/" + p.request.message);
    return out;
  }

  sim::Simulator sim_;
  std::string path_;
};

}  // namespace monitor_test
