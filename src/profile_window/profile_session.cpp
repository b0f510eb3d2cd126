/*
 * Holds the open profile and its run, and connects that run to the monitoring readings, the main
 * panel, the menu, the trend chart, the history, the alarms and the broker. The state is one
 * Session. A run begins in two steps: RunOpenProfile or OfferInterruptedRun builds it and marks it
 * as waiting, then OnReading starts or recovers it with the first reading of the current
 * monitoring run. From then on readings and operator actions change the engine and go through
 * AfterRunChange, which passes the events on before it redraws. Readings arrive only after
 * SetupProfileSession has registered the consumer.
 */
#include "profile_window/profile_session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>

#include "alarms/alarms.h"
#include "controller/reading_flow.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "monitor/monitor_control.h"
#include "monitor/trend_chart.h"
#include "popups/popups.h"
#include "profile_window/profile_editor.h"
#include "profiles/profile_file.h"
#include "profiles/profile_plan.h"
#include "profiles/profile_run.h"
#include "publish/mqtt_messages.h"
#include "publish/publisher.h"
#include "recording/recorder.h"
#include "runtime/panels/userint.h"
#include "runtime/system/local_time.h"
#include "runtime/system/platform.h"
#include "runtime/system/utility.h"
#include "runtime/toolbox/config_files.h"
#include "runtime/toolbox/registry.h"
#include "setpoint/units.h"
#include "state/app_context.h"

