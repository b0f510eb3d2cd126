// The start-up query, GO/STOP in its three states and the polling worker,
// against the simulated controller, with virtual time for the main timer.
#include <gtest/gtest.h>

#include <string>

#include "controller/acquisition.h"
#include "monitor/chart_view.h"
#include "monitor_fixture.h"

namespace monitor_test {
namespace {

const char kIncomplete[] = "Could not retrieve some or all of the parameters.";

TEST_F(MonitorTest, StartUpReadsParametersAndIdentityAndBecomesReady) {
  sim::ControllerState s = sim_.state();
  s.setValue = 100.0;
  s.processValue = 25.5;
  sim_.setState(s);
  sim_.clearReceivedFrames();
  const double before = headless::Now();

  InitialControllerQuery();

  AppContext &c = appContext;
  EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
  // Four parameters, then type, status and (after the banner) the detail.
  EXPECT_EQ(sim_.receivedFrames(),
            (std::vector<std::string>{"$0101R09C5\r", "$0101R05C1\r", "$0101RB6E0\r", "$0101RB9E3\r",
                                      "$0101R01B7\r", "$0101R04C0\r", "$0101R02B8\r"}));
  EXPECT_FLOAT_EQ(c.setValue.load(), 100.0f);
  EXPECT_FLOAT_EQ(c.processValue.load(), 25.5f);
  for (int id : {MAINPANEL_SV_GAUGE, MAINPANEL_SV_DISPLAY, MAINPANEL_SV_ENTRY, MAINPANEL_SV_KNOB})
    EXPECT_DOUBLE_EQ(Value(id), 100.0) << "control " << id;
  for (int id : {MAINPANEL_PV_GAUGE, MAINPANEL_PV_DISPLAY})
    EXPECT_DOUBLE_EQ(Value(id), 25.5) << "control " << id;
  EXPECT_STREQ(c.controllerType, "TR5120A");
  EXPECT_STREQ(c.controllerTypeDetail, "K-TC01");
  // The banner was up for the two seconds the user-interface thread waited.
  EXPECT_GE(headless::Now() - before, 2.0);
  EXPECT_EQ(Text(c.statusPanel, STATUSPANEL_TEXT), "_controller type: TR5120A _status: OK");
  int visible = 1;
  GetPanelAttribute(c.statusPanel, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 0);

  ExpectGoLook();
  EXPECT_EQ(c.blinkFlags.load() & BLINK_GO_BUTTON, 0);
  EXPECT_EQ(Attribute(MAINPANEL_GO, ATTR_CMD_BUTTON_COLOR), 0xC0C0C0);
  EXPECT_EQ(c.firstAcquisition.load(), 0);
  EXPECT_TRUE(headless::Popups().empty()) << PopupLines()[0];
}

TEST_F(MonitorTest, IncompleteStartUpStaysOfflineWithOnePopupAndBlinkingGo) {
  struct Case {
    const char *name;
    bool portClosed;       // the write fails: nothing is sent at all
    sim::FaultKind fault;  // else: the controller answers with this fault
    std::string popup;     // the one popup: title/first line
  };
  const Case cases[] = {
      {"odd unit and decimal-point texts", false, sim::FaultKind::OddText, std::string("WARNING/") + kIncomplete},
      {"wrong echo", false, sim::FaultKind::WrongEcho, std::string("WARNING/") + kIncomplete},
      // The line's own failure, with its cause; the "Could not retrieve"
      // that follows from it only goes into the history.
      {"port not open", true, sim::FaultKind::None, "ERROR/Port is not open."},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    AppContext &c = appContext;
    headless::ClearPopups();
    ClearHistoryEntries();
    if (k.portClosed) CloseCom(kPort);
    Fault(k.fault, "03");
    sim_.clearReceivedFrames();

    InitialControllerQuery();

    EXPECT_EQ(c.monitorState.load(), MONITOR_OFFLINE);
    const auto popups = PopupLines();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].substr(0, popups[0].find('\n')), k.popup);
    // The icon tells the kind: a warning, or the line's error.
    EXPECT_EQ(headless::Popups()[0].request.icon,
              k.popup.rfind("WARNING", 0) == 0 ? ui::PopupRequest::Warning : ui::PopupRequest::Error);
    EXPECT_TRUE(HistoryHas(kIncomplete));
    // The GO button keeps blinking; GO and buttons 43 to 45 stay usable.
    EXPECT_NE(c.blinkFlags.load() & BLINK_GO_BUTTON, 0);
    for (int id : {MAINPANEL_GO, MAINPANEL_BUTTON_43, MAINPANEL_BUTTON_44, MAINPANEL_BUTTON_45})
      EXPECT_FALSE(Dimmed(id)) << "control " << id;
    for (int id : {MAINPANEL_SV_KNOB, MAINPANEL_SV_ENTRY, MAINPANEL_FINE_UP, MAINPANEL_PRESET_1})
      EXPECT_TRUE(Dimmed(id)) << "control " << id;
    // No identity query after an incomplete acquisition, and no reading: the
    // chart's range waits for a complete one.
    EXPECT_EQ(FramesWith("0101R01"), 0u);
    EXPECT_EQ(c.firstAcquisition.load(), 1);
    if (k.portClosed) {
      EXPECT_TRUE(sim_.receivedFrames().empty());
      ASSERT_EQ(OpenControllerPort(kPort), 0);
    } else {
      EXPECT_EQ(FramesWith("0101RB9"), 1u);
    }
    sim_.clearFault();
  }
}

