// Scene views: building the molecule view of a large molecule and applying the display options
// to it, beside the plain O(n^2) pair scan with the bond rule; and an isovalue change on a cache
// of 20 surfaces of 100^3 cells followed by reading the one visible surface's meshes for drawing,
// beside one mesh rebuild of that surface (the change should cost about that much: the hidden
// surfaces wait until they are shown).
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_scene_views --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "chem/elements.h"
#include "chem/molecule3d.h"
#include "density3d/cubedata.h"
#include "density3d/densjob.h"
#include "density3d/isocache.h"
#include "density3d/sceneviews.h"

namespace {

using namespace zt;

// n atoms on a simple cubic lattice 1.5 A apart (carbon: each bonded to its six neighbours),
// with every fifth atom a hydrogen.
std::unique_ptr<TMolecule3D> Lattice(int n) {
  auto graph = std::make_unique<TGraph>();
  const TAtomData c = GetAtomsData().GetAtomData(6), h = GetAtomsData().GetAtomData(1);
  const int side = int(std::ceil(std::cbrt(double(n))));
  for (int i = 0; i < n; ++i) {
    const int x = i % side, y = (i / side) % side, z = i / (side * side);
    graph->addVertex(std::make_unique<TAtom3D>(i + 1, MakeCoords(1.5 * x, 1.5 * y, 1.5 * z), i % 5 ? c : h));
  }
  return std::make_unique<TMolecule3D>(std::move(graph));
}

void BM_MoleculeViewBuildAndUpdate(benchmark::State& state) {
  auto mol = Lattice(int(state.range(0)));
  TDocumentView doc(&GetAtomsData());
  doc.OptScene3D->HideHydrogens = true;
  for (auto _ : state) {
    auto* view = new TMoleculeView(mol.get(), &doc);
    doc.MoleculeViews->Add(view);
    doc.UpdateFromOptScene3D();
    benchmark::DoNotOptimize(view->BondsViews->Count());
    state.PauseTiming();
    doc.MoleculeViews->DeleteAndFree(0);
    state.ResumeTiming();
  }
  state.counters["atoms"] = double(mol->AtomCount());
}
BENCHMARK(BM_MoleculeViewBuildAndUpdate)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_PlainPairScan(benchmark::State& state) {
  auto mol = Lattice(int(state.range(0)));
  std::vector<const TAtom3D*> atoms;
  for (int i = 0; i < mol->AtomCount(); ++i) atoms.push_back(mol->Atom(i));
  for (auto _ : state) {
    size_t bonds = 0;
    for (size_t i = 0; i < atoms.size(); ++i)
      for (size_t j = i + 1; j < atoms.size(); ++j) bonds += IsBondBetween(*atoms[i], *atoms[j]);
    benchmark::DoNotOptimize(bonds);
  }
}
BENCHMARK(BM_PlainPairScan)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_CellListPairScan(benchmark::State& state) {
  auto mol = Lattice(int(state.range(0)));
  std::vector<const TAtom3D*> atoms;
  for (int i = 0; i < mol->AtomCount(); ++i) atoms.push_back(mol->Atom(i));
  for (auto _ : state) benchmark::DoNotOptimize(FindBondPairs(atoms).size());
}
BENCHMARK(BM_CellListPairScan)->Arg(5000)->Unit(benchmark::kMillisecond);

// ---- isosurfaces ----------------------------------------------------------------------------

// 100^3 cells: a box of 100 A at one point per A holding an orbital-like field (two lobes and
// a d-like part, scaled from +-6 A), placed differently in each view.
std::unique_ptr<TDensityView> MakeView100(int k) {
  class TScaled : public TDensObj {
   public:
    explicit TScaled(double shift) : shift_(shift) {}
    std::unique_ptr<TDensTermEvaluator> CreateEvaluator() const override {
      struct TEval : TDensTermEvaluator {
        double s;
        void Evaluate(const TCoords* p, size_t n, double* out) const override {
          for (size_t i = 0; i < n; ++i) {
            // 100 A onto +-6 A.
            const double f = 12.0 / 100.0;
            const double x = (p[i].X * kBohrToAngstrom - 50) * f - s, y = (p[i].Y * kBohrToAngstrom - 50) * f,
                         z = (p[i].Z * kBohrToAngstrom - 50) * f;
            const double r2 = x * x + y * y + z * z;
            out[i] = x * std::exp(-0.5 * r2) - 0.6 * y * z * std::exp(-0.35 * r2);
          }
        }
      };
      auto e = std::make_unique<TEval>();
      e->s = shift_;
      return e;
    }

   private:
    double shift_;
  };
  auto job = std::make_unique<TDensJob>();
  job->AddTerm(std::make_unique<TScaled>(0.05 * k));
  TGridSampling s;
  s.Progress = [](double) { return true; };
  auto grid = std::make_unique<TCubeData>(std::move(job), 0, 0, 0, 100, 100, 100, 1, false, s);
  return TDensityView::Create(grid, 0.02);
}

TDensityViews& Cache() {
  static TDensityViews* cache = [] {
    auto* c = new TDensityViews;
    for (int k = 0; k < 20; ++k) c->Add(MakeView100(k));
    c->HideAll();
    c->Get(7)->SetVisible(true);
    return c;
  }();
  return *cache;
}

void BM_IsovalueChangeOnCache20(benchmark::State& state) {
  TDensityViews& cache = Cache();
  int flip = 0;
  size_t triangles = 0;
  for (auto _ : state) {
    const double iso = (flip ^= 1) ? 0.03 : 0.02;
    for (int i = 0; i < cache.Count(); ++i) cache.Get(i)->SetIsoValue(iso);
    // What the renderer reads of the one visible surface.
    for (int i = 0; i < cache.Count(); ++i)
      if (cache.Get(i)->GetVisible()) triangles = cache.Get(i)->GlSurface->Mesh().TriangleCount();
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = double(triangles);
  state.counters["cacheMB"] = double(cache.GetMemoryMB());
}
BENCHMARK(BM_IsovalueChangeOnCache20)->Unit(benchmark::kMillisecond);

void BM_OneMeshRebuild(benchmark::State& state) {
  TDensityView& view = *Cache().Get(7);
  int flip = 0;
  for (auto _ : state) {
    view.SetIsoValue((flip ^= 1) ? 0.03 : 0.02);
    benchmark::DoNotOptimize(view.GlSurface->Mesh().TriangleCount());
  }
}
BENCHMARK(BM_OneMeshRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