namespace {

// The recent profiles, most recent first, beside the program's other
// settings.
const char kRecentKey[] = "SOFTWARE\\Varnell\\TR5120 Programmer\\Profiles";
// The position here is the position in Session::recent; ShowRecent and MenuProfileRecent both rely
// on it.
const int kRecentItems[] = {MAINMENU_PROFILE_RECENT_1, MAINMENU_PROFILE_RECENT_2, MAINMENU_PROFILE_RECENT_3,
                            MAINMENU_PROFILE_RECENT_4};
// Must match the number of items in kRecentItems, which the loops index up to this count. It also
// fixes the registry names, Recent1 to Recent4.
const int kRecentCount = 4;
const char kAbortQuestion[] = "Abort the profile?";

// A run that is waiting always has `run` set. After a run is done or aborted, `run` stays set so
// that the view can show how it ended; use ProfileGoing to ask whether it is still active.
struct Session {
  bool open = false;
  Profile profile;
  std::string path;  // absolute
  // Hash of the file content that `profile` was read from. It goes into the run's set-up, and a
  // journal is resumed only when its hash equals that of the file.
  std::string hash;
  std::unique_ptr<ProfileRun> run;
  // The run waits for its first reading (Run pressed, or a resume accepted).
  bool waitingForStart = false;
  // Read only when the first reading arrives: it chooses Recover with `journal` instead of Start.
  bool recovering = false;
  ProfileJournal journal;  // the run to take up, when recovering
  // The monitoring run whose readings drive the profile; a reading of
  // another one comes after an outage (monitoring stopped and started).
  unsigned monitorRun = 0;
  unsigned char celsius = 1;  // the display unit of the last reading: the chart's
  int oneDecimal = 1;         // and its decimal point: the published profile's
  // The registration with the reading flow, 0 when there is none.
  int consumer = 0;
  std::vector<std::string> recent;
};

// Created at first use, so it does not depend on the order in which other static objects are
// initialised.
Session &S() {
  static Session s;
  return s;
}

int Panel() { return appContext.mainPanel; }
int Bar() { return appContext.menuBar; }

// A menu item's dimming and label, set only when they change: the view is
// refreshed every poll, and a menu bar that changes is built again (an open
// menu would close under the operator's mouse).
void DimItem(int item, bool dimmed) {
  int now = -1;
  // When the attribute cannot be read, the code goes on and sets it.
  if (GetMenuBarAttribute(Bar(), item, ATTR_DIMMED, &now) == 0 && now == (dimmed ? 1 : 0)) return;
  SetMenuBarAttribute(Bar(), item, ATTR_DIMMED, dimmed ? 1 : 0);
}
void NameItem(int item, const std::string &label) {
  std::string now;
  if (GetMenuBarAttribute(Bar(), item, ATTR_MENU_NAME, &now) == 0 && now == label) return;
  SetMenuBarAttribute(Bar(), item, ATTR_MENU_NAME, label.c_str());
}

// The file's name without its folder and extension: the name of a profile
// that has none of its own.
std::string Stem(const std::string &file) {
  const size_t slash = file.find_last_of("/\\");
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // A dot in first place does not count as an extension: "oven.v2.json" gives "oven.v2", but
  // ".json" stays ".json".
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The time given to the engine for an operator's action. It is never earlier than the engine's
// last time, so an action cannot turn the run's clock back: with Timer at 99.8 and a last time of
// 100.0 it gives 100.0.
double RunClock() {
  const Session &s = S();
  const double now = Timer();
  return s.run ? std::max(now, s.run->Engine().LastTime()) : now;
}

// ---- the recent profiles -------------------------------------------------

void LoadRecent() {
  Session &s = S();
  s.recent.clear();
  for (int i = 0; i < kRecentCount; ++i) {
    std::string path;
    const std::string name = "Recent" + std::to_string(i + 1);
    // Missing or empty values are skipped and later ones move up: with only Recent1 and Recent3
    // stored, the list has two entries without a gap.
    if (RegReadString(HKEY_CURRENT_USER, kRecentKey, name.c_str(), &path) == 0 && !path.empty())
      s.recent.push_back(path);
  }
}

// Writes every slot, the unused ones as empty text, so that no old path remains behind a shorter
// list. LoadRecent skips the empty ones.
void SaveRecent() {
  const Session &s = S();
  for (int i = 0; i < kRecentCount; ++i) {
    const std::string name = "Recent" + std::to_string(i + 1);
    const std::string path = i < static_cast<int>(s.recent.size()) ? s.recent[i] : "";
    RegWriteString(HKEY_CURRENT_USER, kRecentKey, name.c_str(), path.c_str());
  }
}

void ShowRecent() {
  const Session &s = S();
  for (int i = 0; i < kRecentCount; ++i) {
    const bool has = i < static_cast<int>(s.recent.size());
    std::string label;
    // In a menu label the double underscore marks the next character, here the digit, as the
    // shortcut key.
    const std::string number = "__" + std::to_string(i + 1);
    label = has ? number + " " + Stem(s.recent[i]) + "  (" + s.recent[i] + ")" : number + " (no recent profile)";
    DimItem(kRecentItems[i], !has);
    NameItem(kRecentItems[i], label);
  }
}

// Removing the path before inserting it keeps it from being listed twice: with A, B, C, D, opening
// C gives C, A, B, D and opening E gives E, A, B, C. `path` must not refer to an element of
// s.recent, since the removal moves the elements.
void RememberRecent(const std::string &path) {
  Session &s = S();
  s.recent.erase(std::remove(s.recent.begin(), s.recent.end(), path), s.recent.end());
  s.recent.insert(s.recent.begin(), path);
  if (static_cast<int>(s.recent.size()) > kRecentCount) s.recent.resize(kRecentCount);
  SaveRecent();
  ShowRecent();
}

// ---- the run view ----------------------------------------------------------

struct StateLook {
  const char *text;
  // Both colours are 0xRRGGBB.
  int background;
  int foreground;
};

// There is no default case, so a compiler that checks switches can point out a state added later.
// A run not started leaves the switch and reads READY.
StateLook LookOf(ProfileRunState state) {
  switch (state) {
    case PROFILE_RUNNING: return {"RUN", 0x008000, 0xFFFFFF};
    case PROFILE_HELD: return {"HELD", 0xFFB000, 0x000000};
    case PROFILE_PAUSED: return {"PAUSED", 0x808080, 0xFFFFFF};
    case PROFILE_DONE: return {"DONE", 0x0050A0, 0xFFFFFF};
    case PROFILE_ABORTED: return {"ABORTED", 0xC00000, 0xFFFFFF};
    case PROFILE_NOT_STARTED: break;
  }
  return {"READY", 0x607080, 0xFFFFFF};
}

std::string FinishClock(double secondsFromNow) {
  // Must come before the rounding, because an infinite time has no integer value. An endless
  // profile ends up here.
  if (!std::isfinite(secondsFromNow)) return "until stopped";
  const std::time_t at = std::time(nullptr) + static_cast<std::time_t>(std::llround(secondsFromNow));
  const std::string clock = ClockLocalTime(at);
  // Keeps hours and minutes: 14:05:30 becomes 14:05.
  return clock.size() >= 5 ? clock.substr(0, 5) : clock;
}

std::string SegmentLine(const Profile &p, const ProfileStatus &st) {
  if (p.segments.empty()) return "";
  // Keeps the index inside the list even if the status points past the last segment. The clamp
  // needs at least one segment, hence the return above.
  const int n = std::clamp(st.segment, 0, static_cast<int>(p.segments.size()) - 1);
  const ProfileSegment &seg = p.segments[static_cast<size_t>(n)];
  std::string line = "Segment " + std::to_string(n + 1) + " of " + std::to_string(p.segments.size()) + ": " +
                     SegmentTypeName(seg.type);
  // A soak shows the set value from the run's status, already in Celsius; the other types show
  // their own target, converted from the profile's unit first.
  if (seg.type == SEGMENT_SOAK)
    line += " at " + ProfileTemperatureText(p, st.setPoint) + " for " + DurationText(seg.durationS);
  else
    line += " to " + ProfileTemperatureText(p, ProfileToCelsius(p, seg.target));
  // Cycles count from zero in the status and from one on the screen. With 5 cycles, status 2 reads
  // "cycle 3 of 5"; with 0, which means endless, just "cycle 3"; a single cycle is not mentioned.
  if (st.rampingBack) line += " (ramping back)";
  if (p.cycles != 1)
    line += ", cycle " + std::to_string(st.cycle + 1) + (p.cycles == 0 ? "" : " of " + std::to_string(p.cycles));
  return line;
}

void SetViewText(int control, const std::string &text) { SetCtrlVal(Panel(), control, text.c_str()); }

void ShowRunViewControls(bool visible) {
  for (int id : {MAINPANEL_PROFILE_NAME, MAINPANEL_PROFILE_STATE, MAINPANEL_PROFILE_SEGMENT,
                 MAINPANEL_PROFILE_TIMES, MAINPANEL_PROFILE_HOLD, MAINPANEL_PROFILE_ADVANCE,
                 MAINPANEL_PROFILE_ABORT})
    SetCtrlAttribute(Panel(), id, ATTR_VISIBLE, visible ? 1 : 0);
}

// Redraws everything from the session and keeps nothing of its own, so it has to be called after
// each change to `open`, `run` or `waitingForStart`.
void RefreshRunView() {
  Session &s = S();
  DimItem(MAINMENU_PROFILE_EDIT, !s.open);
  if (!s.open) {
    ShowRunViewControls(false);
    for (int item : {MAINMENU_PROFILE_RUN, MAINMENU_PROFILE_HOLD, MAINMENU_PROFILE_ADVANCE, MAINMENU_PROFILE_ABORT})
      DimItem(item, true);
    return;
  }
  ShowRunViewControls(true);
  const ProfileStatus st = CurrentProfileStatus();
  // Two different conditions are used below. `going` includes a run that waits for its first
  // reading and blocks Run and Open; `running` leaves it out, since there is nothing yet to hold
  // or advance.
  const bool going = ProfileGoing() || s.waitingForStart;
  const StateLook look = LookOf(s.waitingForStart ? PROFILE_NOT_STARTED : st.state);
  SetViewText(MAINPANEL_PROFILE_NAME, "Profile: " + s.profile.name);
  SetViewText(MAINPANEL_PROFILE_STATE, std::string(" ") + look.text + " ");
  SetCtrlAttribute(Panel(), MAINPANEL_PROFILE_STATE, ATTR_TEXT_BGCOLOR, look.background);
  SetCtrlAttribute(Panel(), MAINPANEL_PROFILE_STATE, ATTR_TEXT_COLOR, look.foreground);

  const Profile &p = s.profile;
  if (!s.run || s.waitingForStart) {
    // Planned as --check plans it: a start from the controller from the
    // lowest set value.
    ProfilePosition start;
    start.from = StartCelsius(p, SetValueLowerBound(1), SetValueLowerBound(1));
    const double total = TimeLeft(p, start);
    SetViewText(MAINPANEL_PROFILE_SEGMENT,
                std::to_string(p.segments.size()) + " segments, " +
                    (std::isfinite(total) ? DurationText(total) : "until stopped") +
                    (s.waitingForStart ? ": waiting for the first reading" : ": ready to run"));
    SetViewText(MAINPANEL_PROFILE_TIMES, std::isfinite(total)
                                             ? "Finishes at " + FinishClock(total) + " if started now"
                                             : "Runs until stopped");
  } else {
    SetViewText(MAINPANEL_PROFILE_SEGMENT, SegmentLine(p, st));
    // A finished run is tested first, because the times left mean nothing for it.
    if (st.state == PROFILE_DONE || st.state == PROFILE_ABORTED)
      SetViewText(MAINPANEL_PROFILE_TIMES, st.state == PROFILE_DONE ? "Done" : "Aborted");
    else
      SetViewText(
          MAINPANEL_PROFILE_TIMES,
          "Segment left " + DurationText(std::max(0.0, st.segmentLeft)) + "   Profile left " +
              (std::isfinite(st.totalLeft) ? DurationText(std::max(0.0, st.totalLeft)) : "until stopped") +
              "   Finishes at " + FinishClock(st.totalLeft));
  }
  // The label has to agree with what HoldOrResumeProfile will do. Only PAUSED turns it into
  // Resume; a run that is HELD still offers Hold.
  const bool paused = st.state == PROFILE_PAUSED;
  SetCtrlAttribute(Panel(), MAINPANEL_PROFILE_HOLD, ATTR_LABEL_TEXT, paused ? "Resume" : "Hold");
  NameItem(MAINMENU_PROFILE_HOLD, paused ? "__Resume" : "__Hold");
  const bool running = ProfileGoing();
  for (int id : {MAINPANEL_PROFILE_HOLD, MAINPANEL_PROFILE_ADVANCE, MAINPANEL_PROFILE_ABORT})
    SetCtrlAttribute(Panel(), id, ATTR_DIMMED, running ? 0 : 1);
  for (int item : {MAINMENU_PROFILE_HOLD, MAINMENU_PROFILE_ADVANCE, MAINMENU_PROFILE_ABORT}) DimItem(item, !running);
  DimItem(MAINMENU_PROFILE_RUN, going);
  // Another profile cannot be opened while one drives the set value.
  DimItem(MAINMENU_PROFILE_OPEN, going);
  // Passed on at each redraw with a profile open, so the redraw after a run ends also releases the
  // set value. A path that ended a run without redrawing would leave it marked as driven.
  SetSetValueDriven(going);
}

// ---- the run ----------------------------------------------------------------

// The run's events go to the history and to the alarms (a run held too
// long, done, aborted), as a command-line run's do; where the run stands goes
// to the broker when publishing is on.
void TellEvents() {
  Session &s = S();
  if (!s.run) return;
  for (const ProfileEvent &e : s.run->TakeEvents()) {
    LogEvent(ProfileEventLevel(e.kind), e.text.c_str(), 0, 0);
    AlarmsOnProfileEvent(e);
  }
  // Before the first reading the engine has no position worth publishing. Unit and decimals are
  // those of the last reading.
  if (!s.waitingForStart)
    PublishProfile(ProfileMessage(s.profile.name, s.run->Engine().Status(), s.celsius, s.oneDecimal));
}

// The chart shows the planned set value ahead of now, dashed, far enough for
// the rest of the segment and the next; its clock stretches with holdback,
// and the readings taken while the run is held are shaded.
void ShowPlanOnChart() {
  Session &s = S();
  const int panel = Panel();
  // Without an active run the old plan and shading are taken off; otherwise they would stay after
  // the end of the run.
  if (!ProfileGoing()) {
    SetStripChartPlan(panel, MAINPANEL_CHART, nullptr, nullptr, 0, 0, nullptr);
    SetStripChartShading(panel, MAINPANEL_CHART, 0);
    return;
  }
  const ProfileEngine &engine = s.run->Engine();
  const double now = engine.LastTime();
  const std::vector<PlanRow> rows = PlanAhead(s.profile, engine.Position(), now, 3);
  double horizon = 60;
  // Row 1 is the segment after the current one; when the current one is the last, row 0 is used.
  // Ends 120 and 900 seconds ahead give a horizon of 900, while a last segment with 20 seconds
  // left gives the minimum of 60.
  if (!rows.empty()) horizon = std::max(horizon, rows[std::min<size_t>(1, rows.size() - 1)].end - now);
  const PlannedTrace trace = CurrentPlannedTrace(horizon);
  std::vector<double> seconds, values;
  for (const auto &[t, c] : trace.ahead) {
    seconds.push_back(t);
    // The trace is in Celsius, the chart in the display unit.
    values.push_back(CelsiusToDisplay(static_cast<float>(c), s.celsius));
  }
  SetStripChartPlan(panel, MAINPANEL_CHART, seconds.data(), values.data(), static_cast<int>(seconds.size()), horizon,
                    "Planned SV");
  // An autoscaled chart takes the plan in too, so that it never runs off
  // the chart; the range only widens (a fit keeps the points on screen).
  if (!values.empty() && appContext.settings.autoScale.load() != 0) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double low = appContext.chartLow.load(), high = appContext.chartHigh.load();
    const double edge = 5.0 * (s.celsius ? 1.0 : 1.8);
    // Acts before the plan touches the edge, at 5 °C or the 9 °F that equal it.
    if (*hi > high - edge || *lo < low + edge) {
      const double margin = 25.0 * (s.celsius ? 1.0 : 2.0);  // the fit's own margin
      // The fit adds its margin again, so the present limits go in reduced by it and the range
      // cannot shrink. On a chart from 0 to 200 °C with a plan from 100 to 197, 197 is above 195:
      // top is max(197, 175) = 197 and bottom is min(100, 25) = 25, which the margin of 25 turns
      // into 222 and 0.
      const double top = std::max(*hi, high - margin), bottom = std::min(*lo, low + margin);
      FitChartRange(DisplayToCelsius(static_cast<float>(top), s.celsius),
                    DisplayToCelsius(static_cast<float>(bottom), s.celsius), s.celsius);
    }
  }
  SetStripChartShading(panel, MAINPANEL_CHART, trace.held ? 1 : 0);
}

// After each step: the history, the view, and the end of the run.
void AfterRunChange() {
  Session &s = S();
  // Comes first, so that the closing events are in the history before monitoring is stopped below.
  TellEvents();
  if (s.run && !s.waitingForStart) {
    const ProfileStatus st = s.run->Engine().Status();
    // "stop" as the end action: monitoring ends once the last value is written.
    if (st.state == PROFILE_DONE && s.run->Finished() && st.endAction == END_STOP) {
      s.monitorRun = 0;
      RefreshRunView();
      ShowPlanOnChart();
      // View and chart were brought up to date just before, so this path returns without drawing
      // them again.
      StopMonitoringNow();
      return;
    }
  }
  RefreshRunView();
  ShowPlanOnChart();
}

// Drives the run: the first valid reading starts or recovers it, later ones move it on. Order
// matters here, as the waiting state must be dealt with before the run is asked whether it has
// finished.
void OnReading(const Reading &reading) {
  Session &s = S();
  // Drops readings without a monitoring run and late ones from an earlier run, which could
  // otherwise start the profile with an old value.
  if (!s.run || reading.run == 0 || reading.run != CurrentMonitoringRun()) return;
  s.celsius = reading.celsius;
  s.oneDecimal = reading.oneDecimal;
  if (s.waitingForStart) {
    // Cleared before AfterRunChange, which together with ProfileGoing treats a waiting run as one
    // that has not begun.
    s.waitingForStart = false;
    s.monitorRun = reading.run;
    if (s.recovering)
      s.run->Recover(s.journal, reading);
    else
      s.run->Start(reading);
    s.recovering = false;
    AfterRunChange();
    return;
  }
  // A finished run is kept for display only. One that is done but still has its last value to
  // write is not finished yet and goes on receiving readings.
  if (s.run->Finished()) return;
  if (reading.run != s.monitorRun) {
    // Monitoring stopped (a lost controller) and was started again: the
    // time between is an outage, taken up by the profile's recovery policy.
    s.run->OnPollFailed(s.run->Engine().LastTime());
    // The failed poll above carries the time of the last good reading, so the outage reaches from
    // there to the reading passed on below.
    s.monitorRun = reading.run;
  }
  s.run->OnReading(reading);
  AfterRunChange();
}

// True lets monitoring stop. With a run active or waiting, that takes the operator's Yes to the
// abort question.
bool StopGuardAsk() {
  if (!ProfileGoing() && !S().waitingForStart) return true;
  return AskAndAbortProfile();
}

void AbortRun(const std::string &why) {
  Session &s = S();
  if (!s.run) return;
  // Nothing has been started yet, so there is no engine to abort: the run is dropped and the view
  // returns to READY.
  if (s.waitingForStart) {
    s.waitingForStart = false;
    s.recovering = false;
    s.run.reset();
    RefreshRunView();
    ShowPlanOnChart();
    return;
  }
  // A started run is kept after the abort, so that its events are told and the view reads ABORTED.
  s.run->Abort(RunClock(), why);
  AfterRunChange();
}

// Controls send other events as well; the buttons act on a commit alone.
int Committed(int event) { return event == EVENT_COMMIT; }

}  // namespace

