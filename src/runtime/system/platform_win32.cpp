#include "runtime/system/platform.h"
// Before <windows.h>: it has macros named as the help commands of utility.h.
#include "runtime/system/utility.h"

#include <windows.h>

#include <filesystem>
#include <vector>

#include "runtime/system/wide_text.h"

namespace rt {

// Windows has no file-size signal: a write past a limit simply fails.
void LetFileSizeLimitFailWrites() {}

void LowerThisThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST); }

std::string ExecutableFolder() {
  // The path may be longer than MAX_PATH: grow the buffer until it fits.
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) return Narrow(std::filesystem::path(buf.data()).parent_path().wstring());
    buf.resize(buf.size() * 2);
  }
}

bool IsRegularFile(const std::string &path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string JoinPath(const std::string &folder, const std::string &name) { return folder + '\\' + name; }

bool IsAbsolutePath(const std::string &path) {
  if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
  return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

}  // namespace rt

int SetFileHiddenAttribute(const char *path) {
  if (!path) return -1;
  const std::wstring name = rt::Widen(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
  // Every other attribute (read-only above all) stays as it is.
  return SetFileAttributesW(name.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN) ? 0 : -1;
}
