// The GO/STOP button, the start-up query and the monitoring worker.
//
// Threads. GoCB, InitialControllerQuery and MonitorWorkerEnded run on the
// user-interface thread; MonitorWorker runs on a pool thread. They share
// monitorState and what an acquisition writes, all of them atomics in
// appContext; the panel is driven from the worker through the panel model,
// whose setters are safe on any thread and never wait for the user-interface
// thread. The serial port is shared through PortTransaction: each read of an
// acquisition holds it for its write, reply and parse only, and the
// user-interface thread waits for it while still processing events. So a
// worker that holds the port while its serial error popup is open (only the
// user-interface thread can show it) never deadlocks with a transaction the
// operator starts from the menu (the Settings dialog), and the two never
// interleave on the line.
//
// At most one worker: a worker is "active" from its scheduling until its end
// notice has run on the user-interface thread. After STOP the button keeps
// its STOP look until then; a press in that window is ignored (the state is
// already MONITOR_READY, so without this guard the press would write the set
// value and schedule a second worker that polls alongside the first).
//
// What the timer plots is live only while lastPollGood holds: the worker sets
// it after each complete poll; a serial error (ShowSerialError), an
// incomplete poll and GO (no poll of this run yet) clear it. So while the
// worker's error popup waits for the operator, nothing is plotted.
//
// Exit. The worker must have ended before main returns: static destruction
// would otherwise pull the clock, the port and the history from under it.
// StopMonitoringForExit makes that quick whatever the controller does: the
// port's waits are cancelled, so the transaction in progress and the poll's
// remaining reads end at once; the worker's popups are answered; the worker
// then leaves its loop (at the latest after its one-second pause). Its end
// notice stays silent (no "Could not retrieve" popup for an exchange we cut
// short); the exit logs the stop itself, before the history is written.
#include "monitor/monitor_control.h"

#include <atomic>
#include <string>

#include "state/app_context.h"
#include "controller/acquisition.h"
#include "controller/frames.h"
#include "controller/serial_line.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "monitor/trend_chart.h"
#include "recording/recorder.h"
#include "runtime/system/numbers.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"
#include "runtime/panels/userint.h"
#include "setpoint/units.h"
#include "popups/popups.h"

