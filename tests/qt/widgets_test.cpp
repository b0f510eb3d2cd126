// The Qt widgets on their own: the colour-coded list, the strip chart, the
// popups' keys, the help viewer.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "qt/qt_test_support.h"
#include "runtime/qt/gauge_widgets.h"
#include "runtime/qt/help_viewer.h"
#include "runtime/qt/list_box_widget.h"
#include "runtime/qt/popup_dialog.h"
#include "runtime/qt/strip_chart_widget.h"
#include "runtime/system/utility.h"
#include "runtime/panels/userint.h"

namespace {

using qttest::App;

// Counts pixels of a row band that are close to a colour.
int CountColor(const QImage &img, const QRect &band, QColor c, int tolerance = 40) {
  // A pixel counts when each channel differs by less than the tolerance: at 60, a red of 200 still
  // matches 255. The band is clipped to the image only at the right and bottom, so it must not
  // start at a negative coordinate.
  int n = 0;
  for (int y = band.top(); y <= band.bottom() && y < img.height(); ++y)
    for (int x = band.left(); x <= band.right() && x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < tolerance && std::abs(p.green() - c.green()) < tolerance &&
          std::abs(p.blue() - c.blue()) < tolerance)
        ++n;
    }
  return n;
}

TEST(QtColorCode, SplitsLabelAtTheCode) {
  struct Case {
    const char *label;
    const char *before;
    QColor color;
    const char *after;
  };
  // An invalid QColor stands for a label without a whole code. ESC is written in octal, which ends
  // after three digits; a hex escape would swallow the f of "fg" as another digit.
  const Case cases[] = {
      {"7/3 09:05 \033fg00FF00DONE: x", "7/3 09:05 ", QColor(0, 255, 0), "DONE: x"},
      {"12/31 23:59 \033fgFF0000ERR : bad", "12/31 23:59 ", QColor(255, 0, 0), "ERR : bad"},
      {"no code at all", "no code at all", QColor(), ""},
      {"\033fgFFFF00WARN: at start", "", QColor(255, 255, 0), "WARN: at start"},
      {"cut \033fgFF", "cut ", QColor(), "fgFF"},  // not a whole code: only ESC hidden
  };
  for (const Case &c : cases) {
    // In the first case ESC, "fg" and the six digits all disappear, leaving "7/3 09:05 " and
    // "DONE: x" on either side.
    const qtfe::ColoredLabel parts = qtfe::SplitColorCode(QString::fromLatin1(c.label));
    EXPECT_EQ(parts.before, QString::fromLatin1(c.before)) << c.label;
    EXPECT_EQ(parts.after, QString::fromLatin1(c.after)) << c.label;
    EXPECT_EQ(parts.color.isValid(), c.color.isValid()) << c.label;
    // An invalid colour still returns some rgb value, so the values are compared only where a
    // colour is expected.
    if (c.color.isValid()) {
      EXPECT_EQ(parts.color.rgb(), c.color.rgb()) << c.label;
    }
  }
}

TEST(QtListBox, DrawsTheStampInTheListColourAndTheRestInTheCodeColour) {
  App();
  qtfe::ListBoxWidget list;
  list.resize(420, 120);
  list.listModel()->setItems({"7/3 09:05 \033fgFF0000ERR : COM port could not be opened",
                              "7/3 09:06 \033fg00FF00DONE: Monitoring started",
                              "7/3 09:07 \033fgFFFF00WARN: Settings incomplete"});
  list.show();
  // The viewport is grabbed, not the list with its frame, because visualRect gives the rows in
  // viewport coordinates.
  const QImage img = qttest::Grab(list.viewport());
  img.save(qttest::ArtefactDir() + "/list_colour_codes.png");
  const QRect r0 = list.visualRect(list.listModel()->index(0));
  const QRect r1 = list.visualRect(list.listModel()->index(1));
  const QRect r2 = list.visualRect(list.listModel()->index(2));
  // Measured in the list's own font and with the trailing space, so that it ends where the
  // coloured part begins.
  const int stampWidth = list.fontMetrics().horizontalAdvance("7/3 09:05 ");
  const QRect stamp0(r0.left(), r0.top(), stampWidth, r0.height());
  // Three pixels after the stamp are left out, so that its edge does not count as part of the
  // rest.
  const QRect rest0(r0.left() + stampWidth + 3, r0.top(), r0.width() - stampWidth - 3, r0.height());
  // Background black, stamp white, the rest red; no red in the stamp.
  EXPECT_GT(CountColor(img, rest0, Qt::black), 0);
  // The limits for text are low and the tolerance wide, because smoothed letters have few pixels
  // of the pure colour.
  EXPECT_GT(CountColor(img, stamp0, Qt::white, 60), 5);
  EXPECT_EQ(CountColor(img, stamp0, Qt::red, 60), 0);
  EXPECT_GT(CountColor(img, rest0, Qt::red, 60), 20);
  EXPECT_EQ(CountColor(img, rest0, Qt::white, 30), 0);
  EXPECT_GT(CountColor(img, r1.adjusted(stampWidth + 3, 0, 0, 0), QColor(0, 255, 0), 60), 20);
  EXPECT_GT(CountColor(img, r2.adjusted(stampWidth + 3, 0, 0, 0), QColor(255, 255, 0), 60), 20);
  // The colour of the row above must not carry over into this one.
  EXPECT_EQ(CountColor(img, r1.adjusted(stampWidth + 3, 0, 0, 0), Qt::red, 60), 0);
}

