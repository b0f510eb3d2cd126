// The command-line modes: read, set and log the controller with no display.
// Each runs between BeginCommandLineRun and EndCommandLineRun and returns the
// process's exit status.
#pragma once

#include "app/program_options.h"

// Runs the mode programOptions asks for (MODE_READ, MODE_SET or MODE_LOG).
int RunCommandLineMode(const ProgramOptions &options);

int RunReadMode(bool json);
int RunSetMode(const TemperatureText &value);
int RunLogMode(double interval, long count);

// A set value refused before anything is written: a message naming the
// range in both units. True when `value` (in its unit, nonzero °C) lies in
// the range the set point entry accepts.
bool SetValueAccepted(double value, unsigned char celsius);
