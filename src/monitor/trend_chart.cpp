#include "monitor/trend_chart.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "state/app_context.h"
#include "launchexe.h"
#include "monitor/monitor_control.h"
#include "runtime/panels/userint.h"
#include "runtime/system/numbers.h"
#include "setpoint/units.h"

namespace {

// One point is plotted per second, so point numbers are seconds since the
// axis last restarted. The labelled span is longer than a screen: the chart
// scrolls through it and restarts when it is used up.
const ChartTimeBase kTimeBases[] = {
    {1, 6, 61, "10 Seconds/Div (1 Min/Frame)", 60, 60},        // 1 hour of labels
    {10, 10, 601, "1 Minute/Div (10 Min/Frame)", 600, 60},     // 10 hours
    {60, 6, 3601, "10 Minutes/Div (1 Hour/Frame)", 3600, 24},  // 24 hours
};

// Y range: fitting leaves this margin around SV and PV and never starts
// below 0; growing widens a limit by one step when a value comes this close.
constexpr double kFitMarginC = 25.0;
constexpr double kFitMarginF = 50.0;
constexpr double kFitFloor = 0.0;
constexpr double kGrowEdge = 5.0;
constexpr double kGrowStep = 25.0;

constexpr int kTraceCount = 2;  // trace 1 PV, trace 2 SV

// Held around every whole chart operation. The worker's GrowChartIfNeeded
// (and with it BuildTimeAxis) can otherwise interleave with the timer's plot
// step: labels deleted twice and inserted twice, or a point counted in a span
// that was cleared under it. Only panel-model calls are made under it.
std::mutex chartLock;

std::vector<TimeAxisLabel> MakeLabels(unsigned short minutes) {
  std::vector<TimeAxisLabel> labels;
  // A count and its unit letter: "10s", "5m", "2h".
  auto add = [&](int n, char unit, int at) {
    labels.push_back({std::to_string(n) + unit, static_cast<double>(at)});
  };
  switch (minutes) {
    case 1:  // 0m, 10s .. 50s, 1m, 10s .. 50s, 2m ... 60m
      labels.reserve(361);
      labels.push_back({"0m", 0.0});
      for (int m = 1; m <= 60; ++m) {
        for (int s = 10; s <= 50; s += 10) add(s, 's', 60 * (m - 1) + s);
        add(m, 'm', 60 * m);
      }
      break;
    case 10:  // 0m, 1m, 2m ... 600m
      labels.reserve(601);
      labels.push_back({"0m", 0.0});
      for (int m = 1; m <= 600; ++m) add(m, 'm', 60 * m);
      break;
    case 60:  // 0h, 10m .. 50m, 1h, 10m .. 50m, 2h ... 24h
      labels.reserve(145);
      labels.push_back({"0h", 0.0});
      for (int h = 1; h <= 24; ++h) {
        for (int m = 10; m <= 50; m += 10) add(m, 'm', 3600 * (h - 1) + 60 * m);
        add(h, 'h', 3600 * h);
      }
      break;
    default: break;
  }
  return labels;
}

// Caller holds chartLock.
void BuildTimeAxisLocked() {
  const int panel = appContext.mainPanel;
  DeleteAxisItem(panel, MAINPANEL_CHART, VAL_XAXIS, 0, -1);
  ClearStripChart(panel, MAINPANEL_CHART);
  appContext.plotCount = 0;
  appContext.axisRollCount = 0;
  for (const TimeAxisLabel &label : TimeAxisLabels(appContext.settings.chartTimeBase.load()))
    InsertAxisItem(panel, MAINPANEL_CHART, VAL_XAXIS, -1, label.text.c_str(), label.value);
}

void SetYRangeLocked(float low, float high) {
  SetAxisScalingMode(appContext.mainPanel, MAINPANEL_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, low, high);
}

}  // namespace

const ChartTimeBase *FindChartTimeBase(unsigned short chartTimeBase) {
  for (const ChartTimeBase &row : kTimeBases)
    if (row.minutes == chartTimeBase) return &row;
  return nullptr;
}

const char *ChartTimeBaseName(unsigned short chartTimeBase) {
  const ChartTimeBase *row = FindChartTimeBase(chartTimeBase);
  return row ? row->xName : nullptr;
}

int ApplyChartTimeBase(unsigned short chartTimeBase) {
  const ChartTimeBase *row = FindChartTimeBase(chartTimeBase);
  if (row == nullptr) return -1;
  const int panel = appContext.mainPanel;
  SetCtrlAttribute(panel, MAINPANEL_CHART, ATTR_XDIVISIONS, row->xDivisions);
  SetCtrlAttribute(panel, MAINPANEL_CHART, ATTR_POINTS_PER_SCREEN, row->pointsPerScreen);
  SetCtrlAttribute(panel, MAINPANEL_CHART, ATTR_XNAME, row->xName);
  return 0;
}

const std::vector<TimeAxisLabel> &TimeAxisLabels(unsigned short chartTimeBase) {
  // Formatted once: a restart of the axis then costs only the inserts.
  static const std::vector<TimeAxisLabel> one = MakeLabels(1);
  static const std::vector<TimeAxisLabel> ten = MakeLabels(10);
  static const std::vector<TimeAxisLabel> sixty = MakeLabels(60);
  static const std::vector<TimeAxisLabel> none;
  switch (chartTimeBase) {
    case 1: return one;
    case 10: return ten;
    case 60: return sixty;
    default: return none;
  }
}

void BuildTimeAxis() {
  std::lock_guard<std::mutex> hold(chartLock);
  BuildTimeAxisLocked();
}

