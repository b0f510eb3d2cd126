// What recording costs a poll: one row formatted (local time with offset,
// numbers with a point) and appended to the run's file in one write, on a
// real file in a temporary folder. The recorder does this on the user-
// interface thread when the reading flow hands it the poll's reading, so the
// cost must stay far below a poll period and below what the window notices.
// Target: under 0.2 ms a row.
#include <benchmark/benchmark.h>

#include <chrono>

#include "recording/record_format.h"
#include "recording/recorder.h"
#include "runtime/system/utility.h"
#include "state/app_context.h"
#include "support/config_home.h"
#include "support/temp_dir.h"

namespace {

void RowText(benchmark::State &state) {
  RecordSample sample;
  sample.wallTime = std::time(nullptr);
  sample.setValueCelsius = 150.0f;
  sample.processValueCelsius = 87.5f;
  for (auto _ : state) {
    sample.secondsSinceStart += 1.0;
    benchmark::DoNotOptimize(RecordRowLine(sample));
  }
}
BENCHMARK(RowText)->Unit(benchmark::kMicrosecond);

// The recorder's whole step for one reading: row formatted and written.
void RecordedPoll(benchmark::State &state) {
  testing_support::ConfigHome config;
  testing_support::TempDir folder("tr-bench-recording");
  appContext.settings.logToFile = 1;
  appContext.settings.recordingFolder = folder.Path().string();
  if (!StartRecording(Timer())) {
    state.SkipWithError("no recording");
    return;
  }
  Reading reading;
  reading.setValue = 150.0f;
  reading.processValue = 87.5f;
  reading.run = 1;
  for (auto _ : state) {
    reading.time = Timer();
    reading.wallTime = std::chrono::system_clock::now();
    RecordReading(reading);
  }
  StopRecording();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RecordedPoll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