TEST_F(MonitorTest, GoWhileOfflineRetriesUntilTheControllerAnswers) {
  AppContext &c = appContext;
  Fault(sim::FaultKind::OddText, "03");
  InitialControllerQuery();
  ASSERT_EQ(c.monitorState.load(), MONITOR_OFFLINE);

  // Still odd: an error this time, still offline and blinking.
  headless::ClearPopups();
  ASSERT_EQ(headless::Commit(c.mainPanel, MAINPANEL_GO), 0);
  EXPECT_EQ(c.monitorState.load(), MONITOR_OFFLINE);
  EXPECT_EQ(PopupLines(), (std::vector<std::string>{std::string("ERROR/") + kIncomplete}));
  EXPECT_NE(c.blinkFlags.load() & BLINK_GO_BUTTON, 0);
  EXPECT_FALSE(Dimmed(MAINPANEL_GO));

  // The controller answers now: the GO key reaches MONITOR_READY.
  sim_.clearFault();
  headless::ClearPopups();
  ASSERT_EQ(headless::PressShortcut(c.mainPanel, 262215), 0);
  EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
  EXPECT_STREQ(c.controllerType, "TR5120A");
  ExpectGoLook();
  EXPECT_EQ(c.blinkFlags.load() & BLINK_GO_BUTTON, 0);
  EXPECT_EQ(Attribute(MAINPANEL_GO, ATTR_CMD_BUTTON_COLOR), 0xC0C0C0);
  EXPECT_TRUE(headless::Popups().empty());
  // Nothing was written to the controller on the way.
  EXPECT_EQ(FramesWith("W09"), 0u);
}

