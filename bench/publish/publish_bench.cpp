// What publishing costs a poll, against a real mosquitto of the bench's own
// on 127.0.0.1:
//   HandOver     the reading flow's consumer: what the user-interface thread
//                pays a poll (the reading handed to the publisher's thread);
//   Message      the reading's JSON, made on the publisher's thread;
//   RoundTrip    hand-over until the broker has passed it to a subscriber
//                (mosquitto_sub): the whole way, on other threads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "publish/mqtt_messages.h"
#include "publish/mqtt_settings.h"
#include "publish/publisher.h"
#include "publish/test_broker.h"

namespace {

Reading SomeReading() {
  Reading r;
  r.run = 1;
  r.setValue = 150.0f;
  r.processValue = 87.5f;
  r.wallTime = std::chrono::system_clock::now();
  return r;
}

bool StartTo(const testing_support::TestBroker &broker) {
  MqttConnectionSettings s;
  std::string error;
  ParseBrokerUrl(broker.Url(), &s.address, &error);
  s.topicPrefix = "tr5120/bench";
  s.stationName = "bench";
  if (!StartPublisher(s, PUBLISHED_STATE_MONITORING, &error)) return false;
  for (int i = 0; i < 500 && !PublisherConnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return PublisherConnected();
}

void Message(benchmark::State &state) {
  const Reading r = SomeReading();
  for (auto _ : state) benchmark::DoNotOptimize(ReadingMessage(r));
}
BENCHMARK(Message)->Unit(benchmark::kMicrosecond);

void HandOver(benchmark::State &state) {
  testing_support::TestBroker broker;
  if (!StartTo(broker)) {
    state.SkipWithError("no broker");
    return;
  }
  const Reading r = SomeReading();
  for (auto _ : state) {
    PublishReading(r);
    // A poll a second: the queue never fills in real use; here it is let
    // drain now and then so that the hand-over is measured, not the drop.
    if (PublisherQueued() > kPublisherQueueLimit / 2) {
      state.PauseTiming();
      while (PublisherQueued() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      state.ResumeTiming();
    }
  }
  StopPublisher();
}
BENCHMARK(HandOver)->Unit(benchmark::kMicrosecond);

void RoundTrip(benchmark::State &state) {
  testing_support::TestBroker broker;
  testing_support::Subscriber sub(broker.Port(), "tr5120/bench/reading");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (!StartTo(broker)) {
    state.SkipWithError("no broker");
    return;
  }
  size_t seen = 0;
  for (auto _ : state) {
    PublishReading(SomeReading());
    ++seen;
    if (!sub.WaitFor([&](const auto &lines) { return lines.size() >= seen; }, std::chrono::seconds(5))) {
      state.SkipWithError("a reading did not arrive");
      break;
    }
  }
  StopPublisher();
}
BENCHMARK(RoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
