// What recording costs a poll: one row formatted (local time with offset,
// numbers with a point) and appended to the run's file in one write, on a
// real file in a temporary folder. The worker does this between the end of a
// poll and its pause, whose start it took before the write, so the cost adds
// nothing to the poll period as long as it stays far below it.
// Target: under 0.2 ms a row.
#include <benchmark/benchmark.h>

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

// The worker's whole step: values read, row formatted and written.
void RecordedPoll(benchmark::State &state) {
  testing_support::ConfigHome config;
  testing_support::TempDir folder("tr-bench-recording");
  appContext.settings.logToFile = 1;
  appContext.settings.recordingFolder = folder.Path().string();
  appContext.setValue = 150.0f;
  appContext.processValue = 87.5f;
  appContext.settings.celsius = 1;
  appContext.settings.oneDecimal = 1;
  if (!StartRecording(Timer())) {
    state.SkipWithError("no recording");
    return;
  }
  for (auto _ : state) RecordPoll(Timer());
  StopRecording();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RecordedPoll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