TEST(QtListBox, TakesAHundredThousandItemsAndJournalEdits) {
  App();
  qtfe::ListBoxWidget list;
  list.resize(400, 300);
  list.show();
  std::vector<std::string> items;
  items.reserve(100000);
  // The number makes each label unique, so that the checks after the removal can tell exactly
  // which rows are left.
  for (int i = 0; i < 100000; ++i) items.push_back("1/1 00:00 \033fgFFFFFFINFO: entry " + std::to_string(i));
  // Index -1 adds at the end, which the check of the last label below relies on.
  list.listModel()->insertItems(-1, items);
  ASSERT_EQ(list.listModel()->rowCount(), 100000);
  list.showIndex(99999);
  QApplication::processEvents();
  EXPECT_EQ(list.currentIndex().row(), 99999);
  list.listModel()->removeItems(0, 10);  // the cap removes at the front
  list.listModel()->insertItems(-1, {"1/1 00:01 \033fg00FF00DONE: newest"});
  // 100000 rows less 10 plus 1 make 99991, so the newest entry has index 99990 and the old row 10
  // is now row 0.
  EXPECT_EQ(list.listModel()->rowCount(), 99991);
  EXPECT_EQ(list.listModel()->label(0), items[10]);
  EXPECT_EQ(list.listModel()->label(99990), "1/1 00:01 \033fg00FF00DONE: newest");
  list.listModel()->clear();
  EXPECT_EQ(list.listModel()->rowCount(), 0);
}

TEST(QtListBox, ArrowKeysGoToTheModelNotToTheView) {
  App();
  qtfe::ListBoxWidget list;
  list.listModel()->setItems({"a", "b", "c"});
  list.show();
  list.showIndex(1);
  std::vector<int> keys, rows;
  int commits = 0;
  // Returning false leaves the key to the list, which is why Enter goes on to commit below.
  list.onKey = [&](int k) {
    keys.push_back(k);
    return false;
  };
  list.onCommit = [&] { ++commits; };
  list.onRowClicked = [&](int r) { rows.push_back(r); };
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  // sendEvent delivers at once and straight to the list, so the test needs neither keyboard focus
  // nor an event loop.
  QApplication::sendEvent(&list, &down);
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(&list, &up);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&list, &enter);
  // The callback gets the VAL_ key codes of the user interface library, not Qt's own.
  EXPECT_EQ(keys, (std::vector<int>{VAL_DOWN_ARROW_VKEY, VAL_UP_ARROW_VKEY, VAL_ENTER_VKEY}));
  EXPECT_EQ(commits, 1);                             // Enter, not swallowed, commits
  EXPECT_EQ(list.currentIndex().row(), 1);           // the model moves it, not the key
  EXPECT_TRUE(rows.empty());                         // showIndex is not echoed back
  list.setCurrentIndex(list.listModel()->index(2));  // as a click does
  EXPECT_EQ(rows, std::vector<int>{2});
}

