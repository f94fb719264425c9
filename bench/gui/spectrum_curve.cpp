// Speed of the spectrum chart with a large spectrum: 1000 excited states broadened on the 800-point
// grid (one Gauss and one Lorentz envelope), and a whole chart with sticks, continued peaks,
// envelope and legend painted at 1x into an offscreen image.  Goals: 6 ms per Gauss envelope,
// 1 ms per Lorentz envelope, 16 ms per repaint (animations repaint every step).
//
// Beside them the same sums as NumPy broadcasts over the 800 x 1000 table (Debian's
// python3-numpy), timed in the same run by a child process; skipped when NumPy is missing.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_spectrum_curve --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/chart/chartpainter.h"
#include "app/spectrum/spectrumpainter.h"
#include "core/energy.h"
#include "document/spectrumviewport.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/spectrumoptions.h"

namespace {

using namespace zt;

constexpr int kStates = 1000;
constexpr double kLo = 1.0, kHi = 13.0;  // eV: states from 2 to 12 eV

// A document of one calculation with one spectrum of 1000 states.
class TBenchHost : public SpectrumHost {
 public:
  TBenchHost() : options(std::make_unique<TDocumentOptions>()), workMo(std::make_unique<TWorkMo>()) {
    workMo->SetParentDocOption(options.get());
    auto u = TMoUnit::CreateEmpty();
    unit = u.get();
    workMo->ListOfMoUnit()->Add(std::move(u));
    workMo->SetParentDocOption(options.get());
    auto s = NewObj<TCISCalculatedSpectr>();
    unsigned x = 12345;
    for (int i = 0; i < kStates; ++i) {
      x = x * 1664525u + 1013904223u;
      auto st = NewObj<TCISExcitedState>();
      st->SetEnergy(2.0 + 10.0 * i / kStates);
      st->OscillForce = static_cast<double>((x >> 8) % 10000) / 10000.0;
      st->Number = i + 1;
      s->ExcitedStates()->Add(st.release());
    }
    s->Visible = true;
    s->SpectrShape->HalfWidth = 0.33;
    s->SpectrBandsLineType->PenColor = 0x000000FF;
    s->SpectrShape->ShapeLineType->PenColor = 0x00FF0000;
    spectrum = s.get();
    unit->WorkExS()->CalculatedSpectrs->Add(s.release());
    options->SpectrumDiagramOption->SpectrEnergyUnit = euEV;
  }
  bool HasDocument() const override { return true; }
  TWorkMo* WorkMo() const override { return workMo.get(); }
  std::vector<TMoUnit*> AvailableCalculations() const override { return {unit}; }
  TSpectrumDiagramOptions* SpectrumOptions() const override { return options->SpectrumDiagramOption.get(); }
  double DocumentMinWaveLength() const override { return kLo; }
  double DocumentMaxWaveLength() const override { return kHi; }
  double MinVisibleWidth() const override { return 0.1; }
  TMoUnit* ActiveMoUnit() const override { return unit; }
  void RecordRangeChange(double, double, double, double) override {}
  void Repaint() override {}
  void Sleep(int) override {}

  std::unique_ptr<TDocumentOptions> options;
  std::unique_ptr<TWorkMo> workMo;
  TMoUnit* unit = nullptr;
  TCalculatedSpectr* spectrum = nullptr;
};

void Envelope(benchmark::State& state, int shape) {
  TBenchHost host;
  host.spectrum->SpectrShape->ShapeType = shape;
  SpectrumModel model(host);
  const std::vector<double> grid = SpectrumGrid(kLo, kHi);
  for (auto _ : state) {
    std::vector<double> y = model.Envelope(*host.spectrum, grid);
    benchmark::DoNotOptimize(y.data());
  }
  state.counters["states"] = kStates;
}

void BM_GaussEnvelope(benchmark::State& state) { Envelope(state, TSpectrShape::stGauss); }
void BM_LorentzEnvelope(benchmark::State& state) { Envelope(state, TSpectrShape::stLorentz); }

// The whole chart at 1x, as the screen repaints it during an animation.
void BM_Repaint1x(benchmark::State& state) {
  TBenchHost host;
  TChartGeometry geometry;
  TChartStyle style;
  SetupSpectrumChart(geometry, style);
  geometry.SetClientSize(800, 400);
  SpectrumViewport view(host, geometry, style);
  view.SetLegendMeasure(&SpectrumPainter::MeasureLegendText);
  SpectrumPainter painter(view);
  host.options->SpectrumDiagramOption->MinWaveLeng = kLo;
  host.options->SpectrumDiagramOption->MaxWaveLeng = kHi;
  view.SetBasicChartData();
  const TChartHooks hooks = painter.Hooks();
  QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    PaintChart(p, geometry, style, hooks, false, 1);
    p.end();
    benchmark::DoNotOptimize(image.bits());
  }
}

// NumPy's broadcast sums over the same table, timed by Python itself (seconds per envelope).
double NumPySeconds(const char* shape) {
  static const char* kScript =
      "import numpy as np, timeit\n"
      "E = 2.0 + 10.0 * np.arange(1000) / 1000\n"
      "f = np.random.default_rng(1).random(1000)\n"
      "x = 1.0 + 12.0 * np.arange(800) / 800\n"
      "w = 0.33; s = w / np.sqrt(2 * np.log(2))\n"
      "def gauss():\n"
      "    d = E[None, :] - x[:, None]\n"
      "    return (f[None, :] * np.exp(-d * d / (2 * s * s))).sum(axis=1)\n"
      "def lorentz():\n"
      "    d = E[None, :] - x[:, None]\n"
      "    return (f[None, :] * w * w / (d * d + w * w)).sum(axis=1)\n"
      "fn = gauss if '%s' == 'gauss' else lorentz\n"
      "n = 50\n"
      "print(min(timeit.repeat(fn, number=n, repeat=5)) / n)\n";
  char script[2048];
  std::snprintf(script, sizeof script, kScript, shape);
  const std::string command = std::string("/usr/bin/python3 -c \"") + script + "\" 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char line[128] = {};
  const bool ok = std::fgets(line, sizeof line, pipe) != nullptr;
  const int rc = pclose(pipe);
  if (!ok || rc != 0) return -1;
  return std::atof(line);
}

void NumPy(benchmark::State& state, const char* shape) {
  const double seconds = NumPySeconds(shape);
  if (seconds <= 0) {
    state.SkipWithError("python3-numpy not available");
    return;
  }
  for (auto _ : state) state.SetIterationTime(seconds);
}

void BM_NumPyGauss(benchmark::State& state) { NumPy(state, "gauss"); }
void BM_NumPyLorentz(benchmark::State& state) { NumPy(state, "lorentz"); }

}  // namespace

BENCHMARK(BM_GaussEnvelope)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LorentzEnvelope)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Repaint1x)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NumPyGauss)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NumPyLorentz)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
