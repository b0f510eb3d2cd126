#include "runtime/system/local_time.h"

#include <time.h>
#include <windows.h>

bool LocalCalendarTime(std::time_t t, std::tm *local, long *utcOffsetSeconds) {
  // The C library of Windows has no tm_gmtoff: the offset is the difference
  // of the local and the UTC calendar times of the same instant, read as if
  // both were UTC (daylight saving time included).
  std::tm utc{};
  if (localtime_s(local, &t) != 0 || gmtime_s(&utc, &t) != 0) return false;
  std::tm localAsUtc = *local;
  localAsUtc.tm_isdst = 0;
  utc.tm_isdst = 0;
  const std::time_t a = _mkgmtime(&localAsUtc);
  const std::time_t b = _mkgmtime(&utc);
  if (a == static_cast<std::time_t>(-1) || b == static_cast<std::time_t>(-1)) return false;
  *utcOffsetSeconds = static_cast<long>(a - b);
  return true;
}

char DesktopDecimalSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) < 2) return '.';
  return separator[0] < 0x80 && separator[1] == L'\0' ? static_cast<char>(separator[0]) : '.';
}
