#include "cli/poll_loop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "cli/command_line_run.h"
#include "controller/reading_flow.h"
#include "controller/serial_line.h"
#include "runtime/panels/userint.h"
#include "runtime/system/threadpool.h"
#include "runtime/system/utility.h"

namespace {

struct LoopRun {
  double interval = 1.0;
  const std::function<PollVerdict(double)> *poll = nullptr;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> signalled{false};
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<int> end{POLL_LOOP_ENDED};
};

LoopRun *g_run = nullptr;  // the run in progress, for the callbacks
// The last run's stop request, readable by its polls and after it ended.
std::atomic<bool> g_stopRequested{false};

// Waits until Timer() reaches `when`, or a stop is asked for. True when
// the time came.
bool WaitUntil(LoopRun &run, double when) {
  std::unique_lock<std::mutex> lock(run.mutex);
  for (;;) {
    if (run.stopRequested.load()) return false;
    const double left = when - Timer();
    if (left <= 0) return true;
    run.wake.wait_for(lock, std::chrono::duration<double>(left));
  }
}

int LoopWorker(void *data) {
  LoopRun &run = *static_cast<LoopRun *>(data);
  PollGrid grid;
  grid.start = Timer();
  grid.interval = run.interval;
  for (;;) {
    const PollVerdict verdict = (*run.poll)(grid.start);
    if (verdict == POLL_FAILED) return POLL_LOOP_FAILED;
    if (verdict == POLL_END || run.stopRequested.load()) return POLL_LOOP_ENDED;
    if (!WaitUntil(run, grid.NextStart(Timer()))) return POLL_LOOP_ENDED;
  }
}

void LoopWorkerEnded(int, int, unsigned event, int value, void *) {
  if (event != EVENT_TP_THREAD_FUNCTION_END) return;
  g_run->end = value;
  QuitUserInterface(0);
}

void StartLoopWorker(void *) {
  int functionId = 0;
  if (CmtScheduleThreadPoolFunctionAdv(DEFAULT_THREAD_POOL_HANDLE, LoopWorker, g_run, THREAD_PRIORITY_NORMAL,
                                       LoopWorkerEnded, EVENT_TP_THREAD_FUNCTION_END, nullptr,
                                       CmtGetCurrentThreadID(), &functionId) < 0) {
    TellError("Couldn't start monitoring!");
    g_run->end = POLL_LOOP_NOT_STARTED;
    QuitUserInterface(0);
  }
}

// Asks the worker to leave: its wait and its read in progress end at once.
void RequestStop(LoopRun &run) {
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    run.stopRequested = true;
    g_stopRequested = true;
  }
  run.wake.notify_all();
  // A read that waits for a slow or silent controller ends now.
  CancelControllerPortWaits();
}

int LoopMainCallback(int, int, int event, void *, int, int) {
  if (event != EVENT_END_TASK) return 0;
  g_run->signalled = true;
  RequestStop(*g_run);
  return 0;
}

}  // namespace

bool PollLoopStopRequested() { return g_stopRequested.load(); }

void StopPollLoop() {
  if (g_run) RequestStop(*g_run);
}

PollLoopResult RunPollLoop(double interval, const std::function<PollVerdict(double start)> &poll) {
  LoopRun run;
  run.interval = interval;
  run.poll = &poll;
  g_stopRequested = false;
  g_run = &run;
  InstallMainCallback(LoopMainCallback, nullptr, 0);
  // The worker starts from inside the loop: the signals are ours from then on.
  PostDeferredCall(StartLoopWorker, nullptr);
  RunUserInterface();
  InstallMainCallback(nullptr, nullptr, 0);
  g_run = nullptr;
  PollLoopResult result;
  result.end = static_cast<PollLoopEnd>(run.end.load());
  result.signalled = run.signalled.load();
  return result;
}
