// The [Alarms] group of settings.conf (on Windows the Alarms sub-key of the
// program's key): not one of the five counted values. Temperatures carry
// their unit ("300C", "4F"; a bare number is °C), so a switch of the display
// unit never changes what an alarm means:
//
//   [Alarms]
//   Deviation=1          DeviationBand=5C   DeviationSeconds=120
//   High=1               HighLimit=460C
//   Low=0                LowLimit=20C
//   Rate=0               RatePerMinute=15C
//   Reached=1            ReachedBand=2C     ReachedSeconds=60   (no band: 2 °C or 4 °F by the display)
//   LinkLost=1           LinkLostPolls=3
//   ProfileHeld=0        ProfileHeldMinutes=10
//   ProfileDone=0        ProfileAborted=0
//   Sound=1
//   Command=["/usr/local/bin/page-oven","--station","oven 2"]
//
// Command is a JSON array of the program and its arguments (each taken as
// it is: no shell ever sees it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "alarms/alarm_rules.h"

// Reads [Alarms] over the defaults into the alarms' settings
// (ApplyAlarmSettings). Each value that cannot be used gives one WARNING
// naming it and keeps its default; missing values are the defaults.
void LoadAlarmSettings();
// Writes every value of [Alarms]. 0, or the store's failure code.
int SaveAlarmSettings(const AlarmSettings &settings);

// ---- Pieces (the dialog, tests) --------------------------------------------------
// "300C", "4F", "-4.5F"; a bare number is °C. False for anything else.
bool ParseAlarmTemperature(std::string_view text, AlarmTemperature *out);
std::string FormatAlarmTemperature(const AlarmTemperature &t);

// The command as the dialog shows it, one line: words separated by blanks; a
// word with blanks, quotes or backslashes in double quotes, a quote or a
// backslash inside written after a backslash. Split gives the words back exactly; false for an unclosed quote.
std::string JoinCommandWords(const std::vector<std::string> &words);
bool SplitCommandWords(std::string_view text, std::vector<std::string> *words);

// The command as settings.conf keeps it: a JSON array of strings on one line,
// ';' and '#' written as \u escapes so that no reader takes them for a comment.
std::string CommandSettingText(const std::vector<std::string> &words);
bool ParseCommandSetting(std::string_view text, std::vector<std::string> *words);
