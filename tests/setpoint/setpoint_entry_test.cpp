/*
 * Drives the set point controls of a loaded main panel, through headless operator input or direct
 * callback calls, and compares the entry, the knob and the held set value with expected numbers.
 * The entry and the knob carry numbers in the display unit while appContext.setValue is expected
 * in °C, so the case tables list both sides. The rows of a table share one panel and the global
 * appContext, so a row first sets the unit and precision and then the starting values it depends
 * on. Where input is turned down, the tests also look at popups, beeps or history entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history.h"
#include "history/histbuf.h"

#include "setpoint/main_panel_fixture.h"
#include "setpoint/units.h"

namespace {

using testing_support::MainPanelTest;

class SetPointEntryTest : public MainPanelTest {
 protected:
  // The panel as the program leaves it after a unit or precision change.
  void UseUnit(unsigned char celsius, int oneDecimal) {
    // SetUnitDisplay and SetDisplayPrecision take their choice as an argument, so the settings are
    // stored separately to keep them in step with what the panel shows.
    appContext.settings.celsius = celsius;
    appContext.settings.oneDecimal = oneDecimal;
    SetUnitDisplay(celsius);
    SetDisplayPrecision(static_cast<unsigned char>(oneDecimal));
  }
  float EntryValue() const {
    float v = 0;
    // An ASSERT cannot be used in a function that returns a value, so a failed read is recorded
    // here and the reader goes on to return the 0 it started with.
    EXPECT_EQ(GetCtrlVal(panel, MAINPANEL_SV_ENTRY, &v), 0);
    return v;
  }
  float KnobValue() const {
    float v = 0;
    EXPECT_EQ(GetCtrlVal(panel, MAINPANEL_SV_KNOB, &v), 0);
    return v;
  }
};

// ---- Fine-tune arrows -----------------------------------------------------------

struct FineTuneCase {
  const char *what;
  unsigned char celsius;
  int oneDecimal;
  // Starting number in the display unit. Only the entry receives it, so a knob that agrees
  // afterwards was moved by the arrow.
  float entry;
  int arrow;       // MAINPANEL_FINE_UP or MAINPANEL_FINE_DOWN
  float shown;     // entry and knob afterwards
  float setValue;  // held, °C
};

TEST_F(SetPointEntryTest, FineTuneStepsAndBounds) {
  // With no decimal place the fraction is cut before the step of one: 30.7 becomes 30 and then 29,
  // where rounding first would have given 30. In the same way 449.6 becomes 449 and then 450. With
  // one decimal place the step is 0.1, and the bounds are applied to the sum.
  const FineTuneCase cases[] = {
      {"tenth up, clamped to 450 not 450.05", 1, 1, 449.95f, MAINPANEL_FINE_UP, 450.0f, 450.0f},
      {"tenth up", 1, 1, 100.0f, MAINPANEL_FINE_UP, 100.1f, 100.1f},
      {"tenth down, clamped to 25", 1, 1, 25.05f, MAINPANEL_FINE_DOWN, 25.0f, 25.0f},
      {"whole up from 449.6", 1, 0, 449.6f, MAINPANEL_FINE_UP, 450.0f, 450.0f},
      {"whole up at the bound", 1, 0, 450.0f, MAINPANEL_FINE_UP, 450.0f, 450.0f},
      {"whole down from 25.4: 24 is below the bound", 1, 0, 25.4f, MAINPANEL_FINE_DOWN, 25.0f, 25.0f},
      {"whole down drops the fraction first", 1, 0, 30.7f, MAINPANEL_FINE_DOWN, 29.0f, 29.0f},
      {"F whole down to 77", 0, 0, 78.0f, MAINPANEL_FINE_DOWN, 77.0f, 25.0f},
      {"F whole down at 77 stays", 0, 0, 77.0f, MAINPANEL_FINE_DOWN, 77.0f, 25.0f},
      {"F whole down, set value not rounded", 0, 0, 100.0f, MAINPANEL_FINE_DOWN, 99.0f,
       37.2222214f},  // (99 - 32) / 1.8 in single precision, not 37.2
      {"F whole up clamped to 842", 0, 0, 841.5f, MAINPANEL_FINE_UP, 842.0f, 450.0f},
      {"F tenth up clamped to 842", 0, 1, 841.95f, MAINPANEL_FINE_UP, 842.0f, 450.0f},
      {"F tenth down clamped to 77", 0, 1, 77.05f, MAINPANEL_FINE_DOWN, 77.0f, 25.0f},
  };
  for (const FineTuneCase &c : cases) {
    SCOPED_TRACE(c.what);
    UseUnit(c.celsius, c.oneDecimal);
    // The entry is written after UseUnit, because SetUnitDisplay rewrites the entry from the held
    // set value and would wipe out the row's starting number.
    ASSERT_EQ(SetCtrlVal(panel, MAINPANEL_SV_ENTRY, c.entry), 0);
    ASSERT_EQ(headless::Commit(panel, c.arrow), 0);
    // The tolerant float comparison is needed because a step of 0.1 has no exact binary form.
    EXPECT_FLOAT_EQ(EntryValue(), c.shown);
    EXPECT_FLOAT_EQ(KnobValue(), c.shown);
    EXPECT_FLOAT_EQ(appContext.setValue.load(), c.setValue);
  }
}

TEST_F(SetPointEntryTest, ArrowsActOnCommitOnly) {
  UseUnit(1, 0);
  SetCtrlVal(panel, MAINPANEL_SV_ENTRY, 100.0f);
  appContext.setValue = 100.0f;
  for (int event : {EVENT_VAL_CHANGED, EVENT_LEFT_CLICK, EVENT_TIMER_TICK}) {
    // Calling the callbacks directly lets the test choose the event code, which headless::Commit
    // does not take.
    UpArrowFineTune(panel, MAINPANEL_FINE_UP, event, nullptr, 0, 0);
    DnArrowFineTune(panel, MAINPANEL_FINE_DOWN, event, nullptr, 0, 0);
  }
  EXPECT_EQ(EntryValue(), 100.0f);
  EXPECT_EQ(appContext.setValue.load(), 100.0f);
}

// ---- Knob -----------------------------------------------------------------------

struct KnobCase {
  const char *what;
  unsigned char celsius;
  int oneDecimal;
  // Turned position in the display unit; the entry must repeat it with its fraction, whatever the
  // precision.
  float knob;
  float setValue;
};

TEST_F(SetPointEntryTest, KnobFeedsEntryBeforeRoundingAndSetValueAfter) {
  // The fraction is cut before the conversion to °C. For 100.5 °F with no decimal place that means
  // (100 - 32) / 1.8 = 37.7778, whereas converting 100.5 itself would give 38.0556.
  const KnobCase cases[] = {
      {"no decimal place", 1, 0, 123.7f, 123.0f},
      {"one decimal place keeps the tenth", 1, 1, 123.7f, 123.7f},
      {"Fahrenheit, no decimal place", 0, 0, 100.5f, 37.7777786f},
  };
  for (const KnobCase &c : cases) {
    SCOPED_TRACE(c.what);
    UseUnit(c.celsius, c.oneDecimal);
    // A knob being turned and a knob let go must give the same result.
    for (int event : {EVENT_VAL_CHANGED, EVENT_COMMIT}) {
      // The held value and the entry go back to numbers no row expects, so the second event cannot
      // pass on what the first one left behind.
      appContext.setValue = 0.0f;
      SetCtrlVal(panel, MAINPANEL_SV_ENTRY, 200.0f);
      ASSERT_EQ(SetCtrlVal(panel, MAINPANEL_SV_KNOB, c.knob), 0);
      ChangeKnob(panel, MAINPANEL_SV_KNOB, event, nullptr, 0, 0);
      EXPECT_EQ(EntryValue(), c.knob) << "event " << event;
      EXPECT_FLOAT_EQ(appContext.setValue.load(), c.setValue) << "event " << event;
    }
  }
}

TEST_F(SetPointEntryTest, KnobThenUpArrowStartsFromTheEntry) {
  UseUnit(1, 0);
  ASSERT_EQ(SetCtrlVal(panel, MAINPANEL_SV_KNOB, 123.7f), 0);
  ChangeKnob(panel, MAINPANEL_SV_KNOB, EVENT_VAL_CHANGED, nullptr, 0, 0);
  EXPECT_EQ(EntryValue(), 123.7f);
  EXPECT_EQ(appContext.setValue.load(), 123.0f);

  // The entry still holds 123.7 here. The arrow cuts it to 123 and adds one, giving 124; rounding
  // it first would have given 125. Entry, knob and held value agree again afterwards.
  ASSERT_EQ(headless::Commit(panel, MAINPANEL_FINE_UP), 0);
  EXPECT_EQ(EntryValue(), 124.0f);
  EXPECT_EQ(KnobValue(), 124.0f);
  EXPECT_EQ(appContext.setValue.load(), 124.0f);
}

TEST_F(SetPointEntryTest, KnobTurnedByTheOperator) {
  UseUnit(1, 1);
  // This turn goes through the control itself, so the knob may settle slightly off the 300 asked
  // for. The entry and the held value are therefore compared with the knob's own reading, and 300
  // is only required to within one degree.
  ASSERT_EQ(headless::ChangeValue(panel, MAINPANEL_SV_KNOB, 300.0), 0);
  EXPECT_EQ(EntryValue(), KnobValue());
  EXPECT_EQ(appContext.setValue.load(), KnobValue());
  EXPECT_NEAR(KnobValue(), 300.0f, 1.0f);
}

TEST_F(SetPointEntryTest, KnobIgnoresOtherEvents) {
  UseUnit(1, 0);
  appContext.setValue = 50.0f;
  SetCtrlVal(panel, MAINPANEL_SV_ENTRY, 50.0f);
  // The knob is deliberately left at 300 while the entry and the held value stay at 50, so an
  // event wrongly acted on would show in both.
  SetCtrlVal(panel, MAINPANEL_SV_KNOB, 300.0f);
  for (int event : {EVENT_LEFT_CLICK, EVENT_KEYPRESS, EVENT_TIMER_TICK})
    ChangeKnob(panel, MAINPANEL_SV_KNOB, event, nullptr, 0, 0);
  EXPECT_EQ(EntryValue(), 50.0f);
  EXPECT_EQ(appContext.setValue.load(), 50.0f);
}

// ---- The entry beside the knob ------------------------------------------------------

// The "SV entry" as the operator types into it: a point or the operator's
// own comma, every digit kept; what it then shows becomes the set value by
// the knob's rules, and the knob follows, so that GO sends the number the
// operator sees. A number outside the set-value range is refused with a
// message naming the range in the display unit, and the entry shows the
// set value again; an empty entry just shows it again.
TEST_F(SetPointEntryTest, TypedSetValuesTakeAPointOrACommaAndOutOfRangeIsRefused) {
  struct Case {
    const char *what;
    unsigned char celsius;
    int oneDecimal;
    const char *typed;
    float shown;        // entry and knob afterwards
    float setValue;     // held, °C
    // Beginning of the expected message, not all of it.
    const char *popup;  // "" none
  };
  // The degree sign is written as its two UTF-8 bytes. The literal is split before the letter
  // because C and F are hex digits, and the escape would otherwise swallow them.
  const std::string c = " \xC2\xB0" "C", f = " \xC2\xB0" "F";
  const std::string stays60 = ". The set value stays 60.0" + c + ".";
  const Case cases[] = {
      {"a point", 1, 1, "37.5", 37.5f, 37.5f, ""},
      {"a comma", 1, 1, "37,5", 37.5f, 37.5f, ""},
      {"blanks around it", 1, 1, " 123,4 ", 123.4f, 123.4f, ""},
      {"three digits, none dropped", 1, 1, "250", 250.0f, 250.0f, ""},
      {"no decimal place: the fraction goes, on the entry too", 1, 0, "123,7", 123.0f, 123.0f, ""},
      {"Fahrenheit, set value not rounded", 0, 0, "100", 100.0f, 37.7777786f, ""},
      {"above the range", 1, 1, "500", 60.0f, 60.0f, "500 is outside the set value range, 25 to 450 \xC2\xB0" "C"},
      {"below the range, with a comma", 1, 1, "12,5", 60.0f, 60.0f, "12.5 is outside the set value range"},
      {"Fahrenheit below its range", 0, 1, "70", 140.0f, 60.0f, "70 is outside the set value range, 77 to 842 \xC2\xB0" "F"},
      {"empty: the set value again", 1, 1, "", 60.0f, 60.0f, ""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    UseUnit(k.celsius, k.oneDecimal);
    appContext.setValue = 60.0f;
    // Every row starts from 60 °C, which is 60 * 1.8 + 32 = 140 in Fahrenheit; that is why the
    // refused 70 °F row expects 140 back. Both controls are written by hand because changing
    // appContext.setValue alone does not redraw them.
    const float shownBefore = static_cast<float>(CelsiusToDisplay(60.0f, k.celsius));
    SetCtrlVal(panel, MAINPANEL_SV_ENTRY, shownBefore);
    SetCtrlVal(panel, MAINPANEL_SV_KNOB, shownBefore);
    headless::ClearPopups();
    // The result is 0 even for a number out of range: that refusal is told by the popup, not by
    // the return code.
    ASSERT_EQ(headless::TypeNumber(panel, MAINPANEL_SV_ENTRY, k.typed), 0);
    EXPECT_FLOAT_EQ(EntryValue(), k.shown);
    EXPECT_FLOAT_EQ(KnobValue(), k.shown);
    EXPECT_FLOAT_EQ(appContext.setValue.load(), k.setValue);
    const auto popups = headless::Popups();
    if (*k.popup == '\0') {
      EXPECT_TRUE(popups.empty());
      continue;
    }
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].request.title, "Set value");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(popups[0].request.message.rfind(k.popup, 0), 0u) << popups[0].request.message;
    EXPECT_EQ(popups[0].request.icon, ui::PopupRequest::Warning);
  }
  // The refusal's whole text, and no history entry for an operator's slip.
  UseUnit(1, 1);
  appContext.setValue = 60.0f;
  headless::ClearPopups();
  ASSERT_EQ(headless::TypeNumber(panel, MAINPANEL_SV_ENTRY, "500"), 0);
  ASSERT_EQ(headless::Popups().size(), 1u);
  EXPECT_EQ(headless::Popups()[0].request.message, "500 is outside the set value range, 25 to 450" + c + stays60);
  // Not a number at all: refused by the entry, nothing changes.
  EXPECT_EQ(headless::TypeNumber(panel, MAINPANEL_SV_ENTRY, "12,5,3"), UIE_INVALID_TYPE);
  EXPECT_EQ(appContext.setValue.load(), 60.0f);
  // A value the program writes into the entry is no operator's choice.
  ASSERT_EQ(SetCtrlVal(panel, MAINPANEL_SV_ENTRY, 200.0f), 0);
  EXPECT_EQ(appContext.setValue.load(), 60.0f);
}

// ---- Presets ----------------------------------------------------------------------

struct PresetCase {
  unsigned char celsius;
  int button;
  float shown;
  float setValue;
};

TEST_F(SetPointEntryTest, PresetsByLabelInTheDisplayUnit) {
  const PresetCase cases[] = {
      {1, MAINPANEL_PRESET_1, 45, 45},  {1, MAINPANEL_PRESET_5, 225, 225}, {1, MAINPANEL_PRESET_10, 450, 450},
      {0, MAINPANEL_PRESET_1, 113, 45}, {0, MAINPANEL_PRESET_6, 518, 270}, {0, MAINPANEL_PRESET_10, 842, 450},
  };
  // The count runs on for the whole process of input, so it is compared with its starting value
  // rather than with zero.
  const int beeps = headless::BeepCount();
  for (const PresetCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button << " celsius=" << int(c.celsius));
    // Changing the unit also rewrites the button labels, and the label decides the number: preset
    // 6 reads 518 in Fahrenheit, and (518 - 32) / 1.8 = 270 °C.
    UseUnit(c.celsius, 1);
    ASSERT_EQ(headless::Commit(panel, c.button), 0);
    EXPECT_EQ(EntryValue(), c.shown);
    EXPECT_EQ(KnobValue(), c.shown);
    EXPECT_EQ(appContext.setValue.load(), c.setValue);
  }
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_EQ(headless::BeepCount(), beeps);
}

TEST_F(SetPointEntryTest, ButtonIsToldByItsLabelNotByItsId) {
  UseUnit(1, 0);
  // Relabelled after UseUnit, which would put the usual 45 back. A choice made by control id would
  // then give 45 instead of 360.
  SetCtrlAttribute(panel, MAINPANEL_PRESET_1, ATTR_LABEL_TEXT, "360");
  ASSERT_EQ(headless::Commit(panel, MAINPANEL_PRESET_1), 0);
  EXPECT_EQ(EntryValue(), 360.0f);
  EXPECT_EQ(appContext.setValue.load(), 360.0f);
}

TEST_F(SetPointEntryTest, LabelOfTheOtherUnitIsAnErrorAndChangesNothing) {
  // The history viewer, so that the error entry has a list to go into.
  for (const char *name : {"MsgBoxEvents", "StatusCenterTimer", "EraseHistory", "FindInHistory",
                           "PrintHistory", "ShowCommTrace", "HideHistory"})
    RegisterCtrlCallback(name, testing_support::IgnoreCtrlEvent);
  ResetHistoryState();
  appContext.historyPanel = LoadPanel(0, "history.uir", HISTPANEL);
  ASSERT_GT(appContext.historyPanel, 0);
  char errorEntry[HISTORY_ENTRY_SIZE];
  // The expected text comes from the program's own formatter, so the test does not depend on how
  // an error entry is laid out.
  FormatHistoryEntry(errorEntry, LOG_ERROR, "Preset selection unknown error", 0, nullptr);

  struct Case {
    unsigned char celsius;
    const char *label;
  };
  // A Fahrenheit label on the Celsius panel and the reverse; a partial match
  // is no match either: labels compare as whole strings.
  for (const Case &c : {Case{1, "113"}, Case{0, "45"}, Case{1, "45 "}}) {
    SCOPED_TRACE(c.label);
    UseUnit(c.celsius, 0);
    headless::ClearPopups();
    const int beeps = headless::BeepCount();
    appContext.setValue = 60.0f;
    // In Celsius 140 does not match the held 60, so a control refreshed from the held value would
    // be noticed, not just one changed by the preset.
    SetCtrlVal(panel, MAINPANEL_SV_ENTRY, 140.0f);
    SetCtrlVal(panel, MAINPANEL_SV_KNOB, 140.0f);
    // Each pass needs this after UseUnit, which restores the button's regular label.
    SetCtrlAttribute(panel, MAINPANEL_PRESET_3, ATTR_LABEL_TEXT, c.label);

    ASSERT_EQ(headless::Commit(panel, MAINPANEL_PRESET_3), 0);

    const auto popups = headless::Popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].request.title, "ERROR");
    EXPECT_EQ(popups[0].request.message, "Preset selection unknown error");
    EXPECT_EQ(headless::BeepCount(), beeps + 1);
    const std::vector<std::string> history = HistoryLabels();
    ASSERT_FALSE(history.empty());
    // Only the end is compared, since the list may put text of its own before the entry.
    EXPECT_TRUE(history.back().ends_with(errorEntry)) << history.back();
    EXPECT_EQ(appContext.setValue.load(), 60.0f);
    EXPECT_EQ(EntryValue(), 140.0f);
    EXPECT_EQ(KnobValue(), 140.0f);
  }
}

}  // namespace
