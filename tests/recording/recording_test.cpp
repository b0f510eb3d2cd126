// A monitoring run recorded to a file, against the simulated controller:
// what the file holds, under a comma-decimal locale too; a folder that cannot
// be written, a full disk, and recording switched off and on during a run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "recording_fixture.h"
#include "runtime/panels/drawless_frontend.h"
#include "runtime/panels/model_access.h"
#include "support/panel_reads.h"

namespace recording_test {
namespace {

using testing_support::HistoryEntriesWith;
using testing_support::HistoryHas;

double Number(const std::string &field) {
  double v = -1e9;
  const auto r = std::from_chars(field.data(), field.data() + field.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == field.data() + field.size()) << "not a number: " << field;
  return v;
}

// Checks every row of a recording: a time stamp with offset, seconds that
// grow by about one poll period, the values the controller gave and the unit.
// fromGo: the recording began at GO, so its first poll started at once.
void ExpectRows(const Csv &csv, const std::string &sv, const std::string &pv, bool fromGo = true) {
  ASSERT_GE(csv.rows.size(), 2u);
  EXPECT_EQ(csv.rows[0], (std::vector<std::string>{"time", "seconds", "sv", "pv", "unit"}));
  ASSERT_EQ(csv.text.back(), '\n');
  // To the millisecond, so that rows a second apart never seem to skip one.
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  double lastSeconds = -1;
  std::string lastTime;
  for (size_t i = 1; i < csv.rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const auto &row = csv.rows[i];
    ASSERT_EQ(row.size(), 5u);
    EXPECT_TRUE(std::regex_match(row[0], iso)) << row[0];
    EXPECT_GE(row[0], lastTime);  // same offset throughout: text order is time order
    const double seconds = Number(row[1]);
    if (lastSeconds >= 0) {
      // One poll period: the polls start on a one-second grid (the rows
      // come at their ends, within a poll's pauses; see WaitForRows).
      EXPECT_NEAR(seconds - lastSeconds, 1.0, 0.045);
    } else if (fromGo) {
      EXPECT_LT(seconds, 1.0);  // the first poll starts as GO ends
    }
    EXPECT_EQ(row[2], sv);
    EXPECT_EQ(row[3], pv);
    EXPECT_EQ(row[4], "C");
    lastSeconds = seconds;
    lastTime = row[0];
  }
}

// The "REC" mark of the main window: "" while hidden, else its text.
std::string RecordingMark() {
  int shown = 0;
  std::string text;
  GetCtrlAttribute(appContext.mainPanel, MAINPANEL_REC_MARK, ATTR_VISIBLE, &shown);
  GetCtrlVal(appContext.mainPanel, MAINPANEL_REC_MARK, &text);
  return shown ? text : "";
}

// The process's C library locale for the life of the object (Qt sets the
// desktop's; the headless front end does not, so the test does).
class ScopedLocale {
 public:
  explicit ScopedLocale(const char *name) : old_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

TEST_F(RecordingTest, ARunWritesOneRowPerGoodPollThatACsvReaderTakesAsItIs) {
  for (const char *locale : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    ScopedLocale inLocale(locale);
    ASSERT_TRUE(inLocale.ok()) << "the de_DE.UTF-8 locale is missing: tools/install-deps.sh generates it";
    ClearHistoryEntries();
    const auto before = CsvFiles(folder_);

    StartMonitoring();
    const std::string path = RecordingPath();
    ASSERT_FALSE(path.empty());
    // The file's name (the folder is the Settings dialog's), never cut off.
    EXPECT_EQ(
        HistoryEntriesWith("Recording data to " + std::filesystem::path(path).filename().string()).size(),
        1u);
    EXPECT_TRUE(std::regex_match(std::filesystem::path(path).filename().string(),
                                 std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?\.csv)")))
        << path;
    ASSERT_TRUE(WaitForRows(4));
    // The main window says that the run is recorded, and to which file.
    EXPECT_EQ(RecordingMark(), "\u25cf REC  " + std::filesystem::path(path).filename().string());
    // The chart and the history go on as without recording.
    EXPECT_GT(appContext.plotCount.load(), 0);
    Stop();
    EXPECT_FALSE(RecordingActive());
    EXPECT_EQ(RecordingMark(), "");
    EXPECT_TRUE(HistoryHas("Monitoring stopped!"));

    const auto after = CsvFiles(folder_);
    ASSERT_EQ(after.size(), before.size() + 1);
    const Csv csv = ReadCsv(path);
    ExpectRows(csv, "150.0", "87.5");
    // Nothing is written after STOP.
    ASSERT_TRUE(WaitForPolls(0));
    headless::Advance(std::chrono::seconds(3));
    EXPECT_EQ(testing_support::ReadFile(path), csv.text);
  }
  EXPECT_TRUE(headless::Popups().empty()) << testing_support::PopupLines()[0];
}

// One reading a poll, and every consumer gets the same ones: each poll is one
// row of the file, one point of the chart and what the displays show, also
// when the controller is slow (every reply comes late, while the clock runs
// on): a poll that overruns the one-second grid gives up the starts it
// missed, and nothing is repeated or invented in between.
TEST_F(RecordingTest, EachPollIsOneRowAndOneChartPointAlsoWhenPollsAreSlow) {
  AppContext &c = appContext;
  sim_.clearReceivedFrames();
  StartMonitoring();
  const std::string path = RecordingPath();
  ASSERT_TRUE(WaitForRows(3));
  sim_.setFault(testing_support::MakeFault(sim::FaultKind::Delay, 0, "", -1, 0.15));
  const size_t before = FramesWith("R05");
  ASSERT_TRUE(AdvanceUntil([&] { return FramesWith("R05") >= before + 4; }));
  sim_.clearFault();
  sim_.setProcessValue(90.1);
  ASSERT_TRUE(WaitForRows(RowsNow() + 2));

  // The reads and the file counted at one moment between polls: on a busy
  // machine the worker's wait for its next poll may end by itself (the
  // clock's real-time safety) while the test reads, and a poll under way has
  // sent its read before its row is written. An extra read never gets a row.
  Csv csv;
  size_t reads = 0;
  const bool between = headless::WaitUntil([&] {
    headless::ProcessPending();
    reads = FramesWith("R05");
    csv = ReadCsv(path);
    return FramesWith("R05") == reads && reads == csv.rows.size() - 1;
  });
  const size_t rows = csv.rows.size() - 1;
  EXPECT_TRUE(between) << reads << " process-value reads, " << rows << " rows";  // one read a poll
  EXPECT_EQ(static_cast<size_t>(c.plotCount.load()), rows);  // one chart point a row
  double last = -1;
  for (size_t i = 1; i < csv.rows.size(); ++i) {
    const double seconds = Number(csv.rows[i][1]);
    EXPECT_GT(seconds, last) << csv.text;
    last = seconds;
  }
  // The chart, the file and the displays show the same last poll.
  EXPECT_EQ(csv.rows.back()[3], "90.1");
  EXPECT_EQ(testing_support::Control(c.mainPanel, MAINPANEL_PV_DISPLAY).text, "90.1");
  ui::ChartTake take;
  ASSERT_TRUE(ui::TakeChartPoints(c.mainPanel, MAINPANEL_CHART, &take));
  ASSERT_EQ(take.points.size(), 2u);
  EXPECT_EQ(take.points[0].size(), rows);
  EXPECT_FLOAT_EQ(take.points[0].back(), 90.1f);
  Stop();
}

// The file's close puts the rows on the disk: a close that fails says so.
TEST_F(RecordingTest, AFailedCloseIsReported) {
  StartMonitoring();
  const std::string path = RecordingPath();
  ASSERT_TRUE(WaitForRows(2));
  // The recording's descriptor, taken away behind the recorder's back.
  int fd = -1;
  for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec) == path) fd = std::stoi(e.path().filename().string());
  }
  ASSERT_GE(fd, 0);
  ASSERT_EQ(close(fd), 0);
  Stop();
  const auto popups = testing_support::PopupLines();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].rfind("ERROR/The recording \"" + path + "\" could not be closed (", 0), 0u)
      << popups[0];
  EXPECT_NE(popups[0].find("its last rows may not have reached the disk."), std::string::npos) << popups[0];
}

