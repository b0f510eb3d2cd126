// The Qt front end over the real panel model: every panel of both resource
// files on screen, list boxes and the strip chart fed through the model,
// changes from another thread, operator input back to the callbacks, menus,
// popups asked for by a worker, and the event loop.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "history.h"
#include "support/build_paths.h"
#include "launchexe.h"
#include "qt/qt_test_support.h"
#include "runtime/qt/control_item.h"
#include "runtime/qt/list_box_widget.h"
#include "runtime/qt/panel_window.h"
#include "runtime/qt/popup_dialog.h"
#include "runtime/qt/qt_frontend.h"
#include "runtime/qt/strip_chart_widget.h"
#include "runtime/toolbox/toolbox.h"
#include "runtime/panels/model_access.h"
#include "runtime/panels/userint.h"
#include "support/fresh_ui.h"

namespace {

using qttest::App;
using qttest::WaitFor;

// What the dummy callbacks saw.
struct Seen {
  // For a key press, data1 holds the key code; the history test reads it from there.
  int panel, control, event, data1;
};
// Guards both lists below; each recorder takes it before it appends.
std::mutex seenMutex;
std::vector<Seen> seen;
std::vector<std::pair<int, int>> menusChosen;

// Serves as control callback and as panel callback alike, since both have this signature.
int RecordCtrl(int panel, int control, int event, void *, int data1, int) {
  std::lock_guard<std::mutex> lock(seenMutex);
  seen.push_back({panel, control, event, data1});
  return 0;
}
void RecordMenu(int bar, int item, void *, int) {
  std::lock_guard<std::mutex> lock(seenMutex);
  menusChosen.emplace_back(bar, item);
}

// Every callback name the resource files use (the program's own callbacks
// live elsewhere): each bound to a recorder.
void CollectCallbackNames(const nlohmann::json &j, std::set<std::string> *names) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      // The set keeps a name once, however many controls share it. The value is searched as well,
      // so callbacks are found at any depth; strings and numbers end the recursion.
      if (it.key() == "callback" && it.value().is_string()) names->insert(it.value().get<std::string>());
      CollectCallbackNames(it.value(), names);
    }
  } else if (j.is_array()) {
    for (const auto &e : j) CollectCallbackNames(e, names);
  }
}

nlohmann::json ReadResource(const std::string &file) {
  std::ifstream in(testing_support::RuntimeDir() + "/" + file);
  // A file that cannot be read or parsed makes parse throw, which fails the test that asked for
  // it.
  return nlohmann::json::parse(in);
}

// Gives each test a fresh model with a Qt front end installed on it and with recorders in place of
// the program's callbacks. Tests change the model or work the widgets, call flushRedraws to bring
// the widgets up to date, and read what the callbacks saw through Events().
class QtPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before any widget is made, so this comes ahead of the front
    // end.
    App();
    testing_support::ResetRunTime();
    std::set<std::string> names;
    for (const char *file : {"launchexe.uir", "history.uir"})
      CollectCallbackNames(ReadResource(file), &names);
    // The collected names do not tell which kind of callback they belong to, so each is registered
    // as all three. This happens before a test loads a panel that refers to them.
    for (const std::string &n : names) {
      RegisterCtrlCallback(n.c_str(), RecordCtrl);
      RegisterMenuCallback(n.c_str(), RecordMenu);
      RegisterPanelCallback(n.c_str(), RecordCtrl);
    }
    {
      // The lists are globals and would otherwise still hold the events of the test before.
      std::lock_guard<std::mutex> lock(seenMutex);
      seen.clear();
      menusChosen.clear();
    }
    fe = std::make_unique<qtfe::QtFrontEnd>();
    fe->install();
  }
  void TearDown() override {
    // The front end is detached before the model is reset, and destroyed only after that, so the
    // reset does not run against a front end that is already gone.
    fe->uninstall();
    testing_support::ResetRunTime();
    fe.reset();
    // Widgets given to deleteLater wait for an event loop, and none may run between tests. Sending
    // the events here deletes them now instead of during the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Returns a copy, so callers can loop over it without holding the lock.
  std::vector<Seen> Events() {
    std::lock_guard<std::mutex> lock(seenMutex);
    return seen;
  }
  template <class W>
  W *Widget(int panel, int control) {
    // Null stands for three cases: no window for the panel, no such control, or a widget of
    // another class than W.
    qtfe::PanelWindow *w = fe->window(panel);
    if (!w || !w->control(control)) return nullptr;
    return qobject_cast<W *>(w->control(control)->widget());
  }
  std::unique_ptr<qtfe::QtFrontEnd> fe;
};

