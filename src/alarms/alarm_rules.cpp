/*
 * Turns readings, failed polls, profile happenings and passing time into lists of alarm events.
 * The input methods judge the newest input against a few stored start times, then call Raise or
 * Clear, which keep one KindState per kind and add an event just when that state changes.
 * CheckHeld and Renotify cover what depends on time alone: a hold that lasts too long, and active
 * alarms due to be told again. OnReading stores the reading before it builds any message, because
 * Temperature, Difference and Event take unit, precision and values from last_.
 */
#include "alarms/alarm_rules.h"

#include <algorithm>
#include <cmath>

#include "history/histbuf.h"
#include "runtime/system/numbers.h"
#include "setpoint/units.h"

double AlarmTemperature::Celsius() const { return celsius ? value : (value - 32.0) / 1.8; }
// The offset of 32 cancels out between two temperatures, so only the scale counts: 18 °F is a band
// of 10 °C, while 18 °F as a temperature is -7.8 °C.
double AlarmTemperature::CelsiusDifference() const { return celsius ? value : value / 1.8; }

int AlarmLevel(AlarmKind kind) {
  switch (kind) {
    case ALARM_REACHED:
    case ALARM_PROFILE_DONE: return LOG_DONE;
    case ALARM_HIGH:
    case ALARM_LOW:
    case ALARM_LINK_LOST:
    case ALARM_PROFILE_ABORTED: return LOG_ERROR;
    default: return LOG_WARN;
  }
}

// Being a notice is separate from the level: an aborted profile is told once like the others here,
// yet AlarmLevel gives it LOG_ERROR.
bool AlarmIsNotice(AlarmKind kind) {
  return kind == ALARM_REACHED || kind == ALARM_PROFILE_DONE || kind == ALARM_PROFILE_ABORTED;
}

AlarmRules::AlarmRules(AlarmSettings settings) : settings_(std::move(settings)) {}

bool AlarmRules::IsOn(AlarmKind kind) const {
  const AlarmSettings &s = settings_;
  switch (kind) {
    case ALARM_DEVIATION: return s.deviationOn;
    case ALARM_HIGH: return s.highOn;
    case ALARM_LOW: return s.lowOn;
    case ALARM_RATE: return s.rateOn;
    case ALARM_REACHED: return s.reachedOn;
    case ALARM_LINK_LOST: return s.linkLostOn;
    case ALARM_PROFILE_HELD: return s.profileHeldOn;
    case ALARM_PROFILE_DONE: return s.profileDoneOn;
    case ALARM_PROFILE_ABORTED: return s.profileAbortedOn;
    case ALARM_KIND_COUNT: break;
  }
  return false;
}

// Before the first reading the display's unit is not known, so the text falls back to °C with one
// decimal.
std::string AlarmRules::Temperature(double celsius) const {
  const unsigned char unit = haveReading_ ? last_.celsius : 1;
  const int decimals = haveReading_ && !last_.oneDecimal ? 0 : 1;
  return FormatFixed(CelsiusToDisplay(static_cast<float>(celsius), unit), decimals) + (unit ? " °C" : " °F");
}

std::string AlarmRules::Difference(double celsius) const {
  const unsigned char unit = haveReading_ ? last_.celsius : 1;
  const int decimals = haveReading_ && !last_.oneDecimal ? 0 : 1;
  return FormatFixed(unit ? celsius : celsius * 1.8, decimals) + (unit ? " °C" : " °F");
}

// The values are those of the last reading, not of the moment the alarm was raised. A cleared or
// repeated alarm therefore carries its old message beside newer sv and pv.
AlarmEvent AlarmRules::Event(AlarmKind kind, AlarmChange change, const std::string &message, double time,
                             std::chrono::system_clock::time_point wall) const {
  AlarmEvent e;
  e.kind = kind;
  e.change = change;
  e.level = AlarmLevel(kind);
  e.message = message;
  e.time = time;
  e.wallTime = wall;
  if (haveReading_) {
    e.hasValues = true;
    e.setValue = last_.setValue;
    e.processValue = last_.processValue;
    e.celsius = last_.celsius;
    e.oneDecimal = last_.oneDecimal;
  }
  return e;
}

