// A profile run in the window tells the alarms and the broker what a
// command-line run tells them: its "done" alarm, and where it stands on
// <prefix>/profile (a real mosquitto of the test's own).
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "alarms/alarms.h"
#include "profile_window/profile_window_fixture.h"
#include "publish/publisher.h"
#include "publish/test_broker.h"

namespace profile_window_test {
namespace {

// Runs a short profile to its end and checks two outlets: the alarm events collected in a vector,
// and the payloads a subscriber receives through the broker.
TEST_F(ProfileWindowTest, ARunTellsTheAlarmsAndTheBrokerWhereItStands) {
  // Changes a copy of the current settings, so only the "done" alarm differs.
  AlarmSettings alarms = CurrentAlarmSettings();
  alarms.profileDoneOn = true;
  ApplyAlarmSettings(alarms);
  std::vector<AlarmEvent> events;
  AddAlarmConsumer([&](const AlarmEvent &e) { events.push_back(e); });
  AlarmOutputs outputs;
  outputs.sound = false;
  StartAlarms(outputs);

  testing_support::TestBroker broker;
  const std::string topic = "tr5120/window-profile/profile";
  // Subscribes before the publisher starts, so the first payload of the run is not missed.
  testing_support::Subscriber sub(broker.Port(), topic);
  MqttConnectionSettings mqtt;
  std::string error;
  ASSERT_TRUE(ParseBrokerUrl(broker.Url(), &mqtt.address, &error)) << error;
  mqtt.topicPrefix = "tr5120/window-profile";
  mqtt.stationName = "window-profile";
  ASSERT_TRUE(StartPublisher(mqtt, PUBLISHED_STATE_ONLINE, &error)) << error;
  // Stops the publisher even when an ASSERT leaves the test early. Declared after the broker and
  // the subscriber, it is destroyed before them.
  struct StopAtEnd {
    ~StopAtEnd() { StopPublisher(); }
  } stopAtEnd;

  StartUp();
  ASSERT_TRUE(OpenProfileFile(Write("short.json", kShortProfile)));
  RunOpenProfile();
  ASSERT_TRUE(AdvanceUntil([] { return CurrentProfileStatus().state == PROFILE_DONE; }));

  const auto done = std::find_if(events.begin(), events.end(), [](const AlarmEvent &e) {
    return e.kind == ALARM_PROFILE_DONE && e.change == ALARM_RAISED;
  });
  ASSERT_NE(done, events.end());
  EXPECT_EQ(done->message, "Profile \"Short\" done: the set value stays 40.0 °C");

  const auto state = [](const std::string &payload) {
    // Parsing without exceptions turns bad text into a discarded value, which is no object and so
    // yields a question mark.
    const auto j = nlohmann::json::parse(payload, nullptr, false);
    return j.is_object() && j.contains("state") ? j["state"].get<std::string>() : std::string("?");
  };
  // Delivery lags behind the run, so this waits until the latest payload says "done"; earlier ones
  // may carry other states.
  ASSERT_TRUE(sub.WaitFor([&](auto &) {
    const auto p = sub.Payloads(topic);
    return !p.empty() && state(p.back()) == "done";
  })) << (sub.Payloads(topic).empty() ? "nothing on " + topic : sub.Payloads(topic).back());
  const auto first = nlohmann::json::parse(sub.Payloads(topic).front());
  EXPECT_EQ(first.at("name"), "Short");
  EXPECT_EQ(first.at("segments"), 3);
  EXPECT_EQ(first.at("unit"), "C");
}

}  // namespace
}  // namespace profile_window_test