TEST_F(MonitorTest, GoWritesTheSetValueMonitorsAndStopEndsTheWorker) {
  AppContext &c = appContext;
  // The controller shows °F; its set value is 100 °C.
  sim::ControllerState s = sim_.state();
  s.setValue = 100.0;
  s.processValue = 25.0;
  s.celsius = false;
  sim_.setState(s);
  StartUp();
  ASSERT_EQ(c.settings.celsius.load(), 0);
  sim_.clearReceivedFrames();

  StartMonitoring();
  ASSERT_FALSE(sim_.receivedFrames().empty());
  EXPECT_EQ(sim_.receivedFrames()[0], "$0101W090100.0G1\r");
  EXPECT_TRUE(HistoryHas("Monitoring started, Set Value: 100.0 Process Value: 25.0 celsius"));
  EXPECT_DOUBLE_EQ(Value(MAINPANEL_SV_DISPLAY), 212.0);
  EXPECT_DOUBLE_EQ(Value(MAINPANEL_SV_GAUGE), 212.0);
  ExpectStopLook();

  // The worker polls and the timer plots, once a second of virtual time.
  ASSERT_TRUE(AdvanceUntil([&] { return FramesWith("0101RB9") >= 3 && c.plotCount.load() >= 2; }));
  EXPECT_EQ(c.monitorState.load(), MONITOR_RUNNING);

  // STOP by its key: state, chart and counters at once; the look waits for the worker.
  ASSERT_EQ(headless::PressShortcut(c.mainPanel, 262227), 0);
  EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
  EXPECT_EQ(c.plotCount.load(), 0);
  EXPECT_EQ(c.axisRollCount.load(), 0);
  EXPECT_EQ(c.blinkFlags.load() & BLINK_WRAP_INDICATOR, 0);
  EXPECT_EQ(Attribute(MAINPANEL_WRAP_INDICATOR, ATTR_VISIBLE), 0);
  if (MonitorWorkerActive()) {
    ExpectStopLook();
    // A press before the worker has ended writes nothing and starts no second worker.
    const size_t writes = FramesWith("W09");
    ASSERT_EQ(headless::Commit(c.mainPanel, MAINPANEL_GO), 0);
    EXPECT_EQ(FramesWith("W09"), writes);
    EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
    EXPECT_LE(CmtActiveThreadPoolFunctions(), 1);
  }
  ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  EXPECT_TRUE(HistoryHas("Monitoring stopped!"));
  ExpectGoLook();
  EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
  EXPECT_TRUE(headless::Popups().empty()) << PopupLines()[0];

  // No poll after the end.
  const size_t polls = FramesWith("0101R09");
  headless::Advance(std::chrono::milliseconds(3000));
  EXPECT_EQ(FramesWith("0101R09"), polls);
}

// Pause holds a run's chart still: it can be pressed only while monitoring,
// and STOP and GO both release it, so that no run starts "PAUSED".
TEST_F(MonitorTest, PauseIsForARunInProgressAndStopAndGoReleaseIt) {
  AppContext &c = appContext;
  StartUp();
  const int pause = VAL_MENUKEY_MODIFIER + 'P';
  auto paused = [] { return ChartPaused(); };
  auto dimmed = [&] { return Attribute(MAINPANEL_CHART_PAUSE, ATTR_DIMMED) != 0; };
  // Idle: nothing to hold still, and the key does nothing.
  EXPECT_TRUE(dimmed());
  EXPECT_NE(headless::PressShortcut(c.mainPanel, pause), 0);
  EXPECT_FALSE(paused());

  for (const char *end : {"STOP", "GO after a failed run"}) {
    SCOPED_TRACE(end);
    StartMonitoring();
    EXPECT_FALSE(dimmed());
    EXPECT_FALSE(paused());
    ASSERT_EQ(headless::PressShortcut(c.mainPanel, pause), 0);
    EXPECT_TRUE(paused());
    if (std::string(end) == "STOP") {
      ASSERT_EQ(headless::Commit(c.mainPanel, MAINPANEL_GO), 0);
      // Released at once, before the worker has ended.
      EXPECT_FALSE(paused());
      EXPECT_TRUE(dimmed());
      ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
    } else {
      // The controller falls silent: the run ends on its own, its chart
      // kept, and the next GO starts a run that is not paused.
      sim::Fault silent;
      silent.kind = sim::FaultKind::Silent;
      sim_.setFault(silent);
      ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }, std::chrono::seconds(30)));
      EXPECT_FALSE(paused());
      EXPECT_TRUE(dimmed());
      sim_.setFault(sim::Fault{});
      StartMonitoring();
      EXPECT_FALSE(paused());
      EXPECT_FALSE(dimmed());
      ASSERT_EQ(headless::Commit(c.mainPanel, MAINPANEL_GO), 0);
      ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
    }
  }
}

TEST_F(MonitorTest, GoWithoutAnAnswerToTheWriteChangesNothing) {
  AppContext &c = appContext;
  StartUp();
  // Five stray bytes: no "%" where the reply must start.
  sim::Fault f;
  f.kind = sim::FaultKind::StrayBytes;
  f.count = 5;
  sim_.setFault(f);
  ASSERT_EQ(headless::Commit(c.mainPanel, MAINPANEL_GO), 0);
  EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
  EXPECT_FALSE(MonitorWorkerActive());
  ExpectGoLook();
  EXPECT_FALSE(HistoryHas("Monitoring started"));
  // Only the serial line's own error was shown.
  const auto popups = headless::Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].request.title, "ERROR");
}