// ---- open ----------------------------------------------------------------------

std::string ProfilesFolder() {
  const std::string folder = RecordingFolder();
  return folder.empty() ? "" : rt::JoinPath(folder, "Profiles");
}

bool ProfileOpen() { return S().open; }
std::string OpenProfilePath() { return S().open ? S().path : ""; }

// True guarantees that `run` is set, and callers use it without a further check. It is false while
// the run waits for its first reading, so code that has to count that state tests waitingForStart
// too.
bool ProfileGoing() {
  const Session &s = S();
  if (!s.run || s.waitingForStart) return false;
  const ProfileRunState st = s.run->Engine().Status().state;
  return st == PROFILE_RUNNING || st == PROFILE_HELD || st == PROFILE_PAUSED;
}

ProfileStatus CurrentProfileStatus() {
  const Session &s = S();
  // Gives a default status, so callers need no check of their own for a missing run.
  if (!s.run || s.waitingForStart) return ProfileStatus{};
  return s.run->Engine().Status();
}

namespace {

// The hash is taken from the same content that was parsed, not from a second reading of the file,
// so the two always belong together. Callers load into local variables and change the session only
// on success.
bool LoadInto(const std::string &path, Profile *profile, std::string *hash, std::string *error) {
  std::string content;
  if (!LoadProfileFile(path, profile, error, &content)) return false;
  if (profile->name.empty()) profile->name = Stem(path);
  *hash = ProfileContentHash(content);
  return true;
}

}  // namespace

