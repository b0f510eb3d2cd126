// The Settings dialog itself: opening it from the button and the menu, OK
// and Cancel, the chart limits it refuses, its Help button, and what it
// shows of stored values its rings do not offer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "popups/popups.h"
#include "runtime/system/utility.h"
#include "settings/settings_fixture.h"

namespace settings_test {
namespace {

// ---- Opening -------------------------------------------------------------------

TEST_F(SettingsDialogTest, ButtonAndMenuOpenTheSameModalDialogFilledFromTheSettings) {
  // Nearly every value here differs from what SetUp stores (port 12 against 3, time base 10
  // against 1, each switch 0 against 1), so a dialog filled from anything but the current settings
  // fails the checks below. The limits shown come from appContext.chartLow and chartHigh; 12.5 and
  // 345 are exact as floats, so they compare exactly as doubles.
  AppSettings &s = appContext.settings;
  s.comPort = 12;
  s.soundEnabled = 0;
  s.celsius = 0;
  s.oneDecimal = 0;
  s.chartTimeBase = 10;
  s.autoScale = 0;
  s.showHistory = 0;
  s.logToFile = 1;
  s.recordingFolder = "/data/heating runs";
  appContext.chartLow = 12.5f;
  appContext.chartHigh = 345.0f;

  // The lambda below fills this struct by position, so the fields must stay in the order of its
  // reads. Two swapped neighbours of type double would still compile and only show up as wrong
  // values in the checks.
  struct Shown {
    double port, sound, unit, decimal, timeBase, autoScale, history, low, high;
    bool lowDimmed, highDimmed;
    double record;
    std::string folder;
  };
  auto read = [&](int d) {
    return Shown{Value(d, MSPPANEL_COMPORT),
                 Value(d, MSPPANEL_SOUND),
                 Value(d, MSPPANEL_UNIT),
                 Value(d, MSPPANEL_DECIMAL),
                 Value(d, MSPPANEL_TIMEBASE),
                 Value(d, MSPPANEL_AUTOSCALE),
                 Value(d, MSPPANEL_SHOWHISTORY),
                 Value(d, MSPPANEL_CHART_LOWER),
                 Value(d, MSPPANEL_CHART_UPPER),
                 Dimmed(d, MSPPANEL_CHART_LOWER),
                 Dimmed(d, MSPPANEL_CHART_UPPER),
                 Value(d, MSPPANEL_RECORD),
                 Control(d, MSPPANEL_RECORD_FOLDER).text};
  };

  // Both passes open from the same stored settings, so equal expectations prove that the two
  // routes lead to the same dialog. Cancel at the end of each pass must leave the settings
  // untouched, or the second pass would read other values.
  for (bool fromMenu : {false, true}) {
    SCOPED_TRACE(fromMenu ? "menu" : "button");
    const int dialog = fromMenu ? OpenDialogFromMenu() : OpenDialog();
    // OpenDialogFromMenu does not check the handle itself, so a failed opening is caught here,
    // before the handle is used to read controls.
    ASSERT_GT(dialog, 0);
    ui::PanelSnapshot p;
    ASSERT_TRUE(ui::CopyPanel(dialog, &p));
    EXPECT_EQ(p.constantName, "MSPPANEL");
    EXPECT_TRUE(p.modal);
    const Shown v = read(dialog);
    EXPECT_EQ(v.port, 12);
    EXPECT_EQ(v.sound, 0);
    EXPECT_EQ(v.unit, 0);
    EXPECT_EQ(v.decimal, 0);
    EXPECT_EQ(v.timeBase, 10);
    EXPECT_EQ(v.autoScale, 0);
    EXPECT_EQ(v.history, 0);
    EXPECT_DOUBLE_EQ(v.low, 12.5);
    EXPECT_DOUBLE_EQ(v.high, 345.0);
    EXPECT_FALSE(v.lowDimmed);
    EXPECT_FALSE(v.highDimmed);
    EXPECT_EQ(v.record, 1);
    EXPECT_EQ(v.folder, "/data/heating runs");
    // Modal: the main window takes no input while the dialog is open.
    EXPECT_LT(headless::Commit(appContext.mainPanel, MAINPANEL_BUTTON_43), 0);
    // A negative result means the input was refused. Both ways of opening the dialog are tried, so
    // neither can start a second one on top of the first.
    EXPECT_LT(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
    EXPECT_EQ(headless::Commit(dialog, MSPPANEL_CANCEL), 0);
    EXPECT_FALSE(PanelExists(dialog));
    // The fixture takes the dialog's handle from settingsPanel, so it must return to 0. A stale
    // handle would make a failed opening look like a successful one on the next pass.
    EXPECT_EQ(appContext.settingsPanel, 0);
  }

  // With automatic scaling on, the limits open dimmed; the check box follows.
  s.autoScale = 1;
  const int dialog = OpenDialog();
  EXPECT_TRUE(Dimmed(dialog, MSPPANEL_CHART_LOWER));
  EXPECT_TRUE(Dimmed(dialog, MSPPANEL_CHART_UPPER));
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_AUTOSCALE, 0), 0);
  EXPECT_FALSE(Dimmed(dialog, MSPPANEL_CHART_LOWER));
  EXPECT_FALSE(Dimmed(dialog, MSPPANEL_CHART_UPPER));
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_AUTOSCALE, 1), 0);
  EXPECT_TRUE(Dimmed(dialog, MSPPANEL_CHART_LOWER));
  // A dimmed limit refuses input altogether, so tests that edit the limits have to switch
  // automatic scaling off first.
  EXPECT_LT(headless::ChangeValue(dialog, MSPPANEL_CHART_LOWER, 3), 0);

  // Cancel applies nothing, not even what was edited.
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_TIMEBASE, 60), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_SOUND, 1), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_RECORD, 0), 0);
  // The answer is queued before Browse is pressed, because the folder chooser is answered within
  // that commit. Here 1 accepts with the given path; the recording test below uses 2 for a
  // cancelled chooser.
  headless::ScriptPopupAnswer(1, "/elsewhere");
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_RECORD_BROWSE), 0);
  ASSERT_EQ(headless::ClosePanel(dialog), 0);  // the window's close button is Cancel
  EXPECT_FALSE(PanelExists(dialog));
  // The edits were 60 for the time base, 1 for the sound, 0 for recording and another folder. Each
  // stored value still being the one set at the top shows that edits stay in the dialog's controls
  // until OK.
  EXPECT_EQ(s.chartTimeBase.load(), 10);
  EXPECT_EQ(s.soundEnabled, 0);
  EXPECT_EQ(s.logToFile, 1);
  EXPECT_EQ(s.recordingFolder, "/data/heating runs");
  EXPECT_TRUE(HistoryLabels().empty());
  EXPECT_TRUE(sim_.receivedFrames().empty());
}

