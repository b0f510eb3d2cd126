// The Settings dialog driven as an operator drives it, on the headless front
// end, with the real main panel, history viewer and status banner, and the
// simulated controller on a real pseudo-terminal behind the COM port.
#include "app/lifecycle.h"
#include "settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "state/app_context.h"
#include "controller/frames.h"
#include "controller/serial_line.h"
#include "history.h"
#include "history/histbuf.h"
#include "history/history_viewer.h"
#include "launchexe.h"
#include "monitor/trend_chart.h"
#include "runtime/headless/headless.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/clock.h"
#include "runtime/system/utility.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"
#include "setpoint/units.h"
#include "sim/simulator.h"
#include "support/config_home.h"
#include "popups/popups.h"

namespace {

const int kPort = 3;

int IgnoreCtrlEvent(int, int, int, void *, int, int) { return 0; }
void IgnoreMenuItem(int, int, void *, int) {}

// History entries as the viewer holds them (the tests' clock gives no stamp).
std::string Info(const std::string &text) { return "\033fgFFFFFFINFO: " + text; }

class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUserInterface();
    ResetAppContext();
    ResetHistoryState();
    ResetHistoryViewerState();
    headless::Install();
    SetHistoryClock([](std::tm *) { return false; });
    SetResourceDir(TR_RUNTIME_DIR);
    RegisterCallbacks();

    AppContext &c = appContext;
    c.mainPanel = LoadPanel(0, "launchexe.uir", MAINPANEL);
    ASSERT_GT(c.mainPanel, 0) << GetUILErrorString(c.mainPanel);
    c.menuBar = GetPanelMenuBar(c.mainPanel);
    c.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
    ASSERT_GT(c.historyPanel, 0) << GetUILErrorString(c.historyPanel);
    c.statusPanel = LoadPanel(c.mainPanel, "launchexe.uir", STATUSPANEL);
    ASSERT_GT(c.statusPanel, 0);
    DisplayPanel(c.mainPanel);

    AppSettings &s = c.settings;
    s.comPort = kPort;
    s.soundEnabled = 1;
    s.celsius = 1;
    s.oneDecimal = 1;
    s.chartTimeBase = 1;
    s.autoScale = 1;
    s.showHistory = 1;
    c.setValue = 40.0f;
    c.processValue = 30.0f;
    SetUnitDisplay(1);
    SetDisplayPrecision(1);
    ApplyChartTimeBase(1);
    BuildTimeAxis();
    FitChartToValues(1);

    path_ = sim_.start();
    ASSERT_FALSE(path_.empty());
    sim::PlantModel still;
    still.noise = 0;
    still.timeConstant = 0;
    sim_.setPlant(still);
    for (int port : {kPort, 5, 12}) SetComPortDevice(port, path_.c_str());
    ASSERT_EQ(OpenControllerPort(kPort), 0);

    ClearHistoryEntries();
    ClearSerialTrace();
    sim_.clearReceivedFrames();
    headless::ClearPopups();
  }

  void TearDown() override {
    for (int port : {kPort, 5, 7, 12, 20}) {
      CloseCom(port);
      SetComPortDevice(port, nullptr);
    }
    sim_.stop();
    headless::Uninstall();
    ResetHistoryState();
    ResetUserInterface();
    ResetAppContext();
  }

  // The program's own table; the main window's other commands do nothing here.
  static void RegisterCallbacks() {
    RegisterProgramCallbacks();
    for (const char *name : {"AppTimer", "GoCB", "VersionCB", "QuitCB", "ChangeKnob", "ChangeSvEntry",
                             "UpArrowFineTune", "DnArrowFineTune", "Presets"})
      RegisterCtrlCallback(name, IgnoreCtrlEvent);
    for (const char *name : {"MenuEnableDebug", "MenuQuit", "MenuOp430", "DisplayHelpTopics",
                             "MenuAbout"})
      RegisterMenuCallback(name, IgnoreMenuItem);
  }

  // The Settings button; returns the open dialog.
  int OpenDialog() {
    EXPECT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_BUTTON_43), 0);
    const int dialog = appContext.settingsPanel;
    EXPECT_GT(dialog, 0);
    return dialog;
  }
  int OpenDialogFromMenu() {
    EXPECT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
    return appContext.settingsPanel;
  }

  static bool PanelExists(int panel) {
    ui::PanelSnapshot p;
    return ui::CopyPanel(panel, &p);
  }
  static ui::ControlSnapshot Control(int panel, int control) {
    ui::ControlSnapshot c;
    EXPECT_TRUE(ui::CopyControl(panel, control, &c)) << "control " << control;
    return c;
  }
  static double Value(int panel, int control) { return Control(panel, control).value; }
  static bool Dimmed(int panel, int control) { return Control(panel, control).dimmed; }

  std::vector<std::string> PopupTexts() {
    std::vector<std::string> out;
    for (const auto &p : headless::Popups())
      out.push_back(p.request.title + "/" + p.request.message);
    return out;
  }
  static bool PanelVisible(int panel) {
    ui::PanelSnapshot p;
    return ui::CopyPanel(panel, &p) && p.visible;
  }

  // Opening the dialog looks for serial adapters and keeps the port table.
  testing_support::ConfigHome config_;
  sim::Simulator sim_;
  std::string path_;
};

