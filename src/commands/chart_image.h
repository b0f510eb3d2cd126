// File > Save Chart Image...: the strip chart, as it is shown (also while
// its view is paused), written to a PNG file the operator names.
#pragma once

#include <ctime>
#include <string>

void MenuSaveChartImage(int menuBar, int menuItem, void *callbackData, int panel);

// The name proposed for a picture taken at t: "chart_2026-12-16_14-03-27.png".
std::string ChartImageName(std::time_t t);
