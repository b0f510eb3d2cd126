// One complete poll of the controller: the value every consumer of the
// monitoring run is handed (the panel's displays, the chart, the recorder,
// and the rules that act on readings). A consumer gets it on the
// user-interface thread and reads nothing else for it: no shared value of
// appContext is sampled again later, so every consumer sees the same poll.
#pragma once

#include <chrono>

struct Reading {
  // The program's clock (Timer(), seconds; the virtual clock in tests) when
  // the poll ended: what intervals and rates are measured on.
  double time = 0;
  // The same moment on the wall clock: what files and messages show.
  std::chrono::system_clock::time_point wallTime{};
  // As the controller holds them, in °C.
  float setValue = 0;
  float processValue = 0;
  // The display unit and precision at that poll: nonzero °C, nonzero one
  // decimal place.
  unsigned char celsius = 1;
  int oneDecimal = 1;
  // The monitoring run the poll belongs to (1 for the first GO of the
  // process, 2 for the next...); 0 for a reading outside monitoring (the
  // start-up query, GO while offline, a command-line read). A consumer that
  // serves runs ignores a reading of a run that is over.
  unsigned run = 0;
};
