// The five settings that survive restarts (COM port, stored flag, chart time
// base, history shown, start-up sound), kept under the program's registry key
// (on POSIX the [Settings] group of settings.conf in the configuration
// folder; runtime/toolbox/registry.h).
#pragma once

// Reads the five values over the defaults once at start-up; a store that is
// missing or does not hold exactly five values gives one WARNING and the
// defaults. The main window's place and size ([Window], counted apart from
// the five) go to the main panel when it is loaded.
// quietDefaults: the defaults are taken without the WARNING (the
// command-line modes, which never store settings and would otherwise warn
// at every call on a machine where the desktop never ran).
void LoadRegistrySettings(bool quietDefaults = false);
// Whether the last LoadRegistrySettings found no five values to read.
bool SettingsDefaultsUsed();
// The COM port of this run only (the command line's --port PATH, --port
// COMn): comPort takes it, and the exit stores the port read at start
// unless the operator chose another one meanwhile.
void UseComPortForThisRun(unsigned char port);
// [Profiles] WriteInterval (not one of the five: read alone, never written,
// a missing one is the default of 1 s); a value that is no number of
// seconds from 0 to 86400 gives one WARNING and keeps the default.
// LoadRegistrySettings calls it, and then LoadAlarmSettings ([Alarms], also
// not one of the five; alarms/alarm_settings.h).
void LoadProfileSettings();
// Writes the five values at exit, and the main window's place and size once
// it was shown; a refused write gives one ERROR, logged before the history
// file is written.
void SaveRegistrySettings();
