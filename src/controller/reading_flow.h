// The flow of readings: each complete poll of the controller becomes one
// Reading (controller/reading.h), handed on the user-interface thread to
// every consumer in turn, in the order they were added. The program wires
// its consumers at start-up (the panel's displays, the chart, the recorder;
// later subsystems add theirs the same way) without this flow knowing any
// of them.
//
// A consumer runs on the user-interface thread, takes everything it needs
// from the reading (never from the shared live values of appContext), never
// blocks, and writes to the port only through the serial line's one write
// path. A consumer that is slow by nature (the network) keeps its own
// thread and hands the reading over to it.
#pragma once

#include <functional>

#include "controller/reading.h"

using ReadingConsumer = std::function<void(const Reading &reading)>;

// Adds a consumer after those added before; returns its id (above 0).
int AddReadingConsumer(ReadingConsumer consumer);
// Removes it; nothing when there is no such id. A consumer may remove itself
// (or another) while a reading is handed out: the ones removed get no more.
void RemoveReadingConsumer(int id);
// Removes every consumer and forgets readings posted and not handed out yet
// (tests run many "processes" in one).
void RemoveAllReadingConsumers();

// User-interface thread: hands the reading to every consumer in turn.
void HandOutReading(const Reading &reading);
// Any thread: the reading goes to the user-interface thread, which hands it
// out in the order readings were posted (before any end notice posted after
// it).
void PostReading(const Reading &reading);

// Where polls on a fixed grid begin: poll k starts at start + k * interval.
// A poll that ran past the start of the next gives up the starts it missed
// rather than running the next ones back to back, so that the readings stay
// on the grid (one a second: one chart point a second).
struct PollGrid {
  double start = 0;
  double interval = 1.0;
  long poll = 0;  // the poll that began last
  // The start of the next poll, after the one that began last ended at `now`.
  double NextStart(double now);
};
