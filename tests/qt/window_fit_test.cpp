// Windows that fit: the main window resized gives the chart the room and
// keeps the controls' layout; the event list's selected entry stays readable
// in its own colour.
#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "history.h"
#include "launchexe.h"
#include "qt/program_fixture.h"
#include "runtime/qt/list_box_widget.h"
#include "runtime/qt/strip_chart_widget.h"
#include "state/app_context.h"

namespace {

using qttest::WaitFor;

class QtWindowFit : public qttest::QtProgramTest {};

QSize PictureSize(const std::string &path) { return QImage(QString::fromStdString(path)).size(); }

TEST_F(QtWindowFit, AResizedMainWindowGivesTheChartTheRoomAndMovesWhatIsBesideIt) {
  const int main = LoadMainPanel();
  fe_->flushRedraws();
  qtfe::PanelWindow *w = fe_->window(main);
  ASSERT_NE(w, nullptr);
  const std::string before = (work_.Path() / "before.png").string(), after = (work_.Path() / "after.png").string();
  ASSERT_EQ(SaveCtrlDisplayToFile(main, MAINPANEL_CHART, before.c_str()), 0);
  auto at = [&](int control) { return w->control(control)->widget()->geometry().topLeft(); };
  const QPoint knob = at(MAINPANEL_SV_KNOB), quit = at(MAINPANEL_BUTTON_45), go = at(MAINPANEL_GO);
  int laidOutWidth = 0, laidOutHeight = 0;
  GetPanelAttribute(main, ATTR_WIDTH, &laidOutWidth);
  GetPanelAttribute(main, ATTR_HEIGHT, &laidOutHeight);

  w->resize(w->width() + 300, w->height() + 200);
  ASSERT_TRUE(WaitFor([&] {
    int width = 0;
    GetPanelAttribute(main, ATTR_WIDTH, &width);
    return width == laidOutWidth + 300;
  }));
  int height = 0;
  GetPanelAttribute(main, ATTR_HEIGHT, &height);
  EXPECT_EQ(height, laidOutHeight + 200);  // the program reads (and keeps) the size on screen
  ASSERT_EQ(SaveCtrlDisplayToFile(main, MAINPANEL_CHART, after.c_str()), 0);
  EXPECT_EQ(PictureSize(after), PictureSize(before) + QSize(300, 200));
  EXPECT_EQ(at(MAINPANEL_SV_KNOB), knob);                // above the chart, left of its edge
  EXPECT_EQ(at(MAINPANEL_GO), go + QPoint(300, 0));      // reaches past the chart's right edge
  EXPECT_EQ(at(MAINPANEL_BUTTON_45), quit + QPoint(300, 0));
  qttest::Grab(w).save(qttest::ArtefactDir() + "/main_window_resized.png");
}

// The program refreshes its window many times a run (menu items dimmed and
// named each poll): the window keeps the panel's size, the panel the
// window's, however often.
TEST_F(QtWindowFit, RefreshesNeverChangeTheWindowsSize) {
  const int main = LoadMainPanel();
  fe_->flushRedraws();
  qtfe::PanelWindow *w = fe_->window(main);
  ASSERT_NE(w, nullptr);
  int width = 0, height = 0;
  GetPanelAttribute(main, ATTR_WIDTH, &width);
  GetPanelAttribute(main, ATTR_HEIGHT, &height);
  const QSize window = w->size();
  for (int i = 0; i < 20; ++i) {
    SetMenuBarAttribute(appContext.menuBar, MAINMENU_PROFILE_EDIT, ATTR_DIMMED, i % 2);
    fe_->flushRedraws();
    QCoreApplication::processEvents();
  }
  int widthAfter = 0, heightAfter = 0;
  GetPanelAttribute(main, ATTR_WIDTH, &widthAfter);
  GetPanelAttribute(main, ATTR_HEIGHT, &heightAfter);
  EXPECT_EQ(QSize(widthAfter, heightAfter), QSize(width, height));
  EXPECT_EQ(w->size(), window);
}

// WCAG's contrast of two colours: 4.5 reads as body text.
double Contrast(const QColor &a, const QColor &b) {
  auto luminance = [](const QColor &c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(QtWindowFit, TheSelectedEventKeepsItsColourAndReads) {
  const int hist = LoadHistoryPanel();
  const char *const colours[] = {"FF0000", "FFFF00", "00FF00", "FFFFFF"};  // ERR, WARN, DONE, INFO
  for (const char *c : colours)
    InsertListItem(hist, HISTPANEL_LIST, -1, (std::string("12/16 17:35 \033fg") + c + "LEVEL: an entry").c_str());
  auto *list = Widget<qtfe::ListBoxWidget>(hist, HISTPANEL_LIST);
  ASSERT_NE(list, nullptr);
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(colours[row]);
    SetCtrlIndex(hist, HISTPANEL_LIST, row);
    fe_->flushRedraws();
    const QImage img = qttest::Grab(list->viewport());
    const QRect r = list->visualRect(list->listModel()->index(row));
    const QColor entry(QStringLiteral("#") + colours[row]);
    const QColor bar = img.pixelColor(r.right() - 4, r.center().y());  // right of the text
    int inEntryColour = 0;
    for (int x = r.left(); x < r.right(); ++x)
      for (int y = r.top(); y <= r.bottom(); ++y) inEntryColour += img.pixelColor(x, y) == entry ? 1 : 0;
    EXPECT_GT(inEntryColour, 0) << "the text is no longer drawn in its colour";
    EXPECT_GE(Contrast(entry, bar), 4.5) << bar.name().toStdString();
    EXPECT_EQ(img.pixelColor(r.center().x(), r.top()), qtfe::kSelectionFrame);  // it shows as selected
    if (row == 0) img.save(qttest::ArtefactDir() + "/history_error_selected.png");
  }
}

}  // namespace
