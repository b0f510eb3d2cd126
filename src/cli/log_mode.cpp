// --log: polls the controller as the monitoring worker does, on a fixed grid
// of --interval seconds, and hands each complete poll as one Reading to the
// user-interface thread (controller/reading_flow.h), where its consumer
// prints it as one CSV row: the same reading, made the same way, as the
// desktop's displays, chart and recorder receive.
//
// Threads: the poll loop runs on a pool thread (LogWorker); the user-
// interface thread runs the console's event loop, which turns SIGINT and
// SIGTERM into EVENT_END_TASK (the run-time's termination hook: the signal
// handler only writes to a pipe), and hands out the readings. The end task
// sets `stopRequested`, wakes the worker's wait and cancels the port's
// waits, so a read in progress ends at once; the worker then leaves without
// posting the poll it was in, and its end notice (posted after every reading
// it posted) quits the loop. Rows are written by the consumer only, each
// whole with one write and flushed, so the output ends on a complete row. A
// row that cannot be written (a full disk, a file-size limit) ends the run
// as a stop does, with a message and its own status.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "cli/command_line_run.h"
#include "cli/modes.h"
#include "controller/acquisition.h"
#include "controller/reading_flow.h"
#include "controller/serial_line.h"
#include "recording/record_format.h"
#include "runtime/panels/userint.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"

namespace {

enum LogEnd {
  LOG_STOPPED = 0,  // a signal, or --count rows printed: exit 0
  LOG_FAILED = 1,   // an acquisition was incomplete
  LOG_NOT_STARTED = 2,
};

struct LogRun {
  double interval = 1.0;
  long count = 0;  // 0: until a signal
  double start = 0;  // Timer() as the first poll began (set before any reading is posted)
  long printed = 0;  // rows printed (user-interface thread)
  int outputError = 0;  // errno of a row that could not be written (user-interface thread)
  std::atomic<bool> stopRequested{false};
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<int> end{LOG_STOPPED};
};

LogRun *g_run = nullptr;  // the run in progress, for the callbacks

// Asks the worker to leave: its wait and its read in progress end at once.
void RequestStop(LogRun &run) {
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.stopRequested = true;
  }
  run.wake.notify_all();
  // A read that waits for a slow or silent controller ends now.
  CancelControllerPortWaits();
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
  PollGrid grid;
  grid.start = run.start = Timer();
  grid.interval = run.interval;
  for (long polls = 0; run.count == 0 || polls < run.count;) {
    Reading reading;
    const int got = AcquireControllerParameters(&reading);
    // A poll a stop broke into is not printed: its values may be partial.
    if (run.stopRequested.load()) return LOG_STOPPED;
    if (got < 4) return LOG_FAILED;
    // One run of polls, as a monitoring run is.
    reading.run = 1;
    PostReading(reading);
    if (++polls == run.count) break;
    if (!WaitUntil(run, grid.NextStart(Timer()))) return LOG_STOPPED;
  }
  return LOG_STOPPED;
}

// The consumer: one row a reading, the header before the first.
void PrintRow(const Reading &reading) {
  LogRun &run = *g_run;
  if (run.outputError != 0 || (run.count > 0 && run.printed >= run.count)) return;
  RecordSample sample;
  sample.wallTime = std::chrono::system_clock::to_time_t(reading.wallTime);
  sample.secondsSinceStart = reading.time - run.start;
  sample.setValueCelsius = reading.setValue;
  sample.processValueCelsius = reading.processValue;
  sample.celsius = reading.celsius;
  sample.oneDecimal = reading.oneDecimal;
  const std::string text = (run.printed == 0 ? RecordHeaderLine() : std::string()) + RecordRowLine(sample);
  if (int err = WriteOutput(text)) {
    run.outputError = err;
    RequestStop(run);
    return;
  }
  ++run.printed;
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
  if (event == EVENT_END_TASK) RequestStop(*g_run);
  return 0;
}

}  // namespace

int RunLogMode(double interval, long count) {
  LogRun run;
  run.interval = interval;
  run.count = count;
  g_run = &run;
  const int consumer = AddReadingConsumer(PrintRow);
  InstallMainCallback(LogMainCallback, nullptr, 0);
  // The worker starts from inside the loop: the signals are ours from then on.
  PostDeferredCall(StartLogWorker, nullptr);
  RunUserInterface();
  InstallMainCallback(nullptr, nullptr, 0);
  RemoveReadingConsumer(consumer);
  g_run = nullptr;
  if (run.outputError != 0) return OutputFailure(run.outputError);
  if (run.end.load() == LOG_NOT_STARTED) return EXIT_CONTROLLER_FAILED;
  if (run.end.load() == LOG_FAILED && !run.stopRequested.load())
    return ControllerFailure(kIncompleteAcquisition);
  return 0;
}
