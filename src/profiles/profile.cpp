/*
 * Gives the file's words for the profile's enums, moves temperatures between the profile's unit
 * and °C, and writes temperatures and durations as text. The functions keep no state: the unit
 * comes from the profile passed in.
 */
#include "profiles/profile.h"

#include <cmath>

#include "runtime/system/numbers.h"

const char *SegmentTypeName(ProfileSegmentType type) {
  switch (type) {
    case SEGMENT_RAMP_RATE: return "ramp-rate";
    case SEGMENT_RAMP_TIME: return "ramp-time";
    case SEGMENT_STEP: return "step";
    case SEGMENT_SOAK: return "soak";
  }
  return "?";
}

const char *HoldbackName(ProfileHoldback on) {
  switch (on) {
    case HOLDBACK_OFF: return "off";
    case HOLDBACK_RAMP: return "ramp";
    case HOLDBACK_SOAK: return "soak";
    case HOLDBACK_BOTH: return "both";
  }
  return "?";
}

const char *RecoveryName(ProfileRecovery policy) {
  switch (policy) {
    case RECOVERY_CONTINUE: return "continue";
    case RECOVERY_RAMP_BACK: return "ramp-back";
    case RECOVERY_HOLD: return "hold";
    case RECOVERY_ABORT: return "abort";
  }
  return "?";
}

// The same factors as the display's conversion (°F = 1.8 × °C + 32), in
// double precision throughout.
double ProfileToCelsius(const Profile &profile, double value) {
  return profile.celsius ? value : (value - 32.0) / 1.8;
}

double CelsiusToProfile(const Profile &profile, double celsius) {
  return profile.celsius ? celsius : celsius * 1.8 + 32.0;
}

// A band of 9 °F is 5 °C here; ProfileToCelsius would make it about -12.8.
double ProfileDifferenceToCelsius(const Profile &profile, double difference) {
  return profile.celsius ? difference : difference / 1.8;
}

std::string ProfileTemperatureText(const Profile &profile, double celsius) {
  return FormatFixed(CelsiusToProfile(profile, celsius), 1) + (profile.celsius ? " \xC2\xB0" "C" : " \xC2\xB0" "F");
}

std::string DurationText(double seconds) {
  if (!std::isfinite(seconds)) return "until stopped";
  // Rounded before it is split, so 59.6 s reads "1 min" and not "60 s"; a negative span reads "0
  // s".
  const double whole = std::max(0.0, std::round(seconds));
  // Hours stay a double, as a very long span could overflow an int. 3930 s gives 1 h, 65 mod 60 =
  // 5 min and 30 s: "1 h 05 min 30 s".
  const double hours = std::floor(whole / 3600);
  const int minutes = static_cast<int>(std::fmod(std::floor(whole / 60), 60));
  const int secs = static_cast<int>(std::fmod(whole, 60));
  auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  if (hours >= 1) {
    std::string text = FormatFixed(hours, 0) + " h " + two(minutes) + " min";
    if (secs != 0) text += " " + two(secs) + " s";
    return text;
  }
  if (minutes == 0) return std::to_string(secs) + " s";
  return std::to_string(minutes) + " min" + (secs != 0 ? " " + two(secs) + " s" : "");
}
