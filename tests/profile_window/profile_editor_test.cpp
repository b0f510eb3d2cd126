// The profile editor: each cell checked as it is entered with the reason
// beside its row, Save refused while a fault remains, a save and an open
// through the real file module (keys the program does not know kept), the
// question before unsaved changes are closed away, and the preview.
#include <filesystem>

#include "profile_window/profile_window_fixture.h"

namespace profile_window_test {
namespace {

class ProfileEditorTest : public ProfileWindowTest {
 protected:
  int Editor() const { return ProfileEditorPanel(); }
  std::vector<std::string> Rows() const { return testing_support::ListLabels(Editor(), PROFPANEL_SEGMENTS); }
  void Select(int row) { ASSERT_EQ(headless::SelectIndex(Editor(), PROFPANEL_SEGMENTS, row), 0); }
  void Type(int control, const std::string &text) { ASSERT_EQ(headless::ChangeText(Editor(), control, text), 0); }
};

TEST_F(ProfileEditorTest, EachCellIsCheckedWithItsReasonBesideTheRow) {
  const std::string file = Write("long.json", kLongProfile);
  ASSERT_TRUE(OpenProfileFile(file));
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_PROFILE_EDIT), 0);
  ASSERT_GT(Editor(), 0);
  ASSERT_EQ(Rows().size(), 4u);
  EXPECT_EQ(Text(Editor(), PROFPANEL_PROBLEM), "");

  struct Case {
    int row;
    int kind;  // ProfileSegmentType to choose first, -1 to keep
    int control;
    const char *typed;
    const char *reason;  // "" for a sound cell
  } cases[] = {
      {0, -1, PROFPANEL_TARGET, "600", "target: must be from 25.0 to 450.0 °C"},
      {0, -1, PROFPANEL_TARGET, "12", "target: must be from 25.0 to 450.0 °C"},
      {0, -1, PROFPANEL_TARGET, "abc", "target: \"abc\" is no number"},
      {0, -1, PROFPANEL_TARGET, "", "target: missing"},
      {0, -1, PROFPANEL_TARGET, "37,5", ""},
      {1, -1, PROFPANEL_DURATION, "0", "duration: must be > 0"},
      {1, -1, PROFPANEL_DURATION, "-30", "duration: must be > 0"},
      {1, -1, PROFPANEL_DURATION, "90", ""},
      {2, SEGMENT_RAMP_RATE, PROFPANEL_RATE, "0", "rate: must be > 0"},
      {2, SEGMENT_RAMP_RATE, PROFPANEL_RATE, "2.5", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("row ") + std::to_string(c.row + 1) + " typed \"" + c.typed + "\"");
    Select(c.row);
    if (c.kind >= 0) {
      ASSERT_EQ(headless::SelectIndex(Editor(), PROFPANEL_KIND, c.kind), 0);
    }
    Type(c.control, c.typed);
    const std::string row = Rows()[static_cast<size_t>(c.row)];
    if (*c.reason) {
      EXPECT_NE(row.find(std::string("<< ") + c.reason), std::string::npos) << row;
      EXPECT_EQ(Text(Editor(), PROFPANEL_ROW_REASON), "Segment " + std::to_string(c.row + 1) + ": " + c.reason);
      // Save is refused while a cell is wrong, and the file stays as it was.
      headless::ClearPopups();
      ASSERT_EQ(headless::Commit(Editor(), PROFPANEL_SAVE), 0);
      ASSERT_EQ(PopupLines().size(), 1u);
      EXPECT_NE(headless::Popups()[0].request.message.find(c.reason), std::string::npos);
      Profile onDisk;
      std::string error;
      ASSERT_TRUE(LoadProfileFile(file, &onDisk, &error)) << error;
      EXPECT_EQ(onDisk.segments[0].target, 80.0);
    } else {
      EXPECT_EQ(row.find("<<"), std::string::npos) << row;
      EXPECT_EQ(Text(Editor(), PROFPANEL_ROW_REASON), "");
    }
  }
}

