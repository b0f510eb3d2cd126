/*
 * Folds many Windows error codes into a few errno values with a stateless switch, and takes
 * message texts from the C library.
 */
#include "runtime/toolbox/system_errors.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

// The C library of Windows has English texts only, kept per thread.
const char *toolbox::ErrnoText(int errnum) { return std::strerror(errnum); }

int toolbox::ErrnoOf(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_SHARING_VIOLATION: return EBUSY;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    // Any code without a case, ERROR_SUCCESS included, becomes EIO: the result is never 0, so
    // callers must test for success first.
    default: return EIO;
  }
}
