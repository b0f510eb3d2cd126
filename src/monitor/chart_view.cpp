/*
 * Pauses and resumes the strip chart, keeping the paused state only in the chart control's own
 * attribute, so a button press toggles whatever the control reports.
 */
#include "monitor/chart_view.h"

#include "launchexe.h"
#include "runtime/panels/userint.h"
#include "state/app_context.h"

void SetChartPaused(bool paused) {
  const int panel = appContext.mainPanel;
  SetCtrlAttribute(panel, MAINPANEL_CHART, ATTR_STRIP_CHART_PAUSED, paused ? 1 : 0);
  SetCtrlAttribute(panel, MAINPANEL_CHART_PAUSE, ATTR_LABEL_TEXT, paused ? "Resume" : "Pause");
}

bool ChartPaused() {
  int paused = 0;
  GetCtrlAttribute(appContext.mainPanel, MAINPANEL_CHART, ATTR_STRIP_CHART_PAUSED, &paused);
  return paused != 0;
}

void FollowMonitoringInChartView(bool monitoring) {
  // Going through SetChartPaused puts the button's label back to "Pause" together with the
  // attribute.
  SetChartPaused(false);
  SetCtrlAttribute(appContext.mainPanel, MAINPANEL_CHART_PAUSE, ATTR_DIMMED, monitoring ? 0 : 1);
}

int ChartPauseCB(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) SetChartPaused(!ChartPaused());
  return 0;
}
