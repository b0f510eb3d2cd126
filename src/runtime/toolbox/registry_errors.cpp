// Texts of the settings store's failure codes, on every platform.
#include <cstdio>

#include "runtime/toolbox/registry.h"
#include "runtime/toolbox/system_errors.h"

// The store's own codes are matched first; what is left is taken as success, a negated errno or an
// unknown code.
const char *GetGeneralErrorString(int errorCode) {
  switch (errorCode) {
    case REG_ERR_KEY_NOT_FOUND: return "The settings key does not exist";
    case REG_ERR_VALUE_NOT_FOUND: return "The settings value does not exist";
    case REG_ERR_WRONG_TYPE: return "The settings value is not a 32-bit number";
    case REG_ERR_DUPLICATE_VALUE: return "The settings value is given more than once";
    case REG_ERR_UNKNOWN_KEY: return "No settings are kept under this key";
    case REG_ERR_INVALID_NAME: return "Invalid settings value name";
    case REG_ERR_VALUE_NOT_STORABLE: return "The settings value cannot be stored as it is";
    case REG_ERR_NO_CONFIG_FOLDER:
      return "No configuration folder (neither XDG_CONFIG_HOME nor a home folder is set)";
    default: break;
  }
  if (errorCode >= 0) return "No error";
  // -13 asks for the text of errno 13; when there is none, the numbered text below is used.
  if (errorCode > -4096) {
    if (const char *text = toolbox::ErrnoText(-errorCode)) return text;
  }
  // Being per thread and static, the buffer outlives the call, and threads do not overwrite each
  // other's text.
  thread_local char unknown[48];
  std::snprintf(unknown, sizeof unknown, "Unknown error %d", errorCode);
  return unknown;
}
