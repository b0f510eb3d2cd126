// The arithmetic of a profile in °C: where each segment starts and ends,
// how long it takes, what set value it asks for at a moment of its own
// clock, and the plan from a position to the end. Pure functions; the engine
// runs on them and --check prints them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "profiles/profile.h"

// Where a run stands. Times are seconds of the profile's clock, which stops
// while holdback holds or the operator pauses.
struct ProfilePosition {
  int cycle = 0;       // 0 = the first
  int segment = 0;     // 0 = the first
  double elapsed = 0;  // of the segment's own clock
  double from = 0;     // °C: the set value when the segment began
  // After an outage with the ramp-back policy: a ramp from the process value
  // to where the profile stopped, run before the segment goes on.
  bool rampingBack = false;
  double rampFrom = 0, rampTo = 0;  // °C
  double rampRate = 0;              // °C a second, > 0
  double rampElapsed = 0;
};

// One segment, as it runs from a given set value.
double SegmentTarget(const Profile &p, size_t segment, double from);  // °C at its end
double SegmentDuration(const Profile &p, size_t segment, double from);
double SegmentSetPoint(const Profile &p, size_t segment, double from, double elapsed);
// The rate a ramp back after an outage takes in this segment, °C a second: a
// ramp's own (a timed ramp's as its change over its time); in a soak or a
// step the rate of the nearest ramp before it, else after it. 0 when the
// profile has no ramp that moves.
double RampBackRate(const Profile &p, size_t segment, double from);

// Set value and time left of the ramp back in progress.
double RampBackSetPoint(const ProfilePosition &pos);
double RampBackDuration(const ProfilePosition &pos);

// Where a run starts from: the start value, or what the controller reports
// (PV or SV), brought into the set value range, in °C.
double StartCelsius(const Profile &p, double processValueC, double setValueC);
// A value in °C brought into the set value range (a cold furnace below the
// lowest set value gives the lowest).
double InSetValueRange(double celsius);

// The set value the position asks for, °C.
double PositionSetPoint(const Profile &p, const ProfilePosition &pos);

// One stretch of the plan: a segment (or the rest of it, or a ramp back) with
// its set values and times on the run's clock.
struct PlanRow {
  int cycle = 0, segment = 0;
  bool rampBack = false;
  ProfileSegmentType type = SEGMENT_STEP;
  double fromC = 0, toC = 0;
  double start = 0, end = 0;
};

// The plan from `pos` at time `now`: the rest of the current segment (after
// any ramp back), then every segment to the end of the last cycle. With
// cycles until stopped it goes to the end of the cycle after the current one.
// At most maxRows rows; *more (when given) tells whether the plan went on.
std::vector<PlanRow> PlanAhead(const Profile &p, const ProfilePosition &pos, double now, size_t maxRows,
                               bool *more = nullptr);

// Seconds from `pos` to the end of the run as planned (holdback can only
// stretch it); infinity with cycles until stopped.
double TimeLeft(const Profile &p, const ProfilePosition &pos);
// Seconds to the end of the current segment, ramp back included.
double SegmentTimeLeft(const Profile &p, const ProfilePosition &pos);

// The plan as --check prints it, the run starting from startC (°C):
//
//   Profile "Anneal 450": 5 segments, 1 cycle, in °C
//   ...
//   seg  kind        from → to               start     end  duration
//     1  ramp-rate   25.0 → 150.0 °C       0:00:00  0:25:00     25 min  5 °C/min
std::string PlanText(const Profile &p, double startC, size_t maxRows = 2000);
// "2:40:00": a time on the run's clock.
std::string ClockText(double seconds);
