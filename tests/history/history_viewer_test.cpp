// The viewer's commands: erase, search, arrow keys, print, hide and show.
#include "history_fixture.h"

#include <cstring>

using namespace histtest;

namespace {

namespace fs = std::filesystem;

// Calls the callback directly with a commit event and hands back its result, so the panel need not
// be visible. In the tests below a declined confirmation gives 1, while a finished command gives
// 0, even one that ended in an error popup.
int Commit(CtrlCallbackPtr cb, int panel) { return cb(panel, 0, EVENT_COMMIT, nullptr, 0, 0); }

// The commands run their popups inside the callback call, so an answer has to be scripted before
// the command is started. What the popups showed is checked afterwards from the recorded list.
class ViewerTest : public HistoryTest {
 protected:
  // Answers the search popup with text and runs the search.
  void Search(const std::string &text) {
    headless::ScriptPopupAnswer(VAL_GENERIC_POPUP_BTN1, text);
    EXPECT_EQ(Commit(FindInHistory, Panel()), 0);
  }
  // Copies the records before clearing them, so that a later call counts only the popups shown
  // since this one.
  std::vector<headless::PopupRecord> TakePopups() {
    auto p = headless::Popups();
    headless::ClearPopups();
    return p;
  }
};

TEST_F(ViewerTest, EraseLeavesOneWarningAndAllLightsOut) {
  // With the two entries below, 1003 events are logged but 1001 labels are expected: the list is
  // at its limit and the oldest entries make room. The lights then read DONE 1, INFO 1, WARN 0,
  // ERR 0, so the earlier errors no longer show.
  for (int i = 0; i < 1001; ++i) LogEvent(LOG_ERROR, "e", 0, 0);
  LogEvent(LOG_DONE, "d", 0, 0);
  LogEvent(LOG_INFO, "i", 0, 0);
  ASSERT_EQ(Lights(), "1100");

  headless::ScriptPopupAnswer(2);  // No
  EXPECT_EQ(Commit(EraseHistory, Panel()), 1);
  EXPECT_EQ(Labels().size(), 1001u);
  auto popups = TakePopups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].request.kind, ui::PopupRequest::Confirm);
  EXPECT_EQ(popups[0].request.title, "Erase History");
  EXPECT_EQ(popups[0].request.message, "Are you sure you want to delete all history events?");

  headless::ScriptPopupAnswer(1);  // Yes
  EXPECT_EQ(Commit(EraseHistory, Panel()), 0);
  auto labels = Labels();
  ASSERT_EQ(labels.size(), 1u);
  // The erase records itself, which is why one entry remains and the count is 1 rather than 0. The
  // WARN light must stay dark although this entry is a warning.
  EXPECT_EQ(labels[0], kStamp + "\033fgFFFF00WARN: History viewer events were erased!");
  EXPECT_EQ(historyEntryCount.load(), 1u);
  EXPECT_EQ(Lights(), "0000");
  EXPECT_EQ(Selected(), 0);
}

class SearchTest : public ViewerTest {
 protected:
  // Gives four entries, index 0 to 3, of which 0, 2 and 3 contain "monitoring" in some mix of
  // case. Logging moves the selection to the newest entry, so the selection has to be set last.
  void SetUp() override {
    ViewerTest::SetUp();
    LogEvent(LOG_STATUS, "Monitoring started, Set Value: 25.0 Process Value: 24.1 celsius", 0, 0);
    LogEvent(LOG_ERROR, "Serial error ", 0x10, 0);
    LogEvent(LOG_INFO, "MONITORING frame changed", 0, 0);
    LogEvent(LOG_STATUS, "Monitoring stopped!", 0, 0);
    SetCtrlIndex(Panel(), HISTPANEL_LIST, 1);  // where the operator left the selection
  }
};

