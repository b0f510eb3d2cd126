// Numbers as text with a decimal point, whatever the user's locale. The Qt
// front end switches the C library's numeric locale to the desktop's (a comma
// in many languages), so printf's "%f" and strtod must never format or read
// what goes on the wire, into a file or onto a panel.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

// value with exactly `decimals` digits after the point (0..15), rounded as
// printf's "%.*f" rounds, e.g. FormatFixed(87.5, 1) is "87.5".
std::string FormatFixed(double value, int decimals);

// Reads the whole text as one number of type T (no blanks, no sign but a
// leading '-', for floating point a point and no comma): true and *value, or
// false with *value unchanged.
template <typename T>
bool ParseNumber(std::string_view text, T *value) {
  T parsed{};
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, parsed);
  if (error != std::errc() || stop != end || text.empty()) return false;
  *value = parsed;
  return true;
}

// The shortest text in plain decimal digits that reads back as the same
// double: "500", "12.5", "100000000000000000000".
std::string ShortestNumber(double value);

// A number as an operator types it into a field: an optional sign, digits,
// and at most one decimal separator, a point or a comma (the user's own, in
// whichever locale), with blanks around it ignored: "37,5", "37.5", " -4 ",
// ".5". Grouping separators are not taken (a text with two separators is no
// number), so no digit is ever dropped or misread.
enum class TypedNumber { Number, Empty, NotANumber };
TypedNumber ParseTypedNumber(std::string_view text, double *value);