bool OpenProfileFile(const std::string &file) {
  Session &s = S();
  if (ProfileGoing() || s.waitingForStart) {
    ShowMessage("Profile", "A profile is running: abort it before you open another.", 0, LOG_INFO);
    return false;
  }
  // The absolute path is what the recent list stores and what ProfileFileSaved compares, so
  // neither depends on the working folder.
  const std::string path = rt::AbsoluteFilePath(file);
  Profile profile;
  std::string hash, error;
  if (!LoadInto(path, &profile, &hash, &error)) {
    const std::string text = "The profile " + path + " cannot be used: " + error;
    ShowMessage("ERROR", text.c_str(), 1, LOG_ERROR);
    return false;
  }
  s.open = true;
  s.profile = std::move(profile);
  s.path = path;
  s.hash = hash;
  // An earlier finished run belongs to the previous profile; its segment numbers would be shown
  // against the new one.
  s.run.reset();
  RememberRecent(path);
  const std::string entry = "Profile " + s.profile.name + " opened (" + path + ")";
  LogEvent(LOG_INFO, entry.c_str(), 0, 0);
  RefreshRunView();
  return true;
}

// Takes up a saved file only if it is the open one and no run is active or waiting: a run keeps
// the profile it began with. A file that fails to load is passed over without a message, and the
// former profile stays.
void ProfileFileSaved(const std::string &file) {
  Session &s = S();
  if (!s.open || rt::AbsoluteFilePath(file) != s.path || ProfileGoing() || s.waitingForStart) return;
  Profile profile;
  std::string hash, error;
  if (!LoadInto(s.path, &profile, &hash, &error)) return;
  s.profile = std::move(profile);
  s.hash = hash;
  s.run.reset();
  RefreshRunView();
}

