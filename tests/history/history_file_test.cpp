// hist.dat: loading, saving, the next run, bad files and a crash during the save.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <random>

#include "history_fixture.h"

using namespace histtest;

namespace {

namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string> &lines) {
  std::string s;
  for (const auto &l : lines) s += l + "\r\n";
  return s;
}

class HistoryFileTest : public HistoryTest {
 protected:
  // Saves as at exit, then starts "the next run": a fresh viewer loaded from the file.
  void Restart() {
    SaveHistoryFile();
    EXPECT_EQ(appContext.historyPanel, 0);
    ResetHistoryState();
    UseFixedClock(MakeTime(2026, 7, 3, 9, 5));
    OpenViewer();
  }
};

TEST_F(HistoryFileTest, HistoryComesBackWholeInTheNextRun) {
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);  // created empty
  EXPECT_TRUE(fs::is_regular_file(HISTORY_FILE));
  EXPECT_EQ(Labels().size(), 0u);
  LogEvent(LOG_STATUS, "Program started!", 0, 0);
  LogEvent(LOG_DONE, "x", 255, 0);
  LogEvent(LOG_ERROR, "Could not open COM1", 0, 0);
  auto first = Labels();
  Restart();

  // One entry a line, CR LF line ends.
  EXPECT_EQ(ReadFileBytes(HISTORY_FILE), Joined(first));
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  EXPECT_EQ(Labels(), first);
  EXPECT_EQ(historyEntryCount.load(), 3u);
  EXPECT_EQ(Lights(), "0000");  // lights are not stored

  // A third run keeps everything too, and the new run's entries follow.
  LogEvent(LOG_STATUS, "Program started!", 0, 0);
  auto second = Labels();
  Restart();
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  EXPECT_EQ(Labels(), second);
}

// A text with a line break (a popup's two lines) is one entry on one line,
// and comes back as one entry; a file that an older version wrote with the
// line split still loads, as the two entries it holds.
TEST_F(HistoryFileTest, TextWithALineBreakIsOneEntryOnOneLineAndOldSplitLinesStillLoad) {
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  LogEvent(LOG_ERROR, "Could not retrieve some or all of the parameters.\nMonitoring stopped!", 0, 0);
  LogEvent(LOG_WARN, "a\r\nb", 0, 0);
  ASSERT_EQ(Labels().size(), 2u);
  Restart();
  const std::string one = kStamp + "\033fgFF0000ERR : Could not retrieve some or all of the parameters. Monitoring stopped!";
  const std::string two = kStamp + "\033fgFFFF00WARN: a  b";
  EXPECT_EQ(ReadFileBytes(HISTORY_FILE), one + "\r\n" + two + "\r\n");
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  EXPECT_EQ(Labels(), (std::vector<std::string>{one, two}));

  Restart();
  WriteFileBytes(HISTORY_FILE, kStamp + "\033fgFF0000ERR : Parameters not retrieved!\r\nMonitoring not started.\r\n");
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  EXPECT_EQ(Labels(), (std::vector<std::string>{kStamp + "\033fgFF0000ERR : Parameters not retrieved!",
                                                "Monitoring not started."}));
}

// Blank lines hold no event and are dropped (the program writes none): a
// file of nothing but blank lines is no flood of empty entries.
TEST_F(HistoryFileTest, LongLinesAreCutBlankLinesDroppedAndTheNextLineIsStillRead) {
  std::string a150(150, 'A'), b100(100, 'B'), c101(101, 'C');
  WriteFileBytes(HISTORY_FILE, a150 + "\r\nnext\r\n" + b100 + "\r\n" + c101 + "\nlf only\n\r\n" + "\n" + "  \r\n" +
                                   "last without line end");
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  std::vector<std::string> expected = {a150.substr(0, 100), "next", b100, c101.substr(0, 100), "lf only",
                                       "last without line end"};
  EXPECT_EQ(Labels(), expected);
  EXPECT_EQ(historyEntryCount.load(), expected.size());
}

TEST_F(HistoryFileTest, LoadingAppliesNoCapAndTheLengthIsKept) {
  std::vector<std::string> lines;
  for (int i = 0; i < 1500; ++i) lines.push_back("old " + std::to_string(i));
  WriteFileBytes(HISTORY_FILE, Joined(lines));
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  EXPECT_EQ(historyEntryCount.load(), 1500u);
  LogEvent(LOG_STATUS, "Program started!", 0, 0);
  auto labels = Labels();
  ASSERT_EQ(labels.size(), 1500u);
  EXPECT_EQ(labels.front(), "old 1");
  EXPECT_EQ(Selected(), 1499);
}

