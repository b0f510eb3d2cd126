#include "runtime/system/platform.h"
// Before <windows.h>: it has macros named as the help commands of utility.h.
#include "runtime/system/utility.h"

#include <windows.h>

#include <filesystem>
#include <vector>

#include "runtime/system/wide_text.h"

namespace rt {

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

std::string AbsoluteFilePath(const std::string &path) {
  const std::wstring wide = Widen(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::vector<wchar_t> buffer(size + 1);
  const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (n == 0 || n >= buffer.size()) return path;
  return Narrow(std::wstring(buffer.data(), n));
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
