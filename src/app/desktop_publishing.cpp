/*
 * Connects the program's settings, readings and monitoring state to the MQTT publisher. Settings
 * are loaded, checked and only then handed to the publisher, and a failure on the way ends in a
 * popup while the program goes on. The published state is worked out from appContext.monitorState
 * at each call, so nothing here stores it.
 */
#include "app/desktop_publishing.h"

#include <string>

#include "controller/link_status.h"
#include "history/histbuf.h"
#include "monitor/monitor_control.h"
#include "popups/popups.h"
#include "publish/mqtt_settings.h"
#include "publish/publisher.h"
#include "state/app_context.h"

namespace {

const char *ConnectionText(bool connected) { return connected ? "MQTT: connected" : "MQTT: not connected"; }

const char *MonitoringState() {
  return appContext.monitorState.load() == MONITOR_RUNNING ? PUBLISHED_STATE_MONITORING : PUBLISHED_STATE_ONLINE;
}

}  // namespace

void StartDesktopPublishing() {
  std::string warning;
  const MqttSettings settings = LoadMqttSettings(&warning);
  if (settings.broker.empty()) return;
  // Comes after the broker test, so a warning about MQTT settings stays unsaid when no broker is
  // set.
  if (!warning.empty()) ShowMessage("WARNING", warning.c_str(), 1, LOG_WARN);
  MqttConnectionSettings checked;
  std::string error;
  if (!CheckMqttSettings(settings, appContext.settings.comPort.load(), &checked, &error)) {
    const std::string text = "Nothing is published to the MQTT broker: " + error + ".";
    ShowMessage("WARNING", text.c_str(), 1, LOG_WARN);
    return;
  }
  // The status line follows the broker from the connection's own thread
  // (the panel model takes texts from any thread).
  SetPublisherConnectionListener([](bool connected) { SetStatusLineExtra(ConnectionText(connected)); });
  // Set before the start, so that it cannot overwrite the text of a connection made quickly on the
  // other thread.
  SetStatusLineExtra(ConnectionText(false));
  if (!StartPublisher(checked, MonitoringState(), &error)) {
    SetPublisherConnectionListener(nullptr);
    SetStatusLineExtra("");
    const std::string text = "Nothing is published to the MQTT broker: " + error + ".";
    ShowMessage("WARNING", text.c_str(), 1, LOG_WARN);
    return;
  }
  // Static, so a second start does not register the alarm consumer again.
  static int alarmConsumer = 0;
  if (alarmConsumer == 0) alarmConsumer = PublishAlarmEvents();
}

void StopDesktopPublishing() {
  if (!PublisherRunning()) return;
  SetPublisherConnectionListener(nullptr);
  StopPublisher();
}

void PublishDesktopReading(const Reading &reading) {
  if (!ReadingOfNoRunOrTheRunningOne(reading)) return;
  PublishReading(reading);
}

void FollowPublishedState() { PublishState(MonitoringState()); }