// ---- OK without changes ----------------------------------------------------------

TEST_F(SettingsDialogTest, OkWithNothingChangedAndAutoscaleOnTouchesNeitherControllerNorHistory) {
  // The banner is put up and the history panel hidden on purpose: OK has to reverse both, and the
  // visibility checks below would prove nothing if the panels already stood as expected.
  ShowStatusBanner("Reading controller...");
  HidePanel(appContext.historyPanel);  // showHistory is 1: OK shows it again
  // SetUp has already fitted the chart around the set value 40 and the process value 30, so an OK
  // with automatic scaling on must end with these same limits.
  const float low = appContext.chartLow, high = appContext.chartHigh;

  const int dialog = OpenDialog();
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);

  EXPECT_FALSE(PanelExists(dialog));
  EXPECT_EQ(appContext.settingsPanel, 0);
  EXPECT_TRUE(sim_.receivedFrames().empty());
  EXPECT_TRUE(SerialTrace().empty());
  EXPECT_TRUE(HistoryLabels().empty());
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_TRUE(PanelVisible(appContext.historyPanel));
  EXPECT_FALSE(PanelVisible(appContext.statusPanel));
  EXPECT_EQ(appContext.chartLow.load(), low);
  EXPECT_EQ(appContext.chartHigh.load(), high);
  EXPECT_EQ(appContext.settings.comPort.load(), kPort);
}

