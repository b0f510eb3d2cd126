// The chart as the operator sees it: its legend with the current values in
// the traces' colours (those of the PV and SV displays), its grid on round
// values, its picture written to a PNG file with a title line (through the
// toolkit call and through File > Save Chart Image... with the Qt file
// chooser), and its view paused and resumed while points arrive.
#include <QFileDialog>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <ctime>
#include <string>
#include <vector>

#include "commands/chart_image.h"
#include "history/histbuf.h"
#include "monitor/chart_view.h"
#include "monitor/trend_chart.h"
#include "runtime/system/local_time.h"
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

// How many pixels of the picture (or of a part of it) have this colour.
int PixelsOf(const QImage &image, QRgb color, QRect part = QRect()) {
  if (part.isNull()) part = image.rect();
  int n = 0;
  for (int y = part.top(); y <= part.bottom(); ++y)
    for (int x = part.left(); x <= part.right(); ++x)
      n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
  return n;
}

// The displays' colours, which the traces take.
QRgb DisplayColor(int control) {
  int color = 0;
  GetCtrlAttribute(appContext.mainPanel, control, ATTR_TEXT_COLOR, &color);
  return qRgb((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

TEST_F(ChartImageTest, ThePictureIsTheChartAsShownUnderItsTitleWithTheLegend) {
  Plot(40);
  SetChartLegendValue(CHART_TRACE_PV, 79.0f, 1, 1);
  SetChartLegendValue(CHART_TRACE_SV, 150.0f, 1, 1);
  const std::string title = ChartImageTitle("TR5120A", 0, 1);
  SetCtrlAttribute(appContext.mainPanel, MAINPANEL_CHART, ATTR_STRIP_CHART_IMAGE_TITLE, title.c_str());
  auto *chart = Chart();
  ASSERT_NE(chart, nullptr);
  // The legend: one entry a trace, its value beside it, in the trace's colour.
  const auto &legend = chart->legend();
  ASSERT_EQ(legend.size(), 2u);
  EXPECT_EQ(legend[0].name, "PV");
  EXPECT_EQ(legend[0].value, QString::fromUtf8("79.0 °C"));
  EXPECT_EQ(legend[1].name, "SV");
  EXPECT_EQ(legend[1].value, QString::fromUtf8("150.0 °C"));

  const std::string path = (out_.Path() / "chart.png").string();
  ASSERT_EQ(SaveCtrlDisplayToFile(appContext.mainPanel, MAINPANEL_CHART, path.c_str()), 0);
  QImage saved(QString::fromStdString(path));
  ASSERT_FALSE(saved.isNull());
  saved.save(qttest::ArtefactDir() + "/chart_image.png");
  // The chart as shown, under a title line of the chart's own width.
  const QImage shown = qttest::Grab(chart);
  ASSERT_EQ(saved.width(), shown.width());
  const int titleHeight = saved.height() - shown.height();
  ASSERT_GT(titleHeight, 10);
  EXPECT_EQ(saved.copy(0, titleHeight, shown.width(), shown.height()).convertToFormat(QImage::Format_RGB32),
            shown.convertToFormat(QImage::Format_RGB32));
  // The title is written there (dark text on the window's colour).
  EXPECT_GT(PixelsOf(saved, qRgb(0, 0, 0), QRect(0, 0, saved.width(), titleHeight)), 50);
  // The traces in the colours of their displays: PV green, SV red, in the
  // plot and in the legend (its box in the top left corner, which the
  // traces, low in the range, do not reach).
  const QRgb pv = DisplayColor(MAINPANEL_PV_DISPLAY), sv = DisplayColor(MAINPANEL_SV_DISPLAY);
  EXPECT_EQ(pv, qRgb(0x00, 0xFF, 0x00));
  EXPECT_EQ(sv, qRgb(0xFF, 0x40, 0x40));
  EXPECT_GT(PixelsOf(saved, pv), 30);
  EXPECT_GT(PixelsOf(saved, sv), 30);
  const QRect legendCorner(60, titleHeight + 8, 160, 50);
  EXPECT_GT(PixelsOf(saved, pv, legendCorner), 30);
  EXPECT_GT(PixelsOf(saved, sv, legendCorner), 30);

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
  // The history names the file whole, also after a restart (an entry of
  // hist.dat keeps HISTORY_LINE_MAX characters); a long folder gives up its
  // beginning.
  const auto saved = testing_support::HistoryEntriesWith("Chart image saved to ");
  ASSERT_EQ(saved.size(), 1u);
  const std::string name = std::filesystem::path(proposed).filename().string();
  EXPECT_EQ(saved[0].substr(saved[0].size() - name.size()), name);
  EXPECT_LE(saved[0].size(), static_cast<size_t>(HISTORY_LINE_MAX));
  const std::filesystem::path file(proposed);
  EXPECT_EQ(file.parent_path(), out_.Path() / "recordings");
  EXPECT_EQ(file.filename().string().substr(0, 6), "chart_");
  EXPECT_EQ(file.extension(), ".png");
  EXPECT_EQ(file.filename().string().size(), std::string("chart_2026-12-16_14-03-27.png").size());
  const QImage picture(QString::fromStdString(proposed));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), Chart()->width());
  EXPECT_GT(picture.height(), Chart()->height());  // the title line
}

// The Y grid stands on round values (1, 2 or 5 times a power of ten), the
// range itself still the one fitted around SV and PV.
TEST_F(ChartImageTest, TheGridStandsOnRoundValues) {
  const struct {
    double low, high;
    std::vector<double> grid;
  } cases[] = {
      {0.0, 161.0, {0, 20, 40, 60, 80, 100, 120, 140, 160}},  // a fitted range, 9 divisions
      {0.0, 450.0, {0, 50, 100, 150, 200, 250, 300, 350, 400, 450}},
      {12.5, 37.5, {15, 20, 25, 30, 35}},
      {-25.0, 125.0, {-20, 0, 20, 40, 60, 80, 100, 120}},
      {98.0, 101.0, {98.0, 98.5, 99.0, 99.5, 100.0, 100.5, 101.0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
    SetAxisScalingMode(appContext.mainPanel, MAINPANEL_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, c.low, c.high);
    const std::vector<double> grid = Chart()->yGridValues();
    ASSERT_EQ(grid.size(), c.grid.size());
    for (size_t i = 0; i < grid.size(); ++i) EXPECT_NEAR(grid[i], c.grid[i], 1e-9);
  }
  qttest::Grab(Chart()).save(qttest::ArtefactDir() + "/chart_round_grid.png");
}

// The title line of a picture: the controller's type, when the run on the
// chart started, the time base.
TEST(ChartImageTitle, NamesTheControllerTheRunAndTheTimeBase) {
  const std::time_t start = std::time(nullptr);
  const std::string title = ChartImageTitle("TR5120A", start, 10);
  EXPECT_EQ(title,
            "TR5120A  \u00b7  run started " + IsoLocalTime(start) + "  \u00b7  1 Minute/Div (10 Min/Frame)");
  EXPECT_EQ(ChartImageTitle("", 0, 60),
            "TR5120 (type not read)  \u00b7  no run on the chart  \u00b7  10 Minutes/Div (1 Hour/Frame)");
}

}  // namespace
