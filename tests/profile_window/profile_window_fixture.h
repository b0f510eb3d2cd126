// The main window with the simulated controller on a pseudo-terminal (as the
// monitoring tests have it), a private configuration and state folder (the
// journal, the recent profiles), and profile files in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "monitor/monitor_fixture.h"
#include "profile_window/profile_editor.h"
#include "profile_window/profile_session.h"
#include "profiles/profile_file.h"
#include "profiles/profile_journal.h"
#include "support/config_home.h"
#include "support/temp_dir.h"

namespace profile_window_test {

using testing_support::HistoryHas;
using testing_support::PopupLines;

class ProfileWindowTest : public monitor_test::MonitorTest {
 protected:
  void SetUp() override {
    monitor_test::MonitorTest::SetUp();
    if (HasFatalFailure()) return;
    appContext.settings.profileWriteInterval = 0;
    SetupProfileSession();
  }

  void TearDown() override {
    if (appContext.monitorState == MONITOR_RUNNING) {
      headless::ScriptPopupAnswer(1);
      headless::Commit(appContext.mainPanel, MAINPANEL_GO);
    }
    monitor_test::MonitorTest::TearDown();
  }

  // A profile file in the temporary folder.
  std::string Write(const std::string &name, const std::string &json) {
    const std::string path = (dir_.Path() / name).string();
    std::ofstream(path) << json;
    return path;
  }

  // The run view's state word ("RUN", "HELD" ...).
  static std::string StateWord() {
    std::string s = Text(appContext.mainPanel, MAINPANEL_PROFILE_STATE);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  testing_support::ConfigHome config_;
  testing_support::TempDir dir_;
};

// Three short segments: a step, a soak of 3 s, a step down.
inline const char kShortProfile[] =
    R"({ "format": "tr5120-profile", "version": 1, "name": "Short", "unit": "C", "start": "sv",
         "recovery": { "policy": "continue", "max_outage_s": 3600 },
         "segments": [ { "type": "step", "target": 60.0 },
                       { "type": "soak", "duration_s": 3 },
                       { "type": "step", "target": 40.0 } ],
         "end": { "action": "hold" } })";

// A soak long enough to stand still for the test's operator.
inline const char kLongProfile[] =
    R"({ "format": "tr5120-profile", "version": 1, "name": "Long", "unit": "C", "start": "sv",
         "recovery": { "policy": "continue", "max_outage_s": 3600 },
         "segments": [ { "type": "step", "target": 80.0 },
                       { "type": "soak", "duration_s": 600, "note": "open the vent" },
                       { "type": "step", "target": 30.0 },
                       { "type": "soak", "duration_s": 600 } ],
         "x-bench": { "oven": 2 } })";

}  // namespace profile_window_test
