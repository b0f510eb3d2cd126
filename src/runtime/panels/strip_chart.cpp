// The strip chart: points dealt out to its traces, the last screen of them
// kept, the Y range and the X axis labels; the front end takes what is new.
#include <algorithm>

#include "runtime/panels/frontend_slot.h"
#include "runtime/panels/model_store.h"

using namespace ui::detail;

namespace {

// The caller holds the model lock. The chart enters two sets: dirtyCharts says there are points to
// fetch, dirtyControls that the control needs redrawing.
void MarkChartLocked(int panel, Control &c) {
  M().dirtyCharts.emplace(panel, c.id);
  M().dirtyControls.emplace(panel, c.id);
  ui::detail::WakeFrontEnd();
}

}  // namespace

// Makes the next TakeChartPoints hand out the whole screen instead of only the new points. The
// points in screen are left alone; the waiting ones in fresh can go, because screen holds them
// too.
void ui::detail::ResetChartScreenLocked(int panel, Control &c) {
  for (auto &t : c.fresh) t.clear();
  c.chartReset = true;
  MarkChartLocked(panel, c);
}

// Value i is read at start + i * (skip + 1) and goes to trace i % traces. With two traces, start
// 1, skip 1 and four points, the indices are 1, 3, 5 and 7: trace 0 gets 1 and 5, trace 1 gets 3
// and 7. All checks come before the first point is stored, so a refused call leaves the chart
// unchanged.
int PlotStripChart(int panel, int control, const void *values, int numPoints, int start, int skip,
                   int dataType) {
  if (!values || numPoints < 0 || start < 0 || skip < 0) return UIE_INVALID_TYPE;
  if (dataType != VAL_FLOAT && dataType != VAL_DOUBLE) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  const int traces = std::max(1, c->numTraces);
  // Each trace must get the same number of points, as totalPoints is one count for all of them.
  // Three values for two traces are refused.
  if (numPoints % traces != 0) return UIE_INVALID_TYPE;
  const std::size_t pps = static_cast<std::size_t>(c->pointsPerScreen);
  for (int i = 0; i < numPoints; ++i) {
    const std::size_t at = static_cast<std::size_t>(start) + static_cast<std::size_t>(i) * (skip + 1);
    const float v = dataType == VAL_FLOAT ? static_cast<const float *>(values)[at]
                                          : static_cast<float>(static_cast<const double *>(values)[at]);
    const int t = i % traces;
    auto &screen = c->screen[t];
    screen.push_back(v);
    if (screen.size() > pps) screen.pop_front();
    // While a reset is pending nothing is gathered in fresh: the next take copies screen, which
    // already has this point.
    if (!c->chartReset) {
      c->fresh[t].push_back(v);
      // More than a screenful is waiting, so sending the whole screen is shorter. With 100 points
      // per screen, the 101st waiting point of a trace does this. All traces switch together
      // because the flag belongs to the chart, and fresh stays bounded when nobody fetches.
      if (c->fresh[t].size() > pps) {
        for (auto &f : c->fresh) f.clear();
        c->chartReset = true;
      }
    }
  }
  const std::int64_t before = c->totalPoints;
  c->totalPoints += numPoints / traces;
  // Shades are pairs of first and last point index, both included. Two points per trace plotted at
  // a total of 10 give (10, 11); three more extend it to (10, 14). If points were plotted unshaded
  // in between, a new pair begins. Zero points add no stretch.
  if (c->shading && c->totalPoints > before) {
    if (!c->shades.empty() && c->shades.back().second == before - 1)
      c->shades.back().second = c->totalPoints - 1;
    else
      c->shades.emplace_back(before, c->totalPoints - 1);
  }
  MarkChartLocked(panel, *c);
  return 0;
}

int ClearStripChart(int panel, int control) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  for (auto &t : c->screen) t.clear();
  c->totalPoints = 0;
  // The stretches hold indices counted by totalPoints, so they must go whenever that count starts
  // again at 0.
  c->shades.clear();
  ResetChartScreenLocked(panel, *c);
  return 0;
}

