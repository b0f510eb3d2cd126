/*
 * Answers the portable platform calls with POSIX and Linux system calls. Paths and arguments pass
 * through as the bytes they are, with no conversion. Failures come back as an empty string, false
 * or the path as given, so callers get no error code from these functions.
 */
#include "runtime/system/platform.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/system/utility.h"

namespace rt {

void LetFileSizeLimitFailWrites() { signal(SIGXFSZ, SIG_IGN); }

// Outside Linux this does nothing, since a nice value there may belong to the whole process.
void LowerThisThreadPriority() {
#ifdef __linux__
  // Linux gives each thread its own nice value.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
#endif
}

std::string ExecutableFolder() {
  char buf[4096];
  // readlink adds no terminating null, so one byte is held back for it.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = '\0';
  return std::filesystem::path(buf).parent_path().string();
}

bool IsRegularFile(const std::string &path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string HostName() {
  char name[256] = {};
  // The last byte of the zeroed buffer is never offered, so even a name cut short stays
  // terminated.
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  std::string host = name;
  // Without a dot, find gives npos and the whole name is kept.
  return host.substr(0, host.find('.'));
}

bool OwnerOnlyFile(const std::string &path, unsigned *mode) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Set before the verdict, so a caller can name the bits of a refused file: 0640 leaves 040 after
  // the mask and gives false, 0600 leaves 0 and gives true.
  if (mode) *mode = static_cast<unsigned>(st.st_mode & 07777);
  return (st.st_mode & 077) == 0;
}

std::string JoinPath(const std::string &folder, const std::string &name) { return folder + '/' + name; }

bool IsAbsolutePath(const std::string &path) { return !path.empty() && path[0] == '/'; }

std::string AbsoluteFilePath(const std::string &path) {
  // Given no buffer, realpath allocates the result, which must be freed here; it fails for a path
  // that does not exist.
  char *resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string out = resolved;
  std::free(resolved);
  return out;
}

std::filesystem::path PathFromUtf8(const std::string &utf8) { return std::filesystem::path(utf8); }

std::string Utf8FromPath(const std::filesystem::path &path) { return path.string(); }

std::string EnvironmentVariable(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> CommandLineArguments(int argc, char **argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv && argv[i]; ++i) args.emplace_back(argv[i]);
  return args;
}

void AttachParentConsole() {}

}  // namespace rt

int SetFileHiddenAttribute(const char *path) {
  // POSIX has no hidden attribute (a leading dot would change the file's
  // name, which other machines rely on); succeed when the file exists.
  struct stat st {};
  return (path && ::stat(path, &st) == 0) ? 0 : -1;
}