// ---- Opening -------------------------------------------------------------------

TEST_F(SettingsDialogTest, ButtonAndMenuOpenTheSameModalDialogFilledFromTheSettings) {
  AppSettings &s = appContext.settings;
  s.comPort = 12;
  s.soundEnabled = 0;
  s.celsius = 0;
  s.oneDecimal = 0;
  s.chartTimeBase = 10;
  s.autoScale = 0;
  s.showHistory = 0;
  appContext.chartLow = 12.5f;
  appContext.chartHigh = 345.0f;

  struct Shown { double port, sound, unit, decimal, timeBase, autoScale, history, low, high;
                 bool lowDimmed, highDimmed; };
  auto read = [&](int d) {
    return Shown{Value(d, MSPPANEL_COMPORT), Value(d, MSPPANEL_SOUND), Value(d, MSPPANEL_UNIT),
                 Value(d, MSPPANEL_DECIMAL), Value(d, MSPPANEL_TIMEBASE),
                 Value(d, MSPPANEL_AUTOSCALE), Value(d, MSPPANEL_SHOWHISTORY),
                 Value(d, MSPPANEL_CHART_LOWER), Value(d, MSPPANEL_CHART_UPPER),
                 Dimmed(d, MSPPANEL_CHART_LOWER), Dimmed(d, MSPPANEL_CHART_UPPER)};
  };

  for (bool fromMenu : {false, true}) {
    SCOPED_TRACE(fromMenu ? "menu" : "button");
    const int dialog = fromMenu ? OpenDialogFromMenu() : OpenDialog();
    ASSERT_GT(dialog, 0);
    ui::PanelSnapshot p;
    ASSERT_TRUE(ui::CopyPanel(dialog, &p));
    EXPECT_EQ(p.constantName, "MSPPANEL");
    EXPECT_TRUE(p.modal);
    const Shown v = read(dialog);
    EXPECT_EQ(v.port, 12);
    EXPECT_EQ(v.sound, 0);
    EXPECT_EQ(v.unit, 0);
    EXPECT_EQ(v.decimal, 0);
    EXPECT_EQ(v.timeBase, 10);
    EXPECT_EQ(v.autoScale, 0);
    EXPECT_EQ(v.history, 0);
    EXPECT_DOUBLE_EQ(v.low, 12.5);
    EXPECT_DOUBLE_EQ(v.high, 345.0);
    EXPECT_FALSE(v.lowDimmed);
    EXPECT_FALSE(v.highDimmed);
    // Modal: the main window takes no input while the dialog is open.
    EXPECT_LT(headless::Commit(appContext.mainPanel, MAINPANEL_BUTTON_43), 0);
    EXPECT_LT(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
    EXPECT_EQ(headless::Commit(dialog, MSPPANEL_CANCEL), 0);
    EXPECT_FALSE(PanelExists(dialog));
    EXPECT_EQ(appContext.settingsPanel, 0);
  }

  // With automatic scaling on, the limits open dimmed; the check box follows.
  s.autoScale = 1;
  const int dialog = OpenDialog();
  EXPECT_TRUE(Dimmed(dialog, MSPPANEL_CHART_LOWER));
  EXPECT_TRUE(Dimmed(dialog, MSPPANEL_CHART_UPPER));
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_AUTOSCALE, 0), 0);
  EXPECT_FALSE(Dimmed(dialog, MSPPANEL_CHART_LOWER));
  EXPECT_FALSE(Dimmed(dialog, MSPPANEL_CHART_UPPER));
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_AUTOSCALE, 1), 0);
  EXPECT_TRUE(Dimmed(dialog, MSPPANEL_CHART_LOWER));
  EXPECT_LT(headless::ChangeValue(dialog, MSPPANEL_CHART_LOWER, 3), 0);

  // Cancel applies nothing, not even what was edited.
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_TIMEBASE, 60), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_SOUND, 1), 0);
  ASSERT_EQ(headless::ClosePanel(dialog), 0);  // the window's close button is Cancel
  EXPECT_FALSE(PanelExists(dialog));
  EXPECT_EQ(s.chartTimeBase.load(), 10);
  EXPECT_EQ(s.soundEnabled, 0);
  EXPECT_TRUE(HistoryLabels().empty());
  EXPECT_TRUE(sim_.receivedFrames().empty());
}