TEST(QtStripChart, ScrollsLeftOnceAScreenIsFull) {
  App();
  qtfe::StripChartWidget chart;
  chart.resize(600, 260);
  // 61 points span 60 intervals, so each of the six divisions covers ten of them.
  chart.setPointsPerScreen(61);
  chart.setYRange(0, 100);
  chart.setXDivisions(6);
  std::vector<std::pair<double, QString>> labels{{0, "0m"}};
  for (int s = 10; s <= 3600; s += 10)
    labels.emplace_back(s, QString::number(s % 60 ? s % 60 : s / 60) + (s % 60 ? "s" : "m"));
  chart.setXLabels(labels);
  chart.setXName("10 Seconds/Div (1 Min/Frame)");
  chart.setYName("Temperature");
  std::vector<float> pair{20.f, 50.f};
  // Each call adds one point in time with a value for each of two traces. The 61 calls fill the
  // screen exactly, so nothing has scrolled yet.
  for (int i = 0; i < 61; ++i) chart.appendPoints(pair.data(), 2);
  EXPECT_EQ(chart.firstVisiblePoint(), 0);
  for (int i = 0; i < 30; ++i) {
    // The first trace climbs from 20 to 49 and stays below the second at 50, so neither hides the
    // other when their colours are counted.
    pair[0] = 20.f + i;
    chart.appendPoints(pair.data(), 2);
  }
  EXPECT_EQ(chart.pointCount(), 91);
  // 91 points less the 61 that fit leave 30 scrolled out on the left.
  EXPECT_EQ(chart.firstVisiblePoint(), 30);
  chart.show();
  const QImage img = qttest::Grab(&chart);
  img.save(qttest::ArtefactDir() + "/chart_scrolled.png");
  // Both traces are on screen: red (trace 1) and green (trace 2) pixels.
  EXPECT_GT(CountColor(img, img.rect(), QColor(0xFF, 0x40, 0x40), 50), 50);
  EXPECT_GT(CountColor(img, img.rect(), QColor(0x40, 0xFF, 0x40), 50), 50);
  chart.clearPoints();
  // Clearing must reset the scroll position as well as the points, or new data would start off
  // screen.
  EXPECT_EQ(chart.firstVisiblePoint(), 0);
  EXPECT_EQ(chart.pointCount(), 0);
}

// A long label at the end of the time axis (a profile's preview, "2:05:00")
// stays whole: moved left of its tick rather than cut by the widget's edge.
TEST(QtStripChart, TheLastTimeLabelIsNotCutByTheEdge) {
  App();
  qtfe::StripChartWidget chart;
  chart.resize(300, 160);
  chart.setPointsPerScreen(61);
  chart.setYRange(0, 100);
  // The last label belongs to position 60, the last of the 61 points, so centring it on its tick
  // would push half of it past the edge. No points are needed to draw the axis.
  chart.setXLabels({{0, "0:00:00"}, {30, "1:02:30"}, {60, "2:05:00"}});
  chart.show();
  const QImage img = qttest::Grab(&chart);
  img.save(qttest::ArtefactDir() + "/chart_last_label.png");
  const QColor text = Qt::black;  // the labels' colour
  const int band = img.height() / 3;  // the labels lie in the bottom third
  // Columns 298 and 299 of the 300. The area below covers 240 to 297, so the two meet without
  // overlapping.
  const QRect lastColumns(img.width() - 2, img.height() - band, 2, band);
  const QRect nearTheEnd(img.width() - 60, img.height() - band, 58, band);
  EXPECT_GT(CountColor(img, nearTheEnd, text, 60), 10);   // the label is there
  EXPECT_EQ(CountColor(img, lastColumns, text, 60), 0);   // and not cut
}

