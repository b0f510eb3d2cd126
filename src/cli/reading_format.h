// What --read and --set print: the controller's values in its display unit,
// as aligned text for a person or as one JSON object for a script.
#pragma once

#include <string>

#include "controller/acquisition.h"
#include "controller/reading.h"

struct ControllerReading {
  float setValueCelsius = 0;  // held in °C, as appContext holds them
  float processValueCelsius = 0;
  unsigned char celsius = 1;  // display unit: nonzero °C
  int oneDecimal = 1;         // display precision: nonzero one decimal
  ControllerIdentity identity;
};

// A poll's reading with the identity read after it.
ControllerReading ReadingWithIdentity(const Reading &reading, const ControllerIdentity &identity);

// A value in the display unit with the display precision: "150.0 °C".
std::string DisplayTemperature(float celsiusValue, unsigned char celsius, int oneDecimal);

// "Set value:      150.0 °C" and so on, one line each, values aligned.
std::string ReadingText(const ControllerReading &reading);
// {"sv":150.0,"pv":87.5,"unit":"C","decimals":1,"type":...,"status":...,
// "detail":...} and a line end; sv and pv in the display unit, rounded to its
// precision.
std::string ReadingJson(const ControllerReading &reading);

// An identity text fit for a terminal or a JSON string: what the controller
// sent, with the carriage return and fill bytes of a short reply (and any
// other byte that is not printable ASCII) shown as "?".
std::string PrintableText(const char *text);
