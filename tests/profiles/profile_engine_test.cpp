// The engine on a virtual clock: each segment type, each start choice,
// cycles, each end action, a °F profile against a controller held in °C;
// holdback on ramps and soaks against a plant that cannot keep up; the
// operator's hold, resume, advance and abort; what it reports (segment n of
// N, time left, the planned curve) and the events it tells.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "profile_fixture.h"

namespace {

using profile_testing::EngineDrive;
using profile_testing::Json;

struct RunCase {
  const char *name;
  std::string json;
  double pv, sv;                                 // the controller at the start, °C
  double doneAt;                                 // seconds
  std::vector<std::pair<double, double>> asked;  // (time, °C the engine asks for)
  double last;                                   // °C at the end
};

TEST(ProfileEngine, RunsEachKindOfProfileOnItsClock) {
  const std::string rampTo150 = R"({"type": "ramp-rate", "target": 150, "rate_per_min": 5})";
  const std::vector<RunCase> cases = {
      {"ramp at a rate", Json(R"("start": "sv")", rampTo150), 25, 25, 1500, {{0, 25}, {600, 75}, {1499, 149.917}}, 150},
      {"ramp in a time", Json(R"("start": 100)", R"({"type": "ramp-time", "target": 200, "duration_s": 600})"), 25, 25,
       600, {{0, 100}, {300, 150}}, 200},
      {"ramp down", Json(R"("start": 300)", R"({"type": "ramp-rate", "target": 100, "rate_per_min": 10})"), 25, 25,
       1200, {{600, 200}}, 100},
      {"step, then soak",
       Json(R"("start": 50)", R"({"type": "step", "target": 120}, {"type": "soak", "duration_s": 60})"), 25, 25, 60,
       {{0, 120}, {59, 120}}, 120},
      {"soak first, at the start value", Json(R"("start": 80)", R"({"type": "soak", "duration_s": 100})"), 25, 25,
       100, {{0, 80}, {50, 80}}, 80},
      {"start at PV", Json(R"("start": "pv")", R"({"type": "ramp-rate", "target": 100, "rate_per_min": 6})"), 40, 25,
       600, {{0, 40}, {300, 70}}, 100},
      {"start at SV", Json(R"("start": "sv")", R"({"type": "ramp-rate", "target": 100, "rate_per_min": 6})"), 40, 30,
       700, {{0, 30}}, 100},
      {"start at a PV below the set value range",
       Json(R"("start": "pv")", R"({"type": "ramp-rate", "target": 85, "rate_per_min": 6})"), 10, 25, 600,
       {{0, 25}}, 85},
      {"three cycles",
       Json(R"("start": 100, "cycles": 3)", R"({"type": "ramp-time", "target": 200, "duration_s": 600},
                                                {"type": "ramp-time", "target": 100, "duration_s": 600})"),
       25, 25, 3600, {{300, 150}, {900, 150}, {1500, 150}, {3300, 150}}, 100},
      {"end: hold", Json(R"("start": 100, "end": {"action": "hold"})", rampTo150), 25, 25, 600, {}, 150},
      {"end: stop", Json(R"("start": 100, "end": {"action": "stop"})", rampTo150), 25, 25, 600, {}, 150},
      {"end: set", Json(R"("start": 100, "end": {"action": {"set": 30}})", rampTo150), 25, 25, 600, {}, 30},
      // 212 °F = 100 °C; 392 °F = 200 °C; 18 °F/min = 10 °C/min.
      {"a °F profile on a °C controller",
       Json(R"("start": 212, "end": {"action": {"set": 86}})", R"({"type": "ramp-rate", "target": 392, "rate_per_min": 18})",
            "F"),
       25, 25, 600, {{0, 100}, {300, 150}}, 30},
  };
  for (const RunCase &c : cases) {
    SCOPED_TRACE(c.name);
    EngineDrive d(c.json);
    d.plant.pv = c.pv;
    d.plant.sv = c.sv;
    d.Start();
    d.RunUntilDone(24 * 3600);
    EXPECT_EQ(d.DoneAt(), c.doneAt);
    for (const auto &[t, celsius] : c.asked) EXPECT_NEAR(d.SetPointAt(t), celsius, 1e-3) << "at " << t << " s";
    EXPECT_NEAR(d.engine.Status().setPoint, c.last, 1e-9);
    EXPECT_EQ(d.engine.Status().endAction, d.engine.profile().end);
    // Start, one event a segment, done.
    EXPECT_EQ(d.Count(PROFILE_EVENT_STARTED), 1u);
    EXPECT_EQ(d.Count(PROFILE_EVENT_DONE), 1u);
    EXPECT_EQ(d.Count(PROFILE_EVENT_SEGMENT),
              d.engine.profile().segments.size() * static_cast<size_t>(d.engine.profile().cycles));
  }
}

TEST(ProfileEngine, CyclesUntilStoppedNeverEnd) {
  EngineDrive d(Json(R"("start": 100, "cycles": 0)", R"({"type": "ramp-time", "target": 200, "duration_s": 600},
                                                       {"type": "ramp-time", "target": 100, "duration_s": 600})"));
  d.Start();
  d.RunFor(10000);
  const ProfileStatus s = d.engine.Status();
  EXPECT_EQ(s.state, PROFILE_RUNNING);
  EXPECT_EQ(s.cycle, 8);  // 10000 s = 8 cycles of 1200 s and 400 s
  EXPECT_EQ(s.cycles, 0);
  EXPECT_EQ(s.totalLeft, std::numeric_limits<double>::infinity());
  EXPECT_NEAR(s.setPoint, 100 + 100 * 400.0 / 600, 1e-6);
}

// A furnace that heats at 5 °C/min at most against a ramp of 10 °C/min:
// holdback keeps the set value within the band of PV, and the ramp takes as
// long as the furnace needs; without holdback the set value runs away.
TEST(ProfileEngine, HoldbackOnARampWaitsForALaggingPlant) {
  const std::string ramp = R"({"type": "ramp-rate", "target": 150, "rate_per_min": 10})";
  for (const char *on : {"ramp", "both", "off", "soak"}) {
    SCOPED_TRACE(on);
    EngineDrive d(Json(std::string(R"("start": 25, "holdback": {"band": 5, "on": ")") + on + "\"}", ramp));
    d.plant.maxRate = 5.0 / 60;
    d.Start();
    d.RunUntilDone(4 * 3600);
    double widest = 0;
    for (const auto &s : d.samples) widest = std::max(widest, std::fabs(s.setPoint - s.pv));
    if (std::string(on) == "ramp" || std::string(on) == "both") {
      // The ramp's set value moves only while PV is inside the band: at the
      // furnace's pace, 120 °C at 5 °C/min after the first 5 °C.
      EXPECT_NEAR(d.DoneAt(), 1440, 15);
      EXPECT_LE(widest, 5 + 10.0 / 60 + 1e-9);
      EXPECT_TRUE(d.Saw(PROFILE_HELD));
      EXPECT_GE(d.Count(PROFILE_EVENT_HELD), 1u);
      EXPECT_GE(d.Count(PROFILE_EVENT_RELEASED), 1u);
    } else {
      EXPECT_EQ(d.DoneAt(), 750);
      EXPECT_GT(widest, 60);
      EXPECT_FALSE(d.Saw(PROFILE_HELD));
    }
  }
}

// The soak's clock starts only once PV has come within the band of the soak
// value; the planned curve moves later while it waits.
TEST(ProfileEngine, HoldbackOnASoakStopsItsClockUntilPvArrives) {
  const std::string segments = R"({"type": "step", "target": 150}, {"type": "soak", "duration_s": 300})";
  for (const char *on : {"soak", "ramp"}) {
    SCOPED_TRACE(on);
    EngineDrive d(Json(std::string(R"("start": 25, "holdback": {"band": 5, "on": ")") + on + "\"}", segments));
    d.plant.maxRate = 5.0 / 60;
    d.Start();
    d.RunFor(100);
    const double endAt100 = d.engine.PlannedCurve().back().time;
    d.RunFor(400);
    const double endAt500 = d.engine.PlannedCurve().back().time;
    d.RunUntilDone(4 * 3600);
    if (std::string(on) == "soak") {
      // PV reaches 145 °C after 120 °C at 5 °C/min: 1440 s; then 300 s of soak.
      EXPECT_NEAR(d.DoneAt(), 1740, 2);
      EXPECT_EQ(endAt100, 100 + 300);
      EXPECT_EQ(endAt500, 500 + 300);
    } else {
      EXPECT_EQ(d.DoneAt(), 300);
    }
  }
}

TEST(ProfileEngine, TheOperatorHoldsResumesAdvancesAndAborts) {
  const std::string ramp = R"({"type": "ramp-time", "target": 200, "duration_s": 600})";
  {
    SCOPED_TRACE("hold, resume");
    EngineDrive d(Json(R"("start": 100)", ramp));
    d.Start();
    d.RunFor(100);
    d.engine.Hold(d.time);
    d.RunFor(300);
    EXPECT_EQ(d.engine.Status().state, PROFILE_PAUSED);
    EXPECT_NEAR(d.engine.Status().setPoint, 100 + 100 * 100.0 / 600, 1e-9);  // where it was held
    d.engine.Resume(d.time);
    d.RunUntilDone(3600);
    EXPECT_EQ(d.DoneAt(), 900);
    EXPECT_EQ(d.Count(PROFILE_EVENT_PAUSED), 1u);
    EXPECT_EQ(d.Count(PROFILE_EVENT_RESUMED), 1u);
  }
  {
    SCOPED_TRACE("advance mid-ramp: the soak holds where the ramp stood");
    EngineDrive d(Json(R"("start": 100)", ramp + R"(, {"type": "soak", "duration_s": 100})"));
    d.Start();
    d.RunFor(300);
    d.engine.Advance(d.time);
    EXPECT_EQ(d.engine.Status().segment, 1);
    EXPECT_EQ(d.engine.Status().setPoint, 150);
    d.RunUntilDone(3600);
    EXPECT_EQ(d.DoneAt(), 400);
    EXPECT_EQ(d.engine.Status().setPoint, 150);
    EXPECT_EQ(d.Count(PROFILE_EVENT_ADVANCED), 1u);
  }
  {
    SCOPED_TRACE("advance past the last segment: done where it stood");
    EngineDrive d(Json(R"("start": 100, "end": {"action": "hold"})", ramp));
    d.Start();
    d.RunFor(300);
    d.engine.Advance(d.time);
    EXPECT_EQ(d.engine.Status().state, PROFILE_DONE);
    EXPECT_EQ(d.engine.Status().setPoint, 150);
  }
  {
    SCOPED_TRACE("abort: the set value stays");
    EngineDrive d(Json(R"("start": 100)", ramp));
    d.Start();
    d.RunFor(300);
    d.engine.Abort(d.time, "by the operator");
    d.RunFor(300);
    EXPECT_EQ(d.engine.Status().state, PROFILE_ABORTED);
    EXPECT_EQ(d.engine.Status().setPoint, 150);
    EXPECT_EQ(d.engine.PlannedCurve().size(), 1u);
    ASSERT_FALSE(d.events.empty());
    EXPECT_EQ(d.events.back().kind, PROFILE_EVENT_ABORTED);
    EXPECT_EQ(d.events.back().text, "Profile \"test\" aborted by the operator; the set value stays 150.0 \xC2\xB0" "C");
  }
  {
    SCOPED_TRACE("a hold while holdback holds, then resume: holdback again");
    EngineDrive d(Json(R"("start": 25, "holdback": {"on": "ramp", "band": 2})",
                       R"({"type": "ramp-rate", "target": 150, "rate_per_min": 60})"));
    d.plant.maxRate = 1.0 / 60;
    d.Start();
    d.RunFor(10);
    EXPECT_EQ(d.engine.Status().state, PROFILE_HELD);
    d.engine.Hold(d.time);
    d.RunFor(10);
    EXPECT_EQ(d.engine.Status().state, PROFILE_PAUSED);
    d.engine.Resume(d.time);
    d.RunFor(1);
    EXPECT_EQ(d.engine.Status().state, PROFILE_HELD);
  }
}

// Segment n of N, time left, the planned curve and the events, on the
// example profile started at 25 °C.
TEST(ProfileEngine, ReportsWhereTheRunStandsAndWhatComes) {
  Profile p;
  std::string error;
  ASSERT_TRUE(LoadProfileFile(TR_EXAMPLES_DIR "/anneal-450.json", &p, &error)) << error;
  EngineDrive d(ProfileText(p));
  d.Start();
  ProfileStatus s = d.engine.Status();
  EXPECT_EQ(s.segmentCount, 5);
  EXPECT_EQ(s.segmentLeft, 1500);
  EXPECT_EQ(s.totalLeft, 7500);
  const std::vector<std::pair<double, double>> curve = {{0, 25},     {1500, 150}, {3300, 150},
                                                        {6900, 450}, {6900, 200}, {7500, 200}};
  const auto points = d.engine.PlannedCurve();
  ASSERT_EQ(points.size(), curve.size());
  for (size_t i = 0; i < curve.size(); ++i) {
    EXPECT_EQ(points[i].time, curve[i].first) << i;
    EXPECT_EQ(points[i].setPoint, curve[i].second) << i;
  }
  d.RunFor(1600);
  s = d.engine.Status();
  EXPECT_EQ(s.segment, 1);
  EXPECT_EQ(s.type, SEGMENT_SOAK);
  EXPECT_EQ(s.segmentLeft, 1700);
  EXPECT_EQ(s.totalLeft, 5900);
  EXPECT_EQ(d.engine.PlannedCurve().front().time, 1600);
  d.RunUntilDone(10000);
  std::vector<std::string> texts;
  for (const auto &e : d.events) texts.push_back(e.text);
  const std::vector<std::string> expected = {
      "Profile \"Anneal 450\" started at 25.0 \xC2\xB0" "C: 5 segments",
      "Profile segment 1 of 5: ramp to 150.0 \xC2\xB0" "C at 5.0 \xC2\xB0" "C/min",
      "Profile segment 2 of 5: soak 30 min at 150.0 \xC2\xB0" "C (open the vent)",
      "Profile segment 3 of 5: ramp to 450.0 \xC2\xB0" "C in 1 h 00 min",
      "Profile segment 4 of 5: step to 200.0 \xC2\xB0" "C",
      "Profile segment 5 of 5: soak 10 min at 200.0 \xC2\xB0" "C",
      // Holdback on soaks: the step down leaves PV far above the soak (the
      // furnace of this test cools at once: it costs no time).
      "Profile held: PV 449.9 \xC2\xB0" "C outside 200.0 \xC2\xB0" "C \xC2\xB1 5.0 \xC2\xB0" "C",
      "Profile holdback released: PV 200.0 \xC2\xB0" "C",
      "Profile \"Anneal 450\" done: the set value stays 200.0 \xC2\xB0" "C",
  };
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(d.DoneAt(), 7500);
}

// The events become history entries: one line each, well within an entry.
TEST(ProfileEngine, EventsAreOneShortLineWhateverTheNamesAndNotes) {
  const std::string longText(150, 'x');
  EngineDrive d(R"({"format": "tr5120-profile", "version": 1, "unit": "C", "start": 25,
                    "name": "two\nlines )" + longText + R"(",
                    "segments": [{"type": "soak", "duration_s": 5, "note": "vent\r\nopen )" + longText + R"("}]})");
  d.Start();
  d.RunUntilDone(60);
  d.engine.Abort(d.time, "by the operator");
  ASSERT_EQ(d.events.size(), 3u);
  for (const ProfileEvent &e : d.events) {
    EXPECT_EQ(e.text.find_first_of("\r\n"), std::string::npos) << e.text;
    EXPECT_LT(e.text.size(), 150u) << e.text;
  }
  EXPECT_EQ(d.events[1].text, "Profile segment 1 of 1: soak 5 s at 25.0 \xC2\xB0" "C (vent  open " +
                                  std::string(49, 'x') + "...)");
}

}  // namespace
