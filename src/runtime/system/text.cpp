/*
 * Measures UTF-8 text by scanning its bytes, without decoding or validating them; the size
 * estimate builds on the character count.
 */
#include "runtime/system/text.h"

#include <algorithm>

std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  // Every byte that is not a continuation byte (10xxxxxx) starts a character.
  for (unsigned char ch : text) n += (ch & 0xC0) != 0x80;
  return n;
}

// Either pointer may be null. Empty text still counts as one line; "ab\nabcd" gives height 30,
// width 28.
void EstimateTextSize(std::string_view text, int *height, int *width) {
  int lines = 0;
  std::size_t widest = 0;
  for (;;) {
    const std::size_t end = text.find('\n');
    widest = std::max(widest, Utf8Length(text.substr(0, end)));
    ++lines;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (height) *height = 15 * lines;
  if (width) *width = 7 * static_cast<int>(widest);
}
