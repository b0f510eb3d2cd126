// The local time and its offset from UTC where the C library has no
// tm_gmtoff (Windows), in time zones set through TZ.
#include "runtime/system/local_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

namespace {

const std::time_t kWinter = 1797426207;  // 2026-12-16 13:03:27 UTC
const std::time_t kSummer = 1782907200;  // 2026-07-01 12:00:00 UTC

TEST(LocalTimeWin32, TheOffsetFollowsTheZoneAndItsDaylightSavingTime) {
  struct Case {
    const char *tz;  // the C library's TZ form: name, hours west of UTC, summer name (US rules)
    std::time_t when;
    const char *iso;
  };
  const Case cases[] = {
      {"UTC0", kWinter, "2026-12-16T13:03:27+00:00"},
      {"EST5EDT", kWinter, "2026-12-16T08:03:27-05:00"},
      {"EST5EDT", kSummer, "2026-07-01T08:00:00-04:00"},
      {"IST-5:30", kWinter, "2026-12-16T18:33:27+05:30"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tz);
    _putenv_s("TZ", c.tz);
    _tzset();
    EXPECT_EQ(IsoLocalTime(c.when), c.iso);
  }
  _putenv_s("TZ", "");
  _tzset();
}

}  // namespace
