/*
 * Holds the one instance of the panel model with its mutex, and the basic steps for working on it:
 * finding objects by handle, marking changes and giving new controls their defaults. Lookups
 * return null or a plain pointer into a map that owns the object, so the pointer is good only
 * while the lock is held and the entry stays in the map. A caller alters what it looked up and
 * then marks it, which records the handles and wakes the front end.
 */
#include "runtime/panels/model_store.h"

#include <algorithm>
#include <limits>

#include "runtime/panels/frontend_slot.h"
#include "runtime/system/text.h"

namespace ui::detail {

Model &M() {
  static Model model;
  return model;
}

std::mutex &ModelMutex() {
  static std::mutex mutex;
  return mutex;
}

Panel *FindPanelLocked(int handle) {
  auto it = M().panels.find(handle);
  return it == M().panels.end() ? nullptr : it->second.get();
}

Control *FindControlLocked(int panel, int control) {
  Panel *p = FindPanelLocked(panel);
  if (!p) return nullptr;
  auto it = p->controls.find(control);
  return it == p->controls.end() ? nullptr : it->second.get();
}

MenuBar *FindMenuBarLocked(int bar) {
  auto it = M().menuBars.find(bar);
  return it == M().menuBars.end() ? nullptr : it->second.get();
}

int MissingControlLocked(int panel) {
  return FindPanelLocked(panel) ? UIE_INVALID_CONTROL : UIE_INVALID_PANEL;
}

void MarkControlLocked(int panel, int control) {
  M().dirtyControls.emplace(panel, control);
  WakeFrontEnd();
}

void MarkPanelLocked(int panel) {
  M().dirtyPanels.insert(panel);
  WakeFrontEnd();
}

void ApplyKindDefaults(Control &c) {
  switch (c.kind) {
    case CTRL_NUMERIC_DISPLAY:
    case CTRL_METER:
    case CTRL_LED:
    case CTRL_TEXT_MSG:
    case CTRL_DECORATION:
    case CTRL_PICTURE:
    case CTRL_STRIP_CHART:
    case CTRL_TIMER: c.ctrlMode = VAL_INDICATOR; break;
    default: c.ctrlMode = VAL_HOT;
  }
  switch (c.kind) {
    case CTRL_COMMAND_BUTTON:
      c.width = 80;
      c.height = 25;
      break;
    case CTRL_LED:
      c.width = 16;
      c.height = 16;
      c.buttonColor = VAL_RED;
      c.offColor = 0x404040;
      break;
    case CTRL_KNOB:
    case CTRL_METER:
      c.width = 120;
      c.height = 120;
      break;
    case CTRL_STRIP_CHART:
      c.width = 400;
      c.height = 200;
      c.numTraces = 1;
      c.traceColors = {VAL_RED};
      c.traceNames = {""};
      c.traceValues = {""};
      // Both vectors need one entry per trace, in step with numTraces, before points can be stored
      // by trace.
      c.screen.assign(1, {});
      c.fresh.assign(1, {});
      c.textBgColor = VAL_BLACK;
      break;
    case CTRL_LIST_BOX:
      c.width = 300;
      c.height = 150;
      break;
    // The break keeps the common 80 by 20 size off a text message, which is sized from its text.
    case CTRL_TEXT_MSG: c.textBgColor = VAL_TRANSPARENT; break;
    case CTRL_PASSWORD: c.mask.assign(1, '*'); [[fallthrough]];
    default: c.width = 80; c.height = 20;
  }
  if (c.kind == CTRL_NUMERIC_DISPLAY || c.kind == CTRL_NUMERIC) c.maxValue = 100;
}

void MeasureText(const std::string &text, const std::string &font, int *height, int *width) {
  FrontEnd *fe = CurrentFrontEnd();
  if (fe) {
    fe->measureText(text, font, height, width);
    return;
  }
  EstimateTextSize(text, height, width);
}

// Timers count their ticks from an anchor so that a virtual clock stepping
// in whole intervals never drifts (40 ticks of 25 ms end at exactly 1 s).
void StartTimerLocked(Control &c, double now) {
  c.timerAnchor = now;
  c.timerTicks = 0;
  // An interval of zero or less gives a due time that never comes. With now at 10 and an interval
  // of 0.5, the first tick is due at 10.5.
  c.nextDue = c.interval > 0 ? now + c.interval : std::numeric_limits<double>::infinity();
}

void ResetModelLocked() {
  auto &m = M();
  m.panels.clear();
  m.timers.clear();
  m.menuBars.clear();
  // Handles count from 1 again, so one kept from before the reset may later name a different
  // panel.
  m.nextPanel = 1;
  m.nextMenuBar = 1;
  m.popupStack.clear();
  m.activePanel = 0;
  // Everything counts as changed from here, so the sets of single changes can be emptied.
  m.dirtyAll = true;
  m.dirtyPanels.clear();
  m.discardedPanels.clear();
  m.dirtyControls.clear();
  m.dirtyLists.clear();
  m.dirtyCharts.clear();
  m.popupsChanged = true;
  m.ctrlCallbacks.clear();
  m.panelCallbacks.clear();
  m.menuCallbacks.clear();
  m.resourceDir.clear();
  SetLastFrontEndError(0, "");
}

}  // namespace ui::detail
