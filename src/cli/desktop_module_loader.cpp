// RunDesktop where the desktop is a library beside the executable: opened by
// absolute path from the executable's own folder (never from the working
// folder or a search path the environment sets), and kept open to the end of
// the process (Qt's own clean-up runs at exit).
#include <cstdio>
#include <string>

#include "app/lifecycle.h"
#include "app/program_options.h"
#include "cli/desktop.h"
#include "cli/desktop_module.h"
#include "runtime/system/platform.h"
#include "runtime/system/shared_library.h"

namespace {

// One line on stderr naming the library and the loader's reason; the exit
// status is the one a build without a desktop gives.
int CannotLoad(const std::string &path, const std::string &reason) {
  // The loader's text mostly starts with the path already.
  const std::string what = reason.rfind(path + ": ", 0) == 0 ? reason : path + ": " + reason;
  std::fprintf(stderr,
               "tr5120-programmer: the desktop cannot start: %s (--read, --set and --log work without it)\n",
               what.c_str());
  return EXIT_BAD_DESKTOP_OPTION;
}

}  // namespace

int RunDesktop(int argc, char **argv) {
  const std::string dir = rt::ExecutableFolder();
  if (dir.empty()) return CannotLoad(TR_DESKTOP_MODULE_FILE, "the executable's folder is unknown");
  const std::string path = dir + "/" + TR_DESKTOP_MODULE_FILE;
  std::string error;
  void *library = OpenSharedLibrary(path, &error);
  if (!library) return CannotLoad(path, error);
  auto *entry = reinterpret_cast<DesktopEntry *>(SharedLibrarySymbol(library, kDesktopEntryName, &error));
  if (!entry) return CannotLoad(path, error);
  return entry(argc, argv, ProgramMain);
}