void AlarmRules::Raise(AlarmKind kind, const std::string &message, double time,
                       std::chrono::system_clock::time_point wall, std::vector<AlarmEvent> *out) {
  KindState &k = state_[kind];
  lastTime_ = std::max(lastTime_, time);
  // Callers may call this on every input while a condition lasts: an active alarm keeps its first
  // message and time, even once acknowledged. Apart from notices, which Acknowledge ends, it takes
  // a Clear before the kind can be raised again.
  if (k.active || !IsOn(kind)) return;
  k.active = true;
  k.acknowledged = false;
  k.raisedAt = k.lastTold = time;
  k.message = message;
  out->push_back(Event(kind, ALARM_RAISED, message, time, wall));
}

// Does not ask IsOn, which lets SetSettings end an alarm whose rule has just been switched off.
// The event repeats the message stored by Raise.
void AlarmRules::Clear(AlarmKind kind, double time, std::chrono::system_clock::time_point wall,
                       std::vector<AlarmEvent> *out) {
  KindState &k = state_[kind];
  if (!k.active) return;
  k.active = false;
  out->push_back(Event(kind, ALARM_CLEARED, k.message, time, wall));
}

void AlarmRules::Renotify(double time, std::chrono::system_clock::time_point wall, std::vector<AlarmEvent> *out) {
  for (int i = 0; i < ALARM_KIND_COUNT; ++i) {
    KindState &k = state_[i];
    const auto kind = static_cast<AlarmKind>(i);
    if (!k.active || k.acknowledged || AlarmIsNotice(kind)) continue;
    // Counts from the last telling, not from the raise: raised at 100 s, an alarm is due from 400
    // s, and if the next call comes at 430 s it is due again from 730 s.
    if (time - k.lastTold < kAlarmRenotifySeconds) continue;
    k.lastTold = time;
    out->push_back(Event(kind, ALARM_RENOTIFIED, k.message, time, wall));
  }
}

void AlarmRules::CheckHeld(double time, std::chrono::system_clock::time_point wall, std::vector<AlarmEvent> *out) {
  // heldSince_ stays set after the alarm is raised, and Raise ignores the repeats. It also runs
  // while the rule is off, so switching the rule on during a long hold raises the alarm at the
  // next check.
  if (!heldSince_ || time - *heldSince_ < settings_.profileHeldSeconds) return;
  Raise(ALARM_PROFILE_HELD,
        "Profile held by holdback for more than " + FormatFixed(settings_.profileHeldSeconds / 60.0, 1) + " min",
        time, wall, out);
}

std::vector<AlarmEvent> AlarmRules::SetSettings(const AlarmSettings &settings, double time,
                                                std::chrono::system_clock::time_point wall) {
  // The settings must be replaced before the loop, since IsOn reads them. Nothing is raised here:
  // a rule switched on or a moved limit takes effect with the next input.
  settings_ = settings;
  std::vector<AlarmEvent> out;
  for (int i = 0; i < ALARM_KIND_COUNT; ++i)
    if (!IsOn(static_cast<AlarmKind>(i))) Clear(static_cast<AlarmKind>(i), time, wall, &out);
  return out;
}

