// A set-point profile: what the operator programs once and the program drives
// the controller through, segment by segment (ramp, soak, step), with
// holdback, cycles, a recovery rule for outages and an end action. This is
// the profile as its file holds it, in the profile's own unit; the file
// module (profile_file.h) reads and writes it, the engine (profile_engine.h)
// runs it in °C.
#pragma once

#include <string>
#include <utility>
#include <vector>

enum ProfileSegmentType {
  SEGMENT_RAMP_RATE,  // to `target` at `ratePerMin` degrees a minute
  SEGMENT_RAMP_TIME,  // to `target` in `durationS` seconds
  SEGMENT_STEP,       // `target` at once
  SEGMENT_SOAK,       // keep the set value for `durationS` seconds
};

inline bool IsRampSegment(ProfileSegmentType t) { return t == SEGMENT_RAMP_RATE || t == SEGMENT_RAMP_TIME; }

enum ProfileStart {
  START_PV,     // the first ramp starts at the process value read at run start
  START_SV,     // ... at the controller's set value
  START_VALUE,  // ... at `startValue`
};

// Where holdback applies: the profile's clock waits while PV is outside
// SV ± band.
enum ProfileHoldback { HOLDBACK_OFF, HOLDBACK_RAMP, HOLDBACK_SOAK, HOLDBACK_BOTH };

// What a restart after an outage (crash, kill, power cut, lost link) does,
// for an outage up to maxOutageS; a longer one aborts.
enum ProfileRecovery {
  RECOVERY_CONTINUE,   // go on where the run stopped
  RECOVERY_RAMP_BACK,  // ramp from the present PV back to the profile, at the segment's rate
  RECOVERY_HOLD,       // stop where it was and wait for the operator
  RECOVERY_ABORT,
};

enum ProfileEnd {
  END_HOLD,  // keep the last set value (monitoring goes on)
  END_STOP,  // stop monitoring, keep the set value
  END_SET,   // write endValue
};

// Keys of a JSON object that this program does not know, kept as their JSON
// text so that a save gives them back.
using UnknownKeys = std::vector<std::pair<std::string, std::string>>;

struct ProfileSegment {
  ProfileSegmentType type = SEGMENT_STEP;
  double target = 0;      // ramps and steps, profile unit
  double ratePerMin = 0;  // ramp-rate, profile unit a minute (> 0)
  double durationS = 0;   // ramp-time and soak (> 0)
  std::string note;       // shown when the segment starts
  UnknownKeys unknown;
};

struct Profile {
  int version = 1;
  std::string name;
  bool celsius = true;  // the unit of every temperature in the profile
  ProfileStart start = START_PV;
  double startValue = 0;  // START_VALUE, profile unit
  ProfileHoldback holdbackOn = HOLDBACK_OFF;
  double holdbackBand = 5.0;  // profile unit (a difference: no offset)
  int cycles = 1;             // 0: until stopped
  ProfileRecovery recovery = RECOVERY_HOLD;
  double maxOutageS = 3600;
  std::vector<ProfileSegment> segments;
  ProfileEnd end = END_HOLD;
  double endValue = 0;  // END_SET, profile unit

  UnknownKeys unknown, holdbackUnknown, recoveryUnknown, endUnknown;
};

// The names the file uses ("ramp-rate", "pv", "soak", "ramp-back", "hold").
const char *SegmentTypeName(ProfileSegmentType type);
const char *HoldbackName(ProfileHoldback on);
const char *RecoveryName(ProfileRecovery policy);

// Temperatures of the profile in °C, and back. A band or a rate is a
// difference: it scales without the offset.
double ProfileToCelsius(const Profile &profile, double value);
double CelsiusToProfile(const Profile &profile, double celsius);
double ProfileDifferenceToCelsius(const Profile &profile, double difference);

// "150.0 °C" in the profile's unit, from a value held in °C.
std::string ProfileTemperatureText(const Profile &profile, double celsius);
// A span of time as a person reads it: "45 s", "25 min", "1 h 05 min",
// "2 h 00 min 30 s".
std::string DurationText(double seconds);