TEST_F(RecordingTest, RowsFollowWhatTheControllerReportsPollByPoll) {
  StartMonitoring();
  ASSERT_TRUE(WaitForRows(2));
  sim::ControllerState s = sim_.state();
  s.processValue = 91.2;
  sim_.setState(s);
  ASSERT_TRUE(AdvanceUntil([&] {
    const Csv csv = ReadCsv(RecordingPath());
    return csv.rows.size() > 1 && csv.rows.back().size() == 5 && csv.rows.back()[3] == "91.2";
  }));
  const std::string path = RecordingPath();
  Stop();
  const Csv csv = ReadCsv(path);
  // PV went from 87.5 to 91.2 once; SV stayed.
  size_t changes = 0;
  for (size_t i = 2; i < csv.rows.size(); ++i) changes += csv.rows[i][3] != csv.rows[i - 1][3];
  EXPECT_EQ(changes, 1u);
  EXPECT_EQ(csv.rows[1][3], "87.5");
  for (size_t i = 1; i < csv.rows.size(); ++i) EXPECT_EQ(csv.rows[i][2], "150.0");
}

TEST_F(RecordingTest, AFolderThatCannotBeWrittenIsReportedOnceAndMonitoringGoesOn) {
  // Refused even to root: a part of the folder's path is a file.
  testing_support::WriteFile(root_.Path() / "a-file", "x");
  const std::string folder = (root_.Path() / "a-file" / "recordings").string();
  appContext.settings.recordingFolder = folder;

  StartMonitoring();
  EXPECT_FALSE(RecordingActive());
  ASSERT_TRUE(WaitForPolls(4));
  EXPECT_EQ(appContext.monitorState.load(), MONITOR_RUNNING);
  const auto popups = headless::Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].request.title, "ERROR");
  EXPECT_EQ(popups[0].request.message, "Data cannot be recorded in \"" + folder +
                                           "\": Not a directory. Monitoring goes on without recording.");
  EXPECT_EQ(HistoryEntriesWith("Data cannot be recorded").size(), 1u);
  EXPECT_EQ(HistoryEntriesWith("ERR : ").size(), 1u);
  EXPECT_FALSE(HistoryHas("Recording data to"));
  EXPECT_EQ(RecordingMark(), "");

  // A folder that works, chosen during the run (Browse... opens where the
  // recordings go now): the rest of the run is recorded, without switching
  // recording off and on.
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
  const int dialog = appContext.settingsPanel;
  ASSERT_GT(dialog, 0);
  const std::string good = (root_.Path() / "good").string();
  headless::ScriptPopupAnswer(1, good);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_RECORD_BROWSE), 0);
  ASSERT_EQ(headless::Popups().size(), 2u);
  EXPECT_EQ(headless::Popups()[1].request.path, folder);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
  ASSERT_TRUE(RecordingActive());
  const std::string path = RecordingPath();
  EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(good));
  EXPECT_NE(RecordingMark().find(std::filesystem::path(path).filename().string()), std::string::npos);
  ASSERT_TRUE(WaitForRows(2));
  Stop();
  ExpectRows(ReadCsv(path), "150.0", "87.5", /*fromGo=*/false);
  EXPECT_EQ(headless::Popups().size(), 2u);
}