// Automatic scaling goes off first, since the limits are dimmed until then. Each limit edit is
// checked against the other field at once, and the upper limit is raised to 300 before the lower
// becomes 10, so the pair ascends at every step and no problem popup interferes.
TEST_F(SettingsDialogTest, OkWithAutoscaleOffSetsTheManualRangeAndLogsOnlyThat) {
  const int dialog = OpenDialog();
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_AUTOSCALE, 0), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_UPPER, 300), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_LOWER, 10), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_SHOWHISTORY, 0), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);

  EXPECT_EQ(HistoryLabels(), std::vector<std::string>{Info("AutoScale is OFF!")});
  EXPECT_TRUE(sim_.receivedFrames().empty());
  const ui::ControlSnapshot chart = Control(appContext.mainPanel, MAINPANEL_CHART);
  // The range has to arrive in three places: the chart control's own axis, the limits in force in
  // appContext, and the stored chartLowSetting and chartHighSetting. Each is checked, as one could
  // be updated without the others.
  EXPECT_EQ(chart.yScaling, VAL_MANUAL);
  EXPECT_DOUBLE_EQ(chart.yMin, 10.0);
  EXPECT_DOUBLE_EQ(chart.yMax, 300.0);
  EXPECT_EQ(appContext.chartLow.load(), 10.0f);
  EXPECT_EQ(appContext.chartHigh.load(), 300.0f);
  EXPECT_EQ(appContext.settings.chartLowSetting.load(), 10.0f);
  EXPECT_EQ(appContext.settings.chartHighSetting.load(), 300.0f);
  EXPECT_EQ(appContext.settings.autoScale.load(), 0);
  EXPECT_EQ(appContext.settings.showHistory, 0);
  EXPECT_FALSE(PanelVisible(appContext.historyPanel));

  // Every OK with automatic scaling off says so again, changed or not.
  ASSERT_EQ(headless::Commit(OpenDialog(), MSPPANEL_OK), 0);
  EXPECT_EQ(HistoryLabels(),
            (std::vector<std::string>{Info("AutoScale is OFF!"), Info("AutoScale is OFF!")}));
}

// ---- Recording ------------------------------------------------------------------------

TEST_F(SettingsDialogTest, RecordingSwitchAndFolderAreAppliedWithOkAndLogged) {
  AppSettings &s = appContext.settings;
  // The expected default folder is built under the root of the fixture's ConfigHome, so the
  // directory that Browse creates further down lies there too.
  const std::string documents = (config_.Root() / "home" / "Documents" / "TR5120 Programmer").string();
  // With no folder chosen the dialog shows the default one.
  int dialog = OpenDialog();
  EXPECT_EQ(Value(dialog, MSPPANEL_RECORD), 0);
  EXPECT_EQ(Control(dialog, MSPPANEL_RECORD_FOLDER).text, documents);
  EXPECT_TRUE(Control(dialog, MSPPANEL_RECORD_FOLDER).noEditText);

  // Browse starts in the folder shown; a cancelled chooser changes nothing.
  headless::ScriptPopupAnswer(2);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_RECORD_BROWSE), 0);
  EXPECT_EQ(Control(dialog, MSPPANEL_RECORD_FOLDER).text, documents);
  // The last popup recorded is the chooser just answered; its request holds the folder it was told
  // to start in, which must be the one the dialog displayed.
  EXPECT_EQ(headless::Popups().back().request.kind, ui::PopupRequest::SelectFolder);
  EXPECT_EQ(headless::Popups().back().request.path, documents);
  // The program's own folder, not made before its first recording, is made
  // for the chooser to open in.
  EXPECT_TRUE(std::filesystem::is_directory(documents));
  headless::ScriptPopupAnswer(1, "/data/runs");
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_RECORD_BROWSE), 0);
  EXPECT_EQ(Control(dialog, MSPPANEL_RECORD_FOLDER).text, "/data/runs");
  EXPECT_TRUE(s.recordingFolder.empty());  // only OK applies it
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_RECORD, 1), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);

  EXPECT_EQ(s.logToFile, 1);
  EXPECT_EQ(s.recordingFolder, "/data/runs");
  // The order counts: the folder's entry comes before the switch's. Both settings belong to the
  // program alone, so no frame goes to the controller.
  EXPECT_EQ(HistoryLabels(), (std::vector<std::string>{Info("Global recording folder change to: /data/runs"),
                                                       Info("Global data recording change: ENABLED")}));
  EXPECT_TRUE(sim_.receivedFrames().empty());

  // Back to the default folder: kept as "none chosen", so it follows the desktop.
  ClearHistoryEntries();
  dialog = OpenDialog();
  // Choosing the default path explicitly must have the same effect as never choosing one:
  // recordingFolder goes from "/data/runs" to empty. It still counts as a change, and the history
  // entry names the full path although the stored value is empty.
  headless::ScriptPopupAnswer(1, documents);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_RECORD_BROWSE), 0);
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_RECORD, 0), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
  EXPECT_EQ(s.logToFile, 0);
  EXPECT_TRUE(s.recordingFolder.empty());
  EXPECT_EQ(HistoryLabels(),
            (std::vector<std::string>{Info(HistoryTextWithPath(LOG_INFO, "Global recording folder change to: ", documents)),
                                      Info("Global data recording change: DISABLED")}));
}

// ---- Limits ----------------------------------------------------------------------------

