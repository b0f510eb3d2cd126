// The event log: entry bytes, lights, cap, blinking and concurrent callers.
#include <cstring>
#include <ostream>
#include <thread>

#include "history_fixture.h"

using namespace histtest;

namespace {

// One LogEvent call and the label it must leave in the list. The fields level, text and code are
// passed on as they stand.
struct EntryCase {
  int level;
  const char *text;
  int code;
  const char *expected;  // after the stamp
};
// Names the case in test lists by its values, not by its bytes.
void PrintTo(const EntryCase &c, std::ostream *os) {
  *os << "level " << c.level << ", code " << c.code << ", \"" << c.text << '"';
}

class EntryBytes : public HistoryTest, public ::testing::WithParamInterface<EntryCase> {};

// Runs once for each EntryCase below. The exact comparison covers the whole label, so a stray
// separator or a missing colour prefix fails it too.
TEST_P(EntryBytes, StampColourWordTextCode) {
  const EntryCase &c = GetParam();
  LogEvent(c.level, c.text, c.code, 0);
  auto labels = Labels();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0], kStamp + c.expected);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(historyEntryCount.load(), 1u);
}

// The code follows the text directly, as uppercase hexadecimal without padding: "x" with 255 ends
// in "xFF", and -1 shows as its 32-bit pattern FFFFFFFF. A code of 0 adds no digits. LOG_CLEAR
// with a text does make an entry, under the word STAT.
INSTANTIATE_TEST_SUITE_P(
    Levels, EntryBytes,
    ::testing::Values(EntryCase{LOG_DONE, "x", 255, "\033fg00FF00DONE: xFF"},
                      EntryCase{LOG_INFO, "Port: COM2", 0, "\033fgFFFFFFINFO: Port: COM2"},
                      EntryCase{LOG_WARN, "careful", 0, "\033fgFFFF00WARN: careful"},
                      EntryCase{LOG_ERROR, "Serial error ", -1, "\033fgFF0000ERR : Serial error FFFFFFFF"},
                      EntryCase{LOG_STATUS, "Program started!", 0, "\033fgFFFFFFSTAT: Program started!"},
                      EntryCase{LOG_CLEAR, "cleared", 0x1A, "\033fgFFFFFFSTAT: cleared1A"},
                      EntryCase{LOG_INFO, "", 0, "\033fgFFFFFFINFO: "}));

// Month and day lose their leading zeros, while the hour keeps its own: 09:05 stays 09:05. When
// the clock function returns false the entry begins at the colour prefix, with no blank stamp
// before it.
TEST_F(HistoryTest, StampHasNoLeadingZerosInMonthAndDayAndGoesWithoutClock) {
  UseFixedClock(MakeTime(2026, 10, 15, 9, 5));
  LogEvent(LOG_STATUS, "a", 0, 0);
  UseFixedClock(MakeTime(2026, 3, 1, 23, 59));
  LogEvent(LOG_STATUS, "b", 0, 0);
  SetHistoryClock([](std::tm *) { return false; });
  LogEvent(LOG_STATUS, "c", 0, 0);
  auto labels = Labels();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0], "10/15 09:05 \033fgFFFFFFSTAT: a");
  EXPECT_EQ(labels[1], "3/1 23:59 \033fgFFFFFFSTAT: b");
  EXPECT_EQ(labels[2], "\033fgFFFFFFSTAT: c");
}

TEST_F(HistoryTest, LongTextIsCutAtTheEntrySize) {
  std::string text(500, 'q');
  LogEvent(LOG_ERROR, text.c_str(), 0xABC, 0);
  auto labels = Labels();
  ASSERT_EQ(labels.size(), 1u);
  ASSERT_EQ(labels[0].size(), static_cast<size_t>(HISTORY_ENTRY_SIZE - 1));
  // The 15 characters after the stamp are the escape character, "fg", six colour digits and the
  // six characters of "ERR : ".
  EXPECT_EQ(labels[0].substr(0, kStamp.size() + 15), kStamp + "\033fgFF0000ERR : ");
  // The cut takes the end of the entry, so the code ABC is lost along with the rest of the text.
  EXPECT_EQ(labels[0].back(), 'q');

  // The pure formatter never writes past its buffer: guard bytes stay.
  char buf[HISTORY_ENTRY_SIZE + 8];
  // The fill differs from both 'q' and the terminator, so a write beyond the entry size shows up
  // in the eight guard bytes.
  std::memset(buf, 0x5A, sizeof buf);
  std::tm t = MakeTime(2026, 12, 31, 23, 59);
  size_t n = FormatHistoryEntry(buf, LOG_DONE, text.c_str(), -1, &t);
  EXPECT_EQ(n, static_cast<size_t>(HISTORY_ENTRY_SIZE - 1));
  EXPECT_EQ(buf[HISTORY_ENTRY_SIZE - 1], '\0');
  for (size_t i = HISTORY_ENTRY_SIZE; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0x5A);
}

// Each step: an event, then the lights DONE INFO WARN ERR.
TEST_F(HistoryTest, LightsFollowTheLevels) {
  // The steps build on one another, so their order matters. DONE puts out ERR and ERROR puts out
  // DONE, while INFO and WARN stay lit: 1110 becomes 0111 on an error and 1110 again on the next
  // DONE. STATUS changes no light.
  struct Step {
    int level;
    const char *lights;
  } steps[] = {
      {LOG_DONE, "1000"},  {LOG_ERROR, "0001"},  {LOG_DONE, "1000"}, {LOG_INFO, "1100"},  {LOG_WARN, "1110"},
      {LOG_ERROR, "0111"}, {LOG_STATUS, "0111"}, {LOG_DONE, "1110"}, {LOG_CLEAR, "0000"},
  };
  EXPECT_EQ(Lights(), "0000");
  for (const Step &s : steps) {
    LogEvent(s.level, s.level == LOG_CLEAR ? "" : "e", 0, 0);
    EXPECT_EQ(Lights(), s.lights) << "after level " << s.level;
  }
  EXPECT_EQ(Labels().size(), 8u);  // the empty LOG_CLEAR added nothing
}

