// The few operating-system calls the run-time layer needs beyond the C++
// library, behind one portable call each: platform_posix.cpp and
// platform_win32.cpp hold the two forms. Paths are UTF-8 everywhere; the
// Windows file turns them into wide strings at the system call.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rt {

// Gives the calling thread the lowest scheduling priority the system offers
// an ordinary user (nice 19 on Linux, THREAD_PRIORITY_LOWEST on Windows).
void LowerThisThreadPriority();

// The folder of the running executable ("" when the system cannot tell).
std::string ExecutableFolder();

// True when the path names an existing regular file.
bool IsRegularFile(const std::string &path);

// The machine's name without its domain ("lab-oven3"); "" when the system
// cannot tell.
std::string HostName();

// The permission bits a secret's file must not have: true when the path is a
// regular file that only its owner may read or write (no group or other
// bits). *mode gets its permission bits (POSIX; Windows keeps access in ACLs,
// which are not looked at: true for any regular file there).
bool OwnerOnlyFile(const std::string &path, unsigned *mode);

// A name inside a folder, with the platform's separator.
std::string JoinPath(const std::string &folder, const std::string &name);

// A write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG, which
// the program reports, instead of the signal ending the process without a
// word (POSIX; nothing to do on Windows).
void LetFileSizeLimitFailWrites();

// True for an absolute path of this platform ("/x", or "C:\x" and "\\server\x").
bool IsAbsolutePath(const std::string &path);

// The absolute, normal form of an existing file's path (links followed on
// POSIX, "." and ".." taken out on both): one name for one file, whatever
// folder it was named from. The path as given when the system cannot tell.
std::string AbsoluteFilePath(const std::string &path);

// A UTF-8 path as the C++ library's path, and back. On Windows a path made
// from a narrow string is read in the ANSI code page, which cannot hold most
// names (a user "Jörg" or "Ωμέγα", an installation folder in Chinese): the
// wide form is made from the UTF-8 instead.
std::filesystem::path PathFromUtf8(const std::string &utf8);
std::string Utf8FromPath(const std::filesystem::path &path);

// An environment variable as UTF-8 (on Windows read as UTF-16: getenv gives
// the ANSI code page's copy); "" when it is not set.
std::string EnvironmentVariable(const char *name);

// The program's arguments as UTF-8, argv[0] first (on Windows taken from the
// wide command line: main's argv is in the ANSI code page).
std::vector<std::string> CommandLineArguments(int argc, char **argv);

// A windowed program started from a console writes to that console: standard
// output and error that have no handle (nothing redirected) are connected to
// the parent's console. Nothing to do on POSIX.
void AttachParentConsole();

}  // namespace rt
