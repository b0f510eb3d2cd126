// Publishing to an MQTT broker from --log and --run: the [MQTT] settings,
// with --mqtt URL as the broker for the run. The station's state is
// "monitoring" for the whole run; the end of the run (its last row, a signal)
// publishes "offline", and a run that is killed leaves "offline" to the
// broker as its last will. The broker's coming and going is told on
// standard error, once each time.
#pragma once

class CommandLinePublishing {
 public:
  CommandLinePublishing() = default;
  ~CommandLinePublishing();
  CommandLinePublishing(const CommandLinePublishing &) = delete;
  CommandLinePublishing &operator=(const CommandLinePublishing &) = delete;

  // After BeginCommandLineRun (the settings and the run's COM port are
  // known). True when the run may go on: publishing started, or none asked
  // for. False after one line on standard error naming the setting at fault
  // (a malformed broker address, a password file others may read, a build
  // without MQTT): the run should end with EXIT_BAD_COMMAND_LINE.
  bool Begin();
  // Every reading of the run's reading flow (--log) is published; --run
  // hands its readings over itself (publish/publisher.h).
  void PublishFlowReadings();

 private:
  bool started_ = false;
  int consumer_ = 0;
  int alarmConsumer_ = 0;  // the run's alarm events to <prefix>/alarm
};
