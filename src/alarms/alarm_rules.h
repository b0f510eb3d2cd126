// The alarm rules: a pure, clock-driven object fed the readings of the
// controller (one a poll, values in °C) and what happens around them (a poll
// that failed, monitoring ended by a serial error, a profile's events, the
// operator's Acknowledge), that says which alarms are raised, told again,
// cleared or acknowledged. It does no input or output and reads no clock:
// every time comes with its input, so tests run it on a virtual clock.
//
// Temperatures of the settings carry their unit (an operator sets a band of
// 4 °F as 4 °F); bands and rates are differences, so 4 °F is 2.2 °C.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "alarms/alarm_event.h"
#include "controller/reading.h"

// A temperature, or a difference of two, in its own unit.
struct AlarmTemperature {
  double value = 0;
  bool celsius = true;
  // As a temperature / as a difference, in °C.
  double Celsius() const;
  double CelsiusDifference() const;
  bool operator==(const AlarmTemperature &) const = default;
};

struct AlarmSettings {
  bool deviationOn = false;
  AlarmTemperature deviationBand{10, true};
  double deviationSeconds = 60;

  bool highOn = false;
  AlarmTemperature highLimit{450, true};
  bool lowOn = false;
  AlarmTemperature lowLimit{25, true};

  bool rateOn = false;
  AlarmTemperature ratePerMinute{10, true};  // a difference a minute

  bool reachedOn = true;
  // Unset: 2 °C while the display shows °C, 4 °F while it shows °F.
  std::optional<AlarmTemperature> reachedBand;
  double reachedSeconds = 60;

  bool linkLostOn = true;
  int linkLostPolls = 3;  // failed polls in a row (a run that waits for its controller)

  bool profileHeldOn = false;
  double profileHeldSeconds = 600;
  bool profileDoneOn = false;
  bool profileAbortedOn = false;

  bool sound = true;
  // The program and its arguments run at each alarm raised (and told again),
  // the alarm's JSON on its standard input; empty: none. Never a shell.
  std::vector<std::string> command;

  bool operator==(const AlarmSettings &) const = default;
};

// Unacknowledged alarms are told again at most this often.
constexpr double kAlarmRenotifySeconds = 300;
// A limit alarm clears once PV is back inside by this much (°C), so that
// noise at the limit does not raise it every other poll.
constexpr double kAlarmLimitDeadbandCelsius = 0.5;
// The rate is PV's change over the last minute of readings, measured once
// they span this many seconds (a rate from two noisy readings a second
// apart would be mostly noise).
constexpr double kAlarmRateWindowSeconds = 60;
constexpr double kAlarmRateMinimumSpan = 10;
// A set value that moves by more than this (°C) is a new set value.
constexpr double kAlarmSetValueChange = 0.05;

struct ActiveAlarm {
  AlarmKind kind = ALARM_DEVIATION;
  int level = 0;
  std::string message;
  double raisedAt = 0;
  bool acknowledged = false;
};

// Profile happenings the rules watch (of profiles/profile_engine.h events).
enum AlarmProfileHappening {
  ALARM_PROFILE_STARTED,
  ALARM_PROFILE_HELD_NOW,
  ALARM_PROFILE_RELEASED,
  ALARM_PROFILE_FINISHED,
  ALARM_PROFILE_ABORTED_NOW,
};

class AlarmRules {
 public:
  explicit AlarmRules(AlarmSettings settings = {});

  const AlarmSettings &Settings() const { return settings_; }
  // New settings: alarms whose rule is now off are cleared.
  std::vector<AlarmEvent> SetSettings(const AlarmSettings &settings, double time,
                                      std::chrono::system_clock::time_point wall);

  // Each returns the events it caused, oldest first.
  std::vector<AlarmEvent> OnReading(const Reading &reading);
  std::vector<AlarmEvent> OnPollFailed(double time, std::chrono::system_clock::time_point wall);
  // Monitoring ended; `serialError`: by a failure of the line or the
  // controller (not by STOP). The alarms about PV (deviation, limits, rate)
  // clear: nothing watches PV any more.
  std::vector<AlarmEvent> OnMonitoringEnded(bool serialError, double time,
                                            std::chrono::system_clock::time_point wall,
                                            const std::string &cause = "");
  std::vector<AlarmEvent> OnProfile(AlarmProfileHappening happening, double time,
                                    std::chrono::system_clock::time_point wall, const std::string &text = "");
  // Time passing with no reading (held profiles, telling again).
  std::vector<AlarmEvent> Tick(double time, std::chrono::system_clock::time_point wall);
  // The operator acknowledges every active alarm. Notices (reached, profile
  // done, profile aborted) leave the list; the others stay until cleared,
  // told no more.
  std::vector<AlarmEvent> Acknowledge(double time, std::chrono::system_clock::time_point wall);

  std::vector<ActiveAlarm> Active() const;
  bool IsActive(AlarmKind kind) const { return state_[kind].active; }
  // The latest time any input brought.
  double LastTime() const { return lastTime_; }

 private:
  struct KindState {
    bool active = false;
    bool acknowledged = false;
    double raisedAt = 0;
    double lastTold = 0;
    std::string message;
  };
  struct Sample {
    double time;
    double pv;
  };

  void Raise(AlarmKind kind, const std::string &message, double time, std::chrono::system_clock::time_point wall,
             std::vector<AlarmEvent> *out);
  void Clear(AlarmKind kind, double time, std::chrono::system_clock::time_point wall, std::vector<AlarmEvent> *out);
  void Renotify(double time, std::chrono::system_clock::time_point wall, std::vector<AlarmEvent> *out);
  void CheckHeld(double time, std::chrono::system_clock::time_point wall, std::vector<AlarmEvent> *out);
  AlarmEvent Event(AlarmKind kind, AlarmChange change, const std::string &message, double time,
                   std::chrono::system_clock::time_point wall) const;
  std::string Temperature(double celsius) const;
  std::string Difference(double celsius) const;
  bool IsOn(AlarmKind kind) const;

  AlarmSettings settings_;
  double lastTime_ = 0;
  KindState state_[ALARM_KIND_COUNT];
  // The last reading.
  bool haveReading_ = false;
  Reading last_;
  // Deviation: armed once PV was inside the band after the set value changed.
  bool deviationArmed_ = false;
  std::optional<double> outsideSince_;
  // Reached: told once a set value.
  std::optional<double> insideSince_;
  bool reachedTold_ = false;
  // Rate.
  std::vector<Sample> samples_;
  // Link.
  int failedPolls_ = 0;
  // Profile.
  std::optional<double> heldSince_;
};

// The level of an alarm of this kind: LOG_DONE for the notices, LOG_WARN or
// LOG_ERROR for the others.
int AlarmLevel(AlarmKind kind);
// Notices are shown and logged once; they are never told again.
bool AlarmIsNotice(AlarmKind kind);
