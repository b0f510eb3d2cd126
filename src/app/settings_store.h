// The five settings that survive restarts (COM port, stored flag, chart time
// base, history shown, start-up sound), kept under the program's registry key
// (on POSIX the [Settings] group of settings.conf in the configuration
// folder; runtime/toolbox/registry.h).
#pragma once

// Reads the five values over the defaults once at start-up; a store that is
// missing or does not hold exactly five values gives one WARNING and the
// defaults. The main window's place and size ([Window], counted apart from
// the five) go to the main panel when it is loaded.
void LoadRegistrySettings();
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
