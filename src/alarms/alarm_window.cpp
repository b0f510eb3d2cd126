/*
 * Shows the active alarms in the main panel's bar and lets the operator edit the alarm rules in a
 * dialog. Events arrive through two consumers added at start: one redraws the bar from
 * ActiveAlarms, the other sends a desktop notification. The dialog is filled from
 * CurrentAlarmSettings and read back by ReadDialog when a value or OK is committed; only OK
 * applies the result, and then saves it. Temperatures are converted for display, and a field left
 * alone gets its stored number and unit back.
 */
#include "alarms/alarm_window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "alarms/alarm_settings.h"
#include "alarms/alarms.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "popups/popups.h"
#include "runtime/panels/userint.h"
#include "runtime/system/notification.h"
#include "runtime/system/utility.h"
#include "runtime/toolbox/registry.h"
#include "state/app_context.h"
#include "state/program_identity.h"

namespace {

const char kResourceFile[] = "launchexe.uir";
int g_dialog = 0;  // the open dialog (user-interface thread)

// Clears g_dialog only while it still names this panel, so closing an older panel does not lose
// the handle of a newer one.
void CloseDialog(int panel) {
  DiscardPanel(panel);
  if (g_dialog == panel) g_dialog = 0;
}
// The bar's text stays within the chart's width.
constexpr size_t kBarTextMax = 100;

// Sort key of the bar: 3 for an error, 2 for a warning, 1 for the rest, and 10 more while not
// acknowledged. An unacknowledged notice (11) therefore comes before an acknowledged error (3).
int Urgency(const ActiveAlarm &a) {
  const int level = a.level == LOG_ERROR ? 3 : a.level == LOG_WARN ? 2 : 1;
  return a.acknowledged ? level : level + 10;
}

int BarColour(const ActiveAlarm &a) {
  // Tested before the level, so an acknowledged error no longer shows in the error colour.
  if (a.acknowledged) return 0x404040;
  if (a.level == LOG_ERROR) return 0xC00000;
  if (a.level == LOG_WARN) return 0x9A6000;
  return 0x007000;
}

// Cuts a UTF-8 text to at most `max` bytes on a character's start.
std::string Cut(std::string text, size_t max) {
  if (text.size() <= max) return text;
  // Leaves three bytes for the dots, so `max` must be at least 3 or the unsigned subtraction
  // wraps. `at` is the first byte dropped and moves back over continuation bytes: with max 100 and
  // a two-byte character at 96 and 97, it goes from 97 to 96 and the result has 99 bytes.
  size_t at = max - 3;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return text.substr(0, at) + "...";
}

// ---- The dialog: temperatures in the display unit ------------------------------------

bool DisplayCelsius() { return appContext.settings.celsius.load() != 0; }

// For a point on the scale, so the offset of 32 counts: 300 °C shows as 572 °F. A value already in
// the display unit passes through unconverted.
double ShowTemperature(const AlarmTemperature &t) {
  const bool c = DisplayCelsius();
  if (t.celsius == c) return t.value;
  return c ? (t.value - 32.0) / 1.8 : t.value * 1.8 + 32.0;
}

// For bands and rates, where only the size of a degree counts: 5 °C is 9 °F. With the offset it
// would wrongly become 41.
double ShowDifference(const AlarmTemperature &t) {
  const bool c = DisplayCelsius();
  if (t.celsius == c) return t.value;
  return c ? t.value / 1.8 : t.value * 1.8;
}

// The reached band the display unit gives when none is set.
double DefaultReachedBand() { return DisplayCelsius() ? 2.0 : 4.0; }

struct UnitLabel {
  int control;
  const char *before, *after;  // around the unit
};
// FillDialog builds these labels again for each dialog opened, so they follow the display unit. A
// new temperature field needs a row here to show its unit.
const UnitLabel kUnitLabels[] = {
    {ALARMPANEL_DEVIATION_BAND, "Band (", ")"},  {ALARMPANEL_HIGH_LIMIT, "Above (", ")"},
    {ALARMPANEL_LOW_LIMIT, "Below (", ")"},      {ALARMPANEL_RATE_LIMIT, "Faster than (", "/min)"},
    {ALARMPANEL_REACHED_BAND, "Band (", ")"},
};

double Value(int panel, int control) {
  double v = 0;
  GetCtrlVal(panel, control, &v);
  return v;
}

bool On(int panel, int control) {
  int v = 0;
  GetCtrlVal(panel, control, &v);
  return v != 0;
}

// What the dialog holds, as settings; `problem` when it cannot be taken.
AlarmSettings ReadDialog(int panel, std::string *problem) {
  // Starting from the settings in force carries over whatever no control sets, and a reached band
  // left as shown.
  AlarmSettings s = CurrentAlarmSettings();
  const bool c = DisplayCelsius();
  s.deviationOn = On(panel, ALARMPANEL_DEVIATION);
  s.deviationBand = {Value(panel, ALARMPANEL_DEVIATION_BAND), c};
  s.deviationSeconds = Value(panel, ALARMPANEL_DEVIATION_SECONDS);
  s.highOn = On(panel, ALARMPANEL_HIGH);
  s.highLimit = {Value(panel, ALARMPANEL_HIGH_LIMIT), c};
  s.lowOn = On(panel, ALARMPANEL_LOW);
  s.lowLimit = {Value(panel, ALARMPANEL_LOW_LIMIT), c};
  s.rateOn = On(panel, ALARMPANEL_RATE);
  s.ratePerMinute = {Value(panel, ALARMPANEL_RATE_LIMIT), c};
  s.reachedOn = On(panel, ALARMPANEL_REACHED);
  const double band = Value(panel, ALARMPANEL_REACHED_BAND);
  // The band left at what the display gives by default stays "the
  // display's default", so that a unit switch keeps 2 °C / 4 °F.
  const bool bandAsShown = s.reachedBand ? band == ShowDifference(*s.reachedBand) : band == DefaultReachedBand();
  // With no band set and °F displayed, a field still at 4 leaves reachedBand empty, while 5 stores
  // 5 °F.
  if (!bandAsShown) s.reachedBand = AlarmTemperature{band, c};
  s.reachedSeconds = Value(panel, ALARMPANEL_REACHED_SECONDS);
  s.linkLostOn = On(panel, ALARMPANEL_LINK_LOST);
  // Rounded to a whole number of polls: 2.6 becomes 3.
  s.linkLostPolls = static_cast<int>(std::lround(Value(panel, ALARMPANEL_LINK_POLLS)));
  s.profileHeldOn = On(panel, ALARMPANEL_PROFILE_HELD);
  // The dialog works in minutes and the settings in seconds: 10 becomes 600, and FillDialog
  // divides by 60 again.
  s.profileHeldSeconds = Value(panel, ALARMPANEL_PROFILE_HELD_MINUTES) * 60.0;
  s.profileDoneOn = On(panel, ALARMPANEL_PROFILE_DONE);
  s.profileAbortedOn = On(panel, ALARMPANEL_PROFILE_ABORTED);
  s.sound = On(panel, ALARMPANEL_SOUND);
  // Values left as shown keep their own unit and number exactly.
  const AlarmSettings old = CurrentAlarmSettings();
  // An untouched field is known by comparing it with the same conversion FillDialog used. A band
  // kept as 5 °C shows as 9 °F; left alone, it goes back as 5 °C and not as 9 °F.
  if (s.deviationBand.value == ShowDifference(old.deviationBand)) s.deviationBand = old.deviationBand;
  if (s.highLimit.value == ShowTemperature(old.highLimit)) s.highLimit = old.highLimit;
  if (s.lowLimit.value == ShowTemperature(old.lowLimit)) s.lowLimit = old.lowLimit;
  if (s.ratePerMinute.value == ShowDifference(old.ratePerMinute)) s.ratePerMinute = old.ratePerMinute;

  std::string command;
  GetCtrlVal(panel, ALARMPANEL_COMMAND, &command);
  // One problem is told at a time, the command's first. The limits are compared in °C because each
  // may carry its own unit: low 20 °C with high 50 °F (10 °C) is refused, and so are equal limits.
  // With either alarm off they are not compared.
  if (!SplitCommandWords(command, &s.command))
    *problem = "The command has a quote that is not closed.";
  else if (s.highOn && s.lowOn && !(s.lowLimit.Celsius() < s.highLimit.Celsius()))
    *problem = "The low limit must be below the high limit.";
  // The settings come back even when `problem` is set, so the caller must look at that before
  // using them.
  return s;
}

// Must use the same conversions as ReadDialog compares with; changed on one side only, untouched
// fields would be taken for edited ones.
void FillDialog(int panel) {
  const AlarmSettings s = CurrentAlarmSettings();
  const char *unit = DisplayCelsius() ? "°C" : "°F";
  for (const UnitLabel &l : kUnitLabels)
    SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, (std::string(l.before) + unit + l.after).c_str());
  SetCtrlVal(panel, ALARMPANEL_DEVIATION, s.deviationOn ? 1 : 0);
  SetCtrlVal(panel, ALARMPANEL_DEVIATION_BAND, ShowDifference(s.deviationBand));
  SetCtrlVal(panel, ALARMPANEL_DEVIATION_SECONDS, s.deviationSeconds);
  SetCtrlVal(panel, ALARMPANEL_HIGH, s.highOn ? 1 : 0);
  SetCtrlVal(panel, ALARMPANEL_HIGH_LIMIT, ShowTemperature(s.highLimit));
  SetCtrlVal(panel, ALARMPANEL_LOW, s.lowOn ? 1 : 0);
  SetCtrlVal(panel, ALARMPANEL_LOW_LIMIT, ShowTemperature(s.lowLimit));
  SetCtrlVal(panel, ALARMPANEL_RATE, s.rateOn ? 1 : 0);
  SetCtrlVal(panel, ALARMPANEL_RATE_LIMIT, ShowDifference(s.ratePerMinute));
  SetCtrlVal(panel, ALARMPANEL_REACHED, s.reachedOn ? 1 : 0);
  SetCtrlVal(panel, ALARMPANEL_REACHED_BAND, s.reachedBand ? ShowDifference(*s.reachedBand) : DefaultReachedBand());
  SetCtrlVal(panel, ALARMPANEL_REACHED_SECONDS, s.reachedSeconds);
  SetCtrlVal(panel, ALARMPANEL_LINK_LOST, s.linkLostOn ? 1 : 0);
  SetCtrlVal(panel, ALARMPANEL_LINK_POLLS, s.linkLostPolls);
  SetCtrlVal(panel, ALARMPANEL_PROFILE_HELD, s.profileHeldOn ? 1 : 0);
  SetCtrlVal(panel, ALARMPANEL_PROFILE_HELD_MINUTES, s.profileHeldSeconds / 60.0);
  SetCtrlVal(panel, ALARMPANEL_PROFILE_DONE, s.profileDoneOn ? 1 : 0);
  SetCtrlVal(panel, ALARMPANEL_PROFILE_ABORTED, s.profileAbortedOn ? 1 : 0);
  SetCtrlVal(panel, ALARMPANEL_SOUND, s.sound ? 1 : 0);
  SetCtrlVal(panel, ALARMPANEL_COMMAND, JoinCommandWords(s.command).c_str());
}

