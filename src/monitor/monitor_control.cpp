// The GO/STOP button, the start-up query and the monitoring worker.
//
// Threads. GoCB, InitialControllerQuery and MonitorWorkerEnded run on the
// user-interface thread; MonitorWorker runs on a pool thread. The worker
// polls on a fixed one-second grid (poll k starts at the run's start + k s;
// a poll that overruns gives up the starts it missed) and posts each
// complete poll as one Reading to the user-interface thread, where the
// reading flow hands it to the panel's displays, the chart and the recorder
// (controller/reading_flow.h): the worker itself shows, plots and records
// nothing. The serial port is shared through PortTransaction: each read of
// a poll holds it for its write, reply and parse only, and the
// user-interface thread waits for it while still processing events, so the
// two never interleave on the line.
//
// One failure, one popup. A poll of the worker, the start-up query, GO and
// the Settings dialog each run inside a SerialErrorSequence: every failure
// on the line is logged as it happens, and only the first is shown, once
// the sequence is over, with its cause; the follow-ons ("Port is not open."
// after a failed open, "Could not retrieve..." after a time-out) are only
// logged. The worker never waits for a popup: its failure goes with its end
// notice to the user-interface thread, which shows it.
//
// GO starts a run with a poll of its own (poll 0 of the grid), on the
// user-interface thread: the run's first reading, whose values the start
// entry ("Monitoring started, Set Value: ... Process Value: ...") logs, and
// the chart's and the recording's first point. The worker takes over at
// poll 1.
//
// At most one worker: a worker is "active" from its scheduling until its end
// notice has run on the user-interface thread. After STOP the button keeps
// its STOP look until then; a press in that window is ignored (the state is
// already MONITOR_READY, so without this guard the press would write the set
// value and schedule a second worker that polls alongside the first).
//
// Exit. The worker must have ended before main returns: static destruction
// would otherwise pull the clock, the port and the history from under it.
// StopMonitoringForExit makes that quick whatever the controller does: the
// port's waits are cancelled, so the transaction in progress and the poll's
// remaining reads end at once; the worker then leaves its loop (at the
// latest after its wait for the next poll). Its end notice stays silent (no
// popup for an exchange we cut short); the exit logs the stop itself,
// before the history is written.
#include "monitor/monitor_control.h"

#include <atomic>
#include <mutex>
#include <string>

#include "state/app_context.h"
#include "alarms/alarms.h"
#include "controller/acquisition.h"
#include "controller/frames.h"
#include "controller/link_status.h"
#include "controller/reading_flow.h"
#include "controller/serial_line.h"
#include "controller/set_value_write.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "monitor/chart_view.h"
#include "monitor/reading_displays.h"
#include "monitor/trend_chart.h"
#include "recording/recorder.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/numbers.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"
#include "runtime/panels/userint.h"
#include "setpoint/units.h"
#include "popups/popups.h"