// A fault during monitoring ends the worker with one popup: the line's own
// failure with its cause when there is one, else the incomplete poll's.
TEST_F(MonitorTest, FaultDuringMonitoringEndsTheWorkerWithOnePopupAndKeepsTheChart) {
  const std::string stopped = "Could not retrieve some or all of the parameters.\nMonitoring stopped!";
  struct Case {
    const char *name;
    sim::FaultKind fault;
    int count;
    std::string popup;
  };
  const Case cases[] = {
      {"wrong echo", sim::FaultKind::WrongEcho, 0, "ERROR/" + stopped},
      {"empty reply", sim::FaultKind::EmptyReply, 0, "ERROR/" + stopped},
      {"stray bytes before the reply", sim::FaultKind::StrayBytes, 5,
       "ERROR/Malformed reply from the controller.\nCOM4 (" + path_ +
           "): No \"%\" among the first 5 bytes.\nMonitoring stopped!"},
  };
  AppContext &c = appContext;
  StartUp();
  int kept = 0;  // points left on the chart by the previous case
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    headless::ClearPopups();
    StartMonitoring();
    // After an end by a fault the next GO continues the old chart, with the
    // GO's own poll as its next point.
    EXPECT_EQ(c.plotCount.load(), kept + 1);
    ASSERT_TRUE(AdvanceUntil([&] { return c.plotCount.load() >= kept + 3; }));

    sim::Fault f;
    f.kind = k.fault;
    f.count = k.count;
    sim_.setFault(f);
    ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
    const int points = c.plotCount.load();
    EXPECT_GE(points, kept + 3);

    EXPECT_EQ(PopupLines(), std::vector<std::string>{k.popup});
    EXPECT_TRUE(HistoryHas("Monitoring stopped!"));
    EXPECT_EQ(c.monitorState.load(), MONITOR_READY);
    ExpectGoLook();
    EXPECT_EQ(CurrentReadingFreshness(), READING_STALE);
    // The chart keeps its points, and nothing is plotted any more.
    headless::Advance(std::chrono::milliseconds(3000));
    EXPECT_EQ(c.plotCount.load(), points);
    kept = points;
    sim_.clearFault();
  }
}

TEST_F(MonitorTest, UnitChangeReportedDuringMonitoringRestylesThePanelOnce) {
  AppContext &c = appContext;
  StartUp();
  const std::string titleC = Text(c.mainPanel, MAINPANEL_PRESET_TITLE);
  StartMonitoring();

  sim::ControllerState s = sim_.state();
  s.celsius = false;
  sim_.setState(s);
  ASSERT_TRUE(AdvanceUntil([&] { return c.settings.celsius.load() == 0; }));
  ASSERT_TRUE(AdvanceUntil([&] { return Text(c.mainPanel, MAINPANEL_PRESET_TITLE) != titleC; }));
  EXPECT_TRUE(Attribute(MAINPANEL_UNIT_F_2, ATTR_VISIBLE));

  // A mark on a control the restyle rewrites: later polls that report the
  // same unit must leave it alone.
  SetCtrlVal(c.mainPanel, MAINPANEL_PRESET_TITLE, "marked");
  const size_t unitReads = FramesWith("0101RB9");
  ASSERT_TRUE(AdvanceUntil([&] { return FramesWith("0101RB9") >= unitReads + 3; }));
  EXPECT_EQ(Text(c.mainPanel, MAINPANEL_PRESET_TITLE), "marked");
  EXPECT_EQ(c.settings.celsius.load(), 0);
  // The controller's 25 °C set value, shown as 77 °F.
  EXPECT_FLOAT_EQ(c.setValue.load(), 25.0f);
  EXPECT_NEAR(Value(MAINPANEL_SV_DISPLAY), 77.0, 1e-3);
}

