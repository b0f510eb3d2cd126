// Monitoring against the simulated controller paced as a 9600-baud line, on
// the real clock:
//
//   Acquisition  one AcquireControllerParameters (four read transactions);
//                the floor is four pauses before the write plus the wire time
//                of four requests and four replies (about 0.14 s). The goal:
//                a ratio of 1.05 or less.
//   Monitoring   GO, then the worker polls while this thread runs the event
//                loop (timers plot the chart, the worker's changes reach the
//                model): the poll period (goal 1.0 s plus one acquisition)
//                and the longest gap between two event-loop iterations (goal
//                5 ms or less: the worker never holds up the user interface).
//
// Build in Release for fair figures:  monitor_bench --benchmark_filter=...
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "state/app_context.h"
#include "app/lifecycle.h"
#include "controller/acquisition.h"
#include "controller/frames.h"
#include "controller/serial_line.h"
#include "history.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "monitor/monitor_control.h"
#include "monitor/trend_chart.h"
#include "runtime/headless/headless.h"
#include "runtime/rs232/rs232.h"
#include "runtime/system/clock.h"
#include "runtime/system/threadpool.h"
#include "runtime/panels/userint.h"
#include "sim/simulator.h"

namespace {

const int kPort = 9;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The program's panels on the headless front end, with the real clock, and
// the paced simulator behind the port. Returns false when something is missing.
bool SetUpProgram(sim::Simulator &sim, benchmark::State &state) {
  ResetUserInterface();
  ClearCallbackRegistry();
  ResetAppContext();
  ResetHistoryState();
  headless::Install();
  rt::SetClock(nullptr);  // real time: this is a measurement
  SetResourceDir(TR_RUNTIME_DIR);
  RegisterProgramCallbacks();
  AppContext &c = appContext;
  c.mainPanel = LoadPanel(0, "launchexe.uir", MAINPANEL);
  c.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
  c.statusPanel = LoadPanel(c.mainPanel, "launchexe.uir", STATUSPANEL);
  if (c.mainPanel <= 0 || c.historyPanel <= 0) {
    state.SkipWithError("panels did not load");
    return false;
  }
  c.settings.celsius = 1;
  c.settings.oneDecimal = 1;
  c.settings.autoScale = 1;
  c.settings.chartTimeBase = 1;
  if (ApplyChartTimeBase(1) == 0) BuildTimeAxis();
  DisplayPanel(c.mainPanel);
  SetCtrlAttribute(c.mainPanel, MAINPANEL_APPTIMER, ATTR_ENABLED, 1);

  const std::string path = sim.start();
  if (path.empty()) {
    state.SkipWithError("no pseudo-terminal");
    return false;
  }
  sim::PlantModel plant;
  plant.noise = 0.05;
  sim.setPlant(plant);
  sim.setSetValue(87.5);
  sim.setPacing(true);
  SetComPortDevice(kPort, path.c_str());
  c.settings.comPort = kPort;
  if (OpenControllerPort(kPort) != 0) {
    state.SkipWithError("port did not open");
    return false;
  }
  return true;
}

void TearDownProgram(sim::Simulator &sim) {
  if (appContext.monitorState == MONITOR_RUNNING) appContext.monitorState = MONITOR_READY;
  while (MonitorWorkerActive()) {
    ProcessSystemEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  CloseCom(kPort);
  SetComPortDevice(kPort, nullptr);
  sim.stop();
  ResetUserInterface();
  headless::Uninstall();
  ResetHistoryState();
  ClearCallbackRegistry();
}

// Four pauses and the wire time of the four requests and replies.
double AcquisitionFloor() {
  double bytes = 0;
  for (int command : {CMD_READ_SET_VALUE, CMD_READ_PROCESS_VALUE, CMD_READ_DECIMAL_POINT, CMD_READ_UNIT}) {
    bytes += BuildCommandFrame(command, 0, 0).length;
    bytes += 1 + 7 + ReplyFieldWidth(command) + 1;  // "%" echo data CR
  }
  return 4 * 0.01 + bytes * sim::Simulator::kByteTime;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The user-interface thread's loop: events (timers plot the chart), one read
// of a control as a redraw makes it, then 1 ms standing for the wait of an
// idle loop. `gap` is the time between two iterations, `work` the time an
// iteration spent in the model and the callbacks (where a worker holding a
// lock would show).
struct UiLoopFigures {
  std::vector<double> gaps;
  double gapMax = 0, workMax = 0;
  double GapP99() {
    if (gaps.empty()) return 0;
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() * 99 / 100];
  }
};

template <typename Done>
void RunUiLoop(UiLoopFigures *f, Done done) {
  auto last = Clock::now();
  while (!done()) {
    const auto t0 = Clock::now();
    ProcessSystemEvents();
    double shown = 0;
    GetCtrlVal(appContext.mainPanel, MAINPANEL_PV_DISPLAY, &shown);
    benchmark::DoNotOptimize(shown);
    const auto t1 = Clock::now();
    f->workMax = std::max(f->workMax, Seconds(t1 - t0));
    f->gaps.push_back(Seconds(t1 - last));
    f->gapMax = std::max(f->gapMax, f->gaps.back());
    last = t1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void BM_Acquisition(benchmark::State &state) {
  sim::Simulator sim;
  if (!SetUpProgram(sim, state)) return;
  std::vector<double> times;
  int incomplete = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (AcquireControllerParameters() != 4) ++incomplete;
    const double s = Seconds(Clock::now() - t0);
    times.push_back(s);
    state.SetIterationTime(s);
  }
  TearDownProgram(sim);
  const double floor = AcquisitionFloor();
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["median_ms"] = Median(times) * 1e3;
  state.counters["ratio"] = Median(times) / floor;
  state.counters["incomplete"] = incomplete;
}

void BM_Monitoring(benchmark::State &state) {
  sim::Simulator sim;
  if (!SetUpProgram(sim, state)) return;
  const int polls = static_cast<int>(state.range(0));
  AppContext &c = appContext;
  InitialControllerQuery();
  if (c.monitorState != MONITOR_READY) {
    state.SkipWithError("controller not ready");
    TearDownProgram(sim);
    return;
  }

  std::vector<double> periods;
  UiLoopFigures idle, busy;
  for (auto _ : state) {
    // The same loop without a worker first: what the machine itself adds.
    const auto idleEnd = Clock::now() + std::chrono::seconds(2);
    RunUiLoop(&idle, [&] { return Clock::now() >= idleEnd; });

    ClearSerialTrace();
    GoCB(c.mainPanel, MAINPANEL_GO, EVENT_COMMIT, nullptr, 0, 0);
    if (c.monitorState != MONITOR_RUNNING) {
      state.SkipWithError("monitoring did not start");
      break;
    }
    RunUiLoop(&busy, [&] {
      int seen = 0;
      for (const auto &e : SerialTrace())
        if (e.sent && e.bytes.rfind("$0101R09", 0) == 0) ++seen;
      return seen > polls;
    });
    GoCB(c.mainPanel, MAINPANEL_GO, EVENT_COMMIT, nullptr, 0, 0);  // STOP
    while (MonitorWorkerActive()) {
      ProcessSystemEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    double previous = -1;
    for (const auto &e : SerialTrace()) {
      if (!e.sent || e.bytes.rfind("$0101R09", 0) != 0) continue;
      if (previous >= 0) periods.push_back(e.time - previous);
      previous = e.time;
    }
  }
  TearDownProgram(sim);
  const double floor = AcquisitionFloor();
  state.counters["acquisition_floor_ms"] = floor * 1e3;
  state.counters["period_median_ms"] = Median(periods) * 1e3;
  state.counters["period_max_ms"] =
      periods.empty() ? 0 : *std::max_element(periods.begin(), periods.end()) * 1e3;
  state.counters["period_goal_ms"] = (1.0 + floor) * 1e3;
  state.counters["ui_gap_max_ms"] = busy.gapMax * 1e3;
  state.counters["ui_gap_p99_ms"] = busy.GapP99() * 1e3;
  state.counters["ui_work_max_ms"] = busy.workMax * 1e3;
  state.counters["idle_gap_max_ms"] = idle.gapMax * 1e3;
  state.counters["idle_work_max_ms"] = idle.workMax * 1e3;
}

BENCHMARK(BM_Acquisition)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_Monitoring)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
