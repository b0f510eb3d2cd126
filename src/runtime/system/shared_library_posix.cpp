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
