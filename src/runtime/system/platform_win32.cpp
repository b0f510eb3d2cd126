#include "runtime/system/platform.h"
// Before <windows.h>: it has macros named as the help commands of utility.h.
#include "runtime/system/utility.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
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

std::string HostName() { return EnvironmentVariable("COMPUTERNAME"); }

bool OwnerOnlyFile(const std::string &path, unsigned *mode) {
  if (mode) *mode = 0600;
  return IsRegularFile(path);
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

std::filesystem::path PathFromUtf8(const std::string &utf8) { return std::filesystem::path(Widen(utf8)); }

std::string Utf8FromPath(const std::filesystem::path &path) { return Narrow(path.wstring()); }

std::string EnvironmentVariable(const char *name) {
  const std::wstring wideName = Widen(name ? name : "");
  std::vector<wchar_t> buf(256);
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(wideName.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) return Narrow(std::wstring_view(buf.data(), n));
    buf.resize(n);  // n is the size needed, its terminating null included
  }
}

std::vector<std::string> CommandLineArguments(int argc, char **argv) {
  int n = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::string> args;
  if (wide) {
    for (int i = 0; i < n; ++i) args.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return args;
  }
  for (int i = 0; i < argc && argv && argv[i]; ++i) args.emplace_back(argv[i]);
  return args;
}

namespace {
// A standard handle that leads somewhere: a console, a file, a pipe.
bool HasStdHandle(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}
}  // namespace

void AttachParentConsole() {
  const bool out = HasStdHandle(STD_OUTPUT_HANDLE), err = HasStdHandle(STD_ERROR_HANDLE);
  const bool in = HasStdHandle(STD_INPUT_HANDLE);
  // Redirected output stays where it was sent; a start from the desktop has
  // no parent console, and the call fails without effect.
  if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!out) (void)!std::freopen("CONOUT$", "w", stdout);
  if (!err) (void)!std::freopen("CONOUT$", "w", stderr);
  if (!in) (void)!std::freopen("CONIN$", "r", stdin);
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
