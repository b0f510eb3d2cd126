// A loaded MAINPANEL on the headless front end, with appContext pointing at
// it. The set point and chart procedures work on appContext.mainPanel, so
// their tests need the real panel from launchexe.uir, not a made-up one.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "state/app_context.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "runtime/headless/headless.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"
#include "setpoint/setpoint_entry.h"

namespace testing_support {

inline int IgnoreCtrlEvent(int, int, int, void *, int, int) { return 0; }
inline void IgnoreMenuItem(int, int, void *, int) {}

// The set point callbacks are the real ones; every other callback the main
// panel names belongs to another subsystem and does nothing here (the main
// timer in particular must not plot behind the tests' back).
inline void RegisterMainPanelCallbacks() {
  RegisterCtrlCallback("ChangeKnob", ChangeKnob);
  RegisterCtrlCallback("ChangeSvEntry", ChangeSvEntry);
  RegisterCtrlCallback("UpArrowFineTune", UpArrowFineTune);
  RegisterCtrlCallback("DnArrowFineTune", DnArrowFineTune);
  RegisterCtrlCallback("Presets", Presets);
  for (const char *name : {"AppTimer", "GoCB", "SettingsCB", "VersionCB", "QuitCB"})
    RegisterCtrlCallback(name, IgnoreCtrlEvent);
  for (const char *name : {"MenuEnableDebug", "MenuQuit", "MenuMsp430", "MenuOp430",
                           "MenuViewHistory", "DisplayHelpTopics", "MenuAbout"})
    RegisterMenuCallback(name, IgnoreMenuItem);
}

class MainPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    ResetAppContext();
    SetResourceDir(TR_RUNTIME_DIR);
    RegisterMainPanelCallbacks();
    panel = LoadPanel(0, "launchexe.uir", MAINPANEL);
    ASSERT_GT(panel, 0) << GetUILErrorString(panel);
    appContext.mainPanel = panel;
    // Operator input reaches only a panel on screen.
    ASSERT_EQ(DisplayPanel(panel), 0);
  }
  void TearDown() override {
    ResetUserInterface();
    headless::Uninstall();
    ResetAppContext();
    ResetHistoryState();
  }

  ui::ControlSnapshot Snap(int control) const {
    ui::ControlSnapshot s;
    EXPECT_TRUE(ui::CopyControl(panel, control, &s)) << "control " << control;
    return s;
  }
  double Value(int control) const {
    double v = 0;
    EXPECT_EQ(GetCtrlVal(panel, control, &v), 0) << "control " << control;
    return v;
  }
  std::string Text(int control) const {
    std::string v;
    EXPECT_EQ(GetCtrlVal(panel, control, &v), 0) << "control " << control;
    return v;
  }
  std::string Label(int control) const {
    std::string v;
    EXPECT_EQ(GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, &v), 0);
    return v;
  }
  bool Visible(int control) const {
    int v = -1;
    EXPECT_EQ(GetCtrlAttribute(panel, control, ATTR_VISIBLE, &v), 0);
    return v != 0;
  }

  int panel = 0;
};

}  // namespace testing_support
