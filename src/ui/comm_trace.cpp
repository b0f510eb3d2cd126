/*
 * Turns recorded serial exchanges into one text line each, in stored order, and shows them in a
 * popup when the control is committed.
 */
#include "ui/comm_trace.h"

#include <cstdio>

#include "runtime/ui/userint.h"

namespace {

// Bytes go through unsigned char, so 0xFF prints as <FF>; a line feed becomes <0A> and cannot
// split an entry's line.
std::string Escaped(const std::string &bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::string FormatSerialTrace(const std::vector<SerialTraceEntry> &entries, size_t maxLines) {
  if (entries.empty() || maxLines == 0) return "No trace available.";
  std::string text;
  // Drops entries from the front when there are too many: 250 entries with maxLines 200 start at
  // index 50.
  const size_t first = entries.size() > maxLines ? entries.size() - maxLines : 0;
  for (size_t i = first; i < entries.size(); ++i) {
    const SerialTraceEntry &e = entries[i];
    char head[48];
    std::snprintf(head, sizeof head, "%10.3f s  %s  ", e.time, e.sent ? "TX" : "RX");
    if (!text.empty()) text += '\n';
    text += head;
    text += Escaped(e.bytes);
    if (e.result < 0) text += "  (error " + std::to_string(e.result) + ")";
  }
  return text;
}

int ShowCommTrace(int panel, int control, int event, void *callbackData, int eventData1,
                  int eventData2) {
  if (event == EVENT_COMMIT)
    MessagePopup("Communications trace", FormatSerialTrace(SerialTrace(), COMM_TRACE_LINES).c_str());
  return 0;
}
