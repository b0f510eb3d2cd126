// The main panel and the history viewer on the headless front end, with the
// About box, help and debug-unlock callbacks registered, and a private
// configuration folder (XDG_CONFIG_HOME) in a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/lifecycle.h"
#include "state/app_context.h"
#include "history.h"
#include "history/histbuf.h"
#include "history/history_viewer.h"
#include "launchexe.h"
#include "runtime/headless/headless.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"
#include "support/config_home.h"
#include "commands/about_help.h"

namespace testing_support {

inline int IgnoreCtrlEvent(int, int, int, void *, int, int) { return 0; }
inline void IgnoreMenuItem(int, int, void *, int) {}

class AboutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tr-about-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    xdg_.emplace("XDG_CONFIG_HOME", (dir_ / "config").c_str());

    ResetUserInterface();
    ResetAppContext();
    ResetHistoryState();
    ResetHistoryViewerState();
    headless::Install();
    SetHistoryClock([](std::tm *) { return false; });
    SetResourceDir(TR_RUNTIME_DIR);
    RegisterCallbacks();

    appContext.mainPanel = LoadPanel(0, "launchexe.uir", MAINPANEL);
    ASSERT_GT(appContext.mainPanel, 0) << GetUILErrorString(appContext.mainPanel);
    appContext.menuBar = GetPanelMenuBar(appContext.mainPanel);
    ASSERT_GT(appContext.menuBar, 0);
    appContext.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
    ASSERT_GT(appContext.historyPanel, 0);
    DisplayPanel(appContext.mainPanel);
  }

  void TearDown() override {
    headless::Uninstall();
    ResetHistoryState();
    ResetUserInterface();
    ResetAppContext();
    xdg_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The program's own table; the main window's other commands do nothing here.
  static void RegisterCallbacks() {
    RegisterProgramCallbacks();
    for (const char *name : {"AppTimer", "GoCB", "SettingsCB", "QuitCB", "ChangeKnob", "ChangeSvEntry",
                             "UpArrowFineTune", "DnArrowFineTune", "Presets"})
      RegisterCtrlCallback(name, IgnoreCtrlEvent);
    for (const char *name : {"MenuQuit", "MenuMsp430", "MenuViewHistory"})
      RegisterMenuCallback(name, IgnoreMenuItem);
  }

  // The one panel with this constant name, or 0.
  static int FindPanel(const std::string &name) {
    int found = 0;
    for (int handle : ui::ListPanels()) {
      ui::PanelSnapshot p;
      if (ui::CopyPanel(handle, &p) && p.constantName == name) {
        EXPECT_EQ(found, 0) << "two panels named " << name;
        found = handle;
      }
    }
    return found;
  }
  static ui::ControlSnapshot Control(int panel, int control) {
    ui::ControlSnapshot c;
    EXPECT_TRUE(ui::CopyControl(panel, control, &c)) << "control " << control;
    return c;
  }

  std::filesystem::path dir_;
  std::optional<ScopedEnv> xdg_;
};

}  // namespace testing_support