std::vector<AlarmEvent> AlarmRules::OnReading(const Reading &r) {
  std::vector<AlarmEvent> out;
  const auto wall = r.wallTime;
  const double t = r.time;
  lastTime_ = std::max(lastTime_, t);
  const double sv = r.setValue, pv = r.processValue;
  // A new set value, or a new monitoring run, starts the set-value rules
  // afresh: a heat-up towards it is no deviation, and its arrival is news.
  const bool newRun = !haveReading_ || r.run != last_.run;
  // Has to be worked out before last_ is overwritten below, as it compares this reading with the
  // previous one.
  const bool newSetValue = haveReading_ && std::fabs(sv - last_.setValue) > kAlarmSetValueChange;
  haveReading_ = true;
  last_ = r;

  // One good reading proves the link works, so the count of failures in a row starts again and a
  // lost link is over.
  failedPolls_ = 0;
  Clear(ALARM_LINK_LOST, t, wall, &out);

  if (newRun || newSetValue) {
    deviationArmed_ = false;
    outsideSince_.reset();
    insideSince_.reset();
    reachedTold_ = false;
    Clear(ALARM_DEVIATION, t, wall, &out);
    Clear(ALARM_REACHED, t, wall, &out);
  }

  // Limits.
  const double high = settings_.highLimit.Celsius(), low = settings_.lowLimit.Celsius();
  // Between the two thresholds neither branch runs and the alarm keeps its state. With a limit of
  // 300 °C, 300.1 raises it, 299.7 changes nothing and 299.5 clears it.
  if (pv > high)
    Raise(ALARM_HIGH, "PV above the high limit " + Temperature(high) + ": " + Temperature(pv), t, wall, &out);
  else if (pv <= high - kAlarmLimitDeadbandCelsius)
    Clear(ALARM_HIGH, t, wall, &out);
  // The mirror image of the high limit: with 25 °C, a PV below 25 raises the alarm and one of 25.5
  // or more clears it.
  if (pv < low)
    Raise(ALARM_LOW, "PV below the low limit " + Temperature(low) + ": " + Temperature(pv), t, wall, &out);
  else if (pv >= low + kAlarmLimitDeadbandCelsius)
    Clear(ALARM_LOW, t, wall, &out);

  // The rules of a monitoring run; a reading outside one (the start-up
  // query) stands alone.
  if (r.run != 0) {
    const double deviation = std::fabs(pv - sv);
    const double devBand = settings_.deviationBand.CelsiusDifference();
    // Until PV has been inside the band once, being outside it is ignored. Once armed, the rule
    // stays armed until the set value or the run changes or monitoring ends.
    if (!deviationArmed_) {
      deviationArmed_ = deviation <= devBand;
    } else if (deviation > devBand) {
      // Measures one unbroken stay outside the band. With 60 s, a PV first outside at 100 s raises
      // the alarm at the first reading from 160 s on; a single reading inside resets the start.
      if (!outsideSince_) outsideSince_ = t;
      if (t - *outsideSince_ >= settings_.deviationSeconds)
        Raise(ALARM_DEVIATION,
              "PV " + Difference(deviation) + " away from the set value " + Temperature(sv) + " (band " +
                  Difference(devBand) + ")",
              t, wall, &out);
    } else {
      outsideSince_.reset();
      Clear(ALARM_DEVIATION, t, wall, &out);
    }

    // Without a band of its own, the rule follows the unit of this reading: 4 °F is 2.2 °C as a
    // difference.
    const double reachBand = settings_.reachedBand ? settings_.reachedBand->CelsiusDifference()
                                                   : (r.celsius ? 2.0 : 4.0 / 1.8);
    if (deviation <= reachBand) {
      if (!insideSince_) insideSince_ = t;
      // reachedTold_ is set even when the rule is off and Raise adds nothing, so switching the
      // rule on later does not announce a set value reached long before. Leaving the band restarts
      // the wait but does not reset this flag.
      if (!reachedTold_ && t - *insideSince_ >= settings_.reachedSeconds) {
        reachedTold_ = true;
        Raise(ALARM_REACHED, "Set point reached", t, wall, &out);
      }
    } else {
      insideSince_.reset();
    }

    // Samples later than t can only come from a clock that went back; keeping them would give a
    // negative span. A sample exactly 60 s old stays in.
    std::erase_if(samples_, [&](const Sample &s) { return s.time < t - kAlarmRateWindowSeconds || s.time > t; });
    samples_.push_back({t, pv});
    const double span = t - samples_.front().time;
    // Compares with the oldest sample kept: from 200 to 209 °C in 45 s is 9 * 60 / 45 = 12 °C a
    // minute, above a limit of 10. With a shorter span than the minimum the alarm is neither
    // raised nor cleared.
    if (span >= kAlarmRateMinimumSpan) {
      const double rate = (pv - samples_.front().pv) * 60.0 / span;
      const double allowed = settings_.ratePerMinute.CelsiusDifference();
      if (std::fabs(rate) > allowed)
        Raise(ALARM_RATE,
              std::string("PV ") + (rate > 0 ? "rising" : "falling") + " at " + Difference(std::fabs(rate)) +
                  "/min (limit " + Difference(allowed) + "/min)",
              t, wall, &out);
      else
        Clear(ALARM_RATE, t, wall, &out);
    }
  }
  // An alarm raised earlier in this call has lastTold equal to t, so Renotify does not tell it a
  // second time.
  CheckHeld(t, wall, &out);
  Renotify(t, wall, &out);
  return out;
}

std::vector<AlarmEvent> AlarmRules::OnPollFailed(double time, std::chrono::system_clock::time_point wall) {
  std::vector<AlarmEvent> out;
  lastTime_ = std::max(lastTime_, time);
  ++failedPolls_;
  // With a setting of 3, the third failure raises the alarm. Later failures still get here, but
  // Raise drops them, so the message keeps the count it was raised with.
  if (failedPolls_ >= settings_.linkLostPolls)
    Raise(ALARM_LINK_LOST,
          "Link to the controller lost: " + std::to_string(failedPolls_) + " polls in a row failed", time, wall,
          &out);
  CheckHeld(time, wall, &out);
  Renotify(time, wall, &out);
  return out;
}

