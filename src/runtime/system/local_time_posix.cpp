#include "runtime/system/local_time.h"

#include <langinfo.h>
#include <locale.h>

bool LocalCalendarTime(std::time_t t, std::tm *local, long *utcOffsetSeconds) {
  if (!localtime_r(&t, local)) return false;
  *utcOffsetSeconds = local->tm_gmtoff;
  return true;
}

char DesktopDecimalSeparator() {
  // The user's locale is read afresh rather than taken from the C library's
  // current one, which the program keeps at "C" for its own numbers.
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return '.';
  const char *radix = nl_langinfo_l(RADIXCHAR, user);
  const char separator = radix && radix[0] != '\0' && radix[1] == '\0' ? radix[0] : '.';
  freelocale(user);
  return separator;
}
