// Faults a bench produces while the program monitors: a controller that
// goes silent while the worker's error popup waits for the operator, and a
// serial device that vanishes and comes back at its path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "monitor_fixture.h"
#include "support/temp_dir.h"

namespace monitor_test {
namespace {

// The controller goes silent while monitoring: the worker's poll ends at the
// first silent read (the others would only be silent too) and the worker
// never waits for a popup; its end notice shows the one popup, with the
// cause, and nothing is plotted for the polls that failed.
TEST_F(MonitorTest, ASilentControllerEndsMonitoringWithOnePopupAndNoInventedPoint) {
  AppContext &c = appContext;
  StartUp();
  StartMonitoring();
  ASSERT_TRUE(AdvanceUntil([&] { return c.plotCount.load() >= 2; }));

  headless::HoldPopupsFromOtherThreads(true);
  Fault(sim::FaultKind::Silent);
  sim_.clearReceivedFrames();
  ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  const int points = c.plotCount.load();
  headless::Advance(std::chrono::milliseconds(5000));
  EXPECT_EQ(c.plotCount.load(), points);  // five seconds, not one invented point
  EXPECT_EQ(headless::PendingPopupCount(), 0);
  // One read, then nothing more of that poll.
  EXPECT_EQ(sim_.receivedFrames().size(), 1u);
  EXPECT_EQ(PopupLines(), (std::vector<std::string>{"ERROR/Timeout error: the controller did not answer.\nCOM4 (" +
                                                    path_ + "): No answer within 3 s.\nMonitoring stopped!"}));
  EXPECT_TRUE(HistoryHas("Could not retrieve some or all of the parameters. Monitoring stopped!"));

  // With the controller back, the next GO plots again.
  sim_.clearFault();
  headless::HoldPopupsFromOtherThreads(false);
  StartMonitoring();
  ASSERT_TRUE(AdvanceUntil([&] { return c.plotCount.load() >= points + 2; }));
}

TEST_F(MonitorTest, GoResumesMonitoringOnceAVanishedDeviceIsBackAtItsPath) {
  AppContext &c = appContext;
  // The controller's line behind a link, as udev names a USB adapter.
  testing_support::TempDir dir("tr-device");
  const std::string link = (dir.Path() / "ttyUSB-controller").string();
  ASSERT_EQ(symlink(path_.c_str(), link.c_str()), 0);
  CloseCom(kPort);
  SetComPortDevice(kPort, link.c_str());
  ASSERT_EQ(OpenControllerPort(kPort), 0);
  StartUp();
  StartMonitoring();
  ASSERT_TRUE(AdvanceUntil([&] { return c.plotCount.load() >= 2; }));

  // Unplugged: the line hangs up and the link goes. The worker reports it
  // and monitoring ends.
  sim_.stop();
  unlink(link.c_str());
  ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
  EXPECT_TRUE(HistoryHas(GetRS232ErrorString(RS232_ERR_DISCONNECTED)));

  // GO while it is still gone: the device path is tried again, and said to
  // be missing.
  headless::ClearPopups();
  ASSERT_EQ(headless::Commit(c.mainPanel, MAINPANEL_GO), 0);
  EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
  EXPECT_EQ(PopupLines(), std::vector<std::string>{std::string("ERROR/") + GetRS232ErrorString(RS232_ERR_NO_DEVICE) +
                                                   "\nCOM4 (" + link + "): No such file or directory."});

  // Plugged in again behind the same link, while the port number has come
  // to name another device meanwhile: GO opens the link, never the other one.
  sim::Simulator back, other;
  const std::string backPath = back.start(), otherPath = other.start();
  ASSERT_FALSE(backPath.empty());
  ASSERT_FALSE(otherPath.empty());
  ASSERT_EQ(symlink(backPath.c_str(), link.c_str()), 0);
  SetComPortDevice(kPort, otherPath.c_str());
  headless::ClearPopups();
  StartMonitoring();
  const int points = c.plotCount.load();
  ASSERT_TRUE(AdvanceUntil([&] { return c.plotCount.load() >= points + 2; }));
  EXPECT_GE(back.receivedFrames().size(), 5u);  // the set value, then a whole poll
  EXPECT_EQ(back.receivedFrames().front().substr(0, 8), "$0101W09");
  EXPECT_TRUE(other.receivedFrames().empty());
  EXPECT_TRUE(headless::Popups().empty());

  // STOP before the two simulators go.
  ASSERT_EQ(headless::Commit(c.mainPanel, MAINPANEL_GO), 0);
  ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  CloseCom(kPort);
}

}  // namespace
}  // namespace monitor_test
