// Popups on the user-interface thread and from other threads, and printing.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "runtime/system/threadpool.h"
#include "ui_fixture.h"

namespace {

using namespace std::chrono_literals;

// Adds nothing to the common fixture. It gives the popup tests a suite name of their own, beside
// PrintTest, which needs a file.
class PopupsTest : public UiTest {};

TEST_F(PopupsTest, PopupsOnTheUserInterfaceThreadTakeTheScriptedAnswers) {
  EXPECT_EQ(0, MessagePopup("ERROR", "Could not retrieve some or all of the parameters."));
  // The answer is scripted before the call, because a popup returns only once it has been
  // answered. Button 1 is "Yes" and makes ConfirmPopup return 1; button 2 is "No" and makes it
  // return 0.
  headless::ScriptPopupAnswer(1);
  EXPECT_EQ(1, ConfirmPopup("Print History", "Send history events to the default printer?"));
  headless::ScriptPopupAnswer(2);
  EXPECT_EQ(0, ConfirmPopup("Print History", "Send history events to the default printer?"));
  // The front end records its popups in the order shown, so the indexes below follow the calls
  // above.
  const auto popups = headless::Popups();
  ASSERT_EQ(3u, popups.size());
  EXPECT_EQ(ui::PopupRequest::Message, popups[0].request.kind);
  EXPECT_EQ("ERROR", popups[0].request.title);
  EXPECT_EQ(std::vector<std::string>{"OK"}, popups[0].request.buttons);
  EXPECT_EQ((std::vector<std::string>{"Yes", "No"}), popups[1].request.buttons);
  EXPECT_EQ(2, popups[2].request.escapeButton);
  EXPECT_FALSE(popups[0].request.fromOtherThread);
}

TEST_F(PopupsTest, GenericPopupReturnsTheButtonAndAtMostTheAllowedText) {
  // Filled with other characters, so the check also proves that a terminating null is written. A
  // limit of 5 cuts "temperature" to "tempe", which takes six of the eight bytes.
  char response[8] = "xxxxxxx";
  headless::ScriptPopupAnswer(2, "temperature");
  const int button = GenericMessagePopup("Find", "Search for:", "Find", "Cancel", nullptr, response, 5, 0,
                                         VAL_GENERIC_POPUP_INPUT_STRING, 1, 2);
  // The typed text is handed back even though button 2 is "Cancel"; the caller has to look at the
  // button before using it.
  EXPECT_EQ(2, button);
  EXPECT_STREQ("tempe", response);
  const auto request = headless::Popups().back().request;
  EXPECT_TRUE(request.hasTextField);
  EXPECT_EQ(5, request.maxTextLength);
  EXPECT_EQ(1, request.enterButton);
  EXPECT_EQ(2, request.escapeButton);
  EXPECT_EQ((std::vector<std::string>{"Find", "Cancel"}), request.buttons);
  // An answer naming a button the popup does not have lands on a real one.
  headless::ScriptPopupAnswer(3);
  // Null labels add no button, so this popup has a single one, and the scripted 3 becomes 1.
  EXPECT_EQ(1, GenericMessagePopup("T", "M", "Only", nullptr, nullptr, nullptr, 0, 0, 0, 1, 1));
}

TEST_F(PopupsTest, APopupFromAWorkerIsShownWhileTheUserInterfaceGoesOn) {
  // Keeps a worker's popup open until AnswerPendingPopup is called. Without it, the next run of
  // events would answer the popup before the checks in between.
  headless::HoldPopupsFromOtherThreads(true);
  std::atomic<int> answer{-1};
  std::atomic<int> workerId{0};
  std::thread worker([&] {
    // Noted inside the worker, so it can be compared below with the thread recorded for the popup.
    workerId = CmtGetCurrentThreadID();
    answer = ConfirmPopup("ERROR", "Serial port timeout");
  });
  ASSERT_TRUE(headless::WaitUntil([] { return headless::PendingPopupCount() == 1; }));
  // The asking thread waits; the user-interface thread does not.
  const int panel = NewPanel(0, "p", 0, 0, 100, 100);
  EXPECT_GT(panel, 0);
  const int led = NewCtrl(panel, CTRL_LED, "", 0, 0);
  EXPECT_EQ(0, SetCtrlVal(panel, led, 1));  // the model is not locked by the waiting thread
  // Letting three seconds pass on the front end's clock must not answer the popup: it waits for a
  // person and does not time out.
  headless::Advance(3000ms);
  EXPECT_EQ(-1, answer.load());
  // The answer has to come before the join; the other way round, this thread would wait for a
  // worker that is itself waiting for it.
  headless::AnswerPendingPopup(1);
  worker.join();
  EXPECT_EQ(1, answer.load());
  const auto popups = headless::Popups();
  ASSERT_EQ(1u, popups.size());
  EXPECT_TRUE(popups[0].request.fromOtherThread);
  EXPECT_EQ(workerId.load(), popups[0].threadId);
  EXPECT_TRUE(popups[0].answered);
  EXPECT_EQ(0, headless::PendingPopupCount());
}

TEST_F(PopupsTest, WithoutHoldingAWorkersPopupIsAnsweredByTheNextEventRun) {
  headless::ScriptPopupAnswer(2);
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = ConfirmPopup("Q", "?"); });
  // Waiting this way runs the events that answer the popup. Going straight to join() would block
  // both threads, each waiting for the other.
  ASSERT_TRUE(headless::WaitUntil([&] { return answer != -1; }));
  worker.join();
  EXPECT_EQ(0, answer.load());  // button 2 is "No"
}

