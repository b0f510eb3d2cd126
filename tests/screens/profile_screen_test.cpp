// Profiles as an operator sees them, drawn by the Qt front end: the editor
// with a five-segment profile, its preview and a cell typed wrong; the main
// window during a run (RUN) and held by holdback (HELD), with the simulated
// controller on a pseudo-terminal. The pictures are kept under artefacts/.
#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "app/lifecycle.h"
#include "controller/serial_line.h"
#include "launchexe.h"
#include "monitor/monitor_control.h"
#include "profile_window/profile_editor.h"
#include "profile_window/profile_session.h"
#include "runtime/panels/model_access.h"
#include "runtime/qt/panel_window.h"
#include "screen_support.h"
#include "state/app_context.h"
#include "support/panel_reads.h"
#include "support/simulated_port.h"
#include "support/temp_dir.h"

namespace {

// Puts profiles in front of the real Qt front end and checks both the panel texts and the pixels
// drawn. The fixture prepares settings and the profile session on top of the base screen test, and
// its waiting helper keeps Qt events flowing while a monitoring worker polls the simulated
// controller in real time. Tests open a profile, wait for the state they need, then grab a window.
// The simulated port must be started before the program opens it, and the worker must have ended
// before the port closes.
class ProfileScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the lines below would run on a half-built screen.
    if (HasFatalFailure()) return;
    appContext.menuBar = GetPanelMenuBar(appContext.mainPanel);
    appContext.settings.celsius = 1;
    appContext.settings.oneDecimal = 1;
    appContext.settings.autoScale = 1;
    appContext.settings.chartTimeBase = 1;
    appContext.settings.profileWriteInterval = 0;
    SetupProfileSession();
  }
  void TearDown() override {
    // Order matters: monitoring stops, the worker ends, and only then is the port it polls through
    // closed.
    if (appContext.monitorState == MONITOR_RUNNING) StopMonitoringNow();
    Until([] { return !MonitorWorkerActive(); });
    CloseCom(kPort);
    ScreenTest::TearDown();
  }
  // Real time here: the worker polls once a second.
  static bool Until(const std::function<bool()> &pred, std::chrono::seconds limit = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
      // The deadline is looked at only after the condition has failed, so a condition that already
      // holds succeeds even with a zero limit.
      if (std::chrono::steady_clock::now() > end) return false;
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // Redraws are flushed and events handled first, so the picture shows the current values; a panel
  // without a window gives a null image.
  QImage Grab(int panel) {
    fe_.flushRedraws();
    QApplication::processEvents();
    qtfe::PanelWindow *window = fe_.window(panel);
    return window ? window->grab().toImage() : QImage();
  }
  static constexpr int kPort = 4;
  testing_support::TempDir dir_;
  // Destroyed after TearDown has run, so the simulated controller outlives the program's use of
  // the port.
  testing_support::SimulatedPort sim_;
};

TEST_F(ProfileScreen, TheEditorWithAFiveSegmentProfileAndACellTypedWrong) {
  ASSERT_TRUE(OpenProfileFile(TR_EXAMPLES_DIR "/anneal-450.json"));
  MenuProfileEdit(appContext.menuBar, MAINMENU_PROFILE_EDIT, nullptr, appContext.mainPanel);
  const int editor = ProfileEditorPanel();
  ASSERT_GT(editor, 0);
  EXPECT_EQ(testing_support::Text(editor, PROFPANEL_TOTAL), "Total: 2 h 05 min");
  EXPECT_TRUE(KeepPicture(Grab(editor), "profile_editor_preview.png"));
  ASSERT_EQ(ui::UserSetIndex(editor, PROFPANEL_SEGMENTS, 2), 0);
  // 600 lies above the 450.0 limit, so the row must give the allowed range as its reason.
  ASSERT_EQ(ui::UserSetText(editor, PROFPANEL_TARGET, "600"), 0);
  EXPECT_NE(testing_support::Text(editor, PROFPANEL_ROW_REASON).find("target: must be from 25.0 to 450.0"),
            std::string::npos);
  const QImage image = Grab(editor);
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(KeepPicture(image, "profile_editor.png"));
}

