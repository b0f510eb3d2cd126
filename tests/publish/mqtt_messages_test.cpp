// What a station sends, and the publisher's queue while the broker is away.
#include <gtest/gtest.h>

#include <clocale>
#include <nlohmann/json.hpp>
#include <string>

#include "publish/mqtt_messages.h"
#include "publish/mqtt_settings.h"
#include "publish/publisher.h"
#include "test_broker.h"

namespace {

TEST(MqttMessages, AReadingIsJsonWithAPointWhateverTheLocale) {
  // The tests' German desktop writes numbers with a comma.
  const char *old = std::setlocale(LC_ALL, "de_DE.UTF-8");
  ASSERT_NE(old, nullptr) << "the de_DE.UTF-8 locale is missing (tools/install-deps.sh makes it)";
  const struct {
    float sv, pv;
    unsigned char celsius;
    int oneDecimal;
    unsigned run;
    const char *json;  // without "time"
  } cases[] = {
      {150.0f, 87.5f, 1, 1, 1, R"({"sv":150.0,"pv":87.5,"unit":"C","decimals":1,"status":"monitoring"})"},
      {150.0f, 87.5f, 0, 1, 1, R"({"sv":302.0,"pv":189.5,"unit":"F","decimals":1,"status":"monitoring"})"},
      {25.0f, 25.4f, 1, 0, 0, R"({"sv":25.0,"pv":25.0,"unit":"C","decimals":0,"status":"read"})"},
  };
  for (const auto &c : cases) {
    Reading r;
    r.setValue = c.sv;
    r.processValue = c.pv;
    r.celsius = c.celsius;
    r.oneDecimal = c.oneDecimal;
    r.run = c.run;
    r.wallTime = std::chrono::system_clock::time_point(std::chrono::milliseconds(1781619807046LL));
    auto j = nlohmann::ordered_json::parse(ReadingMessage(r));
    const std::string time = j.at("time");
    EXPECT_EQ(time.substr(19, 4), ".046") << time;
    j.erase("time");
    EXPECT_EQ(j.dump(), c.json);
  }
  std::setlocale(LC_ALL, "C");
}

TEST(MqttSettings, BrokerAddresses) {
  const struct {
    const char *url;
    bool ok, tls;
    const char *host;
    int port;
  } cases[] = {
      {"mqtt://broker.lab:1883", true, false, "broker.lab", 1883},
      {"mqtt://broker.lab", true, false, "broker.lab", 1883},
      {"mqtts://broker.lab", true, true, "broker.lab", 8883},
      {"mqtts://10.0.0.5:9883/", true, true, "10.0.0.5", 9883},
      {"mqtt://[::1]:1884", true, false, "::1", 1884},
      {"mqtt://user:pw@broker.lab:1883", false, false, "", 0},
      {"http://broker.lab", false, false, "", 0},
      {"mqtt://broker.lab:0", false, false, "", 0},
      {"mqtt://broker.lab:70000", false, false, "", 0},
      {"mqtt://:1883", false, false, "", 0},
      {"mqtt://broker.lab:", false, false, "", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.url);
    BrokerAddress a;
    std::string error;
    ASSERT_EQ(ParseBrokerUrl(c.url, &a, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      // The refusal never repeats a password given in the address.
      EXPECT_EQ(error.find("pw@"), std::string::npos);
      continue;
    }
    EXPECT_EQ(a.tls, c.tls);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.port, c.port);
  }
}

// While the broker is away the publisher keeps the newest messages up to its
// limit; when the broker comes, they go, oldest kept first.
TEST(Publisher, KeepsABoundedQueueWhileTheBrokerIsAway) {
  const int port = testing_support::FreeLocalPort();
  MqttConnectionSettings s;
  std::string error;
  ASSERT_TRUE(ParseBrokerUrl("mqtt://127.0.0.1:" + std::to_string(port), &s.address, &error));
  s.topicPrefix = "tr5120/queue-test";
  s.stationName = "queue-test";
  ASSERT_TRUE(StartPublisher(s, PUBLISHED_STATE_MONITORING, &error)) << error;
  const size_t extra = 50;
  for (size_t i = 0; i < kPublisherQueueLimit + extra; ++i) {
    Reading r;
    r.run = 1;
    r.setValue = static_cast<float>(i);  // which reading it was
    PublishReading(r);
  }
  EXPECT_EQ(PublisherQueued(), kPublisherQueueLimit);
  EXPECT_FALSE(PublisherConnected());

  // The broker comes (on the port the publisher keeps trying).
  testing_support::TestBroker broker(port);
  testing_support::Subscriber sub(port, "tr5120/queue-test/reading");
  ASSERT_TRUE(sub.WaitFor([&](auto &) { return PublisherQueued() == 0 && PublisherConnected(); }));
  StopPublisher();
  const auto payloads = sub.Payloads("tr5120/queue-test/reading");
  ASSERT_FALSE(payloads.empty());
  // Whatever the subscriber saw is in order and never one of the dropped.
  double previous = -1;
  for (const auto &p : payloads) {
    const double sv = nlohmann::json::parse(p).at("sv");
    EXPECT_GE(sv, static_cast<double>(extra));
    EXPECT_GT(sv, previous);
    previous = sv;
  }
}

}  // namespace
