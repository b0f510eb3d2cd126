// The desktop library's entry (desktop_module.h).
#include "cli/desktop_module.h"
#include "runtime/qt/qt_entry.h"

// C linkage leaves the name unmangled, so a lookup of kDesktopEntryName finds it; default
// visibility exports it.
extern "C" __attribute__((visibility("default"))) int tr5120_desktop_main(int argc, char **argv,
                                                                          int (*programMain)(int, char **)) {
  return qtfe::RunQtFrontEnd(argc, argv, programMain);
}
