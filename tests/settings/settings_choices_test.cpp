// The Settings dialog's choices the program applies itself: the COM port
// (by number, or by the name of a serial adapter in the port table), the
// start-up sound and the chart's time base.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "controller/frames.h"
#include "settings/settings_fixture.h"

namespace settings_test {
namespace {

// ---- COM port, sound, time base ----------------------------------------------------------

TEST_F(SettingsDialogTest, ComPortChangeClosesTheOldPortLogsAndOpensTheNewOne) {
  for (int newPort : {5, 12}) {
    SCOPED_TRACE(newPort);
    const int oldPort = appContext.settings.comPort.load();
    ClearHistoryEntries();
    const int dialog = OpenDialog();
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_COMPORT, newPort), 0);
    ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);

    EXPECT_EQ(appContext.settings.comPort.load(), newPort);
    EXPECT_EQ(HistoryLabels(),
              std::vector<std::string>{Info("Global COM port change to: COM" + std::to_string(newPort))});
    EXPECT_EQ(ComWrt(oldPort, "x", 1), RS232_ERR_PORT_NOT_OPEN);
    // The controller answers on the new port.
    PortTransaction t;
    ASSERT_EQ(SendControllerCommand(CMD_READ_STATUS, 0), 1);
    EXPECT_EQ(ReplyArrived(), 1);
  }
  EXPECT_TRUE(headless::Popups().empty());
}

// The ring offers the resource's ports and those of the port table, each
// named by what its device is, the ports there now first, the absent ones
// (named so) after a separator, dimmed; a port of the table opens the device
// the table names (here a link to the simulated controller, as udev makes
// them).
TEST_F(SettingsDialogTest, TheRingNamesEveryPortAndATablePortOpensItsDevice) {
  const std::filesystem::path byId = config_.Root() / "serial" / "by-id";
  std::filesystem::create_directories(byId);
  const std::string link = (byId / "usb-Varnell_TR5120_Bench_Link_0042-if00-port0").string();
  std::filesystem::create_symlink(path_, link);
  const std::string absent = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KX2-if00-port0";
  config_.WriteSettings("[Ports]\n20=" + link + "\n21=" + absent + "\n");
  const std::string pts = path_.substr(5);  // "pts/N"

  const int dialog = OpenDialog();
  const ui::ControlSnapshot ring = Control(dialog, MSPPANEL_COMPORT);
  std::vector<int> values, present, away;
  std::map<int, std::string> labels;
  for (const auto &item : ring.ringItems) {
    const int port = static_cast<int>(item.value);
    values.push_back(port);
    labels[port] = item.label;
    const bool isAway = item.label.find("(absent)") != std::string::npos;
    (isAway ? away : present).push_back(port);
    EXPECT_EQ(item.dimmed, isAway) << item.label;
    // The line stands above the first absent port only.
    EXPECT_EQ(item.separatorBefore, isAway && away.size() == 1 && !present.empty()) << item.label;
  }
  // The simulated port and the table's link lead; the adapter that is away
  // comes after every port there is.
  EXPECT_NE(std::find(present.begin(), present.end(), kPort), present.end());
  EXPECT_NE(std::find(present.begin(), present.end(), 20), present.end());
  EXPECT_NE(std::find(away.begin(), away.end(), 21), away.end());
  EXPECT_TRUE(std::is_sorted(present.begin(), present.end()));
  EXPECT_TRUE(std::is_sorted(away.begin(), away.end()));
  std::vector<int> order = present;
  order.insert(order.end(), away.begin(), away.end());
  EXPECT_EQ(values, order);
  std::vector<int> expected;
  for (int port = 1; port <= 16; ++port) expected.push_back(port);
  expected.push_back(20);
  expected.push_back(21);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, expected);
  EXPECT_EQ(labels[kPort], "COM3  " + pts);
  EXPECT_EQ(labels[20], "COM20  " + pts);
  EXPECT_EQ(labels[21], "COM21  FTDI FT232R USB UART A10KX2 (absent)");
  EXPECT_EQ(ring.value, kPort);

  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_COMPORT, 20), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
  EXPECT_EQ(appContext.settings.comPort.load(), 20);
  EXPECT_TRUE(headless::Popups().empty());
  PortTransaction t;
  ASSERT_EQ(SendControllerCommand(CMD_READ_STATUS, 0), 1);
  EXPECT_EQ(ReplyArrived(), 1);
  CloseCom(20);
}

// A stored time base the ring does not offer (1, 10 and 60 minutes) is shown
// as stored, and OK with nothing changed keeps it and leaves the chart alone.
TEST_F(SettingsDialogTest, AStoredTimeBaseBeyondTheRingIsShownAndKept) {
  appContext.settings.chartTimeBase = 5;
  const ui::ControlSnapshot before = Control(appContext.mainPanel, MAINPANEL_CHART);
  const int dialog = OpenDialog();
  const ui::ControlSnapshot ring = Control(dialog, MSPPANEL_TIMEBASE);
  EXPECT_EQ(ring.value, 5);
  ASSERT_GE(ring.index, 0);
  EXPECT_EQ(ring.ringItems[ring.index].label, "5 (stored value)");
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
  EXPECT_EQ(appContext.settings.chartTimeBase.load(), 5);
  EXPECT_TRUE(HistoryLabels().empty());
  const ui::ControlSnapshot after = Control(appContext.mainPanel, MAINPANEL_CHART);
  EXPECT_EQ(after.pointsPerScreen, before.pointsPerScreen);
  EXPECT_EQ(after.xName, before.xName);
}