bool HasSeveralColours(const QImage &img) {
  std::set<QRgb> colours;
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
  // Looks at every third pixel in both directions. A window that shows just a background and one
  // other colour has two colours and does not pass.
  return colours.size() > 2;
}

TEST_F(QtPanels, EveryPanelOfBothResourceFilesRenders) {
  int rendered = 0;
  for (const char *file : {"launchexe.uir", "history.uir"}) {
    const nlohmann::json doc = ReadResource(file);
    for (const auto &panel : doc.at("panels")) {
      const int number = panel["number"].get<int>();
      const std::string name = panel["name"].get<std::string>();
      SCOPED_TRACE(name);
      const int h = LoadPanel(0, file, number);
      ASSERT_GT(h, 0);
      ASSERT_EQ(DisplayPanel(h), 0);
      fe->flushRedraws();
      qtfe::PanelWindow *w = fe->window(h);
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(w->isVisible());
      // A panel that leaves out its size in the resource file gets 300 by 200, so the same
      // defaults are used here.
      EXPECT_EQ(w->canvas()->width(), panel.value("width", 300));
      EXPECT_EQ(w->canvas()->height(), panel.value("height", 200));
      // Every control but a timer has its widget.
      ui::PanelSnapshot ps;
      ASSERT_TRUE(ui::CopyPanel(h, &ps));
      for (int id : ps.controls) {
        ui::ControlSnapshot cs;
        ASSERT_TRUE(ui::CopyControl(h, id, &cs));
        ASSERT_NE(w->control(id), nullptr) << cs.constantName;
        // A timer does have a control item, but the item's widget is null; for every other kind
        // the widget must exist.
        EXPECT_EQ(w->control(id)->widget() != nullptr, cs.kind != CTRL_TIMER) << cs.constantName;
      }
      const QImage img = qttest::Grab(w);
      // Saved before the check, so the picture is there to look at when the check fails.
      img.save(qttest::ArtefactDir() + "/panel_" + QString::fromStdString(name) + ".png");
      EXPECT_TRUE(HasSeveralColours(img));
      DiscardPanel(h);
      // The window goes with the redraw pass that follows the discard, so the flush must come
      // before the lookup.
      fe->flushRedraws();
      EXPECT_EQ(fe->window(h), nullptr);
      ++rendered;
    }
  }
  // Also catches an empty panel list, with which the loop would pass without testing anything.
  EXPECT_EQ(rendered, 10);  // nine panels of launchexe.uir, one of history.uir
}

