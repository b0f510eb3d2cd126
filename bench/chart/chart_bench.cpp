// The chart's two costs that grow with time: rebuilding the time axis (up to
// 601 labels at once) and a whole day of plotting (the model must keep only
// one screen of points).
//
//   chart_bench --benchmark_filter=BuildTimeAxis
//   chart_bench --benchmark_filter=Day
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "state/app_context.h"
#include "launchexe.h"
#include "monitor/trend_chart.h"
#include "runtime/headless/headless.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"

namespace {

int IgnoreCtrlEvent(int, int, int, void *, int, int) { return 0; }
void IgnoreMenuItem(int, int, void *, int) {}

// A loaded main panel with every callback it names bound to a no-op: only
// the chart procedures run.
int LoadMainPanel() {
  headless::Install();
  ResetAppContext();
  SetResourceDir(TR_RUNTIME_DIR);
  for (const char *name : {"AppTimer", "GoCB", "SettingsCB", "VersionCB", "QuitCB", "ChangeKnob",
                           "ChangeSvEntry", "UpArrowFineTune", "DnArrowFineTune", "Presets"})
    RegisterCtrlCallback(name, IgnoreCtrlEvent);
  for (const char *name : {"MenuEnableDebug", "MenuQuit", "MenuMsp430", "MenuKeyboardHelp", "MenuViewHistory",
                           "DisplayHelpTopics", "MenuAbout"})
    RegisterMenuCallback(name, IgnoreMenuItem);
  const int panel = LoadPanel(0, "launchexe.uir", MAINPANEL);
  if (panel <= 0) {
    std::fprintf(stderr, "cannot load MAINPANEL: %s\n", GetUILErrorString(panel));
    std::exit(1);
  }
  appContext.mainPanel = panel;
  return panel;
}

void UnloadMainPanel() {
  ResetUserInterface();
  headless::Uninstall();
  ResetAppContext();
}

double ResidentKiB() {
  long pages = 0, resident = 0;
  FILE *f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void BM_BuildTimeAxis(benchmark::State &state) {
  const auto minutes = static_cast<unsigned short>(state.range(0));
  const int panel = LoadMainPanel();
  appContext.settings.chartTimeBase = minutes;
  ApplyChartTimeBase(minutes);
  for (auto _ : state) BuildTimeAxis();
  int labels = 0;
  GetNumAxisItems(panel, MAINPANEL_CHART, VAL_XAXIS, &labels);
  state.counters["labels"] = labels;
  UnloadMainPanel();
}
BENCHMARK(BM_BuildTimeAxis)->Arg(1)->Arg(10)->Arg(60)->Unit(benchmark::kMicrosecond);

// One plot step per second for 24 hours at the one-hour frame: 86400 steps,
// the last of which restarts the axis. Memory after the first screen and
// after the whole day should be the same.
void BM_DayAtTimeBase60(benchmark::State &state) {
  const int panel = LoadMainPanel();
  appContext.settings.celsius = 1;
  appContext.settings.chartTimeBase = 60;
  ApplyChartTimeBase(60);
  BuildTimeAxis();
  appContext.setValue = 200.0f;

  double rssAfterScreen = 0, rssBeforeRestart = 0;
  size_t keptPoints = 0;
  for (auto _ : state) {
    for (int n = 1; n <= 86400; ++n) {
      appContext.processValue = static_cast<float>(20 + n % 100);
      PlotChartStep();
      if (n == 3601) rssAfterScreen = ResidentKiB();
      if (n == 86399) {
        rssBeforeRestart = ResidentKiB();
        ui::ChartTake take;
        ui::TakeChartPoints(panel, MAINPANEL_CHART, &take);
        keptPoints = take.points.empty() ? 0 : take.points[0].size();
      }
    }
  }
  state.counters["steps"] = 86400;
  state.counters["kept_points_per_trace"] = static_cast<double>(keptPoints);
  state.counters["rss_after_1_screen_KiB"] = rssAfterScreen;
  state.counters["rss_after_24h_KiB"] = rssBeforeRestart;
  state.counters["rss_growth_KiB"] = rssBeforeRestart - rssAfterScreen;
  state.counters["axis_restarted"] = appContext.plotCount.load() == 0 ? 1 : 0;
  UnloadMainPanel();
}
BENCHMARK(BM_DayAtTimeBase60)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
