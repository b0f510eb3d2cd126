// The About box, the help commands, the debug unlock and the callbacks of
// the options panel, driven from the main window's button and menus.
#include "commands/about_help.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "about/about_fixture.h"
#include "app/lifecycle.h"
#include "launchexe.h"
#include "settings/settings_dialog.h"
#include "state/app_context.h"
#include "runtime/system/utility.h"
#include "runtime/toolbox/toolbox.h"
#include "commands/debug_password.h"

namespace {

using testing_support::AboutTest;
using testing_support::Control;
using testing_support::FindPanel;
using testing_support::Text;

// ---- About box --------------------------------------------------------------------

TEST_F(AboutTest, AboutBoxShowsTitleIdentityAndVersionCentredOnTheirRows) {
  struct Case {
    const char *name;
    const char *type;
    const char *detail;
    const char *line;
    bool fromMenu;
  };
  // The two rows also cover both ways in: the first opens the box with the main panel's button,
  // the second from the Help menu. With both identity fields empty the line keeps its brackets,
  // "()".
  const Case cases[] = {
      {"before the identity query", "", "", "Controller type  ()", false},
      {"after the identity query", "TR5120A", "K-TC01", "Controller type TR5120A (K-TC01)", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(appContext.controllerType, c.type);
    std::strcpy(appContext.controllerTypeDetail, c.detail);
    if (c.fromMenu)
      ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_HELP_ABOUT), 0);
    else
      ASSERT_EQ(headless::Commit(appContext.mainPanel, MAINPANEL_BUTTON_44), 0);

    // FindPanel gives 0 when no such panel is loaded, which the check after OK relies on.
    const int box = FindPanel("ABOUTPANEL");
    ASSERT_GT(box, 0);
    ui::PanelSnapshot p;
    ASSERT_TRUE(ui::CopyPanel(box, &p));
    EXPECT_TRUE(p.modal);

    struct Row {
      int control;
      std::string text;
      int top;
    };
    // The notice and the credit are compared with their own text, so their wording is not fixed
    // here; for them the checks on non-empty text, length and position in the loop do the work.
    // The rows lie 30 apart, from 70 to 190.
    const Row rows[] = {
        {ABOUTPANEL_NOTICE, Text(box, ABOUTPANEL_NOTICE), 70},
        {ABOUTPANEL_TITLE, "TR5120 Programmer", 100},
        {ABOUTPANEL_CONTROLLER, c.line, 130},
        {ABOUTPANEL_VERSION, "Software version 1.06", 160},
        {ABOUTPANEL_CREDIT, Text(box, ABOUTPANEL_CREDIT), 190},
    };
    for (const Row &r : rows) {
      const ui::ControlSnapshot s = Control(box, r.control);
      EXPECT_EQ(s.text, r.text) << s.constantName;
      EXPECT_FALSE(s.text.empty()) << s.constantName;
      EXPECT_LE(s.text.size(), 47u) << s.constantName;
      EXPECT_EQ(s.top, r.top) << s.constantName;
      // Centred in a width of 380: a text 200 wide must start at 90. The division drops a
      // remainder, so an odd gap puts the spare unit on the right.
      EXPECT_EQ(s.left, (380 - s.width) / 2) << s.constantName;
      EXPECT_TRUE(s.visible) << s.constantName;
    }
    EXPECT_FALSE(Control(box, ABOUTPANEL_HIDDEN_ITEM).visible);

    // Modal: the main window waits until OK closes the box.
    EXPECT_LT(headless::Commit(appContext.mainPanel, MAINPANEL_BUTTON_44), 0);
    ASSERT_EQ(headless::Commit(box, ABOUTPANEL_OK), 0);
    EXPECT_EQ(FindPanel("ABOUTPANEL"), 0);
  }
  // Checked after both rounds: neither way in may raise a message popup or write to the history.
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_TRUE(HistoryLabels().empty());
}

// Identity fields are filled from the controller's replies; whatever they
// hold, the line stays within its 47 characters and within the fields.
TEST_F(AboutTest, OverfullIdentityFieldsStayInsideTheLine) {
  // Fills both arrays to the last byte, leaving no terminating zero. Code that copied them as
  // ordinary C strings would run on into whatever follows.
  std::memset(appContext.controllerType, 'T', sizeof appContext.controllerType);
  std::memset(appContext.controllerTypeDetail, 'D', sizeof appContext.controllerTypeDetail);
  ShowAboutBox();
  const int box = FindPanel("ABOUTPANEL");
  ASSERT_GT(box, 0);
  const std::string line = Text(box, ABOUTPANEL_CONTROLLER);
  // The sum behind the expected text: "Controller type " takes 16 characters, the type 10 and " ("
  // 2, which leaves 19 of the 47 for the detail. The closing bracket no longer fits and is cut
  // off.
  EXPECT_EQ(line, "Controller type TTTTTTTTTT (" + std::string(19, 'D'));
  EXPECT_EQ(line.size(), 47u);
}

