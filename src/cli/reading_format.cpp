/*
 * Turns values held in °C into display-unit output, as aligned text or one JSON line.
 * ReadingWithIdentity joins a poll's values to the identity; ReadingText and ReadingJson each
 * convert and round the numbers, and pass the identity texts through PrintableText.
 */
#include "cli/reading_format.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "runtime/system/numbers.h"
#include "setpoint/units.h"

namespace {

int Decimals(int oneDecimal) { return oneDecimal ? 1 : 0; }

const char *UnitLetter(unsigned char celsius) { return celsius ? "C" : "F"; }

// The display value as the controller shows it: in the display unit, rounded
// to the display precision (so that 1.8 * 87.5 + 32 is 189.5, not 189.50000000000003).
double ShownValue(float celsiusValue, unsigned char celsius, int oneDecimal) {
  const double scale = oneDecimal ? 10.0 : 1.0;
  return std::round(CelsiusToDisplay(celsiusValue, celsius) * scale) / scale;
}

}  // namespace

ControllerReading ReadingWithIdentity(const Reading &reading, const ControllerIdentity &identity) {
  ControllerReading r;
  r.setValueCelsius = reading.setValue;
  r.processValueCelsius = reading.processValue;
  r.celsius = reading.celsius;
  r.oneDecimal = reading.oneDecimal;
  r.identity = identity;
  return r;
}

std::string DisplayTemperature(float celsiusValue, unsigned char celsius, int oneDecimal) {
  // C2 B0 is the UTF-8 degree sign. The unit letter stays outside the literal: C or F right after
  // \xB0 would be read as another hex digit.
  return FormatFixed(CelsiusToDisplay(celsiusValue, celsius), Decimals(oneDecimal)) + " \xC2\xB0" +
         UnitLetter(celsius);
}

std::string PrintableText(const char *text) {
  std::string out;
  for (const char *p = text; *p; ++p) {
    const unsigned char b = static_cast<unsigned char>(*p);
    // One "?" per rejected byte, so a two-byte UTF-8 character shows as two.
    out += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
  }
  return out;
}

std::string ReadingText(const ControllerReading &r) {
  const std::string sv = DisplayTemperature(r.setValueCelsius, r.celsius, r.oneDecimal);
  const std::string pv = DisplayTemperature(r.processValueCelsius, r.celsius, r.oneDecimal);
  // The numbers right-aligned on their unit, the texts after the same column.
  const size_t width = std::max(sv.size(), pv.size());
  auto line = [](const char *label, const std::string &value) {
    std::string text = label;
    // The longest label, "Process value:", has 14 characters, so one space remains; a label over
    // 15 would be cut.
    text.resize(15, ' ');
    return text + value + "\n";
  };
  // Sizes count bytes, but both values hold the same two-byte degree sign: "150.0 °C" is 9 and
  // "87.5 °C" 8, so the second gets one space.
  return line("Set value:", std::string(width - sv.size(), ' ') + sv) +
         line("Process value:", std::string(width - pv.size(), ' ') + pv) +
         line("Type:", PrintableText(r.identity.type)) + line("Status:", PrintableText(r.identity.status)) +
         line("Type detail:", PrintableText(r.identity.detail));
}

std::string ReadingJson(const ControllerReading &r) {
  // ordered_json keeps the keys in insertion order; plain json would sort them.
  nlohmann::ordered_json j;
  j["sv"] = ShownValue(r.setValueCelsius, r.celsius, r.oneDecimal);
  j["pv"] = ShownValue(r.processValueCelsius, r.celsius, r.oneDecimal);
  j["unit"] = UnitLetter(r.celsius);
  j["decimals"] = Decimals(r.oneDecimal);
  // dump() throws on invalid UTF-8, so raw controller bytes must go through PrintableText first.
  j["type"] = PrintableText(r.identity.type);
  j["status"] = PrintableText(r.identity.status);
  j["detail"] = PrintableText(r.identity.detail);
  return j.dump() + "\n";
}
