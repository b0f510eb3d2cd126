// The worker and the user-interface thread on one port: transactions never
// interleave on the line and never deadlock, also while the worker waits for
// a serial error popup that only the user-interface thread can show.
// Meant to run clean under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "controller/acquisition.h"
#include "monitor_fixture.h"

namespace monitor_test {
namespace {

// One read as the Settings dialog makes its transactions.
std::string ReadOnUiThread(int command) { return testing_support::ReadTransaction(command); }

// The operator, as the user-interface thread's event processing meets it:
// a posted call that comes back until the held popup has waited a while,
// then answers it.
struct Operator {
  int visits = 0;
  int answerAfter = 20;
  bool answered = false;
};
Operator theOperator;

void OperatorVisit(void *) {
  ++theOperator.visits;
  if (headless::PendingPopupCount() > 0 && theOperator.visits >= theOperator.answerAfter) {
    headless::AnswerPendingPopup(1);
    theOperator.answered = true;
    return;
  }
  PostDeferredCall(OperatorVisit, nullptr);
}

TEST_F(MonitorTest, WorkerAndUserInterfaceThreadShareThePortWithoutInterleaving) {
  AppContext &c = appContext;
  StartUp();
  sim_.clearReceivedFrames();
  StartMonitoring();

  // Phase 1: the worker polls while the user-interface thread reads too.
  struct Read {
    int command;
    const char *expected;
  };
  const Read reads[] = {
      {CMD_READ_UNIT, "0101RB902"},
      {CMD_READ_DECIMAL_POINT, "0101RB601"},
      {CMD_READ_CONTROLLER_TYPE, "0101R01TR5120A"},
      {CMD_READ_STATUS, "0101R04OK"},
  };
  for (int round = 0; round < 15; ++round) {
    for (const auto &r : reads) EXPECT_EQ(ReadOnUiThread(r.command), r.expected);
    headless::Advance(std::chrono::milliseconds(250));
  }
  ASSERT_TRUE(AdvanceUntil([&] { return FramesWith("0101R09") >= 4; }));
  EXPECT_EQ(c.monitorState.load(), MONITOR_RUNNING);
  EXPECT_TRUE(headless::Popups().empty());

  // Phase 2: an error on the worker's line; its popup stays open.
  headless::HoldPopupsFromOtherThreads(true);
  sim::Fault f;
  f.kind = sim::FaultKind::StrayBytes;  // no "%" where the reply must start
  f.count = 5;
  f.times = 1;
  sim_.setFault(f);
  ASSERT_TRUE(AdvanceUntil([] { return headless::PendingPopupCount() > 0; }));
  ASSERT_EQ(headless::Popups().size(), 1u);
  EXPECT_NE(headless::Popups()[0].threadId, CmtGetCurrentThreadID());

  // The operator opens the Settings dialog from the menu meanwhile and
  // switches to °F: OK writes the unit on the user-interface thread, which
  // waits for the port while processing events; the operator answers the
  // worker's popup, and both threads go on.
  ASSERT_EQ(headless::ChooseMenuItem(c.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
  ASSERT_GT(c.settingsPanel, 0);
  ASSERT_EQ(headless::ChangeValue(c.settingsPanel, MSPPANEL_UNIT, 0), 0);
  theOperator = Operator{};
  PostDeferredCall(OperatorVisit, nullptr);
  ASSERT_EQ(headless::Commit(c.settingsPanel, MSPPANEL_OK), 0);
  EXPECT_TRUE(theOperator.answered);
  EXPECT_GE(theOperator.visits, theOperator.answerAfter);
  EXPECT_EQ(c.settingsPanel, 0);
  EXPECT_EQ(c.settings.celsius.load(), 0);
  EXPECT_FALSE(sim_.state().celsius);
  EXPECT_TRUE(HistoryHas("Global temperature unit change to: Fahrenheit"));
  for (const auto &r : reads) {
    if (r.command == CMD_READ_UNIT) continue;
    EXPECT_EQ(ReadOnUiThread(r.command), r.expected);
  }
  EXPECT_EQ(ReadOnUiThread(CMD_READ_UNIT), "0101RB901");

  // The worker's acquisition was incomplete: it ends, and says so.
  ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
  EXPECT_EQ(PopupLines().back(),
            "ERROR/Could not retrieve some or all of the parameters.\nMonitoring stopped!");

  // Every frame the controller saw was whole: each one a known command frame.
  const std::set<std::string> known = {"$0101R09C5\r", "$0101R05C1\r", "$0101RB6E0\r", "$0101RB9E3\r",
                                       "$0101R01B7\r", "$0101R04C0\r", "$0101R02B8\r"};
  size_t writes = 0;
  for (const auto &frame : sim_.receivedFrames()) {
    if (frame.rfind("$0101W", 0) == 0) {
      ++writes;
      continue;
    }
    EXPECT_TRUE(known.count(frame)) << "frame " << frame;
  }
  EXPECT_EQ(writes, 2u);  // the set value on GO, the unit from the dialog
}

}  // namespace
}  // namespace monitor_test
