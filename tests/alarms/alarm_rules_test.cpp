// The alarm rules on a virtual clock: each case is a script of inputs (a
// reading, or a run of readings one a second; a failed poll; monitoring
// ended by a serial error; time passing; the operator's Acknowledge; a
// profile's happenings) with the events each step must give, in order.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "alarms/alarm_event.h"
#include "alarms/alarm_rules.h"
#include "history/histbuf.h"

namespace {

using Clock = std::chrono::system_clock;

struct Step {
  char op;  // r reading, R readings t..t2 one a second, f poll failed, e serial error end, s STOP, t tick,
            // a acknowledge, h held, l released, d done, x aborted
  double t, t2;
  double sv, pv;
  std::string expect;  // "raised:high cleared:deviation", in order; "" for none
  char unit = 'C';     // the display unit of the reading
};

struct Case {
  const char *name;
  std::function<void(AlarmSettings &)> set;
  std::vector<Step> steps;
};

std::string Names(const std::vector<AlarmEvent> &events) {
  std::string s;
  for (const AlarmEvent &e : events) {
    if (!s.empty()) s += ' ';
    s += std::string(AlarmChangeName(e.change)) + ":" + AlarmKindName(e.kind);
  }
  return s;
}

Reading At(double t, double sv, double pv, char unit) {
  Reading r;
  r.time = t;
  r.wallTime = Clock::time_point(std::chrono::seconds(1'800'000'000 + static_cast<long>(t)));
  r.setValue = static_cast<float>(sv);
  r.processValue = static_cast<float>(pv);
  r.celsius = unit == 'C';
  r.run = 1;
  return r;
}

std::vector<AlarmEvent> Do(AlarmRules &rules, const Step &s) {
  const auto wall = Clock::time_point(std::chrono::seconds(1'800'000'000 + static_cast<long>(s.t)));
  switch (s.op) {
    case 'r': return rules.OnReading(At(s.t, s.sv, s.pv, s.unit));
    case 'R': {
      std::vector<AlarmEvent> all;
      for (double t = s.t; t <= s.t2; t += 1) {
        auto got = rules.OnReading(At(t, s.sv, s.pv, s.unit));
        all.insert(all.end(), got.begin(), got.end());
      }
      return all;
    }
    case 'f': return rules.OnPollFailed(s.t, wall);
    case 'e': return rules.OnMonitoringEnded(true, s.t, wall, "Timeout error");
    case 's': return rules.OnMonitoringEnded(false, s.t, wall);
    case 't': return rules.Tick(s.t, wall);
    case 'a': return rules.Acknowledge(s.t, wall);
    case 'h': return rules.OnProfile(ALARM_PROFILE_HELD_NOW, s.t, wall);
    case 'l': return rules.OnProfile(ALARM_PROFILE_RELEASED, s.t, wall);
    case 'd': return rules.OnProfile(ALARM_PROFILE_FINISHED, s.t, wall, "Profile done");
    case 'x': return rules.OnProfile(ALARM_PROFILE_ABORTED_NOW, s.t, wall, "Profile aborted by a signal");
  }
  return {};
}

const Case kCases[] = {
    {"DeviationArmsOnlyOncePvWasInsideAfterASetValueChange",
     [](AlarmSettings &s) {
       s.deviationOn = true;
       s.deviationBand = {5, true};
       s.deviationSeconds = 60;
       s.reachedOn = false;
     },
     {{'R', 0, 300, 150, 25, ""},  // the heat-up: far outside, never armed
      {'r', 301, 0, 150, 148, ""},
      {'R', 302, 361, 150, 140, ""},  // outside for 59 s
      {'r', 362, 0, 150, 140, "raised:deviation"},
      {'r', 363, 0, 150, 149, "cleared:deviation"},
      {'r', 364, 0, 150, 130, ""},
      {'R', 365, 423, 150, 130, ""},
      {'r', 424, 0, 150, 130, "raised:deviation"},
      // A new set value clears it and disarms the rule: the next heat-up is quiet.
      {'r', 425, 0, 200, 130, "cleared:deviation"},
      {'R', 426, 800, 200, 130, ""}}},
    {"HighAndLowLimitsClearOnlyWellInside",
     [](AlarmSettings &s) {
       s.highOn = s.lowOn = true;
       s.highLimit = {300, true};
       s.lowLimit = {86, false};  // 30 °C
       s.reachedOn = false;
     },
     {{'r', 0, 0, 150, 299, ""},
      {'r', 1, 0, 150, 301, "raised:high"},
      {'r', 2, 0, 150, 299.8, ""},
      {'r', 3, 0, 150, 299.4, "cleared:high"},
      {'r', 4, 0, 150, 29.9, "raised:low"},
      {'r', 5, 0, 150, 31, "cleared:low"},
      {'r', 6, 0, 150, 301, "raised:high"},
      // STOP: nothing watches PV any more.
      {'s', 7, 0, 0, 0, "cleared:high"},
      {'t', 1000, 0, 0, 0, ""}}},
    {"RateOverTheLastMinuteBothWays",
     [](AlarmSettings &s) {
       s.rateOn = true;
       s.ratePerMinute = {10, true};
       s.reachedOn = false;
     },
     {{'R', 0, 30, 150, 25, ""},
      {'r', 31, 0, 150, 35, "raised:rate"},  // 10 °C in 31 s
      {'R', 32, 59, 150, 35, ""},
      {'r', 60, 0, 150, 35, "cleared:rate"},  // 10 °C a minute is allowed
      {'R', 61, 130, 150, 35, ""},
      {'r', 131, 0, 150, 20, "raised:rate"}}},
    {"RateOfAFahrenheitSettingIsADifference",
     [](AlarmSettings &s) {
       s.rateOn = true;
       s.ratePerMinute = {18, false};  // 10 °C a minute
       s.reachedOn = false;
     },
     {{'R', 0, 60, 150, 25, ""}, {'r', 61, 0, 150, 36, "raised:rate"}}},
    {"ReachedAfterItsSecondsOnceASetValue",
     [](AlarmSettings &) {},  // out of the box: 2 °C, 60 s
     {{'R', 0, 100, 150, 25, ""},
      {'R', 101, 160, 150, 148.1, ""},
      {'r', 161, 0, 150, 148.1, "raised:reached"},
      {'R', 162, 400, 150, 150, ""},
      {'r', 401, 0, 150, 120, ""},
      {'R', 402, 470, 150, 150, ""},
      {'a', 471, 0, 0, 0, "acknowledged:reached"},
      {'r', 472, 0, 180, 150, ""},
      {'R', 473, 532, 180, 179, ""},
      {'r', 533, 0, 180, 179, "raised:reached"},
      {'r', 534, 0, 200, 179, "cleared:reached"}}},
    {"ReachedBandIsFourFahrenheitWhileTheDisplayShowsFahrenheit",
     [](AlarmSettings &) {},
     {{'R', 0, 59, 150, 147.9, "", 'C'},
      {'r', 60, 0, 150, 147.9, "", 'C'},  // 2.1 °C off: outside 2 °C
      {'R', 61, 120, 150, 147.9, "", 'F'},
      {'r', 121, 0, 150, 147.9, "raised:reached", 'F'}}},  // inside 4 °F
    {"LinkLostAfterItsPollsOrASerialErrorAndBackWithAReading",
     [](AlarmSettings &) {},
     {{'r', 0, 0, 150, 25, ""},
      {'f', 1, 0, 0, 0, ""},
      {'f', 2, 0, 0, 0, ""},
      {'f', 3, 0, 0, 0, "raised:link-lost"},
      {'f', 4, 0, 0, 0, ""},
      {'r', 5, 0, 150, 25, "cleared:link-lost"},
      {'r', 6, 0, 150, 25, ""},
      {'e', 6, 0, 0, 0, "raised:link-lost"},
      {'r', 7, 0, 150, 25, "cleared:link-lost"}}},
    {"ToldAgainEveryFiveMinutesUntilAcknowledged",
     [](AlarmSettings &s) {
       s.highOn = true;
       s.highLimit = {300, true};
     },
     {{'r', 0, 0, 150, 310, "raised:high"},
      {'R', 1, 299, 150, 310, ""},
      {'r', 300, 0, 150, 310, "renotified:high"},
      {'t', 599, 0, 0, 0, ""},
      {'t', 600, 0, 0, 0, "renotified:high"},
      {'a', 601, 0, 0, 0, "acknowledged:high"},
      {'a', 602, 0, 0, 0, ""},
      {'t', 2000, 0, 0, 0, ""},
      {'r', 2001, 0, 150, 290, "cleared:high"}}},
    {"ProfileHeldTooLongDoneAndAborted",
     [](AlarmSettings &s) {
       s.profileHeldOn = s.profileDoneOn = s.profileAbortedOn = true;
       s.profileHeldSeconds = 600;
     },
     {{'h', 0, 0, 0, 0, ""},
      {'t', 599, 0, 0, 0, ""},
      {'t', 600, 0, 0, 0, "raised:profile-held"},
      {'l', 610, 0, 0, 0, "cleared:profile-held"},
      {'h', 620, 0, 0, 0, ""},
      {'t', 1220, 0, 0, 0, "raised:profile-held"},
      {'d', 1300, 0, 0, 0, "cleared:profile-held raised:profile-done"},
      {'t', 1700, 0, 0, 0, ""},  // a notice is not told again
      {'a', 1701, 0, 0, 0, "acknowledged:profile-done"},
      {'x', 1800, 0, 0, 0, "raised:profile-aborted"}}},
    {"OutOfTheBoxOnlyLinkLostAndReached",
     [](AlarmSettings &) {},
     {{'R', 0, 100, 150, 900, ""},
      {'R', 101, 200, 150, 20, ""},
      {'h', 201, 0, 0, 0, ""},
      {'t', 5000, 0, 0, 0, ""},
      {'d', 5001, 0, 0, 0, ""},
      {'f', 5002, 0, 0, 0, ""},
      {'f', 5003, 0, 0, 0, ""},
      {'f', 5004, 0, 0, 0, "raised:link-lost"}}},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class AlarmRulesTable : public ::testing::TestWithParam<Case> {};

TEST_P(AlarmRulesTable, EachStepGivesItsEvents) {
  AlarmSettings settings;
  GetParam().set(settings);
  AlarmRules rules(settings);
  for (const Step &s : GetParam().steps) {
    SCOPED_TRACE(std::string(1, s.op) + " at " + std::to_string(s.t));
    EXPECT_EQ(Names(Do(rules, s)), s.expect);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AlarmRulesTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &p) { return std::string(p.param.name); });

// What an event carries: the level of its kind, its message in the display
// unit, the reading's values.
TEST(AlarmRules, EventsCarryLevelMessageAndValues) {
  AlarmSettings s;
  s.highOn = true;
  s.highLimit = {572, false};  // 300 °C
  AlarmRules rules(s);
  std::vector<AlarmEvent> e = rules.OnReading(At(0, 150, 301.2, 'F'));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].level, LOG_ERROR);
  EXPECT_EQ(e[0].message, "PV above the high limit 572.0 °F: 574.2 °F");
  EXPECT_TRUE(e[0].hasValues);
  EXPECT_FLOAT_EQ(e[0].processValue, 301.2f);
  EXPECT_EQ(AlarmEventText(e[0]), "ALARM: PV above the high limit 572.0 °F: 574.2 °F");

  AlarmRules reached;
  for (int t = 0; t <= 60; ++t) e = reached.OnReading(At(t, 150, 150, 'C'));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].level, LOG_DONE);
  EXPECT_EQ(AlarmEventText(e[0]), "Set point reached");
  EXPECT_EQ(reached.Active().size(), 1u);
}

// The JSON of an event: every field, the time with milliseconds and its
// offset, numbers with a point under a locale that writes a comma.
TEST(AlarmEventJson, FieldsTimeAndNumbersWhateverTheLocale) {
  const char *old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  AlarmEvent e;
  e.kind = ALARM_HIGH;
  e.change = ALARM_RAISED;
  e.level = LOG_ERROR;
  e.message = "PV above the high limit 572.0 °F: 574.2 °F";
  e.wallTime = Clock::time_point(std::chrono::milliseconds(1'800'000'000'125LL));
  e.hasValues = true;
  e.setValue = 150.0f;
  e.processValue = 301.2f;
  e.celsius = 0;
  const std::string text = AlarmEventJson(e);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  const nlohmann::json j = nlohmann::json::parse(text);
  EXPECT_EQ(j["kind"], "high");
  EXPECT_EQ(j["event"], "raised");
  EXPECT_EQ(j["level"], "ERROR");
  EXPECT_EQ(j["message"], e.message);
  EXPECT_EQ(j["unit"], "F");
  EXPECT_NE(text.find("\"sv\":302.0"), std::string::npos) << text;
  EXPECT_NE(text.find("\"pv\":574.2"), std::string::npos) << text;
  const std::string time = j["time"];
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.125[+-]\d\d:\d\d)"))) << time;

  AlarmEvent none;
  none.kind = ALARM_LINK_LOST;
  const nlohmann::json k = nlohmann::json::parse(AlarmEventJson(none));
  EXPECT_TRUE(k["pv"].is_null());
  EXPECT_EQ(k["kind"], "link-lost");
}

}  // namespace
