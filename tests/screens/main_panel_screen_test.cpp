// The main panel as an operator sees it, drawn by the Qt front end from the
// program's own procedures: Fahrenheit, a half-filled chart while monitoring.
// The picture is kept under artefacts/ for a person to look at.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/app_context.h"
#include "app/lifecycle.h"
#include "launchexe.h"
#include "monitor/trend_chart.h"
#include "runtime/qt/control_item.h"
#include "runtime/qt/panel_window.h"
#include "runtime/qt/qt_frontend.h"
#include "runtime/qt/strip_chart_widget.h"
#include "runtime/ui/model_access.h"
#include "runtime/ui/userint.h"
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
  auto *chart = qobject_cast<qtfe::StripChartWidget *>(
      window->control(MAINPANEL_CHART)->widget());
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->pointCount(), 30);
  EXPECT_EQ(chart->firstVisiblePoint(), 0);  // 30 of 61 points: nothing scrolled yet

  auto *title = qobject_cast<QLabel *>(window->control(MAINPANEL_PRESET_TITLE)->widget());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text().toStdString(), "Preset Setpoints (°F)");
  EXPECT_FALSE(window->control(MAINPANEL_UNIT_C_1)->widget()->isVisible());
  EXPECT_TRUE(window->control(MAINPANEL_UNIT_F_1)->widget()->isVisible());

  const QImage image = window->grab().toImage();
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 10u);
  EXPECT_TRUE(KeepPicture(image, "main_panel_fahrenheit.png"));
}

}  // namespace
