#include "runtime/qt/strip_chart_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "runtime/qt/gauge_widgets.h"

namespace qtfe {

namespace {
constexpr int kLeftMargin = 58;  // Y labels and the rotated Y name
constexpr int kRightMargin = 14;
constexpr int kTopMargin = 8;
constexpr int kBottomMargin = 34;  // X labels and the X name

// As many decimals as the grid step needs: none for 5 or 20, one for 0.5,
// two for 0.05.
QString yLabel(double v, double step) {
  int decimals = 0;
  while (decimals < 3 &&
         std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
    ++decimals;
  // -0 would read "-0".
  if (std::fabs(v) < step * 1e-6) v = 0.0;
  return QString::number(v, 'f', decimals);
}
}  // namespace

double RoundGridStep(double span, int divisions) {
  if (!(span > 0) || divisions < 1) return 1.0;
  const double raw = span / divisions;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  // The smallest of 1, 2, 5 (times a power of ten) that gives no more lines
  // than the divisions asked for; a hair of slack keeps 100/10 at 10.
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * magnitude >= raw * (1 - 1e-9)) return f * magnitude;
  return 10.0 * magnitude;
}

std::vector<double> StripChartWidget::yGridValues() const {
  // The lines fall on whole multiples of the step inside the range; the
  // range itself (what SV and PV need) is not bent to the grid.
  const double step = RoundGridStep(yMax_ - yMin_, yDivisions_);
  std::vector<double> values;
  for (double k = std::ceil(yMin_ / step - 1e-9); k * step <= yMax_ + step * 1e-9; k += 1)
    values.push_back(k * step);
  return values;
}

StripChartWidget::StripChartWidget(QWidget *parent) : QWidget(parent) {
  setTraceCount(2);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void StripChartWidget::setTraceCount(int traces) {
  static const QColor defaults[] = {QColor(0xFF, 0x40, 0x40), QColor(0x40, 0xFF, 0x40),
                                    QColor(0x40, 0x80, 0xFF), QColor(0xFF, 0xFF, 0x40)};
  traces = std::max(1, traces);
  const size_t old = traces_.size();
  traces_.resize(static_cast<size_t>(traces));
  for (size_t i = old; i < traces_.size(); ++i) traces_[i].color = defaults[i % 4];
  clearPoints();
}

void StripChartWidget::setTraceColor(int trace, const QColor &color) {
  if (trace < 0 || trace >= traceCount() || traces_[static_cast<size_t>(trace)].color == color) return;
  traces_[static_cast<size_t>(trace)].color = color;
  update();
}

void StripChartWidget::setPointsPerScreen(int points) {
  points = std::max(2, points);
  if (points == pointsPerScreen_) return;
  pointsPerScreen_ = points;
  update();
}

void StripChartWidget::appendPoints(const float *values, int count, long long totalAfter) {
  const int n = traceCount();
  if (count <= 0) {
    if (totalAfter >= 0) total_ = totalAfter;
    return;
  }
  const int points = count / n;
  for (int p = 0; p < points; ++p)
    for (int t = 0; t < n; ++t) traces_[static_cast<size_t>(t)].values.push_back(values[p * n + t]);
  total_ = totalAfter >= 0 ? std::max<long long>(totalAfter, points) : total_ + points;
  // Keep one screen; trim in batches so appending stays O(1) on average.
  const size_t keep = static_cast<size_t>(pointsPerScreen_);
  for (auto &trace : traces_) {
    if (trace.values.size() > 2 * keep + 64)
      trace.values.erase(trace.values.begin(), trace.values.end() - static_cast<std::ptrdiff_t>(keep));
  }
  update();
}

void StripChartWidget::clearPoints() {
  for (auto &trace : traces_) trace.values.clear();
  total_ = 0;
  update();
}

void StripChartWidget::setYRange(double lo, double hi) {
  if (!(hi > lo)) hi = lo + 1.0;
  if (lo == yMin_ && hi == yMax_) return;
  yMin_ = lo;
  yMax_ = hi;
  update();
}

void StripChartWidget::setXLabels(std::vector<std::pair<double, QString>> labels) {
  std::stable_sort(labels.begin(), labels.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  xLabels_ = std::move(labels);
  update();
}

void StripChartWidget::setXName(const QString &name) {
  if (name == xName_) return;
  xName_ = name;
  update();
}
void StripChartWidget::setYName(const QString &name) {
  if (name == yName_) return;
  yName_ = name;
  update();
}
void StripChartWidget::setXDivisions(int divisions) {
  divisions = std::max(1, divisions);
  if (divisions == xDivisions_) return;
  xDivisions_ = divisions;
  update();
}
void StripChartWidget::setYDivisions(int divisions) {
  divisions = std::max(1, divisions);
  if (divisions == yDivisions_) return;
  yDivisions_ = divisions;
  update();
}

void StripChartWidget::setColors(const QColor &plotBackground, const QColor &grid, const QColor &text) {
  if (plotBackground == plotBg_ && grid == grid_ && text == text_) return;
  plotBg_ = plotBackground;
  grid_ = grid;
  text_ = text;
  update();
}

void StripChartWidget::setLegend(std::vector<LegendEntry> legend) {
  if (legend == legend_) return;
  legend_ = std::move(legend);
  update();
}

void StripChartWidget::setImageTitle(const QString &title) { imageTitle_ = title; }

QImage StripChartWidget::picture() {
  const QImage chart = grab().toImage();
  if (imageTitle_.isEmpty()) return chart;
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  const int titleHeight = fm.height() + 8;
  // A title wider than the chart is elided rather than cut mid-letter.
  const QString title =
      fm.elidedText(imageTitle_, Qt::ElideMiddle,
                    std::max(10, static_cast<int>(chart.width() / chart.devicePixelRatio()) - 12));
  // Sizes in pixels of the picture; the painter works in the widget's units
  // (a scale factor of 2 gives a picture twice as large, title included).
  const qreal ratio = chart.devicePixelRatio();
  QImage out(chart.width(), chart.height() + static_cast<int>(std::ceil(titleHeight * ratio)),
             QImage::Format_RGB32);
  out.setDevicePixelRatio(ratio);
  out.fill(palette().color(QPalette::Window));
  QPainter p(&out);
  p.setFont(bold);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(QRectF(6, 0, chart.width() / ratio - 12, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
  p.drawImage(QPointF(0, titleHeight), chart);
  return out;
}

void StripChartWidget::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused_) {
    frozenTraces_ = traces_;
    frozenTotal_ = total_;
    frozenLabels_ = xLabels_;
  } else {
    frozenTraces_.clear();
    frozenLabels_.clear();
  }
  update();
}

long long StripChartWidget::firstVisiblePoint() const {
  return std::max<long long>(0, (paused_ ? frozenTotal_ : total_) - pointsPerScreen_);
}

QRectF StripChartWidget::plotArea() const {
  return QRectF(kLeftMargin, kTopMargin, std::max(10, width() - kLeftMargin - kRightMargin),
                std::max(10, height() - kTopMargin - kBottomMargin));
}

void StripChartWidget::setPlan(std::vector<std::pair<double, double>> corners, double aheadSeconds,
                               const QString &legend) {
  if (corners == plan_ && aheadSeconds == planAhead_ && legend == planLegend_) return;
  plan_ = std::move(corners);
  planAhead_ = aheadSeconds;
  planLegend_ = legend;
  update();
}

void StripChartWidget::setShades(std::vector<std::pair<long long, long long>> spans) {
  if (spans == shades_) return;
  shades_ = std::move(spans);
  update();
}

QRectF StripChartWidget::pointsArea(const QRectF &area) const {
  if (plan_.empty() || !(planAhead_ > 0)) return area;
  // A quarter of the width for what is to come: enough for the rest of a
  // segment and the next, whatever their length (the strip has its own scale).
  QRectF points = area;
  points.setRight(area.right() - std::round(area.width() / 4));
  return points;
}

void StripChartWidget::drawShades(QPainter &p, const QRectF &area) {
  if (shades_.empty()) return;
  const long long first = firstVisiblePoint();
  const double xScale = area.width() / (pointsPerScreen_ - 1);
  for (const auto &[from, to] : shades_) {
    const double x0 = area.left() + static_cast<double>(from - first) * xScale;
    const double x1 = area.left() + static_cast<double>(to - first) * xScale;
    if (x1 < area.left() || x0 > area.right()) continue;
    p.fillRect(QRectF(QPointF(std::max(x0, area.left()), area.top()), QPointF(std::min(x1 + 1, area.right()), area.bottom())),
               QColor(0xFF, 0xB0, 0x00, 70));
  }
}

void StripChartWidget::drawPlan(QPainter &p, const QRectF &area, const QRectF &strip, const QFontMetrics &fm) {
  if (plan_.empty() || !(planAhead_ > 0)) return;
  // "now" between what was and what is to come.
  p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
  p.drawLine(QPointF(strip.left(), strip.top()), QPointF(strip.left(), strip.bottom()));
  const double yScale = strip.height() / (yMax_ - yMin_);
  QPolygonF line;
  for (const auto &[seconds, value] : plan_)
    line << QPointF(strip.left() + std::clamp(seconds / planAhead_, 0.0, 1.0) * strip.width(),
                    strip.bottom() - (value - yMin_) * yScale);
  const QColor planned(0x40, 0xA0, 0xFF);
  p.save();
  p.setClipRect(strip.adjusted(0, 0, 1, 0));
  p.setPen(QPen(planned, 2, Qt::DashLine));
  p.drawPolyline(line);
  p.restore();
  // Its time scale, and its name: the legend entry of the planned set value.
  p.setPen(text_);
  const int minutes = static_cast<int>(std::lround(planAhead_ / 60));
  const QString ahead = minutes >= 120 ? QStringLiteral("+%1 h").arg(minutes / 60.0, 0, 'f', 1)
                                       : QStringLiteral("+%1 min").arg(std::max(1, minutes));
  p.drawText(QRectF(strip.right() - fm.horizontalAdvance(ahead) - 2, area.bottom() + 3,
                    fm.horizontalAdvance(ahead) + 2, fm.height()),
             Qt::AlignRight, ahead);
  if (!planLegend_.isEmpty()) {
    const QString name = QStringLiteral("- - ") + planLegend_;
    const QRectF box(strip.left() + 4, strip.top() + 4, std::min(strip.width() - 8, fm.horizontalAdvance(name) + 8.0),
                     fm.height() + 2);
    p.fillRect(box, QColor(0, 0, 0, 160));
    p.setPen(planned);
    p.drawText(box, Qt::AlignCenter, fm.elidedText(name, Qt::ElideRight, static_cast<int>(box.width())));
  }
}

void StripChartWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QRectF whole = plotArea();
  const QRectF area = pointsArea(whole);
  const QFontMetrics fm(font());
  p.fillRect(whole, plotBg_);
  drawShades(p, area);
  drawGrid(p, area, fm);
  drawXLabels(p, area, fm);
  p.setPen(text_);
  if (!xName_.isEmpty())
    p.drawText(QRectF(area.left(), height() - fm.height() - 1, area.width(), fm.height()),
               Qt::AlignHCenter | Qt::AlignBottom, xName_);
  if (!yName_.isEmpty()) {
    p.save();
    p.translate(2, area.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-area.height() / 2, 0, area.height(), fm.height()), Qt::AlignCenter, yName_);
    p.restore();
  }
  // Traces: one polyline each, clipped to the plot area.
  p.setClipRect(area);
  for (const auto &trace : paused_ ? frozenTraces_ : traces_)
    drawTrace(p, area, trace, paused_ ? frozenTotal_ : total_);
  p.setClipping(false);
  drawPlan(p, area, QRectF(QPointF(area.right(), whole.top()), whole.bottomRight()), fm);
  p.setPen(QPen(text_.isValid() ? grid_.lighter(180) : Qt::gray, 1));
  p.drawRect(whole);
  if (!legend_.empty()) drawLegend(p, area);
  if (paused_) drawPausedMark(p, area);
  if (hasFocus()) PaintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), false, palette());
}

