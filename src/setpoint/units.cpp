#include "setpoint/units.h"

#include "state/app_context.h"
#include "launchexe.h"
#include "runtime/panels/userint.h"
#include "runtime/system/numbers.h"

namespace {

// Range of one numeric control in each unit. The upper bounds and the
// knob's/entry's lower bound are the same temperatures in both units; the
// gauges and displays start at the number 0 in both.
struct UnitRange {
  double minC, maxC, minF, maxF;
};
constexpr UnitRange kGaugeRange{0.0, 450.0, 0.0, 842.0};
constexpr UnitRange kSetRange{25.0, 450.0, 77.0, 842.0};

// Above this temperature (400 °C = 752 °F) the gauges and the knob turn red.
constexpr double kRampC = 400.0;
constexpr double kRampF = 752.0;
constexpr int kRampColor = 0xC0C0C0;  // grey up to the entry
constexpr int kRampHighColor = VAL_RED;

const char *const kPresetLabelsC[10] = {"45", "90", "135", "180", "225", "270", "315", "360", "405", "450"};
const char *const kPresetLabelsF[10] = {"113", "194", "275", "356", "437", "518", "599", "680", "761", "842"};

void SetRange(int panel, int control, const UnitRange &r, unsigned char celsius) {
  // Maximum before minimum: in either direction of a unit switch this order
  // never leaves a control with its minimum above its maximum.
  SetCtrlAttribute(panel, control, ATTR_MAX_VALUE, celsius ? r.maxC : r.maxF);
  SetCtrlAttribute(panel, control, ATTR_MIN_VALUE, celsius ? r.minC : r.minF);
}

void SetRamp(int panel, int control, unsigned char celsius) {
  // The ramp entry is a single-precision value in the toolkit's model.
  const ColorMapEntry ramp[1] = {
      {static_cast<double>(static_cast<float>(celsius ? kRampC : kRampF)), kRampColor}};
  SetNumericColorRamp(panel, control, ramp, kRampHighColor, 1);
}

}  // namespace

const int kPresetControls[10] = {
    MAINPANEL_PRESET_1, MAINPANEL_PRESET_2, MAINPANEL_PRESET_3, MAINPANEL_PRESET_4, MAINPANEL_PRESET_5,
    MAINPANEL_PRESET_6, MAINPANEL_PRESET_7, MAINPANEL_PRESET_8, MAINPANEL_PRESET_9, MAINPANEL_PRESET_10};

const char *PresetLabel(int index, unsigned char celsius) {
  if (index < 0 || index >= 10) return nullptr;
  return celsius ? kPresetLabelsC[index] : kPresetLabelsF[index];
}

double SetValueLowerBound(unsigned char celsius) { return celsius ? kSetRange.minC : kSetRange.minF; }

double SetValueUpperBound(unsigned char celsius) { return celsius ? kSetRange.maxC : kSetRange.maxF; }

std::string SetValueRangeText(unsigned char celsius) {
  return FormatFixed(SetValueLowerBound(celsius), 0) + " to " + FormatFixed(SetValueUpperBound(celsius), 0) +
         (celsius ? " \xC2\xB0"
                    "C"
                  : " \xC2\xB0"
                    "F");
}

float SetValueInRange(float celsiusValue) {
  const float lower = static_cast<float>(kSetRange.minC);
  const float upper = static_cast<float>(kSetRange.maxC);
  if (!(celsiusValue >= lower)) return lower;  // NaN included
  return celsiusValue > upper ? upper : celsiusValue;
}

double CelsiusToDisplay(float celsiusValue, unsigned char celsius) {
  if (celsius) return celsiusValue;
  return 1.8 * static_cast<double>(celsiusValue) + 32.0;
}

float DisplayToCelsius(float displayValue, unsigned char celsius) {
  if (celsius) return displayValue;
  return static_cast<float>((static_cast<double>(displayValue) - 32.0) / 1.8);
}