TEST_F(AboutTest, MissingResourcesWarnForTheAboutBoxAndSilenceThePasswordPopup) {
  SetResourceDir(dir_.string());  // no resource files there
  // Beeps are compared with this starting count, so only those caused by the menu choices below
  // matter.
  const int beeps = headless::BeepCount();
  headless::ChooseMenuItem(appContext.menuBar, MAINMENU_HELP_ABOUT);
  ASSERT_EQ(headless::Popups().size(), 1u);
  EXPECT_EQ(headless::Popups()[0].request.title, "About");
  EXPECT_EQ(headless::Popups()[0].request.message, "Version Information not Available!");
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
  // The history gets the same message as the popup, with a colour code and "WARN: " in front.
  EXPECT_EQ(HistoryLabels(),
            std::vector<std::string>{"\033fgFFFF00WARN: Version Information not Available!"});

  // The password popup fails without a word: the popup and beep counts must stay where the About
  // box left them.
  headless::ChooseMenuItem(appContext.menuBar, MAINMENU_DEBUG_ENABLE);
  EXPECT_EQ(FindPanel("PASSPANEL"), 0);
  EXPECT_EQ(headless::Popups().size(), 1u);
  EXPECT_EQ(headless::BeepCount(), beeps + 1);
}

// ---- Help ----------------------------------------------------------------------------

TEST_F(AboutTest, HelpTopicsOpenTheContentsOfTheHelpFile) {
  // The contents page needs no page number, so the data that goes with the command is 0.
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_HELP_TOPICS), 0);
  const auto calls = headless::HelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "tr5120_prgmr.hlp");
  EXPECT_EQ(calls[0].command, static_cast<unsigned>(HELP_CONTENTS));
  EXPECT_EQ(calls[0].data, 0u);
}

// F1 opens the page of the window it was pressed in: the main window, the
// history, each dialog; a window without a page of its own the contents.
// Help > Keyboard Shortcuts opens the page of the keys.
TEST_F(AboutTest, F1OpensThePageOfTheWindowInFront) {
  InstallMainCallback(MainCallback, nullptr, 0);
  const int settings = LoadPanel(0, "launchexe.uir", MSPPANEL);
  ASSERT_GT(settings, 0);
  // Built at run time instead of loaded from the resource file, this window stands for any that
  // has no help page and must fall back to the contents.
  const int plain = NewPanel(0, "Other", 10, 10, 100, 100);
  DisplayPanel(plain);
  // The order counts: the windows that are not modal come first, since a modal dialog would block
  // the others. The functions run only when their row's turn comes, so no dialog is open before it
  // is needed.
  const struct {
    const char *window;
    std::function<int()> open;  // shows the window, returns its panel
    unsigned command;
    unsigned long context;
  } cases[] = {
      {"main window", [] { return appContext.mainPanel; }, HELP_CONTEXT, MAIN_WINDOW_HELP_CONTEXT},
      {"history",
       [] {
         DisplayPanel(appContext.historyPanel);
         return appContext.historyPanel;
       },
       HELP_CONTEXT, HISTORY_HELP_CONTEXT},
      {"a window without a page", [plain] { return plain; }, HELP_CONTENTS, 0},
      {"Settings",
       [settings] {
         InstallPopup(settings);
         return settings;
       },
       HELP_CONTEXT, SETTINGS_HELP_CONTEXT},
      {"About box",
       [] {
         headless::ChooseMenuItem(appContext.menuBar, MAINMENU_HELP_ABOUT);
         return FindPanel("ABOUTPANEL");
       },
       HELP_CONTEXT, ABOUT_HELP_CONTEXT},
      {"password popup",
       [] {
         headless::ChooseMenuItem(appContext.menuBar, MAINMENU_DEBUG_ENABLE);
         return FindPanel("PASSPANEL");
       },
       HELP_CONTEXT, DEBUG_HELP_CONTEXT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.window);
    const int panel = c.open();
    ASSERT_GT(panel, 0);
    ASSERT_EQ(headless::PressPanelKey(panel, VAL_F1_VKEY), 0);
    const auto calls = headless::HelpCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().file, "tr5120_prgmr.hlp");
    // The recorded help calls pile up over the loop, so the newest one belongs to this row.
    EXPECT_EQ(calls.back().command, c.command);
    EXPECT_EQ(calls.back().data, c.context);
    // A modal dialog goes before the next window is tried.
    if (panel != appContext.mainPanel && panel != appContext.historyPanel && panel != plain) DiscardPanel(panel);
  }
  ASSERT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_HELP_KEYBOARD), 0);
  EXPECT_EQ(headless::HelpCalls().back().command, static_cast<unsigned>(HELP_CONTEXT));
  EXPECT_EQ(headless::HelpCalls().back().data, static_cast<unsigned long>(KEYBOARD_HELP_CONTEXT));
}

