#include "profiles/set_value_gate.h"

#include <cmath>

#include "setpoint/units.h"

namespace {

// The value as the display shows it: in its unit, rounded to its precision.
long long Shown(double celsius, const Reading &r) {
  const double scale = r.oneDecimal ? 10.0 : 1.0;
  return std::llround(CelsiusToDisplay(static_cast<float>(FrameValue(celsius)), r.celsius) * scale);
}

}  // namespace

double FrameValue(double celsius) { return std::round(celsius * 10.0) / 10.0; }

void SetValueGate::Holding(double celsius) {
  holding_ = true;
  held_ = celsius;
}

bool SetValueGate::Pending(const Reading &reading, double wantedC) const {
  return !holding_ || Shown(wantedC, reading) != Shown(held_, reading);
}

bool SetValueGate::Due(const Reading &reading, double wantedC) {
  if (polled_ && reading.time == lastPoll_) return false;
  polled_ = true;
  lastPoll_ = reading.time;
  if (!Pending(reading, wantedC)) return false;
  // Polls start on a grid but end a few milliseconds early or late: an
  // interval as long as the poll period must still let every poll write.
  return !wrote_ || reading.time - lastWrite_ >= interval_ * (1 - kIntervalTolerance);
}

void SetValueGate::Wrote(double time, double celsius, bool acknowledged) {
  if (acknowledged) {
    holding_ = true;
    held_ = FrameValue(celsius);
  }
  wrote_ = true;
  lastWrite_ = time;
}
