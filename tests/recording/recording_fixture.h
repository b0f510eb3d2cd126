// A monitoring run with recording on: the program's main windows on the
// headless front end, the simulated controller on a real pseudo-terminal,
// and the recording folder in a temporary folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "monitor/monitor_fixture.h"
#include "recording/recorder.h"
#include "support/config_home.h"
#include "support/temp_dir.h"

namespace recording_test {

// One CSV file as a spreadsheet reads it: rows of fields split at commas
// (the format never quotes: no field holds a comma, quote or line break).
struct Csv {
  std::string text;
  std::vector<std::vector<std::string>> rows;  // the header is rows[0]
};

inline Csv ReadCsv(const std::filesystem::path &path) {
  Csv csv;
  csv.text = testing_support::ReadFile(path);
  size_t at = 0;
  while (at < csv.text.size()) {
    size_t nl = csv.text.find('\n', at);
    if (nl == std::string::npos) nl = csv.text.size();  // an unfinished last line is a row too
    std::vector<std::string> fields;
    size_t from = at;
    for (;;) {
      const size_t comma = csv.text.find(',', from);
      if (comma == std::string::npos || comma > nl) {
        fields.push_back(csv.text.substr(from, nl - from));
        break;
      }
      fields.push_back(csv.text.substr(from, comma - from));
      from = comma + 1;
    }
    csv.rows.push_back(fields);
    at = nl + 1;
  }
  return csv;
}

// The recordings (*.csv) in a folder, in name order.
inline std::vector<std::filesystem::path> CsvFiles(const std::filesystem::path &folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".csv") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

class RecordingTest : public monitor_test::MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    folder_ = root_.Path() / "recordings";
    appContext.settings.logToFile = 1;
    appContext.settings.recordingFolder = folder_.string();
    sim::ControllerState s = sim_.state();
    s.setValue = 150.0;
    s.processValue = 87.5;
    sim_.setState(s);
    StartUp();
  }

  // Rows below the header of the file being recorded (0 when none is).
  static size_t RowsNow() {
    const std::string path = RecordingPath();
    return path.empty() ? 0 : ReadCsv(path).rows.size() - 1;
  }
  // Plays the clock for a recorded run: whenever the worker waits (for its
  // next poll, or its short pause before a write), virtual time moves on to
  // the moment it waits for, and stands still while it talks to the
  // controller. A pause the test does not move through in time ends by
  // itself (the clock's real-time safety): a poll may end up to its four
  // pauses (0.04 s) earlier than the grid plus the pauses. Until `done()`.
  template <typename Done>
  static bool PlayClockUntil(Done done) {
    for (;;) {
      if (!headless::WaitUntil([&] { return headless::SleepingThreads() > 0 || done() || !MonitorWorkerActive(); }))
        return false;
      // A worker that waits has posted its reading of the poll before it.
      headless::ProcessPending();
      if (done()) return Settled();
      if (!MonitorWorkerActive()) return false;
      AdvanceToNextWake();
    }
  }
  static bool WaitForRows(size_t rows) {
    return PlayClockUntil([&] { return RowsNow() >= rows || !RecordingActive(); }) && RowsNow() >= rows;
  }
  bool WaitForPolls(size_t polls) {
    const size_t until = FramesWith("R05") + polls;  // one PV read a poll
    return PlayClockUntil([&] { return FramesWith("R05") >= until; });
  }
  static void AdvanceToNextWake() {
    const double wait = headless::NextWakeTime() - headless::Now();
    // No sleeper has a time to wake at (the worker waits for the
    // user-interface thread): nothing on the clock is due.
    if (!std::isfinite(wait)) return;
    headless::Advance(std::chrono::milliseconds(static_cast<long>(std::ceil(std::max(wait, 0.0) * 1000))));
  }
  // The poll in progress is over: the worker waits for its next one (or
  // none runs), so that the test's own steps move no poll's time.
  static bool Settled() {
    return headless::WaitUntil([] {
      return !MonitorWorkerActive() || headless::NextWakeTime() - headless::Now() > 0.1;
    });
  }
  // STOP, and the worker's end.
  void Stop() {
    ASSERT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_GO), 0);
    ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  }

  testing_support::ConfigHome config_;
  testing_support::TempDir root_{"tr-recording"};
  std::filesystem::path folder_;
};

}  // namespace recording_test
