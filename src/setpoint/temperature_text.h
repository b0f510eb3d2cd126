// A temperature typed as text (the command line's --set VALUE): a number with
// a point, whatever the locale, and an optional unit after it.
#pragma once

#include <string_view>

enum {
  TEMPERATURE_UNIT_NONE = -1,  // no unit given: the display unit applies
  TEMPERATURE_UNIT_FAHRENHEIT = 0,
  TEMPERATURE_UNIT_CELSIUS = 1,  // the values of the celsius flag
};

struct TemperatureText {
  double value = 0;
  int unit = TEMPERATURE_UNIT_NONE;
};

// "150", "150.5", "150C", "302F", "-4.5c", "150°C". True and *out filled
// when the whole text is one finite number with at most one unit; false
// otherwise (*out unchanged).
bool ParseTemperatureText(std::string_view text, TemperatureText *out);