TEST_F(HistoryTest, ClearWithEmptyTextAddsNothingButPutsOutLightsAndBlinking) {
  LogEvent(LOG_WARN, "w", 0, 1);
  LogEvent(LOG_INFO, "i", 0, 1);
  // Moves the selection off the newest entry, so that index 1 at the end proves the clear selected
  // the last entry again.
  SetCtrlIndex(Panel(), HISTPANEL_LIST, 0);
  ASSERT_EQ(blinkLevels.load(), (1u << LOG_WARN) | (1u << LOG_INFO));
  LogEvent(LOG_CLEAR, "", 0, 1);
  EXPECT_EQ(Labels().size(), 2u);
  EXPECT_EQ(Lights(), "0000");
  EXPECT_EQ(blinkLevels.load(), 0u);
  EXPECT_EQ(Selected(), 1);
}

TEST_F(HistoryTest, UnknownLevelAddsNothingAndChangesNoLight) {
  LogEvent(LOG_WARN, "w", 0, 0);
  // Levels 0, 7 and 15 fit the mask; -3, 16, 31 and 1000 must not be shifted into it.
  for (int level : {0, 7, -3, 15, 16, 31, 1000}) LogEvent(level, "odd", 0, 1);
  EXPECT_EQ(Labels().size(), 1u);
  EXPECT_EQ(Lights(), "0010");
  // Bits inside the 16-bit mask are latched (they have no light); others are ignored.
  EXPECT_EQ(blinkLevels.load(), (1u << 0) | (1u << 7) | (1u << 15));
}

// Entries e0 to e1000 fill the list; the next one pushes out e0, leaving e1 first and the newest
// at index 1000.
TEST_F(HistoryTest, CapSettlesAt1001WithTheNewestSelected) {
  for (int i = 0; i < 1001; ++i) LogEvent(LOG_STATUS, ("e" + std::to_string(i)).c_str(), 0, 0);
  ASSERT_EQ(historyEntryCount.load(), 1001u);
  LogEvent(LOG_ERROR, "newest", 0, 0);
  auto labels = Labels();
  ASSERT_EQ(labels.size(), 1001u);
  EXPECT_EQ(historyEntryCount.load(), 1001u);
  EXPECT_EQ(labels.front(), kStamp + "\033fgFFFFFFSTAT: e1");
  EXPECT_EQ(labels.back(), kStamp + "\033fgFF0000ERR : newest");
  EXPECT_EQ(Selected(), 1000);
}

TEST_F(HistoryTest, BlinkTimerTogglesLatchedLightsOnly) {
  LogEvent(LOG_DONE, "d", 0, 1);
  LogEvent(LOG_WARN, "w", 0, 0);
  LogEvent(LOG_STATUS, "s", 0, 1);  // bit 5: no light
  ASSERT_EQ(Lights(), "1010");
  // DONE was logged with the blink flag and WARN without it, so a tick turns 1010 into 0010. The
  // commit event that follows must not count as a tick.
  StatusCenterTimer(Panel(), HISTPANEL_BLINK_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
  EXPECT_EQ(Lights(), "0010");
  StatusCenterTimer(Panel(), HISTPANEL_BLINK_TIMER, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(Lights(), "0010");
  StatusCenterTimer(Panel(), HISTPANEL_BLINK_TIMER, EVENT_TIMER_TICK, nullptr, 0, 0);
  EXPECT_EQ(Lights(), "1010");
}

// The monitoring worker records serial errors while the user-interface thread
// records its own events: the cap, the list and the count stay one.
TEST_F(HistoryTest, ConcurrentCallersKeepCountCapAndOrder) {
  // Two threads make 3000 events, so old entries are being dropped while both are still writing.
  constexpr int kPerThread = 1500;
  auto writer = [](char tag) {
    for (int i = 0; i < kPerThread; ++i) {
      std::string t = std::string(1, tag) + std::to_string(i);
      LogEvent(tag == 'a' ? LOG_ERROR : LOG_STATUS, t.c_str(), 0, 0);
    }
  };
  std::thread worker(writer, 'b');
  writer('a');
  worker.join();

  auto labels = Labels();
  EXPECT_EQ(labels.size(), 1001u);
  EXPECT_EQ(historyEntryCount.load(), 1001u);
  // Every entry is whole, and each thread's entries keep their order.
  int last[2] = {-1, -1};
  for (const std::string &l : labels) {
    ASSERT_EQ(l.compare(0, kStamp.size(), kStamp), 0) << l;
    // The colon inside the time is followed by a digit, so the first colon with a space ends the
    // level word. The tag comes next, then the number.
    size_t colon = l.find(": ");
    ASSERT_NE(colon, std::string::npos) << l;
    char tag = l[colon + 2];
    ASSERT_TRUE(tag == 'a' || tag == 'b') << l;
    int n = std::stoi(l.substr(colon + 3));
    // Gaps are allowed, but a repeated or reordered number is not. Starting from -1 lets number 0
    // pass.
    EXPECT_GT(n, last[tag - 'a']);
    last[tag - 'a'] = n;
  }
  EXPECT_EQ(Selected(), 1000);
}

}  // namespace
