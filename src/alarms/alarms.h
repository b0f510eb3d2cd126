// The program's alarms: one set of rules (alarms/alarm_rules.h) fed from the
// reading flow and from monitoring's and the profile's happenings, in the
// window and on the command line alike, and the outputs of each event.
//
// Each alarm raised (and each one told again, at most every
// kAlarmRenotifySeconds while not acknowledged) goes to:
//   - the event history, at the alarm's level (a reached set point lights
//     the DONE light); clearing and acknowledging are logged too;
//   - the alarm sound, when the [Alarms] settings have it on;
//   - the command of the settings, when there is one: started without a
//     shell, the event's JSON (AlarmEventJson) on its standard input, never
//     waited for on the caller's thread; a failure is told to the history
//     (or, on the command line, standard error);
//   - every alarm consumer (below), for every event: raised, told again,
//     cleared, acknowledged.
//
// Threads: everything here is called on the user-interface thread (readings
// are handed out there); the state is guarded all the same, so a consumer
// may ask ActiveAlarms from anywhere.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "alarms/alarm_event.h"
#include "alarms/alarm_rules.h"
#include "controller/reading.h"
#include "profiles/profile_engine.h"

// ---- Consumers -------------------------------------------------------------
// A consumer gets every alarm event, on the thread that caused it (the
// user-interface thread), after the history, the sound and the command have
// had theirs. It must not block: one that talks to the network hands the
// event to its own thread. AlarmEventJson gives the event as JSON.
using AlarmConsumer = std::function<void(const AlarmEvent &event)>;
// Adds a consumer after those added before; returns its id (above 0).
int AddAlarmConsumer(AlarmConsumer consumer);
// Removes it; nothing when there is no such id.
void RemoveAlarmConsumer(int id);
void RemoveAllAlarmConsumers();

// ---- Where the outputs go ------------------------------------------------------
struct AlarmOutputs {
  bool history = true;  // the window's history (the command line has none)
  bool sound = true;    // the window's alarm sound
  bool command = true;  // the command hook of the settings
  // A command that could not be run or failed: one line (by default a
  // warning in the history).
  std::function<void(const std::string &line)> commandFailed;
};

// Starts the rules afresh with the settings of CurrentAlarmSettings().
void StartAlarms(AlarmOutputs outputs);
// Forgets every alarm (no events); consumers stay.
void StopAlarms();
// As at process start: no rules, no consumers, the default settings.
void ResetAlarms();

// The [Alarms] settings in force; new ones apply at once (an alarm whose
// rule is now off is cleared).
AlarmSettings CurrentAlarmSettings();
void ApplyAlarmSettings(const AlarmSettings &settings);

// ---- What the rules are fed --------------------------------------------------------
void AlarmsOnReading(const Reading &reading);
// A poll that did not read the controller; `time` on the readings' clock.
void AlarmsOnPollFailed(double time);
// Monitoring ended: by a serial error or a failed poll (`serialError`, with
// the error's text), or by STOP.
void AlarmsOnMonitoringEnded(bool serialError, const std::string &cause, double time);
void AlarmsOnProfile(AlarmProfileHappening happening, const std::string &text, double time);
// An event of a profile run (profiles/profile_engine.h), on the run's clock:
// started, held, released, done and aborted matter; the rest is ignored.
void AlarmsOnProfileEvent(const ProfileEvent &event);
// Time passing without readings (the desktop's timer): telling again, a
// profile held too long.
void AlarmsTick(double time);
// The operator's Acknowledge of every active alarm.
void AcknowledgeAlarms();

std::vector<ActiveAlarm> ActiveAlarms();

// Waits until every alarm command started has ended, at most `seconds`
// (the command line before it exits). True when none is left.
bool WaitForAlarmCommands(double seconds);

// Where the alarm sound lies (beside the executable).
#define ALARM_SOUND "Alarm.wav"
