#include "runtime/system/numbers.h"

#include <algorithm>
#include <charconv>

std::string FormatFixed(double value, int decimals) {
  // Enough for the longest fixed-point double (309 digits) and 15 decimals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                    std::clamp(decimals, 0, 15));
  if (result.ec != std::errc()) return {};
  return std::string(buffer, result.ptr);
}

std::string ShortestNumber(double value) {
  // Plain decimal digits as the operator typed them, never "1e+20"; only a
  // number too long to write out (beyond 10^500 or below 10^-500) keeps
  // its exponent.
  char buffer[512];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) result = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (result.ec != std::errc()) return {};
  return std::string(buffer, result.ptr);
}

TypedNumber ParseTypedNumber(std::string_view text, double *value) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return TypedNumber::Empty;
  std::string number(text);
  if (number[0] == '+') number.erase(0, 1);
  size_t digits = 0, separators = 0;
  for (size_t i = 0; i < number.size(); ++i) {
    char &ch = number[i];
    if (ch >= '0' && ch <= '9') {
      ++digits;
    } else if (ch == '.' || ch == ',') {
      ++separators;
      ch = '.';
    } else if (!(ch == '-' && i == 0)) {
      return TypedNumber::NotANumber;
    }
  }
  if (digits == 0 || separators > 1) return TypedNumber::NotANumber;
  // from_chars reads the point whatever the locale, and not ".5" without a
  // leading digit: give it one.
  const bool negative = number[0] == '-';
  std::string body = number.substr(negative ? 1 : 0);
  if (body[0] == '.') body.insert(body.begin(), '0');
  if (body.back() == '.') body += '0';
  double parsed = 0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), parsed);
  if (error != std::errc() || end != body.data() + body.size()) return TypedNumber::NotANumber;
  *value = negative ? -parsed : parsed;
  return TypedNumber::Number;
}
