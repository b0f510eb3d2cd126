// One alarm event: an alarm raised, told again, cleared or acknowledged.
// What every output of the alarms receives (the history, the alarm sound,
// the command hook, the command line's lines on standard error, and the
// consumers added with AddAlarmConsumer: publishing, desktop notices).
#pragma once

#include <chrono>
#include <string>

enum AlarmKind {
  ALARM_DEVIATION,         // |PV - SV| above a band for a while, once PV had been inside it
  ALARM_HIGH,              // PV above the high limit
  ALARM_LOW,               // PV below the low limit
  ALARM_RATE,              // PV rising or falling faster than allowed
  ALARM_REACHED,           // PV within a band of SV for a while: a notice
  ALARM_LINK_LOST,         // monitoring ended by a serial error, or polls failed in a row
  ALARM_PROFILE_HELD,      // a profile held by holdback for too long
  ALARM_PROFILE_DONE,      // a notice
  ALARM_PROFILE_ABORTED,
  ALARM_KIND_COUNT,
};

enum AlarmChange {
  ALARM_RAISED,
  ALARM_RENOTIFIED,  // still active and not acknowledged: told again
  ALARM_CLEARED,     // its condition is over
  ALARM_ACKNOWLEDGED,
};

struct AlarmEvent {
  AlarmKind kind = ALARM_DEVIATION;
  AlarmChange change = ALARM_RAISED;
  int level = 0;        // of history/histbuf.h: LOG_DONE, LOG_WARN, LOG_ERROR
  std::string message;  // one line, e.g. "PV above the high limit 300.0 °C: 301.2 °C"
  double time = 0;      // the program's clock (Timer(), seconds)
  std::chrono::system_clock::time_point wallTime{};
  // The last reading's values in °C, and its display unit (nonzero °C) and
  // precision; hasValues is false before the first reading.
  bool hasValues = false;
  float setValue = 0, processValue = 0;
  unsigned char celsius = 1;
  int oneDecimal = 1;
};

// "deviation", "high", "low", "rate", "reached", "link-lost",
// "profile-held", "profile-done", "profile-aborted".
const char *AlarmKindName(AlarmKind kind);
// "raised", "renotified", "cleared", "acknowledged".
const char *AlarmChangeName(AlarmChange change);
// "DONE", "WARN", "ERROR" (the history's words, without padding).
const char *AlarmLevelName(int level);

// The event as one JSON object on one line, for programs:
//   {"kind":"high","event":"raised","level":"ERROR","message":"...",
//    "time":"2026-12-17T20:41:03.125+01:00","sv":150.0,"pv":301.2,"unit":"C"}
// time: the wall clock, ISO 8601 with milliseconds and the offset from UTC;
// sv and pv in the display unit at its precision (null before the first
// reading); numbers always with a point, whatever the locale.
std::string AlarmEventJson(const AlarmEvent &event);

// The event as one line for people (the history, standard error):
// "ALARM: PV above the high limit 300.0 °C: 301.2 °C",
// "ALARM still active: ..." (told again), "Alarm cleared: ...",
// "Alarm acknowledged: ...", and "Set point reached" for that notice.
std::string AlarmEventText(const AlarmEvent &event);
