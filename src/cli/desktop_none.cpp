/*
 * Answers a request for the desktop with a hint on stderr and EXIT_BAD_DESKTOP_OPTION.
 */
#include <cstdio>

#include "app/program_options.h"
#include "cli/desktop.h"

int RunDesktop(int, char **) {
  std::fputs("tr5120-programmer: this build has no desktop; use --read, --set or --log (see --help)\n",
             stderr);
  return EXIT_BAD_DESKTOP_OPTION;
}