void StripChartWidget::drawPausedMark(QPainter &p, const QRectF &area) {
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  const QFontMetrics fm(bold);
  const QString text = QStringLiteral("PAUSED");
  const QRectF box(area.right() - fm.horizontalAdvance(text) - 16, area.top() + 6,
                   fm.horizontalAdvance(text) + 10, fm.height() + 4);
  p.fillRect(box, QColor(0xFF, 0xC0, 0x00));
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignCenter, text);
  p.setFont(font());
}

void StripChartWidget::drawLegend(QPainter &p, const QRectF &area) {
  // One row an entry: a short stroke of the trace, its name and its value,
  // on a dark box that keeps them readable over the grid and the traces.
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  const QFontMetrics fm(bold);
  const int stroke = 16;
  int textWidth = 0;
  for (const LegendEntry &e : legend_)
    textWidth =
        std::max(textWidth, fm.horizontalAdvance(e.value.isEmpty() ? e.name : e.name + "  " + e.value));
  const double rowHeight = fm.height() + 2;
  const QRectF box(area.left() + 6, area.top() + 6, stroke + 6 + textWidth + 12,
                   rowHeight * static_cast<double>(legend_.size()) + 6);
  p.fillRect(box, QColor(0, 0, 0, 200));
  p.setPen(QPen(grid_.lighter(180), 1));
  p.drawRect(box);
  double y = box.top() + 3;
  for (const LegendEntry &e : legend_) {
    const double mid = y + rowHeight / 2;
    p.setPen(QPen(e.color, 3));
    p.drawLine(QPointF(box.left() + 6, mid), QPointF(box.left() + 6 + stroke, mid));
    p.setPen(e.color);
    p.drawText(QRectF(box.left() + 6 + stroke + 6, y, textWidth + 6, rowHeight),
               Qt::AlignLeft | Qt::AlignVCenter, e.value.isEmpty() ? e.name : e.name + "  " + e.value);
    y += rowHeight;
  }
  p.setFont(font());
}