TEST_F(PopupsTest, UninstallingReleasesAWaitingThreadWithTheCancelAnswer) {
  headless::HoldPopupsFromOtherThreads(true);
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = ConfirmPopup("Q", "?"); });
  ASSERT_TRUE(headless::WaitUntil([] { return headless::PendingPopupCount() == 1; }));
  // Removing the front end while a popup is open must wake the thread that asked, or the join
  // below would never return.
  headless::Uninstall();
  worker.join();
  EXPECT_EQ(0, answer.load());  // never a silent "yes"
  // With no front end at all a popup cannot be shown, and says so.
  EXPECT_EQ(UIE_NO_FRONT_END, MessagePopup("t", "m"));
  // Here the error code itself comes back, not the 0 a released thread gets, so a caller should
  // compare the answer with 1 and not merely test for nonzero.
  EXPECT_EQ(UIE_NO_FRONT_END, ConfirmPopup("t", "m"));
}

TEST_F(PopupsTest, UnattendedPopupsAreAnsweredWithTheirCancelAnswerAndNotShown) {
  // A worker's popup is open when the program starts to end.
  headless::HoldPopupsFromOtherThreads(true);
  std::atomic<int> open{-1}, later{-1};
  std::thread asking([&] { open = ConfirmPopup("ERROR", "Serial port timeout"); });
  ASSERT_TRUE(headless::WaitUntil([] { return headless::PendingPopupCount() == 1; }));
  // Changing the mode also settles popups that are already open, so the join succeeds without
  // anyone answering.
  EXPECT_EQ(0, SetPopupAttendance(POPUPS_UNATTENDED_OTHER_THREADS));
  asking.join();
  EXPECT_EQ(0, open.load());  // "No", never a silent "yes"
  EXPECT_EQ(0, headless::PendingPopupCount());
  // Later ones from other threads are not put to anybody at all...
  std::thread([&] { later = ConfirmPopup("ERROR", "Serial port timeout"); }).join();
  EXPECT_EQ(0, later.load());
  // Still only the first popup is on record: the later one was answered without reaching the front
  // end.
  EXPECT_EQ(1u, headless::Popups().size());
  // ... while the user-interface thread's own still are, until every popup
  // is unattended. A weaker mode changes nothing.
  headless::ScriptPopupAnswer(1);
  EXPECT_EQ(1, ConfirmPopup("Settings", "Save?"));
  EXPECT_EQ(2u, headless::Popups().size());
  EXPECT_EQ(0, SetPopupAttendance(POPUPS_UNATTENDED));
  // Accepted with 0, yet the stronger mode stays in force, so a late call in the shutdown cannot
  // bring popups back.
  EXPECT_EQ(0, SetPopupAttendance(POPUPS_UNATTENDED_OTHER_THREADS));
  // A scripted "Yes" is ready, so the 0 below proves that the front end was not asked.
  headless::ScriptPopupAnswer(1);
  EXPECT_EQ(0, ConfirmPopup("Settings", "Save?"));
  EXPECT_EQ(2, GenericMessagePopup("Find", "Search for:", "Find", "Forget it", nullptr, nullptr, 0, 0, 0, 1,
                                   0));  // no Escape button: the last one
  EXPECT_EQ(2u, headless::Popups().size());
  // 3 is not one of the modes and is refused.
  EXPECT_EQ(UIE_INVALID_TYPE, SetPopupAttendance(3));
}

