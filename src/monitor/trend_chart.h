// The strip chart of PV and SV: time base, time axis labels, the plot step,
// and the automatic Y range.
#pragma once

// Applies the time-base table (X divisions, points per screen, X-axis name)
// for chartTimeBase 1, 10 or 60; returns 0 when applied, -1 for any other
// value (the chart keeps its resource settings).
int ApplyChartTimeBase(unsigned short chartTimeBase);
// The X-axis name of a time base, or nullptr for any other value.
const char *ChartTimeBaseName(unsigned short chartTimeBase);
void BuildTimeAxis();
// One pair of points: run by the main timer on every second tick while monitoring.
void PlotChartStep();
void FitChartToValues(unsigned char celsius);
void GrowChartIfNeeded(unsigned char celsius);
