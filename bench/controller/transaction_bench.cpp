// One read transaction against the simulated controller paced as a 9600-baud
// line: the pause before the write plus the wire time of request and reply is
// the floor; the counter "ratio" says how close the serial layer comes to it
// (the goal is 1.05 or less). Build it in Release for a fair figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <string>

#include "state/app_context.h"
#include "controller/frames.h"
#include "controller/serial_line.h"
#include "runtime/rs232/rs232.h"
#include "sim/simulator.h"

namespace {

const int kPort = 8;

void BM_ReadTransaction(benchmark::State &state) {
  int command = static_cast<int>(state.range(0));
  sim::Simulator sim;
  std::string path = sim.start();
  if (path.empty()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  sim::PlantModel still;
  still.noise = 0;
  sim.setPlant(still);
  sim.setSetValue(87.5);
  sim.setPacing(true);
  SetComPortDevice(kPort, path.c_str());
  appContext.settings.comPort = kPort;
  if (OpenControllerPort(kPort) != 0) {
    state.SkipWithError("port did not open");
    return;
  }

  // Request and reply lengths on the wire: "$" + text + checksum + CR, and
  // "%" + echo + data + CR.
  CommandFrame frame = BuildCommandFrame(command, 0, 0);
  int replyBytes = 1 + 7 + ReplyFieldWidth(command) + 1;
  double floor = 0.01 + (frame.length + replyBytes) * sim::Simulator::kByteTime;

  std::vector<double> times;
  int64_t failures = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    PortTransaction t;
    if (!SendControllerCommand(command, 0) || !ReplyArrived()) ++failures;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    times.push_back(s);
    state.SetIterationTime(s);
  }
  CloseCom(kPort);
  SetComPortDevice(kPort, nullptr);
  sim.stop();
  // The median is what one transaction costs; the mean also carries the
  // scheduling hiccups of a shared machine.
  double mean = 0;
  for (double t : times) mean += t;
  mean /= static_cast<double>(times.size());
  std::sort(times.begin(), times.end());
  double median = times[times.size() / 2];
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["median_ms"] = median * 1e3;
  state.counters["ratio"] = median / floor;
  state.counters["ratio_mean"] = mean / floor;
  state.counters["failures"] = static_cast<double>(failures);
}

BENCHMARK(BM_ReadTransaction)
    ->Arg(CMD_READ_SET_VALUE)
    ->Arg(CMD_READ_STATUS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
