// Facts about UTF-8 text that several layers need: how many characters a
// text has (a password field's limit, a length-limited entry), and how large
// it is drawn when no front end is there to measure it.
#pragma once

#include <cstddef>
#include <string_view>

// Characters of a UTF-8 text: a multi-byte sequence ("°") counts once.
std::size_t Utf8Length(std::string_view text);

// Size of a text without a font to measure it: a fixed-pitch estimate, each
// line 15 px high and 7 px per character.
void EstimateTextSize(std::string_view text, int *height, int *width);
