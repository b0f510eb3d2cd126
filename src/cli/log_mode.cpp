// --log: polls the controller as the monitoring worker does, one acquisition
// and then a wait to the next poll, and prints one CSV row a good poll.
//
// Threads: the poll loop runs on a pool thread (LogWorker); the user-
// interface thread runs the console's event loop, which turns SIGINT and
// SIGTERM into EVENT_END_TASK (the run-time's termination hook: the signal
// handler only writes to a pipe). The end task sets `stopRequested`, wakes the
// worker's wait and cancels the port's waits, so a read in progress ends at
// once; the worker then leaves without printing the poll it was in, and its
// end notice quits the loop. Rows are written by the worker only, each whole
// with one write and flushed, so the output ends on a complete row.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "cli/command_line_run.h"
#include "cli/modes.h"
#include "controller/acquisition.h"
#include "controller/serial_line.h"
#include "recording/record_format.h"
#include "runtime/panels/userint.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"
#include "state/app_context.h"

namespace {

enum LogEnd {
  LOG_STOPPED = 0,  // a signal, or --count rows printed: exit 0
  LOG_FAILED = 1,   // an acquisition was incomplete
  LOG_NOT_STARTED = 2,
};

struct LogRun {
  double interval = 1.0;
  long count = 0;  // 0: until a signal
  std::atomic<bool> stopRequested{false};
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<int> end{LOG_STOPPED};
};

LogRun *g_run = nullptr;  // the run in progress, for the callbacks

void WriteRow(const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Waits until Timer() reaches `when`, or a stop is asked for. True when
// the time came.
bool WaitUntil(LogRun &run, double when) {
  std::unique_lock<std::mutex> lock(run.mutex);
  for (;;) {
    if (run.stopRequested.load()) return false;
    const double left = when - Timer();
    if (left <= 0) return true;
    run.wake.wait_for(lock, std::chrono::duration<double>(left));
  }
}

int LogWorker(void *data) {
  LogRun &run = *static_cast<LogRun *>(data);
  const AppContext &c = appContext;
  const double start = Timer();
  long rows = 0;
  for (long poll = 0; run.count == 0 || rows < run.count;) {
    const int got = AcquireControllerParameters();
    // A poll a stop broke into is not printed: its values may be partial.
    if (run.stopRequested.load()) return LOG_STOPPED;
    if (got < 4) return LOG_FAILED;
    RecordSample sample;
    sample.wallTime = std::time(nullptr);
    sample.secondsSinceStart = Timer() - start;
    sample.setValueCelsius = c.setValue.load();
    sample.processValueCelsius = c.processValue.load();
    sample.celsius = c.settings.celsius.load();
    sample.oneDecimal = c.settings.oneDecimal.load();
    WriteRow((rows == 0 ? RecordHeaderLine() : std::string()) + RecordRowLine(sample));
    if (++rows == run.count) break;
    // Polls start on a fixed grid, one interval apart; a poll that took
    // longer than that gives up the starts it missed rather than running
    // the next ones back to back.
    const double now = Timer() - start;
    poll = std::max(poll + 1, static_cast<long>(std::floor(now / run.interval)) + 1);
    if (!WaitUntil(run, start + static_cast<double>(poll) * run.interval)) return LOG_STOPPED;
  }
  return LOG_STOPPED;
}

void LogWorkerEnded(int, int, unsigned event, int value, void *) {
  if (event != EVENT_TP_THREAD_FUNCTION_END) return;
  g_run->end = value;
  QuitUserInterface(0);
}

void StartLogWorker(void *) {
  int functionId = 0;
  if (CmtScheduleThreadPoolFunctionAdv(DEFAULT_THREAD_POOL_HANDLE, LogWorker, g_run, THREAD_PRIORITY_NORMAL,
                                       LogWorkerEnded, EVENT_TP_THREAD_FUNCTION_END, nullptr,
                                       CmtGetCurrentThreadID(), &functionId) < 0) {
    TellError("Couldn't start monitoring!");
    g_run->end = LOG_NOT_STARTED;
    QuitUserInterface(0);
  }
}

int LogMainCallback(int, int, int event, void *, int, int) {
  if (event != EVENT_END_TASK) return 0;
  {
    std::lock_guard<std::mutex> lock(g_run->mutex);
    g_run->stopRequested = true;
  }
  g_run->wake.notify_all();
  // A read that waits for a slow or silent controller ends now.
  CancelControllerPortWaits();
  return 0;
}

}  // namespace

int RunLogMode(double interval, long count) {
  LogRun run;
  run.interval = interval;
  run.count = count;
  g_run = &run;
  InstallMainCallback(LogMainCallback, nullptr, 0);
  // The worker starts from inside the loop: the signals are ours from then on.
  PostDeferredCall(StartLogWorker, nullptr);
  RunUserInterface();
  InstallMainCallback(nullptr, nullptr, 0);
  g_run = nullptr;
  if (run.end.load() == LOG_NOT_STARTED) return EXIT_CONTROLLER_FAILED;
  if (run.end.load() == LOG_FAILED && !run.stopRequested.load())
    return ControllerFailure(kIncompleteAcquisition);
  return 0;
}