// With the spreadsheet form chosen, a desktop in a decimal-comma locale gets
// ';' between the fields and commas in the numbers: read back field by field
// as such a spreadsheet reads it.
TEST_F(RecordingTest, TheSpreadsheetFormReadsBackWithSemicolonsAndTheLocalesComma) {
  const char *old = std::getenv("LC_ALL");
  const std::string saved = old ? old : "";
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  appContext.settings.spreadsheetFormat = 1;
  StartMonitoring();
  const std::string path = RecordingPath();
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(WaitForRows(3));
  Stop();
  if (old)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");

  std::istringstream in(testing_support::ReadFile(path));
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string field; std::getline(cells, field, ';');) fields.push_back(field);
    rows.push_back(fields);
  }
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "seconds", "sv", "pv", "unit"}));
  for (size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 5u);
    EXPECT_EQ(rows[i][2], "150,0");
    EXPECT_EQ(rows[i][3], "87,5");
    std::string seconds = rows[i][1];
    ASSERT_EQ(seconds.find('.'), std::string::npos) << seconds;
    for (char &c : seconds)
      if (c == ',') c = '.';
    EXPECT_NEAR(Number(seconds), static_cast<double>(i - 1), 0.5);
  }
}

// The process may write at most `bytes` into any file while the object
// lives, and a write past it fails with EFBIG instead of killing the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

