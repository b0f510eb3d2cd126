/*
 * Hands readings to a list of consumers, directly or by way of a queue that carries them over from
 * other threads. One mutex guards both the list and the queue, and it is never held while a
 * consumer runs, so a consumer may add or remove consumers.
 */
#include "controller/reading_flow.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/panels/userint.h"

namespace {

struct Entry {
  int id;
  // Shared with the copy HandOutReading works on, so a consumer that removes itself is not
  // destroyed while it runs.
  std::shared_ptr<ReadingConsumer> consumer;
};

struct Consumers {
  std::mutex lock;
  std::vector<Entry> list;
  int nextId = 1;
  // Readings posted and not yet handed out, oldest first: each posted call
  // hands out the oldest (calls run in the order they were posted).
  std::deque<Reading> posted;
};
Consumers &C() {
  static Consumers consumers;
  return consumers;
}

void HandOutPosted(void *) {
  Reading reading;
  {
    Consumers &c = C();
    std::lock_guard<std::mutex> hold(c.lock);
    // RemoveAllReadingConsumers may have emptied the queue while calls were still pending.
    if (c.posted.empty()) return;
    reading = c.posted.front();
    c.posted.pop_front();
  }
  HandOutReading(reading);
}

}  // namespace

int AddReadingConsumer(ReadingConsumer consumer) {
  Consumers &c = C();
  std::lock_guard<std::mutex> hold(c.lock);
  const int id = c.nextId++;
  c.list.push_back({id, std::make_shared<ReadingConsumer>(std::move(consumer))});
  return id;
}

void RemoveReadingConsumer(int id) {
  Consumers &c = C();
  std::lock_guard<std::mutex> hold(c.lock);
  std::erase_if(c.list, [id](const Entry &e) { return e.id == id; });
}

void RemoveAllReadingConsumers() {
  Consumers &c = C();
  std::lock_guard<std::mutex> hold(c.lock);
  c.list.clear();
  c.posted.clear();
}

void HandOutReading(const Reading &reading) {
  std::vector<Entry> now;
  {
    Consumers &c = C();
    std::lock_guard<std::mutex> hold(c.lock);
    // A consumer added during the hand-out is not in this copy and starts with the next reading.
    now = c.list;
  }
  for (const Entry &e : now) {
    // One removed by an earlier consumer of this reading gets it no more.
    bool present = false;
    {
      Consumers &c = C();
      std::lock_guard<std::mutex> hold(c.lock);
      present = std::any_of(c.list.begin(), c.list.end(), [&](const Entry &x) { return x.id == e.id; });
    }
    if (present) (*e.consumer)(reading);
  }
}

void PostReading(const Reading &reading) {
  {
    Consumers &c = C();
    std::lock_guard<std::mutex> hold(c.lock);
    c.posted.push_back(reading);
  }
  PostDeferredCall(HandOutPosted, nullptr);
}

double PollGrid::NextStart(double now) {
  // With start 0, interval 1 and poll 3 ended at 5.4, due is 6 and polls 4 and 5 are given up.
  // Ended at 3.2, due is 4. The max below moves on by at least one poll even if now lies before
  // the last start.
  const long due = static_cast<long>(std::floor((now - start) / interval)) + 1;
  poll = std::max(poll + 1, due);
  return start + static_cast<double>(poll) * interval;
}