void SetUnitDisplay(unsigned char celsius) {
  const int panel = appContext.mainPanel;
  const int showC = celsius ? 1 : 0;
  const int showF = celsius ? 0 : 1;

  SetCtrlAttribute(panel, MAINPANEL_UNIT_C_1, ATTR_VISIBLE, showC);
  SetCtrlAttribute(panel, MAINPANEL_UNIT_F_1, ATTR_VISIBLE, showF);
  SetCtrlAttribute(panel, MAINPANEL_UNIT_C_2, ATTR_VISIBLE, showC);
  SetCtrlAttribute(panel, MAINPANEL_UNIT_F_2, ATTR_VISIBLE, showF);

  SetCtrlVal(panel, MAINPANEL_PRESET_TITLE, celsius ? "Preset Setpoints (°C)" : "Preset Setpoints (°F)");
  const char *letter = celsius ? "C" : "F";
  SetCtrlVal(panel, MAINPANEL_KNOB_LABEL_1, letter);
  SetCtrlVal(panel, MAINPANEL_KNOB_LABEL_2, letter);
  SetCtrlVal(panel, MAINPANEL_KNOB_LABEL_3, letter);
  SetCtrlAttribute(panel, MAINPANEL_CHART, ATTR_YNAME, celsius ? "Process Value (°C)" : "Process Value (°F)");

  // Every range is set before any value is written, so the values below land
  // in the new unit's ranges and are not clipped by the old ones.
  SetRange(panel, MAINPANEL_SV_GAUGE, kGaugeRange, celsius);
  SetRamp(panel, MAINPANEL_SV_GAUGE, celsius);
  SetRange(panel, MAINPANEL_SV_DISPLAY, kGaugeRange, celsius);
  SetRange(panel, MAINPANEL_SV_ENTRY, kSetRange, celsius);
  SetRange(panel, MAINPANEL_SV_KNOB, kSetRange, celsius);
  SetRamp(panel, MAINPANEL_SV_KNOB, celsius);

  SetCtrlAttribute(panel, MAINPANEL_SCALE_C, ATTR_VISIBLE, showC);
  SetCtrlAttribute(panel, MAINPANEL_SCALE_F, ATTR_VISIBLE, showF);

  SetRange(panel, MAINPANEL_PV_GAUGE, kGaugeRange, celsius);
  SetRamp(panel, MAINPANEL_PV_GAUGE, celsius);
  SetRange(panel, MAINPANEL_PV_DISPLAY, kGaugeRange, celsius);

  for (int i = 0; i < 10; ++i)
    SetCtrlAttribute(panel, kPresetControls[i], ATTR_LABEL_TEXT, PresetLabel(i, celsius));

  ShowSetValue(appContext.setValue.load(), celsius, true);
  ShowProcessValue(appContext.processValue.load(), celsius);
}

void ShowSetValue(float celsiusValue, unsigned char celsius, bool withChoosers) {
  const int panel = appContext.mainPanel;
  const double shown = CelsiusToDisplay(celsiusValue, celsius);
  SetCtrlVal(panel, MAINPANEL_SV_GAUGE, shown);
  SetCtrlVal(panel, MAINPANEL_SV_DISPLAY, shown);
  if (!withChoosers) return;
  SetCtrlVal(panel, MAINPANEL_SV_ENTRY, shown);
  SetCtrlVal(panel, MAINPANEL_SV_KNOB, shown);
}

void ShowProcessValue(float celsiusValue, unsigned char celsius) {
  const int panel = appContext.mainPanel;
  const double shown = CelsiusToDisplay(celsiusValue, celsius);
  SetCtrlVal(panel, MAINPANEL_PV_GAUGE, shown);
  SetCtrlVal(panel, MAINPANEL_PV_DISPLAY, shown);
}

void SetDisplayPrecision(unsigned char oneDecimal) {
  const int panel = appContext.mainPanel;
  const int digits = oneDecimal ? 1 : 0;
  SetCtrlAttribute(panel, MAINPANEL_PV_DISPLAY, ATTR_PRECISION, digits);
  SetCtrlAttribute(panel, MAINPANEL_SV_DISPLAY, ATTR_PRECISION, digits);
  SetCtrlAttribute(panel, MAINPANEL_SV_ENTRY, ATTR_PRECISION, digits);
}
