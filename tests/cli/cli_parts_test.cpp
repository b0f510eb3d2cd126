// The pieces of the command-line modes, in-process: the --set value's text,
// what --read prints, the options of the modes, and the identity reads
// without the desktop's banner wait.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/program_options.h"
#include "cli/reading_format.h"
#include "controller/acquisition.h"
#include "controller/serial_line.h"
#include "runtime/headless/headless.h"
#include "setpoint/temperature_text.h"
#include "support/config_home.h"
#include "support/fresh_process.h"
#include "support/simulated_port.h"

namespace {

TEST(TemperatureText, NumbersWithAPointAndAnOptionalUnit) {
  struct Case {
    const char *text;
    bool ok;
    double value;
    int unit;
  } cases[] = {
      {"150", true, 150, TEMPERATURE_UNIT_NONE},
      {"150.5", true, 150.5, TEMPERATURE_UNIT_NONE},
      {"150C", true, 150, TEMPERATURE_UNIT_CELSIUS},
      {"302F", true, 302, TEMPERATURE_UNIT_FAHRENHEIT},
      {"45.5c", true, 45.5, TEMPERATURE_UNIT_CELSIUS},
      {"77f", true, 77, TEMPERATURE_UNIT_FAHRENHEIT},
      {"150\xC2\xB0"
       "C",
       true, 150, TEMPERATURE_UNIT_CELSIUS},
      {"-4", true, -4, TEMPERATURE_UNIT_NONE},  // a number: the range refuses it
      {"", false, 0, 0},
      {"C", false, 0, 0},
      {"150,5", false, 0, 0},  // a comma is no decimal point here, whatever the locale
      {" 150", false, 0, 0},
      {"150 C", false, 0, 0},
      {"+150", false, 0, 0},
      {"150K", false, 0, 0},
      {"150CF", false, 0, 0},
      {"1e2", false, 0, 0},
      {"inf", false, 0, 0},
      {"nan", false, 0, 0},
      {"0x96", false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TemperatureText t;
    t.value = -99;
    EXPECT_EQ(ParseTemperatureText(c.text, &t), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(t.value, c.value);
      EXPECT_EQ(t.unit, c.unit);
    } else {
      EXPECT_EQ(t.value, -99);  // untouched
    }
  }
}

ControllerReading Reading(float sv, float pv, unsigned char celsius, int oneDecimal) {
  ControllerReading r;
  r.setValueCelsius = sv;
  r.processValueCelsius = pv;
  r.celsius = celsius;
  r.oneDecimal = oneDecimal;
  std::strcpy(r.identity.type, "TR5120A");
  std::strcpy(r.identity.status, "OK");
  std::strcpy(r.identity.detail, "K-TC01");
  return r;
}

TEST(ReadingFormat, ValuesInTheDisplayUnitRoundedToItsPrecision) {
  // 87.5 °C is 189.5 °F: 1.8 * 87.5 + 32 in double is not exactly that.
  EXPECT_EQ(ReadingJson(Reading(150.0f, 87.5f, 0, 1)),
            R"({"sv":302.0,"pv":189.5,"unit":"F","decimals":1,"type":"TR5120A","status":"OK",)"
            R"("detail":"K-TC01"})"
            "\n");
  const nlohmann::json whole = nlohmann::json::parse(ReadingJson(Reading(99.94f, 25.4f, 1, 0)));
  EXPECT_EQ(whole["sv"].get<double>(), 100.0);
  EXPECT_EQ(whole["pv"].get<double>(), 25.0);
  EXPECT_EQ(whole["decimals"], 0);
  EXPECT_EQ(ReadingText(Reading(450.0f, 7.5f, 1, 1)),
            "Set value:     450.0 \xC2\xB0"
            "C\nProcess value:   7.5 \xC2\xB0"
            "C\nType:          TR5120A\n"
            "Status:        OK\nType detail:   K-TC01\n");
}

// A short reply leaves the carriage return and 0xFF fill in the identity:
// the terminal gets no control byte, and the JSON stays valid UTF-8.
TEST(ReadingFormat, BytesOfAShortReplyBecomeQuestionMarks) {
  ControllerReading r = Reading(25.0f, 25.0f, 1, 1);
  std::strcpy(r.identity.type, "TR\r\xFF\xFF\xFF\xFF");
  EXPECT_EQ(PrintableText(r.identity.type), "TR?????");
  EXPECT_NE(ReadingText(r).find("Type:          TR?????\n"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(ReadingJson(r))["type"], "TR?????");
}

struct Parsed {
  int status;
  ProgramOptions options;
};

Parsed Parse(std::vector<std::string> args) {
  std::string program = "tr5120-programmer";
  std::vector<char *> argv{program.data()};
  for (auto &a : args) argv.push_back(a.data());
  FILE *sink = std::fopen("/dev/null", "w");
  Parsed p;
  p.status = ParseProgramOptions(static_cast<int>(argv.size()), argv.data(), sink, sink);
  std::fclose(sink);
  p.options = programOptions;
  return p;
}

TEST(ModeOptions, EachModeTakesItsValues) {
  testing_support::ConfigHome config;
  Parsed read = Parse({"--read", "--json", "--com", "3", "--simulate"});
  EXPECT_EQ(read.status, -1);
  EXPECT_EQ(read.options.mode, MODE_READ);
  EXPECT_TRUE(read.options.json);
  EXPECT_EQ(read.options.comPort, 3);
  EXPECT_TRUE(read.options.simulate);

  Parsed set = Parse({"--set", "302F"});
  EXPECT_EQ(set.options.mode, MODE_SET);
  EXPECT_DOUBLE_EQ(set.options.setValue.value, 302);
  EXPECT_EQ(set.options.setValue.unit, TEMPERATURE_UNIT_FAHRENHEIT);

  Parsed log = Parse({"--log", "--interval", "2.5", "--count", "10", "-platform", "offscreen"});
  EXPECT_EQ(log.status, -1);
  EXPECT_EQ(log.options.mode, MODE_LOG);
  EXPECT_DOUBLE_EQ(log.options.logInterval, 2.5);
  EXPECT_EQ(log.options.logCount, 10);
  Parsed endless = Parse({"--log"});
  EXPECT_DOUBLE_EQ(endless.options.logInterval, 1.0);
  EXPECT_EQ(endless.options.logCount, 0);

  EXPECT_EQ(Parse({}).options.mode, MODE_DESKTOP);
  EXPECT_EQ(Parse({"--set-debug-password"}).options.mode, MODE_SET_DEBUG_PASSWORD);
  // The desktop takes no --com (it chooses and stores its port in Settings).
  EXPECT_EQ(Parse({"--com", "3"}).status, 64);
  EXPECT_EQ(Parse({"--set-debug-password", "--read"}).status, 64);
}

class IdentityReads : public testing_support::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    ASSERT_TRUE(sim_.StartOn(4));
    appContext.settings.comPort = 4;
    ASSERT_EQ(OpenControllerPort(4), 0);
  }
  testing_support::SimulatedPort sim_;
};

// The same three reads in the same order either way; only the desktop waits
// 2 s with the banner between status and detail (the clock is virtual: only
// the program's own waits move it).
TEST_F(IdentityReads, TheCommandLineReadsTheSameWithoutTheBannerWait) {
  for (bool banner : {true, false}) {
    SCOPED_TRACE(banner);
    sim_.clearReceivedFrames();
    appContext.controllerType[0] = appContext.controllerTypeDetail[0] = '\0';
    const double before = headless::Now();
    ControllerIdentity id;
    EXPECT_EQ(ReadControllerIdentity(&id, banner), 3);
    const double waited = headless::Now() - before;
    EXPECT_STREQ(id.type, "TR5120A");
    EXPECT_STREQ(id.status, "OK");
    EXPECT_STREQ(id.detail, "K-TC01");
    EXPECT_STREQ(appContext.controllerType, "TR5120A");
    EXPECT_STREQ(appContext.controllerTypeDetail, "K-TC01");
    EXPECT_EQ(sim_.receivedFrames(),
              (std::vector<std::string>{"$0101R01B7\r", "$0101R04C0\r", "$0101R02B8\r"}));
    if (banner)
      EXPECT_GE(waited, 2.0);
    else
      EXPECT_LT(waited, 0.5);
  }
}

}  // namespace