TEST_F(SettingsDialogTest, LimitsThatAreNotAscendingAreRefusedUntilCorrected) {
  struct Case {
    int field;
    double value;
    const char *problem;
  };
  // Every case starts from 100 to 200 and edits one limit, and the message follows the edited
  // field: 250 in the lower field gives 250 to 200 and blames the lower value, while 50 in the
  // upper gives 100 to 50 and blames the upper.
  const Case cases[] = {
      {MSPPANEL_CHART_LOWER, 200, "Lower value must be lower than the upper value!"},  // equal
      {MSPPANEL_CHART_LOWER, 250, "Lower value must be lower than the upper value!"},
      {MSPPANEL_CHART_UPPER, 100, "Upper value must be higher than the lower value!"},  // equal
      {MSPPANEL_CHART_UPPER, 50, "Upper value must be higher than the lower value!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.problem + std::string(" ") + std::to_string(c.value));
    // Each pass ends with an accepted OK that leaves the range at 0 to 500, so the starting range,
    // popups and history have to be set again for the next case.
    appContext.chartLow = 100.0f;
    appContext.chartHigh = 200.0f;
    appContext.settings.autoScale = 0;
    headless::ClearPopups();
    ClearHistoryEntries();
    // The beep count keeps running across the cases, so the check compares it with this starting
    // value instead of with 1.
    const int beeps = headless::BeepCount();

    const int dialog = OpenDialog();
    ASSERT_EQ(headless::ChangeValue(dialog, c.field, c.value), 0);
    EXPECT_EQ(PopupTexts(), std::vector<std::string>{std::string("PROBLEM/") + c.problem});
    EXPECT_EQ(headless::BeepCount(), beeps + 1);
    EXPECT_EQ(appContext.settings.settingsInvalid, 1);
    EXPECT_DOUBLE_EQ(Value(dialog, c.field), c.value);  // the field keeps the entry

    // OK is refused and applies nothing; the dialog stays open.
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_SOUND, 0), 0);
    // Commit returns 0 even though OK is refused: the press itself got through. The refusal shows
    // only in the popup, the dialog staying open and the unchanged settings.
    ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
    EXPECT_EQ(PopupTexts().back(), "Settings/Please review settings and correct if necessary!");
    EXPECT_TRUE(PanelExists(dialog));
    EXPECT_EQ(appContext.settings.soundEnabled, 1);
    EXPECT_TRUE(HistoryLabels().empty());

    // A valid pair committed in either field clears the refusal.
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_LOWER, 0), 0);
    ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_UPPER, 500), 0);
    // The flag follows the latest check of the pair. Lower 0 already puts every case in order (0
    // to 200 twice, then 0 to 100 and 0 to 50), and upper 500 keeps it so.
    EXPECT_EQ(appContext.settings.settingsInvalid, 0);
    ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
    EXPECT_FALSE(PanelExists(dialog));
    // The sound edit made before the refused OK was kept in the dialog and is applied now, without
    // being entered again.
    EXPECT_EQ(appContext.settings.soundEnabled, 0);
    // Without this reset the next case would start with the sound off, and its check that a
    // refused OK leaves soundEnabled at 1 would fail.
    appContext.settings.soundEnabled = 1;
  }
}

// The invalid flag lives in appContext.settings, not in the dialog, so closing the dialog does not
// reset it. Lower 150 against upper 100 sets it and Cancel drops the 150; the reopened dialog has
// the valid 0 to 100, yet OK is refused until a limit is edited to a valid pair, here 0 to 120.
TEST_F(SettingsDialogTest, AFailedLimitCheckOutlivesCancel) {
  appContext.settings.autoScale = 0;
  appContext.chartLow = 0.0f;
  appContext.chartHigh = 100.0f;
  int dialog = OpenDialog();
  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_LOWER, 150), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_CANCEL), 0);
  EXPECT_EQ(appContext.settings.settingsInvalid, 1);

  headless::ClearPopups();
  dialog = OpenDialog();
  EXPECT_EQ(appContext.settings.settingsInvalid, 1);  // opening does not clear it
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
  EXPECT_EQ(PopupTexts(),
            std::vector<std::string>{"Settings/Please review settings and correct if necessary!"});
  EXPECT_TRUE(PanelExists(dialog));
  EXPECT_TRUE(HistoryLabels().empty());

  ASSERT_EQ(headless::ChangeValue(dialog, MSPPANEL_CHART_UPPER, 120), 0);
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_OK), 0);
  EXPECT_FALSE(PanelExists(dialog));
  EXPECT_EQ(HistoryLabels(), std::vector<std::string>{Info("AutoScale is OFF!")});
}

// ---- Help ----------------------------------------------------------------------------------