TEST_F(RecordingTest, AFullDiskEndsTheRecordingWithAMessageAndKeepsEveryWholeRow) {
  std::string path;
  {
    // The header (24 bytes) and two rows of 49 bytes fit, not a third.
    FileSizeLimit limit(24 + 2 * 49 + 20);
    StartMonitoring();
    path = RecordingPath();
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(WaitForRows(10));  // the recording ends first
    EXPECT_FALSE(RecordingActive());
  }
  ASSERT_TRUE(AdvanceUntil([] { return !headless::Popups().empty(); }));
  // Polling and the chart go on.
  ASSERT_TRUE(WaitForPolls(3));
  EXPECT_EQ(appContext.monitorState.load(), MONITOR_RUNNING);

  const Csv csv = ReadCsv(path);
  EXPECT_EQ(csv.rows.size(), 3u) << csv.text;  // no half row at the end
  ExpectRows(csv, "150.0", "87.5");
  const auto popups = headless::Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].request.title, "ERROR");
  EXPECT_EQ(popups[0].request.message,
            "Recording stopped: the disk is full (File too large). The 2 rows "
            "recorded stay in \"" +
                path + "\".");
  EXPECT_EQ(HistoryEntriesWith("Recording stopped").size(), 1u);
  Stop();
  EXPECT_EQ(testing_support::ReadFile(path), csv.text);
}

TEST_F(RecordingTest, SwitchedOffInTheSettingsDialogTheFileEndsAndSwitchedOnANewOneStarts) {
  StartMonitoring();
  ASSERT_TRUE(WaitForRows(2));
  const std::string first = RecordingPath();

  // The Settings dialog stays reachable from the menu while monitoring runs.
  auto setRecording = [&](int on) {
    ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
    const int dialog = appContext.settingsPanel;
    ASSERT_GT(dialog, 0);
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_RECORD, on), 0);
    ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
  };
  setRecording(0);
  EXPECT_FALSE(RecordingActive());
  EXPECT_EQ(appContext.settings.logToFile, 0);
  EXPECT_TRUE(HistoryHas("Global data recording change: DISABLED"));
  const Csv kept = ReadCsv(first);
  ExpectRows(kept, "150.0", "87.5");
  ASSERT_TRUE(WaitForPolls(3));
  EXPECT_EQ(testing_support::ReadFile(first), kept.text);

  // Switched on again: the rest of the run, in a file of its own, its
  // seconds still counted from GO.
  ASSERT_TRUE(WaitForPolls(1));
  setRecording(1);
  ASSERT_TRUE(RecordingActive());
  const std::string second = RecordingPath();
  EXPECT_NE(second, first);
  ASSERT_TRUE(WaitForRows(2));
  Stop();
  const Csv resumed = ReadCsv(second);
  ExpectRows(resumed, "150.0", "87.5", /*fromGo=*/false);
  EXPECT_GT(Number(resumed.rows[1][1]), Number(kept.rows.back()[1]) + 2.5);
  EXPECT_TRUE(headless::Popups().empty()) << testing_support::PopupLines()[0];
}

// File > Open Recording Folder hands the folder to the desktop's file
// manager (here the drawless front end, which notes it); a folder not made
// yet is made first, so that there is something to show.
TEST_F(RecordingTest, OpenRecordingFolderShowsTheFolderRecordingsGoTo) {
  ASSERT_FALSE(std::filesystem::exists(folder_));
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_FILE_OPEN_RECORDINGS), 0);
  EXPECT_EQ(ui::LastFolderOpened(), folder_.string());
  EXPECT_TRUE(std::filesystem::is_directory(folder_));
  EXPECT_TRUE(headless::Popups().empty());
}

TEST_F(RecordingTest, WithRecordingOffNoFileIsMade) {
  appContext.settings.logToFile = 0;
  StartMonitoring();
  ASSERT_TRUE(WaitForPolls(2));
  Stop();
  EXPECT_FALSE(std::filesystem::exists(folder_));
  EXPECT_FALSE(HistoryHas("Recording data to"));
}

}  // namespace
}  // namespace recording_test
