// What the settings store costs at start-up and at exit: the five values
// read (count, then five reads) and written (five replaces, each flushed to
// the disk), on a real settings.conf in a private configuration folder; and
// looking for serial adapters, as every start and every Settings dialog does.
// Target: the exit's save well under 100 ms on a local disk.
#include <benchmark/benchmark.h>

#include "state/app_context.h"
#include "app/settings_store.h"
#include "runtime/toolbox/com_ports.h"
#include "runtime/toolbox/registry.h"
#include "support/config_home.h"

namespace {

const char kKey[] = "SOFTWARE\\Varnell\\TR5120 Programmer";

void StartUpRead(benchmark::State &state) {
  testing_support::ConfigHome config;
  config.SeedCompleteStore();
  for (auto _ : state) {
    unsigned int values = 0, v = 0;
    RegQueryInfoOnKey(HKEY_LOCAL_MACHINE, kKey, nullptr, &values);
    for (const char *name : {"COM", "LOGTF", "CHRTT", "HIST", "INTRO"})
      RegReadULong(HKEY_LOCAL_MACHINE, kKey, name, &v);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(StartUpRead)->Unit(benchmark::kMicrosecond);

// The real save, with nothing to report (no history panel is needed).
void ExitSave(benchmark::State &state) {
  testing_support::ConfigHome config;
  config.SeedCompleteStore();
  for (auto _ : state) SaveRegistrySettings();
}
BENCHMARK(ExitSave)->Unit(benchmark::kMillisecond);

void FindAdapters(benchmark::State &state) {
  testing_support::ConfigHome config;
  for (auto _ : state) RefreshComPorts();
}
BENCHMARK(FindAdapters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
