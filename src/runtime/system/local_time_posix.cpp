#include "runtime/system/local_time.h"

bool LocalCalendarTime(std::time_t t, std::tm *local, long *utcOffsetSeconds) {
  if (!localtime_r(&t, local)) return false;
  *utcOffsetSeconds = local->tm_gmtoff;
  return true;
}