// The main window as the operator sees it while monitoring: banner and status
// child panels, a chart with points, values on the gauges.
TEST_F(QtPanels, MainWindowWithChildPanelsAndAChart) {
  const int main = LoadPanel(0, "launchexe.uir", MAINPANEL);
  const int status = LoadPanel(main, "launchexe.uir", STATUSPANEL);
  ASSERT_GT(main, 0);
  ASSERT_GT(status, 0);
  // The arguments are top, left, height and width. Qt's rectangle takes x, y, width and height, so
  // the check further down reads 0, 0, 850, 25.
  const int banner = NewPanel(main, "", 0, 0, 25, 850);
  SetPanelAttribute(banner, ATTR_TITLEBAR_VISIBLE, 0);
  SetPanelAttribute(banner, ATTR_BACKCOLOR, VAL_BLACK);
  SetPanelAttribute(banner, ATTR_FRAME_STYLE, VAL_STEP_FRAME);
  const int text = NewCtrl(banner, CTRL_TEXT_MSG, "", 5, 50);
  SetCtrlVal(banner, text, "TR5120 Programmer  _Version 1.06  -  www.example.com");
  SetCtrlAttribute(banner, text, ATTR_TEXT_FONT, "NIAppMetaFont");
  SetCtrlAttribute(banner, text, ATTR_TEXT_COLOR, VAL_WHITE);
  SetCtrlAttribute(banner, text, ATTR_TEXT_BGCOLOR, VAL_BLACK);
  DisplayPanel(banner);
  SetCtrlVal(status, STATUSPANEL_TEXT, "Reading controller identity...");
  SetPanelAttribute(status, ATTR_WIDTH, 300);
  SetPanelAttribute(status, ATTR_TOP, VAL_AUTO_CENTER);
  SetPanelAttribute(status, ATTR_LEFT, VAL_AUTO_CENTER);
  DisplayPanel(status);
  SetCtrlVal(main, MAINPANEL_SV_GAUGE, 120.0);
  SetCtrlVal(main, MAINPANEL_PV_GAUGE, 95.5);
  SetCtrlVal(main, MAINPANEL_SV_DISPLAY, 120.0);
  SetCtrlVal(main, MAINPANEL_PV_DISPLAY, 95.5);
  SetCtrlVal(main, MAINPANEL_SV_KNOB, 120.0);
  // The fixed range holds all that is plotted: the first trace climbs from 80 to 111.6 (80 + 79 *
  // 0.4) and the second stays at 120.
  SetAxisScalingMode(main, MAINPANEL_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, 70.0, 145.0);
  SetCtrlAttribute(main, MAINPANEL_CHART, ATTR_POINTS_PER_SCREEN, 61);
  InsertAxisItem(main, MAINPANEL_CHART, VAL_XAXIS, -1, "0m", 0);
  // Labels every ten seconds, with full minutes as "m": 50 gives "50s", 60 gives "1m", 70 gives
  // "10s" and 120 gives "2m".
  for (int s = 10; s <= 120; s += 10)
    InsertAxisItem(main, MAINPANEL_CHART, VAL_XAXIS, -1,
                   (s % 60 ? std::to_string(s % 60) + "s" : std::to_string(s / 60) + "m").c_str(), s);
  for (int i = 0; i < 80; ++i) {
    const float pair[2] = {static_cast<float>(80 + i * 0.4), 120.f};
    // The count of 2 is the number of values, one for each trace, so a call adds one point in
    // time. After 80 calls the chart reports 80 points, not 160.
    PlotStripChart(main, MAINPANEL_CHART, pair, 2, 0, 0, VAL_FLOAT);
  }
  DisplayPanel(main);
  fe->flushRedraws();

  qtfe::PanelWindow *w = fe->window(main);
  ASSERT_NE(w, nullptr);
  qtfe::PanelWindow *s = fe->window(status);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isChildPanel());
  EXPECT_EQ(s->parentWidget(), w->canvas());
  EXPECT_EQ(s->width(), 300);
  // Centring is relative to the parent's canvas, not to the screen.
  EXPECT_EQ(s->x(), (w->canvas()->width() - 300) / 2);
  ASSERT_NE(fe->window(banner), nullptr);
  EXPECT_EQ(fe->window(banner)->geometry(), QRect(0, 0, 850, 25));

  auto *chart = Widget<qtfe::StripChartWidget>(main, MAINPANEL_CHART);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->pointCount(), 80);
  // With 61 points to a screen and 80 plotted, points 19 to 79 are visible.
  EXPECT_EQ(chart->firstVisiblePoint(), 80 - 61);
  for (int i = 0; i < 20; ++i) {
    const float pair[2] = {110.f, 120.f};
    PlotStripChart(main, MAINPANEL_CHART, pair, 2, 0, 0, VAL_FLOAT);
  }
  fe->flushRedraws();
  // Twenty more points make 100, so the first visible one moves from 19 to 39.
  EXPECT_EQ(chart->firstVisiblePoint(), 100 - 61);  // the chart scrolled
  qttest::Grab(w).save(qttest::ArtefactDir() + "/main_window.png");
  ClearStripChart(main, MAINPANEL_CHART);
  fe->flushRedraws();
  EXPECT_EQ(chart->pointCount(), 0);
  // Clearing must reset the scroll position too, or the next points would be drawn from an old
  // offset.
  EXPECT_EQ(chart->firstVisiblePoint(), 0);
}

