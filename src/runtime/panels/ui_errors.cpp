// Texts of the toolkit's error codes; a failed print or file write keeps the
// front end's own reason, which GetUILErrorString then gives.
#include <mutex>
#include <string>

#include "runtime/panels/model_store.h"

namespace {

// Keeps a returned text valid after the lock is released, whatever other threads store meanwhile.
// The next front end reason fetched on the same thread overwrites it.
thread_local std::string errorTextBuffer;
// Guards the code and the text below, which are only meaningful as a pair.
std::mutex frontEndErrorMutex;
int lastFrontEndCode = 0;
std::string lastFrontEndError;

// The front end's own reason for a failure with this code, if it gave one.
const char *FrontEndReason(int code, const char *otherwise) {
  std::lock_guard<std::mutex> lock(frontEndErrorMutex);
  // Only the latest reason is kept. After a failed file write, asking for UIE_PRINT_FAILED still
  // gives the standard printing text, not the reason of the write.
  if (code != lastFrontEndCode || lastFrontEndError.empty()) return otherwise;
  errorTextBuffer = lastFrontEndError;
  return errorTextBuffer.c_str();
}

}  // namespace

// Most texts are literals that stay valid for good. Those from FrontEndReason may lie in the
// calling thread's buffer, so copy them before asking for another.
const char *GetUILErrorString(int code) {
  switch (code) {
    case UIE_NO_ERROR: return "No error.";
    case UIE_FILE_NOT_FOUND: return "File not found.";
    case UIE_BAD_RESOURCE: return "The resource file is damaged or not in the expected format.";
    case UIE_RESOURCE_NOT_FOUND: return "The panel was not found in the resource file.";
    case UIE_CALLBACK_NOT_FOUND: return "A callback named in the resource file is not registered.";
    case UIE_INVALID_PANEL: return "The panel handle is invalid.";
    case UIE_INVALID_CONTROL: return "The control id is invalid.";
    case UIE_INVALID_ATTRIBUTE: return "The attribute does not apply to this panel or control.";
    case UIE_INVALID_TYPE: return "The value has the wrong type for this control or attribute.";
    case UIE_INDEX_OUT_OF_RANGE: return "Index out of range.";
    case UIE_INVALID_MENU: return "The menu bar or menu item is invalid.";
    case UIE_NO_FRONT_END: return "No user interface is running.";
    case UIE_PRINT_NO_PRINTER: return FrontEndReason(code, "No default printer is available.");
    case UIE_PRINT_FAILED: return FrontEndReason(code, "Printing failed.");
    case UIE_NO_PICTURES: return "This user interface draws no pictures of its controls.";
    case UIE_FILE_WRITE: return FrontEndReason(code, "The file could not be written.");
    case UIE_NO_FILE_MANAGER: return FrontEndReason(code, "The desktop could not show the folder.");
    case UIE_FILE_READ: return "The file could not be read.";
    case UIE_QUIT_REQUESTED: return "The user interface is quitting.";
    case UIE_INPUT_REFUSED:
      return "The control or panel takes no input now (dimmed, hidden or behind a modal popup).";
    default: return "Unknown user interface error.";
  }
}

namespace ui::detail {

// Replaces the previous reason, whatever its code was. An empty text brings the standard wording
// back for this code.
void SetLastFrontEndError(int code, const std::string &text) {
  std::lock_guard<std::mutex> lock(frontEndErrorMutex);
  lastFrontEndCode = code;
  lastFrontEndError = text;
}

}  // namespace ui::detail
