#include <gtest/gtest.h>

#include <string>

#include "runtime/system/text.h"

namespace {

TEST(Utf8Text, CountsCharactersNotBytes) {
  struct Case {
    const char *text;
    std::size_t characters;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"87.5 \xC2\xB0"
       "C",
       7},  // the degree sign is two bytes
      {"\xE2\x82\xAC"
       "12",
       3},                      // euro sign: three bytes
      {"\xF0\x9F\x94\xA5", 1},  // four bytes
      {"a\nb", 3},              // a line break is a character
  };
  for (const Case &c : cases) EXPECT_EQ(Utf8Length(c.text), c.characters) << c.text;
}

TEST(Utf8Text, EstimatesSizeByLongestLineAndLineCount) {
  struct Case {
    const char *text;
    int height, width;
  } cases[] = {
      {"", 15, 0},
      {"GO", 15, 14},
      {"\xC2\xB0"
       "F",
       15, 14},                 // "°F": two characters, not three bytes
      {"ab\nabcd\nc", 45, 28},  // the widest line sets the width
      {"abc\n", 30, 21},        // a trailing line break starts an empty line
  };
  for (const Case &c : cases) {
    int h = -1, w = -1;
    EstimateTextSize(c.text, &h, &w);
    EXPECT_EQ(h, c.height) << c.text;
    EXPECT_EQ(w, c.width) << c.text;
  }
  EstimateTextSize("either may be left out", nullptr, nullptr);
}

}  // namespace
