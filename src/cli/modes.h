// The command-line modes: read, set and log the controller with no display,
// check a profile and run it. Each runs between BeginCommandLineRun and
// EndCommandLineRun (--check needs no port) and returns the process's exit
// status.
#pragma once

#include <string>

#include "app/program_options.h"

// Runs the mode programOptions asks for (MODE_READ, MODE_SET or MODE_LOG).
int RunCommandLineMode(const ProgramOptions &options);

int RunReadMode(bool json);
int RunSetMode(const TemperatureText &value);
int RunLogMode(double interval, long count);
// --check FILE: the plan, or EXIT_BAD_PROFILE with the reason.
int RunCheckMode(const std::string &file);
// --run FILE: the profile and its journal are read before the port opens.
int RunProfileMode(const ProgramOptions &options);

// A set value refused before anything is written: a message naming the
// range in both units. True when `value` (in its unit, nonzero °C) lies in
// the range the set point entry accepts.
bool SetValueAccepted(double value, unsigned char celsius);