std::vector<AlarmEvent> AlarmRules::OnMonitoringEnded(bool serialError, double time,
                                                      std::chrono::system_clock::time_point wall,
                                                      const std::string &cause) {
  std::vector<AlarmEvent> out;
  lastTime_ = std::max(lastTime_, time);
  // An ordinary stop neither raises nor clears the lost link; that alarm ends with the next
  // reading, or when its rule is switched off.
  if (serialError)
    Raise(ALARM_LINK_LOST,
          "Link to the controller lost: " + (cause.empty() ? std::string("monitoring stopped") : cause), time, wall,
          &out);
  // Nothing reads PV any more: what it was doing is no longer known, and an
  // alarm about it would be told again for nothing.
  for (AlarmKind kind : {ALARM_DEVIATION, ALARM_HIGH, ALARM_LOW, ALARM_RATE}) Clear(kind, time, wall, &out);
  // The next run starts its rules afresh.
  samples_.clear();
  outsideSince_.reset();
  insideSince_.reset();
  deviationArmed_ = false;
  Renotify(time, wall, &out);
  return out;
}

std::vector<AlarmEvent> AlarmRules::OnProfile(AlarmProfileHappening happening, double time,
                                              std::chrono::system_clock::time_point wall, const std::string &text) {
  std::vector<AlarmEvent> out;
  lastTime_ = std::max(lastTime_, time);
  switch (happening) {
    case ALARM_PROFILE_STARTED:
      // Notices of an earlier profile must be cleared here: while one is still active, Raise would
      // swallow the same notice from the new profile.
      heldSince_.reset();
      Clear(ALARM_PROFILE_HELD, time, wall, &out);
      Clear(ALARM_PROFILE_DONE, time, wall, &out);
      Clear(ALARM_PROFILE_ABORTED, time, wall, &out);
      break;
    case ALARM_PROFILE_HELD_NOW:
      // A repeated report of the same hold must not move its start, or the time limit would never
      // be reached.
      if (!heldSince_) heldSince_ = time;
      break;
    case ALARM_PROFILE_RELEASED:
      heldSince_.reset();
      Clear(ALARM_PROFILE_HELD, time, wall, &out);
      break;
    case ALARM_PROFILE_FINISHED:
      heldSince_.reset();
      Clear(ALARM_PROFILE_HELD, time, wall, &out);
      Raise(ALARM_PROFILE_DONE, text.empty() ? "Profile done" : text, time, wall, &out);
      break;
    case ALARM_PROFILE_ABORTED_NOW:
      heldSince_.reset();
      Clear(ALARM_PROFILE_HELD, time, wall, &out);
      Raise(ALARM_PROFILE_ABORTED, text.empty() ? "Profile aborted" : text, time, wall, &out);
      break;
  }
  // Matters for a hold limit of 0 s, where the alarm is raised by the very event that reports the
  // hold.
  CheckHeld(time, wall, &out);
  return out;
}

std::vector<AlarmEvent> AlarmRules::Tick(double time, std::chrono::system_clock::time_point wall) {
  std::vector<AlarmEvent> out;
  lastTime_ = std::max(lastTime_, time);
  CheckHeld(time, wall, &out);
  Renotify(time, wall, &out);
  return out;
}

std::vector<AlarmEvent> AlarmRules::Acknowledge(double time, std::chrono::system_clock::time_point wall) {
  std::vector<AlarmEvent> out;
  for (int i = 0; i < ALARM_KIND_COUNT; ++i) {
    KindState &k = state_[i];
    const auto kind = static_cast<AlarmKind>(i);
    if (!k.active || k.acknowledged) continue;
    k.acknowledged = true;
    // A notice has no condition that could end, so acknowledging it is its end: no cleared event
    // follows, and the kind can be raised again.
    if (AlarmIsNotice(kind)) k.active = false;
    out.push_back(Event(kind, ALARM_ACKNOWLEDGED, k.message, time, wall));
  }
  return out;
}

// The list follows the order of AlarmKind, not the order in which the alarms were raised.
std::vector<ActiveAlarm> AlarmRules::Active() const {
  std::vector<ActiveAlarm> list;
  for (int i = 0; i < ALARM_KIND_COUNT; ++i) {
    const KindState &k = state_[i];
    if (!k.active) continue;
    const auto kind = static_cast<AlarmKind>(i);
    list.push_back({kind, AlarmLevel(kind), k.message, k.raisedAt, k.acknowledged});
  }
  return list;
}
