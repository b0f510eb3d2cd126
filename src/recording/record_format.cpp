#include "recording/record_format.h"

#include "runtime/system/local_time.h"
#include "runtime/system/numbers.h"
#include "setpoint/units.h"

std::string RecordHeaderLine() { return "time,seconds,sv,pv,unit\n"; }

std::string RecordRowLine(const RecordSample &s) {
  const int decimals = s.oneDecimal ? 1 : 0;
  std::string row = IsoLocalTime(s.wallTime);
  row += ',';
  row += FormatFixed(s.secondsSinceStart, 3);
  row += ',';
  row += FormatFixed(CelsiusToDisplay(s.setValueCelsius, s.celsius), decimals);
  row += ',';
  row += FormatFixed(CelsiusToDisplay(s.processValueCelsius, s.celsius), decimals);
  row += s.celsius ? ",C\n" : ",F\n";
  return row;
}

std::string RecordFileName(std::time_t start) { return FileNameLocalTime(start) + ".csv"; }