// ---- run and the operator's actions ------------------------------------------------

void RunOpenProfile() {
  Session &s = S();
  if (!s.open || ProfileGoing() || s.waitingForStart) return;
  // The file as it is now: the editor may have changed it since it was opened.
  Profile profile;
  std::string hash, error;
  if (!LoadInto(s.path, &profile, &hash, &error)) {
    const std::string text = "The profile " + s.path + " cannot be used: " + error;
    ShowMessage("ERROR", text.c_str(), 1, LOG_ERROR);
    return;
  }
  // Copied here because the local one is moved into the run below; the view goes on reading the
  // session's own copy.
  s.profile = profile;
  s.hash = hash;
  ProfileRunSetup setup;
  setup.profilePath = s.path;
  setup.profileHash = s.hash;
  setup.writeInterval = appContext.settings.profileWriteInterval;
  s.run = std::make_unique<ProfileRun>(std::move(profile), setup);
  // Set before monitoring is started, so that a reading arriving during that call finds the run
  // waiting and starts it.
  s.waitingForStart = true;
  RefreshRunView();
  if (appContext.monitorState.load() == MONITOR_RUNNING) return;  // the next reading starts it
  // Run starts monitoring: GO's write of the set value shown, and its first
  // reading starts the profile.
  if (!StartMonitoringNow()) {
    // Undoes the waiting state; the profile stays open and can be run again.
    s.waitingForStart = false;
    s.run.reset();
    RefreshRunView();
  }
}