void NotifyDesktop(const AlarmEvent &event) {
  // The operator is told of what needs them, wherever they are on the
  // desktop, without a popup that waits: raised and told again, not cleared
  // or acknowledged (the history and the bar have those).
  if (event.change != ALARM_RAISED && event.change != ALARM_RENOTIFIED) return;
  const NotifyUrgency urgency = event.level == LOG_ERROR  ? NOTIFY_CRITICAL
                                : event.level == LOG_DONE ? NOTIFY_LOW
                                                          : NOTIFY_NORMAL;
  Notify("TR5120 Programmer", AlarmEventText(event), urgency);
}

}  // namespace

// The default AlarmOutputs turns on history, sound and command. StartAlarms does not remove
// consumers, so calling this twice would add both again and notify twice for each event. The last
// call draws the bar before the first event.
void StartAlarmsInTheWindow() {
  StartAlarms(AlarmOutputs{});
  AddAlarmConsumer([](const AlarmEvent &) { ShowAlarmBar(); });
  AddAlarmConsumer(NotifyDesktop);
  ShowAlarmBar();
}


// Asks for the active alarms afresh instead of taking an event, so it may be called at any time;
// without a main panel it does nothing.
void ShowAlarmBar() {
  const int panel = appContext.mainPanel;
  if (panel <= 0) return;
  std::vector<ActiveAlarm> active = ActiveAlarms();
  // Stable, so alarms of equal urgency keep the order ActiveAlarms gives them.
  std::stable_sort(active.begin(), active.end(),
                   [](const ActiveAlarm &a, const ActiveAlarm &b) { return Urgency(a) > Urgency(b); });
  std::string text = "No active alarms";
  int colour = 0x606060;
  bool unacknowledged = false;
  if (!active.empty()) {
    const ActiveAlarm &first = active.front();
    const bool notice = first.level == LOG_DONE;
    std::string more;
    if (active.size() > 1) more = " (+" + std::to_string(active.size() - 1) + " more)";
    // The count's room is taken off before the cut, so a long message loses its own end and never
    // the count: " (+2 more)" is 10 bytes and leaves 90 for the message.
    text = Cut((notice ? "" : "ALARM: ") + first.message + (first.acknowledged ? " (acknowledged)" : ""),
               kBarTextMax - more.size()) +
           more;
    colour = BarColour(first);
    unacknowledged = std::any_of(active.begin(), active.end(), [](const ActiveAlarm &a) { return !a.acknowledged; });
  }
  SetCtrlVal(panel, MAINPANEL_ALARM_TEXT, text.c_str());
  SetCtrlAttribute(panel, MAINPANEL_ALARM_TEXT, ATTR_TEXT_COLOR, colour);
  SetCtrlAttribute(panel, MAINPANEL_ALARM_ACK, ATTR_DIMMED, unacknowledged ? 0 : 1);
}

