/*
 * A reading moves the engine first; AfterStep then asks the gate whether the resulting set value
 * is due, works out whether an end value is still owed, and saves the journal from that state.
 * Start and Recover tell the gate what the controller already holds before the engine moves, so an
 * unchanged value is not written again. A failed poll does not step the engine: it sets linkLost_,
 * and lastGood_ keeps the time from which the next good reading measures the outage.
 */
#include "profiles/profile_run.h"

#include <chrono>
#include <cstring>

#include "controller/set_value_write.h"

// gate_ is built from setup_.writeInterval, so setup_ must stay declared before gate_ in the
// class: members are built in declaration order.
ProfileRun::ProfileRun(Profile profile, ProfileRunSetup setup)
    : engine_(std::move(profile)), setup_(std::move(setup)), gate_(setup_.writeInterval) {
  if (!setup_.write) setup_.write = [](float celsius) { return WriteControllerSetValue(celsius) != 0; };
  if (setup_.keepJournal) journalPath_ = JournalPathFor(setup_.profilePath);
}

void ProfileRun::Collect() {
  for (ProfileEvent &e : engine_.TakeEvents()) events_.push_back(std::move(e));
}

void ProfileRun::Warn(const std::string &text) {
  // Engine events still waiting go in first, so that the warning lands after them and the list
  // stays oldest first.
  Collect();
  ProfileEvent e;
  e.kind = PROFILE_EVENT_WARNING;
  e.time = engine_.LastTime();
  e.cycle = engine_.Position().cycle;
  e.segment = engine_.Position().segment;
  e.text = text;
  events_.push_back(std::move(e));
}

std::vector<ProfileEvent> ProfileRun::TakeEvents() {
  Collect();
  std::vector<ProfileEvent> out;
  out.swap(events_);
  return out;
}

void ProfileRun::Start(const Reading &first) {
  gate_.Holding(first.setValue);
  engine_.Start(first);
  lastGood_ = first.time;
  AfterStep(first);
}

void ProfileRun::Recover(const ProfileJournal &journal, const Reading &now) {
  gate_.Holding(now.setValue);
  // KeepJournal adds this to the engine's own run time, so a second restart still counts the time
  // before the first.
  runTimeBase_ = journal.runTime;
  const Profile &p = engine_.profile();
  const ProfilePosition &pos = journal.position;
  lastGood_ = now.time;
  // A journal of this very file (its hash says so) fits it; a hand-edited
  // one may not.
  if (static_cast<size_t>(pos.segment) >= p.segments.size() || (p.cycles != 0 && pos.cycle >= p.cycles)) {
    engine_.Start(now);
    Abort(now.time, "because its journal does not fit the profile");
    return;
  }
  // With a speed of 10, 60 s of wall time since the journal count as an outage of 600 s.
  const double wall = std::chrono::duration<double>(now.wallTime - journal.wallTime).count();
  // A clock set back between the two starts is no outage of minus an hour.
  const double outage = wall > 0 ? wall * setup_.speed : 0;
  engine_.Recover(pos, journal.paused, now, outage);
  AfterStep(now);
}

void ProfileRun::OnReading(const Reading &reading) {
  const ProfileRunState state = engine_.Status().state;
  const bool going = state == PROFILE_RUNNING || state == PROFILE_HELD || state == PROFILE_PAUSED;
  if (linkLost_ && going) {
    linkLost_ = false;
    // Both times are already on the run's clock, so speed is not applied here. lastGood_ must
    // still be the reading before the loss, hence its update only afterwards.
    engine_.Recover(engine_.Position(), engine_.Paused(), reading, reading.time - lastGood_);
  } else {
    // A run that is over (its end value still to be written) has nothing to
    // take up.
    linkLost_ = false;
    engine_.Step(reading);
  }
  lastGood_ = reading.time;
  AfterStep(reading);
}

void ProfileRun::OnPollFailed(double time) {
  (void)time;
  if (linkLost_) return;
  const ProfileRunState state = engine_.Status().state;
  if (state == PROFILE_ABORTED || state == PROFILE_NOT_STARTED) return;
  linkLost_ = true;
  const Profile &p = engine_.profile();
  if (p.recovery == RECOVERY_ABORT)
    Warn("Profile lost the controller (its recovery policy is abort)");
  else
    Warn("Profile waits for the controller: its recovery (" + std::string(RecoveryName(p.recovery)) +
         ") allows an outage of up to " + DurationText(p.maxOutageS));
}

bool ProfileRun::LostBeyondPolicy(double time) const {
  if (!linkLost_) return false;
  const Profile &p = engine_.profile();
  // The limit itself is still allowed: with maxOutageS 600 and the last good reading at 100, time
  // 700 is within the policy and 701 beyond it.
  return p.recovery == RECOVERY_ABORT || time - lastGood_ > p.maxOutageS;
}

void ProfileRun::Abort(double time, const std::string &why) {
  engine_.Abort(time, why);
  pending_ = false;
  KeepJournal(std::chrono::system_clock::now());
}

bool ProfileRun::Finished() const {
  const ProfileRunState state = engine_.Status().state;
  return state == PROFILE_ABORTED || (state == PROFILE_DONE && !pending_);
}

void ProfileRun::AfterStep(const Reading &reading) {
  const ProfileStatus status = engine_.Status();
  // An aborted run leaves the controller as it is.
  if (status.state != PROFILE_ABORTED && status.state != PROFILE_NOT_STARTED) {
    if (gate_.Due(reading, status.setPoint)) {
      const float value = static_cast<float>(FrameValue(status.setPoint));
      const bool acknowledged = setup_.write(value);
      gate_.Wrote(reading.time, value, acknowledged);
      if (acknowledged) {
        written_ = true;
        lastWritten_ = value;
      }
    }
  }
  // Judged after the write, because an acknowledged one changes what the gate holds. After a
  // failed one this stays true, Finished stays false and later readings try again.
  pending_ = status.state == PROFILE_DONE && gate_.Pending(reading, status.setPoint);
  KeepJournal(reading.wallTime);
}

void ProfileRun::KeepJournal(std::chrono::system_clock::time_point wallTime) {
  if (journalPath_.empty()) return;
  const ProfileRunState state = engine_.Status().state;
  if (state == PROFILE_ABORTED || (state == PROFILE_DONE && !pending_)) {
    RemoveJournal(journalPath_);
    return;
  }
  if (state == PROFILE_NOT_STARTED) return;
  ProfileJournal j;
  j.profilePath = setup_.profilePath;
  j.profileHash = setup_.profileHash;
  j.profileName = engine_.profile().name;
  j.position = engine_.Position();
  j.paused = engine_.Paused();
  j.runTime = runTimeBase_ + engine_.RunTime();
  j.written = written_;
  j.lastWrittenC = lastWritten_;
  j.wallTime = wallTime;
  j.speed = setup_.speed;
  const int err = WriteJournal(journalPath_, j);
  // Warns at the first failure in a row only; a successful write clears the flag, so a later
  // failure is told again.
  if (err != 0 && !journalFailed_)
    Warn("Profile journal " + journalPath_ + " cannot be written (" + std::strerror(err) +
         "): a restart cannot take this run up");
  journalFailed_ = err != 0;
}
