// The Settings dialog's writes to the controller: the decimal point, then
// the unit, each applied only on its own reply, and never interleaved with
// the monitoring polls on the same port.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "controller/frames.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/clock.h"
#include "settings/settings_fixture.h"

namespace settings_test {
namespace {

// ---- Decimal point and unit ---------------------------------------------------------------

// Arms a simulator fault once the controller has received `frames` frames:
// the serial layer runs posted calls before each write, so the fault lands
// on exactly the exchange that follows.
struct FaultArm {
  sim::Simulator *sim;
  size_t frames;
  static void Run(void *data) {
    auto *arm = static_cast<FaultArm *>(data);
    if (arm->sim->receivedFrames().size() < arm->frames) {
      PostDeferredCall(Run, data);
      return;
    }
    sim::Fault f;
    f.kind = sim::FaultKind::StrayBytes;  // no "%" within five bytes: malformed
    f.count = 5;
    f.times = 1;
    arm->sim->setFault(f);
  }
};

TEST_F(SettingsDialogTest, DecimalPointThenUnitEachAppliedOnlyOnItsOwnReply) {
  const std::string kDecimalFrame = "$0101WB60000.0H5\r";
  const std::string kUnitFrame = "$0101WB90001.0H9\r";
  const std::string kDecimalEntry = Info("Global decimal point change to: 0");
  const std::string kUnitEntry = Info("Global temperature unit change to: Fahrenheit");
  struct Case {
    const char *name;
    int faultAfterFrames;
    bool decimalApplied, unitApplied;
  };
  const Case cases[] = {
      {"both replies", -1, true, true},
      {"no reply to the decimal point", 0, false, true},
      {"no reply to the unit", 1, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AppSettings &s = appContext.settings;
    s.celsius = 1;
    s.oneDecimal = 1;
    s.autoScale = 1;
    SetUnitDisplay(1);
    SetDisplayPrecision(1);
    FitChartToValues(1);
    ClearHistoryEntries();
    sim_.clearFault();
    sim_.clearReceivedFrames();
    headless::ClearPopups();

    FaultArm arm{&sim_, static_cast<size_t>(c.faultAfterFrames)};
    const int dialog = OpenDialog();
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_DECIMAL, 0), 0);
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_UNIT, 0), 0);
    if (c.faultAfterFrames >= 0) PostDeferredCall(FaultArm::Run, &arm);
    ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
    headless::ProcessPending();

    // Both are written, the decimal point first, whatever the replies.
    EXPECT_EQ(sim_.receivedFrames(), (std::vector<std::string>{kDecimalFrame, kUnitFrame}));
    EXPECT_FALSE(PanelExists(dialog));

    std::vector<std::string> expected;
    if (c.decimalApplied) expected.push_back(kDecimalEntry);
    if (!c.decimalApplied || !c.unitApplied)
      expected.push_back("\033fgFF0000ERR : Malformed reply from the controller. COM3 (" + sim_.path() +
                         "): No \"%\" among the first 5 bytes.");
    if (c.unitApplied) expected.push_back(kUnitEntry);
    EXPECT_EQ(HistoryLabels(), expected);

    EXPECT_EQ(s.oneDecimal.load(), c.decimalApplied ? 0 : 1);
    EXPECT_EQ(Control(appContext.mainPanel, MAINPANEL_SV_DISPLAY).precision, c.decimalApplied ? 0 : 1);
    EXPECT_EQ(s.celsius.load(), c.unitApplied ? 0 : 1);
    EXPECT_EQ(Control(appContext.mainPanel, MAINPANEL_UNIT_F_1).visible, c.unitApplied);
    EXPECT_EQ(Control(appContext.mainPanel, MAINPANEL_UNIT_C_1).visible, !c.unitApplied);
    // The chart is fitted around SV 40 °C / PV 30 °C in the unit in force.
    const float expectedHigh = c.unitApplied ? 104.0f + 50.0f : 40.0f + 25.0f;
    EXPECT_EQ(appContext.chartHigh.load(), expectedHigh);
  }
}