// ---- OK without changes ----------------------------------------------------------

TEST_F(SettingsDialogTest, OkWithNothingChangedAndAutoscaleOnTouchesNeitherControllerNorHistory) {
  ShowStatusBanner("Reading controller...");
  HidePanel(appContext.historyPanel);  // showHistory is 1: OK shows it again
  const float low = appContext.chartLow, high = appContext.chartHigh;

  const int dialog = OpenDialog();
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);

  EXPECT_FALSE(PanelExists(dialog));
  EXPECT_EQ(appContext.settingsPanel, 0);
  EXPECT_TRUE(sim_.receivedFrames().empty());
  EXPECT_TRUE(SerialTrace().empty());
  EXPECT_TRUE(HistoryLabels().empty());
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_TRUE(PanelVisible(appContext.historyPanel));
  EXPECT_FALSE(PanelVisible(appContext.statusPanel));
  EXPECT_EQ(appContext.chartLow.load(), low);
  EXPECT_EQ(appContext.chartHigh.load(), high);
  EXPECT_EQ(appContext.settings.comPort.load(), kPort);
}

TEST_F(SettingsDialogTest, OkWithAutoscaleOffSetsTheManualRangeAndLogsOnlyThat) {
  const int dialog = OpenDialog();
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_AUTOSCALE, 0), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_UPPER, 300), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_LOWER, 10), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_SHOWHISTORY, 0), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);

  EXPECT_EQ(HistoryLabels(), std::vector<std::string>{Info("AutoScale is OFF!")});
  EXPECT_TRUE(sim_.receivedFrames().empty());
  const ui::ControlSnapshot chart = Control(appContext.mainPanel, MAINPANEL_CHART);
  EXPECT_EQ(chart.yScaling, VAL_MANUAL);
  EXPECT_DOUBLE_EQ(chart.yMin, 10.0);
  EXPECT_DOUBLE_EQ(chart.yMax, 300.0);
  EXPECT_EQ(appContext.chartLow.load(), 10.0f);
  EXPECT_EQ(appContext.chartHigh.load(), 300.0f);
  EXPECT_EQ(appContext.settings.chartLowSetting.load(), 10.0f);
  EXPECT_EQ(appContext.settings.chartHighSetting.load(), 300.0f);
  EXPECT_EQ(appContext.settings.autoScale.load(), 0);
  EXPECT_EQ(appContext.settings.showHistory, 0);
  EXPECT_FALSE(PanelVisible(appContext.historyPanel));

  // Every OK with automatic scaling off says so again, changed or not.
  ASSERT_EQ(headless::Commit(OpenDialog(), MSPPANEL_OK), 0);
  EXPECT_EQ(HistoryLabels(),
            (std::vector<std::string>{Info("AutoScale is OFF!"), Info("AutoScale is OFF!")}));
}

// ---- Limits ----------------------------------------------------------------------------