// A poll counts what arrived; only a complete one makes a reading, and the
// poll itself shows nothing: the reading's consumers do.
TEST_F(MonitorTest, AcquisitionCountsWhatArrivedAndOnlyACompletePollMakesAReading) {
  AppContext &c = appContext;
  struct Case {
    const char *name;
    sim::FaultKind fault;
    int times;     // frames the fault applies to, from the set-value read on
    int expected;  // parameters counted
  };
  const Case cases[] = {
      {"all good", sim::FaultKind::None, -1, 4},
      {"no reply to the set-value read", sim::FaultKind::EmptyReply, 1, 3},
      {"wrong echo to the set-value read", sim::FaultKind::WrongEcho, 1, 3},
      {"odd unit and decimal-point texts", sim::FaultKind::OddText, -1, 2},
  };
  sim::ControllerState s = sim_.state();
  s.setValue = 200.0;
  s.processValue = 30.5;
  sim_.setState(s);
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    c.setValue = 50.0f;
    SetCtrlVal(c.mainPanel, MAINPANEL_SV_DISPLAY, 50.0);
    Fault(k.fault, "03", k.times);
    Reading reading;
    reading.setValue = -1;
    EXPECT_EQ(AcquireControllerParameters(&reading), k.expected);
    EXPECT_FLOAT_EQ(reading.setValue, k.expected == 4 ? 200.0f : -1.0f);
    if (k.expected == 4) {
      EXPECT_FLOAT_EQ(reading.processValue, 30.5f);
      EXPECT_EQ(reading.celsius, 1);
      EXPECT_EQ(reading.oneDecimal, 1);
      EXPECT_EQ(reading.run, 0u);
    }
    EXPECT_FLOAT_EQ(c.setValue.load(), 50.0f);
    EXPECT_DOUBLE_EQ(Value(MAINPANEL_SV_DISPLAY), 50.0);
    EXPECT_EQ(c.settings.celsius.load(), 1);
    sim_.clearFault();
  }
}

// A set or process value field that is not an optional sign, digits, a point
// and digits is a malformed reply: the serial error (beep, entry, popup), the
// parameter does not count, and nothing of it reaches the panel.
TEST_F(MonitorTest, AValueFieldThatIsNoNumberIsAMalformedReply) {
  AppContext &c = appContext;
  struct Case {
    const char *name;
    std::string field;  // the six characters behind the echo
    int replies;        // damaged replies: the set value's, then the process value's
  };
  const Case cases[] = {
      {"infinity", "   inf", 1},
      {"not a number", "nan(1)", 1},
      {"hexadecimal", "0x1p+3", 1},
      {"an exponent", "1.5e+2", 1},
      {"NUL bytes", std::string(6, '\0'), 1},
      {"garbage after digits", "12.5ab", 1},
      {"a comma", "0087,5", 1},
      {"a short reply", "", 1},
      {"both values", "1.5e+2", 2},
  };
  const std::string malformed = "Malformed reply from the controller.";
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    c.setValue = 50.0f;
    c.processValue = 40.0f;
    SetCtrlVal(c.mainPanel, MAINPANEL_SV_DISPLAY, 50.0);
    SetCtrlVal(c.mainPanel, MAINPANEL_SV_KNOB, 50.0);
    SetCtrlVal(c.mainPanel, MAINPANEL_PV_DISPLAY, 40.0);
    headless::ClearPopups();
    const size_t entries = HistoryLabels().size();
    // The echo is right: only the number is damaged. For both reads one
    // reply carries both echoes (the echo may stand anywhere), the data
    // field still at index 7.
    if (k.replies == 1)
      Fault(sim::FaultKind::Raw, "%0101R09" + k.field + "\r", 1);
    else
      Fault(sim::FaultKind::Raw, "%0101R09" + k.field + "0101R05\r", 2);

    EXPECT_EQ(AcquireControllerParameters(), 4 - k.replies);

    EXPECT_FLOAT_EQ(c.setValue.load(), 50.0f);
    EXPECT_DOUBLE_EQ(Value(MAINPANEL_SV_DISPLAY), 50.0);
    EXPECT_DOUBLE_EQ(Value(MAINPANEL_SV_KNOB), 50.0);
    if (k.replies == 2) {
      EXPECT_FLOAT_EQ(c.processValue.load(), 40.0f);
      EXPECT_DOUBLE_EQ(Value(MAINPANEL_PV_DISPLAY), 40.0);
    }
    // The cause names the field as it came, what is not printable as "?".
    std::string shown = k.field.substr(0, 6);
    if (shown.empty()) shown = "\r\xFF\xFF\xFF\xFF\xFF";
    for (char &ch : shown)
      if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) ch = '?';
    const std::string cause = "COM4 (" + path_ + "): The value field \"" + shown + "\" is not a number.";
    const auto popups = PopupLines();
    EXPECT_EQ(popups, std::vector<std::string>(k.replies, "ERROR/" + malformed + "\n" + cause));
    const auto history = HistoryLabels();
    ASSERT_EQ(history.size(), entries + k.replies);
    EXPECT_NE(history.back().find("ERR : " + malformed + " " + cause), std::string::npos) << history.back();
    sim_.clearFault();
  }
}

