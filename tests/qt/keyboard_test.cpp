// The keyboard on the desktop front end, with the program's own panels and
// callbacks: mnemonics and keys in the menus, keys in the buttons' tooltips,
// F10 into the menus, F1 for the page of the window in front, Escape to
// cancel a dialog, and the main window's keys from the event history.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "history.h"
#include "launchexe.h"
#include "qt/program_fixture.h"
#include "support/build_paths.h"
#include "runtime/qt/help_viewer.h"
#include "runtime/qt/list_box_widget.h"
#include "runtime/system/utility.h"
#include "state/app_context.h"

namespace {

using qttest::WaitFor;

// Control ids as decimal text, in the order the commits came. The list outlives a single test, so
// a test clears it before pressing keys.
std::vector<std::string> commits;
int RecordCommit(int, int control, int event, void *, int, int) {
  if (event == EVENT_COMMIT) commits.push_back(std::to_string(control));
  return 0;
}

class QtKeyboard : public qttest::QtProgramTest {
 protected:
  // The flush lets pending model changes reach the widgets before the lookup. A panel without a
  // window gives null, so callers assert on the result.
  qtfe::PanelWindow *Window(int panel) {
    fe_->flushRedraws();
    return fe_->window(panel);
  }
  // The window in front, as the operator's click would make it.
  void Activate(QWidget *w) {
    w->activateWindow();
    QApplication::setActiveWindow(w);
    // Activation may arrive later through the event loop, hence the wait. A failed ASSERT here
    // returns from this helper only; the calling test goes on.
    ASSERT_TRUE(WaitFor([w] { return QApplication::activeWindow() == w; }));
  }
  static QString HelpPage() {
    qtfe::HelpViewer *viewer = qtfe::CurrentHelpViewer();
    // Without an open viewer the name is empty, so a wait for a page simply keeps polling. Only
    // the file name is compared, not its folder.
    return viewer ? QFileInfo(viewer->browser()->source().toLocalFile()).fileName() : QString();
  }
};

TEST_F(QtKeyboard, MenusShowMnemonicsAndKeysAndButtonsTheirKeysInTooltips) {
  const int main = LoadMainPanel();
  qtfe::PanelWindow *w = Window(main);
  ASSERT_NE(w, nullptr);
  int menus = 0;
  for (QAction *menu : w->menuBar()->actions()) {
    ++menus;
    EXPECT_TRUE(menu->text().contains(QRegularExpression("&[A-Za-z]"))) << menu->text().toStdString();
    for (QAction *item : menu->menu()->actions()) {
      if (item->isSeparator()) continue;
      // Recent files carry their number as the key (1 to 4), as desktops have them.
      EXPECT_TRUE(item->text().contains(QRegularExpression("&[A-Za-z0-9]"))) << item->text().toStdString();
    }
  }
  EXPECT_EQ(menus, 6);
  const struct {
    const char *item;
    QKeySequence key;
  } menuKeys[] = {{"MAINMENU_FILE_QUIT", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                  {"MAINMENU_FILE_SAVE_CHART", QKeySequence(Qt::CTRL | Qt::Key_I)},
                  {"MAINMENU_PROFILE_RUN", QKeySequence(Qt::CTRL | Qt::Key_R)}};
  for (const auto &k : menuKeys) {
    // The actions carry their resource constant as object name, which is what findChild looks up.
    auto *item = w->findChild<QAction *>(k.item);
    ASSERT_NE(item, nullptr) << k.item;
    EXPECT_EQ(item->shortcut(), k.key) << k.item;
  }

  auto tip = [&](int control) { return Widget<QPushButton>(main, control)->toolTip().toStdString(); };
  EXPECT_EQ(tip(MAINPANEL_GO), "GO (Ctrl+G)");
  EXPECT_EQ(tip(MAINPANEL_CHART_PAUSE), "Pause (Ctrl+P)");
  EXPECT_EQ(tip(MAINPANEL_BUTTON_43), "");  // no key of its own
  // Label and key change separately in the model, and the tooltip must combine the new values of
  // both.
  SetCtrlAttribute(main, MAINPANEL_GO, ATTR_LABEL_TEXT, "STOP");
  SetCtrlAttribute(main, MAINPANEL_GO, ATTR_SHORTCUT_KEY, VAL_MENUKEY_MODIFIER + 'S');
  EXPECT_EQ(tip(MAINPANEL_GO), "STOP (Ctrl+S)");
}

TEST_F(QtKeyboard, F10OpensTheMenusF1HelpsAndEscapeCancelsTheDialog) {
  qtfe::HelpViewer::SetHelpRoot(QString::fromStdString(testing_support::RuntimeDir()));
  InstallMainCallback(MainCallback, nullptr, 0);
  const int main = LoadMainPanel();
  qtfe::PanelWindow *w = Window(main);
  ASSERT_NE(w, nullptr);
  Activate(w);

  QTest::keyClick(w, Qt::Key_F10);
  ASSERT_TRUE(WaitFor([w] { return w->menuBar()->activeAction() != nullptr; }));
  QAction *open = w->menuBar()->activeAction();
  EXPECT_EQ(open->menu()->objectName(), "MAINMENU_FILE");
  EXPECT_TRUE(WaitFor([open] { return open->menu()->isVisible(); }));
  // The menu is closed, and hidden in any case, before the next key: an open popup menu would take
  // the keyboard from the main window.
  QTest::keyClick(open->menu(), Qt::Key_Escape);
  open->menu()->hide();
  Activate(w);

  QTest::keyClick(w->canvas(), Qt::Key_F1);
  ASSERT_TRUE(WaitFor([] { return HelpPage() == "main-window.html"; })) << HelpPage().toStdString();

  // The Settings dialog: F1 is its page; Escape cancels it, applying nothing.
  const int soundBefore = appContext.settings.soundEnabled;
  ASSERT_EQ(ui::UserChooseMenuItem(appContext.menuBar, MAINMENU_SETTINGS_SETTINGS), 0);
  const int dialog = appContext.settingsPanel;
  ASSERT_GT(dialog, 0);
  qtfe::PanelWindow *d = Window(dialog);
  ASSERT_NE(d, nullptr);
  Activate(d);
  Widget<QCheckBox>(dialog, MSPPANEL_SOUND)->click();
  QTest::keyClick(d->canvas(), Qt::Key_F1);
  ASSERT_TRUE(WaitFor([] { return HelpPage() == "settings.html"; })) << HelpPage().toStdString();
  // Help has just been shown, so the dialog is brought back to the front before it gets Escape.
  Activate(d);
  QTest::keyClick(Widget<QCheckBox>(dialog, MSPPANEL_SOUND), Qt::Key_Escape);
  fe_->flushRedraws();
  // A panel handle of 0 means that the dialog is closed.
  EXPECT_EQ(appContext.settingsPanel, 0);
  EXPECT_EQ(appContext.settings.soundEnabled, soundBefore);
  qtfe::QtSystemHelp("", HELP_QUIT, 0);
}

TEST_F(QtKeyboard, TheGoStopKeyWorksFromTheHistoryWhereCtrlPStillPrints) {
  const int main = LoadMainPanel();
  const int hist = LoadHistoryPanel();
  // The recorder replaces the callbacks of all three controls, so the keys run neither the
  // program's own start and stop nor a real print.
  for (auto [panel, control] : {std::pair{main, MAINPANEL_GO}, std::pair{main, MAINPANEL_CHART_PAUSE},
                                std::pair{hist, HISTPANEL_PRINT}})
    SetCtrlAttribute(panel, control, ATTR_CALLBACK_FUNCTION_POINTER, RecordCommit);
  commits.clear();
  qtfe::PanelWindow *h = Window(hist);
  ASSERT_NE(h, nullptr);
  Activate(h);
  auto *list = Widget<qtfe::ListBoxWidget>(hist, HISTPANEL_LIST);
  ASSERT_NE(list, nullptr);
  list->setFocus();

  QTest::keyClick(list, Qt::Key_G, Qt::ControlModifier);
  // Ctrl+P is also the key of the main window's pause button. That button records too, so a key
  // going to the wrong window would show up as a different id.
  QTest::keyClick(list, Qt::Key_P, Qt::ControlModifier);
  // STOP's key, once GO has turned into STOP.
  SetCtrlAttribute(main, MAINPANEL_GO, ATTR_SHORTCUT_KEY, VAL_MENUKEY_MODIFIER + 'S');
  // The new key must be on the windows before it is pressed.
  fe_->flushRedraws();
  QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
  // Ctrl+G gives GO, Ctrl+P gives PRINT and Ctrl+S gives GO again: three entries in this order,
  // and no others.
  EXPECT_EQ(commits, (std::vector<std::string>{std::to_string(MAINPANEL_GO), std::to_string(HISTPANEL_PRINT),
                                               std::to_string(MAINPANEL_GO)}));
}

}  // namespace
