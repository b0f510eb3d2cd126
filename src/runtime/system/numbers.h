// Numbers as text with a decimal point, whatever the user's locale. The Qt
// front end switches the C library's numeric locale to the desktop's (a comma
// in many languages), so printf's "%f" and strtod must never format or read
// what goes on the wire, into a file or onto a panel.
#pragma once

#include <string>

// value with exactly `decimals` digits after the point (0..15), rounded as
// printf's "%.*f" rounds, e.g. FormatFixed(87.5, 1) is "87.5".
std::string FormatFixed(double value, int decimals);
