// The rows of a data recording, byte for byte: time zones (the offset is part
// of every time stamp), units and precisions, and a comma-decimal locale that
// must change nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <utility>

#include "recording/record_format.h"
#include "runtime/system/local_time.h"

namespace {

const std::time_t kWinter = 1797426207;  // 2026-12-16 13:03:27 UTC
const std::time_t kSummer = 1782907200;  // 2026-07-01 12:00:00 UTC
// A poll's end 42 ms into that second.
const auto kWinterPoll = std::chrono::system_clock::from_time_t(kWinter) + std::chrono::milliseconds(42);

// The process's time zone for the life of the object (POSIX TZ rules, which
// need no time-zone database on the machine).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char *tz) {
    if (const char *old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadOld_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

struct ZoneCase {
  const char *tz;
  std::time_t when;
  const char *iso;
  const char *fileName;
  const char *isoMillis;  // 42 ms later, as a row stamps it
};
// Names the case in test lists by its values, not by its bytes (which hold
// pointers, and so would change from one build to the next).
void PrintTo(const ZoneCase &c, std::ostream *os) { *os << c.tz << " at " << c.when; }

class RecordTimeZones : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(RecordTimeZones, StampsCarryTheLocalTimeAndItsOffset) {
  const ZoneCase &c = GetParam();
  ScopedTimeZone zone(c.tz);
  EXPECT_EQ(IsoLocalTime(c.when), c.iso);
  EXPECT_EQ(RecordFileName(c.when), c.fileName);
  EXPECT_EQ(
      IsoLocalTimeMillis(std::chrono::system_clock::from_time_t(c.when) + std::chrono::milliseconds(42)),
      c.isoMillis);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, RecordTimeZones,
    ::testing::Values(ZoneCase{"UTC0", kWinter, "2026-12-16T13:03:27+00:00", "2026-12-16_13-03-27.csv",
                               "2026-12-16T13:03:27.042+00:00"},
                      ZoneCase{"CET-1CEST,M3.5.0,M10.5.0/3", kWinter, "2026-12-16T14:03:27+01:00",
                               "2026-12-16_14-03-27.csv", "2026-12-16T14:03:27.042+01:00"},
                      ZoneCase{"CET-1CEST,M3.5.0,M10.5.0/3", kSummer, "2026-07-01T14:00:00+02:00",
                               "2026-07-01_14-00-00.csv", "2026-07-01T14:00:00.042+02:00"},
                      ZoneCase{"EST5", kWinter, "2026-12-16T08:03:27-05:00", "2026-12-16_08-03-27.csv",
                               "2026-12-16T08:03:27.042-05:00"},
                      ZoneCase{"IST-5:30", kWinter, "2026-12-16T18:33:27+05:30", "2026-12-16_18-33-27.csv",
                               "2026-12-16T18:33:27.042+05:30"},
                      ZoneCase{"NST3:30", kWinter, "2026-12-16T09:33:27-03:30", "2026-12-16_09-33-27.csv",
                               "2026-12-16T09:33:27.042-03:30"}));

struct RowCase {
  const char *name;
  float sv, pv;
  unsigned char celsius;
  int oneDecimal;
  double seconds;
  const char *row;
};
void PrintTo(const RowCase &c, std::ostream *os) { *os << c.name; }

class RecordRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(RecordRows, ShowTheValuesAsThePanelDoes) {
  const RowCase &c = GetParam();
  ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  RecordSample s;
  s.wallTime = kWinterPoll;
  s.secondsSinceStart = c.seconds;
  s.setValueCelsius = c.sv;
  s.processValueCelsius = c.pv;
  s.celsius = c.celsius;
  s.oneDecimal = c.oneDecimal;
  EXPECT_EQ(RecordRowLine(s), c.row);
}

INSTANTIATE_TEST_SUITE_P(Units, RecordRows,
                         ::testing::Values(RowCase{"CelsiusOneDecimal", 150.0f, 87.5f, 1, 1, 1.0024,
                                                   "2026-12-16T14:03:27.042+01:00,1.002,150.0,87.5,C\n"},
                                           RowCase{"FahrenheitOneDecimal", 100.0f, 20.0f, 0, 1, 61.5,
                                                   "2026-12-16T14:03:27.042+01:00,61.500,212.0,68.0,F\n"},
                                           RowCase{"CelsiusNoDecimal", 123.7f, 87.4f, 1, 0, 0.0,
                                                   "2026-12-16T14:03:27.042+01:00,0.000,124,87,C\n"},
                                           RowCase{"FahrenheitNoDecimal", 25.0f, -12.3f, 0, 0, 3600.25,
                                                   "2026-12-16T14:03:27.042+01:00,3600.250,77,10,F\n"}),
                         [](const ::testing::TestParamInfo<RowCase> &p) { return p.param.name; });

TEST(RecordFormat, HeaderNamesTheColumns) {
  EXPECT_EQ(RecordHeaderLine(), "time,seconds,sv,pv,unit\n");
  EXPECT_EQ(RecordHeaderLine(true), "time,seconds,sv,pv,unit,segment,target,state\n");
}

// A profile run's rows carry its segment, the set value it asks for (in the
// display unit and precision, as sv) and its state.
TEST(RecordFormat, AProfileRunAddsSegmentTargetAndState) {
  ScopedTimeZone zone("UTC0");
  RecordSample s;
  s.wallTime = kWinterPoll;
  s.secondsSinceStart = 60;
  s.setValueCelsius = 100.0f;
  s.processValueCelsius = 98.0f;
  s.profileSegment = 3;
  s.profileTargetCelsius = 102.34f;
  s.profileState = "held";
  EXPECT_EQ(RecordRowLine(s), "2026-12-16T13:03:27.042+00:00,60.000,100.0,98.0,C,3,102.3,held\n");
  s.celsius = 0;
  s.oneDecimal = 0;
  s.profileState = "running";
  EXPECT_EQ(RecordRowLine(s), "2026-12-16T13:03:27.042+00:00,60.000,212,208,F,3,216,running\n");
}

// The spreadsheet form: ';' between the fields and the locale's decimal
// separator in every number, read back field by field as a spreadsheet of
// that locale reads it.
TEST(RecordFormat, TheSpreadsheetFormUsesSemicolonsAndTheLocalesSeparator) {
  ScopedTimeZone zone("UTC0");
  RecordSample s;
  s.wallTime = kWinterPoll;
  s.secondsSinceStart = 1.0024;
  s.setValueCelsius = 150.0f;
  s.processValueCelsius = 87.5f;
  const struct {
    char localeDecimal;
    const char *header;
    const char *row;
  } cases[] = {
      {',', "time;seconds;sv;pv;unit\n", "2026-12-16T13:03:27.042+00:00;1,002;150,0;87,5;C\n"},
      {'.', "time;seconds;sv;pv;unit\n", "2026-12-16T13:03:27.042+00:00;1.002;150.0;87.5;C\n"},
      {';', "time;seconds;sv;pv;unit\n", "2026-12-16T13:03:27.042+00:00;1.002;150.0;87.5;C\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(1, c.localeDecimal));
    const RecordStyle style = SpreadsheetRecordStyle(c.localeDecimal);
    EXPECT_EQ(RecordHeaderLine(false, style), c.header);
    EXPECT_EQ(RecordRowLine(s, style), c.row);
  }
}

// Which separator the desktop's locale has, read from the environment as a
// desktop session sets it, whatever the C library's own locale is.
TEST(RecordFormat, TheDesktopsDecimalSeparatorComesFromTheUsersLocale) {
  const char *old = std::getenv("LC_ALL");
  const std::string saved = old ? old : "";
  for (const auto &[locale, separator] : {std::pair<const char *, char>{"de_DE.UTF-8", ','}, {"C", '.'}}) {
    setenv("LC_ALL", locale, 1);
    EXPECT_EQ(DesktopDecimalSeparator(), separator) << locale;
  }
  if (old)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

// A desktop whose numbers have a decimal comma writes the same file.
TEST(RecordFormat, ACommaLocaleChangesNothing) {
  ScopedTimeZone zone("UTC0");
  RecordSample s;
  s.wallTime = kWinterPoll;
  s.secondsSinceStart = 2.5;
  s.setValueCelsius = 87.5f;
  s.processValueCelsius = 25.0f;
  const std::string before = RecordRowLine(s);
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing: tools/install-deps.sh generates it";
  const std::string after = RecordRowLine(s);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(after, before);
  EXPECT_EQ(after, "2026-12-16T13:03:27.042+00:00,2.500,87.5,25.0,C\n");
}

}  // namespace
