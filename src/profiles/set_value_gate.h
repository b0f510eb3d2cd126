// When a profile run writes the set value. A controller that keeps its set
// value in EEPROM wears with every write, and the line has room for few
// frames a second: the value is written only when the set value as the
// display shows it (display unit and precision) changes, at most once a
// poll, and no more often than the write interval ([Profiles] WriteInterval
// of the settings, seconds on the run's clock). A write the controller did
// not acknowledge is tried again once the interval allows.
#pragma once

#include "controller/reading.h"

// The part of the write interval a write may come early by: polls end a
// little early or late around their grid.
constexpr double kIntervalTolerance = 0.05;

// The value a frame carries: °C with one decimal.
double FrameValue(double celsius);

class SetValueGate {
 public:
  explicit SetValueGate(double interval) : interval_(interval) {}

  // The controller holds `celsius` (its set value at the run's first
  // reading): nothing is written while the profile wants what it shows.
  void Holding(double celsius);

  // At a poll: true when `wantedC` should be written now. Asked once a poll;
  // a second question at the same poll is answered false.
  bool Due(const Reading &reading, double wantedC);
  // `celsius` was written at `time`; the interval counts from every attempt
  // (a lost reply may hide a value the controller stored all the same).
  void Wrote(double time, double celsius, bool acknowledged);

  // The display of the last reading would show another value than the last
  // one written: a write is still owed.
  bool Pending(const Reading &reading, double wantedC) const;

 private:
  double interval_;
  bool holding_ = false;
  double held_ = 0;  // what the controller was last given (or held at the start), °C
  bool wrote_ = false;
  double lastWrite_ = 0;
  bool polled_ = false;
  double lastPoll_ = 0;
};
