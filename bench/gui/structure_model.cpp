// The structure window's tree on a document of 300 calculations with 20 custom orbital sets each
// (6 600 rows when expanded), beside a QStandardItemModel filled with the same texts, in the same
// run.  Goals: a model build at most 20 ms, a refresh that only moves the selection at most 1 ms.
//
//   BM_StructureModelBuild        TStructureModel::Rebuild, then every row made and its text and
//                                 check state read (what a view asks for when it expands all)
//   BM_StandardItemModelFill      a QStandardItemModel filled with the same texts and check boxes
//                                 (the items made ahead, the usual way of a tree widget)
//   BM_StructureWindowRebuild     the window's refresh after a change of structure: the rebuild,
//                                 the tree expanded and the active calculation selected
//   BM_StandardItemTreeExpand     the QStandardItemModel filled and set on a shown QTreeView,
//                                 expanded (the same work of the view)
//   BM_StructureSelectionRefresh  the window's refresh without a change of structure, with the
//                                 active calculation moved between two rows every time
// Run: QT_QPA_PLATFORM=offscreen bench_structure_model
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   QT_QPA_PLATFORM=offscreen build-rel/app/bench_structure_model --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "app/docwindow/structuremodel.h"
#include "app/docwindow/structurewindow.h"
#include "bench/gui/quiet_hooks.h"
#include "bench/gui/offscreen_main.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/workmo.h"
#include "present/chartgeometry.h"

