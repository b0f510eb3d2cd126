/*
 * Works out where a profile's set value stands, how long its parts take and what the plan looks
 * like as text. The segment functions take the temperature a segment starts from, in °C, because a
 * ramp depends on it; planning therefore runs forward, with each segment's target becoming the
 * start of the next. A ProfilePosition holds a place in the run, and a ramp back in it comes
 * before the rest of its segment. The functions index segments unchecked, so the profile must have
 * passed CheckProfile and the position must name an existing segment.
 */
#include "profiles/profile_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/system/numbers.h"
#include "setpoint/units.h"

namespace {

// Converts the rate as a difference of temperatures, without the offset between the scales. 6 °C
// per minute gives 0.1 °C a second.
double RateCelsiusPerSecond(const Profile &p, const ProfileSegment &s) {
  return ProfileDifferenceToCelsius(p, s.ratePerMin) / 60.0;
}

// The set value a segment starts from when the profile is read in order: the
// target of the nearest segment before it that has one; NaN for none.
double PlannedFrom(const Profile &p, size_t segment) {
  // Counts down without the unsigned index passing below 0: it is tested first and lowered after,
  // so the body sees segment - 1 down to 0.
  for (size_t k = segment; k-- > 0;)
    if (p.segments[k].type != SEGMENT_SOAK) return ProfileToCelsius(p, p.segments[k].target);
  return std::numeric_limits<double>::quiet_NaN();
}

// A ramp's own rate, °C a second; 0 for a ramp that does not move (or none).
double OwnRate(const Profile &p, size_t segment, double from) {
  // A ramp-time has a rate only through its start: from 100 to 160 °C in 600 s is 0.1 °C a second.
  // With a NaN from PlannedFrom there is none, and 0 tells the caller to look elsewhere.
  const ProfileSegment &s = p.segments[segment];
  if (s.type == SEGMENT_RAMP_RATE) return RateCelsiusPerSecond(p, s);
  if (s.type == SEGMENT_RAMP_TIME && std::isfinite(from)) {
    const double change = std::fabs(ProfileToCelsius(p, s.target) - from);
    return change > 0 ? change / s.durationS : 0;
  }
  return 0;
}

// Pads to a width in characters (the degree sign is two bytes of UTF-8).
size_t Characters(const std::string &s) {
  size_t n = 0;
  // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 only continue a character.
  // "°C" is three bytes and counts as 2.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}
std::string Left(const std::string &s, size_t width) {
  const size_t n = Characters(s);
  // A text already too long is kept whole; the columns shift but nothing is cut.
  return n >= width ? s : s + std::string(width - n, ' ');
}
std::string Right(const std::string &s, size_t width) {
  const size_t n = Characters(s);
  return n >= width ? s : std::string(width - n, ' ') + s;
}

std::string UnitText(const Profile &p) { return p.celsius ? "\xC2\xB0" "C" : "\xC2\xB0" "F"; }
std::string Value(const Profile &p, double celsius) { return FormatFixed(CelsiusToProfile(p, celsius), 1); }

}  // namespace

// A soak has no target and ends where it began, so its start is passed on to the next segment.
double SegmentTarget(const Profile &p, size_t segment, double from) {
  const ProfileSegment &s = p.segments[segment];
  return s.type == SEGMENT_SOAK ? from : ProfileToCelsius(p, s.target);
}

// Only a ramp-rate depends on the start: from 20 to 150 °C at 5 °C per minute takes 26 minutes,
// 1560 s. Its rate must be above 0, which CheckProfile ensures.
double SegmentDuration(const Profile &p, size_t segment, double from) {
  const ProfileSegment &s = p.segments[segment];
  switch (s.type) {
    case SEGMENT_RAMP_RATE: return std::fabs(ProfileToCelsius(p, s.target) - from) / RateCelsiusPerSecond(p, s);
    case SEGMENT_RAMP_TIME:
    case SEGMENT_SOAK: return s.durationS;
    case SEGMENT_STEP: return 0;
  }
  return 0;
}

double SegmentSetPoint(const Profile &p, size_t segment, double from, double elapsed) {
  const ProfileSegment &s = p.segments[segment];
  if (s.type == SEGMENT_SOAK) return from;
  const double to = ProfileToCelsius(p, s.target);
  if (!IsRampSegment(s.type)) return to;
  const double duration = SegmentDuration(p, segment, from);
  // Also covers a ramp with no way to go, whose duration of 0 must not reach the division below.
  // From the end on the target is returned itself, free of rounding.
  if (!(duration > 0) || elapsed >= duration) return to;
  // A straight line: from 100 to 160 °C in 600 s, 150 s give 115 °C. A negative elapsed time
  // counts as 0, so the value never lies before the start.
  return from + (to - from) * std::max(0.0, elapsed) / duration;
}

// Looks for a rate in three places: the segment itself with its real start, then the segments
// before it, nearest first, then those after it. The others are not running, so their start is the
// planned one. 0 means that no segment has a usable rate.
double RampBackRate(const Profile &p, size_t segment, double from) {
  if (double own = OwnRate(p, segment, from); own > 0) return own;
  for (size_t k = segment; k-- > 0;)
    if (double r = OwnRate(p, k, PlannedFrom(p, k)); r > 0) return r;
  for (size_t k = segment + 1; k < p.segments.size(); ++k)
    if (double r = OwnRate(p, k, PlannedFrom(p, k)); r > 0) return r;
  return 0;
}

double RampBackSetPoint(const ProfilePosition &pos) {
  // The sign gives the direction while the rate is always positive. From 100 to 80 °C at 0.1 °C a
  // second, 50 s move 5 °C down, to 95 °C.
  const double span = pos.rampTo - pos.rampFrom;
  const double moved = pos.rampRate * std::max(0.0, pos.rampElapsed);
  if (moved >= std::fabs(span)) return pos.rampTo;
  return pos.rampFrom + (span > 0 ? moved : -moved);
}

// The time still left, not the whole length. It is 0 when no ramp back is under way, so
// SegmentTimeLeft can add it without asking.
double RampBackDuration(const ProfilePosition &pos) {
  if (!pos.rampingBack || !(pos.rampRate > 0)) return 0;
  return std::max(0.0, std::fabs(pos.rampTo - pos.rampFrom) / pos.rampRate - pos.rampElapsed);
}

// The result goes through the range check for all three kinds of start, as the process value may
// lie outside what the controller accepts as a set value.
double StartCelsius(const Profile &p, double processValueC, double setValueC) {
  return InSetValueRange(p.start == START_PV   ? processValueC
                         : p.start == START_SV ? setValueC
                                               : ProfileToCelsius(p, p.startValue));
}

double InSetValueRange(double celsius) {
  // std::clamp would pass a NaN through, as it compares false with both bounds. Any value that is
  // not finite, +infinity included, becomes the lower bound.
  if (!std::isfinite(celsius)) return SetValueLowerBound(1);
  return std::clamp(celsius, SetValueLowerBound(1), SetValueUpperBound(1));
}

// During a ramp back its own elapsed time counts; the segment's time is not looked at until it is
// over.
double PositionSetPoint(const Profile &p, const ProfilePosition &pos) {
  if (pos.rampingBack) return RampBackSetPoint(pos);
  return SegmentSetPoint(p, static_cast<size_t>(pos.segment), pos.from, pos.elapsed);
}

std::vector<PlanRow> PlanAhead(const Profile &p, const ProfilePosition &pos, double now, size_t maxRows, bool *more) {
  std::vector<PlanRow> rows;
  if (more) *more = false;
  // Cycles count from 0, so 3 cycles end with number 2. An endless profile is planned to the end
  // of the next cycle only, or the loop would stop at nothing but maxRows.
  const int lastCycle = p.cycles == 0 ? pos.cycle + 1 : p.cycles - 1;
  double t = now;
  if (pos.rampingBack) {
    PlanRow r;
    r.cycle = pos.cycle;
    r.segment = pos.segment;
    r.rampBack = true;
    r.type = p.segments[static_cast<size_t>(pos.segment)].type;
    // Starts from where the ramp back stands now, not from where it began, to match the remaining
    // time in r.end.
    r.fromC = RampBackSetPoint(pos);
    r.toC = pos.rampTo;
    r.start = t;
    r.end = t = t + RampBackDuration(pos);
    rows.push_back(r);
  }
  int cycle = pos.cycle;
  size_t segment = static_cast<size_t>(pos.segment);
  double from = pos.from, elapsed = pos.elapsed;
  while (cycle <= lastCycle) {
    // Tested before a row is added, so *more is set only when at least one row really is left out.
    if (rows.size() >= maxRows) {
      if (more) *more = true;
      break;
    }
    PlanRow r;
    r.cycle = cycle;
    r.segment = static_cast<int>(segment);
    r.type = p.segments[segment].type;
    // A step jumps from where the one before it ended.
    r.fromC = r.type == SEGMENT_STEP ? from : SegmentSetPoint(p, segment, from, elapsed);
    r.toC = SegmentTarget(p, segment, from);
    r.start = t;
    // The segment under way counts only with what is left of it; the later ones have elapsed at 0.
    // The chained assignment moves t on, so the next row starts when this one ends.
    r.end = t = t + std::max(0.0, SegmentDuration(p, segment, from) - elapsed);
    rows.push_back(r);
    // The next segment starts from this one's target, in the next cycle as well.
    from = r.toC;
    elapsed = 0;
    if (++segment == p.segments.size()) {
      segment = 0;
      ++cycle;
    }
  }
  return rows;
}

double SegmentTimeLeft(const Profile &p, const ProfilePosition &pos) {
  const size_t segment = static_cast<size_t>(pos.segment);
  return RampBackDuration(pos) + std::max(0.0, SegmentDuration(p, segment, pos.from) - pos.elapsed);
}

double TimeLeft(const Profile &p, const ProfilePosition &pos) {
  if (p.cycles == 0) return std::numeric_limits<double>::infinity();
  double left = SegmentTimeLeft(p, pos);
  // The current segment is already counted, so the loop goes on from its target with the rest of
  // this cycle.
  double from = SegmentTarget(p, static_cast<size_t>(pos.segment), pos.from);
  for (size_t k = static_cast<size_t>(pos.segment) + 1; k < p.segments.size(); ++k) {
    left += SegmentDuration(p, k, from);
    from = SegmentTarget(p, k, from);
  }
  // Every later cycle starts from where a cycle ends, so each is the same.
  const int later = p.cycles - pos.cycle - 1;
  if (later > 0) {
    double cycle = 0;
    for (size_t k = 0; k < p.segments.size(); ++k) {
      cycle += SegmentDuration(p, k, from);
      from = SegmentTarget(p, k, from);
    }
    left += cycle * later;
  }
  return left;
}

std::string ClockText(double seconds) {
  // Rounds to whole seconds before splitting: 59.6 becomes 60 and gives "0:01:00", where rounding
  // each part alone could show 60 seconds. Hours are not wrapped into days.
  const double whole = std::max(0.0, std::round(seconds));
  const int minutes = static_cast<int>(std::fmod(std::floor(whole / 60), 60));
  const int secs = static_cast<int>(std::fmod(whole, 60));
  auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return FormatFixed(std::floor(whole / 3600), 0) + ":" + two(minutes) + ":" + two(secs);
}

// Lays out the header lines, the table and the total. Temperatures are planned in °C and turned
// back into the profile's unit by Value; the set value at the end, the band and the rates are
// shown as the profile holds them.
std::string PlanText(const Profile &p, double startC, size_t maxRows) {
  const std::string unit = UnitText(p);
  const size_t n = p.segments.size();
  std::string text = "Profile \"" + p.name + "\": " + std::to_string(n) + (n == 1 ? " segment, " : " segments, ") +
                     (p.cycles == 0   ? std::string("cycles until stopped")
                      : p.cycles == 1 ? std::string("1 cycle")
                                      : std::to_string(p.cycles) + " cycles") +
                     ", in " + unit + "\n";
  // For a start taken from the controller the real value is known only at the start of the run, so
  // the text says which value the plan assumes.
  const std::string planned = " (planned here from " + Value(p, startC) + " " + unit + ")";
  text += "Start:    ";
  if (p.start == START_PV) text += "at the process value read at the start" + planned + "\n";
  if (p.start == START_SV) text += "at the controller's set value" + planned + "\n";
  if (p.start == START_VALUE) text += "at " + Value(p, startC) + " " + unit + "\n";
  text += "Holdback: ";
  if (p.holdbackOn == HOLDBACK_OFF) text += "off\n";
  else
    text += std::string(p.holdbackOn == HOLDBACK_RAMP ? "on ramps" : p.holdbackOn == HOLDBACK_SOAK ? "on soaks" : "on ramps and soaks") +
            ", band \xC2\xB1" + FormatFixed(p.holdbackBand, 1) + " " + unit + "\n";
  text += "Recovery: " + std::string(RecoveryName(p.recovery)) + " after an outage of up to " + DurationText(p.maxOutageS) +
          "; longer: abort\n";
  text += "End:      ";
  if (p.end == END_HOLD) text += "hold the last set value\n";
  if (p.end == END_STOP) text += "stop monitoring, the controller keeps the last set value\n";
  if (p.end == END_SET) text += "set " + FormatFixed(p.endValue, 1) + " " + unit + "\n";
  text += "\n";

  // The cycle column is left out for a single cycle. The widths in the heading must match those of
  // the rows below.
  const bool cycles = p.cycles != 1;
  text += std::string(cycles ? "cycle  " : "") + "seg  " + Left("kind", 11) + Left("from \xE2\x86\x92 to", 22) +
          Right("start", 9) + Right("end", 10) + Right("duration", 14) + "\n";
  ProfilePosition pos;
  pos.from = startC;
  bool more = false;
  for (const PlanRow &r : PlanAhead(p, pos, 0, maxRows, &more)) {
    const ProfileSegment &s = p.segments[static_cast<size_t>(r.segment)];
    std::string values = s.type == SEGMENT_SOAK ? Value(p, r.fromC) + " " + unit
                                                : Value(p, r.fromC) + " \xE2\x86\x92 " + Value(p, r.toC) + " " + unit;
    // Cycles and segments count from 0 in the code and from 1 for the reader.
    std::string line = cycles ? Right(std::to_string(r.cycle + 1), 5) + "  " : "";
    line += Right(std::to_string(r.segment + 1), 3) + "  " + Left(SegmentTypeName(r.type), 11) + Left(values, 22) +
            Right(ClockText(r.start), 9) + Right(ClockText(r.end), 10) + Right(DurationText(r.end - r.start), 14);
    std::string remark = s.type == SEGMENT_RAMP_RATE ? ShortestNumber(s.ratePerMin) + " " + unit + "/min" : "";
    if (!s.note.empty()) remark += (remark.empty() ? "" : ", ") + s.note;
    if (!remark.empty()) line += "  " + remark;
    text += line + "\n";
  }
  if (more) text += "... (the plan goes on; " + std::to_string(maxRows) + " rows shown)\n";
  if (p.end == END_SET) text += "then " + FormatFixed(p.endValue, 1) + " " + unit + "\n";

  // Back to the very start, as the total covers the whole run.
  pos = ProfilePosition{};
  pos.from = startC;
  if (p.cycles == 0) {
    // One cycle from the start, for an idea of its length.
    Profile once = p;
    // TimeLeft gives infinity for an endless profile, so a copy with one cycle is measured
    // instead.
    once.cycles = 1;
    text += "Total: until stopped; the first cycle " + DurationText(TimeLeft(once, pos)) + "\n";
  } else {
    text += "Total: " + DurationText(TimeLeft(p, pos)) + " (holdback can stretch it)\n";
  }
  return text;
}