TEST_F(SettingsDialogTest, LimitsThatAreNotAscendingAreRefusedUntilCorrected) {
  struct Case { int field; double value; const char *problem; };
  const Case cases[] = {
      {MSPPANEL_CHART_LOWER, 200, "Lower value must be lower than the upper value!"},  // equal
      {MSPPANEL_CHART_LOWER, 250, "Lower value must be lower than the upper value!"},
      {MSPPANEL_CHART_UPPER, 100, "Upper value must be higher than the lower value!"},  // equal
      {MSPPANEL_CHART_UPPER, 50, "Upper value must be higher than the lower value!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.problem + std::string(" ") + std::to_string(c.value));
    appContext.chartLow = 100.0f;
    appContext.chartHigh = 200.0f;
    appContext.settings.autoScale = 0;
    headless::ClearPopups();
    ClearHistoryEntries();
    const int beeps = headless::BeepCount();

    const int dialog = OpenDialog();
    ASSERT_EQ(headless::ChangeValue(dialog, c.field, c.value), 0);
    EXPECT_EQ(PopupTexts(), std::vector<std::string>{std::string("PROBLEM/") + c.problem});
    EXPECT_EQ(headless::BeepCount(), beeps + 1);
    EXPECT_EQ(appContext.settings.settingsInvalid, 1);
    EXPECT_DOUBLE_EQ(Value(dialog, c.field), c.value);  // the field keeps the entry

    // OK is refused and applies nothing; the dialog stays open.
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_SOUND, 0), 0);
    ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
    EXPECT_EQ(PopupTexts().back(), "Settings/Please review settings and correct if necessary!");
    EXPECT_TRUE(PanelExists(dialog));
    EXPECT_EQ(appContext.settings.soundEnabled, 1);
    EXPECT_TRUE(HistoryLabels().empty());

    // A valid pair committed in either field clears the refusal.
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_LOWER, 0), 0);
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_UPPER, 500), 0);
    EXPECT_EQ(appContext.settings.settingsInvalid, 0);
    ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
    EXPECT_FALSE(PanelExists(dialog));
    EXPECT_EQ(appContext.settings.soundEnabled, 0);
    appContext.settings.soundEnabled = 1;
  }
}