// A port beyond the ring's COM1..COM16 (given with --port, or kept from an
// earlier run) is shown as it is, and OK with nothing changed keeps it.
TEST_F(SettingsDialogTest, APortBeyondTheRingIsShownAndKept) {
  appContext.settings.comPort = 20;
  const int dialog = OpenDialog();
  const ui::ControlSnapshot ring = Control(dialog, MSPPANEL_COMPORT);
  EXPECT_EQ(ring.value, 20);
  ASSERT_GE(ring.index, 0);
  // Named by the device it opens (which this machine may or may not have).
  EXPECT_EQ(ring.ringItems[ring.index].label.rfind("COM20  ttyS19", 0), 0u)
      << ring.ringItems[ring.index].label;
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
  EXPECT_EQ(appContext.settings.comPort.load(), 20);
  EXPECT_TRUE(HistoryLabels().empty());
  EXPECT_TRUE(headless::Popups().empty());
}

// One cause, one popup: the new port does not open, and the decimal-point
// write that follows fails for that reason; it is only logged.
TEST_F(SettingsDialogTest, ANewPortThatDoesNotOpenIsKeptAndReportedOnce) {
  SetComPortDevice(7, "/nonexistent/tr5120-port");
  const int dialog = OpenDialog();
  int decimal = 0;
  GetCtrlVal(dialog, MSPPANEL_DECIMAL, &decimal);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_COMPORT, 7), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_SOUND, 0), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_DECIMAL, decimal ? 0 : 1), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);

  const std::string cause = "COM7 (/nonexistent/tr5120-port): No such file or directory.";
  // The write fails, and no reply is waited for after it.
  const std::string notOpen = "\033fgFF0000ERR : Port is not open. COM7 (/nonexistent/tr5120-port): It could not be "
                              "opened. No such file or directory.";
  EXPECT_EQ(appContext.settings.comPort.load(), 7);
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{"ERROR/Could not open the selected COM port.\n" + cause});
  EXPECT_EQ(HistoryLabels(),
            (std::vector<std::string>{
                Info("Global COM port change to: COM7"),
                "\033fgFF0000ERR : Could not open the selected COM port. " + cause,
                Info("Global sound enable change: DISABLED"), notOpen}));
  EXPECT_FALSE(PanelExists(dialog));
}

TEST_F(SettingsDialogTest, SoundSwitchIsLogged) {
  struct Case {
    int from, to;
    const char *entry;
  };
  const Case cases[] = {{1, 0, "Global sound enable change: DISABLED"},
                        {0, 1, "Global sound enable change: ENABLED"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    appContext.settings.soundEnabled = c.from;
    ClearHistoryEntries();
    const int dialog = OpenDialog();
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_SOUND, c.to), 0);
    ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
    EXPECT_EQ(appContext.settings.soundEnabled, c.to);
    EXPECT_EQ(HistoryLabels(), std::vector<std::string>{Info(c.entry)});
  }
  EXPECT_TRUE(sim_.receivedFrames().empty());
}

TEST_F(SettingsDialogTest, TimeBaseChangeRestylesTheChartAndRebuildsItsAxis) {
  struct Case {
    int timeBase, divisions, points;
    const char *name;
    const char *firstLabel;
    size_t labels;
  };
  const Case cases[] = {
      {60, 6, 3601, "10 Minutes/Div (1 Hour/Frame)", "0h", 145},
      {10, 10, 601, "1 Minute/Div (10 Min/Frame)", "0m", 601},
      {1, 6, 61, "10 Seconds/Div (1 Min/Frame)", "0m", 361},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.timeBase);
    ClearHistoryEntries();
    appContext.plotCount = 50;
    appContext.axisRollCount = 2;
    const int dialog = OpenDialog();
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_TIMEBASE, c.timeBase), 0);
    ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);

    EXPECT_EQ(appContext.settings.chartTimeBase.load(), c.timeBase);
    const ui::ControlSnapshot chart = Control(appContext.mainPanel, MAINPANEL_CHART);
    EXPECT_EQ(chart.xDivisions, c.divisions);
    EXPECT_EQ(chart.pointsPerScreen, c.points);
    EXPECT_EQ(chart.xName, c.name);
    ASSERT_EQ(chart.xAxisItems.size(), c.labels);
    EXPECT_EQ(chart.xAxisItems.front().label, c.firstLabel);
    EXPECT_EQ(appContext.plotCount.load(), 0);
    EXPECT_EQ(appContext.axisRollCount.load(), 0);
    EXPECT_EQ(HistoryLabels(),
              std::vector<std::string>{Info(std::string("Global chart time change to: ") + c.name)});
  }
}

}  // namespace
}  // namespace settings_test
