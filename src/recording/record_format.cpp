#include "recording/record_format.h"

#include <chrono>

#include "runtime/system/local_time.h"
#include "runtime/system/numbers.h"
#include "setpoint/units.h"

std::string RecordHeaderLine(bool withProfile) {
  return withProfile ? "time,seconds,sv,pv,unit,segment,target,state\n" : "time,seconds,sv,pv,unit\n";
}

std::string RecordRowLine(const RecordSample &s) {
  const int decimals = s.oneDecimal ? 1 : 0;
  std::string row = IsoLocalTime(s.wallTime);
  row += ',';
  row += FormatFixed(s.secondsSinceStart, 3);
  row += ',';
  row += FormatFixed(CelsiusToDisplay(s.setValueCelsius, s.celsius), decimals);
  row += ',';
  row += FormatFixed(CelsiusToDisplay(s.processValueCelsius, s.celsius), decimals);
  row += s.celsius ? ",C" : ",F";
  if (!s.profileState.empty()) {
    row += ',' + std::to_string(s.profileSegment) + ',' +
           FormatFixed(CelsiusToDisplay(s.profileTargetCelsius, s.celsius), decimals) + ',' + s.profileState;
  }
  row += '\n';
  return row;
}

std::string RecordFileName(std::time_t start) { return FileNameLocalTime(start) + ".csv"; }

RecordSample SampleOf(const Reading &reading, double runStart) {
  RecordSample sample;
  sample.wallTime = std::chrono::system_clock::to_time_t(reading.wallTime);
  sample.secondsSinceStart = reading.time - runStart;
  sample.setValueCelsius = reading.setValue;
  sample.processValueCelsius = reading.processValue;
  sample.celsius = reading.celsius;
  sample.oneDecimal = reading.oneDecimal;
  return sample;
}
