// When a profile run writes: only when the set value as the display shows it
// changes, never twice in one poll, never sooner than the write interval
// after the last attempt, and again after a write that was not acknowledged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "profile_fixture.h"
#include "profiles/profile_run.h"
#include "profiles/set_value_gate.h"

namespace {

Reading At(double time, unsigned char celsius = 1, int oneDecimal = 1) {
  Reading r;
  r.time = time;
  r.celsius = celsius;
  r.oneDecimal = oneDecimal;
  return r;
}

TEST(SetValueGate, WritesOnlyAChangeTheDisplayShowsAndNoMoreOftenThanTheInterval) {
  const struct {
    double time, wanted;
    bool due;
    bool acknowledged;  // of the write, when due
  } polls[] = {
      {0, 25.0, false, true},   // the controller holds it already
      {1, 25.04, false, true},  // a frame carries one decimal: the same 25.0
      {2, 25.3, true, true},
      {2, 26.0, false, true},   // a second question in the same poll
      {3, 26.0, false, true},   // 1 s after the last write, 3 s asked for
      {5, 26.0, true, true},
      {6, 26.0, false, true},   // no change
      {9, 27.0, true, false},   // not acknowledged...
      {10, 27.0, false, true},  // ...the interval still counts from it
      {12, 27.0, true, true},   // ...and it is tried again
      {13, 27.0, false, true},
      {14.9, 28.0, true, true},   // a poll that ended a little early still writes...
      {17.7, 29.0, false, true},  // ...but not one a whole poll early
      {17.9, 29.0, true, true},
  };
  SetValueGate gate(3);
  gate.Holding(25.0);
  for (const auto &p : polls) {
    SCOPED_TRACE("at " + std::to_string(p.time) + " s, " + std::to_string(p.wanted));
    const bool due = gate.Due(At(p.time), p.wanted);
    EXPECT_EQ(due, p.due);
    if (due) gate.Wrote(p.time, p.wanted, p.acknowledged);
  }
}

// In °F without a decimal a tenth of a degree may not show: nothing to write.
TEST(SetValueGate, TheDisplayUnitAndPrecisionDecideWhatAChangeIs) {
  SetValueGate gate(0);
  gate.Holding(100.0);                                   // 212 °F
  EXPECT_FALSE(gate.Due(At(1, 0, 0), 100.2));            // 212.36 °F shows 212
  EXPECT_TRUE(gate.Due(At(2, 0, 0), 100.3));             // 212.54 °F shows 213
  EXPECT_TRUE(gate.Pending(At(2, 0, 0), 100.3));
  gate.Wrote(2, 100.3, true);
  EXPECT_FALSE(gate.Pending(At(2, 0, 0), 100.3));
}

// A whole run: a ramp that changes the set value at every poll, written at
// most once a poll and no more often than the interval.
TEST(SetValueGate, ARunWritesAtMostOnceAPollAndHonoursTheInterval) {
  for (double interval : {0.0, 0.5, 1.0, 5.0, 7.5}) {
    SCOPED_TRACE("interval " + std::to_string(interval));
    std::vector<double> writes;
    double now = 0;
    ProfileRunSetup setup;
    setup.profilePath = "/profiles/gate.json";
    setup.writeInterval = interval;
    setup.keepJournal = false;
    setup.write = [&](float) {
      writes.push_back(now);
      return true;
    };
    ProfileRun run(profile_testing::Parse(profile_testing::Json(
                       R"("start": 25)", R"({"type": "ramp-rate", "target": 425, "rate_per_min": 60})")),
                   setup);
    for (int poll = 0; poll <= 60; ++poll) {
      now = poll;
      Reading r = At(now);
      r.setValue = 25;
      r.processValue = 25;
      poll == 0 ? run.Start(r) : run.OnReading(r);
    }
    ASSERT_FALSE(writes.empty());
    for (size_t i = 1; i < writes.size(); ++i) {
      EXPECT_GT(writes[i], writes[i - 1]) << "two writes in one poll";
      EXPECT_GE(writes[i] - writes[i - 1], interval);
    }
    // As often as the interval lets it (the ramp changes the value at every
    // poll from the first on): at 1 s, then every `every` polls.
    const int every = static_cast<int>(std::max(1.0, std::ceil(interval)));
    EXPECT_EQ(writes.front(), 1);
    EXPECT_EQ(writes.size(), static_cast<size_t>((60 - 1) / every + 1));
  }
}

}  // namespace