TEST_F(QtPanels, HistoryListFollowsTheModelAndSendsArrowKeys) {
  const int hist = LoadPanel(0, "history.uir", HISTPANEL);
  ASSERT_GT(hist, 0);
  DisplayPanel(hist);
  fe->flushRedraws();
  auto *list = Widget<qtfe::ListBoxWidget>(hist, HISTPANEL_LIST);
  ASSERT_NE(list, nullptr);
  ClearListCtrl(hist, HISTPANEL_LIST);
  // A list of this length shows that the widget copes with a full history. The colour code after
  // the escape character is part of the item's text, and the list model hands it back unchanged.
  for (int i = 0; i < 100000; ++i) {
    const std::string item =
        "12/1 10:" + std::to_string(10 + i % 50) + " \033fgFFFF00WARN: entry " + std::to_string(i);
    InsertListItem(hist, HISTPANEL_LIST, -1, item.c_str());
  }
  SetCtrlIndex(hist, HISTPANEL_LIST, 99999);
  fe->flushRedraws();
  EXPECT_EQ(list->listModel()->rowCount(), 100000);
  // Indexes count from 0, so the last of 100000 entries is 99999.
  EXPECT_EQ(list->currentIndex().row(), 99999);
  EXPECT_EQ(list->listModel()->label(5), "12/1 10:15 \033fgFFFF00WARN: entry 5");

  // The cap drops old entries at the front; new ones come at the end.
  DeleteListItem(hist, HISTPANEL_LIST, 0, 100);
  InsertListItem(hist, HISTPANEL_LIST, -1, "12/1 11:00 \033fgFF0000ERR : newest");
  // Index 2 now means the entry numbered 102, because the first hundred are gone.
  SetCtrlIndex(hist, HISTPANEL_LIST, 2);
  fe->flushRedraws();
  // 100000 entries less 100 plus 1 make 99901. The new first entry is number 100, whose minutes
  // are 10 + 100 % 50, again 10.
  EXPECT_EQ(list->listModel()->rowCount(), 99901);
  EXPECT_EQ(list->listModel()->label(0), "12/1 10:10 \033fgFFFF00WARN: entry 100");
  EXPECT_EQ(list->listModel()->label(99900), "12/1 11:00 \033fgFF0000ERR : newest");
  EXPECT_EQ(list->currentIndex().row(), 2);
  qttest::Grab(fe->window(hist)).save(qttest::ArtefactDir() + "/history_viewer_full.png");

  // Arrow keys reach the list's callback as key presses.
  SetCtrlAttribute(hist, HISTPANEL_LIST, ATTR_CALLBACK_FUNCTION_POINTER, RecordCtrl);
  list->setFocus();
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  // sendEvent delivers the key directly and returns when it has been handled, so the callbacks
  // have run before Events() is read.
  QApplication::sendEvent(list, &down);
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(list, &up);
  std::vector<int> keys;
  for (const Seen &e : Events())
    if (e.control == HISTPANEL_LIST && e.event == EVENT_KEYPRESS) keys.push_back(e.data1);
  // The callback gets the panel library's key codes, not Qt's, in the order the keys were pressed.
  EXPECT_EQ(keys, (std::vector<int>{VAL_DOWN_ARROW_VKEY, VAL_UP_ARROW_VKEY}));
}

TEST_F(QtPanels, ChangesFromAnotherThreadReachTheWidgetsInFewRedraws) {
  const int main = LoadPanel(0, "launchexe.uir", MAINPANEL);
  ASSERT_GT(main, 0);
  DisplayPanel(main);
  fe->flushRedraws();
  auto *pv = Widget<QLabel>(main, MAINPANEL_PV_DISPLAY);
  ASSERT_NE(pv, nullptr);
  // Displaying the panel has already cost some passes, so only the difference counts below.
  const int before = fe->redrawPasses();
  std::thread worker([main] {
    // The last value is 100 + 2000 / 100, which is 120; the wait below looks for it in the
    // display.
    for (int i = 0; i <= 2000; ++i) SetCtrlVal(main, MAINPANEL_PV_DISPLAY, 100.0 + i / 100.0);
    SetCtrlAttribute(main, MAINPANEL_GO, ATTR_CMD_BUTTON_COLOR, 0xE0E0E0);
    SetCtrlAttribute(main, MAINPANEL_RANGE_LED, ATTR_VISIBLE, 1);
  });
  // This thread is the one that redraws, and it is blocked here until the worker ends. A model
  // change must therefore never wait for the user interface, or the join would hang.
  worker.join();
  EXPECT_TRUE(WaitFor([&] { return pv->text().contains("120"); })) << pv->text().toStdString();
  // 2002 changes, a handful of redraw passes: the refresh is coalesced.
  EXPECT_LT(fe->redrawPasses() - before, 50);
  auto *go = Widget<QPushButton>(main, MAINPANEL_GO);
  ASSERT_NE(go, nullptr);
  // The model's colour 0xE0E0E0 arrives in the style sheet as lower-case hex.
  EXPECT_TRUE(go->styleSheet().contains("#e0e0e0")) << go->styleSheet().toStdString();
}