void StripChartWidget::drawGrid(QPainter &p, const QRectF &area, const QFontMetrics &fm) {
  // X divisions split the screen evenly; Y divisions carry the labels.
  p.setPen(QPen(grid_, 0, Qt::DotLine));
  for (int i = 1; i < xDivisions_; ++i) {
    const double x = area.left() + area.width() * i / xDivisions_;
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
  }
  const double yStep = RoundGridStep(yMax_ - yMin_, yDivisions_);
  const std::vector<double> values = yGridValues();
  auto yOf = [&](double v) { return area.bottom() - area.height() * (v - yMin_) / (yMax_ - yMin_); };
  for (double v : values) {
    const double y = yOf(v);
    if (y > area.top() + 0.5 && y < area.bottom() - 0.5)
      p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  }
  p.setPen(text_);
  for (double v : values) {
    const double y = yOf(v);
    p.drawText(QRectF(0, y - fm.height() / 2.0, area.left() - 4, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, yLabel(v, yStep));
  }
}

void StripChartWidget::drawXLabels(QPainter &p, const QRectF &area, const QFontMetrics &fm) {
  // X labels at their point numbers within the visible window.
  const long long first = firstVisiblePoint();
  const double xScale = area.width() / (pointsPerScreen_ - 1);
  const double last = static_cast<double>(first + pointsPerScreen_ - 1);
  const auto &labels = paused_ ? frozenLabels_ : xLabels_;
  auto it = std::lower_bound(labels.begin(), labels.end(), static_cast<double>(first),
                             [](const auto &item, double v) { return item.first < v; });
  double lastRight = -1e9;
  for (; it != labels.end() && it->first <= last; ++it) {
    const double x = area.left() + (it->first - static_cast<double>(first)) * xScale;
    const double w = fm.horizontalAdvance(it->second);
    p.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 3));
    // Centred under its tick, but never cut by the widget's edge (the last
    // label of a chart whose plot reaches almost to its right side).
    const double left = std::max(0.0, std::min(x - w / 2, width() - w - 1));
    // Dense label sets (a label every 10 points on a 3601-point screen)
    // would overprint: skip a label that would touch the previous one.
    if (left < lastRight + 4) continue;
    p.drawText(QRectF(left, area.bottom() + 3, w + 1, fm.height()), Qt::AlignCenter, it->second);
    lastRight = left + w;
  }
}

