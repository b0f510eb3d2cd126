// Redraw time of the strip chart with a full screen of points, offscreen:
// two traces of 3601 points (one hour at one point a second) must redraw in
// well under 5 ms, or the chart would eat the user-interface thread. Also the
// history list with 100,000 entries.
#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "runtime/qt/list_box_widget.h"
#include "runtime/qt/strip_chart_widget.h"

namespace {

QApplication &app() {
  static int argc = 1;
  static char name[] = "bench_qt_chart";
  static char *argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication a(argc, argv);
  return a;
}

void fill(qtfe::StripChartWidget &chart, int points) {
  std::vector<float> values;
  for (int i = 0; i < points; ++i) {
    values.push_back(static_cast<float>(60 + 25 * std::sin(i / 180.0) + (i % 7) * 0.3));
    values.push_back(static_cast<float>(80 + 10 * std::cos(i / 400.0)));
  }
  chart.appendPoints(values.data(), static_cast<int>(values.size()));
}

void BM_ChartRedraw(benchmark::State &state) {
  app();
  const int points = static_cast<int>(state.range(0));
  qtfe::StripChartWidget chart;
  chart.resize(760, 300);
  chart.setPointsPerScreen(points);
  chart.setYRange(0, 150);
  chart.setXDivisions(6);
  chart.setYDivisions(6);
  chart.setXName(QStringLiteral("10 Minutes/Div (1 Hour/Frame)"));
  chart.setYName(QStringLiteral("Temperature"));
  std::vector<std::pair<double, QString>> labels;
  for (int i = 0; i <= 86400; i += 600) labels.emplace_back(i, QString::number(i / 60) + "m");
  chart.setXLabels(labels);
  fill(chart, points + 500);  // a full, scrolled screen
  QImage target(chart.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    chart.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
  state.SetLabel(std::to_string(points) + " points x 2 traces");
}
BENCHMARK(BM_ChartRedraw)->Arg(61)->Arg(601)->Arg(3601)->Unit(benchmark::kMillisecond);

// The history list: 100,000 colour-coded entries appended, laid out and the
// visible page painted, as when a long history file is loaded.
void BM_ListLoadAndPaint(benchmark::State &state) {
  app();
  std::vector<std::string> items;
  for (int i = 0; i < 100000; ++i)
    items.push_back("12/15 10:" + std::to_string(10 + i % 50) + " \033fgFFFF00WARN: entry " +
                    std::to_string(i));
  qtfe::ListBoxWidget list;
  list.resize(600, 300);
  list.show();
  QImage target(list.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    list.listModel()->clear();
    list.listModel()->insertItems(-1, items);
    list.showIndex(99999);
    list.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_ListLoadAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
