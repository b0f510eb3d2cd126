// Command-line options of the program, read before any window opens: the
// desktop's, and those of the command-line modes that read, set and log the
// controller without a display. One parser for both, so that --help lists
// every option.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "setpoint/temperature_text.h"

// What the run does.
enum ProgramMode {
  MODE_DESKTOP,             // the windows (no mode option given)
  MODE_READ,                // --read [--json]
  MODE_SET,                 // --set VALUE
  MODE_LOG,                 // --log [--interval SECONDS] [--count N]
  MODE_CHECK,               // --check FILE: a profile's plan
  MODE_RUN,                 // --run FILE [--fresh]: a profile run
  MODE_SET_DEBUG_PASSWORD,  // --set-debug-password
};

// Exit statuses: options that cannot be used, with or without a mode
// (EX_USAGE of sysexits.h, apart from every status a mode gives for the port
// or the controller); a desktop that cannot start here (no desktop library,
// no display).
#define EXIT_BAD_DESKTOP_OPTION 2
#define EXIT_BAD_COMMAND_LINE 64

struct ProgramOptions {
  ProgramMode mode = MODE_DESKTOP;
  bool simulate = false;        // serve the configured COM port from the built-in simulator
  std::string simulatorPath;    // set once the built-in simulator runs
  int comPort = 0;              // --com N: the COM port of this run; 0 keeps the stored one
  bool json = false;            // --read --json
  TemperatureText setValue;     // --set VALUE
  double logInterval = 1.0;     // --log: seconds from one poll's start to the next
  long logCount = 0;            // --log: rows before the end; 0 runs until a signal
  std::vector<int> givenPorts;  // COM numbers --port gave a device for this run
  std::string profileFile;      // --check FILE, --run FILE
  std::string windowProfile;    // --profile FILE: the window starts with it open
  bool fresh = false;           // --run: ignore the journal of an earlier run
  int speed = 1;                // --simulate --speed N: plant (and profile) N times faster
  bool verbose = false;         // --verbose: a mode also tells what it falls back on
  std::string mqttBroker;       // --log, --run: publish to this broker ([MQTT] Broker for the run)
};

extern ProgramOptions programOptions;

// Reads the options into programOptions and applies --port mappings.
// Returns -1 when the program should go on (in programOptions.mode), or the
// exit status to end with: 0 after --help or --version; after a malformed or
// unknown option a message and the usage on err, and EXIT_BAD_COMMAND_LINE.
int ParseProgramOptions(int argc, char **argv, FILE *out, FILE *err);
