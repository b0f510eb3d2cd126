/*
 * Holds the process's one set of alarm rules and feeds it readings, failed polls, profile events
 * and ticks. Feed runs the rules under the lock and passes the events they return to Deliver after
 * releasing it; Deliver then logs, sounds, starts the command and calls the consumers. Until
 * StartAlarms, and again after StopAlarms, there are no rules and input is dropped, though
 * settings can still be changed. Commands are counted separately so that WaitForAlarmCommands can
 * wait for their end.
 */
#include "alarms/alarms.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "history/histbuf.h"
#include "runtime/system/child_process.h"
#include "runtime/system/sound.h"

namespace {

using Wall = std::chrono::system_clock;

// Held by shared_ptr, so that Deliver's copy of the list keeps a consumer alive even if it is
// removed during delivery.
struct ConsumerEntry {
  int id;
  std::shared_ptr<AlarmConsumer> consumer;
};

// `lock` guards the settings, rules, outputs and consumers, `commandLock` only the count of
// running commands. `rules` is null while the alarms are stopped.
struct Service {
  std::mutex lock;
  AlarmSettings settings;  // CurrentAlarmSettings
  std::unique_ptr<AlarmRules> rules;
  AlarmOutputs outputs;
  std::vector<ConsumerEntry> consumers;
  // ResetAlarms does not set this back, so an id from before a reset cannot remove a later
  // consumer.
  int nextId = 1;
  // Commands started and not ended yet.
  std::mutex commandLock;
  std::condition_variable commandEnded;
  int commandsRunning = 0;
};
Service &S() {
  // Never destroyed: a command's waiter may still tell its end while the
  // process's statics go.
  static Service &service = *new Service;
  return service;
}

// The history level of an event: raised and told again at the alarm's
// level, cleared as news, acknowledged as the operator's step.
int HistoryLevel(const AlarmEvent &e) {
  switch (e.change) {
    case ALARM_RAISED:
    case ALARM_RENOTIFIED: return e.level;
    case ALARM_CLEARED: return LOG_INFO;
    case ALARM_ACKNOWLEDGED: return LOG_STATUS;
  }
  return LOG_STATUS;
}

// `argv` must not be empty, as its first word is the program; Deliver checks that.
void RunCommand(const std::vector<std::string> &argv, const AlarmEvent &e, const AlarmOutputs &outputs) {
  Service &s = S();
  {
    // Counted before the start: otherwise a wait could find zero while the program is being
    // started, or a quick end could be counted first.
    std::lock_guard<std::mutex> hold(s.commandLock);
    ++s.commandsRunning;
  }
  // The callback may run after this function has returned, so it captures copies of the handler
  // and the program's name.
  auto failed = outputs.commandFailed;
  const std::string program = argv[0];
  rt::StartProgram(argv, AlarmEventJson(e) + "\n", [failed, program](const std::string &failure) {
    if (!failure.empty()) {
      const std::string line = "Alarm command " + program + ": " + failure;
      if (failed)
        failed(line);
      else
        LogEvent(LOG_WARN, line.c_str(), 0, 0);
    }
    // Counted down only after a failure has been told, so whoever waits for zero finds the report
    // already made.
    Service &svc = S();
    {
      std::lock_guard<std::mutex> hold(svc.commandLock);
      --svc.commandsRunning;
    }
    svc.commandEnded.notify_all();
  });
}

// The outputs of events the rules gave; called without the service's lock.
void Deliver(const std::vector<AlarmEvent> &events) {
  if (events.empty()) return;
  Service &s = S();
  AlarmOutputs outputs;
  AlarmSettings settings;
  std::vector<ConsumerEntry> consumers;
  {
    // Copied so that the outputs run without the lock: a consumer calling ActiveAlarms or
    // RemoveAlarmConsumer would otherwise block on a mutex its own thread holds. A consumer added
    // or removed meanwhile counts from the next delivery.
    std::lock_guard<std::mutex> hold(s.lock);
    outputs = s.outputs;
    settings = s.settings;
    consumers = s.consumers;
  }
  for (const AlarmEvent &e : events) {
    // Clearing and acknowledging reach the history and the consumers, but make no sound and start
    // no command.
    const bool told = e.change == ALARM_RAISED || e.change == ALARM_RENOTIFIED;
    if (outputs.history) LogEvent(HistoryLevel(e), AlarmEventText(e).c_str(), 0, 0);
    if (told && outputs.sound && settings.sound) PlaySoundFile(ALARM_SOUND, SND_ASYNC | SND_NODEFAULT);
    if (told && outputs.command && !settings.command.empty()) RunCommand(settings.command, e, outputs);
    for (const ConsumerEntry &c : consumers) (*c.consumer)(e);
  }
}

// Runs `step` on the rules under the lock, then delivers what it gave.
template <typename Step>
void Feed(Step step) {
  std::vector<AlarmEvent> events;
  {
    Service &s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.rules) return;
    events = step(*s.rules);
  }
  Deliver(events);
}

}  // namespace

