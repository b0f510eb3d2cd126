// The worker and the user-interface thread on one port: transactions never
// interleave on the line and never deadlock, also while the operator changes
// the controller's unit from the Settings dialog during monitoring, and the
// worker never waits for a popup: a failure ends it, and its end notice
// shows the one popup on the user-interface thread.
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

  // Phase 2: the operator opens the Settings dialog from the menu while the
  // worker polls and switches to °F: OK writes the unit on the user-interface
  // thread between two of the worker's reads, and both go on.
  ASSERT_EQ(headless::ChooseMenuItem(c.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
  ASSERT_GT(c.settingsPanel, 0);
  ASSERT_EQ(headless::ChangeValue(c.settingsPanel, MSPPANEL_UNIT, 0), 0);
  ASSERT_EQ(headless::Commit(c.settingsPanel, MSPPANEL_OK), 0);
  EXPECT_EQ(c.settingsPanel, 0);
  EXPECT_EQ(c.settings.celsius.load(), 0);
  EXPECT_FALSE(sim_.state().celsius);
  EXPECT_TRUE(HistoryHas("Global temperature unit change to: Fahrenheit"));
  for (const auto &r : reads) {
    if (r.command == CMD_READ_UNIT) continue;
    EXPECT_EQ(ReadOnUiThread(r.command), r.expected);
  }
  EXPECT_EQ(ReadOnUiThread(CMD_READ_UNIT), "0101RB901");
  const size_t polls = FramesWith("0101R09");
  ASSERT_TRUE(AdvanceUntil([&] { return FramesWith("0101R09") >= polls + 2; }));
  EXPECT_EQ(c.monitorState.load(), MONITOR_RUNNING);
  EXPECT_TRUE(headless::Popups().empty());

  // Phase 3: an error on the worker's line. The worker waits for no popup
  // (none is held for it); it ends, and its end notice says so, once.
  headless::HoldPopupsFromOtherThreads(true);
  sim::Fault f;
  f.kind = sim::FaultKind::StrayBytes;  // no "%" where the reply must start
  f.count = 5;
  sim_.setFault(f);
  ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  EXPECT_EQ(headless::PendingPopupCount(), 0);
  EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
  ASSERT_EQ(headless::Popups().size(), 1u);
  EXPECT_EQ(headless::Popups()[0].threadId, CmtGetCurrentThreadID());
  EXPECT_EQ(PopupLines().back(), "ERROR/Malformed reply from the controller.\nCOM4 (" + path_ +
                                     "): No \"%\" among the first 5 bytes.\nMonitoring stopped!");
  sim_.clearFault();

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
