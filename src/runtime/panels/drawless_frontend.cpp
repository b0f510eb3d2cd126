/*
 * Supplies the front end duties that need no screen. Pictures are refused, a folder to open is
 * just remembered, and text is measured by estimate. The event loop sleeps on a condition variable
 * with a flag, which wake sets from any thread and the sleeper clears.
 */
#include "runtime/panels/drawless_frontend.h"

#include <chrono>
#include <cmath>
#include <mutex>

#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"
#include "runtime/system/text.h"

namespace ui {

int DrawlessFrontEnd::saveControlImage(int, int, const std::string &, std::string *errorText) {
  if (errorText) *errorText = GetUILErrorString(UIE_NO_PICTURES);
  return UIE_NO_PICTURES;
}

namespace {
std::mutex folderLock;
std::string lastFolder;
}  // namespace

int DrawlessFrontEnd::openFolder(const std::string &folder, std::string *) {
  std::lock_guard<std::mutex> hold(folderLock);
  lastFolder = folder;
  return 0;
}

std::string LastFolderOpened() {
  std::lock_guard<std::mutex> hold(folderLock);
  return lastFolder;
}

void DrawlessFrontEnd::flushRedraws() { TakeDirty(); }

void DrawlessFrontEnd::measureText(const std::string &text, const std::string &, int *height, int *width) {
  EstimateTextSize(text, height, width);
}

void DrawlessFrontEnd::wake() {
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    // Set under the mutex, so a wake-up cannot slip in between the sleeper's test of the flag and
    // its wait.
    woken_ = true;
  }
  wakeCv_.notify_all();
}

void DrawlessFrontEnd::sleepUntilWoken(double seconds) {
  std::unique_lock<std::mutex> lock(wakeMutex_);
  // Infinity cannot be turned into a clock duration, so it gets the wait without a limit.
  if (std::isfinite(seconds))
    wakeCv_.wait_for(lock, std::chrono::duration<double>(seconds > 0 ? seconds : 0.0), [&] { return woken_; });
  else
    wakeCv_.wait(lock, [&] { return woken_; });
  woken_ = false;
}

}  // namespace ui
