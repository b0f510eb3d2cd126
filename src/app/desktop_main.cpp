// The desktop executable: checks the command line (so that --help and
// --version need no display), then runs the program in Qt windows.
#include <cstdio>
#include <string>

#include "app/lifecycle.h"
#include "app/program_options.h"
#include "commands/debug_password.h"
#include "runtime/qt/qt_entry.h"

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--set-debug-password") {
      // One line from standard input: the text that unlocks the debug control.
      std::fputs("Debug password (at most 6 characters): ", stderr);
      const int result = SetDebugPasswordFromInput(stdin);
      std::fputs("\n", stderr);
      if (result != DEBUG_PASSWORD_OK) {
        std::fprintf(stderr, "tr5120-programmer: %s\n", DebugPasswordErrorText(result));
        return 1;
      }
      return 0;
    }
  }
  const int status = ParseProgramOptions(argc, argv, stdout, stderr);
  if (status >= 0) return status;
  return qtfe::RunQtFrontEnd(argc, argv, ProgramMain);
}