TEST_F(QtPanels, ButtonsCloseBoxMenusAndShortcutsReachTheModel) {
  const int main = LoadPanel(0, "launchexe.uir", MAINPANEL);
  ASSERT_GT(main, 0);
  DisplayPanel(main);
  fe->flushRedraws();
  qtfe::PanelWindow *w = fe->window(main);
  ASSERT_NE(w, nullptr);

  Widget<QPushButton>(main, MAINPANEL_GO)->click();
  // The title bar's close button commits the close control; the window stays.
  w->close();
  QApplication::processEvents();
  // The close request is turned into a commit of the close control, which the recorder only notes.
  // Closing is thus left to the callback, and the window must still be shown.
  EXPECT_TRUE(w->isVisible());
  bool go = false, quit = false;
  for (const Seen &e : Events()) {
    // The |= keeps a match found earlier when later events do not match.
    go |= e.control == MAINPANEL_GO && e.event == EVENT_COMMIT;
    quit |= e.control == MAINPANEL_BUTTON_45 && e.event == EVENT_COMMIT;
  }
  EXPECT_TRUE(go);
  EXPECT_TRUE(quit);

  const int bar = GetPanelMenuBar(main);
  ASSERT_GT(bar, 0);
  auto *quitItem = w->findChild<QAction *>("MAINMENU_FILE_QUIT");
  ASSERT_NE(quitItem, nullptr);
  EXPECT_EQ(quitItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  quitItem->trigger();
  // Must be fatal: the next line reads the first element.
  ASSERT_EQ(menusChosen.size(), 1u);
  EXPECT_EQ(menusChosen[0], std::make_pair(bar, MAINMENU_FILE_QUIT));
  SetMenuBarAttribute(bar, MAINMENU_FILE_QUIT, ATTR_DIMMED, 1);
  fe->flushRedraws();
  EXPECT_FALSE(quitItem->isEnabled());
  // Item 0 stands for the bar itself. An entry is enabled only while neither it nor the bar is
  // dimmed, so undimming Quit alone must not bring it back.
  SetMenuBarAttribute(bar, 0, ATTR_DIMMED, 1);  // the whole bar
  SetMenuBarAttribute(bar, MAINMENU_FILE_QUIT, ATTR_DIMMED, 0);
  fe->flushRedraws();
  EXPECT_FALSE(quitItem->isEnabled());

  // Ctrl+G, the GO button's key, reaches the model as the button's commit.
  {
    // Drops the commit of the click above, which would otherwise satisfy the check for the key.
    std::lock_guard<std::mutex> lock(seenMutex);
    seen.clear();
  }
  QShortcut *goKey = nullptr;
  for (QShortcut *sc : w->findChildren<QShortcut *>())
    if (sc->key() == QKeySequence(Qt::CTRL | Qt::Key_G)) goKey = sc;
  ASSERT_NE(goKey, nullptr);
  // The signal is emitted by hand because a real key press would need this window to be active.
  emit goKey->activated();
  go = false;
  for (const Seen &e : Events()) go |= e.control == MAINPANEL_GO && e.event == EVENT_COMMIT;
  EXPECT_TRUE(go);

  // GO turns into STOP with Ctrl+S: the window's keys follow.
  SetCtrlAttribute(main, MAINPANEL_GO, ATTR_SHORTCUT_KEY, VAL_MENUKEY_MODIFIER + 'S');
  fe->flushRedraws();
  // Replaced shortcuts stay children of the window until their deferred deletion runs. Without
  // this line the old Ctrl+G could still be found below.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  std::vector<QKeySequence> keys;
  for (QShortcut *sc : w->findChildren<QShortcut *>()) keys.push_back(sc->key());
  EXPECT_NE(std::find(keys.begin(), keys.end(), QKeySequence(Qt::CTRL | Qt::Key_S)), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), QKeySequence(Qt::CTRL | Qt::Key_G)), keys.end());

  // Dimming a control greys it and keeps the operator out.
  SetCtrlAttribute(main, MAINPANEL_SV_KNOB, ATTR_DIMMED, 1);
  fe->flushRedraws();
  QWidget *knob = w->control(MAINPANEL_SV_KNOB)->widget();
  ASSERT_NE(knob, nullptr);
  EXPECT_FALSE(knob->isEnabled());

  // A typed set value reaches the model, kept in range by the entry.
  auto *entry = Widget<QDoubleSpinBox>(main, MAINPANEL_SV_ENTRY);
  ASSERT_NE(entry, nullptr);
  // The limits come from the model rather than from constants, so the check follows the resource
  // file. One above the minimum is then used as the typed value.
  double lo = 0, hi = 0;
  GetCtrlAttribute(main, MAINPANEL_SV_ENTRY, ATTR_MIN_VALUE, &lo);
  GetCtrlAttribute(main, MAINPANEL_SV_ENTRY, ATTR_MAX_VALUE, &hi);
  EXPECT_EQ(entry->minimum(), lo);
  EXPECT_EQ(entry->maximum(), hi);
  entry->setValue(lo + 1.0);
  double v = 0;
  GetCtrlVal(main, MAINPANEL_SV_ENTRY, &v);
  EXPECT_DOUBLE_EQ(v, lo + 1.0);
}