void PlotChartPoint(float processValue, float setValue, unsigned char celsius) {
  std::lock_guard<std::mutex> hold(chartLock);
  const int panel = appContext.mainPanel;

  const int count = ++appContext.plotCount;

  const float pair[kTraceCount] = {static_cast<float>(CelsiusToDisplay(processValue, celsius)),
                                   static_cast<float>(CelsiusToDisplay(setValue, celsius))};

  // A value on a limit is still inside the range.
  const float low = appContext.chartLow.load();
  const float high = appContext.chartHigh.load();
  const bool outside = pair[0] < low || pair[0] > high || pair[1] < low || pair[1] > high;
  SetCtrlAttribute(panel, MAINPANEL_RANGE_LED, ATTR_VISIBLE, outside ? 1 : 0);

  // The point that uses up the labelled span becomes the first point of the
  // next one; the wrap indicator then blinks until monitoring stops.
  if (const ChartTimeBase *row = FindChartTimeBase(appContext.settings.chartTimeBase.load())) {
    if (count % row->labelPeriod == 0) {
      const int periods = ++appContext.axisRollCount;
      if (periods == row->rollLimit) {
        BuildTimeAxisLocked();
        appContext.blinkFlags.fetch_or(BLINK_WRAP_INDICATOR);
      }
    }
  }

  PlotStripChart(panel, MAINPANEL_CHART, pair, kTraceCount, 0, 0, VAL_FLOAT);
}

void PlotChartStep() {
  PlotChartPoint(appContext.processValue.load(), appContext.setValue.load(), appContext.settings.celsius.load());
}

void FitChartRange(float setValue, float processValue, unsigned char celsius) {
  if (appContext.settings.autoScale.load() == 0) return;
  std::lock_guard<std::mutex> hold(chartLock);

  const double sv = CelsiusToDisplay(setValue, celsius);
  const double pv = CelsiusToDisplay(processValue, celsius);
  const double margin = celsius ? kFitMarginC : kFitMarginF;
  const float high = static_cast<float>(std::max(sv, pv) + margin);
  float low = static_cast<float>(std::min(sv, pv) - margin);
  if (low <= kFitFloor) low = static_cast<float>(kFitFloor);

  appContext.chartHigh = high;
  appContext.chartLow = low;
  SetYRangeLocked(low, high);
}

void GrowChartRange(float setValue, float processValue, unsigned char celsius) {
  if (appContext.settings.autoScale.load() == 0) return;
  std::lock_guard<std::mutex> hold(chartLock);

  const double sv = CelsiusToDisplay(setValue, celsius);
  const double pv = CelsiusToDisplay(processValue, celsius);
  const double hi = std::max(sv, pv);
  const double lo = std::min(sv, pv);

  // One step per limit and call: a value far outside is caught up with over
  // several polls. There is no floor here; the range may go below 0.
  float high = appContext.chartHigh.load();
  float low = appContext.chartLow.load();
  bool moved = false;
  if (hi > high - kGrowEdge) {
    high = static_cast<float>(high + kGrowStep);
    moved = true;
  }
  if (lo < low + kGrowEdge) {
    low = static_cast<float>(low - kGrowStep);
    moved = true;
  }
  if (!moved) return;

  appContext.chartHigh = high;
  appContext.chartLow = low;
  SetYRangeLocked(low, high);
  BuildTimeAxisLocked();
}

void FitChartToValues(unsigned char celsius) {
  FitChartRange(appContext.setValue.load(), appContext.processValue.load(), celsius);
}

void GrowChartIfNeeded(unsigned char celsius) {
  GrowChartRange(appContext.setValue.load(), appContext.processValue.load(), celsius);
}

namespace {
// The run whose first reading was plotted last (user-interface thread).
unsigned lastRunPlotted = 0;
// When that reading was taken; 0 once the chart no longer shows the run.
std::atomic<std::time_t> runStartWall{0};

void ShowLegendValues(const Reading &r) {
  SetChartLegendValue(CHART_TRACE_PV, r.processValue, r.celsius, r.oneDecimal);
  SetChartLegendValue(CHART_TRACE_SV, r.setValue, r.celsius, r.oneDecimal);
}
}  // namespace

void SetChartLegendValue(int trace, float celsiusValue, unsigned char celsius, int oneDecimal) {
  const std::string text =
      FormatFixed(CelsiusToDisplay(celsiusValue, celsius), oneDecimal ? 1 : 0) + (celsius ? " °C" : " °F");
  SetTraceAttribute(appContext.mainPanel, MAINPANEL_CHART, trace, ATTR_TRACE_LGND_VALUE, text.c_str());
}

std::time_t ChartRunStart() { return runStartWall.load(); }
void ForgetChartRun() { runStartWall = 0; }

void PlotReading(const Reading &r) {
  // The legend tells the latest values the panel shows: those of a reading
  // outside monitoring, and those of the run in progress.
  if (r.run == 0 || r.run == CurrentMonitoringRun()) ShowLegendValues(r);
  if (r.run == 0) {
    if (appContext.firstAcquisition.load()) {
      FitChartRange(r.setValue, r.processValue, r.celsius);
      appContext.firstAcquisition = 0;
    }
    return;
  }
  if (r.run != CurrentMonitoringRun()) return;
  if (r.run != lastRunPlotted) {
    lastRunPlotted = r.run;
    runStartWall = std::chrono::system_clock::to_time_t(r.wallTime);
    FitChartRange(r.setValue, r.processValue, r.celsius);
  } else {
    GrowChartRange(r.setValue, r.processValue, r.celsius);
  }
  appContext.firstAcquisition = 0;
  PlotChartPoint(r.processValue, r.setValue, r.celsius);
}

void ResetChartRuns() {
  lastRunPlotted = 0;
  runStartWall = 0;
}