TEST_F(HistoryFileTest, SaveAfterLoadingWithSaveOnExitZeroDeletesTheFile) {
  WriteFileBytes(HISTORY_FILE, "one\r\n");
  ASSERT_EQ(LoadHistoryFile(0, 0), 0);
  EXPECT_EQ(saveHistoryOnExit, 0);
  LogEvent(LOG_STATUS, "two", 0, 0);
  SaveHistoryFile();
  EXPECT_FALSE(fs::exists(HISTORY_FILE));
}

TEST_F(HistoryFileTest, NoViewerPanelGivesOneAndTouchesNothing) {
  DiscardPanel(appContext.historyPanel);
  appContext.historyPanel = 0;
  EXPECT_EQ(LoadHistoryFile(1, 0), 1);
  EXPECT_FALSE(fs::exists(HISTORY_FILE));
  SaveHistoryFile();
  EXPECT_FALSE(fs::exists(HISTORY_FILE));
}

TEST_F(HistoryFileTest, LoadSwitchesTheBlinkTimerOffUnlessAsked) {
  int enabled = -1;
  SetCtrlAttribute(Panel(), HISTPANEL_BLINK_TIMER, ATTR_ENABLED, 1);
  ASSERT_EQ(LoadHistoryFile(1, 1), 0);
  GetCtrlAttribute(Panel(), HISTPANEL_BLINK_TIMER, ATTR_ENABLED, &enabled);
  int before = enabled;
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  GetCtrlAttribute(Panel(), HISTPANEL_BLINK_TIMER, ATTR_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(before, 1);
}

// ---- Files that are not what they should be --------------------------------------

TEST_F(HistoryFileTest, BinaryAndNulBytesLoadWithoutHarm) {
  std::string bytes;
  for (int i = 0; i < 256; ++i)
    if (i != '\n') bytes.push_back(static_cast<char>(i));
  // Line 1: bytes 0..; a NUL first cuts the label to nothing. Line 2: text, NUL, text.
  std::string file = bytes + "\n" + std::string("ab\0cd", 5) + "\r\n\xff\xfe\x1b\r\r\n";
  WriteFileBytes(HISTORY_FILE, file);
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  auto labels = Labels();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0], "");
  EXPECT_EQ(labels[1], "ab");
  EXPECT_EQ(labels[2], "\xff\xfe\x1b\r");
  LogEvent(LOG_STATUS, "after", 0, 0);
  EXPECT_EQ(Labels().size(), 4u);
}