TEST_F(QtPanels, PasswordFieldMasksWithStarsAndLimitsLength) {
  const int pass = LoadPanel(0, "launchexe.uir", PASSPANEL);
  ASSERT_GT(pass, 0);
  // Turns the plain string control into a password control; it keeps its id, which is used for it
  // from here on.
  PasswordCtrl_ConvertFromString(pass, PASSPANEL_PASSWORD);
  PasswordCtrl_SetAttribute(pass, PASSPANEL_PASSWORD, ATTR_PASSWORD_MAX_LENGTH, 6);
  InstallPopup(pass);
  fe->flushRedraws();
  auto *field = Widget<QLineEdit>(pass, PASSPANEL_PASSWORD);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_EQ(field->maxLength(), 6);
  // 42 is the character code of the star.
  EXPECT_TRUE(field->styleSheet().contains("lineedit-password-character: 42"));
  EXPECT_EQ(fe->window(pass)->windowModality(), Qt::ApplicationModal);
  field->setText("secret7");
  // Seven characters are cut to the limit of six.
  EXPECT_EQ(field->text(), "secret");
  // setText does not emit this signal, as it belongs to the operator's Return or loss of focus.
  // The test emits it to have the text taken over into the model.
  emit field->editingFinished();
  std::string typed;
  PasswordCtrl_GetAttribute(pass, PASSPANEL_PASSWORD, ATTR_PASSWORD_VALUE, &typed);
  EXPECT_EQ(typed, "secret");
  qttest::Grab(fe->window(pass)).save(qttest::ArtefactDir() + "/panel_PASSPANEL_typed.png");

  // Discarded while the operator is typing in it: the dying field reports
  // nothing more to the model.
  fe->window(pass)->activateWindow();
  // A field that has the focus loses it when it is destroyed, and that could report "abc" to a
  // control that no longer exists.
  field->setFocus();
  field->setText("abc");
  DiscardPanel(pass);
  fe->flushRedraws();
  QCoreApplication::processEvents();
  // The deferred deletion happens here at the latest, so field must not be used after this point.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(fe->window(pass), nullptr);
}

TEST_F(QtPanels, APopupAskedForByAWorkerLeavesTheWindowsUsable) {
  const int main = LoadPanel(0, "launchexe.uir", MAINPANEL);
  DisplayPanel(main);
  fe->flushRedraws();
  // -1 means no answer yet; ConfirmPopup gives 1 for Yes and 0 for No. It is atomic because the
  // worker writes it while this thread reads it.
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = ConfirmPopup("Worker", "Go on polling?"); });
  qtfe::PopupDialog *dialog = nullptr;
  // The worker blocks in ConfirmPopup while the dialog is shown by this thread, so events must be
  // handled here until it appears.
  ASSERT_TRUE(WaitFor([&] {
    for (QWidget *top : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<qtfe::PopupDialog *>(top); d && d->isVisible()) dialog = d;
    return dialog != nullptr;
  }));
  // A modal dialog would lock the operator out of the main window for as long as the worker waits.
  EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
  EXPECT_EQ(dialog->windowTitle(), "Worker");
  // Meanwhile the main window still takes commands.
  Widget<QPushButton>(main, MAINPANEL_GO)->click();
  bool go = false;
  for (const Seen &e : Events()) go |= e.control == MAINPANEL_GO && e.event == EVENT_COMMIT;
  EXPECT_TRUE(go);
  // The click on GO must not have answered the popup.
  EXPECT_EQ(answer.load(), -1);
  // The answer has to come before the join; the other way round both threads would wait for each
  // other.
  dialog->press(1);
  worker.join();
  EXPECT_EQ(answer.load(), 1);
}

