// File > Save Chart Image...: the strip chart, as it is shown (also while
// its view is paused) with its legend, under a title line, written to a PNG
// file the operator names.
#pragma once

#include <ctime>
#include <string>

void MenuSaveChartImage(int menuBar, int menuItem, void *callbackData, int panel);

// The name proposed for a picture taken at t: "chart_2026-12-16_14-03-27.png".
std::string ChartImageName(std::time_t t);
// The line above the chart in the picture: the controller's type, when the
// run on the chart started (runStart 0: none) and the time base, e.g.
// "TR5120A  ·  run started 2026-12-16T14:03:27+01:00  ·  10 Seconds/Div (1 Min/Frame)".
std::string ChartImageTitle(const std::string &controllerType, std::time_t runStart,
                            unsigned short chartTimeBase);