// Acknowledges all active alarms, not just the one shown. The bar is redrawn by its consumer when
// the resulting events arrive.
int AcknowledgeAlarmsCB(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) AcknowledgeAlarms();
  return 0;
}

int AlarmDialogPanel() { return g_dialog; }

void MenuAlarms(int, int, void *, int) {
  const int panel = LoadPanel(0, kResourceFile, ALARMPANEL);
  if (panel < 0) return;
  // Set only after a successful load and before the popup is installed, so a failed load leaves
  // the earlier value.
  g_dialog = panel;
  FillDialog(panel);
  InstallPopup(panel);
}

// Calls ReadDialog for its checks alone; the settings it returns are dropped.
int AlarmValueCB(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  std::string problem;
  ReadDialog(panel, &problem);
  if (!problem.empty()) ShowMessage("PROBLEM", problem.c_str(), 0, 0);
  return 0;
}

int AlarmOkCB(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  std::string problem;
  const AlarmSettings s = ReadDialog(panel, &problem);
  if (!problem.empty()) {
    ShowMessage("PROBLEM", problem.c_str(), 0, 0);
    return 0;
  }
  // Without a change nothing is applied, logged or saved.
  const bool changed = !(s == CurrentAlarmSettings());
  // The values must have been read by now, since the controls go with the panel.
  CloseDialog(panel);
  if (!changed) return 0;
  // Applied before saving, so when the save fails the new rules still hold for this run.
  ApplyAlarmSettings(s);
  LogEvent(LOG_INFO, "Alarm settings changed", 0, 0);
  // Kept at once: an alarm set up for a night's run must not wait for the
  // program's exit to be saved.
  if (const int err = SaveAlarmSettings(s)) {
    const std::string text =
        std::string(GetGeneralErrorString(err)) + ". The alarm settings could not be saved.";
    ShowMessage("ERROR", text.c_str(), 1, LOG_ERROR);
  }
  // Covers a change that gives no event, for which the bar's consumer would not be called.
  ShowAlarmBar();
  return 0;
}

int AlarmCancelCB(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) CloseDialog(panel);
  return 0;
}

int AlarmHelpCB(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) SystemHelp(HELP_FILE, HELP_CONTEXT, ALARMS_HELP_CONTEXT);
  return 0;
}
