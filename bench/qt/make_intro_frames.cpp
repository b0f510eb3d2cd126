// Draws the 16 frames of the intro animation (resources/intro/frameNN.png):
// a thermometer whose column rises while the product name fades in. Run once
// when the look changes:  tr-make-intro-frames <folder>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kFrames = 16;
constexpr int kWidth = 200, kHeight = 150;

QImage drawFrame(int frame) {
  const double t = static_cast<double>(frame) / (kFrames - 1);  // 0 .. 1
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(0x1C, 0x2A, 0x48));
  sky.setColorAt(1, QColor(0x0A, 0x10, 0x1E));
  p.fillRect(img.rect(), sky);

  // The glass: a tube with a bulb.
  const QRectF tube(34, 18, 16, 92);
  const QPointF bulb(42, 120);
  QPainterPath glass;
  glass.addRoundedRect(tube, 8, 8);
  glass.addEllipse(bulb, 15, 15);
  glass = glass.simplified();
  p.setPen(QPen(QColor(0xD8, 0xE0, 0xEA), 2));
  p.setBrush(QColor(0xFF, 0xFF, 0xFF, 40));
  p.drawPath(glass);

  // The column rises with an easing so that it settles at the top.
  const double eased = 1.0 - (1.0 - t) * (1.0 - t);
  const double top = tube.bottom() - (tube.height() - 10) * eased;
  QLinearGradient red(30, 0, 54, 0);
  red.setColorAt(0, QColor(0xB0, 0x10, 0x10));
  red.setColorAt(0.5, QColor(0xFF, 0x50, 0x40));
  red.setColorAt(1, QColor(0xB0, 0x10, 0x10));
  p.setPen(Qt::NoPen);
  p.setBrush(red);
  p.drawEllipse(bulb, 11, 11);
  p.drawRoundedRect(QRectF(38, top, 8, bulb.y() - top), 4, 4);

  // Scale ticks; the ones the column has passed light up.
  for (int i = 0; i <= 8; ++i) {
    const double y = tube.bottom() - 6 - i * (tube.height() - 16) / 8.0;
    const bool lit = y >= top;
    p.setPen(QPen(lit ? QColor(0xFF, 0xC0, 0x60) : QColor(0x70, 0x80, 0x98), i % 2 ? 1 : 2));
    p.drawLine(QPointF(56, y), QPointF(i % 2 ? 62 : 66, y));
  }

  // The name fades in over the second half.
  const double fade = std::clamp((t - 0.35) / 0.65, 0.0, 1.0);
  QFont big(QStringLiteral("DejaVu Sans"), 20, QFont::Bold);
  p.setFont(big);
  p.setPen(QColor(0xFF, 0xFF, 0xFF, static_cast<int>(255 * fade)));
  p.drawText(QRectF(76, 40, 120, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TR5120"));
  QFont small(QStringLiteral("DejaVu Sans"), 10);
  p.setFont(small);
  p.setPen(QColor(0xA8, 0xC8, 0xFF, static_cast<int>(255 * fade)));
  p.drawText(QRectF(78, 72, 120, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Programmer"));
  // A temperature read-out counts up with the column.
  p.setPen(QColor(0xFF, 0xC0, 0x60));
  p.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10, QFont::Bold));
  p.drawText(QRectF(78, 104, 110, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("%1 \u00B0C").arg(static_cast<int>(20 + 180 * eased)));
  return img;
}
}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(dir);
  for (int i = 0; i < kFrames; ++i) {
    const QString path = QStringLiteral("%1/frame%2.png").arg(dir).arg(i + 1, 2, 10, QLatin1Char('0'));
    if (!drawFrame(i).save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