namespace {

const double kPollInterval = 1.0;  // seconds from the start of one poll to the next
const int kGoLabelColor = 0x008000;
const int kStopLabelColor = 0xFF0000;
const int kGoShortcut = VAL_MENUKEY_MODIFIER + 'G';    // 262215
const int kStopShortcut = VAL_MENUKEY_MODIFIER + 'S';  // 262227
const int kSteadyButtonColor = 0xC0C0C0;

const char kIncompleteText[] = "Could not retrieve some or all of the parameters.";
const char kStoppedText[] = "Monitoring stopped!";

// Scheduled and its end notice not yet run (user-interface thread only
// writes it; atomic because the tests read it from their own view).
std::atomic<bool> workerActive{false};
// The pool's id of the worker scheduled last (user-interface thread).
int workerFunctionId = 0;
// A GoCB still running: the serial write processes events, and a second
// press arriving then must not start a second write (user-interface thread).
bool goInProgress = false;
// Set by StopMonitoringForExit until the worker's end notice has run
// (user-interface thread).
bool stoppingForExit = false;
// Timer() at the GO of the run in progress: a recording's "seconds" column
// counts from it, also for a recording switched on during the run.
double runStartTime = 0;
// The number of the latest run (user-interface thread; the worker gets its
// own copy in its job).
unsigned currentRun = 0;

// Asked before STOP ends a run (a profile that drives the set value asks the
// operator); false keeps monitoring. User-interface thread.
StopGuard stopGuard;
// Something else drives the set value (a profile): its controls stay dimmed
// whatever the GO button's state.
bool setValueDriven = false;

// What the worker is given: its run and the run's grid.
struct WorkerJob {
  unsigned run = 0;
  double start = 0;
};
WorkerJob workerJob;

// The worker's failure, for its end notice to show.
std::mutex failureLock;
bool workerFailed = false;
SerialFailure workerFailure;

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

// The knob (with its letters), the entry, the arrows and the presets: what
// chooses a set value, not the Settings, About and Quit buttons.
void DimDrivenControls(int dimmed) {
  for (int control : kSetValueControls)
    if (control != MAINPANEL_BUTTON_43 && control != MAINPANEL_BUTTON_44 && control != MAINPANEL_BUTTON_45)
      Dim(control, dimmed);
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

// One poll outside monitoring (start-up, GO while offline): its reading goes
// to the consumers at once. The number of parameters obtained.
int PollOnce() {
  Reading reading;
  const int count = AcquireControllerParameters(&reading);
  if (count == 4)
    HandOutReading(reading);
  else
    MarkReadingStale();
  return count;
}

// The end of an attempt to reach the controller that failed: the one popup.
// With a failure of the line it is that failure's (the "Could not
// retrieve..." that follows from it is only logged); without one, the
// text's own.
void TellIncomplete(SerialErrorSequence &errors, const char *title, int level, const std::string &more = "") {
  if (errors.failed()) {
    LogEvent(level, kIncompleteText, 0, 0);
    errors.ShowFirst(more);
  } else {
    ShowMessage(title, kIncompleteText, 1, level);
  }
}

void RetryOffline() {
  DimAllControls();
  SerialErrorSequence errors;
  // The chosen port again, at its device: it may have been busy or absent
  // when it was opened last, and is worth a new try before its reads.
  const int count = ReopenControllerPort() == 0 ? PollOnce() : 0;
  if (count > 3) {
    BecomeReady();
    errors.ShowFirst();
    return;
  }
  MarkReadingStale();
  TellIncomplete(errors, "ERROR", LOG_ERROR);
  UndimOfflineButtons();
}

void StopMonitoring() {
  AppContext &c = appContext;
  c.monitorState = MONITOR_READY;
  ClearStripChart(c.mainPanel, MAINPANEL_CHART);
  ForgetChartRun();
  FollowMonitoringInChartView(false);
  c.plotCount = 0;
  c.axisRollCount = 0;
  SetCtrlAttribute(c.mainPanel, MAINPANEL_WRAP_INDICATOR, ATTR_VISIBLE, 0);
  c.blinkFlags.fetch_and(static_cast<uint8_t>(~BLINK_WRAP_INDICATOR));
  // A poll still in progress is no longer recorded: the file ends with STOP.
  StopRecording();
  // Nothing polls once the worker has seen the state: what shows is the
  // last reading, no longer live.
  MarkReadingStale();
  NoteLinkMonitoringEnded();
  // The STOP look stays until the worker's end notice (MonitorWorkerEnded).
}

void StartMonitoring() {
  AppContext &c = appContext;
  // The previous worker has not ended yet (STOP pressed a moment ago): the
  // button still reads STOP, and this press is not a GO.
  if (workerActive.load()) return;

  SerialErrorSequence errors;
  // The controller may report a set value outside the range the knob and the
  // entry can show (they hold the nearer bound then). GO writes what they
  // show, never a value the operator could not have chosen.
  if (!WriteControllerSetValue(SetValueInRange(c.setValue.load()))) {
    MarkReadingStale();
    errors.ShowFirst();
    return;
  }

  // Poll 0 of the run: what the controller holds now that it took the set
  // value, read by this GO.
  const double start = Timer();
  Reading first;
  if (AcquireControllerParameters(&first) < 4) {
    MarkReadingStale();
    TellIncomplete(errors, "ERROR", LOG_ERROR);
    return;
  }

  first.run = ++currentRun;
  c.monitorState = MONITOR_RUNNING;
  ShowStopButton();
  // Before the first reading is handed out, so that it is the file's first row.
  runStartTime = start;
  StartRecording(runStartTime);
  HandOutReading(first);

  workerJob.run = first.run;
  workerJob.start = start;
  {
    std::lock_guard<std::mutex> hold(failureLock);
    workerFailed = false;
  }
  workerActive = true;
  const int result = CmtScheduleThreadPoolFunctionAdv(
      DEFAULT_THREAD_POOL_HANDLE, MonitorWorker, &workerJob, THREAD_PRIORITY_LOWEST, MonitorWorkerEnded,
      EVENT_TP_THREAD_FUNCTION_END, nullptr, CmtGetCurrentThreadID(), &workerFunctionId);
  if (result < 0) {
    workerActive = false;
    StopRecording();
    ShowMessage("ERROR", "Couldn't start monitoring!", 1, LOG_ERROR);
    c.monitorState = MONITOR_READY;
    MarkReadingStale();
    NoteLinkMonitoringEnded();
    ShowGoButton();
    return;
  }

  // The history file carries the numbers with a point, whatever the locale.
  const std::string text = "Monitoring started, Set Value: " + FormatFixed(first.setValue, 1) +
                           " Process Value: " + FormatFixed(first.processValue, 1) + " celsius";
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
  FollowMonitoringInChartView(true);
}

void ShowGoButton() {
  SetButtonLook("GO", kGoLabelColor, kGoShortcut);
  FollowMonitoringInChartView(false);
  DimSetValueControls(0);
  if (setValueDriven) DimDrivenControls(1);
  Dim(MAINPANEL_GO, 0);
  // The gauges' dimming tells whether their values are live
  // (monitor/reading_displays.h): it is not the button's to undo.
}

void InitialControllerQuery() {
  DimAllControls();
  SerialErrorSequence errors;
  // A port that did not open has nothing to read from, and a line that does
  // not answer its first read will not answer the next ones: the remaining
  // reads are skipped, and the one popup says what was tried and what to do.
  const bool open = ControllerPortOpen();
  const int count = open ? PollOnce() : 0;
  if (count > 3) {
    BecomeReady();
    errors.ShowFirst();
    return;
  }
  const std::string tried = ControllerPortName();
  std::string more;
  if (!open) {
    more = "The program tried " + tried +
           ". Choose the controller's port in Settings, or press GO to try this one again; start the "
           "program with --simulate to try it without a controller.";
    // The open's own failure was kept for this popup (SetupMainPanel).
    if (!errors.failed()) errors.Note(LastOpenFailure());
  } else if (errors.failed() && LastReplyHeardNothing()) {
    more = "The program asked the controller on " + tried +
           " for its set value and heard nothing. Check the cable and the controller's power, or choose "
           "its port in Settings, then press GO; start the program with --simulate to try it without a "
           "controller.";
  }
  // The GO button keeps blinking, and a press of it tries again.
  TellIncomplete(errors, "WARNING", LOG_WARN, more);
  UndimOfflineButtons();
}

int GoCB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  (void)panel, (void)control, (void)callbackData, (void)eventData1, (void)eventData2;
  if (event != EVENT_COMMIT) return 0;
  if (goInProgress) return 0;
  goInProgress = true;
  switch (appContext.monitorState.load()) {
    case MONITOR_RUNNING:
      if (!stopGuard || stopGuard()) StopMonitoring();
      break;
    case MONITOR_OFFLINE: RetryOffline(); break;
    case MONITOR_READY: StartMonitoring(); break;
    default: break;
  }
  goInProgress = false;
  return 0;
}

int MonitorWorker(void *functionData) {
  const WorkerJob job = *static_cast<WorkerJob *>(functionData);
  PollGrid grid;
  grid.start = job.start;
  grid.interval = kPollInterval;
  grid.poll = 0;  // GO polled the first start itself
  for (;;) {
    const double next = grid.NextStart(Timer());
    const double now = Timer();
    if (next > now) SyncWait(now, next - now);
    // The state is tested before every poll: a STOP is noticed after the
    // wait in progress, or after the poll in progress.
    if (appContext.monitorState.load() != MONITOR_RUNNING) return 1;
    SerialErrorSequence errors;
    Reading reading;
    if (AcquireControllerParameters(&reading) < 4) {
      std::lock_guard<std::mutex> hold(failureLock);
      workerFailed = errors.failed();
      if (workerFailed) workerFailure = errors.Take();
      return 0;
    }
    reading.run = job.run;
    PostReading(reading);
  }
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
    // that the panel shows the last values as what they are while the
    // operator reads the message. Chart and counters stay.
    appContext.monitorState = MONITOR_READY;
    MarkReadingStale();
    NoteLinkMonitoringEnded();
    bool failed = false;
    SerialFailure failure;
    {
      std::lock_guard<std::mutex> hold(failureLock);
      failed = workerFailed;
      failure = workerFailure;
      workerFailed = false;
    }
    // The alarm goes out (sound, command, consumers) before the popup waits
    // for the operator.
    AlarmsOnMonitoringEnded(true, failed ? failure.text : std::string(kIncompleteText), Timer());
    const std::string stopped = std::string(kIncompleteText) + "\n" + kStoppedText;
    if (failed) {
      LogEvent(LOG_ERROR, stopped.c_str(), 0, 0);
      ShowSerialFailure(failure, kStoppedText);
    } else {
      ShowMessage("ERROR", stopped.c_str(), 1, LOG_ERROR);
    }
    ShowGoButton();
  } else if (value == 1) {
    LogEvent(LOG_STATUS, kStoppedText, 0, 0);
    AlarmsOnMonitoringEnded(false, "", Timer());
    ShowGoButton();
  }
}

