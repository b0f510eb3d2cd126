// The alarms in the window, drawn by the Qt front end: the alarm bar under the
// chart with an alarm raised, Acknowledge reachable from the keyboard, the
// layout kept when the window grows; and the Alarms dialog opened from the
// Settings menu. The pictures are kept under artefacts/ for a person to look at.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <string>

#include "alarms/alarm_window.h"
#include "alarms/alarms.h"
#include "app/lifecycle.h"
#include "launchexe.h"
#include "runtime/panels/userint.h"
#include "runtime/qt/control_item.h"
#include "runtime/qt/panel_window.h"
#include "runtime/qt/qt_frontend.h"
#include "screen_support.h"
#include "state/app_context.h"

namespace {

using AlarmWindowScreen = ScreenTest;

Reading At(double t, double sv, double pv) {
  Reading r;
  r.time = t;
  r.wallTime = std::chrono::system_clock::now();
  r.setValue = static_cast<float>(sv);
  r.processValue = static_cast<float>(pv);
  r.run = 1;
  return r;
}

TEST_F(AlarmWindowScreen, TheBarShowsAnAlarmUnderTheChartAndAcknowledgeTakesIt) {
  AppContext &c = appContext;
  qtfe::QtFrontEnd &fe = fe_;
  AlarmSettings s;
  s.highOn = true;
  s.highLimit = {300, true};
  s.sound = false;
  ApplyAlarmSettings(s);
  StartAlarmsInTheWindow();
  DisplayPanel(c.mainPanel);
  fe.flushRedraws();
  qtfe::PanelWindow *window = fe.window(c.mainPanel);
  ASSERT_NE(window, nullptr);
  auto *text = qobject_cast<QLabel *>(window->control(MAINPANEL_ALARM_TEXT)->widget());
  auto *ack = qobject_cast<QAbstractButton *>(window->control(MAINPANEL_ALARM_ACK)->widget());
  ASSERT_TRUE(text && ack);
  EXPECT_EQ(text->text().toStdString(), "No active alarms");
  EXPECT_FALSE(ack->isEnabled());

  AlarmsOnReading(At(0, 150, 312.5));
  fe.flushRedraws();
  EXPECT_EQ(text->text().toStdString(), "ALARM: PV above the high limit 300.0 °C: 312.5 °C");
  EXPECT_TRUE(text->isVisible());
  EXPECT_TRUE(ack->isEnabled());
  EXPECT_TRUE(ack->focusPolicy() & Qt::TabFocus);
  EXPECT_EQ(ack->toolTip().toStdString(), "Acknowledge (Ctrl+K)");

  // Between the chart and the status line, inside the window, at the size
  // it opens with and when it grows.
  QWidget *chart = window->control(MAINPANEL_CHART)->widget();
  QWidget *status = window->control(MAINPANEL_LINK_STATUS)->widget();
  for (int grow : {0, 240}) {
    SCOPED_TRACE(grow);
    if (grow) {
      SetPanelAttribute(c.mainPanel, ATTR_HEIGHT, 658 + grow);
      SetPanelAttribute(c.mainPanel, ATTR_WIDTH, 850 + grow);
      fe.flushRedraws();
      QApplication::processEvents();
    }
    EXPECT_GT(text->geometry().top(), chart->geometry().bottom());
    EXPECT_GT(ack->geometry().top(), chart->geometry().bottom());
    EXPECT_GT(status->geometry().top(), text->geometry().bottom());
    EXPECT_GT(status->geometry().top(), ack->geometry().bottom());
    EXPECT_GT(ack->geometry().left(), text->geometry().right());
    EXPECT_LE(ack->geometry().right(), text->parentWidget()->width());
  }
  SetPanelAttribute(c.mainPanel, ATTR_HEIGHT, 658);
  SetPanelAttribute(c.mainPanel, ATTR_WIDTH, 850);
  fe.flushRedraws();
  QApplication::processEvents();
  EXPECT_TRUE(KeepPicture(window->grab().toImage(), "main_panel_alarm.png"));

  ack->click();
  fe.flushRedraws();
  QApplication::processEvents();
  EXPECT_EQ(text->text().toStdString(), "ALARM: PV above the high limit 300.0 °C: 312.5 °C (acknowledged)");
  EXPECT_FALSE(ack->isEnabled());
  AlarmsOnReading(At(1, 150, 250));
  fe.flushRedraws();
  EXPECT_EQ(text->text().toStdString(), "No active alarms");
}

TEST_F(AlarmWindowScreen, TheDialogShowsTheSettingsInTheDisplayUnit) {
  AppContext &c = appContext;
  qtfe::QtFrontEnd &fe = fe_;
  c.settings.celsius = 0;
  AlarmSettings s;
  s.highOn = true;
  s.highLimit = {300, true};
  s.command = {"/usr/local/bin/page-lab", "Oven 2"};
  ApplyAlarmSettings(s);
  MenuAlarms(c.menuBar, MAINMENU_SETTINGS_ALARMS, nullptr, c.mainPanel);
  const int panel = AlarmDialogPanel();
  ASSERT_GT(panel, 0);
  fe.flushRedraws();
  qtfe::PanelWindow *window = fe.window(panel);
  ASSERT_NE(window, nullptr);
  double high = 0, band = 0;
  GetCtrlVal(panel, ALARMPANEL_HIGH_LIMIT, &high);
  GetCtrlVal(panel, ALARMPANEL_REACHED_BAND, &band);
  EXPECT_DOUBLE_EQ(high, 572.0);
  EXPECT_DOUBLE_EQ(band, 4.0);
  std::string command;
  GetCtrlVal(panel, ALARMPANEL_COMMAND, &command);
  EXPECT_EQ(command, "/usr/local/bin/page-lab \"Oven 2\"");
  EXPECT_TRUE(KeepPicture(window->grab().toImage(), "alarms_dialog.png"));

  // OK with nothing changed keeps every value as it was, unit and all.
  AlarmOkCB(panel, ALARMPANEL_OK, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(AlarmDialogPanel(), 0);
  EXPECT_EQ(CurrentAlarmSettings(), s);
}

}  // namespace
