// What repaints, and from what: a text message draws its text from an image
// made once per look (the banner's marquee moves one 40 times a second), and
// the strip chart and the gauges repaint only when what they show changes.
#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "qt/qt_test_support.h"
#include "runtime/qt/gauge_widgets.h"
#include "runtime/qt/strip_chart_widget.h"
#include "runtime/qt/text_message_label.h"

namespace {

using qttest::App;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  // The counter does not own the widget, nor the widget the counter. Qt drops an event filter when
  // the filter object is destroyed, so a counter on the stack may go before its widget.
  explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
  int paints = 0;

 protected:
  // Returning false lets the event go on to the widget, which then paints as it would without the
  // counter.
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Handling one event can post another (a show leads to a layout, then to a paint), so one round
// may not be enough. There is no condition to wait for, because some callers check that nothing
// happened.
void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The background colour goes into the palette in both cases, but it is painted only when opaque is
// true; otherwise the parent shows through.
void Style(QLabel *l, QColor text, QColor background, bool opaque) {
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Window, background);
  l->setPalette(pal);
  l->setAutoFillBackground(opaque);
}

// The largest difference of any colour channel between two pictures of one size.
int MaxDifference(const QImage &a, const QImage &b) {
  // Walks the size of a, so the caller must first make sure that b has the same size. Pixels (10,
  // 20, 30) and (12, 20, 25) give 5, the largest single channel difference, not the sum.
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                        std::abs(p.blue() - q.blue())});
    }
  return worst;
}

TEST(QtTextMessage, LooksLikeALabelOpaqueTransparentAndDimmed) {
  App();
  struct Case {
    const char *name;
    bool opaque;
    bool dimmed;
  };
  // The dimmed case is transparent too, so it also goes through the looser limit below.
  for (const Case &c : {Case{"opaque", true, false}, Case{"transparent", false, false},
                        Case{"dimmed", false, true}}) {
    QWidget parent;
    parent.resize(420, 60);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    // A colour unlike both the white text and the black label background, so that a transparent
    // label which filled its own background would show up as a difference.
    pal.setColor(QPalette::Window, QColor(0x30, 0x60, 0x90));
    parent.setPalette(pal);
    QLabel plain(&parent);
    qtfe::TextMessageLabel cached(&parent);
    // Both labels go through the same steps, so that a difference in the picture can come only
    // from how they draw. The cast gives the list a single element type.
    for (QLabel *l : {&plain, static_cast<QLabel *>(&cached)}) {
      l->setTextFormat(Qt::PlainText);
      l->setText(QStringLiteral("TR5120 Programmer  _Version 1.06  -  Heat you can count on. °C"));
      l->setFont(QFont(QStringLiteral("DejaVu Sans"), 11, QFont::Bold));
      Style(l, Qt::white, Qt::black, c.opaque);
      l->setEnabled(!c.dimmed);
      l->adjustSize();
    }
    plain.move(5, 5);
    cached.move(5, 30);
    parent.show();
    Settle();
    // The parent is grabbed once and then cut up by the labels' geometry. Grabbing a transparent
    // label alone would leave out the parent's colour behind it.
    const QImage all = qttest::Grab(&parent);
    const QImage a = all.copy(plain.geometry()), b = all.copy(cached.geometry());
    ASSERT_EQ(a.size(), b.size()) << c.name;
    // Anti-aliased edges drawn onto a transparent image and then onto the
    // background may round one step apart; nothing more.
    EXPECT_LE(MaxDifference(a, b), c.opaque ? 0 : 3) << c.name;
    // The label is drawn for the show and again for the grab, and both must use the same image.
    EXPECT_EQ(cached.imagesMade(), 1) << c.name;
  }
}

TEST(QtTextMessage, AMoveRepaintsFromTheImageANewTextRemakesIt) {
  App();
  QWidget strip;
  strip.resize(850, 25);
  strip.setAutoFillBackground(true);
  QPalette pal = strip.palette();
  pal.setColor(QPalette::Window, Qt::black);
  strip.setPalette(pal);
  qtfe::TextMessageLabel banner(&strip);
  banner.setText(QStringLiteral("TR5120 Programmer  _Version 1.06  -  Varnell Instruments"));
  Style(&banner, Qt::white, Qt::black, true);
  banner.adjustSize();
  banner.move(400, 5);
  strip.show();
  Settle();
  // The later checks count from here, so they hold however many images the first showing took.
  const int made = banner.imagesMade();
  EXPECT_GE(made, 1);
  // Into view from the right edge and out to the left, as the marquee goes.
  for (int left = 398; left > -200; left -= 40) {
    // The stops are 398, 358 and so on down to -162. Settling at each one gives the label a chance
    // to paint there; without it the moves would merge into a single repaint.
    banner.move(left, 5);
    Settle();
  }
  EXPECT_EQ(banner.imagesMade(), made);
  const QImage moved = qttest::Grab(&strip);
  // White text on the black strip.
  int white = 0;
  // Each comparison adds 0 or 1. Dim grey pixels at the edges of the letters stay below the limit
  // and are not counted.
  for (int x = 0; x < moved.width(); ++x)
    for (int y = 0; y < moved.height(); ++y) white += moved.pixelColor(x, y).lightness() > 200;
  EXPECT_GT(white, 20);
  banner.setText(QStringLiteral("Another text"));
  Settle();
  EXPECT_EQ(banner.imagesMade(), made + 1);
}

