// The style toolbars on the offscreen platform.
//   BM_PushTextParams: an editor pushing the state at its caret into the Format toolbar (it runs on
//     every key and mouse release), with 500 font families in the name list; the goal is 0.5 ms.
//   BM_ApplyWidthTo1000Connectors: choosing a line width with 1000 connectors selected, which
//     restyles them all as one undo step; the goal is 50 ms.  The undo step is taken back outside
//     the timing so that the stack does not grow.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_style_toolbars --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <string>

#include "app/mainwindow/styletoolbars.h"
#include "document/connectors.h"
#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"
#include "bench/gui/offscreen_main.h"

namespace {

using namespace zt;

struct TEditor : ITextFormatEditor {
  bool Visible() const override { return true; }
  void SetFontName(const std::string&) override {}
  void SetFontSize(int) override {}
  void SetFontStyle(uint8_t) override {}
  void SetFontAlignment(TAlignment) override {}
  void SetCharFormat(TCharacterFormat) override {}
  void SetFontColor(TColor) override {}
};

struct THost : IStyleToolbarsHost {
  TDocument* doc = nullptr;
  TEditor e[4];
  TDocument* ActiveDocument() const override { return doc; }
  TSetOfAct Act() const override { return SIMPLE_SELECTION; }
  std::array<ITextFormatEditor*, 4> TextEditors() override { return {&e[0], &e[1], &e[2], &e[3]}; }
};

std::unique_ptr<TMoUnit> Unit(int n, double e0) {
  auto u = TMoUnit::CreateEmpty();
  auto mos = std::make_unique<TMOs>();
  for (int k = 0; k < n; ++k) {
    auto mo = std::make_unique<TMO>();
    mo->Energy = e0 + k;
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = n / 2;
  u->MoList()->NumberOfBetaOccOrbitals = n / 2;
  u->SetKindActiveOrb(0);
  return u;
}

struct TBars {
  TBars() {
    host.doc = &doc;
    bars = std::make_unique<TStyleToolbars>(host, &format, &connector, &electron);
    bars->EnablingTimer()->stop();
  }
  TDocument doc;
  THost host;
  QToolBar format, connector, electron;
  std::unique_ptr<TStyleToolbars> bars;
};

void BM_PushTextParams(benchmark::State& state) {
  TBars b;
  QComboBox* names = b.bars->FontNameBox();
  for (int i = names->count(); i < 500; ++i) names->addItem(QStringLiteral("Family %1").arg(i));
  TFontParams p[2];
  p[0].Name = "Arial";
  p[0].Size = 14;
  p[0].Style = 1;
  p[1].Name = "Family 250";
  p[1].Size = 13;
  p[1].Color = 0x000000FF;
  p[1].Alignment = taCenter;
  int i = 0;
  for (auto _ : state) b.bars->SetTextParamsFromMoMarkEditControl(p[i++ & 1]);
  state.counters["families"] = names->count();
}
BENCHMARK(BM_PushTextParams)->Unit(benchmark::kMicrosecond);

void BM_ApplyWidthTo1000Connectors(benchmark::State& state) {
  TBars b;
  TDocument& d = b.doc;
  TMoUnit* u1 = d.AddToChart1(Unit(50, -30), true);
  TMoUnit* u2 = d.AddToChart1(Unit(50, -29), true);
  std::vector<std::shared_ptr<TMoConnector>> keep;
  for (int k = 0; k < 1000; ++k) {
    auto c = TMoConnector::Create(u1->ListOfMoSeries()->Get(k % 50), u2->ListOfMoSeries()->Get((k * 7) % 50), d.MoChart,
                                  d.WorkMo.get(), d.AllGraphicTools.get());
    d.MoConnectors->Add(c);
    d.AllGraphicTools->SelectedToolComponents.Add(c.get());
    keep.push_back(c);
  }
  int i = 0;
  for (auto _ : state) {
    b.bars->LineWidthPicker()->Choose(1 + (i++ & 1));
    state.PauseTiming();
    d.UndoRedoActionListMO->ClearAndFinish();
    state.ResumeTiming();
  }
  state.counters["connectors"] = static_cast<double>(d.AllGraphicTools->SelectedToolComponents.Count());
}
BENCHMARK(BM_ApplyWidthTo1000Connectors)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunOffscreenBenchmarks(argc, argv); }
