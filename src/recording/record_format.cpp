/*
 * Writes a recording as text: SampleOf turns a reading into a sample, and RecordRowLine formats it
 * as one line under the header. Values stay in Celsius in the sample and are converted only when
 * the row is written. The same style has to go to the header and every row, or the separators will
 * not match.
 */
#include "recording/record_format.h"

#include <chrono>

#include "runtime/system/local_time.h"
#include "runtime/system/numbers.h"
#include "setpoint/units.h"

namespace {

// A number as the style writes it; FormatFixed's point swapped for its separator.
std::string Number(double value, int decimals, const RecordStyle &style) {
  std::string text = FormatFixed(value, decimals);
  if (style.decimal != '.')
    for (char &c : text)
      if (c == '.') c = style.decimal;
  return text;
}

}  // namespace

// A comma is fine as the decimal sign, as the fields are split at ';'. The characters ruled out
// fall back to a point.
RecordStyle SpreadsheetRecordStyle(char localeDecimal) {
  RecordStyle style;
  style.separator = ';';
  // A separator that would split a field is no decimal separator here.
  style.decimal =
      localeDecimal == ';' || localeDecimal == '\n' || localeDecimal == '"' || localeDecimal == '\0'
          ? '.'
          : localeDecimal;
  return style;
}

// withProfile must agree with the rows, which add their three columns whenever profileState is not
// empty.
std::string RecordHeaderLine(bool withProfile, RecordStyle style) {
  std::string header =
      withProfile ? "time,seconds,sv,pv,unit,segment,target,state\n" : "time,seconds,sv,pv,unit\n";
  for (char &c : header)
    if (c == ',') c = style.separator;
  return header;
}

std::string RecordRowLine(const RecordSample &s, RecordStyle style) {
  const int decimals = s.oneDecimal ? 1 : 0;
  const char sep = style.separator;
  // The time does not pass through Number, so its milliseconds keep their point in either style.
  std::string row = IsoLocalTimeMillis(s.wallTime);
  row += sep;
  row += Number(s.secondsSinceStart, 3, style);
  row += sep;
  row += Number(CelsiusToDisplay(s.setValueCelsius, s.celsius), decimals, style);
  row += sep;
  row += Number(CelsiusToDisplay(s.processValueCelsius, s.celsius), decimals, style);
  row += sep;
  row += s.celsius ? 'C' : 'F';
  if (!s.profileState.empty()) {
    // to_string is needed: a char plus an int would add up to a number instead of joining text.
    row += sep + std::to_string(s.profileSegment) + sep +
           Number(CelsiusToDisplay(s.profileTargetCelsius, s.celsius), decimals, style) + sep +
           s.profileState;
  }
  row += '\n';
  return row;
}

std::string RecordFileName(std::time_t start) { return FileNameLocalTime(start) + ".csv"; }

RecordSample SampleOf(const Reading &reading, double runStart) {
  RecordSample sample;
  sample.wallTime = reading.wallTime;
  // Both times must be on the same clock: 12.502 with a start of 11.5 gives 1.002. The wall time
  // is kept apart and plays no part here.
  sample.secondsSinceStart = reading.time - runStart;
  sample.setValueCelsius = reading.setValue;
  sample.processValueCelsius = reading.processValue;
  sample.celsius = reading.celsius;
  sample.oneDecimal = reading.oneDecimal;
  return sample;
}
