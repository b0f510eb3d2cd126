#include "commands/chart_image.h"

#include <string>

#include "history/histbuf.h"
#include "launchexe.h"
#include "monitor/trend_chart.h"
#include "popups/popups.h"
#include "recording/recorder.h"
#include "runtime/panels/userint.h"
#include "runtime/system/local_time.h"
#include "runtime/toolbox/config_files.h"
#include "state/app_context.h"

std::string ChartImageName(std::time_t t) { return "chart_" + FileNameLocalTime(t) + ".png"; }

std::string ChartImageTitle(const std::string &controllerType, std::time_t runStart,
                            unsigned short chartTimeBase) {
  // A picture on its own (in a report, a mail) says which controller, which
  // run and at which time base; the legend in it says which trace is which.
  std::string title = controllerType.empty() ? "TR5120 (type not read)" : controllerType;
  const std::string started = runStart != 0 ? IsoLocalTime(runStart) : "";
  title += started.empty() ? "  \u00b7  no run on the chart" : "  \u00b7  run started " + started;
  if (const char *timeBase = ChartTimeBaseName(chartTimeBase)) title += std::string("  \u00b7  ") + timeBase;
  return title;
}

void MenuSaveChartImage(int, int, void *, int) {
  // Pictures go beside the recordings; the folder is made so that the
  // chooser can open in it (where it cannot be, the chooser starts elsewhere).
  const std::string folder = RecordingFolder();
  if (!folder.empty()) MakeFolderPath(folder);
  const std::string proposed = (folder.empty() ? "" : folder + "/") + ChartImageName(std::time(nullptr));
  std::string path;
  if (FileSavePopup(proposed.c_str(), "PNG image (*.png)", "Save Chart Image", &path) != 1) return;
  const std::string title =
      ChartImageTitle(appContext.controllerType, ChartRunStart(), appContext.settings.chartTimeBase.load());
  SetCtrlAttribute(appContext.mainPanel, MAINPANEL_CHART, ATTR_STRIP_CHART_IMAGE_TITLE, title.c_str());
  const int result = SaveCtrlDisplayToFile(appContext.mainPanel, MAINPANEL_CHART, path.c_str());
  if (result < 0) {
    const std::string text =
        "The chart image could not be saved to \"" + path + "\": " + GetUILErrorString(result);
    ShowMessage("ERROR", text.c_str(), 1, LOG_ERROR);
    return;
  }
  // The entry names the file whole; a long folder gives up its beginning.
  const std::string text = HistoryTextWithPath(LOG_INFO, "Chart image saved to ", path);
  LogEvent(LOG_INFO, text.c_str(), 0, 0);
}
