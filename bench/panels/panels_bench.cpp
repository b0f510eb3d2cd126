// What the panel model costs the program's threads.
//
// SetCtrlVal from a worker must stay cheap (well under 5 us) and must never
// wait for the user-interface thread. The "UI busy" cases keep the
// user-interface thread inside a long callback (a modal dialog, a blocking
// serial read) for the whole measurement: a setter that waited for it would
// take as long as that callback, not microseconds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runtime/headless/headless.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"

namespace {

// The user-interface thread: installs the front end, owns the panel, and
// either redraws continuously (takes the dirty set and copies what changed)
// or sits in a callback that does not return until told.
class UiThread {
 public:
  explicit UiThread(bool busyInCallback) {
    thread_ = std::thread([this, busyInCallback] {
      ResetUserInterface();
      headless::Install();
      panel_ = NewPanel(0, "bench", 0, 0, 400, 600);
      display_ = NewCtrl(panel_, CTRL_NUMERIC_DISPLAY, "PV", 10, 10);
      list_ = NewCtrl(panel_, CTRL_LIST_BOX, "History", 50, 10);
      ready_ = true;
      if (busyInCallback) {
        // Stands for a callback that blocks: it holds no model lock.
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return stop_.load(); });
      } else {
        while (!stop_) {
          ui::DirtySet d = ui::TakeDirty();
          for (auto &[p, c] : d.controls) {
            ui::ControlSnapshot s;
            ui::CopyControl(p, c, &s);
          }
          ui::ListTake take;
          ui::TakeListChanges(panel_, list_, &take);
          std::this_thread::sleep_for(std::chrono::milliseconds(40));  // 25 redraws a second
        }
      }
      headless::Uninstall();
      ResetUserInterface();
    });
    while (!ready_) std::this_thread::yield();
  }
  ~UiThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  int panel() const { return panel_; }
  int display() const { return display_; }
  int list() const { return list_; }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> stop_{false};
  int panel_ = 0, display_ = 0, list_ = 0;
};

void BM_SetCtrlValFromWorker(benchmark::State &state) {
  UiThread ui(state.range(0) != 0);
  double v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SetCtrlVal(ui.panel(), ui.display(), v));
    v += 0.1;
  }
  state.SetLabel(state.range(0) ? "UI thread blocked in a callback" : "UI thread redrawing at 25 Hz");
}
BENCHMARK(BM_SetCtrlValFromWorker)->Arg(0)->Arg(1)->UseRealTime();

void BM_GetCtrlValFromWorker(benchmark::State &state) {
  UiThread ui(true);
  double v = 0;
  for (auto _ : state) benchmark::DoNotOptimize(GetCtrlVal(ui.panel(), ui.display(), &v));
}
BENCHMARK(BM_GetCtrlValFromWorker)->UseRealTime();

// The history's steady state: a list at its cap drops the oldest line and
// appends a new one, with 100,000 lines in the list.
void BM_ListAtCapDropOldestAppendNewest(benchmark::State &state) {
  UiThread ui(state.range(0) != 0);
  for (int i = 0; i < 100000; ++i)
    InsertListItem(ui.panel(), ui.list(), -1, "7/3 09:05 \033fgFFFFFFINFO: filler");
  for (auto _ : state) {
    DeleteListItem(ui.panel(), ui.list(), 0, 1);
    InsertListItem(ui.panel(), ui.list(), -1, "7/3 09:05 \033fg00FF00DONE: new entry");
  }
  state.SetLabel(state.range(0) ? "UI thread blocked" : "UI thread following the journal");
}
BENCHMARK(BM_ListAtCapDropOldestAppendNewest)->Arg(0)->Arg(1)->UseRealTime();

long timerCalls = 0;
int CountingCallback(int, int, int, void *, int, int) {
  ++timerCalls;
  return 0;
}

// Virtual time for long runs: one hour of the program's 0.5 s timer and its
// 25 ms idle events (151,200 callbacks) in one Advance.
void BM_AdvanceOneVirtualHour(benchmark::State &state) {
  ResetUserInterface();
  headless::Install();
  const int panel = NewPanel(0, "bench", 0, 0, 100, 100);
  const int timer = NewCtrl(panel, CTRL_TIMER, "", 0, 0);
  long calls = 0;
  timerCalls = 0;
  SetCtrlAttribute(panel, timer, ATTR_CALLBACK_FUNCTION_POINTER, CountingCallback);
  SetCtrlAttribute(panel, timer, ATTR_INTERVAL, 0.5);
  SetCtrlAttribute(panel, timer, ATTR_ENABLED, 1);
  InstallMainCallback(
      [](int, int, int, void *data, int, int) {
        ++*static_cast<long *>(data);
        return 0;
      },
      &calls, 1);
  SetIdleEventRate(25);
  for (auto _ : state) headless::Advance(std::chrono::hours(1));
  state.counters["callbacks/hour"] =
      static_cast<double>(calls + timerCalls) / static_cast<double>(state.iterations());
  headless::Uninstall();
  ResetUserInterface();
}
BENCHMARK(BM_AdvanceOneVirtualHour)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
