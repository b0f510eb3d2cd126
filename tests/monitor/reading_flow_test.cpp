// One reading per poll, from the poll to every consumer: the flow's own
// rules (order, removal, posted readings before what was posted after them),
// and what an operator sees of it on the panel: values never read, live and
// stale, the status line, and the start entry's values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "controller/link_status.h"
#include "controller/reading_flow.h"
#include "monitor/reading_displays.h"
#include "monitor_fixture.h"
#include "runtime/system/local_time.h"

namespace monitor_test {
namespace {

using testing_support::Control;

Reading At(double time, unsigned run = 0) {
  Reading r;
  r.time = time;
  r.run = run;
  return r;
}

TEST(ReadingFlowTest, ConsumersGetEachReadingInTurnAndPostedOnesInOrder) {
  testing_support::StartHeadlessProcess();
  RemoveAllReadingConsumers();
  std::vector<std::string> seen;
  int second = 0;
  const int first = AddReadingConsumer([&](const Reading &r) {
    seen.push_back("a" + std::to_string(static_cast<int>(r.time)));
    // A consumer may take another out: it gets this reading no more.
    if (r.time == 2) RemoveReadingConsumer(second);
  });
  second = AddReadingConsumer([&](const Reading &r) { seen.push_back("b" + std::to_string(static_cast<int>(r.time))); });
  HandOutReading(At(1));
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1"}));

  // From another thread: handed out on the user-interface thread, in the
  // order posted, and before a call posted after them.
  seen.clear();
  std::thread worker([&seen] {
    PostReading(At(2));
    PostReading(At(3));
    PostDeferredCall([](void *data) { static_cast<std::vector<std::string> *>(data)->push_back("after"); }, &seen);
  });
  worker.join();
  EXPECT_TRUE(seen.empty());  // nothing runs on the worker's thread
  headless::ProcessPending();
  EXPECT_EQ(seen, (std::vector<std::string>{"a2", "a3", "after"}));
  RemoveReadingConsumer(first);
  HandOutReading(At(4));
  EXPECT_EQ(seen.size(), 3u);
  testing_support::EndHeadlessProcess();
}

// Polls start on a fixed grid from the run's start; one that runs past the
// next start gives up the starts it missed rather than running the next
// ones back to back.
TEST(ReadingFlowTest, PollsStartOnAFixedGridAndAnOverrunGivesUpTheStartsItMissed) {
  struct Case {
    long poll;   // the poll that began last
    double now;  // when it ended, seconds from the start
    long next;   // the poll that begins next
  } cases[] = {
      {0, 0.04, 1}, {1, 1.05, 2},   // on time
      {1, 1.999, 2},                // just in time
      {2, 3.2, 4},  {4, 6.7, 7},    // overruns: the starts at 3, 5 and 6 are given up
      {3, 2.0, 4},                  // never a start again
  };
  for (const Case &k : cases) {
    PollGrid grid;
    grid.start = 100.0;
    grid.interval = 1.0;
    grid.poll = k.poll;
    EXPECT_DOUBLE_EQ(grid.NextStart(100.0 + k.now), 100.0 + static_cast<double>(k.next)) << k.now;
    EXPECT_EQ(grid.poll, k.next);
  }
  PollGrid half;
  half.interval = 0.5;
  EXPECT_DOUBLE_EQ(half.NextStart(0.7), 1.0);
}

std::string Clock(const Reading &r) { return ClockLocalTime(std::chrono::system_clock::to_time_t(r.wallTime)); }

// What the panel says about its values: no number before the first reading,
// the reading while it is live, and the reading with its time once nothing
// confirms it any more. The status line tells the port, its device, the
// link's state and the time of the last good reading.
TEST_F(MonitorTest, ValuesNeverReadLiveAndStaleAreToldApart) {
  AppContext &c = appContext;
  const std::string port = "COM4 (" + path_ + "): ";
  auto Status = [] { return Text(appContext.mainPanel, MAINPANEL_LINK_STATUS); };
  // A display's text and look, and the line under the displays ("" hidden).
  auto Shows = [](int display, const std::string &text, bool dimmed, const std::string &age) {
    SCOPED_TRACE("control " + std::to_string(display));
    EXPECT_EQ(Control(appContext.mainPanel, display).text, text);
    EXPECT_EQ(Dimmed(display), dimmed);
    const bool shown = Control(appContext.mainPanel, MAINPANEL_READ_AGE).visible;
    EXPECT_EQ(shown ? Text(appContext.mainPanel, MAINPANEL_READ_AGE) : "", age);
  };

  // Never read: no number that could pass for a temperature, gauges at rest.
  ShowNoReading();
  RefreshLinkStatus();
  Shows(MAINPANEL_PV_DISPLAY, "----", true, "");
  Shows(MAINPANEL_SV_DISPLAY, "----", true, "");
  for (int gauge : {MAINPANEL_PV_GAUGE, MAINPANEL_SV_GAUGE}) {
    EXPECT_EQ(Control(c.mainPanel, gauge).placeholder, "----");
    EXPECT_TRUE(Dimmed(gauge));
  }
  EXPECT_EQ(Status(), port + "open, never read");

  // The start-up reading: live, and connected.
  sim_.setProcessValue(25.2);
  StartUp();
  const Reading first = ShownReading();
  Shows(MAINPANEL_PV_DISPLAY, "25.2", false, "");
  EXPECT_EQ(Control(c.mainPanel, MAINPANEL_PV_GAUGE).placeholder, "");
  EXPECT_FALSE(Dimmed(MAINPANEL_PV_GAUGE));
  EXPECT_EQ(Status(), port + "connected, last good reading " + Clock(first));
  // Nothing reads the controller again while it is not monitored: after a
  // few seconds the values say when they were read.
  headless::Advance(std::chrono::milliseconds(3500));
  Shows(MAINPANEL_PV_DISPLAY, "25.2", true, "last read " + Clock(first));
  Shows(MAINPANEL_SV_DISPLAY, "25.0", true, "last read " + Clock(first));
  EXPECT_TRUE(Dimmed(MAINPANEL_SV_GAUGE));

  // Monitoring: live on every poll, and STOP makes them stale at once.
  StartMonitoring();
  ASSERT_TRUE(AdvanceUntil([&] { return c.plotCount.load() >= 3; }));
  Shows(MAINPANEL_PV_DISPLAY, "25.2", false, "");
  EXPECT_EQ(Status().rfind(port + "monitoring, last good reading ", 0), 0u) << Status();
  ASSERT_EQ(headless::Commit(c.mainPanel, MAINPANEL_GO), 0);
  const Reading stopped = ShownReading();
  Shows(MAINPANEL_PV_DISPLAY, "25.2", true, "last read " + Clock(stopped));
  EXPECT_EQ(Status(), port + "connected, last good reading " + Clock(stopped));
  ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  EXPECT_EQ(CurrentReadingFreshness(), READING_STALE);

  // A controller lost while monitoring: the last values stay, stale, and the
  // status line says it does not answer.
  StartMonitoring();
  ASSERT_TRUE(AdvanceUntil([&] { return c.plotCount.load() >= 2; }));
  Fault(sim::FaultKind::Silent);
  ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  const Reading last = ShownReading();
  Shows(MAINPANEL_PV_DISPLAY, "25.2", true, "last read " + Clock(last));
  EXPECT_EQ(Status(), port + "no answer, last good reading " + Clock(last));
}

// "Monitoring started" logs the values read by that GO, never older ones:
// the controller's PV moved on since the start-up query read it.
TEST_F(MonitorTest, MonitoringStartedLogsTheValuesReadByThatGo) {
  sim_.setProcessValue(193.3);
  StartUp();
  sim_.setProcessValue(25.2);
  sim_.clearReceivedFrames();
  StartMonitoring();
  EXPECT_TRUE(HistoryHas("Monitoring started, Set Value: 25.0 Process Value: 25.2 celsius"));
  EXPECT_FALSE(HistoryHas("Process Value: 193.3"));
  // The set value's write, then the run's first poll, which the entry logs.
  const std::vector<std::string> frames = sim_.receivedFrames();
  ASSERT_GE(frames.size(), 5u);
  EXPECT_EQ(frames[0].substr(0, 8), "$0101W09");
  EXPECT_EQ(frames[2], "$0101R05C1\r");
  EXPECT_EQ(Control(appContext.mainPanel, MAINPANEL_PV_DISPLAY).text, "25.2");
}

// A port that another program held at start-up, then let go: GO opens it
// again (the same device) and reads; no detour through another port. The
// Settings dialog's OK with the port unchanged does the same.
TEST_F(MonitorTest, GoAndSettingsOkOpenAPortAgainThatWasBusy) {
  AppContext &c = appContext;
  const int kHolder = 9;  // another program's hold on the device, as flock sees it
  for (const bool bySettings : {false, true}) {
    SCOPED_TRACE(bySettings ? "Settings OK" : "GO");
    CloseCom(kPort);
    ASSERT_EQ(OpenComConfig(kHolder, path_.c_str(), 9600, 0, 8, 1, 512, 512), 0);
    headless::ClearPopups();
    ASSERT_NE(OpenControllerPort(kPort), 0);
    const std::vector<std::string> popups = PopupLines();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], "ERROR/Could not open the selected COM port.\nCOM4 (" + path_ +
                             "): The serial port is already open in this program (process " + std::to_string(getpid()) +
                             ").");
    InitialControllerQuery();
    ASSERT_EQ(c.monitorState.load(), MONITOR_OFFLINE);

    CloseCom(kHolder);  // freed
    headless::ClearPopups();
    if (bySettings) {
      ASSERT_EQ(headless::ChooseMenuItem(c.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
      ASSERT_EQ(headless::Commit(c.settingsPanel, MSPPANEL_OK), 0);
      EXPECT_TRUE(ControllerPortOpen());
    }
    ASSERT_EQ(headless::Commit(c.mainPanel, MAINPANEL_GO), 0);
    EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
    EXPECT_TRUE(headless::Popups().empty()) << PopupLines()[0];
    c.monitorState = MONITOR_OFFLINE;
  }
}

}  // namespace
}  // namespace monitor_test