TEST(QtGauges, RampColoursTheScaleGreyToTheEntryAndRedAbove) {
  qtfe::ColorRamp ramp;
  // An entry colours the scale up to and including its value; above the last entry hiColor
  // applies. So 150 is still grey and 150.5 is red.
  ramp.entries = {{150.0, QColor(0xC0, 0xC0, 0xC0)}};
  ramp.hiColor = Qt::red;
  EXPECT_EQ(ramp.colorFor(0), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(ramp.colorFor(150), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(ramp.colorFor(150.5), QColor(Qt::red));
  // The ramp is plain data and was checked without an application; the widget from here on needs
  // one.
  App();
  qtfe::KnobWidget knob;
  knob.resize(160, 160);
  knob.setScale(0, 200, 1);
  knob.setRamp(ramp);
  knob.setValueF(123.4);
  // The value must come back as it was set, not rounded to a whole number.
  EXPECT_DOUBLE_EQ(knob.valueF(), 123.4);
  knob.show();
  const QImage img = qttest::Grab(&knob);
  img.save(qttest::ArtefactDir() + "/knob_ramp.png");
  // The top right of the scale (above 150 of 200) is red, the left grey.
  EXPECT_GT(CountColor(img, QRect(100, 0, 60, 80), Qt::red, 40), 10);
  EXPECT_EQ(CountColor(img, QRect(0, 0, 60, 80), Qt::red, 40), 0);
}

TEST(QtPopups, EnterAndEscapePressTheirButtonsAndTheFieldIsLimited) {
  App();
  ui::PopupRequest r;
  r.kind = ui::PopupRequest::Generic;
  r.title = "Find";
  r.message = "Search for:";
  r.buttons = {"Find", "Cancel", "Help"};
  r.hasTextField = true;
  r.maxTextLength = 25;
  // Buttons are numbered from 1 here and in the result, so Enter means Find and Escape means
  // Cancel.
  r.enterButton = 1;
  r.escapeButton = 2;
  {
    qtfe::PopupDialog d(r);
    d.show();
    ASSERT_NE(d.textField(), nullptr);
    EXPECT_EQ(d.textField()->maxLength(), 25);
    // Setting text from code is cut to the limit just as typing is: 40 characters become 25.
    d.textField()->setText(QString(40, 'x'));
    EXPECT_EQ(d.textField()->text().size(), 25);
    d.textField()->setText("fgFF0000");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the field, where the keyboard focus is while someone types; the dialog must still
    // take it as its Enter button.
    QApplication::sendEvent(d.textField(), &enter);
    EXPECT_EQ(d.result().button, 1);
    EXPECT_EQ(d.result().text, "fgFF0000");
  }
  {
    // A new dialog from the same request, so that the result of the first cannot be mistaken for
    // this one's.
    qtfe::PopupDialog d(r);
    d.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &esc);
    EXPECT_EQ(d.result().button, 2);
    EXPECT_FALSE(d.isVisible());
  }
  {
    ui::PopupRequest c;
    c.kind = ui::PopupRequest::Confirm;
    c.title = "Print History";
    c.message = "Send history events to the default printer?";
    qtfe::PopupDialog d(c);
    // The request names no buttons, so the dialog supplies both. This must stop the test on
    // failure, since the next line indexes the list. That list counts from 0, while
    // result().button counts from 1.
    ASSERT_EQ(d.buttons().size(), 2u);
    EXPECT_EQ(d.buttons()[0]->text(), "Yes");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &esc);
    EXPECT_EQ(d.result().button, 2);  // Escape answers No
  }
}

// A popup's icon tells its kind, and its text wraps: a long path (a
// recording folder) never makes it wider than the screen, with its button
// out of reach.
TEST(QtPopupDialog, IconTellsTheKindAndALongTextWrapsWithinTheScreen) {
  App();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    ui::PopupRequest::Kind kind;
    ui::PopupRequest::Icon icon;
    QStyle::StandardPixmap shown;
  } cases[] = {
      {ui::PopupRequest::Message, ui::PopupRequest::Error, QStyle::SP_MessageBoxCritical},
      {ui::PopupRequest::Message, ui::PopupRequest::Warning, QStyle::SP_MessageBoxWarning},
      {ui::PopupRequest::Message, ui::PopupRequest::Information, QStyle::SP_MessageBoxInformation},
      {ui::PopupRequest::Confirm, ui::PopupRequest::Information, QStyle::SP_MessageBoxQuestion},
  };
  for (const Case &k : cases) {
    ui::PopupRequest r;
    r.kind = k.kind;
    // A Confirm request shows the question mark even though its icon says Information: the kind
    // wins over the icon.
    r.icon = k.icon;
    r.title = "ERROR";
    r.message = "Text";
    qtfe::PopupDialog d(r);
    // Found by its object name, so renaming it in the dialog breaks this test. The "message" label
    // below is also looked up by name in PopupAnswerer.
    const auto *icon = d.findChild<QLabel *>(QStringLiteral("icon"));
    ASSERT_NE(icon, nullptr);
    // Both pictures come from the dialog's own style at 32 by 32 pixels, so the comparison holds
    // whatever style is in use.
    EXPECT_EQ(icon->pixmap().toImage(), d.style()->standardIcon(k.shown).pixmap(32, 32).toImage()) << k.shown;
  }

  std::string folder = "/home/operator";
  while (folder.size() < 400) folder += "/heating-runs_of_the_bench_number_four";
  ui::PopupRequest r;
  r.title = "ERROR";
  r.icon = ui::PopupRequest::Error;
  r.message = "Data cannot be recorded in \"" + folder + "\": Permission denied.\nMonitoring goes on without recording.";
  qtfe::PopupDialog d(r);
  d.show();
  d.adjustSize();
  EXPECT_LE(d.frameGeometry().width(), screen.width());
  const auto *text = d.findChild<QLabel *>(QStringLiteral("message"));
  ASSERT_NE(text, nullptr);
  EXPECT_GT(text->height(), 4 * text->fontMetrics().lineSpacing());  // wrapped, not cut
  // The break marks are only there for the layout: with them removed, the text must be the message
  // character for character.
  EXPECT_EQ(text->text().remove(QChar(0x200B)).toStdString(), r.message);
  ASSERT_EQ(d.buttons().size(), 1u);
  EXPECT_LE(d.buttons()[0]->geometry().right(), d.width());  // the OK button within the popup
}

