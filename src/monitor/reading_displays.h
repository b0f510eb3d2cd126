// The set and process value on the main panel (their gauges and displays,
// and the set-value entry and knob), and how fresh they are:
//
//   never read  "----" on the displays, the gauges at rest; all dimmed
//   live        the last reading, as it came
//   stale       the last reading kept, dimmed, with the time it was read
//               under the displays ("last read 14:03:27")
//
// Values are live while monitoring brings a reading every poll, and for a
// moment after a reading outside monitoring (the start-up query, GO while
// offline); STOP, the end of monitoring, a failed poll or an error on the
// line make them stale at once. User-interface thread only.
#pragma once

#include "controller/reading.h"

enum ReadingFreshness { READING_NEVER = 0, READING_LIVE = 1, READING_STALE = 2 };

// The reading consumer: the values on the panel (and in appContext, where GO
// and the set-value controls take them from), live.
void ShowReadingOnPanel(const Reading &reading);
// The values on the panel were not confirmed since they were read.
void MarkReadingStale();
// No value known: at start-up.
void ShowNoReading();
// Called with Timer() on the main timer's ticks: outside monitoring a
// reading is live only for kFreshFor seconds (nothing reads the controller
// again to confirm it).
void AgeReadingDisplays(double now);
constexpr double kFreshFor = 3.0;

ReadingFreshness CurrentReadingFreshness();
// The reading shown (time 0 when never read).
Reading ShownReading();
// As at process start (tests run many "processes" in one).
void ResetReadingDisplays();
