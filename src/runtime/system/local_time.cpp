/*
 * Turns an instant into fixed-layout text in local time. Each function asks LocalCalendarTime for
 * the calendar fields and returns an empty string when that fails; the two ISO forms also write
 * the offset from UTC.
 */
#include "runtime/system/local_time.h"

#include <cstdio>
#include <cstdlib>

// Whole numbers only: printf's "%d" never takes the locale's separators.
std::string IsoLocalTime(std::time_t t) {
  std::tm local{};
  long offset = 0;
  if (!LocalCalendarTime(t, &local, &offset)) return {};
  const char sign = offset < 0 ? '-' : '+';
  // The sign is kept apart because the hours alone can lose it: an offset of -1800 seconds gives
  // 30 minutes, written -00:30, and -12600 gives 210 minutes, written -03:30.
  const long minutes = std::labs(offset) / 60;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign,
                minutes / 60, minutes % 60);
  return text;
}

std::string IsoLocalTimeMillis(std::chrono::system_clock::time_point t) {
  // Whole seconds and the milliseconds after them, also before 1970.
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
  // Rounds down for negative values too, so that the milliseconds stay within 0 to 999: -1 ms
  // gives second -1 and 999 ms, and -1000 ms gives second -1 and 0 ms.
  const long long seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const int millis = static_cast<int>(ms - seconds * 1000);
  std::tm local{};
  long offset = 0;
  if (!LocalCalendarTime(static_cast<std::time_t>(seconds), &local, &offset)) return {};
  const char sign = offset < 0 ? '-' : '+';
  const long minutes = std::labs(offset) / 60;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis, sign,
                minutes / 60, minutes % 60);
  return text;
}

std::string FileNameLocalTime(std::time_t t) {
  std::tm local{};
  long offset = 0;
  if (!LocalCalendarTime(t, &local, &offset)) return {};
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string ClockLocalTime(std::time_t t) {
  std::tm local{};
  long offset = 0;
  if (!LocalCalendarTime(t, &local, &offset)) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}
