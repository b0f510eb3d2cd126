// The few operating-system calls the run-time layer needs beyond the C++
// library, behind one portable call each: platform_posix.cpp and
// platform_win32.cpp hold the two forms. Paths are UTF-8 everywhere; the
// Windows file turns them into wide strings at the system call.
#pragma once

#include <string>

namespace rt {

// Gives the calling thread the lowest scheduling priority the system offers
// an ordinary user (nice 19 on Linux, THREAD_PRIORITY_LOWEST on Windows).
void LowerThisThreadPriority();

// The folder of the running executable ("" when the system cannot tell).
std::string ExecutableFolder();

// True when the path names an existing regular file.
bool IsRegularFile(const std::string &path);

// A name inside a folder, with the platform's separator.
std::string JoinPath(const std::string &folder, const std::string &name);

// A write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG, which
// the program reports, instead of the signal ending the process without a
// word (POSIX; nothing to do on Windows).
void LetFileSizeLimitFailWrites();

// True for an absolute path of this platform ("/x", or "C:\x" and "\\server\x").
bool IsAbsolutePath(const std::string &path);

}  // namespace rt
