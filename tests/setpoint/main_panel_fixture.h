// A loaded MAINPANEL on the headless front end, with appContext pointing at
// it. The set point and chart procedures work on appContext.mainPanel, so
// their tests need the real panel from launchexe.uir, not a made-up one.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "setpoint/setpoint_entry.h"
#include "support/fresh_process.h"
#include "support/panel_reads.h"

namespace testing_support {

// The set point callbacks are the real ones; every other callback the main
// panel names belongs to another subsystem and does nothing here (the main
// timer in particular must not plot behind the tests' back).
inline void RegisterMainPanelCallbacks() {
  RegisterCtrlCallback("ChangeKnob", ChangeKnob);
  RegisterCtrlCallback("ChangeSvEntry", ChangeSvEntry);
  RegisterCtrlCallback("UpArrowFineTune", UpArrowFineTune);
  RegisterCtrlCallback("DnArrowFineTune", DnArrowFineTune);
  RegisterCtrlCallback("Presets", Presets);
  IgnoreCallbacks({"AppTimer", "GoCB", "SettingsCB", "VersionCB", "QuitCB", "ChartPauseCB", "ProfileHoldCB",
                   "ProfileAdvanceCB", "ProfileAbortCB", "AcknowledgeAlarmsCB"},
                  {"MenuEnableDebug", "MenuQuit", "MenuMsp430", "MenuKeyboardHelp", "MenuViewHistory",
                   "DisplayHelpTopics", "MenuAbout", "MenuSaveChartImage", "MenuProfileNew", "MenuProfileOpen",
                   "MenuProfileEdit", "MenuProfileRun", "MenuProfileHold", "MenuProfileAdvance",
                   "MenuProfileAbort", "MenuProfileRecent", "MenuOpenRecordingFolder", "MenuAlarms"});
}

class MainPanelTest : public HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    RegisterMainPanelCallbacks();
    panel = LoadPanel(0, "launchexe.uir", MAINPANEL);
    ASSERT_GT(panel, 0) << GetUILErrorString(panel);
    appContext.mainPanel = panel;
    // Operator input reaches only a panel on screen.
    ASSERT_EQ(DisplayPanel(panel), 0);
  }

  ui::ControlSnapshot Snap(int control) const { return Control(panel, control); }
  double Value(int control) const { return testing_support::Value(panel, control); }
  std::string Text(int control) const { return testing_support::Text(panel, control); }
  std::string Label(int control) const { return testing_support::Label(panel, control); }
  bool Visible(int control) const { return testing_support::Visible(panel, control); }

  int panel = 0;
};

}  // namespace testing_support