TEST_F(QtPanels, AWorkerPopupOverAnInstalledPanelIsReachableAndAnsweredIfItsPanelGoes) {
  const int pass = LoadPanel(0, "launchexe.uir", PASSPANEL);
  ASSERT_GT(pass, 0);
  InstallPopup(pass);
  fe->flushRedraws();
  fe->window(pass)->activateWindow();
  // The installed panel must be modal and in place before the worker asks, since that is the
  // situation under test.
  ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = ConfirmPopup("Worker", "Go on polling?"); });
  qtfe::PopupDialog *dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    // The dialog is looked for among the children of the installed panel's window. An
    // application-modal window blocks input to other windows but not to its own children, so only
    // there can the operator reach it.
    dialog = fe->window(pass)->findChild<qtfe::PopupDialog *>();
    return dialog != nullptr && dialog->isVisible();
  }));
  // The installed panel goes away (its own Cancel) before anyone answers:
  // the worker must not wait for ever.
  DiscardPanel(pass);
  fe->flushRedraws();
  // Deleting the panel's window deletes its child dialog as well, so dialog must not be used from
  // here on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(WaitFor([&] { return answer.load() != -1; }));
  worker.join();
  EXPECT_EQ(answer.load(), 0);  // answered No
}

#ifndef _WIN32
// The end of the session as a signal (POSIX); on Windows the session's end
// comes as window messages (session_end_win32_test.cpp).

// What the end of the session did, in order (user-interface thread).
std::vector<std::string> endSteps;
// Notes the end of the session and leaves the event loop with 3, the value the test expects back
// from RunUserInterface.
int EndTaskQuits(int, int, int event, void *, int, int) {
  if (event == EVENT_END_TASK) {
    endSteps.push_back("end task");
    QuitUserInterface(3);
  }
  return 0;
}
void ModalPopupWhenTheSessionEnds(void *) {
  // The signal comes while this popup waits for the operator.
  QTimer::singleShot(50, [] { kill(getpid(), SIGTERM); });
  // The step is noted only when ConfirmPopup has returned. Finding it ahead of "end task"
  // therefore proves that this popup was closed before the main callback was told.
  endSteps.push_back(ConfirmPopup("Modal", "Really?") == 0 ? "modal popup: no" : "modal popup: yes");
}

TEST_F(QtPanels, TheSessionsEndClosesEveryPopupAndReachesTheMainCallbackAfterTheirCallbacks) {
  const int main = LoadPanel(0, "launchexe.uir", MAINPANEL);
  DisplayPanel(main);
  endSteps.clear();
  InstallMainCallback(EndTaskQuits, nullptr, 0);
  std::atomic<int> workerAnswer{-1};
  std::thread worker([&] { workerAnswer = ConfirmPopup("Worker", "Go on polling?"); });
  // The worker's popup must be up first, so that two popups are open when the signal comes: this
  // one and the modal one.
  ASSERT_TRUE(WaitFor([] {
    for (QWidget *top : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<qtfe::PopupDialog *>(top); d && d->isVisible()) return true;
    return false;
  }));
  // Only queued here; it runs once RunUserInterface handles events.
  PostDeferredCall(ModalPopupWhenTheSessionEnds, nullptr);
  QTimer safety;  // the test must end even if the end of the session were lost
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] { QuitUserInterface(-99); });
  safety.start(10000);
  // 3 comes from the main callback, whereas -99 would mean that the timer had to end the loop.
  EXPECT_EQ(RunUserInterface(), 3);
  worker.join();
  EXPECT_EQ(workerAnswer.load(), 0);  // answered No by the end
  EXPECT_EQ(endSteps, (std::vector<std::string>{"modal popup: no", "end task"}));
  int stillShown = 0;
  for (QWidget *top : QApplication::topLevelWidgets())
    if (auto *d = qobject_cast<qtfe::PopupDialog *>(top)) stillShown += d->isVisible() ? 1 : 0;
  EXPECT_EQ(stillShown, 0);
}
#endif

