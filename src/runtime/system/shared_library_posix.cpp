#include "runtime/system/shared_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

namespace {

// dlerror's text is the calling thread's last one: taken under one lock so
// that two threads opening libraries do not read each other's.
std::mutex loaderMutex;

std::string LastLoaderError() {
  const char *text = ::dlerror();
  return text ? text : "unknown error";
}

}  // namespace

std::string ExecutableDir() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

void *OpenSharedLibrary(const std::string &path, std::string *error) {
  std::lock_guard<std::mutex> lock(loaderMutex);
  void *library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library && error) *error = LastLoaderError();
  return library;
}

void *SharedLibrarySymbol(void *library, const char *name, std::string *error) {
  std::lock_guard<std::mutex> lock(loaderMutex);
  ::dlerror();
  void *symbol = ::dlsym(library, name);
  if (!symbol && error) *error = LastLoaderError();
  return symbol;
}
