// The strip chart of PV and SV: time base, time axis labels, the plot step,
// and the automatic Y range.
//
// Threads: the plot step runs on the user-interface thread; BuildTimeAxis,
// FitChartToValues and GrowChartIfNeeded (through FollowAcquisition) also run
// on the monitoring worker.
// One small lock inside this module makes each of them whole with respect to
// the others (the counters, the labels and the Y range change together); it
// is only ever held around panel-model calls, which never wait for the
// user-interface thread.
#pragma once

#include <string>
#include <vector>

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
// One pair of points: run by the main timer on every second tick while monitoring.
void PlotChartStep();
void FitChartToValues(unsigned char celsius);
void GrowChartIfNeeded(unsigned char celsius);
// The range after an acquisition that asked for the unit: fitted the first
// time (firstAcquisition), afterwards only widened.
void FollowAcquisition(unsigned char celsius);
