// settings.conf as text: what the parser reads from it, and what a change
// leaves of the rest.
#include "runtime/toolbox/settings_file.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <string>
#include <vector>

namespace {

// Joins the entries in the order Entries returns them, so one string comparison covers names,
// values, order and repeats: two COM lines show as "COM=2;COM=3;". A group without entries gives
// an empty string.
std::string Shown(const SettingsText &t, const char *group) {
  std::string out;
  for (const auto &e : t.Entries(group)) out += e.name + "=" + e.value + ";";
  return out;
}

TEST(SettingsText, ReadsEntriesOfAGroupAsTheParserSeesThem) {
  struct Case {
    const char *name;
    // A std::string rather than a char pointer, because one case holds a NUL byte. That case
    // passes its length by hand, 11 + 5 + 1 + 7 + 8 = 32 bytes; change its text and the count must
    // change too, or the text is cut short or read past its end.
    std::string text;
    std::string settings;
  };
  // A ';' starts a comment only after a blank: "COM = 3 ; adapter" reads as 3, while "A=x;y" keeps
  // the whole "x;y".
  const Case cases[] = {
      {"plain", "[Settings]\nCOM=3\nCHRTT=10\n", "COM=3;CHRTT=10;"},
      {"blanks, colon, inline comment", "[Settings]\n  COM = 3 ; adapter\nHIST:1\n", "COM=3;HIST=1;"},
      {"';' without a blank before it is text", "[Settings]\nA=x;y\n", "A=x;y;"},
      {"comments and other groups", "# c\n; c\n[Ports]\n5=/dev/x\n[Settings]\nCOM=1\n[Later]\nB=2\n",
       "COM=1;"},
      {"group names ignore case", "[settings]\nCOM=1\n[SETTINGS]\nLOGTF=0\n", "COM=1;LOGTF=0;"},
      {"CR LF line ends and a byte order mark", "\xEF\xBB\xBF[Settings]\r\nCOM=2\r\n", "COM=2;"},
      {"a last line without line end", "[Settings]\nCOM=2", "COM=2;"},
      {"a line with a blank in front is an entry of its own", "[Settings]\nCOM=2\n  HIST=1\n",
       "COM=2;HIST=1;"},
      {"a line that is no entry is skipped", "[Settings]\njunk\nCOM=2\n[broken\nHIST=1\n", "COM=2;HIST=1;"},
      {"a NUL byte ends what the parser sees of its line",
       std::string("[Settings]\nCOM=2\0HIST=1\nINTRO=0\n", 32), "COM=2;INTRO=0;"},
      {"a name may come twice", "[Settings]\nCOM=2\nCOM=3\n", "COM=2;COM=3;"},
      {"a long line stays one line", "[Settings]\nA=" + std::string(5000, 'x') + "\nB=1\n",
       "A=" + std::string(5000, 'x') + ";B=1;"},
      {"entries before any group belong to none", "COM=1\n[Settings]\n", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(SettingsText(c.text), "Settings"), c.settings);
  }
}

TEST(SettingsText, SetChangesOneLineAndKeepsEverythingElse) {
  struct Case {
    const char *name;
    std::string before, group, entry, value, after;
  };
  // An existing line gets only its value replaced, so "com" finds "  COM = 12 ; the adapter" and
  // leaves its spelling and spacing alone. A new line takes the file's own line ends, and a last
  // line without one is ended first, so that "1=/dev/a" and the new group don't run together.
  const Case cases[] = {
      {"into an empty file", "", "Settings", "COM", "3", "[Settings]\nCOM=3\n"},
      {"a value in place, spacing and inline comment kept",
       "# mine\n[Settings]\n  COM = 12 ; the adapter\nHIST=1\n", "Settings", "com", "3",
       "# mine\n[Settings]\n  COM = 3 ; the adapter\nHIST=1\n"},
      {"an empty value before a comment", "[Settings]\nCOM= ;c\n", "Settings", "COM", "4",
       "[Settings]\nCOM=4 ;c\n"},
      {"a new entry after the group's last one, before the next group",
       "[Settings]\nCOM=1\n\n[Ports]\n5=/dev/x\n", "Settings", "HIST", "0",
       "[Settings]\nCOM=1\nHIST=0\n\n[Ports]\n5=/dev/x\n"},
      {"a new group at the end, after a blank line", "# only a comment\n[Ports]\n1=/dev/a", "Settings", "COM",
       "1", "# only a comment\n[Ports]\n1=/dev/a\n\n[Settings]\nCOM=1\n"},
      {"later duplicates go", "[Settings]\nCOM=1\nHIST=1\nCOM=2\n", "Settings", "COM", "5",
       "[Settings]\nCOM=5\nHIST=1\n"},
      {"CR LF files stay CR LF", "[Settings]\r\nCOM=1\r\n", "Settings", "HIST", "1",
       "[Settings]\r\nCOM=1\r\nHIST=1\r\n"},
      {"a path as value, into a group with no entry yet", "[Ports] ; adapters\n[Other]\n", "Ports", "5",
       "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
       "[Ports] ; adapters\n5=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0\n[Other]\n"},
      {"the text after a NUL byte of a changed line goes", std::string("[Settings]\nCOM=2\0x\nB=1\n", 23),
       "Settings", "COM", "7", "[Settings]\nCOM=7\nB=1\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SettingsText t(c.before);
    // ASSERT leaves the whole test at the first refusal, so the cases after it don't run.
    ASSERT_TRUE(t.Set(c.group, c.entry, c.value));
    EXPECT_EQ(t.Text(), c.after);
    // What was written reads back.
    const auto entries = t.Entries(c.group);
    // Names are compared without case because the file keeps its own spelling. A leftover
    // duplicate with another value would not be counted here; the comparison of the full text
    // catches that.
    int found = 0;
    for (const auto &e : entries)
      if (strcasecmp(e.name.c_str(), c.entry.c_str()) == 0 && e.value == c.value) ++found;
    EXPECT_EQ(found, 1);
  }
}

TEST(SettingsText, RefusesWhatWouldNotReadBackTheSame) {
  // Every refused call below works on this one object, so the comparison at the end shows that
  // none of them left a trace.
  SettingsText t("[Settings]\nCOM=1\n");
  // Blanks around a value are dropped on reading, " ;" would begin a comment, and a line end would
  // split the entry.
  for (const char *value : {"a\nb", " lead", "trail ", "x ;y", "a\rb"})
    EXPECT_FALSE(t.Set("Settings", "COM", value)) << value;
  // The explicit length keeps the NUL byte; without it the name would be plain "A".
  EXPECT_FALSE(t.Set("Settings", std::string("A\0B", 3), "1"));
  // Written out, "a=b" with value 1 would be the line "a=b=1", which has its first '=' after "a"
  // and so names another entry.
  for (const char *name : {"", "a=b", "a:b", "#x", ";x", "[x", " x", "a ;b"})
    EXPECT_FALSE(t.Set("Settings", name, "1")) << name;
  EXPECT_FALSE(t.Set("Sett]ings", "COM", "1"));
  EXPECT_EQ(t.Text(), "[Settings]\nCOM=1\n");
}

TEST(StoredNumber, OnlyWholeDecimalNumbersOfThirtyTwoBitsRead) {
  struct Case {
    const char *text;
    bool reads;
    unsigned int value;
  };
  // 4294967295 is 2^32 - 1, the largest value that fits; one more would wrap to 0 in 32 bits. The
  // twenty nines exceed 64 bits as well, so a wider sum alone would not catch them.
  const Case cases[] = {
      {"0", true, 0},           {"259", true, 259},
      {"007", true, 7},         {"4294967295", true, 4294967295u},
      {"4294967296", false, 0}, {"-1", false, 0},
      {"+1", false, 0},         {"0x10", false, 0},
      {"1.5", false, 0},        {"1e3", false, 0},
      {"", false, 0},           {"yes", false, 0},
      {"12 ", false, 0},        {"99999999999999999999", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // No case has this value, so it shows that a failed parse leaves the caller's variable
    // untouched instead of setting it to 0.
    unsigned int v = 12345;
    EXPECT_EQ(ParseStoredNumber(c.text, &v), c.reads);
    EXPECT_EQ(v, c.reads ? c.value : 12345u);
  }
  // The largest value would come out as "-1" if it were printed as signed.
  EXPECT_EQ(StoredNumberText(4294967295u), "4294967295");
  EXPECT_EQ(StoredNumberText(0), "0");
}

}  // namespace
