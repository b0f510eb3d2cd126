#include "recording/recorder.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>

#include "history/histbuf.h"
#include "launchexe.h"
#include "popups/popups.h"
#include "recording/record_format.h"
#include "runtime/panels/userint.h"
#include "runtime/system/local_time.h"
#include "runtime/system/utility.h"
#include "runtime/toolbox/config_files.h"
#include "runtime/toolbox/data_file.h"
#include "runtime/toolbox/registry.h"
#include "state/app_context.h"

namespace {

const char kFolderName[] = "TR5120 Programmer";
// Two runs started within one second share a time stamp: the later ones get
// "-2", "-3"... after it.
const int kMaxSameSecond = 99;

struct Recording {
  std::mutex lock;
  DataFileHandle file = INVALID_DATA_FILE;
  std::string path;
  double runStart = 0;
  long rows = 0;
  RecordStyle style;  // chosen when the file is opened, kept to its end
  // The message of a recording that could not start or had to end, shown
  // on the user-interface thread once the callback in progress is over.
  std::string report;
};
Recording &R() {
  static Recording r;
  return r;
}

std::string ErrorText(int error) { return GetGeneralErrorString(-error); }

// Creates the run's file under a name of its own; 0 or an errno.
int CreateRunFile(const std::string &folder, std::time_t start, DataFileHandle *file, std::string *path) {
  const std::string name = RecordFileName(start);
  const std::string stem = name.substr(0, name.size() - 4);  // without ".csv"
  for (int n = 1; n <= kMaxSameSecond; ++n) {
    *path = folder + "/" + (n == 1 ? name : stem + "-" + std::to_string(n) + ".csv");
    const int err = DataFileCreate(*path, file);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// A new file with its header in the folder (made when missing); 0 or an errno.
int OpenRunFile(const std::string &folder, const RecordStyle &style, DataFileHandle *file, std::string *path) {
  if (folder.empty()) return ENOENT;
  int err = MakeFolderPath(folder);
  if (err == 0) err = CreateRunFile(folder, std::time(nullptr), file, path);
  if (err == 0 && (err = DataFileAppend(*file, RecordHeaderLine(false, style))) != 0) DataFileClose(*file);
  return err;
}

std::string FileNameOf(const std::string &path) { return path.substr(path.find_last_of("/\\") + 1); }

// The "REC" mark on the main window: shown with the file's name while a run
// records, hidden otherwise. Only panel-model calls, which never wait.
void ShowRecordingMark(const std::string &path) {
  const int panel = appContext.mainPanel;
  if (panel <= 0) return;
  if (!path.empty()) SetCtrlVal(panel, MAINPANEL_REC_MARK, ("\u25cf REC  " + FileNameOf(path)).c_str());
  SetCtrlAttribute(panel, MAINPANEL_REC_MARK, ATTR_VISIBLE, path.empty() ? 0 : 1);
}

void ShowReport(void *) {
  std::string text;
  {
    Recording &r = R();
    std::lock_guard<std::mutex> hold(r.lock);
    text.swap(r.report);
  }
  if (!text.empty()) ShowMessage("ERROR", text.c_str(), 1, LOG_ERROR);
}

// Posted rather than shown: neither GO nor the worker waits for the operator
// to read it, and monitoring is under way when it shows. Lock held.
void PostReportLocked(Recording &r, std::string text) {
  const bool posted = !r.report.empty();
  r.report = std::move(text);
  if (!posted) PostDeferredCall(ShowReport, nullptr);
}

}  // namespace

std::string DefaultRecordingFolder() {
  const std::string documents = DocumentsFolderPath();
  return documents.empty() ? "" : documents + "/" + kFolderName;
}

std::string RecordingFolder() {
  const std::string &chosen = appContext.settings.recordingFolder;
  return chosen.empty() ? DefaultRecordingFolder() : chosen;
}

bool StartRecording(double runStart) {
  if (!appContext.settings.logToFile) return false;
  if (RecordingActive()) return true;
  const std::string folder = RecordingFolder();
  const RecordStyle style =
      appContext.settings.spreadsheetFormat ? SpreadsheetRecordStyle(DesktopDecimalSeparator()) : RecordStyle{};
  DataFileHandle file = INVALID_DATA_FILE;
  std::string path;
  const int err = OpenRunFile(folder, style, &file, &path);
  Recording &r = R();
  {
    std::lock_guard<std::mutex> hold(r.lock);
    if (err != 0) {
      const std::string where = folder.empty() ? "(no home folder)" : folder;
      PostReportLocked(r, "Data cannot be recorded in \"" + where + "\": " + ErrorText(err) +
                              ". Monitoring goes on without recording.");
      return false;
    }
    r.file = file;
    r.path = path;
    r.runStart = runStart;
    r.rows = 0;
    r.style = style;
  }
  ShowRecordingMark(path);
  // The file's name, not the whole path: a history entry is short, and a
  // long folder would cut off the one part that tells the runs apart.
  const std::string text = "Recording data to " + FileNameOf(path);
  LogEvent(LOG_INFO, text.c_str(), 0, 0);
  return true;
}

void RecordReading(const Reading &reading) {
  if (reading.run == 0) return;
  Recording &r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.file == INVALID_DATA_FILE) return;
  const int err = DataFileAppend(r.file, RecordRowLine(SampleOf(reading, r.runStart), r.style));
  if (err == 0) {
    ++r.rows;
    return;
  }
  // The file keeps every whole row written so far; the run goes on unrecorded.
  const int closeErr = DataFileClose(r.file);
  r.file = INVALID_DATA_FILE;
  const std::string why = DataFileIsFull(err) ? "the disk is full (" + ErrorText(err) + ")" : ErrorText(err);
  std::string text = "Recording stopped: " + why + ". The " + std::to_string(r.rows) + " rows recorded stay in \"" +
                     r.path + "\".";
  if (closeErr != 0 && !DataFileIsFull(closeErr))
    text += " Closing the file failed too (" + ErrorText(closeErr) + "): the last rows may be lost.";
  PostReportLocked(r, text);
  r.path.clear();
  ShowRecordingMark("");
}

void StopRecording() {
  Recording &r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.file == INVALID_DATA_FILE) return;
  const int err = DataFileClose(r.file);
  r.file = INVALID_DATA_FILE;
  if (err != 0)
    PostReportLocked(r, "The recording \"" + r.path + "\" could not be closed (" + ErrorText(err) +
                            "): its last rows may not have reached the disk.");
  r.path.clear();
  ShowRecordingMark("");
}

bool RecordingActive() {
  Recording &r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.file != INVALID_DATA_FILE;
}

std::string RecordingPath() {
  Recording &r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.path;
}

void ResetRecordingState() {
  StopRecording();
  Recording &r = R();
  std::lock_guard<std::mutex> hold(r.lock);
  r.report.clear();
  r.rows = 0;
  r.runStart = 0;
}