TEST(QtHelpViewer, ShowsContentsTopicsAndSaysWhatIsMissing) {
  App();
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  QDir(root.path()).mkpath("help");
  // An ASSERT inside a lambda leaves only the lambda, so a failed write does not end the test by
  // itself. The file is flushed and closed when f goes out of scope.
  auto write = [&](const QString &name, const QByteArray &text) {
    QFile f(root.path() + "/help/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  // Context number 7 exists only as an attribute of this link, while number 5 is only in
  // contexts.json. The two lookups below therefore test both sources.
  write("index.html",
        "<html><body><h1>Contents</h1>"
        "<a href=\"about.html\" data-context=\"7\">About</a></body></html>");
  write("about.html", "<html><body><h1>About the program</h1></body></html>");
  write("settings.html", "<html><body><h1>The Settings dialog</h1></body></html>");
  write("contexts.json", "{\"5\": \"settings.html\"}");
  // The root is shared by the whole process, which is why the test puts it back at its end.
  qtfe::HelpViewer::SetHelpRoot(root.path());

  EXPECT_EQ(SystemHelp("tr5120_prgmr.hlp", HELP_CONTENTS, 0), -1);  // no front end hook yet
  ASSERT_EQ(qtfe::QtSystemHelp("tr5120_prgmr.hlp", HELP_CONTENTS, 0), 0);
  // The calls that follow must reuse this viewer, since v is read after each of them. It is not
  // valid any more once HELP_QUIT has been carried out.
  qtfe::HelpViewer *v = qtfe::CurrentHelpViewer();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->isVisible());
  EXPECT_TRUE(v->browser()->toPlainText().contains("Contents"));
  qtfe::QtSystemHelp("tr5120_prgmr.hlp", HELP_CONTEXT, 5);
  EXPECT_TRUE(v->browser()->toPlainText().contains("The Settings dialog"));
  qtfe::QtSystemHelp("tr5120_prgmr.hlp", HELP_CONTEXT, 7);  // only in the contents page's links
  EXPECT_TRUE(v->browser()->toPlainText().contains("About the program"));
  // Number 77 is in neither source; the viewer stays open and says so on its page.
  qtfe::QtSystemHelp("tr5120_prgmr.hlp", HELP_CONTEXT, 77);
  EXPECT_TRUE(v->browser()->toPlainText().contains("no topic with context number 77"));
  qtfe::QtSystemHelp("other.hlp", HELP_CONTENTS, 0);
  EXPECT_TRUE(v->browser()->toPlainText().contains("The help file other.hlp could not be found."));
  qtfe::QtSystemHelp("tr5120_prgmr.hlp", HELP_QUIT, 0);
  // Quitting leaves the viewer to a deferred delete, which ordinary event processing may not carry
  // out here. Sending those events by hand destroys it before the check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(qtfe::CurrentHelpViewer(), nullptr);
  qtfe::HelpViewer::SetHelpRoot(QString());
}

}  // namespace

namespace {

// The program's own pages, beside the test executable as beside the program.
TEST(QtHelpViewer, ShowsTheProgramsHelpPages) {
  App();
  qtfe::HelpViewer::SetHelpRoot(QString());  // the executable's folder
  ASSERT_EQ(qtfe::QtSystemHelp("tr5120_prgmr.hlp", HELP_CONTENTS, 0), 0);
  qtfe::HelpViewer *v = qtfe::CurrentHelpViewer();
  ASSERT_NE(v, nullptr);
  // Only the end of the address is compared, because the folder depends on where the test
  // executable lies.
  EXPECT_TRUE(v->browser()->source().toString().endsWith("help/index.html"));
  EXPECT_FALSE(v->browser()->toPlainText().contains("could not be found"));
  qttest::Grab(v).save(qttest::ArtefactDir() + "/help_contents.png");
  // The number must lead to settings.html in the program's own pages; renumbering the topics there
  // breaks this check.
  qtfe::QtSystemHelp("tr5120_prgmr.hlp", HELP_CONTEXT, 5);  // the Settings dialog's Help
  EXPECT_TRUE(v->browser()->source().toString().endsWith("help/settings.html"));
  EXPECT_TRUE(v->browser()->toPlainText().contains("Settings"));
  qttest::Grab(v).save(qttest::ArtefactDir() + "/help_settings.png");
  qtfe::QtSystemHelp("tr5120_prgmr.hlp", HELP_QUIT, 0);
  // Deletes the viewer now, so that none is left over for a test that runs later in the same
  // process.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(qtfe::CurrentHelpViewer(), nullptr);
}

}  // namespace