void SetStopGuard(StopGuard guard) { stopGuard = std::move(guard); }

void StopMonitoringNow() {
  if (appContext.monitorState.load() == MONITOR_RUNNING) StopMonitoring();
}

bool StartMonitoringNow() {
  if (appContext.monitorState.load() == MONITOR_READY && !goInProgress) {
    goInProgress = true;
    StartMonitoring();
    goInProgress = false;
  }
  return appContext.monitorState.load() == MONITOR_RUNNING;
}

void SetSetValueDriven(bool driven) {
  setValueDriven = driven;
  // While monitoring runs they are dimmed anyway; in READY they follow.
  if (appContext.monitorState.load() == MONITOR_READY) DimDrivenControls(driven ? 1 : 0);
}

bool SetValueDriven() { return setValueDriven; }

bool MonitorWorkerActive() { return workerActive.load(); }

unsigned CurrentMonitoringRun() {
  return appContext.monitorState.load() == MONITOR_RUNNING ? currentRun : 0;
}

bool ReadingOfNoRunOrTheRunningOne(const Reading &reading) {
  return reading.run == 0 || reading.run == CurrentMonitoringRun();
}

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
    // The worker waits for nothing this thread would have to do (no popup,
    // not the port): its end is waited for on the pool's own condition, and
    // its end notice, posted before it ended, then runs here.
    CmtWaitForThreadPoolFunctionCompletion(DEFAULT_THREAD_POOL_HANDLE, workerFunctionId, 0);
    ProcessSystemEvents();
  }
  LogEvent(LOG_STATUS, kStoppedText, 0, 0);
}

void ResetMonitorState() {
  stopGuard = nullptr;
  setValueDriven = false;
  currentRun = 0;
  runStartTime = 0;
  std::lock_guard<std::mutex> hold(failureLock);
  workerFailed = false;
  workerFailure = SerialFailure{};
}