void StripChartWidget::drawTrace(QPainter &p, const QRectF &area, const Trace &trace, long long total) {
  const size_t visible = static_cast<size_t>(std::min<long long>(total, pointsPerScreen_));
  const size_t n = std::min(visible, trace.values.size());
  if (n == 0) return;
  const float *v = trace.values.data() + (trace.values.size() - n);
  const double xScale = area.width() / (pointsPerScreen_ - 1);
  const double yScale = area.height() / (yMax_ - yMin_);
  const double bottom = area.bottom();
  const double left = area.left();
  auto yOf = [&](float value) { return bottom - (static_cast<double>(value) - yMin_) * yScale; };
  const int columns = static_cast<int>(area.width());
  p.setPen(QPen(trace.color, 1));
  if (n > 2 * static_cast<size_t>(std::max(columns, 0))) {
    // More points than pixels (an hour on one screen): per pixel column
    // draw the lowest and the highest value, which looks the same as every
    // point and costs a fraction.
    scratch_.resize(2 * columns + 2);
    QPointF *pts = scratch_.data();
    int m = 0;
    size_t i = 0;
    for (int col = 0; col <= columns && i < n; ++col) {
      float lo = v[i], hi = v[i];
      const size_t start = i;
      while (i < n && static_cast<int>(static_cast<double>(i) * xScale) <= col) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
        ++i;
      }
      const double x = left + col;
      // Keep the direction of travel so the line joins its neighbours.
      const bool up = v[start] <= v[i - 1];
      pts[m++] = QPointF(x, yOf(up ? lo : hi));
      pts[m++] = QPointF(x, yOf(up ? hi : lo));
    }
    p.drawPolyline(pts, m);
    return;
  }
  scratch_.resize(static_cast<qsizetype>(n));
  QPointF *pts = scratch_.data();
  for (size_t i = 0; i < n; ++i) pts[i] = QPointF(left + static_cast<double>(i) * xScale, yOf(v[i]));
  if (n == 1)
    p.drawPoint(pts[0]);
  else
    p.drawPolyline(pts, static_cast<int>(n));
}

}  // namespace qtfe
