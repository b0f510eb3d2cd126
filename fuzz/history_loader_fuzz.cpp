// The history loader over arbitrary file content: every entry is at most
// HISTORY_LINE_MAX bytes and holds no line feed, and the entries do not
// depend on how the file arrives in chunks.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "history/histbuf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks a chunk size for the second reading.
  size_t chunk = data[0] % 17 + 1;
  const char *text = reinterpret_cast<const char *>(data + 1);
  size_t len = size - 1;

  std::vector<std::string> whole, pieces;
  HistoryLineReader a([&](std::string_view l) { whole.emplace_back(l); });
  a.feed(text, len);
  a.finish();
  HistoryLineReader b([&](std::string_view l) { pieces.emplace_back(l); });
  for (size_t i = 0; i < len; i += chunk) b.feed(text + i, std::min(chunk, len - i));
  b.finish();

  if (whole != pieces) std::abort();
  size_t lineFeeds = 0;
  for (size_t i = 0; i < len; ++i) lineFeeds += text[i] == '\n';
  // One entry per line end, plus a last line without one.
  if (whole.size() != lineFeeds + (len > 0 && text[len - 1] != '\n' ? 1 : 0)) std::abort();
  for (const auto &l : whole)
    if (l.size() > HISTORY_LINE_MAX || l.find('\n') != std::string::npos) std::abort();
  return 0;
}