namespace {

const double kPollInterval = 1.0;  // seconds between the end of one poll and the next
const int kGoLabelColor = 0x008000;
const int kStopLabelColor = 0xFF0000;
const int kGoShortcut = VAL_MENUKEY_MODIFIER + 'G';    // 262215
const int kStopShortcut = VAL_MENUKEY_MODIFIER + 'S';  // 262227
const int kSteadyButtonColor = 0xC0C0C0;

const char kIncompleteText[] = "Could not retrieve some or all of the parameters.";

// Scheduled and its end notice not yet run (user-interface thread only
// writes it; atomic because the tests read it from their own view).
std::atomic<bool> workerActive{false};
// A GoCB still running: the serial write processes events, and a second
// press arriving then must not start a second write (user-interface thread).
bool goInProgress = false;
// Set by StopMonitoringForExit until the worker's end notice has run
// (user-interface thread).
bool stoppingForExit = false;
// Timer() at the GO of the run in progress: a recording's "seconds" column
// counts from it, also for a recording switched on during the run.
double runStartTime = 0;

// The controls that the operator may not use while the parameters are not
// known or while monitoring runs: the set-value controls and buttons 43 to 45,
// and the knob's unit letters, which are drawn on the knob and dim with it.
const int kSetValueControls[] = {
    MAINPANEL_KNOB_LABEL_1, MAINPANEL_KNOB_LABEL_2, MAINPANEL_KNOB_LABEL_3,
    MAINPANEL_SV_KNOB,   MAINPANEL_UNIT_C_1,  MAINPANEL_UNIT_F_1,  MAINPANEL_SV_ENTRY, MAINPANEL_FINE_UP,
    MAINPANEL_FINE_DOWN, MAINPANEL_PRESET_1,  MAINPANEL_PRESET_2,  MAINPANEL_PRESET_3, MAINPANEL_PRESET_4,
    MAINPANEL_PRESET_5,  MAINPANEL_PRESET_6,  MAINPANEL_PRESET_7,  MAINPANEL_PRESET_8, MAINPANEL_PRESET_9,
    MAINPANEL_PRESET_10, MAINPANEL_BUTTON_43, MAINPANEL_BUTTON_44, MAINPANEL_BUTTON_45};

void Dim(int control, int dimmed) { SetCtrlAttribute(appContext.mainPanel, control, ATTR_DIMMED, dimmed); }

void DimSetValueControls(int dimmed) {
  for (int control : kSetValueControls) Dim(control, dimmed);
}

void SetButtonLook(const char *label, int labelColor, int shortcut) {
  const int panel = appContext.mainPanel;
  SetCtrlAttribute(panel, MAINPANEL_GO, ATTR_LABEL_TEXT, label);
  SetCtrlAttribute(panel, MAINPANEL_GO, ATTR_LABEL_COLOR, labelColor);
  SetCtrlAttribute(panel, MAINPANEL_GO, ATTR_SHORTCUT_KEY, shortcut);
}

// After an incomplete acquisition while offline: GO (to try again) and the
// Settings, About and Quit buttons stay usable.
void UndimOfflineButtons() {
  Dim(MAINPANEL_GO, 0);
  Dim(MAINPANEL_BUTTON_45, 0);
  Dim(MAINPANEL_BUTTON_44, 0);
  Dim(MAINPANEL_BUTTON_43, 0);
}

// The parameters are known: identity banner, ready, GO look, no blinking.
void BecomeReady() {
  QueryControllerIdentity();
  appContext.monitorState = MONITOR_READY;
  ShowGoButton();
  appContext.blinkFlags.fetch_and(static_cast<uint8_t>(~BLINK_GO_BUTTON));
  SetCtrlAttribute(appContext.mainPanel, MAINPANEL_GO, ATTR_CMD_BUTTON_COLOR, kSteadyButtonColor);
}

void StopMonitoring() {
  AppContext &c = appContext;
  c.monitorState = MONITOR_READY;
  ClearStripChart(c.mainPanel, MAINPANEL_CHART);
  c.plotCount = 0;
  c.axisRollCount = 0;
  SetCtrlAttribute(c.mainPanel, MAINPANEL_WRAP_INDICATOR, ATTR_VISIBLE, 0);
  c.blinkFlags.fetch_and(static_cast<uint8_t>(~BLINK_WRAP_INDICATOR));
  // A poll still in progress is no longer recorded: the file ends with STOP.
  StopRecording();
  // The STOP look stays until the worker's end notice (MonitorWorkerEnded).
}

// One acquisition with the chart's range following it: once the unit
// command was written, whether or not its reply was good.
int AcquireAndFollow() {
  bool unitAsked = false;
  const int count = AcquireControllerParameters(&unitAsked);
  if (unitAsked) FollowAcquisition(appContext.settings.celsius.load());
  return count;
}

void RetryOffline() {
  DimAllControls();
  if (AcquireAndFollow() < 4) {
    ShowMessage("ERROR", kIncompleteText, 1, LOG_ERROR);
    UndimOfflineButtons();
    return;
  }
  BecomeReady();
}

void StartMonitoring() {
  AppContext &c = appContext;
  // The previous worker has not ended yet (STOP pressed a moment ago): the
  // button still reads STOP, and this press is not a GO.
  if (workerActive.load()) return;

  // The controller may report a set value outside the range the knob and the
  // entry can show (they hold the nearer bound then). GO writes what they
  // show, never a value the operator could not have chosen.
  c.setValue = SetValueInRange(c.setValue.load());
  {
    // The write and its reply as one transaction: a reply read by anyone
    // else would leave ours unread.
    PortTransaction transaction;
    if (!SendControllerCommand(CMD_WRITE_SET_VALUE, 0)) return;
    if (!ReplyArrived()) return;
  }

  const unsigned char celsius = c.settings.celsius.load();
  // The entry and the knob show the value already (they hold the bound).
  ShowSetValue(c.setValue.load(), celsius, false);

  // The values on screen come from before this run: plotted only once the
  // worker's first poll has confirmed them.
  c.lastPollGood = false;
  c.monitorState = MONITOR_RUNNING;
  ShowStopButton();
  FitChartToValues(celsius);
  // Before the worker starts, so that its first poll is the file's first row.
  runStartTime = Timer();
  StartRecording(runStartTime);

  workerActive = true;
  int functionId = 0;
  const int result = CmtScheduleThreadPoolFunctionAdv(
      DEFAULT_THREAD_POOL_HANDLE, MonitorWorker, &appContext, THREAD_PRIORITY_LOWEST, MonitorWorkerEnded,
      EVENT_TP_THREAD_FUNCTION_END, nullptr, CmtGetCurrentThreadID(), &functionId);
  if (result < 0) {
    workerActive = false;
    StopRecording();
    ShowMessage("ERROR", "Couldn't start monitoring!", 1, LOG_ERROR);
    c.monitorState = MONITOR_READY;
    ShowGoButton();
    return;
  }

  // The history file carries the numbers with a point, whatever the locale.
  const std::string text = "Monitoring started, Set Value: " + FormatFixed(c.setValue.load(), 1) +
                           " Process Value: " + FormatFixed(c.processValue.load(), 1) + " celsius";
  LogEvent(LOG_STATUS, text.c_str(), 0, 0);
}

}  // namespace