// GO writes the set value the knob and the entry show. A controller that
// reports one outside their range (set at its own front panel) gets the
// nearer bound, and the panel shows what was written.
TEST_F(MonitorTest, GoNeverWritesASetValueOutsideTheRange) {
  AppContext &c = appContext;
  struct Case {
    double controllerSv;
    const char *frame;
    double shown;
  };
  const Case cases[] = {
      {10.0, "$0101W090025.0G7\r", 25.0},
      {999.9, "$0101W090450.0G9\r", 450.0},
      {-12.3, "$0101W090025.0G7\r", 25.0},
      {87.5, "$0101W090087.5I0\r", 87.5},  // inside: written as the controller has it
  };
  StartUp();
  for (const auto &k : cases) {
    SCOPED_TRACE(k.frame);
    sim_.setSetValue(k.controllerSv);
    Poll();
    EXPECT_DOUBLE_EQ(Value(MAINPANEL_SV_KNOB), k.shown);
    EXPECT_DOUBLE_EQ(Value(MAINPANEL_SV_ENTRY), k.shown);
    sim_.clearReceivedFrames();

    StartMonitoring();
    ASSERT_FALSE(sim_.receivedFrames().empty());
    EXPECT_EQ(sim_.receivedFrames()[0], k.frame);
    EXPECT_FLOAT_EQ(c.setValue.load(), static_cast<float>(k.shown));
    EXPECT_DOUBLE_EQ(Value(MAINPANEL_SV_DISPLAY), k.shown);
    EXPECT_DOUBLE_EQ(Value(MAINPANEL_SV_GAUGE), k.shown);
    ASSERT_EQ(headless::Commit(c.mainPanel, MAINPANEL_GO), 0);  // STOP
    ASSERT_TRUE(AdvanceUntil([] { return !MonitorWorkerActive(); }));
  }
  EXPECT_TRUE(headless::Popups().empty()) << PopupLines()[0];
}

TEST_F(MonitorTest, IdentityTextsStayWithinTheirFields) {
  AppContext &c = appContext;
  // A short type reply: the carriage return and the fill bytes take the
  // missing characters' places, as far as the type field reaches.
  sim::Fault f;
  f.kind = sim::FaultKind::ShortReply;
  f.count = 3;
  f.times = 1;
  sim_.setFault(f);
  QueryControllerIdentity();
  EXPECT_EQ(std::string(c.controllerType), std::string("TR5\r\xFF\xFF\xFF"));
  EXPECT_EQ(Text(c.statusPanel, STATUSPANEL_TEXT),
            std::string("_controller type: TR5\r\xFF\xFF\xFF _status: OK"));
  EXPECT_STREQ(c.controllerTypeDetail, "K-TC01");

  // No usable reply: nothing stored, no banner, no further reads.
  std::memcpy(c.controllerType, "keep", 5);
  SetCtrlVal(c.statusPanel, STATUSPANEL_TEXT, "none");
  sim_.clearReceivedFrames();
  Fault(sim::FaultKind::EmptyReply);
  QueryControllerIdentity();
  EXPECT_STREQ(c.controllerType, "keep");
  EXPECT_EQ(Text(c.statusPanel, STATUSPANEL_TEXT), "none");
  EXPECT_EQ(sim_.receivedFrames(), (std::vector<std::string>{"$0101R01B7\r"}));
}

}  // namespace
}  // namespace monitor_test
