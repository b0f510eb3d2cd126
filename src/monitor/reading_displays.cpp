/*
 * Shows a reading on the panel's gauges and displays and tracks whether it is still live. A new
 * reading makes them live; an explicit mark or its age turns them stale, dimmed above the time it
 * was read; with no reading they are dimmed with dashes as placeholder. One shared record holds
 * the reading and its freshness, and Style turns both into control attributes.
 */
#include "monitor/reading_displays.h"

#include <chrono>
#include <string>

#include "launchexe.h"
#include "runtime/panels/userint.h"
#include "runtime/system/local_time.h"
#include "setpoint/units.h"
#include "state/app_context.h"

namespace {

// What a display shows when nothing was read: no number, which could be
// taken for a temperature.
const char kNoValue[] = "----";

struct Shown {
  ReadingFreshness freshness = READING_NEVER;
  Reading reading;
};
Shown &S() {
  static Shown shown;
  return shown;
}

const int kValueControls[] = {MAINPANEL_PV_GAUGE, MAINPANEL_PV_DISPLAY, MAINPANEL_SV_GAUGE,
                              MAINPANEL_SV_DISPLAY};

// The look of the four value controls for a freshness, and the line under
// the displays that says when stale values were read.
void Style(ReadingFreshness freshness, const Reading &reading) {
  const int panel = appContext.mainPanel;
  // Without a panel handle only the drawing is skipped; the callers have already updated the
  // record.
  if (panel <= 0) return;
  const char *placeholder = freshness == READING_NEVER ? kNoValue : "";
  const int dimmed = freshness == READING_LIVE ? 0 : 1;
  for (int control : kValueControls) {
    SetCtrlAttribute(panel, control, ATTR_PLACEHOLDER_TEXT, placeholder);
    SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed);
  }
  if (freshness == READING_STALE) {
    const std::string since = "last read " + ClockLocalTime(std::chrono::system_clock::to_time_t(reading.wallTime));
    SetCtrlVal(panel, MAINPANEL_READ_AGE, since.c_str());
  }
  SetCtrlAttribute(panel, MAINPANEL_READ_AGE, ATTR_VISIBLE, freshness == READING_STALE ? 1 : 0);
}

}  // namespace

void ShowReadingOnPanel(const Reading &reading) {
  AppContext &c = appContext;
  c.setValue = reading.setValue;
  c.processValue = reading.processValue;
  ShowSetValue(reading.setValue, reading.celsius, true);
  ShowProcessValue(reading.processValue, reading.celsius);
  Shown &s = S();
  s.reading = reading;
  s.freshness = READING_LIVE;
  Style(READING_LIVE, reading);
}

void MarkReadingStale() {
  Shown &s = S();
  // Only live values can go stale: before the first reading the dashes stay, and a repeated call
  // changes nothing.
  if (s.freshness != READING_LIVE) return;
  s.freshness = READING_STALE;
  Style(READING_STALE, s.reading);
}

void ShowNoReading() {
  Shown &s = S();
  s = Shown{};
  Style(READING_NEVER, s.reading);
}

void AgeReadingDisplays(double now) {
  const Shown &s = S();
  // Age does not count during a run; there the monitoring code marks the values stale when the run
  // stops or fails.
  if (s.freshness != READING_LIVE || appContext.monitorState.load() == MONITOR_RUNNING) return;
  if (now - s.reading.time > kFreshFor) MarkReadingStale();
}

ReadingFreshness CurrentReadingFreshness() { return S().freshness; }

Reading ShownReading() { return S().reading; }

// Clears the record without redrawing the controls, unlike ShowNoReading.
void ResetReadingDisplays() { S() = Shown{}; }