// A write that fails leaves no reply to wait for: the dialog reads none,
// and each failed write is one entry, not two (the write's and a read's).
TEST_F(SettingsDialogTest, AFailedWriteWaitsForNoReply) {
  // The line goes away under the program (the port stays chosen and open in
  // its eyes): every write fails at once.
  ASSERT_EQ(CloseCom(kPort), 0);
  const int dialog = OpenDialog();
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_DECIMAL, 0), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_UNIT, 0), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
  headless::ProcessPending();

  const std::vector<SerialTraceEntry> trace = SerialTrace();
  ASSERT_EQ(trace.size(), 2u);  // the decimal point's frame, then the unit's
  for (const SerialTraceEntry &e : trace) {
    EXPECT_TRUE(e.sent) << "a reply was read after a failed write";
    EXPECT_EQ(e.result, RS232_ERR_PORT_NOT_OPEN);
  }
  const std::string failed = "\033fgFF0000ERR : Port is not open. COM3 (" + sim_.path() + "): The port is closed.";
  EXPECT_EQ(HistoryLabels(), (std::vector<std::string>{failed, failed}));
  EXPECT_EQ(PopupTexts().size(), 1u);
  EXPECT_TRUE(sim_.receivedFrames().empty());
  EXPECT_EQ(appContext.settings.oneDecimal.load(), 1);
  EXPECT_EQ(appContext.settings.celsius.load(), 1);
}

TEST_F(SettingsDialogTest, UnitSwitchWithManualRangeKeepsTheNumbersOfTheLimits) {
  appContext.settings.autoScale = 0;
  const int dialog = OpenDialog();
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_LOWER, 0), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_UPPER, 500), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_UNIT, 0), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);

  EXPECT_EQ(appContext.settings.celsius.load(), 0);
  const ui::ControlSnapshot chart = Control(appContext.mainPanel, MAINPANEL_CHART);
  EXPECT_DOUBLE_EQ(chart.yMin, 0.0);
  EXPECT_DOUBLE_EQ(chart.yMax, 500.0);
  EXPECT_EQ(chart.yName, "Process Value (°F)");
  EXPECT_EQ(HistoryLabels(), (std::vector<std::string>{Info("Global temperature unit change to: Fahrenheit"),
                                                       Info("AutoScale is OFF!")}));
}

// While monitoring runs the worker polls the same port; the dialog's writes
// each hold the port for the whole exchange, so no reply goes astray.
TEST_F(SettingsDialogTest, ControllerWritesNeverInterleaveWithTheMonitoringPolls) {
  rt::SetClock(nullptr);  // real waits: the worker's pauses must pass on their own
  sim_.setSetValue(90.0);
  std::atomic<bool> stop{false}, finished{false};
  std::atomic<int> polls{0}, bad{0};
  std::thread worker([&] {
    while (!stop) {
      {
        PortTransaction t;
        if (!SendControllerCommand(CMD_READ_SET_VALUE, 0) || !ReplyArrived() ||
            !ReplyHasEcho(appContext.replyBuffer, "0101R09"))
          ++bad;
      }
      ++polls;
      // The real worker pauses a second between polls; a short pause keeps
      // the polls dense without starving the other thread of the port.
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    finished = true;
  });
  // A worker's error popup needs this thread: keep the events flowing while waiting.
  EXPECT_TRUE(headless::WaitUntil([&] { return polls >= 3; }));

  for (int round = 0; round < 5; ++round) {
    const int dialog = OpenDialogFromMenu();
    ASSERT_GT(dialog, 0);
    const int decimal = appContext.settings.oneDecimal ? 0 : 1;
    const int unit = appContext.settings.celsius ? 0 : 1;
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_DECIMAL, decimal), 0);
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_UNIT, unit), 0);
    ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
    EXPECT_EQ(appContext.settings.oneDecimal.load(), decimal);
    EXPECT_EQ(appContext.settings.celsius.load(), unit);
  }
  stop = true;
  EXPECT_TRUE(headless::WaitUntil([&] { return finished.load(); }));
  worker.join();
  headless::ProcessPending();

  EXPECT_EQ(bad, 0);
  EXPECT_TRUE(headless::Popups().empty());
  for (const std::string &label : HistoryLabels())
    EXPECT_EQ(label.find("ERR : "), std::string::npos) << label;
  // A reply counts once its last byte is written, a moment after the reader may have it.
  EXPECT_TRUE(headless::WaitUntil([&] { return sim_.repliesSent() >= sim_.receivedFrames().size(); }));
  EXPECT_EQ(sim_.repliesSent(), sim_.receivedFrames().size());
}

}  // namespace
}  // namespace settings_test
