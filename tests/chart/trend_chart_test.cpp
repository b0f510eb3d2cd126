/*
 * Drives the trend chart on the main panel through the program's own chart functions and compares
 * what the chart control shows with the counters in appContext. A test sets the time base, range
 * and temperatures in appContext, calls PlotChartStep once per point, then reads back a control
 * snapshot and the points taken from the chart. BuildTimeAxis is the common reset: it replaces the
 * labels, drops the points and zeroes plotCount and axisRollCount. The restart at the end of the
 * labelled span and the widening of the Y range lead to the same cleared state. The last test runs
 * widening and plotting on two threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "monitor/chart_view.h"
#include "monitor/monitor_control.h"
#include "monitor/trend_chart.h"
#include "setpoint/main_panel_fixture.h"

namespace {

using testing_support::MainPanelTest;

class TrendChartTest : public MainPanelTest {
 protected:
  // Returns a copy of the control's state at the time of the call, so it must be called again
  // after a step that changes the chart.
  ui::ControlSnapshot Chart() const { return Snap(MAINPANEL_CHART); }
  // The points plotted since the previous take, trace 1 (PV) and 2 (SV).
  ui::ChartTake TakePoints() const {
    ui::ChartTake take;
    EXPECT_TRUE(ui::TakeChartPoints(panel, MAINPANEL_CHART, &take));
    return take;
  }
  // Masks a single bit because blinkFlags also carries other indicators, such as BLINK_GO_BUTTON.
  bool WrapBlinks() const { return (appContext.blinkFlags.load() & BLINK_WRAP_INDICATOR) != 0; }
  // The setting is stored as well as applied because BuildTimeAxis takes no argument and labels by
  // the stored value. The result of ApplyChartTimeBase is ignored on purpose: tests also pass 0
  // and 7, which it refuses with -1, to see the axis built without labels.
  void UseTimeBase(unsigned short minutes) {
    appContext.settings.chartTimeBase = minutes;
    ApplyChartTimeBase(minutes);
    BuildTimeAxis();
  }
};

// ---- Time base and labels ------------------------------------------------------------

TEST_F(TrendChartTest, TimeBaseTableIsApplied) {
  struct Case {
    unsigned short minutes;
    int divisions, points;
    const char *name;
  };
  // A frame holds one point a second plus the one at its left edge: 10 minutes give 10 * 60 + 1 =
  // 601 points. Divisions are the frame over the division width, so 60 s at 10 s each makes 6.
  for (const Case &c :
       {Case{1, 6, 61, "10 Seconds/Div (1 Min/Frame)"}, Case{10, 10, 601, "1 Minute/Div (10 Min/Frame)"},
        Case{60, 6, 3601, "10 Minutes/Div (1 Hour/Frame)"}}) {
    SCOPED_TRACE(c.minutes);
    ASSERT_EQ(ApplyChartTimeBase(c.minutes), 0);
    const ui::ControlSnapshot s = Chart();
    EXPECT_EQ(s.xDivisions, c.divisions);
    EXPECT_EQ(s.pointsPerScreen, c.points);
    EXPECT_EQ(s.xName, c.name);
    EXPECT_STREQ(ChartTimeBaseName(c.minutes), c.name);
  }
  // Any other value leaves the chart as it was.
  const ui::ControlSnapshot before = Chart();
  // The chart still has the 60 minute base from the loop above, 6 divisions and 3601 points, and
  // must keep it through these four refusals.
  for (unsigned short other : {0, 5, 30, 61}) {
    EXPECT_EQ(ApplyChartTimeBase(other), -1);
    EXPECT_EQ(ChartTimeBaseName(other), nullptr);
  }
  const ui::ControlSnapshot after = Chart();
  EXPECT_EQ(after.xDivisions, before.xDivisions);
  EXPECT_EQ(after.pointsPerScreen, before.pointsPerScreen);
  EXPECT_EQ(after.xName, before.xName);
}

struct LabelCase {
  unsigned short minutes;
  size_t count;
  std::vector<std::pair<size_t, ui::RingItemSnapshot>> samples;  // index, label at value
};

TEST_F(TrendChartTest, TimeAxisLabelsPerTimeBase) {
  // The label count is the labelled span over the spacing, plus one for zero: 3600 / 10 + 1 = 361,
  // 36000 / 60 + 1 = 601, 86400 / 600 + 1 = 145. Values run on in seconds from the start, while
  // the text between whole units starts over: 70 s on the 1 minute base reads "10s", following
  // "1m".
  const LabelCase cases[] = {
      {1,
       361,
       {{0, {"0m", 0}},
        {1, {"10s", 10}},
        {5, {"50s", 50}},
        {6, {"1m", 60}},
        {7, {"10s", 70}},
        {12, {"2m", 120}},
        {359, {"50s", 3590}},
        {360, {"60m", 3600}}}},
      {10, 601, {{0, {"0m", 0}}, {1, {"1m", 60}}, {2, {"2m", 120}}, {600, {"600m", 36000}}}},
      {60,
       145,
       {{0, {"0h", 0}},
        {1, {"10m", 600}},
        {5, {"50m", 3000}},
        {6, {"1h", 3600}},
        {7, {"10m", 4200}},
        {143, {"50m", 85800}},
        {144, {"24h", 86400}}}},
      {7, 0, {}},
      {0, 0, {}},
  };
  for (const LabelCase &c : cases) {
    SCOPED_TRACE(c.minutes);
    // Twice: a rebuild replaces the labels, it does not add to them.
    UseTimeBase(c.minutes);
    UseTimeBase(c.minutes);
    const ui::ControlSnapshot s = Chart();
    ASSERT_EQ(s.xAxisItems.size(), c.count);
    // Starts at -1 so that a call which writes nothing cannot pass for the empty axis of the bases
    // 7 and 0.
    int count = -1;
    GetNumAxisItems(panel, MAINPANEL_CHART, VAL_XAXIS, &count);
    EXPECT_EQ(count, static_cast<int>(c.count));
    for (const auto &[index, label] : c.samples) {
      EXPECT_EQ(s.xAxisItems[index].label, label.label) << "index " << index;
      EXPECT_EQ(s.xAxisItems[index].value, label.value) << "index " << index;
    }
    // Starting at 1 keeps the i - 1 index valid and skips the empty axes. Strictly rising values
    // also rule out a duplicated label.
    for (size_t i = 1; i < s.xAxisItems.size(); ++i)
      ASSERT_LT(s.xAxisItems[i - 1].value, s.xAxisItems[i].value) << "index " << i;
  }
}

TEST_F(TrendChartTest, BuildTimeAxisClearsChartAndCounters) {
  UseTimeBase(1);
  appContext.settings.celsius = 1;
  for (int i = 0; i < 125; ++i) PlotChartStep();
  ASSERT_EQ(Chart().totalPoints, 125);
  // 125 points are two full periods of 60 with 5 left over, so both counters are nonzero before
  // the reset is tested.
  ASSERT_EQ(appContext.axisRollCount.load(), 2);

  BuildTimeAxis();
  EXPECT_EQ(Chart().totalPoints, 0);
  EXPECT_EQ(appContext.plotCount.load(), 0);
  EXPECT_EQ(appContext.axisRollCount.load(), 0);
  EXPECT_EQ(Chart().xAxisItems.size(), 361u);
}

// ---- Plot step -----------------------------------------------------------------------

TEST_F(TrendChartTest, PlotsProcessValueThenSetValueInTheDisplayUnit) {
  UseTimeBase(1);
  appContext.processValue = 20.0f;
  appContext.setValue = 100.0f;
  // Discards whatever was plotted earlier, so the take below holds just the two points of the
  // loop.
  TakePoints();
  // The unit is read at each plot step and points already plotted are not converted: the first
  // stays 20 and 100, the second arrives as 68 and 212.
  for (unsigned char celsius : {1, 0}) {
    appContext.settings.celsius = celsius;
    PlotChartStep();
  }
  const ui::ChartTake take = TakePoints();
  ASSERT_EQ(take.points.size(), 2u);
  EXPECT_EQ(take.points[0], (std::vector<float>{20.0f, 68.0f}));
  EXPECT_EQ(take.points[1], (std::vector<float>{100.0f, 212.0f}));
  EXPECT_EQ(appContext.plotCount.load(), 2);
}

TEST_F(TrendChartTest, PausingStopsOnlyTheViewAndResumingShowsTheLiveEnd) {
  // The shortcut and the button press below both act through this callback, so it has to be
  // installed before either is used.
  SetCtrlAttribute(panel, MAINPANEL_CHART_PAUSE, ATTR_CALLBACK_FUNCTION_POINTER, ChartPauseCB);
  // A run is in progress: Pause can be pressed.
  FollowMonitoringInChartView(true);
  UseTimeBase(1);
  appContext.processValue = 20.0f;
  appContext.setValue = 100.0f;
  appContext.settings.celsius = 1;
  TakePoints();
  EXPECT_FALSE(Chart().chartPaused);
  EXPECT_EQ(Snap(MAINPANEL_CHART_PAUSE).label, "Pause");

  // The keyboard pauses, as the button does.
  ASSERT_EQ(headless::PressShortcut(panel, VAL_MENUKEY_MODIFIER + 'P'), 0);
  EXPECT_TRUE(Chart().chartPaused);
  EXPECT_TRUE(ChartPaused());
  EXPECT_EQ(Snap(MAINPANEL_CHART_PAUSE).label, "Resume");
  // The plot step goes on: the points are taken, counted and kept.
  for (int i = 0; i < 3; ++i) PlotChartStep();
  EXPECT_EQ(appContext.plotCount.load(), 3);
  // The pause holds back the view alone, so the take delivers all three points while the chart is
  // still paused.
  EXPECT_EQ(TakePoints().points[0], (std::vector<float>{20.0f, 20.0f, 20.0f}));
  EXPECT_EQ(Chart().totalPoints, 3);

  ASSERT_EQ(headless::Commit(panel, MAINPANEL_CHART_PAUSE), 0);
  EXPECT_FALSE(Chart().chartPaused);
  EXPECT_EQ(Snap(MAINPANEL_CHART_PAUSE).label, "Pause");
  // The control stays usable while everything else is dimmed for monitoring.
  DimAllControls();
  // Leaves the chart paused on purpose, so that the end of the run has a pause to release.
  ASSERT_EQ(headless::Commit(panel, MAINPANEL_CHART_PAUSE), 0);
  EXPECT_TRUE(ChartPaused());
  // The run ends: the view is released, and there is nothing to pause.
  FollowMonitoringInChartView(false);
  EXPECT_FALSE(ChartPaused());
  EXPECT_NE(headless::Commit(panel, MAINPANEL_CHART_PAUSE), 0);
  EXPECT_FALSE(ChartPaused());
}

TEST_F(TrendChartTest, RangeLedShowsValuesOutsideTheRange) {
  // Both limits belong to the range, and a single value outside is enough to light the LED. Cases
  // with the LED off also follow cases with it on, so the plot step has to hide it again as well
  // as show it.
  struct Case {
    const char *what;
    unsigned char celsius;
    float pv, sv;  // °C
    bool visible;
  };
  appContext.chartLow = 50.0f;
  appContext.chartHigh = 125.0f;
  const Case cases[] = {
      {"both inside", 1, 80.0f, 100.0f, false},
      {"PV on the upper limit", 1, 125.0f, 100.0f, false},
      {"PV 0.1 above", 1, 125.1f, 100.0f, true},
      {"SV on the lower limit", 1, 80.0f, 50.0f, false},
      {"SV 0.1 below", 1, 80.0f, 49.9f, true},
      {"PV below", 1, 10.0f, 100.0f, true},
      {"SV above", 1, 80.0f, 300.0f, true},
      // The range is in the display unit: 50 °C is 122 °F, inside 50..125.
      {"Fahrenheit inside", 0, 50.0f, 50.0f, false},
      {"Fahrenheit above", 0, 80.0f, 50.0f, true},
  };
  UseTimeBase(1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    appContext.settings.celsius = c.celsius;
    appContext.processValue = c.pv;
    appContext.setValue = c.sv;
    PlotChartStep();
    EXPECT_EQ(Visible(MAINPANEL_RANGE_LED), c.visible);
  }
}

struct RestartCase {
  unsigned short minutes;
  int span;    // points in one labelled span
  int period;  // points per axisRollCount step
  size_t labels;
};

TEST_F(TrendChartTest, TimeAxisRestartsWhenItsSpanIsUsedUp) {
  // The span is the value of the last label, (361 - 1) * 10 = 3600 points at one a second. The
  // period is one frame, 60 points per minute of time base, so the axis restarts after 60, 60 and
  // 24 periods.
  const RestartCase cases[] = {
      {1, 3600, 60, 361},
      {10, 36000, 600, 601},
      {60, 86400, 3600, 145},
  };
  appContext.settings.celsius = 1;
  appContext.setValue = 200.0f;
  for (const RestartCase &c : cases) {
    SCOPED_TRACE(c.minutes);
    // Clears the wrap bit left by the previous case and sets an unrelated one, which the restart
    // must preserve.
    appContext.blinkFlags = BLINK_GO_BUTTON;
    UseTimeBase(c.minutes);
    appContext.processValue = 20.0f;
    // Stops one point short of the span: on the 1 minute base that is 3599 points, with 59 full
    // periods counted.
    for (int n = 1; n < c.span; ++n) {
      PlotChartStep();
      if (n % c.period == 0) {
        ASSERT_EQ(appContext.axisRollCount.load(), n / c.period) << n;
      }
    }
    ASSERT_EQ(appContext.plotCount.load(), c.span - 1);
    EXPECT_EQ(Chart().totalPoints, c.span - 1);
    EXPECT_FALSE(WrapBlinks());
    // Empties the pending points so that the take after the restart shows only what the restart
    // produced.
    TakePoints();

    // The point that uses up the span is the first point of the next one.
    appContext.processValue = 30.0f;
    // This step clears the chart and both counters and then still plots its point, so the chart
    // holds one point while plotCount is 0. The process value of 30 instead of 20 identifies it as
    // the new point.
    PlotChartStep();
    EXPECT_EQ(appContext.plotCount.load(), 0);
    EXPECT_EQ(appContext.axisRollCount.load(), 0);
    EXPECT_TRUE(WrapBlinks());
    EXPECT_EQ(appContext.blinkFlags.load() & BLINK_GO_BUTTON, BLINK_GO_BUTTON);
    const ui::ControlSnapshot s = Chart();
    EXPECT_EQ(s.totalPoints, 1);
    ASSERT_EQ(s.xAxisItems.size(), c.labels);
    EXPECT_EQ(s.xAxisItems[0].value, 0.0);
    const ui::ChartTake take = TakePoints();
    EXPECT_TRUE(take.reset);
    EXPECT_EQ(take.points[0], std::vector<float>{30.0f});
    EXPECT_EQ(take.points[1], std::vector<float>{200.0f});
  }
}

TEST_F(TrendChartTest, OtherTimeBaseHasNoLabelsAndNoRestart) {
  appContext.settings.celsius = 1;
  UseTimeBase(7);
  // 7200 points are twice the span of the 1 minute base, enough to show that no restart happens on
  // a base without labels.
  for (int n = 0; n < 7200; ++n) PlotChartStep();
  EXPECT_EQ(appContext.plotCount.load(), 7200);
  EXPECT_EQ(appContext.axisRollCount.load(), 0);
  EXPECT_FALSE(WrapBlinks());
  EXPECT_EQ(Chart().totalPoints, 7200);
  EXPECT_TRUE(Chart().xAxisItems.empty());
}

// ---- Y range ---------------------------------------------------------------------------

struct RangeCase {
  const char *what;
  int autoScale;
  unsigned char celsius;
  float sv, pv;                 // °C
  float low, high;              // before
  float expectLow, expectHigh;  // after
  bool cleared;                 // growing restarted the chart
};

// Changes only the stored range, not the axis of the control; tests that compare both set the axis
// separately.
void SetRange(float low, float high) {
  appContext.chartLow = low;
  appContext.chartHigh = high;
}

TEST_F(TrendChartTest, FitPutsAMarginAroundSetAndProcessValue) {
  // The margin is 25 in Celsius and 50 in Fahrenheit. SV 200 and PV 150 give 150 - 25 = 125 and
  // 200 + 25 = 225; 212 and 68 °F give 18 and 262. In Celsius a low end below zero is raised to 0,
  // as with 20 - 25 = -5.
  const RangeCase cases[] = {
      {"Celsius, floored at 0", 1, 1, 100, 20, -5, 7, 0, 125, false},
      {"Fahrenheit 212 and 68", 1, 0, 100, 20, -5, 7, 18, 262, false},
      {"no floor needed", 1, 1, 200, 150, 0, 0, 125, 225, false},
      {"PV above SV", 1, 1, 100, 180, 0, 0, 75, 205, false},
      {"autoscale off", 0, 1, 100, 20, -5, 7, -5, 7, false},
  };
  UseTimeBase(1);
  // Stays Celsius for all cases, so the Fahrenheit row shows that fitting goes by the unit passed
  // to it, not by the setting.
  appContext.settings.celsius = 1;
  for (const RangeCase &c : cases) {
    SCOPED_TRACE(c.what);
    appContext.settings.autoScale = c.autoScale;
    // Gives the control the same range as appContext, so the autoscale off row can expect -5 to 7
    // in both places.
    SetAxisScalingMode(panel, MAINPANEL_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, c.low, c.high);
    SetRange(c.low, c.high);
    appContext.setValue = c.sv;
    appContext.processValue = c.pv;
    PlotChartStep();

    FitChartToValues(c.celsius);
    EXPECT_EQ(appContext.chartLow.load(), c.expectLow);
    EXPECT_EQ(appContext.chartHigh.load(), c.expectHigh);
    const ui::ControlSnapshot s = Chart();
    EXPECT_EQ(s.yScaling, VAL_MANUAL);
    EXPECT_EQ(s.yMin, c.expectLow);
    EXPECT_EQ(s.yMax, c.expectHigh);
    // Fitting leaves the points and the time axis alone.
    EXPECT_GT(s.totalPoints, 0);
    EXPECT_GT(appContext.plotCount.load(), 0);
  }
}

TEST_F(TrendChartTest, GrowWidensOneStepPerLimitAndRestartsTheChart) {
  // A limit moves by 25, in either unit, once a value comes closer to it than 5. In Fahrenheit 125
  // °C is 257, exactly 262 - 5, and leaves the range alone; 257.9 raises the top to 287. Unlike
  // fitting, growing may take the low end below zero in Celsius.
  const RangeCase cases[] = {
      {"SV 120 is not within 5 of 125", 1, 1, 120.0f, 50, 0, 125, 0, 125, false},
      {"SV 120.5 raises the top", 1, 1, 120.5f, 50, 0, 125, 0, 150, true},
      {"PV 4 lowers 0 below zero", 1, 1, 50, 4.0f, 0, 125, -25, 125, true},
      {"PV 5 is not below 0 + 5", 1, 1, 50, 5.0f, 0, 125, 0, 125, false},
      {"both limits at once", 1, 1, 124, 1, 0, 125, -25, 150, true},
      {"one step even when far out", 1, 1, 400, 50, 0, 125, 0, 150, true},
      {"Fahrenheit: 125 C is 257 F, on the edge", 1, 0, 125, 20, 18, 262, 18, 262, false},
      {"Fahrenheit: 125.5 C is 257.9 F", 1, 0, 125.5f, 20, 18, 262, 18, 287, true},
      {"autoscale off", 0, 1, 400, 4, 0, 125, 0, 125, false},
  };
  UseTimeBase(1);
  appContext.settings.celsius = 1;
  for (const RangeCase &c : cases) {
    SCOPED_TRACE(c.what);
    appContext.settings.autoScale = c.autoScale;
    SetAxisScalingMode(panel, MAINPANEL_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, c.low, c.high);
    SetRange(c.low, c.high);
    appContext.setValue = c.sv;
    appContext.processValue = c.pv;
    // Starts each case from an empty chart, so the three points below are the whole count and a
    // kept chart can be told from a cleared one.
    BuildTimeAxis();
    for (int i = 0; i < 3; ++i) PlotChartStep();

    GrowChartIfNeeded(c.celsius);
    EXPECT_EQ(appContext.chartLow.load(), c.expectLow);
    EXPECT_EQ(appContext.chartHigh.load(), c.expectHigh);
    const ui::ControlSnapshot s = Chart();
    EXPECT_EQ(s.yMin, c.expectLow);
    EXPECT_EQ(s.yMax, c.expectHigh);
    EXPECT_EQ(s.totalPoints, c.cleared ? 0 : 3);
    EXPECT_EQ(appContext.plotCount.load(), c.cleared ? 0 : 3);
    // Holds with and without growth: the rebuild puts back a full set of labels.
    EXPECT_EQ(s.xAxisItems.size(), 361u);
  }
}

// ---- Threads ---------------------------------------------------------------------------

// The worker widens the range (and so rebuilds the axis) while the timer
// plots and now and then restarts the axis. Each chart operation must be
// whole: the axis never carries more than one set of labels, and afterwards
// the point count agrees with plotCount.
TEST_F(TrendChartTest, GrowOnTheWorkerAndPlotOnTheTimerStayConsistent) {
  UseTimeBase(1);
  appContext.settings.celsius = 1;
  appContext.settings.autoScale = 1;
  appContext.setValue = 100.0f;
  appContext.processValue = 100.0f;
  SetRange(0, 125);

  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) {
      // Growing lifts the top to 125, which leaves 100 well inside, so the range must be set back
      // before each call or only the first would rebuild the axis.
      SetRange(0, 100);  // SV and PV at the top edge: every call grows
      GrowChartIfNeeded(1);
    }
    done = true;
  });
  int steps = 0;
  int mostLabels = 0;  // never more than one set, even halfway through a rebuild
  // The test's own thread plays the timer and keeps plotting until the worker has finished its 200
  // rebuilds.
  while (!done.load()) {
    PlotChartStep();
    // A restart of the axis on the timer's side now and then.
    if (++steps % 50 == 0) BuildTimeAxis();
    int labels = 0;
    // Asked while the worker may be in the middle of a rebuild, so labels added before the old set
    // is gone would show up here as more than 361.
    GetNumAxisItems(panel, MAINPANEL_CHART, VAL_XAXIS, &labels);
    mostLabels = std::max(mostLabels, labels);
  }
  // After the join nothing else touches the chart, so the snapshot and plotCount, read one after
  // the other, describe the same state.
  worker.join();
  EXPECT_GT(steps, 0);
  EXPECT_LE(mostLabels, 361);

  const ui::ControlSnapshot s = Chart();
  EXPECT_EQ(s.xAxisItems.size(), 361u);
  EXPECT_EQ(s.totalPoints, appContext.plotCount.load());
  // Further points must move both counts together, which shows that neither was left behind by the
  // concurrent rebuilds.
  for (int i = 0; i < 5; ++i) PlotChartStep();
  EXPECT_EQ(Chart().totalPoints, appContext.plotCount.load());
}

}  // namespace