TEST_F(HistoryFileTest, AMillionLinesLoad) {
  {
    std::FILE *f = std::fopen(HISTORY_FILE, "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 1'000'000; ++i) std::fprintf(f, "line %d\r\n", i);
    std::fclose(f);
  }
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  EXPECT_EQ(historyEntryCount.load(), 1'000'000u);
  std::string last;
  GetLabelFromIndex(Panel(), HISTPANEL_LIST, 999'999, &last);
  EXPECT_EQ(last, "line 999999");
}

TEST_F(HistoryFileTest, AFolderNamedHistDatIsLeftAloneAndNothingCrashes) {
  fs::create_directory(HISTORY_FILE);
  EXPECT_EQ(LoadHistoryFile(1, 0), 2);
  EXPECT_EQ(Labels().size(), 0u);
  LogEvent(LOG_STATUS, "Program started!", 0, 0);
  EXPECT_NE(WriteHistoryFile(), 0);
  EXPECT_TRUE(fs::is_directory(HISTORY_FILE));
  // Not even the deleting exit may remove it.
  saveHistoryOnExit = 0;
  SaveHistoryFile();
  EXPECT_TRUE(fs::is_directory(HISTORY_FILE));
  EXPECT_FALSE(fs::exists(HISTORY_FILE ".tmp"));
}

// The operator marked hist.dat read-only: it is still shown, and neither the
// saving nor the deleting exit replaces it. (Read-only means no write bit, so
// this holds even for a process with administrator rights.)
TEST_F(HistoryFileTest, AReadOnlyHistDatIsShownAndKept) {
  const std::string content = "7/1 10:00 \033fgFFFFFFSTAT: kept\r\nsecond\r\n";
  for (int saveOnExit : {1, 0}) {
    SCOPED_TRACE(saveOnExit);
    if (fs::exists(HISTORY_FILE))
      fs::permissions(HISTORY_FILE, fs::perms::owner_write, fs::perm_options::add);
    WriteFileBytes(HISTORY_FILE, content);
    fs::permissions(HISTORY_FILE, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ResetHistoryState();
    UseFixedClock(MakeTime(2026, 7, 3, 9, 5));
    if (Panel() == 0) OpenViewer();
    EXPECT_EQ(LoadHistoryFile(saveOnExit, 0), 2);
    auto labels = Labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "7/1 10:00 \033fgFFFFFFSTAT: kept");
    LogEvent(LOG_STATUS, "Program started!", 0, 0);
    SaveHistoryFile();
    EXPECT_EQ(ReadFileBytes(HISTORY_FILE), content);
    EXPECT_EQ(fs::status(HISTORY_FILE).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
}

TEST_F(HistoryFileTest, SaveKeepsTheFilesPermissions) {
  WriteFileBytes(HISTORY_FILE, "a\r\n");
  fs::permissions(HISTORY_FILE, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::group_write);
  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  LogEvent(LOG_STATUS, "b", 0, 0);
  ASSERT_EQ(WriteHistoryFile(), 0);
  EXPECT_EQ(fs::status(HISTORY_FILE).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
  EXPECT_EQ(ReadFileBytes(HISTORY_FILE), "a\r\n" + kStamp + "\033fgFFFFFFSTAT: b\r\n");
  EXPECT_FALSE(fs::exists(HISTORY_FILE ".tmp"));
}

// Runs body in a child process without administrator rights (the current
// user when not root; "nobody" when the tests run as root, since root may
// write into any folder). Returns the child's exit status.
int RunAsUnprivileged(const std::function<int()> &body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(HistoryFileTest, UnwritableFolderOrUnreadableFileLosesNothingThatCanBeKept) {
  // Writable hist.dat in a folder where no new file can be made: the history
  // is rewritten in place. No hist.dat at all: it starts empty, nothing breaks.
  fs::create_directory("locked");
  fs::create_directory("locked-empty");
  // A hist.dat this user may write but not read: what it holds never reached
  // the viewer, so the exit must not replace it.
  fs::create_directory("unreadable");
  fs::permissions("unreadable", fs::perms::all);
  WriteFileBytes("unreadable/" HISTORY_FILE, "unseen\r\n");
  fs::permissions("unreadable/" HISTORY_FILE,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  WriteFileBytes("locked/" HISTORY_FILE, "old\r\n");
  fs::permissions("locked/" HISTORY_FILE, fs::perms::all);
  for (const char *d : {"locked", "locked-empty"})
    fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  if (geteuid() != 0 && access("locked", W_OK) == 0) GTEST_SKIP() << "folder permissions not enforced here";

  // The child must reach the folders from the test's own (private) folder.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  int status = RunAsUnprivileged([] {
    if (chdir("locked") != 0) return 10;
    if (access(".", W_OK) == 0) return 11;  // the lock did not take
    if (LoadHistoryFile(1, 0) != 0) return 12;
    LogEvent(LOG_STATUS, "new", 0, 0);
    SaveHistoryFile();
    if (chdir("../locked-empty") != 0) return 13;
    appContext.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
    if (appContext.historyPanel <= 0) return 15;
    if (LoadHistoryFile(1, 0) != 2) return 14;
    LogEvent(LOG_STATUS, "new", 0, 0);
    SaveHistoryFile();
    if (chdir("../unreadable") != 0) return 16;
    appContext.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
    if (appContext.historyPanel <= 0) return 17;
    if (LoadHistoryFile(1, 0) != 2) return 18;
    LogEvent(LOG_STATUS, "new", 0, 0);
    SaveHistoryFile();
    return 0;
  });
  for (const char *d : {"locked", "locked-empty"})
    fs::permissions(d, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadFileBytes("locked/" HISTORY_FILE), "old\r\n" + kStamp + "\033fgFFFFFFSTAT: new\r\n");
  EXPECT_TRUE(fs::is_empty("locked-empty"));
  EXPECT_EQ(ReadFileBytes("unreadable/" HISTORY_FILE), "unseen\r\n");
  EXPECT_FALSE(fs::exists("unreadable/" HISTORY_FILE ".tmp"));
}

// A save killed at any moment leaves hist.dat with either the old or the new
// complete content, never a truncated one.
TEST_F(HistoryFileTest, KillingTheProgramDuringTheSaveNeverTruncatesTheHistory) {
  std::vector<std::string> oldLines, newLines;
  for (int i = 0; i < 1000; ++i)
    oldLines.push_back("7/2 08:00 \033fgFFFFFFSTAT: old entry " + std::to_string(i));
  newLines = oldLines;
  // Large enough that the save takes a while; smaller under the sanitizers,
  // which slow the child down many times anyway.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr int kNew = 15'000;
#else
  constexpr int kNew = 60'000;
#endif
  for (int i = 0; i < kNew; ++i)
    newLines.push_back("7/3 09:05 \033fgFF0000ERR : a new entry of this run, number " + std::to_string(i));
  const std::string oldContent = Joined(oldLines), newContent = Joined(newLines);

  // Runs one exit in a child; killDelay < 0 lets it finish. Returns the real
  // time from the start of the save to the child's end.
  auto exitOnce = [&](int killDelayUs) {
    WriteFileBytes(HISTORY_FILE, oldContent);
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      if (LoadHistoryFile(1, 0) != 0) _exit(1);
      for (size_t i = oldLines.size(); i < newLines.size(); ++i)
        InsertListItem(appContext.historyPanel, HISTPANEL_LIST, -1, newLines[i].c_str());
      if (write(ready[1], "r", 1) != 1) _exit(2);
      SaveHistoryFile();
      _exit(0);
    }
    close(ready[1]);
    char c;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    auto t0 = std::chrono::steady_clock::now();
    if (killDelayUs >= 0) {
      usleep(killDelayUs);
      kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
        .count();
  };

  // An undisturbed exit writes the new history, and tells how long a save takes here.
  long saveUs = exitOnce(-1);
  ASSERT_EQ(ReadFileBytes(HISTORY_FILE), newContent);

  std::mt19937 rng(std::random_device{}());
  int sawOld = 0, sawNew = 0;
  for (int round = 0; round < 5; ++round) {
    int delay = std::uniform_int_distribution<int>(0, static_cast<int>(saveUs * 11 / 10))(rng);
    exitOnce(delay);
    std::string now = ReadFileBytes(HISTORY_FILE);
    if (now == oldContent)
      ++sawOld;
    else if (now == newContent)
      ++sawNew;
    else
      ADD_FAILURE() << "killed after " << delay << " us: hist.dat holds " << now.size()
                    << " bytes, neither old (" << oldContent.size() << ") nor new (" << newContent.size()
                    << ")";
    // The next run reads it whole.
    ResetHistoryState();
    ClearListCtrl(Panel(), HISTPANEL_LIST);
    ASSERT_EQ(LoadHistoryFile(1, 0), 0);
    EXPECT_TRUE(historyEntryCount.load() == oldLines.size() || historyEntryCount.load() == newLines.size());
    ClearListCtrl(Panel(), HISTPANEL_LIST);
  }
  RecordProperty("kept_old", sawOld);
  RecordProperty("got_new", sawNew);
}

// A hist.dat that is a link (to a shared or larger disk, say) stays a link:
// the file it points to gets the history, keeps its mode and, where the
// system permits, its owner; nothing is left beside either of them.
TEST_F(HistoryFileTest, AHistDatThatIsALinkHasItsTargetWritten) {
  fs::create_directory("elsewhere");
  WriteFileBytes("elsewhere/hist.dat", "old\r\n");
  fs::permissions("elsewhere/hist.dat",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown("elsewhere/hist.dat", 65534, 65534), 0);
  }
  fs::create_symlink("elsewhere/hist.dat", HISTORY_FILE);

  ASSERT_EQ(LoadHistoryFile(1, 0), 0);
  EXPECT_EQ(Labels(), std::vector<std::string>{"old"});
  LogEvent(LOG_STATUS, "new", 0, 0);
  SaveHistoryFile();

  EXPECT_TRUE(fs::is_symlink(HISTORY_FILE));
  EXPECT_EQ(fs::read_symlink(HISTORY_FILE), "elsewhere/hist.dat");
  EXPECT_EQ(ReadFileBytes("elsewhere/hist.dat"), "old\r\n" + kStamp + "\033fgFFFFFFSTAT: new\r\n");
  EXPECT_EQ(fs::status("elsewhere/hist.dat").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct stat st {};
  ASSERT_EQ(stat("elsewhere/hist.dat", &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  int names = 0;
  for (const char *folder : {".", "elsewhere"})
    for (const auto &e : fs::directory_iterator(folder)) names += e.path().filename() != "elsewhere";
  EXPECT_EQ(names, 2);  // the link and its target, nothing else
}

// The link's target lies in a folder this user may not write to, but the
// file itself is writable: it is rewritten in place, through the link.
TEST_F(HistoryFileTest, ALinkIntoAFolderWithoutWriteAccessIsRewrittenInPlace) {
  fs::create_directory("locked");
  WriteFileBytes("locked/hist.dat", "old\r\n");
  fs::permissions("locked/hist.dat", fs::perms::all);
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::create_symlink("locked/hist.dat", HISTORY_FILE);
  if (geteuid() != 0 && access("locked", W_OK) == 0) GTEST_SKIP() << "folder permissions not enforced here";
  fs::permissions(dir_, fs::perms::all);
  const int status = RunAsUnprivileged([] {
    if (LoadHistoryFile(1, 0) != 0) return 10;
    LogEvent(LOG_STATUS, "new", 0, 0);
    SaveHistoryFile();
    return 0;
  });
  fs::permissions("locked", fs::perms::owner_all, fs::perm_options::add);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(fs::is_symlink(HISTORY_FILE));
  EXPECT_EQ(ReadFileBytes("locked/hist.dat"), "old\r\n" + kStamp + "\033fgFFFFFFSTAT: new\r\n");
}

}  // namespace
