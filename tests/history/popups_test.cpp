// Message popups, the status banner and dimming.
#include <thread>

#include "history_fixture.h"
#include "launchexe.h"
#include "popups/popups.h"

using namespace histtest;

namespace {

// A popup shown with logIt 0 must leave the history and the lights exactly as they were, so both
// are compared with their state before the call.
TEST_F(HistoryTest, NoticeBeepsAndShowsButRecordsNothing) {
  // One warning is logged first, so the label count has a baseline of 1 and the lights have a
  // state that a stray entry could disturb.
  LogEvent(LOG_WARN, "w", 0, 0);
  const std::string lightsBefore = Lights();
  // Beeps are measured as a difference from here, so only the call below is counted.
  int beeps = headless::BeepCount();
  ShowMessage("PROBLEM", "Chart limits out of order", 0, 0);
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
  auto popups = headless::Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].request.kind, ui::PopupRequest::Message);
  EXPECT_EQ(popups[0].request.title, "PROBLEM");
  EXPECT_EQ(popups[0].request.message, "Chart limits out of order");
  EXPECT_EQ(Labels().size(), 1u);
  EXPECT_EQ(Lights(), lightsBefore);
  // With logIt 0 the level is not used: nothing reaches the history.
  ShowMessage("Settings", "Review", 0, LOG_ERROR);
  EXPECT_EQ(Labels().size(), 1u);
}

TEST_F(HistoryTest, ErrorIsRecordedBeforeThePopupOpens) {
  // The popup is asked for from another thread and held open, so the history
  // can be looked at while the operator would be reading the message.
  headless::HoldPopupsFromOtherThreads(true);
  // ShowMessage does not return while its popup is held open, so it runs on a thread of its own
  // and leaves this one free to read the history.
  std::thread caller([] { ShowMessage("ERROR", "Could not open COM1!\nCheck the cable.", 1, LOG_ERROR); });
  // Once the popup is pending, any entry found was written before it opened; reading the labels
  // earlier would race with the caller.
  ASSERT_TRUE(headless::WaitUntil([] { return headless::PendingPopupCount() == 1; }));
  auto labels = Labels();
  ASSERT_EQ(labels.size(), 1u);
  // One entry on one line; the popup keeps its two.
  EXPECT_EQ(labels[0], kStamp + "\033fgFF0000ERR : Could not open COM1! Check the cable.");
  EXPECT_EQ(Lights(), "0001");
  // The answer has to come before join(): the caller is still inside its popup, and joining first
  // would wait forever.
  headless::AnswerPendingPopup(1);
  caller.join();
  headless::HoldPopupsFromOtherThreads(false);
  auto popups = headless::Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].request.title, "ERROR");
  EXPECT_EQ(popups[0].request.message, "Could not open COM1!\nCheck the cable.");
  EXPECT_EQ(popups[0].request.message, "Could not open COM1!\nCheck the cable.");
  EXPECT_EQ(headless::BeepCount(), 1);
}

// Adds a main panel of known size with the status panel as its child, so the banner's position can
// be worked out in numbers.
class BannerTest : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    // Height comes before width: 600 high and 800 wide, the figures used in the centring checks.
    appContext.mainPanel = NewPanel(0, "main", 0, 0, 600, 800);
    ASSERT_GT(appContext.mainPanel, 0);
    appContext.statusPanel = LoadPanel(appContext.mainPanel, "launchexe.uir", STATUSPANEL);
    ASSERT_GT(appContext.statusPanel, 0);
  }
  int PanelAttr(int attr) {
    // No check expects -1, so a read that leaves v untouched fails instead of passing for a real
    // value.
    int v = -1;
    GetPanelAttribute(appContext.statusPanel, attr, &v);
    return v;
  }
  int TextAttr(int attr) {
    int v = -1;
    GetCtrlAttribute(appContext.statusPanel, STATUSPANEL_TEXT, attr, &v);
    return v;
  }
};