TEST_F(ProfileScreen, TheMainWindowRunningAndHeld) {
  ASSERT_TRUE(sim_.StartOn(kPort));
  appContext.settings.comPort = kPort;
  ASSERT_EQ(OpenControllerPort(kPort), 0);
  DisplayPanel(appContext.mainPanel);
  InitialControllerQuery();
  ASSERT_EQ(appContext.monitorState.load(), MONITOR_READY);

  ASSERT_TRUE(OpenProfileFile(TR_EXAMPLES_DIR "/anneal-450.json"));
  RunOpenProfile();
  ASSERT_TRUE(Until([] { return CurrentProfileStatus().state == PROFILE_RUNNING; }));
  std::this_thread::sleep_for(std::chrono::seconds(4));
  // A condition that is never true makes this a one-second event pump; the plain sleep before it
  // handles no Qt events. The false result is expected and ignored.
  Until([] { return false; }, std::chrono::seconds(1));
  EXPECT_TRUE(KeepPicture(Grab(appContext.mainPanel), "profile_run.png"));
  // Aborted and stopped, then a profile whose soak waits for PV.
  AbortProfile("by the test");
  StopMonitoringNow();
  ASSERT_TRUE(Until([] { return !MonitorWorkerActive(); }));

  const std::string held = (dir_.Path() / "held.json").string();
  // The temporary stream closes at the end of this statement, so the whole profile is on file
  // before it is opened below.
  std::ofstream(held) << R"({ "format": "tr5120-profile", "version": 1, "name": "Soak at 44", "unit": "C",
      "start": "sv", "holdback": { "on": "soak", "band": 2.0 },
      "segments": [ { "type": "step", "target": 44.0 }, { "type": "soak", "duration_s": 1800 },
                    { "type": "ramp-rate", "target": 30.0, "rate_per_min": 1.0 } ] })";
  ASSERT_TRUE(OpenProfileFile(held));
  RunOpenProfile();
  ASSERT_TRUE(Until([] { return CurrentProfileStatus().state == PROFILE_HELD; }));
  // A few points taken while held (shaded), however busy the machine.
  ASSERT_TRUE(Until([] {
    // The newest shaded stretch must span at least two points, for example from 10 to 12; the
    // empty check comes first because back() needs an element.
    const ui::ControlSnapshot chart = testing_support::Control(appContext.mainPanel, MAINPANEL_CHART);
    return !chart.shades.empty() && chart.shades.back().second - chart.shades.back().first >= 2;
  }));
  Until([] { return false; }, std::chrono::seconds(1));
  EXPECT_TRUE(KeepPicture(Grab(appContext.mainPanel), "profile_held.png"));

  // The saved chart image carries the dashed plan in its right quarter and
  // the held stretch shaded among the points.
  const std::string png = (dir_.Path() / "chart.png").string();
  ASSERT_EQ(SaveCtrlDisplayToFile(appContext.mainPanel, MAINPANEL_CHART, png.c_str()), 0);
  QImage chart(QString::fromStdString(png));
  ASSERT_FALSE(chart.isNull());
  EXPECT_TRUE(KeepPicture(chart, "profile_chart.png"));
  // Each channel may differ by at most 29, so 0x40 (64) accepts 35 to 93.
  auto near = [](QRgb px, int r, int g, int b) {
    return std::abs(qRed(px) - r) < 30 && std::abs(qGreen(px) - g) < 30 && std::abs(qBlue(px) - b) < 30;
  };
  int planned = 0, shaded = 0;
  for (int y = 0; y < chart.height(); ++y)
    for (int x = 0; x < chart.width(); ++x) {
      const QRgb px = chart.pixel(x, y);
      // In a chart 800 pixels wide, plan pixels count from column 601 on and shaded ones up to
      // column 599.
      if (x > chart.width() * 3 / 4 && near(px, 0x40, 0xA0, 0xFF)) ++planned;
      if (x < chart.width() * 3 / 4 && near(px, 70, 48, 0)) ++shaded;
    }
  EXPECT_GT(planned, 50);
  EXPECT_GT(shaded, 100);
}

}  // namespace
