#include "setpoint/temperature_text.h"

#include <charconv>
#include <cmath>

namespace {

// The unit after the number: "C", "F" (either case), optionally after a
// degree sign in UTF-8.
bool ParseUnit(std::string_view rest, int *unit) {
  constexpr std::string_view kDegree = "\xC2\xB0";
  if (rest.substr(0, kDegree.size()) == kDegree) rest.remove_prefix(kDegree.size());
  if (rest == "C" || rest == "c") {
    *unit = TEMPERATURE_UNIT_CELSIUS;
    return true;
  }
  if (rest == "F" || rest == "f") {
    *unit = TEMPERATURE_UNIT_FAHRENHEIT;
    return true;
  }
  return false;
}

}  // namespace

bool ParseTemperatureText(std::string_view text, TemperatureText *out) {
  double value = 0;
  const char *first = text.data();
  const char *last = first + text.size();
  // from_chars reads a point whatever the locale, and neither a leading
  // space nor a "+"; "inf" and "nan" are refused below.
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (error != std::errc() || end == first || !std::isfinite(value)) return false;
  int unit = TEMPERATURE_UNIT_NONE;
  if (end != last && !ParseUnit(std::string_view(end, static_cast<size_t>(last - end)), &unit)) return false;
  out->value = value;
  out->unit = unit;
  return true;
}
