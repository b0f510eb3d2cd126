#include "commands/chart_image.h"

#include <string>

#include "history/histbuf.h"
#include "launchexe.h"
#include "popups/popups.h"
#include "recording/recorder.h"
#include "runtime/panels/userint.h"
#include "runtime/system/local_time.h"
#include "runtime/toolbox/config_files.h"
#include "state/app_context.h"

std::string ChartImageName(std::time_t t) { return "chart_" + FileNameLocalTime(t) + ".png"; }

void MenuSaveChartImage(int, int, void *, int) {
  // Pictures go beside the recordings; the folder is made so that the
  // chooser can open in it (where it cannot be, the chooser starts elsewhere).
  const std::string folder = RecordingFolder();
  if (!folder.empty()) MakeFolderPath(folder);
  const std::string proposed = (folder.empty() ? "" : folder + "/") + ChartImageName(std::time(nullptr));
  std::string path;
  if (FileSavePopup(proposed.c_str(), "PNG image (*.png)", "Save Chart Image", &path) != 1) return;
  const int result = SaveCtrlDisplayToFile(appContext.mainPanel, MAINPANEL_CHART, path.c_str());
  if (result < 0) {
    const std::string text =
        "The chart image could not be saved to \"" + path + "\": " + GetUILErrorString(result);
    ShowMessage("ERROR", text.c_str(), 1, LOG_ERROR);
    return;
  }
  const std::string text = "Chart image saved to " + path;
  LogEvent(LOG_INFO, text.c_str(), 0, 0);
}
