// Temperatures are held in °C; the display unit is applied only on the way to
// or from a control or the chart.
#pragma once

#include <string>

double CelsiusToDisplay(float celsiusValue, unsigned char celsius);
float DisplayToCelsius(float displayValue, unsigned char celsius);
// Restyle the main panel for a unit (nonzero °C) or a precision (nonzero one
// decimal place). Callers store the new flag in appContext first.
void SetUnitDisplay(unsigned char celsius);
void SetDisplayPrecision(unsigned char oneDecimal);

// The set value (held in °C) in the display unit (nonzero: °C) on its meter
// and its display, and with `withChoosers` on the entry and the knob too.
void ShowSetValue(float celsiusValue, unsigned char celsius, bool withChoosers);
// The process value (held in °C) in the display unit on its meter and display.
void ShowProcessValue(float celsiusValue, unsigned char celsius);

// The set value's range in the display unit: the knob's and the entry's
// bounds, and the clamps of the fine-tune arrows (25..450 °C = 77..842 °F).
double SetValueLowerBound(unsigned char celsius);
double SetValueUpperBound(unsigned char celsius);
// That range as the operator reads it: "25 to 450 °C".
std::string SetValueRangeText(unsigned char celsius);
// A set value in °C brought into that range, as the knob and the entry show
// it: a value outside (or no number at all) becomes the nearer bound.
float SetValueInRange(float celsiusValue);

// The ten preset buttons, MAINPANEL_PRESET_1 first, and their label texts in
// the display unit (index 0..9; nullptr outside that).
extern const int kPresetControls[10];
const char *PresetLabel(int index, unsigned char celsius);
