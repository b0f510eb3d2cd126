#include "commands/recording_folder.h"

#include <cerrno>
#include <string>

#include "history/histbuf.h"
#include "popups/popups.h"
#include "recording/recorder.h"
#include "runtime/panels/userint.h"
#include "runtime/toolbox/config_files.h"
#include "runtime/toolbox/registry.h"

void MenuOpenRecordingFolder(int, int, void *, int) {
  const std::string folder = RecordingFolder();
  // The default folder is made by the first recording; before it there is
  // nothing to show, so it is made here (an empty folder is what there is).
  const int made = folder.empty() ? ENOENT : MakeFolderPath(folder);
  if (made != 0) {
    const std::string where = folder.empty() ? "(no home folder)" : folder;
    const std::string text =
        "The recording folder \"" + where + "\" cannot be shown: " + GetGeneralErrorString(-made);
    ShowMessage("ERROR", text.c_str(), 1, LOG_ERROR);
    return;
  }
  const int result = OpenFolderWindow(folder.c_str());
  if (result < 0) {
    const std::string text =
        "The recording folder \"" + folder + "\" cannot be shown: " + GetUILErrorString(result);
    ShowMessage("ERROR", text.c_str(), 1, LOG_ERROR);
  }
}