// Gives each test a small text file to print, named after the test so that two tests never share
// one.
class PrintTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    file_ = std::filesystem::temp_directory_path() /
            ("tr_print_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::ofstream(file_) << "Report: Historys Viewer Printout\n";
  }
  void TearDown() override {
    std::filesystem::remove(file_);
    // Only one test writes this file; removing one that does not exist is no error here.
    std::filesystem::remove(file_.string() + ".out");
    UiTest::TearDown();
  }
  std::filesystem::path file_;
};

TEST_F(PrintTest, NoPrinterGivesACodeAndTheFrontEndsReason) {
  // No printer has been set at this point, which is the state being tested.
  const int r = PrintTextFile(file_.c_str(), "");
  EXPECT_EQ(UIE_PRINT_NO_PRINTER, r);
  EXPECT_STREQ("No default printer is installed.", GetUILErrorString(r));
  // The printer reports its reason through `error`. That text then replaces the general one for
  // the returned code, so the user reads what actually went wrong.
  headless::SetPrinter([](const std::string &, std::string *error) {
    *error = "Printer \"Office\" is out of paper";
    return UIE_PRINT_FAILED;
  });
  EXPECT_EQ(UIE_PRINT_FAILED, PrintTextFile(file_.c_str(), ""));
  EXPECT_STREQ("Printer \"Office\" is out of paper", GetUILErrorString(UIE_PRINT_FAILED));
  // The printer set above would answer UIE_PRINT_FAILED, so this code shows that the missing file
  // is noticed before any printer is asked.
  EXPECT_EQ(UIE_FILE_NOT_FOUND, PrintTextFile("/nonexistent/hist.tmp", ""));
}

TEST_F(PrintTest, APrinterGetsTheFileFromAnyThread) {
  std::string printed;
  headless::SetPrinter([&](const std::string &path, std::string *) {
    std::ifstream in(path);
    // getline drops the line end, which is why the expected text has none although the file does.
    std::getline(in, printed);
    return 0;
  });
  EXPECT_EQ(0, PrintTextFile(file_.c_str(), ""));
  EXPECT_EQ("Report: Historys Viewer Printout", printed);
  // Emptied so that the second check can only pass on what the worker's call printed.
  printed.clear();
  std::atomic<int> r{-1};
  std::thread worker([&] { r = PrintTextFile(file_.c_str(), ""); });
  ASSERT_TRUE(headless::WaitUntil([&] { return r != -1; }));
  // `printed` is a plain string, so it is read again only after the worker has finished.
  worker.join();
  EXPECT_EQ(0, r.load());
  EXPECT_EQ("Report: Historys Viewer Printout", printed);
  // With an output file the text goes there instead.
  EXPECT_EQ(0, PrintTextFile(file_.c_str(), (file_.string() + ".out").c_str()));
  EXPECT_TRUE(std::filesystem::exists(file_.string() + ".out"));
}