void HoldOrResumeProfile() {
  Session &s = S();
  if (!ProfileGoing()) return;
  ProfileEngine &engine = s.run->Engine();
  // Looks at the operator's pause only, so a run that is held but not paused gets paused.
  if (engine.Paused())
    engine.Resume(RunClock());
  else
    engine.Hold(RunClock());
  AfterRunChange();
}

void AdvanceProfile() {
  Session &s = S();
  if (!ProfileGoing()) return;
  s.run->Engine().Advance(RunClock());
  AfterRunChange();
}

// Aborts without asking; AskAndAbortProfile is the one with the question.
void AbortProfile(const std::string &why) {
  if (ProfileGoing() || S().waitingForStart) AbortRun(why);
}

// True only if the run was aborted, which StopGuardAsk passes on as leave to stop monitoring.
bool AskAndAbortProfile() {
  if (!ProfileGoing() && !S().waitingForStart) return false;
  // No is what Enter and Escape answer: a run of hours is not ended by a
  // key pressed by mistake.
  if (GenericMessagePopup("Profile", kAbortQuestion, "Yes", "No", nullptr, nullptr, 0, 0, VAL_GENERIC_POPUP_NO_CTRL,
                          VAL_GENERIC_POPUP_BTN2, VAL_GENERIC_POPUP_BTN2) != VAL_GENERIC_POPUP_BTN1)
    return false;
  AbortRun("by the operator");
  return true;
}

