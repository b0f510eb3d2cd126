// The history viewer's debug control: the last frames exchanged with the
// controller, for a service engineer checking the line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "controller/serial_line.h"

// Lines shown at most: the newest frames, oldest first.
#define COMM_TRACE_LINES 20

// One line per entry: the time stamp, TX or RX, the bytes with control and
// non-ASCII bytes as <XX> (the carriage return as <CR>), and the result when
// it is an error. "No trace available." when there are no entries.
std::string FormatSerialTrace(const std::vector<SerialTraceEntry> &entries, size_t maxLines);

// HISTPANEL_DEBUG_CONTROL: shows the trace in a popup.
int ShowCommTrace(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