void DimAllControls() {
  DimSetValueControls(1);
  Dim(MAINPANEL_GO, 1);
}

void ShowStopButton() {
  SetButtonLook("STOP", kStopLabelColor, kStopShortcut);
  DimSetValueControls(1);
}

void ShowGoButton() {
  SetButtonLook("GO", kGoLabelColor, kGoShortcut);
  DimSetValueControls(0);
  Dim(MAINPANEL_GO, 0);
  Dim(MAINPANEL_SV_GAUGE, 0);
  Dim(MAINPANEL_PV_GAUGE, 0);
}

void InitialControllerQuery() {
  DimAllControls();
  if (AcquireAndFollow() > 3) {
    BecomeReady();
    return;
  }
  // The GO button keeps blinking, and a press of it tries again.
  ShowMessage("WARNING", kIncompleteText, 1, LOG_WARN);
  UndimOfflineButtons();
}

int GoCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  if (goInProgress) return 0;
  goInProgress = true;
  switch (appContext.monitorState.load()) {
    case MONITOR_RUNNING: StopMonitoring(); break;
    case MONITOR_OFFLINE: RetryOffline(); break;
    case MONITOR_READY: StartMonitoring(); break;
    default: break;
  }
  goInProgress = false;
  return 0;
}

int MonitorWorker(void *functionData) {
  AppContext *c = static_cast<AppContext *>(functionData);
  // The state is tested before every poll: a STOP is noticed after the poll
  // and the wait in progress.
  while (c->monitorState.load() == MONITOR_RUNNING) {
    if (AcquireAndFollow() < 4) {
      c->lastPollGood = false;
      CmtExitThreadPoolThread(0);
    }
    c->lastPollGood = true;
    // One reading of the clock for the row and the pause: the row's time is
    // where the pause begins. Written now, as the poll ends: a crash later
    // loses none of it.
    const double pollEnd = Timer();
    RecordPoll(pollEnd);
    SyncWait(pollEnd, kPollInterval);
  }
  return 1;
}

void MonitorWorkerEnded(int poolHandle, int functionID, unsigned event, int value, void *callbackData) {
  (void)poolHandle, (void)functionID, (void)callbackData;
  if (event != EVENT_TP_THREAD_FUNCTION_END) return;
  workerActive = false;
  StopRecording();
  if (stoppingForExit) {
    stoppingForExit = false;
    return;
  }
  if (value == 0) {
    // Nothing polls any more: leave the running state before the popup, so
    // that the timer does not plot the last values as if they were live
    // while the operator reads the message. Chart and counters stay.
    appContext.monitorState = MONITOR_READY;
    ShowMessage("ERROR", "Could not retrieve some or all of the parameters.\nMonitoring stopped!", 1,
                LOG_ERROR);
    ShowGoButton();
  } else if (value == 1) {
    LogEvent(LOG_STATUS, "Monitoring stopped!", 0, 0);
    ShowGoButton();
  }
}

bool MonitorWorkerActive() { return workerActive.load(); }

void FollowRecordingSwitch() {
  if (!appContext.settings.logToFile) {
    StopRecording();
    return;
  }
  if (appContext.monitorState.load() == MONITOR_RUNNING && workerActive.load()) StartRecording(runStartTime);
}

void StopMonitoringForExit() {
  StopRecording();
  if (!workerActive.load()) return;
  stoppingForExit = true;
  SetPopupAttendance(POPUPS_UNATTENDED_OTHER_THREADS);
  appContext.monitorState = MONITOR_READY;
  CancelControllerPortWaits();
  // The worker can only be waiting for the port if this thread holds it: the
  // display was lost inside one of our own transactions, and the process ends
  // from there without ever returning to release it. Nothing to wait for then.
  if (!PortTransactionHeldByThisThread()) {
    while (workerActive.load()) {
      ProcessSystemEvents();
      Delay(0.01);
    }
  }
  LogEvent(LOG_STATUS, "Monitoring stopped!", 0, 0);
}