// Each setter given what the widget already shows, then one real change.
struct RepaintCase {
  const char *name;
  // Hands over a new widget that the caller must delete. The two functions below cast to the type
  // made here, so the three must be changed together.
  std::function<QWidget *()> make;
  std::function<void(QWidget *)> same;
  std::function<void(QWidget *)> change;
};

TEST(QtRepaints, ChartAndGaugesRepaintOnlyWhenWhatTheyShowChanges) {
  App();
  const std::vector<std::pair<double, QString>> labels{{0, "0m"}, {30, "30s"}, {60, "1m"}};
  const std::vector<RepaintCase> cases{
      {"strip chart",
       [&] {
         auto *chart = new qtfe::StripChartWidget;
         chart->setPointsPerScreen(61);
         chart->setYRange(0, 100);
         chart->setXLabels(labels);
         chart->setXName("10 Seconds/Div");
         chart->setYName("Temperature");
         chart->setXDivisions(6);
         chart->setYDivisions(5);
         chart->setColors(Qt::black, Qt::darkGray, Qt::white);
         chart->setTraceColor(0, Qt::red);
         return chart;
       },
       [](QWidget *w) {
         auto *chart = static_cast<qtfe::StripChartWidget *>(w);
         chart->setPointsPerScreen(61);
         chart->setYRange(0, 100);
         chart->setXName("10 Seconds/Div");
         chart->setYName("Temperature");
         chart->setXDivisions(6);
         chart->setYDivisions(5);
         chart->setColors(Qt::black, Qt::darkGray, Qt::white);
         chart->setTraceColor(0, Qt::red);
         // Never set when the chart is made: a new chart must already count as not paused, or this
         // call would repaint it.
         chart->setPaused(false);
       },
       [](QWidget *w) {
         const float point[] = {20.f, 30.f};
         static_cast<qtfe::StripChartWidget *>(w)->appendPoints(point, 2);
       }},
      {"knob",
       [] {
         auto *knob = new qtfe::KnobWidget;
         knob->setScale(25, 450, 1);
         knob->setValueF(90);
         knob->setTextColor(Qt::black);
         return knob;
       },
       [](QWidget *w) {
         auto *knob = static_cast<qtfe::KnobWidget *>(w);
         knob->setScale(25, 450, 1);
         // A default ramp must equal the one a new knob starts with; the same holds for the meter
         // below, and for its black text.
         knob->setRamp(qtfe::ColorRamp{});
         knob->setValueF(90);
         knob->setTextColor(Qt::black);
       },
       [](QWidget *w) { static_cast<qtfe::KnobWidget *>(w)->setValueF(120); }},
      {"meter",
       [] {
         auto *meter = new qtfe::MeterWidget;
         meter->setScale(25, 450, 1);
         meter->setValue(90);
         return meter;
       },
       [](QWidget *w) {
         auto *meter = static_cast<qtfe::MeterWidget *>(w);
         meter->setScale(25, 450, 1);
         meter->setRamp(qtfe::ColorRamp{});
         meter->setValue(90);
         meter->setTextColor(Qt::black);
       },
       [](QWidget *w) { static_cast<qtfe::MeterWidget *>(w)->setValue(91); }},
      {"LED",
       [] {
         auto *led = new qtfe::LedWidget;
         led->setColors(Qt::green, Qt::darkGreen);
         return led;
       },
       [](QWidget *w) {
         auto *led = static_cast<qtfe::LedWidget *>(w);
         led->setColors(Qt::green, Qt::darkGreen);
         // A new LED is off, so this changes nothing.
         led->setOn(false);
       },
       [](QWidget *w) { static_cast<qtfe::LedWidget *>(w)->setOn(true); }},
  };
  for (const RepaintCase &c : cases) {
    std::unique_ptr<QWidget> w(c.make());
    w->resize(300, 200);
    // Attached before the show so that the first paints are counted, and declared after the widget
    // so that it is destroyed first.
    PaintCounter counter(w.get());
    w->show();
    Settle();
    // How often a widget paints while being shown is not fixed, so this count is only a starting
    // point.
    const int shown = counter.paints;
    EXPECT_GE(shown, 1) << c.name;
    c.same(w.get());
    Settle();
    EXPECT_EQ(counter.paints, shown) << c.name << ": repainted with nothing changed";
    c.change(w.get());
    Settle();
    // Exactly one more paint: the setters given old values added none, and the one change must not
    // cause two.
    EXPECT_EQ(counter.paints, shown + 1) << c.name << ": not repainted once for a change";
  }
}

}  // namespace
