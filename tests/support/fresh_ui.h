// The run-time layer as at a process start (many tests share one process):
// no panels, no callbacks bound, the resource files of the build. The
// program's own state is fresh_process.h's.
#pragma once

#include "runtime/panels/userint.h"
#include "support/build_paths.h"

namespace testing_support {

inline void ResetRunTime() {
  ResetUserInterface();
  ClearCallbackRegistry();
  SetResourceDir(RuntimeDir());
}

}  // namespace testing_support
