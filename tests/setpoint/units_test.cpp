/*
 * Checks the two unit conversions on plain numbers, then how a loaded main panel is restyled when
 * the unit or the precision changes. The set value and the process value are held in °C in
 * appContext, and SetUnitDisplay is expected to work out from them what six controls show, besides
 * switching ranges, labels and colour ramps. ExpectLook compares the panel with kRanges and its
 * own label tables, so a test can step through several unit changes and repeat the same checks
 * after each.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setpoint/main_panel_fixture.h"
#include "setpoint/units.h"

namespace {

using testing_support::MainPanelTest;

// ---- Conversion ---------------------------------------------------------------

struct ToDisplayCase {
  float celsiusValue;
  unsigned char celsius;
  double expected;
};

TEST(UnitConversion, CelsiusToDisplay) {
  // The rule is value * 1.8 + 32, so 25 gives 77; -40 reads the same on both scales and covers
  // negative input. With the Celsius flag set the value is only widened to double, which is why
  // 123.7f is expected and not the double 123.7.
  const ToDisplayCase cases[] = {
      {25.0f, 1, 25.0},
      {25.0f, 0, 77.0},
      {0.0f, 0, 32.0},
      {450.0f, 0, 842.0},
      {-40.0f, 0, -40.0},
      {400.0f, 0, 752.0},
      {123.7f, 1, 123.7f},
      // Double arithmetic on the single-precision value: no float rounding
      // of the product (float arithmetic would give 98.96f here).
      {37.2f, 0, 98.96000137329102},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.celsiusValue << " celsius=" << int(c.celsius));
    EXPECT_DOUBLE_EQ(CelsiusToDisplay(c.celsiusValue, c.celsius), c.expected);
  }
}

struct ToCelsiusCase {
  float displayValue;
  unsigned char celsius;
  float expected;
};

TEST(UnitConversion, DisplayToCelsius) {
  // The reverse rule is (value - 32) / 1.8, for example (113 - 32) / 1.8 = 45. The Celsius row
  // must come back unchanged.
  const ToCelsiusCase cases[] = {
      {77.0f, 0, 25.0f},
      {842.0f, 0, 450.0f},
      {32.0f, 0, 0.0f},
      {113.0f, 0, 45.0f},
      {123.7f, 1, 123.7f},
      // (99 - 32) / 1.8 in double, stored single precision, not rounded.
      {99.0f, 0, 37.2222214f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.displayValue << " celsius=" << int(c.celsius));
    EXPECT_EQ(DisplayToCelsius(c.displayValue, c.celsius), c.expected);
  }
  // The tolerance is tight enough to fail a result rounded to a tenth, as 37.2 is 0.0222 away.
  EXPECT_NEAR(DisplayToCelsius(99.0f, 0), 37.2222f, 1e-4);
}

// ---- Panel restyling --------------------------------------------------------------

struct RangeCase {
  int control;
  double minC, maxC, minF, maxF;
  // True for the controls whose colour ramp is checked as well.
  bool ramp;
};
// The gauges and displays start at 0 in either unit, not at the 32 that converting 0 °C would
// give. The entry and the knob start at 25 °C, which does convert, to 77 °F.
const RangeCase kRanges[] = {
    {MAINPANEL_SV_GAUGE, 0, 450, 0, 842, true},    {MAINPANEL_SV_DISPLAY, 0, 450, 0, 842, false},
    {MAINPANEL_SV_ENTRY, 25, 450, 77, 842, false}, {MAINPANEL_SV_KNOB, 25, 450, 77, 842, true},
    {MAINPANEL_PV_GAUGE, 0, 450, 0, 842, true},    {MAINPANEL_PV_DISPLAY, 0, 450, 0, 842, false},
};

// Colour a meter or knob gives a value: the first ramp entry at or above it,
// else the colour above the ramp.
int RampColorAt(const ui::ControlSnapshot &s, double value) {
  // Entries must stand in ascending order, because the first match ends the search. The limit
  // itself belongs to the entry: with one entry at 400, a value of 400 takes its colour and 400.1
  // takes the one above the ramp.
  for (const ColorMapEntry &e : s.colorRamp)
    if (value <= e.value) return e.color;
  return s.rampHiColor;
}

class UnitDisplayTest : public MainPanelTest {
 protected:
  // Only reads the panel, so SetUnitDisplay must have been called with the same unit beforehand.
  void ExpectLook(unsigned char celsius) {
    SCOPED_TRACE(celsius ? "Celsius look" : "Fahrenheit look");
    EXPECT_EQ(Visible(MAINPANEL_UNIT_C_1), celsius != 0);
    EXPECT_EQ(Visible(MAINPANEL_UNIT_C_2), celsius != 0);
    EXPECT_EQ(Visible(MAINPANEL_SCALE_C), celsius != 0);
    EXPECT_EQ(Visible(MAINPANEL_UNIT_F_1), celsius == 0);
    EXPECT_EQ(Visible(MAINPANEL_UNIT_F_2), celsius == 0);
    EXPECT_EQ(Visible(MAINPANEL_SCALE_F), celsius == 0);

    EXPECT_EQ(Text(MAINPANEL_PRESET_TITLE), celsius ? "Preset Setpoints (°C)" : "Preset Setpoints (°F)");
    for (int id : {MAINPANEL_KNOB_LABEL_1, MAINPANEL_KNOB_LABEL_2, MAINPANEL_KNOB_LABEL_3})
      EXPECT_EQ(Text(id), celsius ? "C" : "F");
    EXPECT_EQ(Snap(MAINPANEL_CHART).yName, celsius ? "Process Value (°C)" : "Process Value (°F)");

    // Preset n stands for n * 45 °C, and the second row is the same temperature converted: 135 *
    // 1.8 + 32 = 275.
    const char *labelsC[] = {"45", "90", "135", "180", "225", "270", "315", "360", "405", "450"};
    const char *labelsF[] = {"113", "194", "275", "356", "437", "518", "599", "680", "761", "842"};
    const int buttons[] = {MAINPANEL_PRESET_1, MAINPANEL_PRESET_2, MAINPANEL_PRESET_3, MAINPANEL_PRESET_4,
                           MAINPANEL_PRESET_5, MAINPANEL_PRESET_6, MAINPANEL_PRESET_7, MAINPANEL_PRESET_8,
                           MAINPANEL_PRESET_9, MAINPANEL_PRESET_10};
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(Label(buttons[i]), celsius ? labelsC[i] : labelsF[i]) << "preset " << i + 1;

    for (const RangeCase &r : kRanges) {
      SCOPED_TRACE(testing::Message() << "control " << r.control);
      const ui::ControlSnapshot s = Snap(r.control);
      EXPECT_EQ(s.minValue, celsius ? r.minC : r.minF);
      EXPECT_EQ(s.maxValue, celsius ? r.maxC : r.maxF);
      if (r.ramp) {
        // Guards the indexing below. A failure here leaves ExpectLook only, and the calling test
        // carries on.
        ASSERT_EQ(s.colorRamp.size(), 1u);
        // The ramp limit is converted along with the range: 400 * 1.8 + 32 = 752.
        EXPECT_EQ(s.colorRamp[0].value, celsius ? 400.0 : 752.0);
        EXPECT_EQ(s.colorRamp[0].color, 0xC0C0C0);
        EXPECT_EQ(s.rampHiColor, 0xFF0000);
      }
    }
  }
};

TEST_F(UnitDisplayTest, SwitchesLookAndRewritesAllSixValues) {
  // The two held values differ, so a control fed from the wrong one shows the wrong number: 25 °C
  // reads 77 and 0 °C reads 32 in Fahrenheit.
  appContext.setValue = 25.0f;
  appContext.processValue = 0.0f;
  const int svControls[] = {MAINPANEL_SV_GAUGE, MAINPANEL_SV_DISPLAY, MAINPANEL_SV_ENTRY, MAINPANEL_SV_KNOB};
  const int pvControls[] = {MAINPANEL_PV_GAUGE, MAINPANEL_PV_DISPLAY};

  struct Step {
    unsigned char celsius;
    double sv, pv;
  };
  // There and back, and the same unit twice (the switch is idempotent).
  for (const Step &step : {Step{0, 77, 32}, Step{0, 77, 32}, Step{1, 25, 0}, Step{1, 25, 0}}) {
    appContext.settings.celsius = step.celsius;
    SetUnitDisplay(step.celsius);
    ExpectLook(step.celsius);
    for (int id : svControls) EXPECT_DOUBLE_EQ(Value(id), step.sv) << "control " << id;
    for (int id : pvControls) EXPECT_DOUBLE_EQ(Value(id), step.pv) << "control " << id;
    // Only what the controls show changes; the held values stay in °C.
    EXPECT_EQ(appContext.setValue.load(), 25.0f);
    EXPECT_EQ(appContext.processValue.load(), 0.0f);
  }
}

TEST_F(UnitDisplayTest, RangesAreSetBeforeValuesAreWritten) {
  // 752 °F lies outside every old Celsius range, 25 °C below the old
  // Fahrenheit minimum of the knob and the entry: written before the new
  // ranges they would be coerced to the old bounds.
  SetUnitDisplay(1);
  // 420 °C is 788 °F, above the old Celsius maximum of 450 for all six controls.
  appContext.setValue = 420.0f;
  appContext.processValue = 420.0f;
  SetUnitDisplay(0);
  for (int id : {MAINPANEL_SV_GAUGE, MAINPANEL_SV_DISPLAY, MAINPANEL_SV_ENTRY, MAINPANEL_SV_KNOB,
                 MAINPANEL_PV_GAUGE, MAINPANEL_PV_DISPLAY})
    EXPECT_DOUBLE_EQ(Value(id), 788.0) << "control " << id;

  appContext.setValue = 25.0f;
  SetUnitDisplay(1);
  // Only these two are checked on the way back, because the gauges and displays start at 0 in both
  // units and would accept 25 under either range.
  for (int id : {MAINPANEL_SV_ENTRY, MAINPANEL_SV_KNOB})
    EXPECT_DOUBLE_EQ(Value(id), 25.0) << "control " << id;
}

TEST_F(UnitDisplayTest, RampTurnsRedAbove400CelsiusIn752Fahrenheit) {
  struct Case {
    float pvCelsius;
    int color;
  };
  for (unsigned char celsius : {1, 0}) {
    SetUnitDisplay(celsius);
    // In Fahrenheit these become 788, 716 and 752. The last lies exactly on the limit and must
    // still be grey.
    for (const Case &c : {Case{420.0f, 0xFF0000}, Case{380.0f, 0xC0C0C0}, Case{400.0f, 0xC0C0C0}}) {
      SCOPED_TRACE(testing::Message() << c.pvCelsius << " celsius=" << int(celsius));
      // Nothing is written to the controls here; the colour is worked out from each control's ramp
      // for this number.
      const double shown = CelsiusToDisplay(c.pvCelsius, celsius);
      for (int id : {MAINPANEL_PV_GAUGE, MAINPANEL_SV_GAUGE, MAINPANEL_SV_KNOB})
        EXPECT_EQ(RampColorAt(Snap(id), shown), c.color) << "control " << id;
    }
  }
}

TEST_F(UnitDisplayTest, PrecisionChangesDisplaysAndEntryOnly) {
  // Read before the first change, so the later checks compare with the precision the panel was
  // loaded with.
  const int knobPrecision = Snap(MAINPANEL_SV_KNOB).precision;
  const int svGaugePrecision = Snap(MAINPANEL_SV_GAUGE).precision;
  const int pvGaugePrecision = Snap(MAINPANEL_PV_GAUGE).precision;
  // Going 1, 0, 1 makes the precision change in both directions, whichever one the panel starts
  // with.
  for (unsigned char oneDecimal : {1, 0, 1}) {
    SetDisplayPrecision(oneDecimal);
    for (int id : {MAINPANEL_PV_DISPLAY, MAINPANEL_SV_DISPLAY, MAINPANEL_SV_ENTRY})
      EXPECT_EQ(Snap(id).precision, oneDecimal ? 1 : 0) << "control " << id;
    EXPECT_EQ(Snap(MAINPANEL_SV_KNOB).precision, knobPrecision);
    EXPECT_EQ(Snap(MAINPANEL_SV_GAUGE).precision, svGaugePrecision);
    EXPECT_EQ(Snap(MAINPANEL_PV_GAUGE).precision, pvGaugePrecision);
  }
}

}  // namespace
