// What the profile tests share: a profile from a few lines of JSON, and a
// run of the engine on a virtual clock against a plant that lags.
//
//   EngineDrive d(Json(R"("start": 25)", R"({"type": "ramp-rate", "target": 150, "rate_per_min": 5})"));
//   d.plant.maxRate = 2.0 / 60;   // the furnace heats at 2 °C/min at most
//   d.Start();
//   d.RunUntilDone(4 * 3600);
//   EXPECT_NEAR(d.DoneAt(), ..., 1.0);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "controller/reading.h"
#include "profiles/profile_engine.h"
#include "profiles/profile_file.h"

namespace profile_testing {

// A whole profile file: the format's header, `fields` (JSON members, each
// ending without a comma) and the segments.
inline std::string Json(const std::string &fields, const std::string &segments, const char *unit = "C") {
  return std::string("{\"format\": \"tr5120-profile\", \"version\": 1, \"name\": \"test\", \"unit\": \"") + unit +
         "\"" + (fields.empty() ? "" : ", " + fields) + ", \"segments\": [" + segments + "]}";
}

inline Profile Parse(const std::string &json) {
  Profile p;
  std::string error;
  EXPECT_TRUE(ParseProfile(json, &p, &error)) << error << "\n" << json;
  return p;
}

// PV moves towards the controller's set value at no more than maxRate °C a
// second (a furnace that cannot follow a fast ramp), or at once with the
// default.
struct Plant {
  double pv = 25;
  double sv = 25;
  double maxRate = 1e9;
  void Run(double dt) {
    const double step = maxRate * dt;
    pv += std::clamp(sv - pv, -step, step);
  }
};

struct Sample {
  double time = 0;
  double setPoint = 0;
  double pv = 0;
  ProfileRunState state = PROFILE_NOT_STARTED;
  int segment = 0, cycle = 0;
};

// The engine polled once a `poll` seconds on a virtual clock; every set value
// it asks for reaches the controller at once.
struct EngineDrive {
  explicit EngineDrive(const std::string &json) : engine(Parse(json)) {}

  ProfileEngine engine;
  Plant plant;
  double time = 0;
  double poll = 1.0;
  std::vector<Sample> samples;
  std::vector<ProfileEvent> events;

  Reading Now() const {
    Reading r;
    r.time = time;
    r.wallTime = std::chrono::system_clock::time_point(std::chrono::seconds(1800000000 + static_cast<long>(time)));
    r.setValue = static_cast<float>(plant.sv);
    r.processValue = static_cast<float>(plant.pv);
    return r;
  }
  void Record() {
    const ProfileStatus s = engine.Status();
    plant.sv = s.setPoint;
    samples.push_back({time, s.setPoint, plant.pv, s.state, s.segment, s.cycle});
    for (ProfileEvent &e : engine.TakeEvents()) events.push_back(std::move(e));
  }
  void Start() {
    engine.Start(Now());
    Record();
  }
  void Poll() {
    time += poll;
    plant.Run(poll);
    engine.Step(Now());
    Record();
  }
  void RunFor(double seconds) {
    const double end = time + seconds;
    while (time + poll <= end + 1e-9) Poll();
  }
  // Polls until the run is done or aborted, or `limit` seconds passed.
  void RunUntilDone(double limit) {
    const double end = time + limit;
    while (time < end && !Over()) Poll();
  }
  bool Over() const {
    const ProfileRunState s = engine.Status().state;
    return s == PROFILE_DONE || s == PROFILE_ABORTED;
  }
  // The first time the run was seen done; -1 if never.
  double DoneAt() const {
    for (const Sample &s : samples)
      if (s.state == PROFILE_DONE) return s.time;
    return -1;
  }
  // The set value asked for at the poll nearest `t`.
  double SetPointAt(double t) const {
    const Sample *best = &samples.front();
    for (const Sample &s : samples)
      if (std::fabs(s.time - t) < std::fabs(best->time - t)) best = &s;
    return best->setPoint;
  }
  bool Saw(ProfileRunState state) const {
    return std::any_of(samples.begin(), samples.end(), [&](const Sample &s) { return s.state == state; });
  }
  size_t Count(ProfileEventKind kind) const {
    return static_cast<size_t>(
        std::count_if(events.begin(), events.end(), [&](const ProfileEvent &e) { return e.kind == kind; }));
  }
};

}  // namespace profile_testing