namespace {

using namespace zt;

constexpr int kCalculations = 300;
constexpr int kSetsEach = 20;

// A small restricted calculation of four levels without a basis: the tree needs names only.
std::unique_ptr<TMoUnit> SmallUnit(int index) {
  auto u = TMoUnit::CreateEmpty();
  auto mos = std::make_unique<TMOs>();
  for (int k = 0; k < 4; ++k) {
    auto mo = std::make_unique<TMO>(0);
    mo->Energy = -5 + k + 0.01 * index;
    mo->SetOrbitalID(k + 1);
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = 2;
  u->MoList()->NumberOfBetaOccOrbitals = 2;
  u->SetKindActiveOrb(0);
  u->SetName("calculation " + std::to_string(index + 1) + " B3LYP/6-31G(d) optimised geometry");
  return u;
}

struct TSetup {
  bench::TQuietHooks quiet;  // no progress window and no message boxes while the window lives
  TChartGeometry geometry;
  TChartStyle style;
  std::unique_ptr<TDocument> doc;
  std::unique_ptr<TfrStructure> window;
  std::vector<TMoUnit*> units;

  TSetup() {
    SetupMoChart(geometry, style);
    geometry.SetClientSize(600, 400);
    doc = std::make_unique<TDocument>(&geometry);
    for (int c = 0; c < kCalculations; ++c) {
      TMoUnit* u = doc->AddCalculation(SmallUnit(c), false);
      for (int s = 0; s < kSetsEach; ++s) {
        std::unique_ptr<TCustomOrbitalsSet> set = TCustomOrbitalsSets::CreateChildOrbsSet("TMOsSet");
        set->Name = "set " + std::to_string(s + 1) + " of calculation " + std::to_string(c + 1);
        u->AlphaMoUnit()->CustomOrbitalsSets()->Add(std::move(set));
      }
      units.push_back(u);
    }
    doc->ApplyOptions();
    window = std::make_unique<TfrStructure>();
    window->show();
    window->UpdateFromDocument(doc.get(), true);
    QApplication::processEvents();
  }
  ~TSetup() {
    window.reset();
    doc.reset();
  }
};

TSetup& Setup() {
  static TSetup* s = new TSetup();  // kept until exit
  return *s;
}

// Every row of the model made and its text and check state read; the number of rows.
int WalkAll(const QAbstractItemModel& m, const QModelIndex& parent, size_t& chars) {
  int rows = 0;
  const int n = m.rowCount(parent);
  for (int r = 0; r < n; ++r) {
    const QModelIndex i = m.index(r, 0, parent);
    chars += static_cast<size_t>(m.data(i, Qt::DisplayRole).toString().size());
    benchmark::DoNotOptimize(m.data(i, Qt::CheckStateRole));
    ++rows;
    if (m.hasChildren(i)) rows += WalkAll(m, i, chars);
  }
  return rows;
}

// The texts of the tree, gathered once from the document as the structure model shows them.
struct TTexts {
  std::vector<QString> units;
  std::vector<std::vector<QString>> sets;
};
const TTexts& Texts() {
  static const TTexts t = [] {
    TTexts x;
    for (TMoUnit* u : Setup().units) {
      x.units.push_back(QString::fromStdString(u->FullName()));
      std::vector<QString> names;
      TCustomOrbitalsSets* sets = u->AlphaMoUnit()->CustomOrbitalsSets();
      for (int s = 0; s < sets->Count(); ++s) names.push_back(QString::fromStdString(sets->Get(s)->Name));
      x.sets.push_back(std::move(names));
    }
    return x;
  }();
  return t;
}

void FillStandard(QStandardItemModel& m) {
  const TTexts& t = Texts();
  m.clear();
  QStandardItem* root = m.invisibleRootItem();
  for (size_t c = 0; c < t.units.size(); ++c) {
    auto* unit = new QStandardItem(t.units[c]);
    unit->setCheckable(true);
    unit->setCheckState(Qt::Checked);
    auto* custom = new QStandardItem(QString::fromUtf8(kCustomOrbitalsText));
    custom->setForeground(Qt::blue);
    QList<QStandardItem*> sets;
    sets.reserve(static_cast<qsizetype>(t.sets[c].size()));
    for (const QString& name : t.sets[c]) sets.append(new QStandardItem(name));
    custom->appendRows(sets);
    unit->appendRow(custom);
    root->appendRow(unit);
  }
}

void BM_StructureModelBuild(benchmark::State& state) {
  TSetup& s = Setup();
  TStructureModel model;
  int rows = 0;
  size_t chars = 0;
  for (auto _ : state) {
    model.Rebuild(s.doc.get());
    chars = 0;
    rows = WalkAll(model, QModelIndex(), chars);
  }
  state.counters["rows"] = rows;
  if (rows != kCalculations * (kSetsEach + 2)) state.SkipWithError("unexpected number of rows");
}
BENCHMARK(BM_StructureModelBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StandardItemModelFill(benchmark::State& state) {
  Texts();
  QStandardItemModel model;
  int rows = 0;
  size_t chars = 0;
  for (auto _ : state) {
    FillStandard(model);
    chars = 0;
    rows = WalkAll(model, QModelIndex(), chars);
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_StandardItemModelFill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StructureWindowRebuild(benchmark::State& state) {
  TSetup& s = Setup();
  for (auto _ : state) s.window->UpdateFromDocument(s.doc.get(), true);
  state.counters["rows"] = kCalculations * (kSetsEach + 2);
}
BENCHMARK(BM_StructureWindowRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StandardItemTreeExpand(benchmark::State& state) {
  Texts();
  QStandardItemModel model;
  QTreeView view;
  view.setHeaderHidden(true);
  view.resize(TfrStructure::kWidth, TfrStructure::kHeight);
  view.setModel(&model);
  view.show();
  QApplication::processEvents();
  for (auto _ : state) {
    FillStandard(model);
    view.expandAll();
    view.setCurrentIndex(model.index(0, 0));
  }
  state.counters["rows"] = kCalculations * (kSetsEach + 2);
}
BENCHMARK(BM_StandardItemTreeExpand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StructureSelectionRefresh(benchmark::State& state) {
  TSetup& s = Setup();
  s.window->UpdateFromDocument(s.doc.get(), true);
  TMoUnit* a = s.units[10];
  TMoUnit* b = s.units[kCalculations - 10];
  bool flip = false;
  for (auto _ : state) {
    state.PauseTiming();
    s.doc->SetActiveMoUnit(flip ? a : b);
    flip = !flip;
    state.ResumeTiming();
    s.window->UpdateFromDocument(s.doc.get(), false);
  }
  if (s.window->GetSelectedMoUnit() != s.doc->ActiveMoUnit()) state.SkipWithError("the selection did not follow");
}
BENCHMARK(BM_StructureSelectionRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunOffscreenBenchmarks(argc, argv);
}
