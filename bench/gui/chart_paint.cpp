// Paint speed of the chart kit: a whole chart (ground, grid, axes with labels and title) with
// 5000 line segments drawn in its after-draw hook, painted at 1x into an offscreen image as the
// screen would, and the same at 4x as an export.  The target for 1x is one frame, 16 ms.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_chart_paint --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/chart/chartpainter.h"
#include "present/options.h"

namespace {

using namespace zt;

struct TBenchChart {
  TChartGeometry geometry;
  TChartStyle style;
  TChartHooks hooks;
  std::vector<QPointF> points;  // 5001 points: 5000 segments

  explicit TBenchChart(bool antialias, bool separateLines) {
    geometry.SetClientSize(800, 600);
    geometry.MarginLeft = 4;
    geometry.MarginTop = 60;
    geometry.MarginRight = 20;
    geometry.SetMinMax(TAxisSide::Left, -20, 5);
    geometry.SetMinMax(TAxisSide::Bottom, 0, 5000);
    geometry.Axis(TAxisSide::Top).Visible = false;
    geometry.Axis(TAxisSide::Right).Visible = false;
    style.Axis(TAxisSide::Left).Title = "Energy (eV)";
    style.Axis(TAxisSide::Left).LabelFormat = "#,#####0.####  ";
    style.Axis(TAxisSide::Left).Grid.Visible = true;
    hooks.AfterDraw = [this, antialias, separateLines](TChartCanvas& c) {
      if (points.empty()) {
        for (int i = 0; i <= 5000; ++i)
          points.emplace_back(c.Geometry().ValueToPixelF(TAxisSide::Bottom, i),
                              c.Geometry().ValueToPixelF(TAxisSide::Left, -7.5 + 12 * std::sin(i * 0.05)));
      }
      c.ClipToPlot();
      c.SetAntialias(antialias);
      c.SetPen(0x000000C0, 1, 0);
      if (separateLines) {
        for (size_t i = 0; i + 1 < points.size(); ++i) c.DrawLine(points[i], points[i + 1]);
      } else {
        c.DrawPolyline(points);
      }
    };
  }
};

void Paint(benchmark::State& state, bool antialias, bool separateLines, int k) {
  TBenchChart chart(antialias, separateLines);
  QImage image(800 * k, 600 * k, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.scale(k, k);
    PaintChart(painter, chart.geometry, chart.style, chart.hooks, k > 1, k);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_Chart5000Segments_1x_Polyline(benchmark::State& s) { Paint(s, false, false, 1); }
void BM_Chart5000Segments_1x_PolylineAntialiased(benchmark::State& s) { Paint(s, true, false, 1); }
void BM_Chart5000Segments_1x_SeparateLines(benchmark::State& s) { Paint(s, false, true, 1); }
void BM_Chart5000Segments_1x_SeparateLinesAntialiased(benchmark::State& s) { Paint(s, true, true, 1); }
void BM_Chart5000Segments_4x_Export(benchmark::State& s) { Paint(s, true, false, 4); }

BENCHMARK(BM_Chart5000Segments_1x_Polyline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chart5000Segments_1x_PolylineAntialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chart5000Segments_1x_SeparateLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chart5000Segments_1x_SeparateLinesAntialiased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chart5000Segments_4x_Export)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
