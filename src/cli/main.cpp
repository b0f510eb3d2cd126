// The executable: reads the command line (so that --help, --version and the
// command-line modes need no display), then runs the mode it asks for; with
// none, the program in Qt windows.
#include <cstdio>
#include <string>
#include <vector>

#include "app/program_options.h"
#include "cli/desktop.h"
#include "cli/modes.h"
#include "commands/debug_password.h"
#include "runtime/system/platform.h"

namespace {

// One line from standard input: the text that unlocks the debug control.
int SetDebugPassword() {
  std::fputs("Debug password (at most 6 characters): ", stderr);
  const int result = SetDebugPasswordFromInput(stdin);
  std::fputs("\n", stderr);
  if (result != DEBUG_PASSWORD_OK) {
    std::fprintf(stderr, "tr5120-programmer: %s\n", DebugPasswordErrorText(result));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // A windowed executable (Windows) prints to the console it was started from.
  rt::AttachParentConsole();
  // The arguments as UTF-8 on every platform; what main was given lives as
  // long as the process, and so do these.
  static std::vector<std::string> args = rt::CommandLineArguments(argc, argv);
  static std::vector<char *> utf8Argv;
  for (std::string &a : args) utf8Argv.push_back(a.data());
  utf8Argv.push_back(nullptr);
  argc = static_cast<int>(args.size());
  argv = utf8Argv.data();

  const int status = ParseProgramOptions(argc, argv, stdout, stderr);
  if (status >= 0) return status;
  switch (programOptions.mode) {
    case MODE_DESKTOP: return RunDesktop(argc, argv);
    case MODE_SET_DEBUG_PASSWORD: return SetDebugPassword();
    default: return RunCommandLineMode(programOptions);
  }
}
