/*
 * Runs the window in which one temperature profile is edited, checked, previewed and saved. A
 * single Editor object holds the state, and segment cells stay there as typed text, so that a
 * faulty entry remains visible until it is corrected. A committed edit goes from its callback to
 * Changed and on to Refresh, which rebuilds a Profile from the panel and the rows, then redraws
 * list, cells, preview and title from the result. Saving rebuilds the profile the same way and
 * writes only a sound one. Loading and reverting go in the other direction, through
 * FillFromProfile, and need a Refresh afterwards.
 */
#include "profile_window/profile_editor.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "history/histbuf.h"
#include "launchexe.h"
#include "popups/popups.h"
#include "profile_window/profile_session.h"
#include "profiles/profile_file.h"
#include "profiles/profile_plan.h"
#include "runtime/panels/userint.h"
#include "runtime/system/local_time.h"
#include "runtime/system/numbers.h"
#include "runtime/toolbox/config_files.h"
#include "setpoint/units.h"

namespace {

const char kResourceFile[] = "launchexe.uir";
const int kPreviewPoints = 240;  // the preview chart's pointsPerScreen

// One segment as the editor holds it. The whole struct moves when rows are swapped, so the unknown
// keys and the reason stay with their segment.
struct Row {
  SegmentCells cells;
  // Not shown on the panel; BuildProfile copies them back into the segment, so an edit does not
  // lose them.
  UnknownKeys unknown;
  // Empty when the row is sound; rewritten for each row by every BuildProfile.
  std::string reason;
};

// State of the one editor. A panel of 0 means closed, and selected is an index into rows, or -1
// when no row is selected.
struct Editor {
  int panel = 0;
  std::string path;
  Profile base;  // as last read or saved: Revert, and the keys this program does not know
  std::vector<Row> rows;
  int selected = -1;
  bool dirty = false;
  bool valid = false;
  std::string problem;  // the first fault, "" when none
};

// The object is created on first use and then lives as long as the process; closing resets its
// contents, so references to it stay valid.
Editor &E() {
  static Editor e;
  return e;
}

std::string Text(int control) {
  std::string text;
  GetCtrlVal(E().panel, control, &text);
  return text;
}

// Returns the ring's value unchecked; callers that turn it into an enum clamp it first.
int RingValue(int control) {
  int value = 0;
  GetCtrlVal(E().panel, control, &value);
  return value;
}

void SetText(int control, const std::string &text) { SetCtrlVal(E().panel, control, text.c_str()); }

std::string Number(double value) { return ShortestNumber(value); }

std::string UnitText(bool celsius) { return celsius ? "°C" : "°F"; }

// Fills a column up to width and leaves at least one space, so neighbouring columns never touch:
// "20 °C" at width 10 gets five spaces, while "100" at width 3 becomes "100 ".
std::string Pad(const std::string &text, size_t width) {
  // Characters, not bytes: "°" is two bytes of UTF-8.
  size_t chars = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. Of the two bytes of "°", C2
  // and B0, only C2 counts.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++chars;
  return chars >= width ? text + " " : text + std::string(width - chars, ' ');
}

// ---- panel <-> profile ------------------------------------------------------------

void FillFromProfile(const Profile &p) {
  // Sets neither base nor dirty and checks nothing; the caller does that and then calls Refresh.
  // Values the profile does not use, such as the target of a soak, are left as empty text instead
  // of a misleading 0.
  Editor &e = E();
  SetText(PROFPANEL_NAME, p.name);
  SetCtrlVal(e.panel, PROFPANEL_UNIT, p.celsius ? 1 : 0);
  SetText(PROFPANEL_CYCLES, std::to_string(p.cycles));
  SetCtrlVal(e.panel, PROFPANEL_START, static_cast<int>(p.start));
  SetText(PROFPANEL_START_VALUE, p.start == START_VALUE ? Number(p.startValue) : "");
  SetCtrlVal(e.panel, PROFPANEL_HOLDBACK, static_cast<int>(p.holdbackOn));
  SetText(PROFPANEL_BAND, Number(p.holdbackBand));
  SetCtrlVal(e.panel, PROFPANEL_RECOVERY, static_cast<int>(p.recovery));
  SetText(PROFPANEL_OUTAGE, Number(p.maxOutageS));
  SetCtrlVal(e.panel, PROFPANEL_END, static_cast<int>(p.end));
  SetText(PROFPANEL_END_VALUE, p.end == END_SET ? Number(p.endValue) : "");
  e.rows.clear();
  for (const ProfileSegment &s : p.segments) {
    Row r;
    r.cells.type = s.type;
    if (s.type != SEGMENT_SOAK) r.cells.target = Number(s.target);
    if (s.type == SEGMENT_RAMP_RATE) r.cells.rate = Number(s.ratePerMin);
    if (s.type == SEGMENT_RAMP_TIME || s.type == SEGMENT_SOAK) r.cells.duration = Number(s.durationS);
    r.cells.note = s.note;
    r.unknown = s.unknown;
    e.rows.push_back(std::move(r));
  }
  e.selected = e.rows.empty() ? -1 : 0;
}

// A field's number: "" or the reason.
std::string FieldNumber(const char *name, const std::string &text, double *value) {
  // On a fault the target of value keeps what it held, because ParseTypedNumber writes only on
  // success.
  if (!ParseTypedNumber(text, value)) return std::string(name) + ": \"" + text + "\" is no number";
  return "";
}

// The profile the panel shows: true when every field and cell is sound.
// Each row's reason is kept with it; the first fault in e.problem.
bool BuildProfile(Profile *out) {
  // Fills *out even when there is a fault, so that Refresh can still take the unit and the chosen
  // options from it.
  Editor &e = E();
  // Starting from base carries over whatever the panel has no field for, including unknown keys.
  Profile p = e.base;
  p.name = Text(PROFPANEL_NAME);
  p.celsius = RingValue(PROFPANEL_UNIT) != 0;
  std::string problem;
  // Keeps the first fault only; later ones are ignored, so the problem line names the topmost
  // field at fault.
  auto note = [&problem](const std::string &fault) {
    if (problem.empty() && !fault.empty()) problem = fault;
  };
  // Read as a double so that "2.5" can be refused instead of being silently cut to 2.
  double cycles = 0;
  note(FieldNumber("cycles", Text(PROFPANEL_CYCLES), &cycles));
  if (problem.empty() && (cycles < 0 || cycles != std::floor(cycles) || cycles > PROFILE_MAX_CYCLES))
    note("cycles: must be a whole number from 0 (until stopped) to " + std::to_string(PROFILE_MAX_CYCLES));
  // Runs even after a fault, and clamping first matters: converting a double outside the range of
  // int is undefined.
  p.cycles = static_cast<int>(std::clamp(cycles, 0.0, static_cast<double>(PROFILE_MAX_CYCLES)));
  p.start = static_cast<ProfileStart>(std::clamp(RingValue(PROFPANEL_START), 0, 2));
  if (p.start == START_VALUE) note(FieldNumber("start value", Text(PROFPANEL_START_VALUE), &p.startValue));
  p.holdbackOn = static_cast<ProfileHoldback>(std::clamp(RingValue(PROFPANEL_HOLDBACK), 0, 3));
  note(FieldNumber("holdback band", Text(PROFPANEL_BAND), &p.holdbackBand));
  p.recovery = static_cast<ProfileRecovery>(std::clamp(RingValue(PROFPANEL_RECOVERY), 0, 3));
  note(FieldNumber("outage limit", Text(PROFPANEL_OUTAGE), &p.maxOutageS));
  p.end = static_cast<ProfileEnd>(std::clamp(RingValue(PROFPANEL_END), 0, 2));
  if (p.end == END_SET) note(FieldNumber("end value", Text(PROFPANEL_END_VALUE), &p.endValue));

  p.segments.clear();
  bool rowsSound = true;
  // Goes on after a faulty row, so that each row gets its own reason and the segments keep the
  // same indexes as the rows.
  for (size_t i = 0; i < e.rows.size(); ++i) {
    Row &r = e.rows[i];
    ProfileSegment s;
    r.reason = CheckSegmentCells(r.cells, p.celsius, &s);
    s.unknown = r.unknown;
    if (!r.reason.empty()) {
      rowsSound = false;
      note("segment " + std::to_string(i + 1) + ": " + r.reason);
    }
    p.segments.push_back(std::move(s));
  }
  if (problem.empty() && p.segments.empty()) problem = "segments: a profile needs at least one segment";
  // Skipped while anything is already wrong, since the profile then holds leftover or default
  // values whose faults would only mislead.
  if (problem.empty() && rowsSound) {
    // The file module's own rules, the same a file is read with.
    const std::string fault = CheckProfile(p);
    if (!fault.empty()) {
      problem = fault;
      // "segments[N]...": the fault belongs to row N.
      const std::string_view prefix = "segments[";
      // Takes the index out of the brackets. A fault that begins "segments[2].target" gives row 2,
      // which the list numbers 3, and the row's reason starts at "target". A fault of any other
      // shape, or an index past the rows, is left to the problem line alone.
      const size_t close = fault.find(']');
      size_t row = 0;
      if (fault.rfind(prefix, 0) == 0 && close != std::string::npos &&
          ParseNumber(std::string_view(fault).substr(prefix.size(), close - prefix.size()), &row) &&
          row < e.rows.size()) {
        const size_t dot = fault.find("].");
        e.rows[row].reason = dot == std::string::npos ? fault : fault.substr(dot + 2);
      }
    }
  }
  e.problem = problem;
  *out = std::move(p);
  return problem.empty();
}

// ---- what the panel shows -----------------------------------------------------------

std::string RowLabel(size_t i, const Row &r, bool celsius) {
  // Shows the cells as typed, not as parsed, so a faulty entry can be recognised in the list. Text
  // wider than its column pushes the rest of the line to the right.
  const SegmentCells &c = r.cells;
  const std::string unit = UnitText(celsius);
  std::string label = Pad(std::to_string(i + 1), 3) + Pad(SegmentTypeName(c.type), 10);
  label += Pad(c.type == SEGMENT_SOAK ? "" : c.target + " " + unit, 10);
  label += Pad(c.type == SEGMENT_RAMP_RATE ? c.rate + " " + unit + "/min" : "", 13);
  label += Pad(c.type == SEGMENT_RAMP_TIME || c.type == SEGMENT_SOAK ? c.duration + " s" : "", 9);
  label += Pad(c.note, 14);
  if (!r.reason.empty()) label += "<< " + r.reason;
  return label;
}

void ShowRows(bool celsius) {
  Editor &e = E();
  ClearListCtrl(e.panel, PROFPANEL_SEGMENTS);
  for (size_t i = 0; i < e.rows.size(); ++i)
    InsertListItem(e.panel, PROFPANEL_SEGMENTS, -1, RowLabel(i, e.rows[i], celsius).c_str());
  // Brings the selection back inside the list after rows were removed; an empty list gives -1.
  if (e.selected >= static_cast<int>(e.rows.size())) e.selected = static_cast<int>(e.rows.size()) - 1;
  if (e.selected >= 0) SetCtrlIndex(e.panel, PROFPANEL_SEGMENTS, e.selected);
}

// Depends on selected being -1 or a valid row index, since it indexes rows directly. Without a row
// the cells show their defaults and are dimmed.
void ShowCells() {
  Editor &e = E();
  const bool has = e.selected >= 0;
  const SegmentCells cells = has ? e.rows[static_cast<size_t>(e.selected)].cells : SegmentCells{};
  SetCtrlVal(e.panel, PROFPANEL_KIND, static_cast<int>(cells.type));
  SetText(PROFPANEL_TARGET, cells.target);
  SetText(PROFPANEL_RATE, cells.rate);
  SetText(PROFPANEL_DURATION, cells.duration);
  SetText(PROFPANEL_NOTE, cells.note);
  // The cells a kind has no use for are dimmed.
  const ProfileSegmentType t = cells.type;
  SetCtrlAttribute(e.panel, PROFPANEL_KIND, ATTR_DIMMED, has ? 0 : 1);
  SetCtrlAttribute(e.panel, PROFPANEL_NOTE, ATTR_DIMMED, has ? 0 : 1);
  SetCtrlAttribute(e.panel, PROFPANEL_TARGET, ATTR_DIMMED, has && t != SEGMENT_SOAK ? 0 : 1);
  SetCtrlAttribute(e.panel, PROFPANEL_RATE, ATTR_DIMMED, has && t == SEGMENT_RAMP_RATE ? 0 : 1);
  SetCtrlAttribute(e.panel, PROFPANEL_DURATION, ATTR_DIMMED,
                   has && (t == SEGMENT_RAMP_TIME || t == SEGMENT_SOAK) ? 0 : 1);
  const std::string reason = has ? e.rows[static_cast<size_t>(e.selected)].reason : "";
  SetText(PROFPANEL_ROW_REASON,
          reason.empty() ? "" : "Segment " + std::to_string(e.selected + 1) + ": " + reason);
  // These buttons act on the selected row; Add works without one and is not dimmed here.
  for (int id : {PROFPANEL_INSERT, PROFPANEL_DELETE, PROFPANEL_UP, PROFPANEL_DOWN})
    SetCtrlAttribute(e.panel, id, ATTR_DIMMED, has ? 0 : 1);
}

// The set value the plan asks for at time t (°C).
double PlanValueAt(const std::vector<PlanRow> &plan, double t) {
  // The first row whose end is not before t decides, so a time on a boundary still belongs to the
  // earlier row and gives its final value.
  for (const PlanRow &r : plan) {
    if (t > r.end) continue;
    // A row that takes no time has no slope; without this line the division below would be by
    // zero.
    if (r.end <= r.start) return r.toC;
    // Linear between the ends: in a row from 60 s to 180 s rising from 20 to 80, t = 90 gives f =
    // 0.25 and the value 35.
    const double f = std::clamp((t - r.start) / (r.end - r.start), 0.0, 1.0);
    return r.fromC + f * (r.toC - r.fromC);
  }
  // Past the end of the plan the last value holds.
  return plan.empty() ? 0 : plan.back().toC;
}

void ShowPreview(const Profile &p, bool valid) {
  Editor &e = E();
  const int panel = e.panel;
  // Cleared before the validity check, so a faulty profile leaves an empty chart and not the curve
  // of an earlier state.
  ClearStripChart(panel, PROFPANEL_PREVIEW);
  DeleteAxisItem(panel, PROFPANEL_PREVIEW, VAL_XAXIS, 0, -1);
  const unsigned char unit = p.celsius ? 1 : 0;
  const double low = SetValueLowerBound(unit), high = SetValueUpperBound(unit);
  // Leaves 5 % of the span free on both sides, so the two limit lines do not lie on the chart's
  // edge. Limits of 0 and 400 would give an axis from -20 to 420.
  const double margin = (high - low) * 0.05;
  SetAxisScalingMode(panel, PROFPANEL_PREVIEW, VAL_LEFT_YAXIS, VAL_MANUAL, low - margin, high + margin);
  if (!valid) {
    SetText(PROFPANEL_TOTAL, "Total: -");
    SetText(PROFPANEL_FINISH, "");
    return;
  }
  // A start from the controller is planned from the lowest set value, as
  // --check plans it.
  ProfilePosition start;
  start.from = StartCelsius(p, SetValueLowerBound(1), SetValueLowerBound(1));
  bool more = false;
  const std::vector<PlanRow> plan = PlanAhead(p, start, 0, 4000, &more);
  const double total = plan.empty() ? 0 : plan.back().end;
  // Three values per point, interleaved as profile, lower limit, upper limit: 240 points make 720
  // values.
  std::vector<double> values;
  values.reserve(static_cast<size_t>(kPreviewPoints) * 3);
  for (int i = 0; i < kPreviewPoints; ++i) {
    // Dividing by one less than the number of points puts the first point at 0 and the last
    // exactly at the end of the plan.
    const double t = total * i / (kPreviewPoints - 1);
    // The plan is in °C, the axis and both limits in the profile's own unit, hence the conversion.
    values.push_back(CelsiusToProfile(p, PlanValueAt(plan, t)));
    values.push_back(low);
    values.push_back(high);
  }
  PlotStripChart(panel, PROFPANEL_PREVIEW, values.data(), static_cast<int>(values.size()), 0, 0, VAL_DOUBLE);
  // Five labels at the quarters of the total. Integer division places them at points 0, 59, 119,
  // 179 and 239; for a total of 3600 s they stand for 0, 900, 1800, 2700 and 3600 s.
  for (int k = 0; k <= 4; ++k) {
    const int point = (kPreviewPoints - 1) * k / 4;
    InsertAxisItem(panel, PROFPANEL_PREVIEW, VAL_XAXIS, -1, ClockText(total * k / 4).c_str(), point);
  }
  const bool endless = p.cycles == 0;
  SetText(PROFPANEL_TOTAL, endless ? "Total: until stopped (one cycle " + DurationText(total) + ")"
                                   : "Total: " + DurationText(total));
  if (endless) {
    SetText(PROFPANEL_FINISH, "");
    return;
  }
  const std::string at = ClockLocalTime(std::time(nullptr) + static_cast<std::time_t>(std::llround(total)));
  SetText(PROFPANEL_FINISH, "Finishes at " + at.substr(0, 5) + " if started now");
}

// Takes the name from the field and not from base, so the title follows an edit before it is
// saved.
void ShowTitle() {
  Editor &e = E();
  std::string name = Text(PROFPANEL_NAME);
  if (name.empty()) name = "(no name)";
  const std::string title = "Profile Editor - " + name + (e.dirty ? " *" : "") +
                            (e.path.empty() ? "" : "  [" + e.path + "]");
  SetPanelAttribute(e.panel, ATTR_TITLE, title.c_str());
}

// The order matters. BuildProfile writes the reasons and the problem that the later steps show,
// and ShowRows corrects the selection before ShowCells uses it as an index.
void Refresh() {
  Editor &e = E();
  Profile p;
  e.valid = BuildProfile(&p);
  ShowRows(p.celsius);
  ShowCells();
  SetText(PROFPANEL_PROBLEM, e.problem);
  SetCtrlAttribute(e.panel, PROFPANEL_START_VALUE, ATTR_DIMMED, p.start == START_VALUE ? 0 : 1);
  SetCtrlAttribute(e.panel, PROFPANEL_END_VALUE, ATTR_DIMMED, p.end == END_SET ? 0 : 1);
  SetCtrlAttribute(e.panel, PROFPANEL_BAND, ATTR_DIMMED, p.holdbackOn == HOLDBACK_OFF ? 1 : 0);
  ShowPreview(p, e.valid);
  ShowTitle();
}

void Changed() {
  // Set before Refresh, because the title drawn there shows the star of an unsaved profile.
  E().dirty = true;
  Refresh();
}

// ---- save, revert, close ------------------------------------------------------------

bool SaveTo(const std::string &path) {
  // Returns true only when the file was written. Until then path, base and dirty stay as they
  // were, so a failed save loses nothing. Save passes e.path itself as path, so the editor must
  // not be reset while path is still needed.
  Editor &e = E();
  Profile p;
  // Reads the panel afresh instead of relying on e.valid from the last Refresh.
  if (!BuildProfile(&p)) {
    Refresh();
    const std::string text = "The profile was not saved: " + e.problem;
    // Nothing is logged here, so ShowMessage shows the information icon despite the level; the
    // failed write below is logged and gets the error icon.
    ShowMessage("Profile", text.c_str(), 0, LOG_WARN);
    return false;
  }
  const int err = SaveProfileFile(path, p);
  if (err != 0) {
    const std::string text = "The profile could not be saved to " + path + ": " + std::strerror(err);
    ShowMessage("ERROR", text.c_str(), 1, LOG_ERROR);
    return false;
  }
  e.path = path;
  // From here on the saved state is what the next rebuild starts from and what Revert falls back
  // on.
  e.base = p;
  e.dirty = false;
  const std::string entry = "Profile " + p.name + " saved to " + path;
  LogEvent(LOG_INFO, entry.c_str(), 0, 0);
  Refresh();
  ProfileFileSaved(path);
  return true;
}

bool SaveAs() {
  Editor &e = E();
  const std::string folder = ProfilesFolder();
  if (!folder.empty()) MakeFolderPath(folder);
  std::string name = Text(PROFPANEL_NAME);
  // Replaces characters that file names cannot hold on Windows, in the proposal only: "Ramp 5/min"
  // is offered as "Ramp 5_min.json" while the profile keeps its name.
  for (char &c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      c = '_';
  if (name.empty()) name = "profile";
  const std::string proposed = !e.path.empty() ? e.path : (folder.empty() ? "" : folder + "/") + name + ".json";
  std::string path;
  // Leaving the dialog without a choice counts as not saved, which lets AskAndClose keep the
  // window open.
  if (FileSavePopup(proposed.c_str(), "Profiles (*.json)", "Save Profile As", &path) != 1) return false;
  return SaveTo(path);
}

bool Save() {
  Editor &e = E();
  return e.path.empty() ? SaveAs() : SaveTo(e.path);
}

// Closes without asking. The reset sets panel to 0, so a second call does nothing and the next
// OpenProfileEditor loads a new panel.
void Close() {
  Editor &e = E();
  if (e.panel <= 0) return;
  DiscardPanel(e.panel);
  e = Editor{};
}

// Closing with unsaved changes asks; Cancel keeps the editor open.
void AskAndClose() {
  Editor &e = E();
  if (e.dirty) {
    std::string name = Text(PROFPANEL_NAME);
    const std::string question = "Save the changes to the profile " + (name.empty() ? "" : "\"" + name + "\" ") +
                                 "before closing?";
    const int answer = GenericMessagePopup("Profile Editor", question.c_str(), "Save", "Discard", "Cancel", nullptr, 0,
                                           0, VAL_GENERIC_POPUP_NO_CTRL, VAL_GENERIC_POPUP_BTN1,
                                           VAL_GENERIC_POPUP_BTN3);
    if (answer == VAL_GENERIC_POPUP_BTN3) return;
    // A save that fails, or whose file dialog is cancelled, also keeps the editor open; otherwise
    // the changes would be lost with the panel.
    if (answer == VAL_GENERIC_POPUP_BTN1 && !Save()) return;
  }
  Close();
}

// Fills in the rate or duration the type requires, so that a new row does not start out with a
// missing cell. A soak needs no target, so callers may pass "".
Row NewRow(ProfileSegmentType type, const std::string &target) {
  Row r;
  r.cells.type = type;
  r.cells.target = target;
  if (type == SEGMENT_RAMP_RATE) r.cells.rate = "5";
  if (type == SEGMENT_SOAK || type == SEGMENT_RAMP_TIME) r.cells.duration = "600";
  return r;
}

bool Commit(int event) { return event == EVENT_COMMIT; }

}  // namespace

// Accepts a decimal comma as well as a point and ignores blanks around the number: " 87,5 " gives
// 87.5. Returns false and leaves *value alone for empty text, other text and values that are not
// finite.
bool ParseTypedNumber(const std::string &text, double *value) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  std::string t = text.substr(b, text.find_last_not_of(" \t") - b + 1);
  // More than one separator is refused, so "1,234.5" is no number. A single comma is always the
  // decimal sign: "1,234" reads as 1.234.
  if (std::count(t.begin(), t.end(), ',') + std::count(t.begin(), t.end(), '.') > 1) return false;
  std::replace(t.begin(), t.end(), ',', '.');
  double v = 0;
  if (!ParseNumber(t, &v) || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Checks target, rate and duration in that order and stops at the first fault. Cells the type does
// not use are not looked at, so text left in them does no harm. The segment, which may be null, is
// written even on a fault and then holds only what was parsed so far.
std::string CheckSegmentCells(const SegmentCells &c, bool celsius, ProfileSegment *segment) {
  ProfileSegment s;
  s.type = c.type;
  s.note = c.note;
  const unsigned char unit = celsius ? 1 : 0;
  // Limits in the profile's unit, the same unit as the typed target; both ends are allowed.
  const double low = SetValueLowerBound(unit), high = SetValueUpperBound(unit);
  std::string reason;
  if (c.type != SEGMENT_SOAK) {
    if (!ParseTypedNumber(c.target, &s.target))
      reason = c.target.empty() ? "target: missing" : "target: \"" + c.target + "\" is no number";
    else if (s.target < low || s.target > high)
      reason = "target: must be from " + FormatFixed(low, 1) + " to " + FormatFixed(high, 1) + " " + UnitText(celsius);
  }
  if (reason.empty() && c.type == SEGMENT_RAMP_RATE) {
    if (!ParseTypedNumber(c.rate, &s.ratePerMin))
      reason = c.rate.empty() ? "rate: missing" : "rate: \"" + c.rate + "\" is no number";
    else if (!(s.ratePerMin > 0))
      reason = "rate: must be > 0";
  }
  if (reason.empty() && (c.type == SEGMENT_RAMP_TIME || c.type == SEGMENT_SOAK)) {
    if (!ParseTypedNumber(c.duration, &s.durationS))
      reason = c.duration.empty() ? "duration: missing" : "duration: \"" + c.duration + "\" is no number";
    else if (!(s.durationS > 0))
      reason = "duration: must be > 0";
    else if (s.durationS > PROFILE_MAX_SECONDS)
      reason = "duration: must be at most a year (" + Number(PROFILE_MAX_SECONDS) + " s)";
  }
  if (segment) *segment = std::move(s);
  return reason;
}

void OpenProfileEditor(const Profile *profile, const std::string &path) {
  Editor &e = E();
  // One editor at a time: when it is already open it is only brought up, and the profile and path
  // passed in are ignored, so unsaved edits survive.
  if (e.panel > 0) {
    DisplayPanel(e.panel);
    return;
  }
  const int panel = LoadPanel(0, kResourceFile, PROFPANEL);
  if (panel < 0) return;
  e = Editor{};
  e.panel = panel;
  e.path = path;
  if (profile) {
    e.base = *profile;
  } else {
    // Starting point for a new profile: a ramp to 100 at 5 per minute, then a soak of 600 s. It is
    // not marked dirty, so closing it untouched asks nothing.
    e.base = Profile{};
    e.base.name = "New profile";
    e.base.segments.push_back(ProfileSegment{SEGMENT_RAMP_RATE, 100, 5, 0, "", {}});
    e.base.segments.push_back(ProfileSegment{SEGMENT_SOAK, 0, 0, 600, "", {}});
  }
  // The panel must be filled before Refresh, which reads the fields back from it.
  FillFromProfile(e.base);
  Refresh();
  DisplayPanel(panel);
}

// Gives 0 while no editor is open.
int ProfileEditorPanel() { return E().panel; }

// Only forgets the state; unlike Close it does not discard the panel.
void ResetProfileEditor() { E() = Editor{}; }

// One handler can serve different fields, because Changed reads them all again.
int ProfileFieldCB(int, int, int event, void *, int, int) {
  if (Commit(event)) Changed();
  return 0;
}

int ProfileSegmentsCB(int panel, int, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED && event != EVENT_COMMIT) return 0;
  int index = -1;
  GetCtrlIndex(panel, PROFPANEL_SEGMENTS, &index);
  // Selecting a row changes nothing in the profile, so only the cells are redrawn and dirty stays
  // as it is.
  E().selected = index;
  ShowCells();
  return 0;
}

int ProfileCellCB(int, int control, int event, void *, int, int) {
  if (!Commit(event)) return 0;
  Editor &e = E();
  if (e.selected < 0) return 0;
  SegmentCells &c = e.rows[static_cast<size_t>(e.selected)].cells;
  // Only the committed cell is stored. A change of kind leaves the other texts in the row, so
  // switching back brings them up again.
  switch (control) {
    case PROFPANEL_KIND: c.type = static_cast<ProfileSegmentType>(std::clamp(RingValue(PROFPANEL_KIND), 0, 3)); break;
    case PROFPANEL_TARGET: c.target = Text(PROFPANEL_TARGET); break;
    case PROFPANEL_RATE: c.rate = Text(PROFPANEL_RATE); break;
    case PROFPANEL_DURATION: c.duration = Text(PROFPANEL_DURATION); break;
    case PROFPANEL_NOTE: c.note = Text(PROFPANEL_NOTE); break;
    // Returns before Changed, so an unexpected control does not mark the profile as edited.
    default: return 0;
  }
  Changed();
  return 0;
}

int ProfileRowCB(int, int control, int event, void *, int, int) {
  if (!Commit(event)) return 0;
  Editor &e = E();
  const int n = static_cast<int>(e.rows.size());
  const int at = e.selected;
  // A new row continues from the one before it: a soak after a ramp.
  const std::string lastTarget = n > 0 ? e.rows.back().cells.target : "";
  switch (control) {
    case PROFPANEL_ADD:
      e.rows.push_back(NewRow(SEGMENT_SOAK, ""));
      // n was counted before the row was added, so it is the index of the new last row.
      e.selected = n;
      break;
    case PROFPANEL_INSERT:
      if (at < 0) return 0;
      // The new row goes in front of the selected one and takes over its index, so it becomes the
      // selected row.
      e.rows.insert(e.rows.begin() + at, NewRow(SEGMENT_RAMP_RATE, lastTarget.empty() ? "100" : lastTarget));
      break;
    case PROFPANEL_DELETE:
      if (at < 0) return 0;
      e.rows.erase(e.rows.begin() + at);
      // The row after the deleted one moves up into the selection. Deleting the last of three rows
      // selects index 1, and deleting the only row gives -1.
      if (e.selected >= static_cast<int>(e.rows.size())) e.selected = static_cast<int>(e.rows.size()) - 1;
      break;
    case PROFPANEL_UP:
      // The first row cannot go up. Returning here also avoids marking the profile dirty for
      // nothing; Down does the same for the last row.
      if (at <= 0) return 0;
      std::swap(e.rows[static_cast<size_t>(at)], e.rows[static_cast<size_t>(at) - 1]);
      // The selection follows the moved row, so repeated clicks carry the same row further.
      e.selected = at - 1;
      break;
    case PROFPANEL_DOWN:
      if (at < 0 || at + 1 >= n) return 0;
      std::swap(e.rows[static_cast<size_t>(at)], e.rows[static_cast<size_t>(at) + 1]);
      e.selected = at + 1;
      break;
    default: return 0;
  }
  Changed();
  return 0;
}

int ProfileSaveCB(int, int, int event, void *, int, int) {
  if (Commit(event)) Save();
  return 0;
}

int ProfileSaveAsCB(int, int, int event, void *, int, int) {
  if (Commit(event)) SaveAs();
  return 0;
}

int ProfileRevertCB(int, int, int event, void *, int, int) {
  if (!Commit(event)) return 0;
  Editor &e = E();
  Profile p = e.base;
  std::string error;
  // The file as it is on the disk; a profile never saved goes back to how it began.
  if (!e.path.empty() && !LoadProfileFile(e.path, &p, &error)) p = e.base;
  FillFromProfile(p);
  // Must come before Refresh, since BuildProfile starts from base; otherwise values without a
  // field on the panel would still be those from before the revert.
  e.base = p;
  e.dirty = false;
  Refresh();
  return 0;
}

int ProfileCloseCB(int, int, int event, void *, int, int) {
  if (Commit(event)) AskAndClose();
  return 0;
}
