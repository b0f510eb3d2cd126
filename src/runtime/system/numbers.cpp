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
