// The strip chart of PV and SV: time base, time axis labels, the plot step,
// and the automatic Y range.
//
// The chart is a consumer of the reading flow (PlotReading): one point per
// reading of the monitoring run, so that the chart, the recording and the
// displays show the same polls, one a second, none repeated or lost.
//
// Threads: everything runs on the user-interface thread, except that the
// tests and the Settings dialog may call in from where they run. One small
// lock inside this module makes each operation whole with respect to the
// others (the counters, the labels and the Y range change together); it is
// only ever held around panel-model calls, which never wait for the
// user-interface thread.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "controller/reading.h"

// One row of the time-base table.
struct ChartTimeBase {
  unsigned short minutes;  // chartTimeBase: 1, 10 or 60
  int xDivisions;
  int pointsPerScreen;
  const char *xName;  // X-axis name
  int labelPeriod;    // points per label period (axisRollCount counts these)
  int rollLimit;      // periods in one labelled span; then the axis restarts
};

// The row for a time base, or nullptr for any value but 1, 10 and 60.
const ChartTimeBase *FindChartTimeBase(unsigned short chartTimeBase);

// Applies the time-base table (X divisions, points per screen, X-axis name)
// for chartTimeBase 1, 10 or 60; returns 0 when applied, -1 for any other
// value (the chart keeps its resource settings).
int ApplyChartTimeBase(unsigned short chartTimeBase);
// The X-axis name of a time base, or nullptr for any other value.
const char *ChartTimeBaseName(unsigned short chartTimeBase);

// The labels of one labelled span, in the order they are inserted (empty for
// an unknown time base). Built once per time base and kept.
struct TimeAxisLabel {
  std::string text;
  double value;  // point number
};
const std::vector<TimeAxisLabel> &TimeAxisLabels(unsigned short chartTimeBase);

// Clears the chart, sets plotCount and axisRollCount to 0 and labels the X
// axis for the current chartTimeBase.
void BuildTimeAxis();
// One pair of points of these values (held in °C) in the display unit.
void PlotChartPoint(float processValue, float setValue, unsigned char celsius);
// PlotChartPoint of the values appContext holds.
void PlotChartStep();
// The range fitted around, or widened to take, SV and PV (held in °C).
void FitChartRange(float setValue, float processValue, unsigned char celsius);
void GrowChartRange(float setValue, float processValue, unsigned char celsius);
// The same for the values appContext holds.
void FitChartToValues(unsigned char celsius);
void GrowChartIfNeeded(unsigned char celsius);

// The reading consumer. A reading of the monitoring run in progress is
// plotted: the run's first reading fits the range around its values (so
// that the first points are never cleared by a range grown for values the
// chart did not hold yet), each later one widens it when needed. A reading
// outside monitoring only fits the range of a chart that never had one
// (firstAcquisition); a late reading of a run that is over is dropped.
void PlotReading(const Reading &reading);
// As at process start: no run plotted yet.
void ResetChartRuns();

// The chart's traces, numbered as the chart numbers them. Each has an entry
// in the chart's legend (its name from the panel's resource, its current
// value set here, in its colour); a trace added to the chart gets one too.
enum ChartTrace { CHART_TRACE_PV = 1, CHART_TRACE_SV = 2 };
// The legend's value of a trace: a temperature held in °C, shown in the
// display unit and precision ("87.5 °C").
void SetChartLegendValue(int trace, float celsiusValue, unsigned char celsius, int oneDecimal);
// The wall-clock time of the first reading of the run the chart shows, or 0
// when it shows none (never plotted, or cleared by STOP).
std::time_t ChartRunStart();
void ForgetChartRun();
