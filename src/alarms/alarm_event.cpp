#include "alarms/alarm_event.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "history/histbuf.h"
#include "runtime/system/local_time.h"
#include "setpoint/units.h"

const char *AlarmKindName(AlarmKind kind) {
  switch (kind) {
    case ALARM_DEVIATION: return "deviation";
    case ALARM_HIGH: return "high";
    case ALARM_LOW: return "low";
    case ALARM_RATE: return "rate";
    case ALARM_REACHED: return "reached";
    case ALARM_LINK_LOST: return "link-lost";
    case ALARM_PROFILE_HELD: return "profile-held";
    case ALARM_PROFILE_DONE: return "profile-done";
    case ALARM_PROFILE_ABORTED: return "profile-aborted";
    case ALARM_KIND_COUNT: break;
  }
  return "";
}

const char *AlarmChangeName(AlarmChange change) {
  switch (change) {
    case ALARM_RAISED: return "raised";
    case ALARM_RENOTIFIED: return "renotified";
    case ALARM_CLEARED: return "cleared";
    case ALARM_ACKNOWLEDGED: return "acknowledged";
  }
  return "";
}

const char *AlarmLevelName(int level) {
  switch (level) {
    case LOG_DONE: return "DONE";
    case LOG_INFO: return "INFO";
    case LOG_WARN: return "WARN";
    case LOG_ERROR: return "ERROR";
    default: return "STAT";
  }
}

namespace {

// "2026-12-17T20:41:03.125+01:00"; "" when the local time is unknown.
std::string IsoMillis(std::chrono::system_clock::time_point wall) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(wall.time_since_epoch()).count();
  const long long secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  const int millis = static_cast<int>(ms - secs * 1000);
  std::tm local{};
  long offset = 0;
  if (!LocalCalendarTime(static_cast<std::time_t>(secs), &local, &offset)) return "";
  const char sign = offset < 0 ? '-' : '+';
  const long off = std::labs(offset) / 60;
  // Digits only: the C library's locale has no say in %d.
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis, sign, off / 60,
                off % 60);
  return text;
}

// A value in the display unit, rounded to its precision: 301.2, not the
// float's 301.20001220703125.
double Shown(float celsiusValue, unsigned char celsius, int oneDecimal) {
  const double scale = oneDecimal ? 10.0 : 1.0;
  return std::round(CelsiusToDisplay(celsiusValue, celsius) * scale) / scale;
}

}  // namespace

std::string AlarmEventJson(const AlarmEvent &e) {
  nlohmann::ordered_json j;
  j["kind"] = AlarmKindName(e.kind);
  j["event"] = AlarmChangeName(e.change);
  j["level"] = AlarmLevelName(e.level);
  j["message"] = e.message;
  j["time"] = IsoMillis(e.wallTime);
  if (e.hasValues) {
    j["sv"] = Shown(e.setValue, e.celsius, e.oneDecimal);
    j["pv"] = Shown(e.processValue, e.celsius, e.oneDecimal);
    j["unit"] = e.celsius ? "C" : "F";
  } else {
    j["sv"] = nullptr;
    j["pv"] = nullptr;
    j["unit"] = nullptr;
  }
  // Texts from the controller or a file may hold bytes that are no UTF-8:
  // replaced, never an exception.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string AlarmEventText(const AlarmEvent &e) {
  switch (e.change) {
    // The set point's notice is its own text; everything else says it is an
    // alarm (a profile's end also has a line of its own).
    case ALARM_RAISED: return e.kind == ALARM_REACHED ? e.message : "ALARM: " + e.message;
    case ALARM_RENOTIFIED: return "ALARM still active: " + e.message;
    case ALARM_CLEARED: return "Alarm cleared: " + e.message;
    case ALARM_ACKNOWLEDGED: return "Alarm acknowledged: " + e.message;
  }
  return e.message;
}
