#include "runtime/qt/gauge_widgets.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace qtfe {

QColor ColorRamp::colorFor(double value) const {
  for (const auto &[limit, color] : entries)
    if (value <= limit) return color;
  return hiColor;
}

double ScaleSpec::fraction(double value) const {
  if (!(max > min)) return 0.0;
  return std::clamp((value - min) / (max - min), 0.0, 1.0);
}

namespace {
QPointF polar(const QPointF &c, double r, double degrees) {
  const double a = degrees * M_PI / 180.0;
  return {c.x() + r * std::cos(a), c.y() - r * std::sin(a)};
}

double BandWidth(const QRectF &dial) { return std::max(3.0, dial.width() / 2.0 * 0.12); }

// Between a figure's text box and the band (outside) or the tick (inside).
constexpr double kOutsideGap = 5.0;
constexpr double kInsideGap = 7.0;
constexpr double kTickLength = 4.0;

double DivisionValue(const ScaleSpec &scale, int i) {
  return scale.min + (scale.max - scale.min) * i / scale.divisions;
}
QString FigureText(const ScaleSpec &scale, double value) {
  return QString::number(value, 'f', std::max(0, std::min(scale.precision, 2)));
}
// How far a text box w by h reaches from its centre towards the dial's
// centre at this angle: keeps the box clear of band and tick at any angle.
double Reach(double degrees, double w, double h) {
  const double rad = degrees * M_PI / 180.0;
  return std::fabs(std::cos(rad)) * w / 2 + std::fabs(std::sin(rad)) * h / 2;
}
}  // namespace

std::vector<ScaleFigure> ScaleFigures(const QRectF &dial, const ScaleSpec &scale, const QFontMetricsF &fm,
                                      FigurePlace place) {
  std::vector<ScaleFigure> figures;
  const QPointF c = dial.center();
  const double r = dial.width() / 2.0;
  const double band = BandWidth(dial);
  for (int i = 0; i <= scale.divisions; ++i) {
    const double v = DivisionValue(scale, i);
    const double a = scale.angleFor(v);
    const QString s = FigureText(scale, v);
    const double w = fm.horizontalAdvance(s);
    const double reach = Reach(a, w, fm.height());
    const double radius =
        place == FigurePlace::Outside ? r + kOutsideGap + reach : r - band - kInsideGap - reach;
    const QPointF at = polar(c, radius, a);
    figures.push_back({s, QRectF(at.x() - w / 2, at.y() - fm.height() / 2, w + 1, fm.height())});
  }
  return figures;
}

void PaintScale(QPainter &p, const QRectF &dial, const ScaleSpec &scale, const QColor &text, bool labels,
                FigurePlace place) {
  const QPointF c = dial.center();
  const double r = dial.width() / 2.0;
  // The colour band: each ramp segment painted over its part of the scale.
  const double band = BandWidth(dial);
  const QRectF bandRect = dial.adjusted(band / 2, band / 2, -band / 2, -band / 2);
  auto arc = [&](double from, double to, const QColor &color) {
    if (to <= from) return;
    const double a0 = scale.angleFor(from), a1 = scale.angleFor(to);
    p.setPen(QPen(color, band, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(bandRect, static_cast<int>(a1 * 16), static_cast<int>((a0 - a1) * 16));
  };
  double from = scale.min;
  for (const auto &[limit, color] : scale.ramp.entries) {
    const double to = std::clamp(limit, scale.min, scale.max);
    arc(from, to, color);
    from = std::max(from, to);
  }
  arc(from, scale.max, scale.ramp.hiColor);

  // Ticks at the divisions, on the side of the band the figures are on.
  p.setPen(QPen(text, 1));
  for (int i = 0; i <= scale.divisions; ++i) {
    const double a = scale.angleFor(DivisionValue(scale, i));
    if (place == FigurePlace::Outside)
      p.drawLine(polar(c, r, a), polar(c, r + kTickLength, a));
    else
      p.drawLine(polar(c, r - band, a), polar(c, r - band - kTickLength, a));
  }
  if (!labels) return;
  for (const ScaleFigure &f : ScaleFigures(dial, scale, QFontMetricsF(p.font()), place))
    p.drawText(f.box, Qt::AlignCenter, f.text);
}

void PaintFocusRing(QPainter &p, const QRectF &r, bool round, const QPalette &palette) {
  p.save();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 0xC0), 4));
  round ? p.drawEllipse(r) : p.drawRect(r);
  p.setPen(QPen(palette.color(QPalette::Active, QPalette::Highlight), 2));
  round ? p.drawEllipse(r) : p.drawRect(r);
  p.restore();
}