TEST_F(SearchTest, PopupAsksForUpTo25CharactersWithSearchAndForgetIt) {
  // Entry 1 is already selected and would also match "Serial". The selection alone could not show
  // that no search ran, so the remembered position and text are checked as well.
  headless::ScriptPopupAnswer(VAL_GENERIC_POPUP_BTN2, "Serial");
  EXPECT_EQ(Commit(FindInHistory, Panel()), 0);
  auto popups = TakePopups();
  ASSERT_EQ(popups.size(), 1u);
  const auto &r = popups[0].request;
  EXPECT_EQ(r.kind, ui::PopupRequest::Generic);
  EXPECT_EQ(r.title, "Search History");
  EXPECT_EQ(r.message, "Search for:");
  EXPECT_EQ(r.buttons, (std::vector<std::string>{"Search", "Forget it"}));
  EXPECT_TRUE(r.hasTextField);
  EXPECT_EQ(r.maxTextLength, 25);
  EXPECT_EQ(r.enterButton, 1);
  EXPECT_EQ(r.escapeButton, 2);
  // "Forget it": nothing searched, nothing remembered.
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(searchPosition, 0u);
  EXPECT_STREQ(lastSearchText, "");
}

// searchPosition is the index where a repeated search goes on. The match at 0 leaves it at 1, so
// the second search passes over entry 1 and stops at 2. Entries are matched without regard to
// case, but the new text is compared with the remembered one exactly, so "Monitoring" starts over
// and leaves the position at 1 again.
TEST_F(SearchTest, CaseIsIgnoredTheSameTextContinuesADifferentOneRestarts) {
  Search("monitoring");
  EXPECT_EQ(Selected(), 0);
  Search("monitoring");
  EXPECT_EQ(Selected(), 2);
  Search("Monitoring");  // differs in case only: starts again at the first entry
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(searchPosition, 1u);
  EXPECT_TRUE(TakePopups().size() == 3u);  // only the three search popups
}

// After a match at index 3 no entry is left to continue from, so the end message follows at once
// and the position returns to 0. The first recorded popup is the search prompt, the second is the
// message.
TEST_F(SearchTest, AMatchInTheLastEntryIsSelectedAndTheEndIsTold) {
  Search("stopped");
  EXPECT_EQ(Selected(), 3);
  auto popups = TakePopups();
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1].request.kind, ui::PopupRequest::Message);
  EXPECT_EQ(popups[1].request.title, "Serach Info...");
  EXPECT_EQ(popups[1].request.message, "Nothing from here to the end of the viewer.");
  EXPECT_EQ(searchPosition, 0u);
  // The next search starts at the top again.
  Search("monitoring");
  EXPECT_EQ(Selected(), 0);
}

TEST_F(SearchTest, NoMatchLeavesTheSelectionAndTellsTheEnd) {
  Search("no such thing");
  EXPECT_EQ(Selected(), 1);
  auto popups = TakePopups();
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1].request.title, "Serach Info...");
}

// The search runs over the whole stored label. "fgFF0000" is found in the colour code of the error
// at index 1. The stamp is in all four entries, and being a different text it restarts the search,
// so it finds index 0 and not 2.
TEST_F(SearchTest, TheColourCodeAndTheStampAreSearchedToo) {
  Search("fgFF0000");
  EXPECT_EQ(Selected(), 1);
  Search("7/3 09:05");
  EXPECT_EQ(Selected(), 0);
}

// Uses the plain viewer fixture, whose list is still empty, and scripts no answer because the
// command must return before asking.
TEST_F(ViewerTest, SearchInAnEmptyListShowsNoPopup) {
  EXPECT_EQ(Commit(FindInHistory, Panel()), 0);
  EXPECT_TRUE(headless::Popups().empty());
}

