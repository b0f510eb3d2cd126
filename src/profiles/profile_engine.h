// The profile engine: a pure, clock-driven object that runs a profile. It is
// fed one Reading per poll (time on the program's clock, SV and PV in °C)
// and says which set value the controller should have, the run's state,
// segment n of N, the time left in the segment and in the run, and the
// planned curve from now on. It does no input or output of its own and reads
// no clock: all time comes from the readings and from the caller of the
// operator's actions, so a test runs it on a virtual clock.
//
// Holdback: on a soak the soak's clock stops while PV is outside SV ± band;
// on a ramp the ramp's set value stops until PV is back inside the band. Time
// spent so stretches the run; the planned curve moves with it.
//
// What happens is also told as events (TakeEvents): start, each segment,
// held and released, paused and resumed, advanced, recovered, done and
// aborted; the window's history and the command line's messages show them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "controller/reading.h"
#include "profiles/profile.h"
#include "profiles/profile_plan.h"

enum ProfileRunState {
  PROFILE_NOT_STARTED,
  PROFILE_RUNNING,
  PROFILE_HELD,    // by holdback
  PROFILE_PAUSED,  // by the operator (or by the recovery policy, for the operator)
  PROFILE_DONE,
  PROFILE_ABORTED,
};
// "running", "held", "paused", "done", "aborted" ("" before the start).
const char *RunStateName(ProfileRunState state);

enum ProfileEventKind {
  PROFILE_EVENT_STARTED,
  PROFILE_EVENT_SEGMENT,  // a segment began (also the first)
  PROFILE_EVENT_HELD,
  PROFILE_EVENT_RELEASED,
  PROFILE_EVENT_PAUSED,
  PROFILE_EVENT_RESUMED,
  PROFILE_EVENT_ADVANCED,
  PROFILE_EVENT_RECOVERED,
  PROFILE_EVENT_DONE,
  PROFILE_EVENT_ABORTED,
  PROFILE_EVENT_WARNING,  // of the run around the engine: a lost controller, a journal not written
};

struct ProfileEvent {
  ProfileEventKind kind = PROFILE_EVENT_STARTED;
  double time = 0;  // the run's clock
  int cycle = 0, segment = 0;
  std::string text;  // one line for the history: "Profile segment 2 of 5: soak 30 min at 150.0 °C"
};
// The history level of an event (LOG_STATUS, LOG_WARN, LOG_DONE ... of
// history/histbuf.h).
int ProfileEventLevel(ProfileEventKind kind);

struct ProfileStatus {
  ProfileRunState state = PROFILE_NOT_STARTED;
  double setPoint = 0;  // °C: what the controller should have now
  int segment = 0;      // 0 = the first
  int segmentCount = 0;
  int cycle = 0;   // 0 = the first
  int cycles = 1;  // 0: until stopped
  ProfileSegmentType type = SEGMENT_STEP;
  bool rampingBack = false;  // after an outage, on the way back to the profile
  double segmentLeft = 0;    // seconds, as planned (holdback can stretch it)
  double totalLeft = 0;      // seconds; infinity with cycles until stopped
  ProfileEnd endAction = END_HOLD;
};

struct CurvePoint {
  double time = 0;      // the run's clock
  double setPoint = 0;  // °C
};

class ProfileEngine {
 public:
  explicit ProfileEngine(Profile profile);

  const Profile &profile() const { return profile_; }

  // The run starts at the reading's time, from the start value the profile
  // names (PV or SV of this reading, or its own number).
  void Start(const Reading &first);
  // Takes up a run after an outage of `outageSeconds` (a restart from the
  // journal, or a link that came back): the run stood at `position`, paused
  // or not, and goes on as the profile's recovery policy says. An outage
  // longer than the profile allows aborts it.
  void Recover(const ProfilePosition &position, bool paused, const Reading &now, double outageSeconds);

  // One poll.
  void Step(const Reading &reading);

  // The operator's actions, at a moment of the run's clock (at or after the
  // last reading). Hold pauses until Resume; Advance ends the current
  // segment now and starts the next from the present set value; Abort ends
  // the run and leaves the set value as it is.
  void Hold(double time);
  void Resume(double time);
  void Advance(double time);
  void Abort(double time, const std::string &why);

  ProfileStatus Status() const;
  // Where the run stands (for the journal).
  const ProfilePosition &Position() const { return pos_; }
  bool Paused() const { return state_ == PROFILE_PAUSED; }
  // Seconds on the run's clock since the start, outages left out.
  double RunTime() const { return runTime_; }
  double LastTime() const { return lastTime_; }

  // The set values planned from now to the end, as corner points of the
  // curve (a step is two points at one time); with cycles until stopped,
  // to the end of the next cycle. Holdback and pauses move it later.
  std::vector<CurvePoint> PlannedCurve(size_t maxPoints = 4000) const;

  // Events since the last call, oldest first.
  std::vector<ProfileEvent> TakeEvents();

 private:
  void MoveTo(double time);
  void Account(double dt);
  bool NextSegment(double from);  // false when the run is done
  void Finish();
  void SetHeld(bool held, double setPoint);
  void Emit(ProfileEventKind kind, const std::string &text);
  void EmitSegment();
  std::string Temperature(double celsius) const;

  Profile profile_;
  ProfileRunState state_ = PROFILE_NOT_STARTED;
  ProfilePosition pos_;
  double setPoint_ = 0;
  double lastTime_ = 0;
  double lastPv_ = 0;
  double runTime_ = 0;
  bool held_ = false;
  std::vector<ProfileEvent> events_;
};
