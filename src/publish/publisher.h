// The station's publisher: the readings, its state, its alarms and a
// profile run's progress go to an MQTT broker, for dashboards that watch
// several stations at once.
//
//   <prefix>/reading   one JSON object a poll (publish/mqtt_messages.h), QoS 0
//   <prefix>/state     "online", "monitoring" or "offline", retained; the
//                      broker publishes "offline" itself (the last will) when
//                      the program ends without a goodbye
//   <prefix>/alarm     one JSON object an alarm event, QoS 1
//   <prefix>/profile   where a profile run stands, retained
//   homeassistant/...  discovery configs, retained ([MQTT] HomeAssistant=1)
//
// Threads: every call below may come from any thread and returns at once. A
// thread of the publisher's own turns what it is handed into messages and
// hands them to the connection's network thread (publish/mqtt_connection.h),
// so a poll is never slowed by the network. While the broker is away the
// messages wait in a bounded queue (the oldest go first when it is full);
// state, discovery and profile are sent again on every connection.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "controller/reading.h"
#include "profiles/profile_engine.h"
#include "publish/mqtt_settings.h"

// Messages kept while the broker is away: a quarter of an hour of readings
// at one a second.
constexpr size_t kPublisherQueueLimit = 900;

// The station's states on <prefix>/state.
#define PUBLISHED_STATE_ONLINE "online"
#define PUBLISHED_STATE_MONITORING "monitoring"
#define PUBLISHED_STATE_OFFLINE "offline"

// Starts publishing with checked settings in `initialState`; the connection
// is made in the background. False with the reason when no publisher could be
// started (a build without MQTT, settings the client refuses); a broker that
// is not reachable is no failure. A publisher already running is stopped
// first.
bool StartPublisher(const MqttConnectionSettings &settings, const char *initialState, std::string *error);
// Publishes "offline" (retained) when connected, says goodbye and ends the
// publisher's threads. Nothing when none runs.
void StopPublisher();
bool PublisherRunning();
// True while the broker is connected.
bool PublisherConnected();
// Told (on the connection's thread) whenever the broker connects or goes.
void SetPublisherConnectionListener(std::function<void(bool connected)> listener);

// A reading, for <prefix>/reading (QoS 0).
void PublishReading(const Reading &reading);
// "online" or "monitoring" (retained); the same state again sends nothing.
void PublishState(const char *state);
// One alarm event, for <prefix>/alarm (QoS 1): what the alarm consumers pass
// on, e.g. {"time":...,"kind":"deviation","state":"raised","level":"warning",
// "text":...,"pv":...,"sv":...,"unit":"C"}; published as it is given.
void PublishAlarm(const nlohmann::json &alarm);
// Every alarm event (alarms/alarms.h, as AlarmEventJson gives it) goes to
// <prefix>/alarm while a publisher runs: adds that alarm consumer and
// returns its id (RemoveAlarmConsumer takes it away).
int PublishAlarmEvents();
// Where a profile run stands (publish/mqtt_messages.h ProfileMessage), for
// <prefix>/profile (retained); sent again on every connection.
void PublishProfile(const std::string &profileJson);

// Messages waiting for the broker (tests and the benchmark).
size_t PublisherQueued();
// Messages handed to the connection since the start (the benchmark).
unsigned long PublisherSent();
