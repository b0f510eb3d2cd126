// A profile run: the engine fed by the readings of a monitoring run, the set
// value written through the program's one write path when the gate lets it,
// and the journal kept. A consumer of the reading flow: OnReading is called
// once a poll with that poll's Reading, on one thread (the user-interface
// thread in the window, the poll loop's thread on the command line).
//
// A poll that failed (the controller silent, the link lost) is told with
// OnPollFailed; the next good reading takes the run up again by the
// profile's recovery policy, with the outage measured on the run's clock.
// Starting with a journal does the same for an outage of the program itself.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "controller/reading.h"
#include "profiles/profile_engine.h"
#include "profiles/profile_journal.h"
#include "profiles/set_value_gate.h"

struct ProfileRunSetup {
  std::string profilePath;  // absolute: names the journal
  std::string profileHash;  // of the file's bytes
  double writeInterval = 1.0;
  // The run's clock against the wall clock: a dry run's --speed. Outages
  // between two starts are wall time and count this much faster.
  double speed = 1.0;
  bool keepJournal = true;
  // The write of one set value (°C); true when acknowledged. The program's
  // one write path unless a caller has reason to give another.
  std::function<bool(float)> write;
};

class ProfileRun {
 public:
  ProfileRun(Profile profile, ProfileRunSetup setup);

  // The run starts at this reading.
  void Start(const Reading &first);
  // The run takes up where the journal left it, after the outage from the
  // journal's time to the reading's.
  void Recover(const ProfileJournal &journal, const Reading &now);

  // One good poll: the engine steps, the set value is written when due, the
  // journal follows.
  void OnReading(const Reading &reading);
  // A poll that did not read the controller, at `time` on the run's clock.
  void OnPollFailed(double time);
  bool LinkLost() const { return linkLost_; }
  // Lost for longer than the recovery policy allows (at once with "abort").
  bool LostBeyondPolicy(double time) const;

  void Abort(double time, const std::string &why);

  ProfileEngine &Engine() { return engine_; }
  const ProfileEngine &Engine() const { return engine_; }
  // Done with nothing left to write, or aborted.
  bool Finished() const;
  std::string JournalPath() const { return journalPath_; }

  // Engine events and the run's own warnings, oldest first.
  std::vector<ProfileEvent> TakeEvents();

 private:
  void AfterStep(const Reading &reading);
  void KeepJournal(std::chrono::system_clock::time_point wallTime);
  void Warn(const std::string &text);
  void Collect();  // the engine's events into events_, in the order they came

  ProfileEngine engine_;
  ProfileRunSetup setup_;
  SetValueGate gate_;
  std::string journalPath_;
  bool linkLost_ = false;
  double lastGood_ = 0;
  bool pending_ = false;  // a write the end action owes
  bool written_ = false;
  double lastWritten_ = 0;
  double runTimeBase_ = 0;  // run time before the restart the journal told of
  bool journalFailed_ = false;
  std::vector<ProfileEvent> events_;
};
