// The main panel and the history viewer on the headless front end, with the
// About box, help and debug-unlock callbacks registered, and a private
// configuration folder (XDG_CONFIG_HOME) in a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/about_help.h"
#include "support/config_home.h"
#include "support/fresh_process.h"
#include "support/panel_reads.h"

namespace testing_support {

class AboutTest : public HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    HistoryWithoutStamps();
    // The program's own table; the main window's other commands do nothing here.
    RegisterProgramCallbacks();
    IgnoreCallbacks({"AppTimer", "GoCB", "SettingsCB", "QuitCB", "ChangeKnob", "ChangeSvEntry",
                     "UpArrowFineTune", "DnArrowFineTune", "Presets"},
                    {"MenuQuit", "MenuMsp430", "MenuViewHistory"});
    ASSERT_TRUE(LoadMainWindows());
    dir_ = config_.Root();
  }

  ConfigHome config_;
  // The temporary folder; its "config" is XDG_CONFIG_HOME.
  std::filesystem::path dir_;
};

}  // namespace testing_support