TEST_F(ProfileEditorTest, SaveAsAndOpenRoundTripKeepsUnknownKeys) {
  ASSERT_TRUE(OpenProfileFile(Write("long.json", kLongProfile)));
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_PROFILE_EDIT), 0);
  Type(PROFPANEL_NAME, "Anneal 2");
  ASSERT_EQ(headless::SelectIndex(Editor(), PROFPANEL_UNIT, 1), 0);  // °F
  Type(PROFPANEL_CYCLES, "2");
  Select(0);
  Type(PROFPANEL_TARGET, "302");
  Select(3);
  ASSERT_EQ(headless::Commit(Editor(), PROFPANEL_INSERT), 0);  // a ramp before the last soak
  Type(PROFPANEL_TARGET, "212");
  Type(PROFPANEL_RATE, "9");
  Type(PROFPANEL_NOTE, "slowly");
  ASSERT_EQ(headless::Commit(Editor(), PROFPANEL_UP), 0);
  // 30 was a temperature in °C; in °F it lies below the range.
  Select(3);
  EXPECT_NE(Rows()[3].find("<< target: must be from 77.0 to 842.0 °F"), std::string::npos) << Rows()[3];
  Type(PROFPANEL_TARGET, "100");
  ASSERT_EQ(headless::Commit(Editor(), PROFPANEL_ADD), 0);
  Type(PROFPANEL_DURATION, "60");
  ASSERT_EQ(Rows().size(), 6u);

  const std::string saved = (dir_.Path() / "anneal-2.json").string();
  headless::ScriptPopupAnswer(1, saved);
  ASSERT_EQ(headless::Commit(Editor(), PROFPANEL_SAVE_AS), 0);
  Profile p;
  std::string error, text;
  ASSERT_TRUE(LoadProfileFile(saved, &p, &error, &text)) << error;
  EXPECT_EQ(p.name, "Anneal 2");
  EXPECT_FALSE(p.celsius);
  EXPECT_EQ(p.cycles, 2);
  ASSERT_EQ(p.segments.size(), 6u);
  EXPECT_EQ(p.segments[0].target, 302.0);
  EXPECT_EQ(p.segments[2].type, SEGMENT_RAMP_RATE);
  EXPECT_EQ(p.segments[2].ratePerMin, 9.0);
  EXPECT_EQ(p.segments[2].note, "slowly");
  EXPECT_EQ(p.segments[1].note, "open the vent");
  EXPECT_EQ(p.segments[5].durationS, 60.0);
  EXPECT_NE(text.find("\"x-bench\""), std::string::npos) << text;
  EXPECT_TRUE(HistoryHas("Profile Anneal 2 saved to"));

  // Opened again: the run view shows it, and the editor shows the same rows.
  ASSERT_EQ(headless::Commit(Editor(), PROFPANEL_CLOSE), 0);
  EXPECT_EQ(Editor(), 0);
  ASSERT_TRUE(OpenProfileFile(saved));
  EXPECT_EQ(Text(appContext.mainPanel, MAINPANEL_PROFILE_NAME), "Profile: Anneal 2");
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_PROFILE_EDIT), 0);
  ASSERT_EQ(Rows().size(), 6u);
  EXPECT_NE(Rows()[2].find("212 °F"), std::string::npos) << Rows()[2];
}

TEST_F(ProfileEditorTest, ClosingWithUnsavedChangesAsks) {
  const std::string file = Write("long.json", kLongProfile);
  ASSERT_TRUE(OpenProfileFile(file));
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_PROFILE_EDIT), 0);
  const int editor = Editor();
  // Unchanged: closes without a question.
  ASSERT_EQ(headless::Commit(editor, PROFPANEL_CLOSE), 0);
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_EQ(Editor(), 0);

  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_PROFILE_EDIT), 0);
  Type(PROFPANEL_NAME, "Changed");
  headless::ScriptPopupAnswer(3);  // Cancel
  ASSERT_EQ(headless::ClosePanel(Editor()), 0);
  ASSERT_EQ(PopupLines().size(), 1u);
  EXPECT_EQ(headless::Popups()[0].request.buttons, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
  EXPECT_GT(Editor(), 0);
  headless::ScriptPopupAnswer(2);  // Discard
  ASSERT_EQ(headless::Commit(Editor(), PROFPANEL_CLOSE), 0);
  EXPECT_EQ(Editor(), 0);
  Profile p;
  std::string error;
  ASSERT_TRUE(LoadProfileFile(file, &p, &error)) << error;
  EXPECT_EQ(p.name, "Long");

  // Save from the question writes the change.
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_PROFILE_EDIT), 0);
  Type(PROFPANEL_NAME, "Kept");
  headless::ScriptPopupAnswer(1);
  ASSERT_EQ(headless::Commit(Editor(), PROFPANEL_CLOSE), 0);
  EXPECT_EQ(Editor(), 0);
  ASSERT_TRUE(LoadProfileFile(file, &p, &error)) << error;
  EXPECT_EQ(p.name, "Kept");
}

TEST_F(ProfileEditorTest, PreviewTotalAndANewProfile) {
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_PROFILE_NEW), 0);
  ASSERT_GT(Editor(), 0);
  // The new profile: a ramp from 25 to 100 °C at 5 °C/min, then 10 min soak.
  EXPECT_EQ(Text(Editor(), PROFPANEL_TOTAL), "Total: 25 min");
  EXPECT_EQ(Text(Editor(), PROFPANEL_FINISH).rfind("Finishes at ", 0), 0u);
  Select(0);
  Type(PROFPANEL_RATE, "0");
  EXPECT_EQ(Text(Editor(), PROFPANEL_TOTAL), "Total: -");
  EXPECT_EQ(Text(Editor(), PROFPANEL_PROBLEM), "segment 1: rate: must be > 0");
  Type(PROFPANEL_RATE, "15");
  EXPECT_EQ(Text(Editor(), PROFPANEL_TOTAL), "Total: 15 min");
  // The preview's Y axis is the set-value range (25 to 450 °C) and a little more.
  double yMin = 100;
  ASSERT_EQ(GetCtrlAttribute(Editor(), PROFPANEL_PREVIEW, ATTR_YMIN, &yMin), 0);
  EXPECT_LT(yMin, 25);
}

}  // namespace
}  // namespace profile_window_test
