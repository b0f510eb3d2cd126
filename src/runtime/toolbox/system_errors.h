// The system's errors in the toolbox's terms: errno values everywhere, and
// their English texts whatever the user's language (the messages they go
// into are English). system_errors_posix.cpp and system_errors_win32.cpp.
#pragma once

namespace toolbox {

// The text of an errno value, or null when the system has none.
const char *ErrnoText(int errnum);

// Windows only: a system error code (GetLastError, or a registry call's
// result) as the nearest errno, so that callers and their texts are the
// same on both platforms.
int ErrnoOf(unsigned long error);

}  // namespace toolbox
