// A loaded history viewer on the headless front end, a fixed local clock
// (3 July 2026, 09:05), and a fresh temporary folder as the current folder.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/fresh_process.h"
#include "support/panel_reads.h"
#include "support/temp_dir.h"

namespace histtest {

using testing_support::ReadFile;
using testing_support::WriteFile;

inline std::tm MakeTime(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm t{};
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

inline std::string ReadFileBytes(const std::string &path) { return ReadFile(path); }
inline void WriteFileBytes(const std::string &path, const std::string &bytes) { WriteFile(path, bytes); }

class HistoryTest : public testing_support::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    RegisterProgramCallbacks();
    OpenViewer();
    UseFixedClock(MakeTime(2026, 7, 3, 9, 5));
  }

  // Loads the viewer panel as the program does at start-up ("a new run").
  void OpenViewer() {
    appContext.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
    ASSERT_GT(appContext.historyPanel, 0);
  }

  int Panel() const { return appContext.historyPanel; }

  std::vector<std::string> Labels() const { return testing_support::ListLabels(Panel(), HISTPANEL_LIST); }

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

  // A fresh temporary folder is the current folder, where hist.dat lives.
  testing_support::TempDir tempDir_{"tr_history"};
  testing_support::WorkIn work_{tempDir_.Path()};
  std::string dir_ = tempDir_.Path().string();
};

// The stamp of the fixed clock.
inline const std::string kStamp = "7/3 09:05 ";

}  // namespace histtest
