// What a profile run costs a poll: the engine's step (with its status, the
// planned curve a window draws, and the events), and the journal's
// replacement on a real file in a private state folder (written, flushed to
// the disk, renamed). The step runs on the user-interface thread in the
// window and on the poll loop's thread on the command line, once a second.
// Targets: the step well under 0.1 ms; the journal well under 50 ms on a
// local disk (it waits for the disk).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "profiles/profile_engine.h"
#include "profiles/profile_file.h"
#include "profiles/profile_journal.h"
#include "support/config_home.h"

namespace {

Profile Example() {
  Profile p;
  std::string error;
  LoadProfileFile(TR_EXAMPLES_DIR "/anneal-450.json", &p, &error);
  return p;
}

// A long profile: 64 segments of ramps and soaks, holdback on both.
Profile Long() {
  Profile p = Example();
  p.holdbackOn = HOLDBACK_BOTH;
  p.segments.clear();
  for (int i = 0; i < 32; ++i) {
    ProfileSegment ramp;
    ramp.type = SEGMENT_RAMP_RATE;
    ramp.target = 100 + (i % 8) * 40;
    ramp.ratePerMin = 5;
    ProfileSegment soak;
    soak.type = SEGMENT_SOAK;
    soak.durationS = 600;
    p.segments.push_back(ramp);
    p.segments.push_back(soak);
  }
  return p;
}

void Step(benchmark::State &state, const Profile &profile, bool withCurve) {
  ProfileEngine engine(profile);
  Reading r;
  r.setValue = 25;
  r.processValue = 25;
  engine.Start(r);
  for (auto _ : state) {
    r.time += 1;
    r.processValue = static_cast<float>(engine.Status().setPoint);
    engine.Step(r);
    benchmark::DoNotOptimize(engine.Status());
    if (withCurve) benchmark::DoNotOptimize(engine.PlannedCurve());
    benchmark::DoNotOptimize(engine.TakeEvents());
    if (engine.Status().state == PROFILE_DONE) {
      state.PauseTiming();
      engine = ProfileEngine(profile);
      r.time = 0;
      engine.Start(r);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
void EngineStep(benchmark::State &state) { Step(state, Example(), false); }
void EngineStepAndCurve(benchmark::State &state) { Step(state, Example(), true); }
void EngineStepAndCurveLong(benchmark::State &state) { Step(state, Long(), true); }
BENCHMARK(EngineStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineStepAndCurve)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineStepAndCurveLong)->Unit(benchmark::kMicrosecond);

void JournalWrite(benchmark::State &state) {
  testing_support::ConfigHome home;
  ProfileJournal j;
  j.profilePath = "/home/op/anneal.json";
  j.profileHash = "9c1e0f4b2a7d3e55";
  j.profileName = "Anneal 450";
  j.position.segment = 2;
  j.position.from = 150;
  j.written = true;
  const std::string path = JournalPathFor(j.profilePath);
  for (auto _ : state) {
    j.position.elapsed += 1;
    j.runTime += 1;
    j.wallTime = std::chrono::system_clock::now();
    if (WriteJournal(path, j) != 0) state.SkipWithError("journal not written");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(JournalWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