// Times are seconds from the engine's last time, values are Celsius, and the trace is empty
// without an active run.
PlannedTrace CurrentPlannedTrace(double horizonSeconds) {
  PlannedTrace trace;
  const Session &s = S();
  if (!ProfileGoing()) return trace;
  const ProfileEngine &engine = s.run->Engine();
  const double now = engine.LastTime();
  const ProfileRunState state = engine.Status().state;
  trace.held = state == PROFILE_HELD || state == PROFILE_PAUSED;
  for (const CurvePoint &c : engine.PlannedCurve(400)) {
    const double t = c.time - now;
    if (t > horizonSeconds) {
      // The corner at the horizon, on the line towards this one.
      if (!trace.ahead.empty()) {
        const auto &last = trace.ahead.back();
        // A linear share of the way to the next point: with a horizon of 60 between (40 s, 100°)
        // and (80 s, 120°), f is 20 / 40 = 0.5 and the corner lies at (60 s, 110°). The floor of
        // 1e-9 keeps the division finite when two points almost coincide.
        const double f = (horizonSeconds - last.first) / std::max(1e-9, t - last.first);
        trace.ahead.emplace_back(horizonSeconds, last.second + f * (c.setPoint - last.second));
      }
      break;
    }
    // A point slightly in the past is drawn at now.
    trace.ahead.emplace_back(std::max(0.0, t), c.setPoint);
  }
  return trace;
}

// ---- the resume prompt ----------------------------------------------------------------

std::string ResumeQuestion(const ProfileJournal &j, const Profile &p) {
  const std::time_t ended = std::chrono::system_clock::to_time_t(j.wallTime);
  std::string at = ClockLocalTime(ended);
  if (at.size() >= 5) at = at.substr(0, 5);
  std::string text = "Profile " + j.profileName + " was running (segment " + std::to_string(j.position.segment + 1) +
                     " of " + std::to_string(p.segments.size()) + ", " + DurationText(j.position.elapsed) +
                     " into it) when the program ended at " + at + ". Resume?";
  // Measured by the wall clock, since the journal comes from an earlier process. A clock that was
  // set back counts as no outage.
  const double outage = std::max(0.0, std::chrono::duration<double>(std::chrono::system_clock::now() - j.wallTime).count());
  text += "\n";
  // An outage exactly as long as the limit is still allowed: with 600 seconds, 600 passes and 900
  // aborts.
  if (p.recovery == RECOVERY_ABORT || outage > p.maxOutageS) {
    text += "Its recovery policy aborts it: " +
            std::string(p.recovery == RECOVERY_ABORT ? "the policy is abort."
                                                      : "the outage (" + DurationText(outage) +
                                                            ") is longer than it allows (" +
                                                            DurationText(p.maxOutageS) + ").");
    return text;
  }
  switch (p.recovery) {
    case RECOVERY_CONTINUE: text += "Its recovery policy continues where it stopped."; break;
    case RECOVERY_RAMP_BACK:
      text += "Its recovery policy ramps from the present process value back to where it stopped, then goes on.";
      break;
    case RECOVERY_HOLD: text += "Its recovery policy holds where it stopped until you resume it."; break;
    // Already answered by the return above; listed so that the switch names the policy too.
    case RECOVERY_ABORT: break;
  }
  return text;
}

