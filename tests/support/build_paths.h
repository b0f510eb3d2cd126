// Where the build keeps the program, its resources and the suites: one bin
// folder for all of them, so the folder of the running suite. Read at run
// time rather than compiled in, so that a suite compiles to the same object
// in any checkout and ccache finds it for a clone in another folder.
#pragma once

#include <string>

#include "runtime/system/platform.h"

namespace testing_support {

inline const std::string &RuntimeDir() {
  static const std::string dir = rt::ExecutableFolder();
  return dir;
}

}  // namespace testing_support