// ---- Debug unlock ---------------------------------------------------------------------

class DebugUnlockTest : public AboutTest {
 protected:
  // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
  // that returns int. After a failure the test goes on with whatever FindPanel gave.
  int OpenPasswordPopup() {
    EXPECT_EQ(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_DEBUG_ENABLE), 0);
    const int popup = FindPanel("PASSPANEL");
    EXPECT_GT(popup, 0);
    return popup;
  }
  bool MenuEntryDimmed() {
    // If the attribute cannot be read, -1 stays and would count as dimmed; the check on the call's
    // own result makes that case fail visibly.
    int dimmed = -1;
    EXPECT_EQ(GetMenuBarAttribute(appContext.menuBar, MAINMENU_DEBUG_ENABLE, ATTR_DIMMED, &dimmed), 0);
    return dimmed != 0;
  }
  bool DebugControlDimmed() { return Control(appContext.historyPanel, HISTPANEL_DEBUG_CONTROL).dimmed; }
};

TEST_F(DebugUnlockTest, PasswordFieldIsMaskedAndTakesAtMostSixCharacters) {
  const int popup = OpenPasswordPopup();
  ui::PanelSnapshot p;
  ASSERT_TRUE(ui::CopyPanel(popup, &p));
  EXPECT_TRUE(p.modal);
  const ui::ControlSnapshot field = Control(popup, PASSPANEL_PASSWORD);
  EXPECT_EQ(field.kind, CTRL_PASSWORD);
  EXPECT_EQ(field.mask, "*");
  // The same limit of six that SetDebugPassword accepts, so a password that can be stored in plain
  // letters can also be typed here.
  EXPECT_EQ(field.maxEntryLength, 6);

  // Seven characters are refused with a negative result, and exactly six pass, which pins both
  // sides of the limit.
  EXPECT_LT(headless::ChangeText(popup, PASSPANEL_PASSWORD, "abcdefg"), 0);
  ASSERT_EQ(headless::ChangeText(popup, PASSPANEL_PASSWORD, "abcdef"), 0);
  std::string value;
  PasswordCtrl_GetAttribute(popup, PASSPANEL_PASSWORD, ATTR_PASSWORD_VALUE, &value);
  EXPECT_EQ(value, "abcdef");
}

TEST_F(DebugUnlockTest, OnlyTheExactPasswordUnlocksAndAWrongOneChangesNothing) {
  // Stored through the real setting code, into the fixture's private configuration folder.
  ASSERT_EQ(SetDebugPassword("Ab3x#"), DEBUG_PASSWORD_OK);
  ASSERT_TRUE(DebugControlDimmed());
  const int popup = OpenPasswordPopup();

  // Near misses: one letter in the wrong case, all capitals, one character short, one too many, a
  // leading space, and nothing. The two longer ones have six characters and still fit the field,
  // so it is the comparison that must refuse them, not the entry limit.
  for (const char *wrong : {"ab3x#", "AB3X#", "Ab3x", "Ab3x#1", " Ab3x#", ""}) {
    SCOPED_TRACE(wrong);
    ASSERT_EQ(headless::ChangeText(popup, PASSPANEL_PASSWORD, wrong), 0);
    ASSERT_EQ(headless::Commit(popup, PASSPANEL_OK), 0);
    EXPECT_EQ(FindPanel("PASSPANEL"), popup);  // stays open with the typed text
    std::string value;
    PasswordCtrl_GetAttribute(popup, PASSPANEL_PASSWORD, ATTR_PASSWORD_VALUE, &value);
    EXPECT_EQ(value, wrong);
    EXPECT_FALSE(MenuEntryDimmed());
    EXPECT_TRUE(DebugControlDimmed());
  }
  // Wrong attempts are silent: no message, no beep and no history line after all six.
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_EQ(headless::BeepCount(), 0);
  EXPECT_TRUE(HistoryLabels().empty());

  // Typed into the same popup that refused the six texts before, so failed attempts must not block
  // a later correct one.
  ASSERT_EQ(headless::ChangeText(popup, PASSPANEL_PASSWORD, "Ab3x#"), 0);
  ASSERT_EQ(headless::Commit(popup, PASSPANEL_OK), 0);
  EXPECT_EQ(FindPanel("PASSPANEL"), 0);
  EXPECT_TRUE(MenuEntryDimmed());
  // The unlock has two effects: the menu entry is dimmed and the history viewer's debug control
  // becomes usable.
  EXPECT_FALSE(DebugControlDimmed());
  // The unlocked control works, also after the viewer was hidden and shown.
  HidePanel(appContext.historyPanel);
  DisplayPanel(appContext.historyPanel);
  EXPECT_EQ(headless::Commit(appContext.historyPanel, HISTPANEL_DEBUG_CONTROL), 0);
  // The menu entry is dimmed: the popup cannot be asked for again.
  EXPECT_LT(headless::ChooseMenuItem(appContext.menuBar, MAINMENU_DEBUG_ENABLE), 0);
  EXPECT_EQ(FindPanel("PASSPANEL"), 0);
}

