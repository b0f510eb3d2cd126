/*
 * Turns recorded serial frames into readable lines and shows them in a popup when the debug
 * control is committed. The formatter works only on the entries passed in.
 */
#include "commands/comm_trace.h"

#include <cstdio>

#include "runtime/system/numbers.h"
#include "runtime/panels/userint.h"

namespace {

// The bytes are read as unsigned, so 0x80 and above print as two digits: 0xFF gives <FF>.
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
  // With 25 entries and a limit of 20 it starts at index 5; the comparison keeps the unsigned
  // subtraction from wrapping.
  const size_t first = entries.size() > maxLines ? entries.size() - maxLines : 0;
  for (size_t i = first; i < entries.size(); ++i) {
    const SerialTraceEntry &e = entries[i];
    // Times with a point, as every number the program shows.
    std::string time = FormatFixed(e.time, 3);
    // Right-aligns the times: "12.346" gets four blanks, while longer ones stay whole.
    if (time.size() < 10) time.insert(0, 10 - time.size(), ' ');
    if (!text.empty()) text += '\n';
    text += time + " s  " + (e.sent ? "TX" : "RX") + "  ";
    text += Escaped(e.bytes);
    if (e.result < 0) text += "  (error " + std::to_string(e.result) + ")";
  }
  return text;
}

int ShowCommTrace(int /*panel*/, int /*control*/, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  if (event == EVENT_COMMIT)
    MessagePopup("Communications trace", FormatSerialTrace(SerialTrace(), COMM_TRACE_LINES).c_str());
  return 0;
}
