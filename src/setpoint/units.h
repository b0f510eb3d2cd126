// Temperatures are held in °C; the display unit is applied only on the way to
// or from a control or the chart.
#pragma once

double CelsiusToDisplay(float celsiusValue, unsigned char celsius);
float DisplayToCelsius(float displayValue, unsigned char celsius);
// Restyle the main panel for a unit (nonzero °C) or a precision (nonzero one
// decimal place). Callers store the new flag in appContext first.
void SetUnitDisplay(unsigned char celsius);
void SetDisplayPrecision(unsigned char oneDecimal);
