// Command-line options of the desktop program, read before any window opens.
#pragma once

#include <cstdio>
#include <string>

struct ProgramOptions {
  bool simulate = false;      // serve the configured COM port from the built-in simulator
  std::string simulatorPath;  // set once the built-in simulator runs
};

extern ProgramOptions programOptions;

// Reads the options into programOptions and applies --port mappings.
// Returns -1 when the program should go on, or the exit status to end with:
// 0 after --help or --version, 2 after a malformed or unknown option (with a
// message on err).
int ParseProgramOptions(int argc, char **argv, FILE *out, FILE *err);
