// The command line as an MQTT station, against a real mosquitto of the
// test's own: each poll's reading arrives as one JSON object, the state is
// retained, "offline" comes as the last will of a killed run, publishing
// comes back with a restarted broker while the polls keep their grid, and a
// broker that is not there changes nothing about monitoring.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/child_program.h"
#include "publish/mqtt_settings.h"
#include "runtime/system/numbers.h"
#include "support/config_home.h"
#include "support/temp_dir.h"
#include "test_broker.h"

namespace {

using testing_support::ChildProgram;
using testing_support::ChildResult;
using testing_support::Subscriber;
using testing_support::TestBroker;

struct Row {
  double seconds = 0, sv = 0, pv = 0;
};

// The CSV rows of --log (after its header).
std::vector<Row> Rows(const std::string &out) {
  std::vector<Row> rows;
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
    if (f.size() < 5) continue;
    Row row{};
    // The file's numbers have a point whatever the locale.
    if (!ParseNumber(f[1], &row.seconds) || !ParseNumber(f[2], &row.sv) || !ParseNumber(f[3], &row.pv)) {
      ADD_FAILURE() << "not a row of numbers: " << line;
      continue;
    }
    rows.push_back(row);
  }
  return rows;
}

// No poll of a one-second grid was skipped or late by a whole start: the
// gaps between the rows' seconds are about 1 (sanity, not a timing test).
void ExpectOnTheGrid(const std::vector<Row> &rows) {
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_LT(rows[i].seconds - rows[i - 1].seconds, 1.5) << "row " << i;
}

class MqttStation : public ::testing::Test {
 protected:
  void SetUp() override { config_.SeedCompleteStore(); }
  std::string Prefix() const { return DefaultTopicPrefix(1); }
  std::vector<std::string> LogArgs(const std::string &url, const std::string &count = "") const {
    std::vector<std::string> a{"--log", "--simulate", "--mqtt", url};
    if (!count.empty()) a.insert(a.end(), {"--count", count});
    return a;
  }
  testing_support::ConfigHome config_;
  testing_support::TempDir work_{"tr-mqtt-station"};
};

TEST_F(MqttStation, EachPollArrivesAsOneJsonReadingAndTheStateIsRetained) {
  TestBroker broker;
  Subscriber sub(broker.Port(), "tr5120/#");
  // The subscriber is there before the run's first reading.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ChildProgram run(LogArgs(broker.Url(), "5"), work_.Path());
  // While it runs, a newcomer is told the state at once: it is retained.
  ASSERT_TRUE(sub.WaitFor([&](auto &) { return sub.Payloads(Prefix() + "/reading").size() >= 2; }));
  {
    Subscriber late(broker.Port(), Prefix() + "/state", {"-C", "1"});
    ASSERT_TRUE(late.WaitFor([](auto &l) { return !l.empty(); }));
    EXPECT_EQ(late.Lines().front(), Prefix() + "/state monitoring");
  }
  const ChildResult r = run.Finish();
  ASSERT_TRUE(r.exited);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(sub.WaitFor([&](auto &) {
    const auto states = sub.Payloads(Prefix() + "/state");
    return !states.empty() && states.back() == "offline";
  })) << r.err;

  const std::vector<Row> rows = Rows(r.out);
  const std::vector<std::string> readings = sub.Payloads(Prefix() + "/reading");
  ASSERT_EQ(rows.size(), 5u) << r.out;
  ASSERT_EQ(readings.size(), rows.size());
  const std::regex isoMillis(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(readings[i]);
    const auto j = nlohmann::json::parse(readings[i]);
    EXPECT_TRUE(std::regex_match(j.at("time").get<std::string>(), isoMillis));
    EXPECT_DOUBLE_EQ(j.at("sv").get<double>(), rows[i].sv);
    EXPECT_DOUBLE_EQ(j.at("pv").get<double>(), rows[i].pv);
    EXPECT_EQ(j.at("unit"), "C");
    EXPECT_EQ(j.at("decimals"), 1);
    EXPECT_EQ(j.at("status"), "monitoring");
  }
  // After the end the state that stays is "offline".
  Subscriber after(broker.Port(), Prefix() + "/state", {"-C", "1"});
  ASSERT_TRUE(after.WaitFor([](auto &l) { return !l.empty(); }));
  EXPECT_EQ(after.Lines().front(), Prefix() + "/state offline");
}

