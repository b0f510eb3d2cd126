// The chart as the operator sees it: its picture written to a PNG file
// (through the toolkit call and through File > Save Chart Image... with the
// Qt file chooser), and its view paused and resumed while points arrive.
#include <QFileDialog>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/chart_image.h"
#include "history/histbuf.h"
#include "monitor/chart_view.h"
#include "qt/program_fixture.h"
#include "recording/recorder.h"
#include "runtime/panels/model_access.h"
#include "runtime/qt/strip_chart_widget.h"
#include "support/program_reads.h"

namespace {

using qttest::QtProgramTest;

class ChartImageTest : public QtProgramTest {
 protected:
  void SetUp() override {
    QtProgramTest::SetUp();
    LoadMainPanel();
    LoadHistoryPanel();
    SetAxisScalingMode(appContext.mainPanel, MAINPANEL_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 200.0);
  }
  // A climbing PV and a steady SV, `points` pairs.
  static void Plot(int points, float from = 40.0f) {
    for (int i = 0; i < points; ++i) {
      const float pair[2] = {from + static_cast<float>(i), 150.0f};
      PlotStripChart(appContext.mainPanel, MAINPANEL_CHART, pair, 2, 0, 0, VAL_FLOAT);
    }
  }
  qtfe::StripChartWidget *Chart() {
    return Widget<qtfe::StripChartWidget>(appContext.mainPanel, MAINPANEL_CHART);
  }
  testing_support::TempDir out_{"tr-chart-image"};
};

// How many pixels of the picture have this colour.
int PixelsOf(const QImage &image, QRgb color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
  return n;
}

TEST_F(ChartImageTest, ThePictureIsThePngOfTheChartAsShown) {
  Plot(40);
  auto *chart = Chart();
  ASSERT_NE(chart, nullptr);
  const std::string path = (out_.Path() / "chart.png").string();
  ASSERT_EQ(SaveCtrlDisplayToFile(appContext.mainPanel, MAINPANEL_CHART, path.c_str()), 0);
  QImage saved(QString::fromStdString(path));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), chart->size());
  EXPECT_EQ(saved.size(), QSize(690, 290));
  // The traces are in it: the PV colour of the resource (#FF4040) and the SV one (#40A0FF).
  EXPECT_GT(PixelsOf(saved, qRgb(0xFF, 0x40, 0x40)), 30);
  EXPECT_GT(PixelsOf(saved, qRgb(0x40, 0xA0, 0xFF)), 30);
  saved.save(qttest::ArtefactDir() + "/chart_image.png");

  // A folder that is not there: refused with the reason, nothing written.
  const std::string nowhere = (out_.Path() / "missing" / "chart.png").string();
  EXPECT_EQ(SaveCtrlDisplayToFile(appContext.mainPanel, MAINPANEL_CHART, nowhere.c_str()), UIE_FILE_WRITE);
  EXPECT_STRNE(GetUILErrorString(UIE_FILE_WRITE), "");
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST_F(ChartImageTest, APausedViewStandsStillWithItsMarkWhilePointsArriveAndResumesAtTheLiveEnd) {
  Plot(80);
  auto *chart = Chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->firstVisiblePoint(), 80 - 61);
  const QImage live = qttest::Grab(chart);
  EXPECT_EQ(PixelsOf(live, qRgb(0xFF, 0xC0, 0x00)), 0);

  SetChartPaused(true);
  Plot(30, 120.0f);
  fe_->flushRedraws();
  EXPECT_TRUE(chart->paused());
  EXPECT_EQ(chart->pointCount(), 110);             // every point was taken
  EXPECT_EQ(chart->firstVisiblePoint(), 80 - 61);  // but the view stands
  const QImage paused = qttest::Grab(chart);
  EXPECT_GT(PixelsOf(paused, qRgb(0xFF, 0xC0, 0x00)), 100);  // the "PAUSED" mark
  paused.save(qttest::ArtefactDir() + "/chart_paused.png");
  // The picture is what is shown: the paused view with its mark.
  const std::string path = (out_.Path() / "paused.png").string();
  ASSERT_EQ(SaveCtrlDisplayToFile(appContext.mainPanel, MAINPANEL_CHART, path.c_str()), 0);
  EXPECT_GT(PixelsOf(QImage(QString::fromStdString(path)), qRgb(0xFF, 0xC0, 0x00)), 100);

  SetChartPaused(false);
  fe_->flushRedraws();
  EXPECT_FALSE(chart->paused());
  EXPECT_EQ(chart->firstVisiblePoint(), 110 - 61);
  EXPECT_EQ(PixelsOf(qttest::Grab(chart), qRgb(0xFF, 0xC0, 0x00)), 0);
}

TEST_F(ChartImageTest, SaveChartImageProposesADatedNameInTheRecordingFolder) {
  appContext.settings.recordingFolder = (out_.Path() / "recordings").string();
  Plot(20);
  // The operator takes what the chooser proposes.
  std::string proposed;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    for (QWidget *top : QApplication::topLevelWidgets()) {
      auto *d = qobject_cast<QFileDialog *>(top);
      if (!d || !d->isVisible() || !proposed.empty()) continue;
      proposed = d->selectedFiles().value(0).toStdString();
      static_cast<QDialog *>(d)->accept();  // as the Save button does
    }
  });
  answerer.start(10);
  // File > Save Chart Image...: the chooser's own loop runs until answered.
  ASSERT_EQ(ui::UserChooseMenuItem(appContext.menuBar, MAINMENU_FILE_SAVE_CHART), 0);
  answerer.stop();

  ASSERT_FALSE(proposed.empty());
  const std::filesystem::path file(proposed);
  EXPECT_EQ(file.parent_path(), out_.Path() / "recordings");
  EXPECT_EQ(file.filename().string().substr(0, 6), "chart_");
  EXPECT_EQ(file.extension(), ".png");
  EXPECT_EQ(file.filename().string().size(), std::string("chart_2026-12-16_14-03-27.png").size());
  const QImage saved(QString::fromStdString(proposed));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), Chart()->size());
  EXPECT_TRUE(testing_support::HistoryHas("Chart image saved to " + proposed));
}

}  // namespace