TEST_F(ViewerTest, ArrowKeysMoveTheSelectionWithinTheList) {
  auto key = [&](int code) {
    return MsgBoxEvents(Panel(), HISTPANEL_LIST, EVENT_KEYPRESS, nullptr, code, 0);
  };
  // Empty list: nothing happens.
  EXPECT_EQ(key(VAL_DOWN_ARROW_VKEY), 0);
  EXPECT_EQ(key(VAL_UP_ARROW_VKEY), 0);
  // -1 is the list's own "nothing selected". Selected() starts from -2, so a failed read would not
  // pass for it.
  EXPECT_EQ(Selected(), -1);

  for (int i = 0; i < 3; ++i) LogEvent(LOG_STATUS, "e", 0, 0);
  ASSERT_EQ(Selected(), 2);
  key(VAL_DOWN_ARROW_VKEY);  // on the last entry
  EXPECT_EQ(Selected(), 2);
  key(VAL_UP_ARROW_VKEY);
  EXPECT_EQ(Selected(), 1);
  key(VAL_UP_ARROW_VKEY);
  key(VAL_UP_ARROW_VKEY);  // on the first entry
  EXPECT_EQ(Selected(), 0);
  key(VAL_DOWN_ARROW_VKEY);
  EXPECT_EQ(Selected(), 1);
  // Neither another key nor an arrow code that arrives with an event other than a key press may
  // move the selection.
  key('a');
  MsgBoxEvents(Panel(), HISTPANEL_LIST, EVENT_COMMIT, nullptr, VAL_DOWN_ARROW_VKEY, 0);
  EXPECT_EQ(Selected(), 1);
}

// ---- The printed report ----------------------------------------------------------

class PrintTest : public ViewerTest {
 protected:
  // The three dates give stamps of different lengths, so a report that cut the colour code at a
  // fixed column would fail.
  void SetUp() override {
    ViewerTest::SetUp();
    UseFixedClock(MakeTime(2026, 7, 3, 9, 5, 7));
    LogEvent(LOG_DONE, "x", 255, 0);  // 10-character stamp
    UseFixedClock(MakeTime(2026, 10, 3, 14, 0, 7));
    LogEvent(LOG_ERROR, "Could not open COM3", 0, 0);  // 11
    UseFixedClock(MakeTime(2026, 12, 24, 23, 59, 7));
    LogEvent(LOG_STATUS, "Program started!", 0, 0);  // 12
    // Inserted past LogEvent, so it has no stamp and no colour code and must reach the report
    // unchanged.
    InsertListItem(Panel(), HISTPANEL_LIST, -1, "a second line without colour");
    // The report's header takes its time from this clock, so it is set back after the last entry.
    // The 7 seconds appear there but not in the entries' stamps.
    UseFixedClock(MakeTime(2026, 7, 3, 9, 5, 7));
    ShowHistoryPanel();  // a hidden window takes no input
  }
  // The weekday comes from MakeTime, which works it out for the fixed date. The 255 logged with
  // "x" appears in hex, as "xFF".
  const std::string kReport =
      "--------------------------------\n"
      "Report: Historys Viewer Printout\n"
      "\n"
      "Time:   Fri Jul  3 09:05:07 2026\n"
      "\n"
      "--------------------------------\n"
      "\n"
      "7/3 09:05 DONE: xFF\n"
      "10/3 14:00 ERR : Could not open COM3\n"
      "12/24 23:59 STAT: Program started!\n"
      "a second line without colour\n";
};

TEST_F(PrintTest, ReportHasTheHeaderAndEveryEntryWithoutColourCodes) {
  std::string error;
  ASSERT_EQ(WriteHistoryReport("report.txt", &error), 0) << error;
  EXPECT_EQ(ReadFileBytes("report.txt"), kReport);
  // A colour code is the escape character, "fg" and six digits. One broken off after "fg" at the
  // end of the text is removed too.
  EXPECT_EQ(StripColourCodes("a\033fg00FF00b\033fg"), "ab");
}

