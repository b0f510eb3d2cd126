// Painted controls with a scale: the knob (a QDial that draws its own scale
// and colour ramp), the meter, and the round LED.
#pragma once

#include <QColor>
#include <QDial>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

namespace qtfe {

// Values up to an entry take its colour; values above the highest entry take
// hiColor. No entries: the whole scale in hiColor.
struct ColorRamp {
  std::vector<std::pair<double, QColor>> entries;  // ascending values
  QColor hiColor = QColor(0xC0, 0xC0, 0xC0);
  bool active() const { return !entries.empty(); }
  QColor colorFor(double value) const;
  bool operator==(const ColorRamp &) const = default;
};

// The scale shared by knob and meter: 300 degrees from lower left (min) to
// lower right (max), the same geometry as QDial's.
class ScaleSpec {
 public:
  double min = 0, max = 100;
  int precision = 0;
  int divisions = 5;
  ColorRamp ramp;
  double fraction(double value) const;
  // Degrees counter-clockwise from 3 o'clock, for QPainter's arcs.
  double angleFor(double value) const { return 240.0 - 300.0 * fraction(value); }
};

// A figure of a scale and the box its text is drawn in.
struct ScaleFigure {
  QString text;
  QRectF box;
};
// Where the figures stand: inside the colour band (a meter, whose needle
// sweeps over them) or outside it (the knob, engraved around its edge).
enum class FigurePlace { Inside, Outside };
// The figures at the scale's divisions, for a colour band whose outer edge is `dial`.
std::vector<ScaleFigure> ScaleFigures(const QRectF &dial, const ScaleSpec &scale,
                                      const QFontMetricsF &metrics, FigurePlace place);

void PaintScale(QPainter &p, const QRectF &dial, const ScaleSpec &scale, const QColor &text, bool labels,
                FigurePlace place);

// The focus ring of a painted control: a solid two-pixel line in the
// desktop's highlight colour with a light halo, visible on light and dark
// faces alike. round: an ellipse in `r`, else a rectangle.
void PaintFocusRing(QPainter &p, const QRectF &r, bool round, const QPalette &palette);

// A dimmed control's colour ramp: every colour faded towards grey, so that
// the whole scale reads as out of use.
ColorRamp DimmedRamp(const ColorRamp &ramp);

class KnobWidget : public QDial {
  Q_OBJECT
 public:
  explicit KnobWidget(QWidget *parent = nullptr);
  void setScale(double min, double max, int precision);
  void setRamp(const ColorRamp &ramp);
  void setValueF(double value);  // does not report back
  double valueF() const;
  void setTextColor(const QColor &c) {
    if (c == text_) return;
    text_ = c;
    update();
  }
  // The scale's figures where they are drawn (widget coordinates), for
  // placing texts beside them.
  std::vector<ScaleFigure> figures() const;

  std::function<void(double)> onValueChanged;  // the operator turned it
  std::function<void(double)> onCommit;        // the operator let go

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QRectF dialRect() const;
  static constexpr int kSteps = 1000;
  ScaleSpec scale_;
  QColor text_ = Qt::black;
  bool quiet_ = false;
};

class MeterWidget : public QWidget {
  Q_OBJECT
 public:
  explicit MeterWidget(QWidget *parent = nullptr);
  void setScale(double min, double max, int precision);
  void setRamp(const ColorRamp &ramp);
  void setValue(double value);
  double value() const { return value_; }
  void setTextColor(const QColor &c) {
    if (c == text_) return;
    text_ = c;
    update();
  }
  // Shown under the hub instead of the value when not empty; the needle then
  // rests at the bottom of the scale (a value not known is no position).
  void setPlaceholder(const QString &text) {
    if (text == placeholder_) return;
    placeholder_ = text;
    update();
  }
  const QString &placeholder() const { return placeholder_; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  ScaleSpec scale_;
  double value_ = 0;
  QColor text_ = Qt::black;
  QString placeholder_;
};

class LedWidget : public QWidget {
  Q_OBJECT
 public:
  explicit LedWidget(QWidget *parent = nullptr);
  void setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
  }
  bool isOn() const { return on_; }
  void setColors(const QColor &on, const QColor &off) {
    if (on == onColor_ && off == offColor_) return;
    onColor_ = on;
    offColor_ = off;
    update();
  }
  QSize sizeHint() const override { return {16, 16}; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  bool on_ = false;
  QColor onColor_ = Qt::red, offColor_ = QColor(0x50, 0x10, 0x10);
};

}  // namespace qtfe