TEST_F(SettingsDialogTest, HelpOpensTheSettingsTopicOnlyFromTheSettingsDialog) {
  const int dialog = OpenDialog();
  ASSERT_EQ(headless::Commit(dialog, MSPPANEL_HELP), 0);
  // This is a copy of the calls so far, which is why the final check asks for HelpCalls() again.
  auto calls = headless::HelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "tr5120_prgmr.hlp");
  EXPECT_EQ(calls[0].command, static_cast<unsigned>(HELP_CONTEXT));
  EXPECT_EQ(calls[0].data, 5u);
  EXPECT_TRUE(PanelExists(dialog));

  // Another panel, or another event, does nothing.
  EXPECT_EQ(CentralHelp(appContext.mainPanel, MAINPANEL_BUTTON_43, EVENT_COMMIT, nullptr, 0, 0), 0);
  // The callback is called directly, because the open modal dialog keeps commits from reaching
  // other panels. The last call uses the right panel and control but a value change instead of a
  // commit, so the event alone must stop it.
  EXPECT_EQ(CentralHelp(appContext.historyPanel, HISTPANEL_HIDE, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(CentralHelp(dialog, MSPPANEL_HELP, EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
  EXPECT_EQ(headless::HelpCalls().size(), 1u);
}

TEST_F(SettingsDialogTest, WithoutItsResourceTheDialogSimplyDoesNotOpen) {
  // SetUp has loaded the main windows by now, so only panels loaded from here on miss their
  // resource. Both routes still report 0, since the command itself was delivered, and
  // settingsPanel stays 0.
  SetResourceDir("/nonexistent/tr5120-resources");
  EXPECT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_BUTTON_43), 0);
  EXPECT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
  EXPECT_EQ(appContext.settingsPanel, 0);
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_EQ(headless::BeepCount(), 0);
  // The main window still takes input: no modal popup was left behind.
  EXPECT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_BUTTON_43), 0);
}

// The command line starts from the settings code's constants and the
// desktop from the dialog's resource: both must start alike.
TEST_F(SettingsDialogTest, TheDefaultConstantsAreTheDialogsOwn) {
  // Loading the panel directly skips the code that fills the dialog from the settings, so the
  // controls still hold the values stored in the resource.
  const int panel = LoadPanel(0, "launchexe.uir", MSPPANEL);
  ASSERT_GT(panel, 0);
  // The constants are the link between the two halves of the test: the resource is compared with
  // them here, and ApplyDefaultSettings below. A further default needs a row here and a check
  // there.
  const struct {
    int control;
    int constant;
  } cases[] = {
      {MSPPANEL_COMPORT, DEFAULT_COM_PORT},       {MSPPANEL_SOUND, DEFAULT_SOUND_ENABLED},
      {MSPPANEL_UNIT, DEFAULT_CELSIUS},           {MSPPANEL_DECIMAL, DEFAULT_ONE_DECIMAL},
      {MSPPANEL_TIMEBASE, DEFAULT_CHART_TIME_BASE}, {MSPPANEL_AUTOSCALE, DEFAULT_AUTO_SCALE},
      {MSPPANEL_SHOWHISTORY, DEFAULT_SHOW_HISTORY}, {MSPPANEL_RECORD, DEFAULT_LOG_TO_FILE},
  };
  for (const auto &c : cases) EXPECT_EQ(static_cast<int>(Value(panel, c.control)), c.constant) << c.control;
  // This panel was not opened through the dialog's code, so neither OK nor Cancel will close it
  // and the test discards it itself.
  DiscardPanel(panel);

  // SetUp stored its own values, such as port 3, so the defaults have to be applied over them
  // before the settings are compared.
  ApplyDefaultSettings();
  const AppSettings &s = appContext.settings;
  EXPECT_EQ(s.comPort.load(), DEFAULT_COM_PORT);
  EXPECT_EQ(s.soundEnabled, DEFAULT_SOUND_ENABLED);
  EXPECT_EQ(s.celsius.load(), DEFAULT_CELSIUS);
  EXPECT_EQ(s.oneDecimal.load(), DEFAULT_ONE_DECIMAL);
  EXPECT_EQ(s.chartTimeBase.load(), DEFAULT_CHART_TIME_BASE);
  EXPECT_EQ(s.autoScale.load(), DEFAULT_AUTO_SCALE);
  EXPECT_EQ(s.showHistory, DEFAULT_SHOW_HISTORY);
  EXPECT_EQ(s.logToFile, DEFAULT_LOG_TO_FILE);
}

}  // namespace
}  // namespace settings_test