TEST_F(MqttStation, AKilledRunLeavesOfflineAsItsLastWill) {
  TestBroker broker;
  Subscriber sub(broker.Port(), Prefix() + "/state");
  ChildProgram run(LogArgs(broker.Url()), work_.Path());
  ASSERT_TRUE(sub.WaitFor([&](auto &) {
    const auto s = sub.Payloads(Prefix() + "/state");
    return !s.empty() && s.back() == "monitoring";
  }));
  run.Signal(SIGKILL);
  ASSERT_TRUE(sub.WaitFor([&](auto &) {
    const auto s = sub.Payloads(Prefix() + "/state");
    return !s.empty() && s.back() == "offline";
  })) << "state messages: " << sub.Lines().size();
}

TEST_F(MqttStation, PublishingComesBackWithTheBrokerAndThePollsKeepTheirGrid) {
  TestBroker broker;
  ChildProgram run(LogArgs(broker.Url()), work_.Path());
  {
    Subscriber sub(broker.Port(), Prefix() + "/reading");
    ASSERT_TRUE(sub.WaitFor([&](auto &l) { return l.size() >= 2; }));
  }
  broker.Stop();
  // The broker stays away for a few polls (not a timing under test: the
  // polls' own times below tell whether they kept their grid meanwhile).
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  ASSERT_TRUE(broker.Start());
  {
    // Retained again on the new broker (it kept nothing), then readings.
    Subscriber sub(broker.Port(), Prefix() + "/#");
    ASSERT_TRUE(sub.WaitFor([&](auto &) {
      return !sub.Payloads(Prefix() + "/state").empty() && sub.Payloads(Prefix() + "/reading").size() >= 2;
    }));
    EXPECT_EQ(sub.Payloads(Prefix() + "/state").front(), "monitoring");
  }
  run.Signal(SIGTERM);
  const ChildResult r = run.Finish();
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("MQTT: not connected to"), std::string::npos) << r.err;
  const std::vector<Row> rows = Rows(r.out);
  // Polls before, during and after the broker's absence.
  ASSERT_GE(rows.size(), 6u);
  ExpectOnTheGrid(rows);
}

TEST_F(MqttStation, NoBrokerLeavesMonitoringAsItIs) {
  const int nobody = testing_support::FreeLocalPort();
  const ChildResult r =
      ChildProgram::Run(LogArgs("mqtt://127.0.0.1:" + std::to_string(nobody), "4"), work_.Path());
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<Row> rows = Rows(r.out);
  EXPECT_EQ(rows.size(), 4u) << r.out;
  ExpectOnTheGrid(rows);
  EXPECT_EQ(r.err.find("MQTT: connected"), std::string::npos) << r.err;
}

// A password file that others may read is refused, and neither the refusal
// nor anything else the run says holds the password.
TEST_F(MqttStation, APasswordFileOthersMayReadIsRefused) {
  const auto file = work_.Path() / "mqtt.pw";
  const std::string password = "s3cret-Pa55";
  const struct {
    mode_t mode;
    bool accepted;
  } cases[] = {{0600, true}, {0400, true}, {0640, false}, {0644, false}, {0604, false}};
  const int nobody = testing_support::FreeLocalPort();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    testing_support::WriteFile(file, password + "\n");
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    config_.WriteSettings(testing_support::ConfigHome::CompleteStore() + "[MQTT]\nUsername=oven\nPasswordFile=" +
                          file.string() + "\n");
    const ChildResult r =
        ChildProgram::Run(LogArgs("mqtt://127.0.0.1:" + std::to_string(nobody), "1"), work_.Path());
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, c.accepted ? 0 : 64) << r.err;
    EXPECT_EQ(r.err.find("may be read by others") != std::string::npos, !c.accepted) << r.err;
    EXPECT_EQ(r.err.find(password), std::string::npos);
    EXPECT_EQ(r.out.find(password), std::string::npos);
  }
}

}  // namespace
