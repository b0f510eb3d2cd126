// Loading and saving a 100,000-line hist.dat, and LogEvent at the cap.
// Targets: load and save each under 150 ms, LogEvent under 20 µs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "state/app_context.h"
#include "history.h"
#include "history/histbuf.h"
#include "history/history_viewer.h"
#include "runtime/headless/headless.h"
#include "runtime/panels/userint.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 100'000;

// A viewer on the headless front end, in a temporary current folder.
struct Bench {
  // Initialised before the constructor body runs, so it holds the folder the process started in,
  // not the temporary one.
  fs::path oldDir = fs::current_path();
  std::string dir;
  Bench() {
    ResetUserInterface();
    ResetAppContext();
    ResetHistoryState();
    headless::Install();
    SetResourceDir(TR_RUNTIME_DIR);
    for (const char *name : {"StatusCenterTimer", "EraseHistory", "FindInHistory", "PrintHistory",
                             "HideHistory", "MsgBoxEvents", "ShowCommTrace"})
      RegisterCtrlCallback(name, [](int, int, int, void *, int, int) { return 0; });
    appContext.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
    if (appContext.historyPanel <= 0) std::abort();
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/tr_history_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    fs::current_path(dir);
  }
  ~Bench() {
    // Step out of the temporary folder before deleting it, or the process would be left in a
    // folder that no longer exists.
    fs::current_path(oldDir);
    fs::remove_all(dir);
    headless::Uninstall();
    ResetUserInterface();
  }
  // Every field follows from the line index, so each run gets the same file: i = 57 gives "2/7
  // 09:17" and Set Value 57.0. Minutes stay within 10 to 59 and so need no zero padding.
  void WriteHistory(int lines) {
    std::ofstream out(HISTORY_FILE, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < lines; ++i)
      out << (i % 28 + 1) << "/7 09:" << (i % 50 + 10)
          << " \033fgFFFFFFSTAT: Monitoring started, Set Value: " << i % 400
          << ".0 Process Value: 24.1 celsius\r\n";
  }
};

void BM_LoadHistory100k(benchmark::State &state) {
  Bench b;
  b.WriteHistory(kLines);
  for (auto _ : state) {
    state.PauseTiming();
    // Emptied with the clock stopped, so clearing the previous pass's lines is not counted as
    // loading.
    ClearListCtrl(appContext.historyPanel, HISTPANEL_LIST);
    state.ResumeTiming();
    // The count is checked too: a load that reports success but keeps fewer lines would look fast.
    if (LoadHistoryFile(1, 0) != 0 || historyEntryCount.load() != kLines) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadHistory100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveHistory100k(benchmark::State &state) {
  Bench b;
  b.WriteHistory(kLines);
  LoadHistoryFile(1, 0);
  for (auto _ : state) {
    // Includes the fsync of the file and of the folder.
    if (WriteHistoryFile() != 0) state.SkipWithError("save failed");
  }
}
// Wall time, since waiting for the disk in fsync uses hardly any CPU time.
BENCHMARK(BM_SaveHistory100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogEventAtCap(benchmark::State &state) {
  Bench b;
  // The bound is inclusive, so HISTORY_CAP + 1 entries go in before timing starts. The check after
  // the loop expects that same count, however many entries the timed calls added.
  for (int i = 0; i <= HISTORY_CAP; ++i) LogEvent(LOG_STATUS, "filler", 0, 0);
  for (auto _ : state) LogEvent(LOG_ERROR, "Serial error: time-out reading the reply ", 0x10, 0);
  if (historyEntryCount.load() != HISTORY_CAP + 1) state.SkipWithError("cap not kept");
}
BENCHMARK(BM_LogEventAtCap)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
