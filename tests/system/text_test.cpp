#include <gtest/gtest.h>

#include <string>

#include "runtime/system/numbers.h"
#include "runtime/system/text.h"

namespace {

// A number as an operator types it: a point or a comma, every digit kept,
// whatever the locale; a second separator is no number (it could only be
// a grouping that would drop or misplace digits).
TEST(TypedNumbers, APointOrACommaAndNoDigitDropped) {
  struct Case {
    const char *text;
    TypedNumber kind;
    double value;
  } cases[] = {
      {"37.5", TypedNumber::Number, 37.5},   {"37,5", TypedNumber::Number, 37.5},
      {"500", TypedNumber::Number, 500},     {" 12,5 ", TypedNumber::Number, 12.5},
      {"-4", TypedNumber::Number, -4},       {"+4,25", TypedNumber::Number, 4.25},
      {",5", TypedNumber::Number, 0.5},      {"7.", TypedNumber::Number, 7},
      {"", TypedNumber::Empty, 0},           {"  ", TypedNumber::Empty, 0},
      {"1.000,5", TypedNumber::NotANumber, 0}, {"12a", TypedNumber::NotANumber, 0},
      {"-", TypedNumber::NotANumber, 0},     {"1e3", TypedNumber::NotANumber, 0},
  };
  for (const Case &c : cases) {
    double v = -1;
    EXPECT_EQ(ParseTypedNumber(c.text, &v), c.kind) << c.text;
    if (c.kind == TypedNumber::Number) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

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
