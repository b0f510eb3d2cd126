/*
 * Runs a profile as a state machine around one position: cycle, segment, time elapsed in it and
 * the value it started from. Start or Recover sets the position; after that, readings and the
 * operator's actions pass through MoveTo, which turns their time into a time step. Account spends
 * that step on segments, NextSegment moves the position on, and Finish closes the run after the
 * last cycle. The set value is kept in °C and follows the position. Messages queue up as events
 * until TakeEvents collects them.
 */
#include "profiles/profile_engine.h"

#include <algorithm>
#include <cmath>

#include "history/histbuf.h"
#include "runtime/system/numbers.h"
#include "setpoint/units.h"

namespace {

// A ramp back shorter than this is no ramp: the process value is where the
// profile stood (the set value is written with one decimal in °C).
constexpr double kRampBackThreshold = 0.05;

// Names and notes are the operator's own words; a history entry keeps to one
// short line (a line break in it would start another entry).
std::string Shortened(std::string text) {
  // The cast matters: where char is signed, UTF-8 bytes are negative and would pass for control
  // characters.
  for (char &c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  constexpr size_t kMost = 60;
  if (text.size() <= kMost) return text;
  // The limit counts bytes. When a two-byte character fills bytes 59 and 60, byte 60 is a
  // continuation byte, so the cut steps back to 59 and the whole character goes.
  size_t cut = kMost;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
  return text.substr(0, cut) + "...";
}

}  // namespace

const char *RunStateName(ProfileRunState state) {
  switch (state) {
    case PROFILE_NOT_STARTED: return "";
    case PROFILE_RUNNING: return "running";
    case PROFILE_HELD: return "held";
    case PROFILE_PAUSED: return "paused";
    case PROFILE_DONE: return "done";
    case PROFILE_ABORTED: return "aborted";
  }
  return "";
}

int ProfileEventLevel(ProfileEventKind kind) {
  switch (kind) {
    case PROFILE_EVENT_DONE: return LOG_DONE;
    case PROFILE_EVENT_HELD:
    case PROFILE_EVENT_RECOVERED:
    case PROFILE_EVENT_ABORTED:
    case PROFILE_EVENT_WARNING: return LOG_WARN;
    case PROFILE_EVENT_PAUSED:
    case PROFILE_EVENT_RESUMED:
    case PROFILE_EVENT_ADVANCED: return LOG_INFO;
    default: return LOG_STATUS;
  }
}

ProfileEngine::ProfileEngine(Profile profile) : profile_(std::move(profile)) {}

std::string ProfileEngine::Temperature(double celsius) const { return ProfileTemperatureText(profile_, celsius); }

// Stamps the event with lastTime_ and the present position, so callers choose by their order which
// segment an event belongs to.
void ProfileEngine::Emit(ProfileEventKind kind, const std::string &text) {
  ProfileEvent e;
  e.kind = kind;
  e.time = lastTime_;
  e.cycle = pos_.cycle;
  e.segment = pos_.segment;
  e.text = text;
  events_.push_back(std::move(e));
}

void ProfileEngine::EmitSegment() {
  const Profile &p = profile_;
  const size_t i = static_cast<size_t>(pos_.segment);
  const ProfileSegment &s = p.segments[i];
  std::string text = "Profile ";
  // One cycle needs no prefix; three give "cycle 1 of 3, ", and a run until stopped gives "cycle
  // 1, ".
  if (p.cycles != 1)
    text += "cycle " + std::to_string(pos_.cycle + 1) + (p.cycles > 1 ? " of " + std::to_string(p.cycles) : "") + ", ";
  text += "segment " + std::to_string(pos_.segment + 1) + " of " + std::to_string(p.segments.size()) + ": ";
  const std::string unit = p.celsius ? " \xC2\xB0" "C" : " \xC2\xB0" "F";
  switch (s.type) {
    case SEGMENT_RAMP_RATE:
      // The rate is printed as stored, being in the profile's unit already; the target is in °C
      // and is converted by Temperature.
      text += "ramp to " + Temperature(SegmentTarget(p, i, pos_.from)) + " at " + FormatFixed(s.ratePerMin, 1) + unit +
              "/min";
      break;
    case SEGMENT_RAMP_TIME:
      text += "ramp to " + Temperature(SegmentTarget(p, i, pos_.from)) + " in " + DurationText(s.durationS);
      break;
    case SEGMENT_STEP: text += "step to " + Temperature(SegmentTarget(p, i, pos_.from)); break;
    case SEGMENT_SOAK: text += "soak " + DurationText(s.durationS) + " at " + Temperature(pos_.from); break;
  }
  if (!s.note.empty()) text += " (" + Shortened(s.note) + ")";
  Emit(PROFILE_EVENT_SEGMENT, text);
}

void ProfileEngine::Start(const Reading &first) {
  pos_ = ProfilePosition{};
  pos_.from = StartCelsius(profile_, first.processValue, first.setValue);
  lastTime_ = first.time;
  lastPv_ = first.processValue;
  runTime_ = 0;
  held_ = false;
  state_ = PROFILE_RUNNING;
  setPoint_ = PositionSetPoint(profile_, pos_);
  const size_t n = profile_.segments.size();
  Emit(PROFILE_EVENT_STARTED, "Profile \"" + Shortened(profile_.name) + "\" started at " + Temperature(pos_.from) + ": " +
                                  std::to_string(n) + (n == 1 ? " segment" : " segments"));
  // Must come before Account(0), which may go on to the next segment at once and emit that one's
  // event.
  EmitSegment();
  // A step at the start applies at once.
  Account(0);
}

void ProfileEngine::Recover(const ProfilePosition &position, bool paused, const Reading &now, double outageSeconds) {
  const Profile &p = profile_;
  pos_ = position;
  // The clock jumps to the present reading without adding to runTime_, so the outage is not
  // counted; the MoveTo inside Abort then finds no time to spend either.
  lastTime_ = now.time;
  lastPv_ = now.processValue;
  held_ = false;
  state_ = paused ? PROFILE_PAUSED : PROFILE_RUNNING;
  setPoint_ = PositionSetPoint(p, pos_);
  const std::string outage = "after an outage of " + DurationText(outageSeconds);
  // Tested before the policy, so too long an outage aborts whatever the policy says. An outage of
  // exactly maxOutageS is still allowed.
  if (outageSeconds > p.maxOutageS) {
    Abort(now.time, outage + ", longer than the " + DurationText(p.maxOutageS) + " its recovery allows");
    return;
  }
  std::string text = "Profile recovered " + outage + " (" + RecoveryName(p.recovery) + ")";
  switch (p.recovery) {
    case RECOVERY_ABORT: Abort(now.time, outage + " (its recovery policy is abort)"); return;
    case RECOVERY_HOLD:
      state_ = PROFILE_PAUSED;
      text += ": paused at " + Temperature(setPoint_) + " for the operator";
      break;
    case RECOVERY_CONTINUE:
      text += (paused ? ": still paused by the operator at " : ": going on at ") + Temperature(setPoint_);
      break;
    case RECOVERY_RAMP_BACK: {
      const size_t i = static_cast<size_t>(pos_.segment);
      // A run interrupted while already ramping back keeps its earlier goal and rate; otherwise
      // the goal is the set value the segment had reached when the run stopped.
      const double target = pos_.rampingBack ? pos_.rampTo : SegmentSetPoint(p, i, pos_.from, pos_.elapsed);
      const double rate = pos_.rampingBack ? pos_.rampRate : RampBackRate(p, i, pos_.from);
      const double pv = InSetValueRange(now.processValue);
      // Without a positive rate the ramp would not arrive, so the run then goes straight to the
      // target.
      if (rate > 0 && std::fabs(pv - target) > kRampBackThreshold) {
        // The segment's own elapsed time is left alone: the ramp back runs on rampElapsed, and the
        // segment later goes on from where it stood.
        pos_.rampingBack = true;
        pos_.rampFrom = pv;
        pos_.rampTo = target;
        pos_.rampRate = rate;
        pos_.rampElapsed = 0;
        setPoint_ = pv;
        // The rate is in °C a second. Subtracting the conversion of 0 removes the 32-degree
        // offset: 0.05 °C/s is 3 °C/min, and 37.4 - 32 gives 5.4 °F/min.
        text += ": from " + Temperature(pv) + " back to " + Temperature(target) + " at " +
                FormatFixed(CelsiusToProfile(p, rate * 60) - CelsiusToProfile(p, 0), 1) +
                (p.celsius ? " \xC2\xB0" "C/min" : " \xC2\xB0" "F/min");
      } else {
        pos_.rampingBack = false;
        setPoint_ = target;
        text += (paused ? ": still paused by the operator at " : ": going on at ") + Temperature(target);
      }
      break;
    }
  }
  Emit(PROFILE_EVENT_RECOVERED, text);
}

void ProfileEngine::Step(const Reading &reading) {
  if (state_ == PROFILE_NOT_STARTED) return;
  // Stored before MoveTo, because Account judges holdback by lastPv_; the new PV thus decides for
  // the whole time since the last reading.
  lastPv_ = reading.processValue;
  MoveTo(reading.time);
}

// Counts the time from the last reading to `time` in the present state.
void ProfileEngine::MoveTo(double time) {
  // A time before the last one counts as no time and does not set the clock back, so no stretch is
  // counted twice.
  const double dt = std::max(0.0, time - lastTime_);
  lastTime_ = std::max(lastTime_, time);
  if (state_ == PROFILE_NOT_STARTED || state_ == PROFILE_DONE || state_ == PROFILE_ABORTED) return;
  // Run time also grows while the run is held or paused; only the profile's own clock stands
  // still.
  runTime_ += dt;
  if (state_ == PROFILE_PAUSED) return;
  Account(dt);
}

void ProfileEngine::SetHeld(bool held, double setPoint) {
  // Account asks on each pass, so only a change gives an event. held_ goes with PROFILE_HELD; code
  // that leaves that state by another way must clear it too.
  if (held == held_) return;
  held_ = held;
  state_ = held ? PROFILE_HELD : PROFILE_RUNNING;
  if (held)
    Emit(PROFILE_EVENT_HELD, "Profile held: PV " + Temperature(lastPv_) + " outside " + Temperature(setPoint) +
                                 " \xC2\xB1 " + FormatFixed(profile_.holdbackBand, 1) + (profile_.celsius ? " \xC2\xB0" "C" : " \xC2\xB0" "F"));
  else
    Emit(PROFILE_EVENT_RELEASED, "Profile holdback released: PV " + Temperature(lastPv_));
}

// Runs the profile's clock for dt seconds, segment after segment, as far as
// holdback lets it.
void ProfileEngine::Account(double dt) {
  const Profile &p = profile_;
  const bool onRamps = p.holdbackOn == HOLDBACK_RAMP || p.holdbackOn == HOLDBACK_BOTH;
  const bool onSoaks = p.holdbackOn == HOLDBACK_SOAK || p.holdbackOn == HOLDBACK_BOTH;
  const double band = ProfileDifferenceToCelsius(p, p.holdbackBand);
  // Segments that take no time follow each other within one call; a whole
  // round of them without any time passing would never end, and a round of
  // segments that take next to none (a ramp of a tenth of a degree at a
  // thousand degrees a minute) hardly would: past a bound the rest of the
  // time is let go.
  size_t idle = 0;
  size_t transitions = 0;
  const size_t mostTransitions = 10000 + 4 * p.segments.size();
  while (state_ == PROFILE_RUNNING || state_ == PROFILE_HELD) {
    const ProfileSegmentType type = p.segments[static_cast<size_t>(pos_.segment)].type;
    // A ramp back counts as a ramp even when it interrupts a soak. Steps are not held.
    const bool applies = (pos_.rampingBack || IsRampSegment(type)) ? onRamps : (type == SEGMENT_SOAK && onSoaks);
    setPoint_ = PositionSetPoint(p, pos_);
    // Tested before any time is spent, and again for each segment entered; when held, the rest of
    // dt is dropped, which stretches the run. With a set value of 150 °C and a band of 5, a PV of
    // 145 runs on and 144.9 holds.
    const bool held = applies && std::fabs(lastPv_ - setPoint_) > band;
    SetHeld(held, setPoint_);
    if (held) return;
    if (pos_.rampingBack) {
      const double left = RampBackDuration(pos_);
      if (left > dt) {
        pos_.rampElapsed += dt;
        setPoint_ = PositionSetPoint(p, pos_);
        return;
      }
      dt -= left;
      // The next pass takes up the interrupted segment with the time that remains, after a new
      // holdback test.
      pos_.rampingBack = false;
      continue;
    }
    const double left = SegmentDuration(p, static_cast<size_t>(pos_.segment), pos_.from) - pos_.elapsed;
    // A segment with 4 s left in a 10 s step ends and passes 6 s on to the next. Exactly as much
    // time as is left also ends it.
    if (left > dt) {
      pos_.elapsed += dt;
      setPoint_ = PositionSetPoint(p, pos_);
      return;
    }
    if (left > 0) {
      dt -= left;
      // Only zero-length segments in a row count: in a profile of two steps, the third in one call
      // ends the call, and the next reading goes on from there.
      idle = 0;
    } else if (++idle > p.segments.size()) {
      return;
    }
    if (++transitions > mostTransitions) return;
    // Hands on the exact target, since setPoint_ still holds the value from before this segment's
    // last stretch.
    if (!NextSegment(SegmentTarget(p, static_cast<size_t>(pos_.segment), pos_.from))) return;
  }
}

bool ProfileEngine::NextSegment(double from) {
  const Profile &p = profile_;
  const bool lastSegment = static_cast<size_t>(pos_.segment) + 1 == p.segments.size();
  // With two cycles, the last segment of cycle index 1 ends the run (1 + 1 >= 2). Zero cycles skip
  // this test and go round again.
  if (lastSegment && p.cycles != 0 && pos_.cycle + 1 >= p.cycles) {
    // Set before Finish, which reports this value and replaces it only for END_SET.
    setPoint_ = from;
    Finish();
    return false;
  }
  if (lastSegment) {
    pos_.segment = 0;
    ++pos_.cycle;
  } else {
    ++pos_.segment;
  }
  // A new cycle also starts from the value the last one ended at; the profile's start value serves
  // only in Start.
  pos_.from = from;
  pos_.elapsed = 0;
  pos_.rampingBack = false;
  setPoint_ = PositionSetPoint(p, pos_);
  EmitSegment();
  return true;
}

void ProfileEngine::Finish() {
  state_ = PROFILE_DONE;
  held_ = false;
  std::string text = "Profile \"" + Shortened(profile_.name) + "\" done";
  switch (profile_.end) {
    case END_HOLD: text += ": the set value stays " + Temperature(setPoint_); break;
    // The engine only announces the stop; the caller learns of it from endAction in Status.
    case END_STOP: text += ": monitoring stops, the set value stays " + Temperature(setPoint_); break;
    case END_SET:
      setPoint_ = ProfileToCelsius(profile_, profile_.endValue);
      text += ": set value " + Temperature(setPoint_);
      break;
  }
  Emit(PROFILE_EVENT_DONE, text);
}

void ProfileEngine::Hold(double time) {
  // Time up to the key press is counted first. That may finish the run, so the state is checked
  // afterwards; Resume, Advance and Abort keep the same order.
  MoveTo(time);
  if (state_ != PROFILE_RUNNING && state_ != PROFILE_HELD) return;
  state_ = PROFILE_PAUSED;
  // Cleared directly, as SetHeld would set the state back to running and report a release.
  held_ = false;
  Emit(PROFILE_EVENT_PAUSED, "Profile paused by the operator at " + Temperature(setPoint_));
}

void ProfileEngine::Resume(double time) {
  // The state is still paused here, so the pause adds to the run time but not to the segment.
  MoveTo(time);
  if (state_ != PROFILE_PAUSED) return;
  state_ = PROFILE_RUNNING;
  Emit(PROFILE_EVENT_RESUMED, "Profile resumed at " + Temperature(setPoint_));
  // Applies holdback and any zero-length segments now, without waiting for the next reading.
  Account(0);
}

void ProfileEngine::Advance(double time) {
  MoveTo(time);
  if (state_ != PROFILE_RUNNING && state_ != PROFILE_HELD && state_ != PROFILE_PAUSED) return;
  const bool paused = state_ == PROFILE_PAUSED;
  // Emitted before the position moves, so the event carries the segment being left.
  Emit(PROFILE_EVENT_ADVANCED, "Profile advanced by the operator from segment " + std::to_string(pos_.segment + 1));
  // The next segment starts where the set value stands now; past the last
  // one the run is done, its set value where it stands.
  held_ = false;
  // Advancing a ramp from 100 to 200 °C at 150 starts the next segment from 150, not from 200.
  if (!NextSegment(setPoint_)) return;
  // A held run becomes running, and Account(0) may hold it again under the new segment's rules. A
  // paused run moves on but stays paused.
  state_ = paused ? PROFILE_PAUSED : PROFILE_RUNNING;
  held_ = false;
  if (!paused) Account(0);
}

void ProfileEngine::Abort(double time, const std::string &why) {
  MoveTo(time);
  // A run that MoveTo has just finished stays done and gets no abort event.
  if (state_ == PROFILE_DONE || state_ == PROFILE_ABORTED) return;
  state_ = PROFILE_ABORTED;
  held_ = false;
  Emit(PROFILE_EVENT_ABORTED, "Profile \"" + Shortened(profile_.name) + "\" aborted " + why + "; the set value stays " +
                                  Temperature(setPoint_));
}

ProfileStatus ProfileEngine::Status() const {
  ProfileStatus s;
  s.state = state_;
  s.setPoint = setPoint_;
  s.segment = pos_.segment;
  s.segmentCount = static_cast<int>(profile_.segments.size());
  s.cycle = pos_.cycle;
  s.cycles = profile_.cycles;
  s.type = profile_.segments.empty() ? SEGMENT_STEP : profile_.segments[static_cast<size_t>(pos_.segment)].type;
  s.rampingBack = pos_.rampingBack;
  s.endAction = profile_.end;
  // A run not started or already ended keeps both times left at zero.
  if (state_ == PROFILE_DONE || state_ == PROFILE_ABORTED || state_ == PROFILE_NOT_STARTED) return s;
  s.segmentLeft = SegmentTimeLeft(profile_, pos_);
  s.totalLeft = TimeLeft(profile_, pos_);
  return s;
}

std::vector<CurvePoint> ProfileEngine::PlannedCurve(size_t maxPoints) const {
  std::vector<CurvePoint> points;
  if (state_ == PROFILE_NOT_STARTED) return points;
  auto add = [&](double t, double v) {
    // Drops exact repeats, such as a row starting where the last ended; a step has the same time
    // but another value, so both its points stay.
    if (!points.empty() && points.back().time == t && points.back().setPoint == v) return;
    points.push_back({t, v});
  };
  add(lastTime_, setPoint_);
  if (state_ == PROFILE_DONE || state_ == PROFILE_ABORTED) return points;
  // Each row gives up to two points, so 4000 points allow 2000 rows; at least one row is asked
  // for.
  const auto rows = PlanAhead(profile_, pos_, lastTime_, std::max<size_t>(1, maxPoints / 2));
  for (const PlanRow &r : rows) {
    add(r.start, r.fromC);
    add(r.end, r.toC);
  }
  if (profile_.end == END_SET && profile_.cycles != 0 && !rows.empty())
    add(rows.back().end, ProfileToCelsius(profile_, profile_.endValue));
  return points;
}

std::vector<ProfileEvent> ProfileEngine::TakeEvents() {
  std::vector<ProfileEvent> out;
  // The swap empties the queue, so each event is handed out once.
  out.swap(events_);
  return out;
}
