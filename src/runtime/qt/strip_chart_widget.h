// The strip chart: traces of points that scroll left once a screen is full,
// an X axis labelled by point number, a manual Y range with a grid. Painted
// with QPainter (one polyline per trace) so that a full hour of points
// redraws in a few milliseconds, and only when a point arrives or the view
// changes: a setter given what the chart already shows repaints nothing.
#pragma once

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class QFontMetrics;
class QPainter;

namespace qtfe {

// The grid step of a range split into about `divisions` parts, on a round
// value (1, 2 or 5 times a power of ten), never giving more lines.
double RoundGridStep(double span, int divisions);

class StripChartWidget : public QWidget {
  Q_OBJECT
 public:
  explicit StripChartWidget(QWidget *parent = nullptr);

  void setTraceCount(int traces);
  int traceCount() const { return static_cast<int>(traces_.size()); }
  void setTraceColor(int trace, const QColor &color);
  void setPointsPerScreen(int points);
  // values: one value per trace per point, dealt out to the traces in turn.
  // totalAfter (when not negative) is the number of points plotted since the
  // last clear including these: the model keeps only the last screen.
  void appendPoints(const float *values, int count, long long totalAfter = -1);
  // Forgets every point; the next point is number 0 again.
  void clearPoints();
  void setYRange(double lo, double hi);
  // Label items of the X axis: text at a point number.
  void setXLabels(std::vector<std::pair<double, QString>> labels);
  void setXName(const QString &name);
  void setYName(const QString &name);
  void setXDivisions(int divisions);
  void setYDivisions(int divisions);
  void setColors(const QColor &plotBackground, const QColor &grid, const QColor &text);

  // The legend in the plot's top left corner: one entry a trace that has a
  // name, its current value beside it, both in the trace's colour. Any
  // number of entries (a chart with a third trace lists three).
  struct LegendEntry {
    QString name;
    QColor color;
    QString value;
    bool operator==(const LegendEntry &o) const {
      return name == o.name && color == o.color && value == o.value;
    }
  };
  void setLegend(std::vector<LegendEntry> legend);
  const std::vector<LegendEntry> &legend() const { return legend_; }
  // The line above the chart in its saved picture ("" none).
  void setImageTitle(const QString &title);
  // The chart as a picture to keep: the title line (when there is one) above
  // the chart as it is shown, legend included.
  QImage picture();

  // Paused, the view stands still as it was (points, labels), with a
  // "PAUSED" mark, while new points are still taken; resumed, it shows the
  // live end again.
  void setPaused(bool paused);
  bool paused() const { return paused_; }

  // Point number of the first point drawn at the left edge (of the view
  // shown, also while paused), and how many points were plotted since the
  // last clear.
  long long firstVisiblePoint() const;
  long long pointCount() const { return total_; }
  // The values the Y grid lines and their labels stand at, lowest first.
  std::vector<double> yGridValues() const;

  // What is to come: corners (seconds after the newest point, value) drawn
  // dashed in a strip right of the points, `aheadSeconds` wide, named
  // `legend` there. Empty: no strip, the points take the whole width.
  void setPlan(std::vector<std::pair<double, double>> corners, double aheadSeconds, const QString &legend);
  // Stretches of points (numbers since the last clear, first to last) shaded.
  void setShades(std::vector<std::pair<long long, long long>> spans);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QRectF plotArea() const;
  struct Trace {
    std::vector<float> values;  // the newest points, oldest first
    QColor color;
  };
  void drawGrid(QPainter &p, const QRectF &area, const QFontMetrics &fm);
  void drawXLabels(QPainter &p, const QRectF &area, const QFontMetrics &fm);
  void drawTrace(QPainter &p, const QRectF &area, const Trace &trace, long long total);
  void drawPausedMark(QPainter &p, const QRectF &area);
  // The points' part of the plot area, and the plan's strip right of it.
  QRectF pointsArea(const QRectF &area) const;
  void drawShades(QPainter &p, const QRectF &area);
  void drawPlan(QPainter &p, const QRectF &area, const QRectF &strip, const QFontMetrics &fm);
  std::vector<std::pair<double, double>> plan_;
  double planAhead_ = 0;
  QString planLegend_;
  std::vector<std::pair<long long, long long>> shades_;
  void drawLegend(QPainter &p, const QRectF &area);
  std::vector<LegendEntry> legend_;
  QString imageTitle_;
  std::vector<Trace> traces_;
  long long total_ = 0;  // points plotted since the last clear
  // The view as it stood when paused.
  bool paused_ = false;
  std::vector<Trace> frozenTraces_;
  long long frozenTotal_ = 0;
  std::vector<std::pair<double, QString>> frozenLabels_;
  int pointsPerScreen_ = 100;
  double yMin_ = 0.0, yMax_ = 100.0;
  std::vector<std::pair<double, QString>> xLabels_;  // sorted by point number
  QString xName_, yName_;
  int xDivisions_ = 10, yDivisions_ = 5;
  QColor plotBg_ = Qt::black, grid_ = QColor(0x40, 0x40, 0x40), text_ = Qt::black;
  QPolygonF scratch_;  // reused between paints
};

}  // namespace qtfe