std::atomic<int> idleEvents{0};
int CountIdle(int, int, int event, void *, int, int) {
  // The counter goes up for idle events only, because && skips the right side for others. The
  // fifth one quits with 7, and the test expects the count to stay at 5.
  if (event == EVENT_IDLE && ++idleEvents == 5) QuitUserInterface(7);
  return 0;
}

TEST_F(QtPanels, TheEventLoopRunsTimersAndIdleEventsUntilQuit) {
  const int main = LoadPanel(0, "launchexe.uir", MAINPANEL);
  ASSERT_GT(main, 0);
  SetCtrlAttribute(main, MAINPANEL_APPTIMER, ATTR_CALLBACK_FUNCTION_POINTER, RecordCtrl);
  // In seconds, so a tick is due every 10 ms.
  SetCtrlAttribute(main, MAINPANEL_APPTIMER, ATTR_INTERVAL, 0.01);
  SetCtrlAttribute(main, MAINPANEL_APPTIMER, ATTR_ENABLED, 1);
  idleEvents = 0;
  // The last argument asks for idle events, which the counter depends on.
  InstallMainCallback(CountIdle, nullptr, 1);
  SetIdleEventRate(25);
  QTimer safety;  // the test must end even if quitting were broken
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [] { QuitUserInterface(-99); });
  safety.start(10000);
  EXPECT_EQ(RunUserInterface(), 7);
  EXPECT_EQ(idleEvents.load(), 5);
  int ticks = 0;
  for (const Seen &e : Events()) ticks += e.control == MAINPANEL_APPTIMER && e.event == EVENT_TIMER_TICK;
  // Five idle events at 25 ms leave time for several ticks, but the exact number depends on the
  // machine, so one is enough.
  EXPECT_GT(ticks, 0);
}

TEST_F(QtPanels, TheIntroAnimationPlaysOnceAndStopsOnItsLastFrame) {
  const int intro = LoadPanel(0, "launchexe.uir", INTROPANEL);
  ASSERT_GT(intro, 0);
  // The conversion returns the id of the animation control, and all later calls use that id.
  const int anim = AnimateCtrl_ConvertFromPictRing(intro, INTROPANEL_ANIMATION);
  ASSERT_GT(anim, 0);
  // Frames 0 to 15 at 0.02 seconds each take about a third of a second.
  AnimateCtrl_SetAttribute(intro, anim, ATTR_ANIMATE_FRAME_INTERVAL, 0.02);
  AnimateCtrl_SetAttribute(intro, anim, ATTR_ANIMATE_PLAY_MODE, ANIMATE_PLAY_ONCE);
  AnimateCtrl_SetAttribute(intro, anim, ATTR_ANIMATE_RUNNING, 1);
  DisplayPanel(intro);
  fe->flushRedraws();
  qtfe::ControlItem *item = fe->window(intro)->control(anim);
  ASSERT_NE(item, nullptr);
  auto *label = qobject_cast<QLabel *>(item->widget());
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->pixmap().isNull());  // the frames were found beside the resources
  int highest = -1;
  ASSERT_TRUE(WaitFor([&] {
    highest = std::max(highest, item->shownFrame());
    return item->shownFrame() == 15;
  }));
  // Five frame intervals pass, then any timer that is due is handled. An animation that started
  // again would have left frame 15 by then.
  QThread::msleep(100);
  QCoreApplication::processEvents();
  EXPECT_EQ(item->shownFrame(), 15);  // stays on the last frame
  qttest::Grab(fe->window(intro)).save(qttest::ArtefactDir() + "/intro_last_frame.png");
}

TEST_F(QtPanels, TextMeasurementGrowsWithTheText) {
  int h1 = 0, w1 = 0, h2 = 0, w2 = 0;
  ASSERT_EQ(GetTextDisplaySize("TR5120", "NIAppMetaFont", &h1, &w1), 0);
  ASSERT_EQ(GetTextDisplaySize("TR5120 Programmer  _Version 1.06", "NIAppMetaFont", &h2, &w2), 0);
  EXPECT_GT(h1, 5);
  // The height depends on the font, not on the text, as both are a single line.
  EXPECT_EQ(h1, h2);
  // The longer text has 32 characters against 6, more than five times as many. A factor of 3
  // leaves room for letters of different widths.
  EXPECT_GT(w2, w1 * 3);
}

}  // namespace