ColorRamp DimmedRamp(const ColorRamp &ramp) {
  auto fade = [](const QColor &c) {
    const int grey = qGray(c.rgb());
    return QColor((c.red() + 3 * grey) / 4, (c.green() + 3 * grey) / 4, (c.blue() + 3 * grey) / 4).lighter(130);
  };
  ColorRamp out = ramp;
  for (auto &entry : out.entries) entry.second = fade(entry.second);
  out.hiColor = fade(ramp.hiColor);
  return out;
}

// ---- Knob ----------------------------------------------------------------------

KnobWidget::KnobWidget(QWidget *parent) : QDial(parent) {
  setRange(0, kSteps);
  setWrapping(false);
  setNotchesVisible(false);
  setSingleStep(1);
  setPageStep(kSteps / 20);
  connect(this, &QDial::valueChanged, this, [this](int) {
    if (!quiet_ && onValueChanged) onValueChanged(valueF());
  });
  connect(this, &QDial::sliderReleased, this, [this] {
    if (onCommit) onCommit(valueF());
  });
}

void KnobWidget::setScale(double min, double max, int precision) {
  if (scale_.min == min && scale_.max == max && scale_.precision == precision) return;
  const double v = valueF();
  scale_.min = min;
  scale_.max = max;
  scale_.precision = precision;
  setValueF(v);
  update();
}

void KnobWidget::setRamp(const ColorRamp &ramp) {
  if (scale_.ramp == ramp) return;
  scale_.ramp = ramp;
  update();
}

void KnobWidget::setValueF(double v) {
  // QDial repaints when its position changes.
  quiet_ = true;
  setValue(static_cast<int>(std::lround(scale_.fraction(v) * kSteps)));
  quiet_ = false;
}

double KnobWidget::valueF() const {
  const double v = scale_.min + (scale_.max - scale_.min) * value() / kSteps;
  const double f = std::pow(10.0, std::clamp(scale_.precision, 0, 6));
  return std::round(v * f) / f;
}

// The knob's scale is engraved around it, figures outside the colour band,
// so that a panel can set texts (its unit letters) beside them. The band is
// as large as the widget allows with every figure inside the widget.
QRectF KnobWidget::dialRect() const {
  const QFontMetricsF fm(font());
  const double halfW = width() / 2.0 - 1, halfH = height() / 2.0 - 1;
  double r = std::min(halfW, halfH);
  for (int i = 0; i <= scale_.divisions; ++i) {
    const double v = DivisionValue(scale_, i);
    const double a = scale_.angleFor(v);
    const double w = fm.horizontalAdvance(FigureText(scale_, v)), h = fm.height();
    const double rad = a * M_PI / 180.0;
    const double cx = std::fabs(std::cos(rad)), sy = std::fabs(std::sin(rad));
    const double out = kOutsideGap + Reach(a, w, h);
    if (cx > 1e-6) r = std::min(r, (halfW - w / 2) / cx - out);
    if (sy > 1e-6) r = std::min(r, (halfH - h / 2) / sy - out);
  }
  r = std::max(r, 8.0);
  return QRectF(width() / 2.0 - r, height() / 2.0 - r, 2 * r, 2 * r);
}

std::vector<ScaleFigure> KnobWidget::figures() const {
  return ScaleFigures(dialRect(), scale_, QFontMetricsF(font()), FigurePlace::Outside);
}

void KnobWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF dial = dialRect();
  const double side = dial.width();
  // Dimmed, every part is: figures, colour band, body and pointer.
  const bool on = isEnabled();
  ScaleSpec shown = scale_;
  if (!on) shown.ramp = DimmedRamp(scale_.ramp);
  PaintScale(p, dial, shown, on ? text_ : palette().color(QPalette::Disabled, QPalette::WindowText), side > 60,
             FigurePlace::Outside);

  // The knob body inside the band, with a pointer at the value.
  const double inset = side * 0.2;
  const QRectF body = dial.adjusted(inset, inset, -inset, -inset);
  QRadialGradient g(body.center() - QPointF(body.width() / 6, body.height() / 6), body.width());
  g.setColorAt(0, QColor(0xF4, 0xF4, 0xF4));
  g.setColorAt(1, on ? QColor(0x90, 0x90, 0x90) : QColor(0xC8, 0xC8, 0xC8));
  p.setPen(QPen(on ? QColor(0x50, 0x50, 0x50) : QColor(0xA0, 0xA0, 0xA0), 1));
  p.setBrush(g);
  p.drawEllipse(body);
  const double a = scale_.angleFor(valueF());
  p.setPen(QPen(on ? QColor(0x20, 0x20, 0x20) : QColor(0xA8, 0xA8, 0xA8), std::max(2.0, side / 40),
                Qt::SolidLine, Qt::RoundCap));
  p.drawLine(polar(body.center(), body.width() * 0.12, a), polar(body.center(), body.width() * 0.45, a));
  // Around the colour band, where it cannot be missed.
  if (hasFocus()) PaintFocusRing(p, dial.adjusted(-2, -2, 2, 2), true, palette());
}

// ---- Meter ---------------------------------------------------------------------

MeterWidget::MeterWidget(QWidget *parent) : QWidget(parent) {}

void MeterWidget::setScale(double min, double max, int precision) {
  if (scale_.min == min && scale_.max == max && scale_.precision == precision) return;
  scale_.min = min;
  scale_.max = max;
  scale_.precision = precision;
  update();
}

void MeterWidget::setRamp(const ColorRamp &ramp) {
  if (scale_.ramp == ramp) return;
  scale_.ramp = ramp;
  update();
}

void MeterWidget::setValue(double v) {
  if (value_ == v) return;
  value_ = v;
  update();
}

void MeterWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height()) - 4.0;
  const QRectF dial((width() - side) / 2, (height() - side) / 2, side, side);
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
  p.setBrush(QColor(0xF8, 0xF8, 0xF0));
  p.drawEllipse(dial);
  const QRectF inner = dial.adjusted(4, 4, -4, -4);
  // Dimmed, the meter shows a value that is not live: its colour band fades
  // and scale, needle and figures go grey.
  const bool live = isEnabled();
  ScaleSpec shown = scale_;
  if (!live) shown.ramp = DimmedRamp(scale_.ramp);
  const QColor text = live ? text_ : palette().color(QPalette::Disabled, QPalette::WindowText);
  PaintScale(p, inner, shown, text, side > 80, FigurePlace::Inside);

  // Needle and hub; with no value the needle rests at the bottom of the scale.
  const bool known = placeholder_.isEmpty();
  const double a = scale_.angleFor(known ? value_ : scale_.min);
  const QPointF c = inner.center();
  p.setPen(QPen(live && known ? QColor(0xB0, 0x10, 0x10) : QColor(0xC0, 0xA0, 0xA0), std::max(1.5, side / 60),
                Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, polar(c, inner.width() / 2 * 0.78, a));
  p.setPen(Qt::NoPen);
  p.setBrush(live ? QColor(0x30, 0x30, 0x30) : QColor(0x90, 0x90, 0x90));
  p.drawEllipse(c, side / 18, side / 18);
  // The value as text under the hub.
  p.setPen(text);
  const QString s = known ? QString::number(value_, 'f', std::clamp(scale_.precision, 0, 6)) : placeholder_;
  // In the open gap at the bottom of the scale, clear of needle and labels.
  p.drawText(QRectF(inner.left(), c.y() + side * 0.24, inner.width(), side * 0.16), Qt::AlignCenter, s);
  if (hasFocus()) PaintFocusRing(p, dial.adjusted(-1, -1, 1, 1), true, palette());
}

// ---- LED -----------------------------------------------------------------------

LedWidget::LedWidget(QWidget *parent) : QWidget(parent) {}

void LedWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height()) - 2.0;
  const QRectF r((width() - side) / 2, (height() - side) / 2, side, side);
  const QColor base = on_ ? onColor_ : offColor_;
  QRadialGradient g(r.center() - QPointF(side / 5, side / 5), side * 0.7);
  g.setColorAt(0, on_ ? base.lighter(170) : base.lighter(120));
  g.setColorAt(1, on_ ? base : base.darker(150));
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  p.setBrush(g);
  p.drawEllipse(r);
}

}  // namespace qtfe
