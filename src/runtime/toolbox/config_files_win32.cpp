// The configuration folder and the atomic replace of a file, over the Win32
// file calls. Paths arrive as UTF-8 and go to the system as wide strings.
#include "runtime/toolbox/config_files.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <cerrno>

#include "runtime/system/platform.h"
#include "runtime/system/wide_text.h"
#include "runtime/toolbox/system_errors.h"

namespace {

// Beside the registry key SOFTWARE\Varnell\TR5120 Programmer.
const char kFolderName[] = "Varnell\\TR5120 Programmer";

int LastErrno() { return toolbox::ErrnoOf(GetLastError()); }

bool IsAbsolute(const std::string &p) {
  return (p.size() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) ||
         (p.size() >= 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/'));
}

std::string AppDataFolder() {
  // As UTF-16: getenv's copy is in the ANSI code page, which cannot hold
  // most user names.
  if (const std::string env = rt::EnvironmentVariable("APPDATA"); IsAbsolute(env)) return env;
  PWSTR path = nullptr;
  std::string out;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
    out = rt::Narrow(path);
  CoTaskMemFree(path);
  return out;
}

std::string LocalAppDataFolder() {
  if (const char *env = std::getenv("LOCALAPPDATA"); env && IsAbsolute(env)) return env;
  PWSTR path = nullptr;
  std::string out;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
    out = rt::Narrow(path);
  CoTaskMemFree(path);
  return out;
}

// Attributes of a name; INVALID_FILE_ATTRIBUTES when it does not exist.
DWORD AttributesOf(const std::string &path) { return GetFileAttributesW(rt::Widen(path).c_str()); }

int WriteAll(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!WriteFile(h, data.data(), chunk, &written, nullptr)) return LastErrno();
    if (written == 0) return EIO;
    data.remove_prefix(written);
  }
  return 0;
}

// A name of its own for every save, in the target's folder.
std::string TemporaryName(const std::string &target) {
  static std::atomic<unsigned> counter{0};
  return target + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

}  // namespace

std::string ConfigFolderPath() {
  const std::string appData = AppDataFolder();
  return appData.empty() ? "" : appData + "\\" + kFolderName;
}

std::string ConfigFilePath(const char *name) {
  const std::string folder = ConfigFolderPath();
  return folder.empty() ? "" : folder + "\\" + name;
}

int MakeFolderPath(const std::string &path) {
  if (path.empty()) return ENOENT;
  // Every missing folder on the way, from the drive (or the share) down.
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '\\' && path[i] != '/') continue;
    if (!CreateDirectoryW(rt::Widen(path.substr(0, i)).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_ACCESS_DENIED)
      return LastErrno();
  }
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

int MakeConfigFolder() { return MakeFolderPath(ConfigFolderPath()); }

std::string StateFolderPath() {
  const std::string local = LocalAppDataFolder();
  return local.empty() ? "" : local + "\\" + kFolderName;
}

int MakeStateFolder() { return MakeFolderPath(StateFolderPath()); }

std::string DocumentsFolderPath() {
  PWSTR path = nullptr;
  std::string out;
  if (SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
    out = rt::Narrow(path);
  CoTaskMemFree(path);
  return out;
}

int ReadFileInChunks(const std::string &path, const std::function<bool(const char *, size_t)> &take) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  HANDLE h = CreateFileW(rt::Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  // A pipe or a device under the name is no file of ours.
  int err = GetFileType(h) == FILE_TYPE_DISK ? 0 : EINVAL;
  std::string chunk(1 << 16, '\0');
  while (err == 0) {
    DWORD n = 0;
    if (!ReadFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr)) err = LastErrno();
    if (err != 0 || n == 0) break;
    if (!take(chunk.data(), n)) err = ECANCELED;
  }
  CloseHandle(h);
  return err;
}

FileState ProbeFile(const std::string &path) {
  FileState state;
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return state;
  state.exists = true;
  state.regular = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
  if (!state.regular || (attributes & FILE_ATTRIBUTE_READONLY)) return state;
  // Asked of the system too: the folder's permissions may refuse the write.
  HANDLE h = CreateFileW(rt::Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  state.writable = h != INVALID_HANDLE_VALUE;
  if (state.writable) CloseHandle(h);
  return state;
}

int CreateNewFile(const std::string &path) {
  HANDLE h = CreateFileW(rt::Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  CloseHandle(h);
  return 0;
}

int RemoveFile(const std::string &path) { return DeleteFileW(rt::Widen(path).c_str()) ? 0 : LastErrno(); }

int RewriteFileInPlace(const std::string &path, std::string_view content) {
  // TRUNCATE_EXISTING keeps the file's attributes (hidden among them) and
  // its permissions; only an existing file is opened.
  HANDLE h = CreateFileW(rt::Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  int err = WriteAll(h, content);
  if (err == 0 && !FlushFileBuffers(h)) err = LastErrno();
  CloseHandle(h);
  return err;
}

int ResolveLinkTarget(const std::string &path, std::string *target) {
  // The program never makes links on Windows, and a symbolic link there
  // needs rights a user rarely has: the name stands for itself.
  *target = path;
  return 0;
}

int ReplaceFileContent(const std::string &path, std::string_view content, mode_t, bool) {
  const DWORD old = AttributesOf(path);
  if (old != INVALID_FILE_ATTRIBUTES) {
    if (old & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (old & FILE_ATTRIBUTE_DEVICE) return EINVAL;
    if (old & FILE_ATTRIBUTE_READONLY) return EACCES;
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    return LastErrno();
  }
  const std::string temp = TemporaryName(path);
  const std::wstring wideTemp = rt::Widen(temp);
  HANDLE h =
      CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrno();
  int err = WriteAll(h, content);
  if (err == 0 && !FlushFileBuffers(h)) err = LastErrno();
  CloseHandle(h);
  // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk, as
  // the folder's flush does on POSIX.
  if (err == 0 && !MoveFileExW(wideTemp.c_str(), rt::Widen(path).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    err = LastErrno();
  if (err != 0) DeleteFileW(wideTemp.c_str());
  return err;
}
