// The desktop's wall clock as text for files and output that other programs
// read: fixed layouts of digits, never the user's locale.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

// The calendar time of t in the desktop's time zone and its offset from UTC
// in seconds (east positive). False when the system cannot tell.
bool LocalCalendarTime(std::time_t t, std::tm *local, long *utcOffsetSeconds);

// ISO 8601 with the offset from UTC: "2026-12-16T14:03:27+01:00". Empty when
// the system cannot tell the local time.
std::string IsoLocalTime(std::time_t t);

// The same to the millisecond: "2026-12-16T14:03:27.042+01:00" (rows one
// second apart that fall on either side of a second's edge no longer seem
// to skip or repeat a second).
std::string IsoLocalTimeMillis(std::chrono::system_clock::time_point t);

// The decimal separator of the desktop's locale as the user set it (the
// environment's LC_ALL, LC_NUMERIC, LANG; on Windows the regional
// settings): '.' or ',' (another separator is given as it is, when it is one
// byte; '.' when the system cannot tell).
char DesktopDecimalSeparator();

// The time of day: "14:03:27". Empty when the local time is unknown.
std::string ClockLocalTime(std::time_t t);

// A stamp for file names, sortable and free of characters that some file
// systems refuse: "2026-12-16_14-03-27". Empty when the local time is unknown.
std::string FileNameLocalTime(std::time_t t);
