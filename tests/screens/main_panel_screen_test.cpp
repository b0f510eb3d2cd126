// The main panel as an operator sees it, drawn by the Qt front end from the
// program's own procedures: Fahrenheit, a half-filled chart while monitoring;
// and the set-value corner in both units and both precisions. The pictures
// are kept under artefacts/ for a person to look at.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "state/app_context.h"
#include "app/lifecycle.h"
#include "launchexe.h"
#include "monitor/trend_chart.h"
#include "runtime/qt/control_item.h"
#include "runtime/qt/gauge_widgets.h"
#include "runtime/qt/panel_window.h"
#include "runtime/qt/qt_frontend.h"
#include "runtime/qt/strip_chart_widget.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"
#include "screen_support.h"
#include "setpoint/units.h"

namespace {

using MainPanelScreen = ScreenTest;

TEST_F(MainPanelScreen, FahrenheitWithAHalfFilledChart) {
  AppContext &c = appContext;
  qtfe::QtFrontEnd &fe = fe_;
  c.settings.autoScale = 1;
  c.settings.chartTimeBase = 1;
  ASSERT_EQ(ApplyChartTimeBase(1), 0);
  BuildTimeAxis();

  // The controller reports Fahrenheit: SV 100 °C (212 °F), PV warming up.
  c.settings.celsius = 0;
  c.setValue = 100.0f;
  c.processValue = 20.0f;
  SetUnitDisplay(0);
  FitChartToValues(0);
  c.monitorState = MONITOR_RUNNING;
  for (int second = 0; second < 30; ++second) {
    c.processValue = static_cast<float>(100.0 - 80.0 * std::exp(-second / 12.0));
    PlotChartStep();
  }
  SetUnitDisplay(0);  // the last PV on the displays, as an acquisition leaves it
  DisplayPanel(c.mainPanel);
  fe.flushRedraws();

  qtfe::PanelWindow *window = fe.window(c.mainPanel);
  ASSERT_NE(window, nullptr);
  auto *chart = qobject_cast<qtfe::StripChartWidget *>(window->control(MAINPANEL_CHART)->widget());
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->pointCount(), 30);
  EXPECT_EQ(chart->firstVisiblePoint(), 0);  // 30 of 61 points: nothing scrolled yet

  auto *title = qobject_cast<QLabel *>(window->control(MAINPANEL_PRESET_TITLE)->widget());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text().toStdString(), "Preset Setpoints (°F)");
  QWidget *celsius = window->control(MAINPANEL_UNIT_C_1)->widget();
  QWidget *fahrenheit = window->control(MAINPANEL_UNIT_F_1)->widget();
  ASSERT_TRUE(celsius && fahrenheit);
  EXPECT_FALSE(celsius->isVisible());
  EXPECT_TRUE(fahrenheit->isVisible());

  const QImage image = window->grab().toImage();
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 10u);
  EXPECT_TRUE(KeepPicture(image, "main_panel_fahrenheit.png"));
}

// The knob's three unit letters each stand beside a figure of the knob's
// scale (a different one each), clear of every figure and of every other
// control and caption of the panel, in both units and both precisions.
TEST_F(MainPanelScreen, KnobUnitLettersStandBesideFiguresOfItsScale) {
  AppContext &c = appContext;
  qtfe::QtFrontEnd &fe = fe_;
  c.setValue = 100.0f;
  c.processValue = 20.0f;
  DisplayPanel(c.mainPanel);

  const int letters[] = {MAINPANEL_KNOB_LABEL_1, MAINPANEL_KNOB_LABEL_2, MAINPANEL_KNOB_LABEL_3};
  for (unsigned char celsius : {1, 0}) {
    for (unsigned char oneDecimal : {1, 0}) {
      const std::string look = std::string(celsius ? "C" : "F") + (oneDecimal ? "_1dp" : "_0dp");
      SCOPED_TRACE(look);
      c.settings.celsius = celsius;
      c.settings.oneDecimal = oneDecimal;
      SetUnitDisplay(celsius);
      SetDisplayPrecision(oneDecimal);
      fe.flushRedraws();
      qtfe::PanelWindow *window = fe.window(c.mainPanel);
      ASSERT_NE(window, nullptr);
      QWidget *canvas = window->canvas();
      EXPECT_TRUE(KeepPicture(window->grab().toImage(), ("main_panel_" + look + ".png").c_str()));

      auto *knob = qobject_cast<qtfe::KnobWidget *>(window->control(MAINPANEL_SV_KNOB)->widget());
      ASSERT_NE(knob, nullptr);
      std::vector<qtfe::ScaleFigure> figures = knob->figures();
      for (auto &f : figures) f.box.translate(knob->pos());  // into the panel's coordinates

      // Everything else on the panel a letter must not cover: controls and
      // their captions (labels are QLabels named after their control).
      std::vector<std::pair<std::string, QRect>> others;
      for (QWidget *w : canvas->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const std::string name = w->objectName().toStdString();
        if (!w->isVisible() || name == "MAINPANEL_SV_KNOB" || name.rfind("MAINPANEL_KNOB_LABEL", 0) == 0)
          continue;
        others.emplace_back(name, w->geometry());
      }

      std::set<size_t> used;
      for (int id : letters) {
        auto *letter = qobject_cast<QLabel *>(window->control(id)->widget());
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(letter->text().toStdString(), celsius ? "C" : "F");
        ASSERT_TRUE(letter->isVisible());
        // The ink of the letter, not its label box.
        const QRect box = letter->geometry();
        const QRect ink = QRect(box.topLeft(), letter->fontMetrics().boundingRect(letter->text()).size())
                              .translated(letter->contentsRect().topLeft());
        for (const auto &f : figures)
          EXPECT_FALSE(f.box.intersects(QRectF(ink)))
              << "letter " << id << " on figure " << f.text.toStdString();
        for (const auto &[name, rect] : others)
          EXPECT_FALSE(rect.intersects(ink)) << "letter " << id << " on " << name;
        // Beside a figure: on its line, a few pixels to its left or right.
        size_t beside = figures.size();
        for (size_t i = 0; i < figures.size(); ++i) {
          const QRectF f = figures[i].box;
          const double gap = ink.left() >= f.right() ? ink.left() - f.right() : f.left() - (ink.right() + 1);
          const bool sameLine = std::fabs(QRectF(ink).center().y() - f.center().y()) <= f.height() / 3;
          if (sameLine && gap >= 0 && gap <= 8) beside = i;
        }
        EXPECT_LT(beside, figures.size()) << "letter " << id << " at " << ink.x() << "," << ink.y()
                                          << " stands beside no figure of the knob";
        if (beside == figures.size()) continue;
        EXPECT_TRUE(used.insert(beside).second)
            << "two letters beside " << figures[beside].text.toStdString();
      }
    }
  }
}

}  // namespace