// Looks for a run that the last process left unfinished and, on Yes, sets it up to be recovered by
// the first reading. Nothing happens while a run is active or waiting.
void OfferInterruptedRun() {
  Session &s = S();
  if (ProfileGoing() || s.waitingForStart) return;
  const std::string folder = StateFolderPath();
  if (folder.empty()) return;
  std::error_code ec;
  // The newest journal of a run that did not end.
  std::string best;
  ProfileJournal newest;
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto &entry : std::filesystem::directory_iterator(rt::PathFromUtf8(folder), ec)) {
    const std::string name = rt::Utf8FromPath(entry.path().filename());
    // Takes "run-7.json" but not "run-7.json.tmp", whose extension is ".tmp".
    if (name.rfind("run-", 0) != 0 || entry.path().extension() != ".json") continue;
    const std::string path = rt::Utf8FromPath(entry.path());
    ProfileJournal j;
    std::string error;
    if (ReadJournal(path, &j, &error) != 0) continue;
    if (best.empty() || j.wallTime > newest.wallTime) {
      best = path;
      newest = j;
    }
  }
  if (best.empty()) return;
  Profile profile;
  std::string hash, error;
  // The journal's position is a segment number and a time within it, which fit only the very file
  // it was written for. An empty `error` means the file loaded but its hash differs.
  if (!LoadInto(newest.profilePath, &profile, &hash, &error) || hash != newest.profileHash) {
    const std::string text = "Profile " + newest.profileName + " was running when the program ended, but " +
                             newest.profilePath + (error.empty() ? " changed since" : " cannot be used: " + error) +
                             ". Its run ends here.";
    ShowMessage("WARNING", text.c_str(), 1, LOG_WARN);
    RemoveJournal(best);
    return;
  }
  const std::string question = ResumeQuestion(newest, profile);
  // Yes answers Enter here and No answers Escape, the reverse of Enter in the abort question.
  const int answer = GenericMessagePopup("Resume Profile", question.c_str(), "Yes", "No", nullptr, nullptr, 0, 0,
                                         VAL_GENERIC_POPUP_NO_CTRL, VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN2);
  if (answer != VAL_GENERIC_POPUP_BTN1) {
    // Removed so that the next start does not ask about this run again.
    RemoveJournal(best);
    const std::string entry = "Profile " + newest.profileName + " not resumed: its run ended";
    LogEvent(LOG_WARN, entry.c_str(), 0, 0);
    return;
  }
  // Also fills in s.path and s.hash, used just below. If it fails it has shown its own message,
  // and the journal is left in place.
  if (!OpenProfileFile(newest.profilePath)) return;
  ProfileRunSetup setup;
  setup.profilePath = s.path;
  setup.profileHash = s.hash;
  setup.writeInterval = appContext.settings.profileWriteInterval;
  s.run = std::make_unique<ProfileRun>(s.profile, setup);
  s.waitingForStart = true;
  s.recovering = true;
  // Kept in the session because Recover needs it only later, in OnReading.
  s.journal = newest;
  RefreshRunView();
  if (appContext.monitorState.load() != MONITOR_RUNNING && !StartMonitoringNow()) {
    // The journal stays: the next start asks again.
    s.waitingForStart = false;
    s.recovering = false;
    s.run.reset();
    RefreshRunView();
  }
}

// ---- set-up ----------------------------------------------------------------------------

void SetupProfileSession() {
  Session &s = S();
  // A second set-up replaces the registration; otherwise each reading would drive the run twice.
  if (s.consumer != 0) RemoveReadingConsumer(s.consumer);
  s.consumer = AddReadingConsumer(OnReading);
  SetStopGuard(StopGuardAsk);
  LoadRecent();
  ShowRecent();
  RefreshRunView();
}

void ResetProfileSession() {
  Session &s = S();
  // Must come before the session is cleared, since the registration number is stored in it.
  if (s.consumer != 0) RemoveReadingConsumer(s.consumer);
  s = Session{};
  ResetProfileEditor();
}

// ---- callbacks ------------------------------------------------------------------------

int ProfileHoldCB(int, int, int event, void *, int, int) {
  if (Committed(event)) HoldOrResumeProfile();
  return 0;
}
int ProfileAdvanceCB(int, int, int event, void *, int, int) {
  if (Committed(event)) AdvanceProfile();
  return 0;
}
int ProfileAbortCB(int, int, int event, void *, int, int) {
  if (Committed(event)) AskAndAbortProfile();
  return 0;
}

void MenuProfileNew(int, int, void *, int) { OpenProfileEditor(nullptr, ""); }

void MenuProfileOpen(int, int, void *, int) {
  const std::string folder = ProfilesFolder();
  // Created first, so that the dialog has a folder to open in.
  if (!folder.empty()) MakeFolderPath(folder);
  std::string path;
  if (FileSelectPopup(folder.c_str(), "Profiles (*.json)", "Open Profile", &path) != 1) return;
  OpenProfileFile(path);
}

void MenuProfileEdit(int, int, void *, int) {
  const Session &s = S();
  // What is edited comes back only through the file: by ProfileFileSaved, or when RunOpenProfile
  // reads it again.
  if (s.open) OpenProfileEditor(&s.profile, s.path);
}

void MenuProfileRun(int, int, void *, int) { RunOpenProfile(); }
void MenuProfileHold(int, int, void *, int) { HoldOrResumeProfile(); }
void MenuProfileAdvance(int, int, void *, int) { AdvanceProfile(); }
void MenuProfileAbort(int, int, void *, int) { AskAndAbortProfile(); }

void MenuProfileRecent(int, int menuItem, void *, int) {
  const Session &s = S();
  for (int i = 0; i < kRecentCount && i < static_cast<int>(s.recent.size()); ++i)
    if (kRecentItems[i] == menuItem) {
      // A copy, because opening the profile reorders the list it comes from.
      const std::string path = s.recent[static_cast<size_t>(i)];
      OpenProfileFile(path);
      return;
    }
}