TEST_F(DebugUnlockTest, WithNoPasswordConfiguredNothingUnlocks) {
  const int popup = OpenPasswordPopup();
  // No password file exists in this test's folder, so there is no hash to match. The empty text is
  // the case to watch: a missing password must not be treated as an empty one that fits.
  for (const char *typed : {"", "a", "debug", "123456"}) {
    SCOPED_TRACE(typed);
    ASSERT_EQ(headless::ChangeText(popup, PASSPANEL_PASSWORD, typed), 0);
    ASSERT_EQ(headless::Commit(popup, PASSPANEL_OK), 0);
    EXPECT_EQ(FindPanel("PASSPANEL"), popup);
    EXPECT_FALSE(MenuEntryDimmed());
    EXPECT_TRUE(DebugControlDimmed());
  }
}

TEST_F(DebugUnlockTest, CancelClosesThePopupAndUnlocksNothing) {
  ASSERT_EQ(SetDebugPassword("Ab3x#"), DEBUG_PASSWORD_OK);
  // Leaves the popup once with Cancel and once by closing its window. The second round also shows
  // that the popup can be opened again after a cancel.
  for (bool closeButton : {false, true}) {
    const int popup = OpenPasswordPopup();
    // The correct password is typed, so if everything stays locked it is because OK was not
    // pressed, not because the text was wrong.
    ASSERT_EQ(headless::ChangeText(popup, PASSPANEL_PASSWORD, "Ab3x#"), 0);
    if (closeButton)
      ASSERT_EQ(headless::ClosePanel(popup), 0);
    else
      ASSERT_EQ(headless::Commit(popup, PASSPANEL_CANCEL), 0);
    EXPECT_EQ(FindPanel("PASSPANEL"), 0);
    EXPECT_FALSE(MenuEntryDimmed());
    EXPECT_TRUE(DebugControlDimmed());
  }
}

// ---- The options panel that is never opened ------------------------------------------

TEST_F(AboutTest, OptionsPanelCallbacksDoNothingButCancelCloses) {
  // No menu leads to it.
  ui::PanelSnapshot main;
  // The snapshot holds the whole menu bar, so the search below covers the items of all its menus.
  ASSERT_TRUE(ui::CopyPanel(appContext.mainPanel, &main));
  for (const auto &menu : main.menuBar.menus)
    for (const auto &item : menu.items) EXPECT_EQ(item.constantName.find("OP430"), std::string::npos);

  // Loaded by hand (the program never does), every control is inert but Cancel.
  const int panel = LoadPanel(0, "launchexe.uir", OP430PANEL);
  // LoadPanel reports failure as a negative code, which the message turns into readable text.
  ASSERT_GT(panel, 0) << GetUILErrorString(panel);
  DisplayPanel(panel);
  for (int control : {OP430PANEL_OK, OP430PANEL_BROWSE, OP430PANEL_CLRBROWSE})
    EXPECT_EQ(headless::Commit(panel, control), 0);
  EXPECT_EQ(headless::ChangeValue(panel, OP430PANEL_ADCCOM, 3), 0);
  EXPECT_EQ(headless::ChangeValue(panel, OP430PANEL_LEDPRO12, 1), 0);
  EXPECT_EQ(FindPanel("OP430PANEL"), panel);
  EXPECT_TRUE(headless::Popups().empty());
  EXPECT_TRUE(HistoryLabels().empty());

  // Called directly with another event: the callback must act on a commit only, so the panel has
  // to survive this call and close on the next.
  EXPECT_EQ(Op430Cancel(panel, OP430PANEL_CANCEL, EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
  EXPECT_EQ(FindPanel("OP430PANEL"), panel);
  ASSERT_EQ(headless::Commit(panel, OP430PANEL_CANCEL), 0);
  EXPECT_EQ(FindPanel("OP430PANEL"), 0);
}

}  // namespace
