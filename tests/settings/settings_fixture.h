// The Settings dialog driven as an operator drives it, on the headless front
// end, with the real main panel, history viewer and status banner, and the
// simulated controller on a real pseudo-terminal behind the COM port.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/serial_line.h"
#include "monitor/trend_chart.h"
#include "settings/settings_dialog.h"
#include "setpoint/units.h"
#include "support/config_home.h"
#include "support/fresh_process.h"
#include "support/panel_reads.h"
#include "support/simulated_port.h"

namespace settings_test {

const int kPort = 3;

using testing_support::Control;
using testing_support::PanelExists;
using testing_support::PanelVisible;

// History entries as the viewer holds them (the tests' clock gives no stamp).
inline std::string Info(const std::string &text) { return "\033fgFFFFFFINFO: " + text; }

class SettingsDialogTest : public testing_support::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    testing_support::HistoryWithoutStamps();
    // The program's own table; the main window's other commands do nothing here.
    RegisterProgramCallbacks();
    testing_support::IgnoreCallbacks(
        {"AppTimer", "GoCB", "VersionCB", "QuitCB", "ChangeKnob", "ChangeSvEntry", "UpArrowFineTune",
         "DnArrowFineTune", "Presets"},
        {"MenuEnableDebug", "MenuQuit", "MenuKeyboardHelp", "DisplayHelpTopics", "MenuAbout"});
    ASSERT_TRUE(testing_support::LoadMainWindows(testing_support::StatusBanner::With));

    AppContext &c = appContext;
    AppSettings &s = c.settings;
    s.comPort = kPort;
    s.soundEnabled = 1;
    s.celsius = 1;
    s.oneDecimal = 1;
    s.chartTimeBase = 1;
    s.autoScale = 1;
    s.showHistory = 1;
    c.setValue = 40.0f;
    c.processValue = 30.0f;
    SetUnitDisplay(1);
    SetDisplayPrecision(1);
    ApplyChartTimeBase(1);
    BuildTimeAxis();
    FitChartToValues(1);

    ASSERT_TRUE(sim_.StartOn(kPort));
    path_ = sim_.path();
    for (int port : {5, 12}) sim_.AlsoOn(port);
    ASSERT_EQ(OpenControllerPort(kPort), 0);

    ClearHistoryEntries();
    ClearSerialTrace();
    sim_.clearReceivedFrames();
    headless::ClearPopups();
  }

  void TearDown() override {
    // Ports a test opened or mapped itself.
    for (int port : {7, 20}) {
      CloseCom(port);
      SetComPortDevice(port, nullptr);
    }
    HeadlessProgramTest::TearDown();
  }

  // The Settings button; returns the open dialog.
  int OpenDialog() {
    EXPECT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_BUTTON_43), 0);
    const int dialog = appContext.settingsPanel;
    EXPECT_GT(dialog, 0);
    return dialog;
  }
  int OpenDialogFromMenu() {
    EXPECT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
    return appContext.settingsPanel;
  }

  static double Value(int panel, int control) { return Control(panel, control).value; }
  static bool Dimmed(int panel, int control) { return Control(panel, control).dimmed; }
  static std::vector<std::string> PopupTexts() { return testing_support::PopupLines(); }

  // Opening the dialog looks for serial adapters and keeps the port table.
  testing_support::ConfigHome config_;
  testing_support::SimulatedPort sim_;
  std::string path_;
};

}  // namespace settings_test
