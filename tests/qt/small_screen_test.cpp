// The main window on a small screen at scale factor 2 (1600x1200 physical,
// 800x600 as the program lays out): it opens no larger than the screen, on
// it, and every control can be scrolled to. A program of its own, since the
// scale factor is Qt's for the whole process and is read when it starts.
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <gtest/gtest.h>

#include <cstdlib>

#include "launchexe.h"
#include "qt/program_fixture.h"
#include "state/app_context.h"

namespace {

class SmallScreen : public qttest::QtProgramTest {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_SCALE_FACTOR", "2", 1);
    testing_support::UseOffscreenScreen(1600, 1200);
  }
};

TEST_F(SmallScreen, TheMainWindowFitsAtScaleFactorTwoAndScrollsToEveryControl) {
  ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(screen.size(), QSize(800, 600));
  const int main = LoadMainPanel();
  fe_->flushRedraws();
  qtfe::PanelWindow *w = fe_->window(main);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(qttest::WaitFor([w] { return w->isVisible(); }));
  // Once shown, with the desktop's frame known.
  EXPECT_TRUE(qttest::WaitFor([&] { return screen.contains(w->frameGeometry()); }))
      << w->frameGeometry().x() << "," << w->frameGeometry().y()
                                                   << " " << w->frameGeometry().width() << "x"
                                                   << w->frameGeometry().height();
  auto *scroll = w->findChild<QScrollArea *>();
  ASSERT_NE(scroll, nullptr);
  for (int control : {MAINPANEL_BUTTON_45, MAINPANEL_GO, MAINPANEL_PRESET_10, MAINPANEL_CHART_PAUSE}) {
    QWidget *c = w->control(control)->widget();
    scroll->ensureWidgetVisible(c, 0, 0);
    const QRect shown(c->mapTo(w->viewport(), QPoint(0, 0)), c->size());
    EXPECT_TRUE(w->viewport()->rect().contains(shown)) << control;
  }
  qttest::Grab(w).save(qttest::ArtefactDir() + "/main_window_scale2_small_screen.png");
}

}  // namespace
