// A loaded history viewer on the headless front end, a fixed local clock
// (3 July 2026, 09:05), and a fresh temporary folder as the current folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "state/app_context.h"
#include "history.h"
#include "history/histbuf.h"
#include "history/history_viewer.h"
#include "runtime/headless/headless.h"
#include "runtime/panels/userint.h"

namespace histtest {

inline std::tm MakeTime(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  std::tm copy = t;
  timegm(&copy);  // fills the weekday
  t.tm_wday = copy.tm_wday;
  t.tm_yday = copy.tm_yday;
  return t;
}

inline void UseFixedClock(const std::tm &t) {
  SetHistoryClock([t](std::tm *now) {
    *now = t;
    return true;
  });
}

inline std::string ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFileBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline void RegisterViewerCallbacks() { RegisterProgramCallbacks(); }

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUserInterface();
    ResetAppContext();
    ResetHistoryState();
    ResetHistoryViewerState();
    headless::Install();
    SetResourceDir(TR_RUNTIME_DIR);
    RegisterViewerCallbacks();
    OpenViewer();
    UseFixedClock(MakeTime(2026, 7, 3, 9, 5));

    oldDir_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/tr_history_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
  }

  void TearDown() override {
    std::filesystem::current_path(oldDir_);
    std::error_code ec;
    // Give back write permission a test may have taken, then remove.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
    headless::Uninstall();
    ResetHistoryState();
    ResetUserInterface();
  }

  // Loads the viewer panel as the program does at start-up ("a new run").
  void OpenViewer() {
    appContext.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
    ASSERT_GT(appContext.historyPanel, 0);
  }

  int Panel() const { return appContext.historyPanel; }

  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    int n = 0;
    GetNumListItems(Panel(), HISTPANEL_LIST, &n);
    for (int i = 0; i < n; ++i) {
      std::string l;
      GetLabelFromIndex(Panel(), HISTPANEL_LIST, i, &l);
      out.push_back(l);
    }
    return out;
  }

  int Selected() const {
    int i = -2;
    GetCtrlIndex(Panel(), HISTPANEL_LIST, &i);
    return i;
  }

  int Led(int id) const {
    int v = -1;
    GetCtrlVal(Panel(), id, &v);
    return v;
  }

  // DONE, INFO, WARN, ERR as "DIWE" with 1/0 per light.
  std::string Lights() const {
    return std::to_string(Led(HISTPANEL_DONE_LED)) + std::to_string(Led(HISTPANEL_INFO_LED)) +
           std::to_string(Led(HISTPANEL_WARN_LED)) + std::to_string(Led(HISTPANEL_ERR_LED));
  }

  std::filesystem::path oldDir_;
  std::string dir_;
};

// The stamp of the fixed clock.
inline const std::string kStamp = "7/3 09:05 ";

}  // namespace histtest
