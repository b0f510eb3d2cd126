// The desktop's wall clock as text for files and output that other programs
// read: fixed layouts of digits, never the user's locale.
#pragma once

#include <ctime>
#include <string>

// The calendar time of t in the desktop's time zone and its offset from UTC
// in seconds (east positive). False when the system cannot tell.
bool LocalCalendarTime(std::time_t t, std::tm *local, long *utcOffsetSeconds);

// ISO 8601 with the offset from UTC: "2026-12-16T14:03:27+01:00". Empty when
// the system cannot tell the local time.
std::string IsoLocalTime(std::time_t t);

// The time of day: "14:03:27". Empty when the local time is unknown.
std::string ClockLocalTime(std::time_t t);

// A stamp for file names, sortable and free of characters that some file
// systems refuse: "2026-12-16_14-03-27". Empty when the local time is unknown.
std::string FileNameLocalTime(std::time_t t);
