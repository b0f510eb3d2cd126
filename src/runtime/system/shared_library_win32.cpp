#include "runtime/system/shared_library.h"

#include <windows.h>

#include <mutex>

namespace {

// GetLastError is per thread, but FormatMessage's text is built here; one
// lock keeps the two calls of each thread together as on POSIX.
std::mutex loaderMutex;

std::string LastLoaderError(const std::string &subject) {
  const DWORD code = ::GetLastError();
  char *text = nullptr;
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
  std::string reason = n && text ? std::string(text, n) : "error " + std::to_string(code);
  if (text) ::LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
    reason.pop_back();
  return subject + ": " + reason;
}

}  // namespace


void *OpenSharedLibrary(const std::string &path, std::string *error) {
  std::lock_guard<std::mutex> lock(loaderMutex);
  // A library named by full path resolves its own dependencies from its own
  // folder first, not from the working folder.
  HMODULE library = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library && error) *error = LastLoaderError(path);
  return reinterpret_cast<void *>(library);
}

void *SharedLibrarySymbol(void *library, const char *name, std::string *error) {
  std::lock_guard<std::mutex> lock(loaderMutex);
  FARPROC symbol = ::GetProcAddress(static_cast<HMODULE>(library), name);
  if (!symbol && error) *error = LastLoaderError(name);
  return reinterpret_cast<void *>(symbol);
}