int SetStripChartPlan(int panel, int control, const double *seconds, const double *values, int count,
                      double aheadSeconds, const char *legend) {
  // Written as !(aheadSeconds > 0) so that NaN is refused too. With count 0 the arrays may be
  // null.
  if (count < 0 || (count > 0 && (!seconds || !values || !(aheadSeconds > 0)))) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  std::vector<std::pair<double, double>> plan;
  plan.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) plan.emplace_back(seconds[i], values[i]);
  const std::string name = legend ? legend : "";
  // Setting the same plan again marks nothing, so a caller may repeat it freely without causing
  // redraws.
  if (plan == c->plan && aheadSeconds == c->planAhead && name == c->planLegend) return 0;
  c->plan = std::move(plan);
  c->planAhead = count > 0 ? aheadSeconds : 0;
  c->planLegend = name;
  MarkControlLocked(panel, control);
  return 0;
}

// Only affects points plotted from now on, so nothing is marked for redrawing. Switching off and
// on again with no plot in between continues the same stretch.
int SetStripChartShading(int panel, int control, int on) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  c->shading = on != 0;
  return 0;
}

int SetAxisScalingMode(int panel, int control, int axis, int mode, double min, double max) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  if (axis != VAL_LEFT_YAXIS) return UIE_INVALID_ATTRIBUTE;
  if (mode == VAL_MANUAL) {
    // Refuses equal and reversed limits, and NaN as well. The other modes ignore min and max and
    // keep the stored range.
    if (!(min < max)) return UIE_INVALID_TYPE;
    c->yMin = min;
    c->yMax = max;
  } else if (mode != VAL_AUTOSCALE && mode != VAL_LOCK) {
    return UIE_INVALID_TYPE;
  }
  c->yScaling = mode;
  MarkControlLocked(panel, control);
  return 0;
}

int InsertAxisItem(int panel, int control, int axis, int index, const char *label, double value) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  if (axis != VAL_XAXIS) return UIE_INVALID_ATTRIBUTE;
  const int count = static_cast<int>(c->xAxisItems.size());
  // -1 appends, as does an index equal to the count: with three items, 0 to 3 are valid.
  if (index == -1) index = count;
  if (index < 0 || index > count) return UIE_INDEX_OUT_OF_RANGE;
  c->xAxisItems.insert(c->xAxisItems.begin() + index, RingItem{label ? label : "", value});
  MarkControlLocked(panel, control);
  return 0;
}

int DeleteAxisItem(int panel, int control, int axis, int index, int count) {
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  if (axis != VAL_XAXIS) return UIE_INVALID_ATTRIBUTE;
  const int size = static_cast<int>(c->xAxisItems.size());
  // Must precede the index check, which refuses every index of an empty list.
  if (size == 0 && count < 0) return 0;  // "delete all" of nothing
  if (index < 0 || index >= size) return UIE_INDEX_OUT_OF_RANGE;
  // A count that is negative or too large means up to the end: with five items, index 3 and count
  // 4 delete two. Comparing with size - index avoids the overflow that index + count could have.
  if (count < 0 || count > size - index) count = size - index;
  c->xAxisItems.erase(c->xAxisItems.begin() + index, c->xAxisItems.begin() + index + count);
  MarkControlLocked(panel, control);
  return 0;
}

int GetNumAxisItems(int panel, int control, int axis, int *count) {
  if (!count) return UIE_INVALID_TYPE;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c) return MissingControlLocked(panel);
  if (c->kind != CTRL_STRIP_CHART) return UIE_INVALID_TYPE;
  if (axis != VAL_XAXIS) return UIE_INVALID_ATTRIBUTE;
  *count = static_cast<int>(c->xAxisItems.size());
  return 0;
}

namespace ui {

// The front end's side of PlotStripChart. With reset set, points hold the whole screen and replace
// what was drawn; otherwise they are only those added since the last take. Either way the points
// count as delivered afterwards, so each take must be used.
bool TakeChartPoints(int panel, int control, ChartTake *out) {
  if (!out) return false;
  auto lock = LockModel();
  Control *c = FindControlLocked(panel, control);
  if (!c || c->kind != CTRL_STRIP_CHART) return false;
  out->reset = c->chartReset;
  out->points.assign(c->screen.size(), {});
  for (std::size_t t = 0; t < c->screen.size(); ++t) {
    if (c->chartReset)
      out->points[t].assign(c->screen[t].begin(), c->screen[t].end());
    else
      out->points[t].swap(c->fresh[t]);
    c->fresh[t].clear();
  }
  // Cleared only after the loop, since each trace has to see the same flag.
  c->chartReset = false;
  out->totalPoints = c->totalPoints;
  M().dirtyCharts.erase({panel, control});
  return true;
}

}  // namespace ui