TEST_F(PrintTest, PrintSendsTheReportAndRemovesTheFile) {
  std::string printed, printedPath;
  // The file has to be read inside the printer callback, because the command deletes it before it
  // returns.
  headless::SetPrinter([&](const std::string &path, std::string *) {
    printedPath = path;
    printed = ReadFileBytes(path);
    return 0;
  });
  headless::ScriptPopupAnswer(1);  // Yes
  EXPECT_EQ(Commit(PrintHistory, Panel()), 0);
  EXPECT_EQ(printedPath, PRINT_FILE);
  EXPECT_EQ(printed, kReport);
  EXPECT_FALSE(fs::exists(PRINT_FILE));
  auto popups = TakePopups();
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[0].request.title, "Print History");
  EXPECT_EQ(popups[0].request.message, "Send history events to the default printer?");
  EXPECT_EQ(popups[1].request.title, "Print History");
  EXPECT_EQ(popups[1].request.message, "History events printed successfully!");
  EXPECT_EQ(Labels().size(), 4u);  // printing records nothing
  // Input to the viewer is allowed again.
  EXPECT_EQ(headless::Commit(Panel(), HISTPANEL_HIDE), 0);
}

TEST_F(PrintTest, NoPrinterGivesPrintErrorWithTheToolkitsTextAndRemovesTheFile) {
  bool called = false;
  // The printer's own text differs from the toolkit's on purpose: the popup must show the
  // toolkit's text for the returned code.
  headless::SetPrinter([&](const std::string &, std::string *error) {
    called = true;
    *error = "no default printer";
    return UIE_PRINT_NO_PRINTER;
  });
  headless::ScriptPopupAnswer(1);
  EXPECT_EQ(Commit(PrintHistory, Panel()), 0);
  EXPECT_TRUE(called);
  EXPECT_FALSE(fs::exists(PRINT_FILE));
  auto popups = TakePopups();
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1].request.title, "Print Error");
  EXPECT_EQ(popups[1].request.message, GetUILErrorString(UIE_PRINT_NO_PRINTER));
  EXPECT_EQ(headless::Commit(Panel(), HISTPANEL_HIDE), 0);
}

TEST_F(PrintTest, DecliningPrintsNothing) {
  bool called = false;
  headless::SetPrinter([&](const std::string &, std::string *) {
    called = true;
    return 0;
  });
  headless::ScriptPopupAnswer(2);  // No
  EXPECT_EQ(Commit(PrintHistory, Panel()), 1);
  EXPECT_FALSE(called);
  EXPECT_FALSE(fs::exists(PRINT_FILE));
  EXPECT_EQ(TakePopups().size(), 1u);
}

TEST_F(PrintTest, AReportThatCannotBeWrittenIsToldAndNotPrinted) {
  // A folder in the report's place makes opening it for writing fail with EISDIR, even for root.
  // The popup must carry the system's text for that error.
  fs::create_directory(PRINT_FILE);
  bool called = false;
  headless::SetPrinter([&](const std::string &, std::string *) {
    called = true;
    return 0;
  });
  headless::ScriptPopupAnswer(1);
  EXPECT_EQ(Commit(PrintHistory, Panel()), 0);
  EXPECT_FALSE(called);
  auto popups = TakePopups();
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1].request.title, "Print Error");
  EXPECT_EQ(popups[1].request.message, std::strerror(EISDIR));
  // The viewer must accept input again after a failed report too, not only after a successful
  // print.
  EXPECT_EQ(headless::Commit(Panel(), HISTPANEL_HIDE), 0);
}

// ---- Show, hide, trace ---------------------------------------------------------------

TEST_F(ViewerTest, HideAndViewHistory) {
  auto visible = [&] {
    int v = -1;
    GetPanelAttribute(Panel(), ATTR_VISIBLE, &v);
    return v;
  };
  ShowHistoryPanel();
  EXPECT_EQ(visible(), 1);
  EXPECT_EQ(Commit(HideHistory, Panel()), 0);
  EXPECT_EQ(visible(), 0);
  // Hiding affects only the window: the panel stays loaded and its list goes on taking entries.
  LogEvent(LOG_STATUS, "recorded while hidden", 0, 0);
  EXPECT_EQ(Labels().size(), 1u);
  MenuViewHistory(0, 0, nullptr, 0);
  EXPECT_EQ(visible(), 1);
}

}  // namespace