TEST_F(SettingsDialogTest, AFailedLimitCheckOutlivesCancel) {
  appContext.settings.autoScale = 0;
  appContext.chartLow = 0.0f;
  appContext.chartHigh = 100.0f;
  int dialog = OpenDialog();
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_LOWER, 150), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_CANCEL), 0);
  EXPECT_EQ(appContext.settings.settingsInvalid, 1);

  headless::ClearPopups();
  dialog = OpenDialog();
  EXPECT_EQ(appContext.settings.settingsInvalid, 1);  // opening does not clear it
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
  EXPECT_EQ(PopupTexts(),
            std::vector<std::string>{"Settings/Please review settings and correct if necessary!"});
  EXPECT_TRUE(PanelExists(dialog));
  EXPECT_TRUE(HistoryLabels().empty());

  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_UPPER, 120), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
  EXPECT_FALSE(PanelExists(dialog));
  EXPECT_EQ(HistoryLabels(), std::vector<std::string>{Info("AutoScale is OFF!")});
}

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
  struct Case { const char *name; int faultAfterFrames; bool decimalApplied, unitApplied; };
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
      expected.push_back("\033fgFF0000ERR : Malformed reply from the controller.");
    if (c.unitApplied) expected.push_back(kUnitEntry);
    EXPECT_EQ(HistoryLabels(), expected);

    EXPECT_EQ(s.oneDecimal.load(), c.decimalApplied ? 0 : 1);
    EXPECT_EQ(Control(appContext.mainPanel, MAINPANEL_SV_DISPLAY).precision,
              c.decimalApplied ? 0 : 1);
    EXPECT_EQ(s.celsius.load(), c.unitApplied ? 0 : 1);
    EXPECT_EQ(Control(appContext.mainPanel, MAINPANEL_UNIT_F_1).visible, c.unitApplied);
    EXPECT_EQ(Control(appContext.mainPanel, MAINPANEL_UNIT_C_1).visible, !c.unitApplied);
    // The chart is fitted around SV 40 °C / PV 30 °C in the unit in force.
    const float expectedHigh = c.unitApplied ? 104.0f + 50.0f : 40.0f + 25.0f;
    EXPECT_EQ(appContext.chartHigh.load(), expectedHigh);
  }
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
  EXPECT_EQ(HistoryLabels(),
            (std::vector<std::string>{Info("Global temperature unit change to: Fahrenheit"),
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
    EXPECT_EQ(HistoryLabels(), std::vector<std::string>{
                                   Info("Global COM port change to: COM" + std::to_string(newPort))});
    EXPECT_EQ(ComWrt(oldPort, "x", 1), RS232_ERR_PORT_NOT_OPEN);
    // The controller answers on the new port.
    PortTransaction t;
    ASSERT_EQ(SendControllerCommand(CMD_READ_STATUS, 0), 1);
    EXPECT_EQ(ReplyArrived(), 1);
  }
  EXPECT_TRUE(headless::Popups().empty());
}

// The ring offers the resource's ports and those of the port table, each
// named by what its device is; a port of the table opens the device the table
// names (here a link to the simulated controller, as udev makes them).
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
  std::vector<int> values;
  std::map<int, std::string> labels;
  for (const auto &item : ring.ringItems) {
    values.push_back(static_cast<int>(item.value));
    labels[static_cast<int>(item.value)] = item.label;
  }
  std::vector<int> expected;
  for (int port = 1; port <= 16; ++port) expected.push_back(port);
  expected.push_back(20);
  expected.push_back(21);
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

TEST_F(SettingsDialogTest, ANewPortThatDoesNotOpenIsKeptAndReported) {
  SetComPortDevice(7, "/nonexistent/tr5120-port");
  const int dialog = OpenDialog();
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_COMPORT, 7), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_SOUND, 0), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);

  EXPECT_EQ(appContext.settings.comPort.load(), 7);
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{"ERROR/Could not open the selected COM port."});
  EXPECT_EQ(HistoryLabels(),
            (std::vector<std::string>{Info("Global COM port change to: COM7"),
                                      "\033fgFF0000ERR : Could not open the selected COM port.",
                                      Info("Global sound enable change: DISABLED")}));
  EXPECT_FALSE(PanelExists(dialog));
}

TEST_F(SettingsDialogTest, SoundSwitchIsLogged) {
  struct Case { int from, to; const char *entry; };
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
  struct Case { int timeBase, divisions, points; const char *name; const char *firstLabel;
                size_t labels; };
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
    EXPECT_EQ(HistoryLabels(), std::vector<std::string>{
                                   Info(std::string("Global chart time change to: ") + c.name)});
  }
}

// ---- Help ----------------------------------------------------------------------------------

TEST_F(SettingsDialogTest, HelpOpensTheSettingsTopicOnlyFromTheSettingsDialog) {
  const int dialog = OpenDialog();
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_HELP), 0);
  auto calls = headless::HelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "tr5120_prgmr.hlp");
  EXPECT_EQ(calls[0].command, static_cast<unsigned>(HELP_CONTEXT));
  EXPECT_EQ(calls[0].data, 5u);
  EXPECT_TRUE(PanelExists(dialog));

  // Another panel, or another event, does nothing.
  EXPECT_EQ(CentralHelp(appContext.mainPanel, MAINPANEL_BUTTON_43, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(CentralHelp(appContext.historyPanel, HISTPANEL_HIDE, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(CentralHelp(dialog, MSPPANEL_HELP, EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
  EXPECT_EQ(headless::HelpCalls().size(), 1u);
}

}  // namespace

namespace {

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

TEST_F(SettingsDialogTest, WithoutItsResourceTheDialogSimplyDoesNotOpen) {
  SetResourceDir("/nonexistent/tr5120-resources");
  EXPECT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_BUTTON_43), 0);
  EXPECT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
  EXPECT_EQ(appContext.settingsPanel, 0);
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_EQ(headless::BeepCount(), 0);
  // The main window still takes input: no modal popup was left behind.
  EXPECT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_BUTTON_43), 0);
}

}  // namespace
