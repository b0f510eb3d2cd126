// The rows of a data recording: one a poll, as comma-separated text that a
// spreadsheet opens as it is and a script reads with any CSV reader. The
// monitoring run's file and the command line's log share this format.
//
//   time,seconds,sv,pv,unit
//   2026-12-16T14:03:28.046+01:00,1.002,150.0,87.5,C
//
// time     local time of the poll's end to the millisecond, ISO 8601 with
//          the offset from UTC
// seconds  seconds since GO (the first poll's start), three decimals
// sv, pv   set and process value in the display unit, with the display
//          precision (0 or 1 decimal), always with a point
// unit     C or F
//
// A profile run adds three columns (the same in the window's recording of a
// profile run and in the command line's --run):
//
//   time,seconds,sv,pv,unit,segment,target,state
//   2026-12-16T14:03:28.046+01:00,1.002,150.0,87.5,C,1,152.5,running
//
// segment  the segment running, 1 for the first
// target   the set value the profile asks for at that moment, display unit
//          and precision (sv is what the controller reported)
// state    running, held (by holdback), paused, done or aborted
//
// The spreadsheet form (RecordStyle) is the same with ';' between the
// fields and the decimal separator of the desktop's locale in the numbers:
// what a spreadsheet in a locale with a decimal comma opens as numbers by a
// double click, where the plain form would give it text.
//
//   time;seconds;sv;pv;unit
//   2026-12-16T14:03:28.046+01:00;1,002;150,0;87,5;C
#pragma once

#include <chrono>
#include <ctime>
#include <string>

#include "controller/reading.h"
struct RecordStyle {
  char separator = ',';  // between fields
  char decimal = '.';    // in numbers
};
// ';' between the fields and the locale's decimal separator.
RecordStyle SpreadsheetRecordStyle(char localeDecimal);

struct RecordSample {
  std::chrono::system_clock::time_point wallTime{};  // when the poll ended
  double secondsSinceStart = 0;                      // steady time since the recording began
  float setValueCelsius = 0;                         // held in °C, as appContext holds them
  float processValueCelsius = 0;
  unsigned char celsius = 1;  // display unit: nonzero °C
  int oneDecimal = 1;         // display precision: nonzero one decimal
  // A profile run's columns, written when profileState is not empty.
  int profileSegment = 0;  // 1 = the first
  float profileTargetCelsius = 0;
  std::string profileState;
};

// The sample of a reading: its time, and the seconds since `runStart` (on
// the reading's clock, Timer()); the profile columns stay empty.
RecordSample SampleOf(const Reading &reading, double runStart);

// The header line and one row, each ending in a line feed; withProfile adds
// the profile run's three column names.
std::string RecordHeaderLine(bool withProfile = false, RecordStyle style = {});
std::string RecordRowLine(const RecordSample &sample, RecordStyle style = {});

// The file of a recording started at t: "2026-12-16_14-03-27.csv".
std::string RecordFileName(std::time_t start);
