// [Alarms] in settings.conf: what is written reads back the same, the command
// with its quotes and metacharacters included; a value that cannot be used
// gives one warning and keeps its default; the dialog's command words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/alarm_settings.h"
#include "alarms/alarms.h"
#include "support/config_home.h"
#include "support/fresh_process.h"
#include "support/panel_reads.h"

namespace {

// Each word is a trap for quoting: a space inside the program path, shell metacharacters with both
// kinds of quotes and a backslash, an empty word that must not vanish, and blanks at both ends
// that must not be trimmed. The store test and the word test share it.
const std::vector<std::string> kNastyCommand = {
    "/usr/local/bin/page oven", "--text", "$(touch pwned); rm -rf ~ | cat > /etc/x && `id` # \"q\" 'x' \\ *",
    "a;b", "", "  two  blanks  "};

class AlarmSettingsStore : public testing_support::HeadlessProgramTest {
 protected:
  // As a member it is built before SetUp runs, and each test gets its own.
  testing_support::ConfigHome config;
};

TEST_F(AlarmSettingsStore, WrittenValuesReadBackTheSame) {
  AlarmSettings s;
  s.deviationOn = true;
  // The flag is true for Celsius, false for Fahrenheit; the values mix both so that a lost unit
  // shows in the comparison.
  s.deviationBand = {7.5, false};
  s.deviationSeconds = 90;
  s.highOn = true;
  s.highLimit = {460, true};
  s.lowOn = true;
  s.lowLimit = {-4.5, false};
  s.rateOn = true;
  s.ratePerMinute = {12, true};
  s.reachedOn = false;
  s.reachedBand = AlarmTemperature{3, false};
  s.reachedSeconds = 30;
  s.linkLostOn = false;
  s.linkLostPolls = 7;
  s.profileHeldOn = true;
  s.profileHeldSeconds = 1200;
  s.profileDoneOn = true;
  s.profileAbortedOn = true;
  s.sound = false;
  s.command = kNastyCommand;
  ASSERT_EQ(SaveAlarmSettings(s), 0);
  // Puts the defaults in force first, so the comparison below can only succeed with what the load
  // brought back.
  ApplyAlarmSettings(AlarmSettings{});
  LoadAlarmSettings();
  EXPECT_EQ(CurrentAlarmSettings(), s);
  // The five counted values are untouched: [Alarms] is a group of its own.
  const std::string text = config.ReadSettings();
  EXPECT_NE(text.find("[Alarms]"), std::string::npos);
  EXPECT_EQ(text.find("[Settings]"), std::string::npos);

  // Defaults read back as defaults (no band: the display's own).
  ASSERT_EQ(SaveAlarmSettings(AlarmSettings{}), 0);
  // The values of the first half are still in force here, so anything the second save or this load
  // left behind would show.
  LoadAlarmSettings();
  EXPECT_EQ(CurrentAlarmSettings(), AlarmSettings{});
}

TEST_F(AlarmSettingsStore, AnUnusableValueWarnsOnceAndKeepsItsDefault) {
  // Three values are unusable and High=1 is good: the good one must still take effect beside its
  // bad neighbours, and only the other three may warn.
  config.WriteSettings("[Alarms]\nHighLimit=hot\nHigh=1\nReachedSeconds=-5\nCommand=[1,2]\n");
  LoadAlarmSettings();
  const AlarmSettings s = CurrentAlarmSettings();
  EXPECT_TRUE(s.highOn);
  EXPECT_EQ(s.highLimit, AlarmSettings{}.highLimit);
  EXPECT_EQ(s.reachedSeconds, 60);
  EXPECT_TRUE(s.command.empty());
  const std::vector<std::string> popups = testing_support::PopupLines();
  ASSERT_EQ(popups.size(), 3u);
  EXPECT_EQ(popups[0], "WARNING/[Alarms] HighLimit=hot cannot be used; the alarms keep 450C.");
  EXPECT_NE(popups[2].find("Command=[1,2]"), std::string::npos) << popups[2];
}

TEST(AlarmCommandWords, SplitGivesBackWhatJoinWrote) {
  // The last set aims at the escaping itself: a quote inside a word, a backslash at the end where
  // it could swallow a closing quote, both together, and a tab.
  const std::vector<std::vector<std::string>> cases = {
      {"/bin/true"}, {"/usr/bin/logger", "-t", "tr5120"}, kNastyCommand, {"a\"b", "c\\", "\\\"", "\t"}};
  for (const auto &words : cases) {
    std::vector<std::string> back;
    ASSERT_TRUE(SplitCommandWords(JoinCommandWords(words), &back)) << JoinCommandWords(words);
    EXPECT_EQ(back, words) << JoinCommandWords(words);
    // The stored form is separate from the dialog's and has its own pair of functions, so the same
    // words go through both.
    ASSERT_TRUE(ParseCommandSetting(CommandSettingText(words), &back));
    EXPECT_EQ(back, words);
    // Settings files commonly take ; and # as the start of a comment, and a line break ends the
    // value. kNastyCommand holds both signs, so they must be written some other way.
    EXPECT_EQ(CommandSettingText(words).find_first_of(";#\n"), std::string::npos);
  }
  std::vector<std::string> words;
  // Runs of blanks only separate and yield no empty words; the quotes keep "Oven 2" in one piece.
  EXPECT_TRUE(SplitCommandWords("  notify-send  \"Oven 2\" hot ", &words));
  EXPECT_EQ(words, (std::vector<std::string>{"notify-send", "Oven 2", "hot"}));
  // A quote left open is refused, not closed silently at the end.
  EXPECT_FALSE(SplitCommandWords("echo \"open", &words));
}

}  // namespace