TEST_F(BannerTest, ThirtyCharactersGiveA300PixelBannerCentredWithItsTextAt25) {
  const std::string text = "Reading controller identity...";  // 30 characters
  ASSERT_EQ(text.size(), 30u);
  ShowStatusBanner(text.c_str());
  // Ten pixels a character: 30 characters give 300, which puts the left edge at (800 - 300) / 2 =
  // 250.
  EXPECT_EQ(PanelAttr(ATTR_WIDTH), 300);
  EXPECT_EQ(PanelAttr(ATTR_VISIBLE), 1);
  EXPECT_EQ(PanelAttr(ATTR_LEFT), (800 - 300) / 2);
  EXPECT_EQ(PanelAttr(ATTR_TOP), (600 - PanelAttr(ATTR_HEIGHT)) / 2);
  std::string shown;
  GetCtrlVal(appContext.statusPanel, STATUSPANEL_TEXT, &shown);
  EXPECT_EQ(shown, text);
  EXPECT_EQ(TextAttr(ATTR_TOP), 25);
  EXPECT_EQ(TextAttr(ATTR_LEFT), (300 - TextAttr(ATTR_WIDTH)) / 2);

  // A second banner re-sizes and re-centres for its own text.
  ShowStatusBanner("Short");
  // Five characters give 50 pixels, so the left edge moves from 250 to 375.
  EXPECT_EQ(PanelAttr(ATTR_WIDTH), 50);
  EXPECT_EQ(PanelAttr(ATTR_LEFT), (800 - 50) / 2);

  HideStatusBanner();
  EXPECT_EQ(PanelAttr(ATTR_VISIBLE), 0);
  EXPECT_GT(appContext.statusPanel, 0);  // hidden, not discarded
}

TEST_F(HistoryTest, BannerWithoutItsPanelDoesNothing) {
  // Handle 0 means there is no status panel; showing and hiding must then both return without
  // raising a popup.
  appContext.statusPanel = 0;
  ShowStatusBanner("anything");
  HideStatusBanner();
  EXPECT_TRUE(headless::Popups().empty());
}

TEST_F(HistoryTest, DimmingAWindowDimsItsWholeMenuBar) {
  // The main window with its menu bar; its callbacks are stand-ins here.
  for (const char *name : {"AppTimer", "ChangeKnob", "ChangeSvEntry", "UpArrowFineTune", "DnArrowFineTune",
                           "Presets", "GoCB", "SettingsCB", "VersionCB", "QuitCB", "ChartPauseCB", "AcknowledgeAlarmsCB"})
    RegisterCtrlCallback(name, [](int, int, int, void *, int, int) { return 0; });
  // Controls and menu items find their callbacks by name, so both sets are registered before
  // LoadPanel.
  for (const char *name : {"MenuQuit", "MenuMsp430", "MenuKeyboardHelp", "MenuViewHistory", "MenuEnableDebug",
                           "DisplayHelpTopics", "MenuAbout", "MenuSaveChartImage", "MenuOpenRecordingFolder", "MenuAlarms"})
    RegisterMenuCallback(name, [](int, int, void *, int) {});
  int panel = LoadPanel(0, "launchexe.uir", MAINPANEL);
  ASSERT_GT(panel, 0);
  int bar = GetPanelMenuBar(panel);
  ASSERT_GT(bar, 0);
  // Puts the two dimmed flags side by side, panel first and menu bar second: "10" would mean that
  // only the panel was dimmed.
  auto dimmed = [&] {
    int p = -1, m = -1;
    GetPanelAttribute(panel, ATTR_DIMMED, &p);
    // Item 0 addresses the menu bar itself, not one of its menus.
    GetMenuBarAttribute(bar, 0, ATTR_DIMMED, &m);
    return std::to_string(p) + std::to_string(m);
  };
  EXPECT_EQ(dimmed(), "00");
  DimmAppWindow(panel, bar);
  EXPECT_EQ(dimmed(), "11");
  // Dimming the bar must also block its items: choosing one has to return a negative result.
  EXPECT_EQ(headless::ChooseMenuItem(bar, MAINMENU_VIEW_HISTORY) < 0, true);
  UnDimmAppWindow(panel, bar);
  EXPECT_EQ(dimmed(), "00");
}

}  // namespace