TEST_F(PopupsTest, FolderAndFileChoosersGiveThePathChosenOrNothingWhenCancelled) {
  struct Case {
    const char *name;
    bool folder;        // DirSelectPopup, else FileSavePopup
    int button;         // scripted answer
    const char *typed;  // scripted text
    int result;
    const char *chosen;  // "" untouched
  };
  // Typed text replaces the proposed path, and an empty text accepts the proposal. Cancelling
  // leaves `chosen` alone even when something was typed, as the "/ignored" row shows.
  const Case cases[] = {
      {"folder typed", true, 1, "/data/runs", 1, "/data/runs"},
      {"folder as proposed", true, 1, "", 1, "/home/op/Documents"},
      {"folder cancelled", true, 2, "/ignored", 0, ""},
      {"file typed", false, 1, "/tmp/c.png", 1, "/tmp/c.png"},
      {"file as proposed", false, 1, "", 1, "/home/op/chart_1.png"},
      {"file cancelled", false, 2, "", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, back() could show the previous row's popup if this one were never recorded.
    headless::ClearPopups();
    headless::ScriptPopupAnswer(c.button, c.typed);
    std::string chosen;
    const int r =
        c.folder ? DirSelectPopup("/home/op/Documents", "Recording Folder", &chosen)
                 : FileSavePopup("/home/op/chart_1.png", "PNG image (*.png)", "Save Chart Image", &chosen);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(chosen, c.chosen);
    const auto request = headless::Popups().back().request;
    EXPECT_EQ(request.kind, c.folder ? ui::PopupRequest::SelectFolder : ui::PopupRequest::SaveFile);
    EXPECT_EQ(request.path, c.folder ? "/home/op/Documents" : "/home/op/chart_1.png");
    EXPECT_EQ(request.filter, c.folder ? "" : "PNG image (*.png)");
    EXPECT_EQ(request.escapeButton, 2);
  }
  // Nobody to answer (the session ends): cancelled, never a silent choice.
  SetPopupAttendance(POPUPS_UNATTENDED);
  // Starts with a text of its own, so a call that emptied the string on cancelling would be
  // caught.
  std::string chosen = "untouched";
  EXPECT_EQ(DirSelectPopup("/x", "t", &chosen), 0);
  EXPECT_EQ(chosen, "untouched");
  // The missing output is refused before attendance is considered, since a mere cancel would have
  // given 0.
  EXPECT_EQ(DirSelectPopup("/x", "t", nullptr), UIE_INVALID_TYPE);
}

TEST_F(PopupsTest, APictureOfAControlIsRefusedClearlyWithoutADesktop) {
  const int panel = NewPanel(0, "p", 0, 0, 100, 100);
  const int chart = NewCtrl(panel, CTRL_STRIP_CHART, "Trend", 0, 0);
  const std::string path = (std::filesystem::temp_directory_path() / "tr-headless-chart.png").string();
  // Removes what an earlier run may have left, so the later check proves that this call created
  // nothing.
  std::filesystem::remove(path);
  EXPECT_EQ(SaveCtrlDisplayToFile(panel, chart, path.c_str()), UIE_NO_PICTURES);
  EXPECT_STREQ(GetUILErrorString(UIE_NO_PICTURES), "This user interface draws no pictures of its controls.");
  EXPECT_FALSE(std::filesystem::exists(path));
  // The arguments are checked first: a control that does not exist or an empty path gets its own
  // code, even though no picture could be drawn anyway.
  EXPECT_EQ(SaveCtrlDisplayToFile(panel, chart + 1, path.c_str()), UIE_INVALID_CONTROL);
  EXPECT_EQ(SaveCtrlDisplayToFile(panel, chart, ""), UIE_FILE_WRITE);
  // Asked for by another thread: the same answer, from the user-interface thread.
  std::atomic<int> r{1};
  std::thread worker([&] { r = SaveCtrlDisplayToFile(panel, chart, path.c_str()); });
  // `r` starts at 1, which is neither success nor the expected code, so a change means the worker
  // has its answer.
  ASSERT_TRUE(headless::WaitUntil([&] { return r != 1; }));
  worker.join();
  EXPECT_EQ(r.load(), UIE_NO_PICTURES);
}

}  // namespace
