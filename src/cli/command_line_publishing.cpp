/*
 * Ties MQTT publishing to the lifetime of one object. Begin settles the broker, checks the
 * settings and starts the publisher; PublishFlowReadings, called after it, adds the flow's
 * readings; the destructor undoes what was set up.
 */
#include "cli/command_line_publishing.h"

#include <string>

#include "alarms/alarms.h"
#include "app/program_options.h"
#include "cli/command_line_run.h"
#include "controller/reading_flow.h"
#include "publish/mqtt_connection.h"
#include "publish/mqtt_settings.h"
#include "publish/publisher.h"
#include "state/app_context.h"

CommandLinePublishing::~CommandLinePublishing() {
  // Both consumers go before StopPublisher, so no later reading or alarm event reaches a stopped
  // publisher.
  if (consumer_ != 0) RemoveReadingConsumer(consumer_);
  if (alarmConsumer_ != 0) RemoveAlarmConsumer(alarmConsumer_);
  if (started_) {
    // The goodbye is no loss of the broker worth a line.
    SetPublisherConnectionListener(nullptr);
    StopPublisher();
  }
}

bool CommandLinePublishing::Begin() {
  std::string warning;
  MqttSettings settings = LoadMqttSettings(&warning);
  if (!programOptions.mqttBroker.empty()) settings.broker = programOptions.mqttBroker;
  // No broker counts as success with started_ still false; a settings warning is then dropped
  // untold.
  if (settings.broker.empty()) return true;
  if (!MqttBuiltIn()) {
    TellError(std::string("MQTT: ") + kMqttNotBuiltText + "; nothing was published");
    return false;
  }
  if (!warning.empty()) TellError(warning);
  MqttConnectionSettings checked;
  std::string error;
  if (!CheckMqttSettings(settings, appContext.settings.comPort.load(), &checked, &error)) {
    TellError("MQTT: " + error + "; nothing was published");
    return false;
  }
  // Told once each time the broker comes or goes: a service's journal shows
  // when its station was seen.
  const std::string where = settings.broker + " as " + checked.topicPrefix;
  // Set before the start so the first connection is told too; the lambda copies where because it
  // outlives this call.
  SetPublisherConnectionListener([where](bool connected) {
    TellError(std::string("MQTT: ") + (connected ? "connected to " : "not connected to ") + where);
  });
  if (!StartPublisher(checked, PUBLISHED_STATE_MONITORING, &error)) {
    SetPublisherConnectionListener(nullptr);
    TellError("MQTT: " + error);
    return false;
  }
  started_ = true;
  alarmConsumer_ = PublishAlarmEvents();
  return true;
}

void CommandLinePublishing::PublishFlowReadings() {
  // Without a started publisher this does nothing; a repeated call adds no second consumer.
  if (started_ && consumer_ == 0) consumer_ = AddReadingConsumer(PublishReading);
}
