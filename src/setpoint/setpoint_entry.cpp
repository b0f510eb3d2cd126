#include "setpoint/setpoint_entry.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "state/app_context.h"
#include "history/histbuf.h"
#include "launchexe.h"
#include "runtime/panels/userint.h"
#include "runtime/system/numbers.h"
#include "runtime/system/utility.h"
#include "setpoint/units.h"
#include "popups/popups.h"

namespace {

// The arrows step by a tenth with one decimal place shown; the step is a
// double added to the single-precision entry value.
constexpr double kFineStep = 0.1;

enum class Direction { Up, Down };

// Shared body of the two arrows. Each arrow clamps only against its own
// bound: the entry cannot hold a value outside its range anyway.
void FineTune(int panel, Direction dir) {
  const unsigned char celsius = appContext.settings.celsius.load();
  float value = 0.0f;
  GetCtrlVal(panel, MAINPANEL_SV_ENTRY, &value);

  float result;
  if (appContext.settings.oneDecimal.load() != 0) {
    result = static_cast<float>(dir == Direction::Up ? value + kFineStep : value - kFineStep);
  } else {
    const float whole = std::floor(value);
    result = dir == Direction::Up ? whole + 1.0f : whole - 1.0f;
  }

  if (dir == Direction::Up) {
    const double upper = SetValueUpperBound(celsius);
    if (result > upper) result = static_cast<float>(upper);
  } else {
    const double lower = SetValueLowerBound(celsius);
    if (result < lower) result = static_cast<float>(lower);
  }

  appContext.setValue = DisplayToCelsius(result, celsius);
  SetCtrlVal(panel, MAINPANEL_SV_ENTRY, result);
  SetCtrlVal(panel, MAINPANEL_SV_KNOB, result);
}

// The set value the operator chose on the knob or in the entry: with no
// decimal place shown only its whole part counts.
float ChosenValue(float displayValue) {
  return appContext.settings.oneDecimal.load() == 0 ? std::floor(displayValue) : displayValue;
}

}  // namespace

int ChangeKnob(int panel, int control, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  // Value changes as well as commits, so the entry and the set value follow
  // the knob while it is being turned.
  if (event != EVENT_COMMIT && event != EVENT_VAL_CHANGED) return 0;

  float value = 0.0f;
  GetCtrlVal(panel, control, &value);
  // The entry shows the knob as it stands; only the held set value drops the
  // fraction when no decimal place is shown.
  SetCtrlVal(panel, MAINPANEL_SV_ENTRY, value);
  appContext.setValue = DisplayToCelsius(ChosenValue(value), appContext.settings.celsius.load());
  return 0;
}

int ChangeSvEntry(int panel, int control, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  // The entry is typed into (or stepped with its own arrows): what it shows
  // becomes the set value, by the knob's rules, and the knob follows. The
  // entry keeps what the operator typed as typed (its range is not coerced):
  // a value outside the set-value range is refused here, with the range in
  // the display unit, never silently replaced by the nearer bound.
  if (event != EVENT_COMMIT) return 0;
  const unsigned char celsius = appContext.settings.celsius.load();
  double typed = 0;
  GetCtrlVal(panel, control, &typed);
  if (!(typed >= SetValueLowerBound(celsius) && typed <= SetValueUpperBound(celsius))) {
    // The entry shows the set value again: the one GO would write.
    SetCtrlVal(panel, control, CelsiusToDisplay(appContext.setValue.load(), celsius));
    const std::string text = ShortestNumber(typed) + " is outside the set value range, " +
                             SetValueRangeText(celsius) + ". The set value stays " +
                             FormatFixed(CelsiusToDisplay(appContext.setValue.load(), celsius),
                                         appContext.settings.oneDecimal.load() ? 1 : 0) +
                             (celsius ? " \xC2\xB0" "C." : " \xC2\xB0" "F.");
    CVI_Beep();
    MessagePopupWithIcon("Set value", text.c_str(), POPUP_ICON_WARNING);
    return 0;
  }
  const float value = ChosenValue(static_cast<float>(typed));
  // With no decimal place the fraction is dropped on the entry too, so that
  // it shows the value GO will send.
  if (value != typed) SetCtrlVal(panel, control, value);
  SetCtrlVal(panel, MAINPANEL_SV_KNOB, value);
  appContext.setValue = DisplayToCelsius(value, celsius);
  return 0;
}

int UpArrowFineTune(int panel, int /*control*/, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  if (event == EVENT_COMMIT) FineTune(panel, Direction::Up);
  return 0;
}

int DnArrowFineTune(int panel, int /*control*/, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  if (event == EVENT_COMMIT) FineTune(panel, Direction::Down);
  return 0;
}

int Presets(int panel, int control, int event, void */*callbackData*/, int /*eventData1*/, int /*eventData2*/) {
  if (event != EVENT_COMMIT) return 0;

  // One callback serves all ten buttons; the label says which value it
  // stands for, in the unit the panel currently shows.
  const unsigned char celsius = appContext.settings.celsius.load();
  std::string label;
  GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, &label);

  const char *match = nullptr;
  for (int i = 0; i < 10 && match == nullptr; ++i) {
    if (label == PresetLabel(i, celsius)) match = PresetLabel(i, celsius);
  }
  if (match == nullptr) {
    ShowMessage("ERROR", "Preset selection unknown error", 1, LOG_ERROR);
    return 0;
  }

  float value = 0.0f;
  std::from_chars(match, match + std::strlen(match), value);
  SetCtrlVal(panel, MAINPANEL_SV_ENTRY, value);
  SetCtrlVal(panel, MAINPANEL_SV_KNOB, value);
  appContext.setValue = DisplayToCelsius(value, celsius);
  return 0;
}