int AddAlarmConsumer(AlarmConsumer consumer) {
  Service &s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  const int id = s.nextId++;
  s.consumers.push_back({id, std::make_shared<AlarmConsumer>(std::move(consumer))});
  return id;
}

void RemoveAlarmConsumer(int id) {
  Service &s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  std::erase_if(s.consumers, [id](const ConsumerEntry &e) { return e.id == id; });
}

void RemoveAllAlarmConsumers() {
  Service &s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  s.consumers.clear();
}

// Replaces rules already running, whose alarms go without events. It takes the settings stored at
// this moment; later ones come through ApplyAlarmSettings.
void StartAlarms(AlarmOutputs outputs) {
  Service &s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  s.outputs = std::move(outputs);
  s.rules = std::make_unique<AlarmRules>(s.settings);
}

void StopAlarms() {
  Service &s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  s.rules.reset();
}

void ResetAlarms() {
  Service &s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  s.rules.reset();
  s.consumers.clear();
  s.settings = AlarmSettings{};
  s.outputs = AlarmOutputs{};
}

AlarmSettings CurrentAlarmSettings() {
  Service &s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.settings;
}

void ApplyAlarmSettings(const AlarmSettings &settings) {
  std::vector<AlarmEvent> events;
  {
    Service &s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    s.settings = settings;
    // No reading comes with a settings change, so the rules' own last time stands in. Without
    // rules the settings are just kept for the next StartAlarms.
    if (s.rules) events = s.rules->SetSettings(settings, s.rules->LastTime(), Wall::now());
  }
  Deliver(events);
}

void AlarmsOnReading(const Reading &reading) {
  Feed([&](AlarmRules &r) { return r.OnReading(reading); });
}

void AlarmsOnPollFailed(double time) {
  Feed([&](AlarmRules &r) { return r.OnPollFailed(time, Wall::now()); });
}

void AlarmsOnMonitoringEnded(bool serialError, const std::string &cause, double time) {
  Feed([&](AlarmRules &r) { return r.OnMonitoringEnded(serialError, time, Wall::now(), cause); });
}

void AlarmsOnProfile(AlarmProfileHappening happening, const std::string &text, double time) {
  Feed([&](AlarmRules &r) { return r.OnProfile(happening, time, Wall::now(), text); });
}

void AlarmsOnProfileEvent(const ProfileEvent &event) {
  switch (event.kind) {
    case PROFILE_EVENT_STARTED: AlarmsOnProfile(ALARM_PROFILE_STARTED, event.text, event.time); break;
    case PROFILE_EVENT_HELD: AlarmsOnProfile(ALARM_PROFILE_HELD_NOW, event.text, event.time); break;
    case PROFILE_EVENT_RELEASED: AlarmsOnProfile(ALARM_PROFILE_RELEASED, event.text, event.time); break;
    case PROFILE_EVENT_DONE: AlarmsOnProfile(ALARM_PROFILE_FINISHED, event.text, event.time); break;
    case PROFILE_EVENT_ABORTED: AlarmsOnProfile(ALARM_PROFILE_ABORTED_NOW, event.text, event.time); break;
    default: break;
  }
}

void AlarmsTick(double time) {
  Feed([&](AlarmRules &r) { return r.Tick(time, Wall::now()); });
}

void AcknowledgeAlarms() {
  // LastTime is read inside the step, and so under the lock.
  Feed([&](AlarmRules &r) { return r.Acknowledge(r.LastTime(), Wall::now()); });
}

std::vector<ActiveAlarm> ActiveAlarms() {
  Service &s = S();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.rules ? s.rules->Active() : std::vector<ActiveAlarm>{};
}

bool WaitForAlarmCommands(double seconds) {
  Service &s = S();
  std::unique_lock<std::mutex> hold(s.commandLock);
  // The count is tested before sleeping, so with no command running this returns true at once. The
  // end of one command among several wakes it only to wait on; when the time runs out first, it
  // gives false.
  return s.commandEnded.wait_for(hold, std::chrono::duration<double>(seconds),
                                 [&] { return s.commandsRunning == 0; });
}
