#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "density3d/isocache.h"
#include "views_test_util.h"

namespace zt {
namespace {

using test::TRecordingScene;
using test::TTermProbe;

using test::ViewOf;
TEST(IsoCache, MemoryAndLookUp) {
  TTermProbe probe;
  TDensityViews cache;
  EXPECT_EQ(cache.GetMemoryMB(), 1);
  auto job = test::FieldJob(&probe);
  EXPECT_EQ(cache.GetWithParams(-2, -2, -2, 2, 2, 2, 4, job.get()), nullptr);

  // One cell: 1 MB, and the cache counts 1 + 1.
  TDensityView* one = cache.Get(cache.Add(ViewOf(test::FieldGrid(&probe, 0, 1, 1))));
  EXPECT_EQ(one->GetMemoryMB(), 1);
  EXPECT_EQ(cache.GetMemoryMB(), 2);
  // A view held already is not added twice.
  EXPECT_EQ(cache.AddObj(one), 0);
  EXPECT_EQ(cache.Count(), 1);

  // 100 x 100 x 100 cells: 57 MB.
  TDensityView* big = cache.Get(cache.Add(ViewOf(test::FieldGrid(&probe, 0, 100, 1))));
  EXPECT_EQ(big->GetMemoryMB(), 57);
  EXPECT_EQ(cache.GetMemoryMB(), 59);

  TDensityView* v = cache.Get(cache.Add(ViewOf(test::FieldGrid(&probe, -2, 2, 4))));
  const double b = 2;
  struct Row {
    const char* name;
    double x0, y0, z0, x1, y1, z1;
    int ppa;
    double factor;
    bool found;
  };
  const Row rows[] = {
      {"same box, step and an equal job built anew", -b, -b, -b, b, b, b, 4, 1.0, true},
      {"a bound off by 1e-13", -b - 1e-13, -b, -b, b, b, b, 4, 1.0, true},
      {"an upper bound off by 1e-13", -b, -b, -b, b, b, b + 1e-13, 4, 1.0, true},
      {"a bound off by 1e-11", -b, -b + 1e-11, -b, b, b, b, 4, 1.0, false},
      {"an upper bound off by 1e-11", -b, -b, -b, b + 1e-11, b, b, 4, 1.0, false},
      {"another step", -b, -b, -b, b, b, b, 5, 1.0, false},
      {"another factor", -b, -b, -b, b, b, b, 4, 2.0, false},
  };
  for (const Row& r : rows) {
    auto anew = test::FieldJob(&probe, r.factor);
    EXPECT_EQ(cache.GetWithParams(r.x0, r.y0, r.z0, r.x1, r.y1, r.z1, r.ppa, anew.get()), r.found ? v : nullptr)
        << r.name;
  }
  EXPECT_EQ(cache.GetWithParams(-b, -b, -b, b, b, b, 4, nullptr), nullptr);
  // Of two equal grids the first wins.
  cache.Add(ViewOf(test::FieldGrid(&probe, -2, 2, 4)));
  EXPECT_EQ(cache.GetWithParams(-b, -b, -b, b, b, b, 4, test::FieldJob(&probe).get()), v);
}

TEST(IsoCache, CleaningRule) {
  // budget - held < need empties the cache; the budget is half of what is free and held together,
  // at least 500 MB, so that a machine with gigabytes free is not held to 500 MB.
  struct Row {
    int64_t available, held, need;
    bool clean;
  };
  const Row rows[] = {{0, 450, 60, true},         {0, 450, 50, false},         {0, 450, 51, true},
                      {400, 1, 499, false},       {400, 1, 500, true},         {20000, 1, 458, false},
                      {20000, 1, 9999, false},    {20000, 1, 10000, true},     {20000, 5000, 7500, false},
                      {20000, 5000, 7501, true},  {-50, 100, 400, false},      {-50, 100, 401, true}};
  for (const Row& r : rows) {
    // A cache holding `held` MB by estimate: views of the right cell counts would take real
    // memory, so the rule is checked on the numbers and then once on a real cache.
    EXPECT_EQ(IsoSurfaceBudgetMB(r.available, r.held) - r.held < r.need, r.clean)
        << r.available << " " << r.held << " " << r.need;
  }
  EXPECT_EQ(IsoSurfaceBudgetMB(0, 0), TDensityViews::MaxMemoryToUseForSunfacesMB);
  EXPECT_EQ(IsoSurfaceBudgetMB(21000, 1000), 11000);
  TTermProbe probe;
  TDensityViews cache;
  cache.Add(ViewOf(test::FieldGrid(&probe, 0, 100, 1)));  // 57 MB: holds 58
  ASSERT_EQ(cache.GetMemoryMB(), 58);
  EXPECT_FALSE(CleanIsoCacheFor(cache, 442, 500));
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_FALSE(CleanIsoCacheFor(cache, 443, 20000));  // plenty free: the cache stays
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_TRUE(CleanIsoCacheFor(cache, 443, 500));
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.GetMemoryMB(), 1);
}

TEST(IsoCache, EstimateOfANewGrid) {
  // max(1, round(points x 60 / 2^20)), points = ppa^3 x volume.
  EXPECT_EQ(EstimateIsoSurfaceMB(0, 0, 0, 1, 1, 1, 1), 1);
  EXPECT_EQ(EstimateIsoSurfaceMB(0, 0, 0, 0, 0, 0, 3), 1);
  EXPECT_EQ(EstimateIsoSurfaceMB(0, 0, 0, 100, 100, 100, 1), 57);
  EXPECT_EQ(EstimateIsoSurfaceMB(-5, -5, -5, 5, 5, 5, 10), 57);
  // 131072 points are exactly 7.5 MB: half to even.
  EXPECT_EQ(EstimateIsoSurfaceMB(0, 0, 0, 64, 64, 32, 1), 8);
  EXPECT_EQ(EstimateIsoSurfaceMB(0, 0, 0, 128, 64, 48, 1), 22);
}

TEST(IsoCache, MemoryRules) {
  struct Row {
    TIsoMemoryRule rule;
    int64_t available;
    bool allowed;
  };
  // need 100 with 50 held
  const Row rows[] = {{TIsoMemoryRule::NewGrid, 101, true},
                      {TIsoMemoryRule::NewGrid, 100, false},
                      {TIsoMemoryRule::NewGridPlusCache, 151, true},
                      {TIsoMemoryRule::NewGridPlusCache, 150, false}};
  for (const Row& r : rows) EXPECT_EQ(IsoMemoryRuleAllows(r.rule, 100, 50, r.available), r.allowed) << r.available;
}

// ---- the contract through the helper --------------------------------------------------------

TIsoSurfaceRequest Request(double lo, double hi, int ppa) {
  TIsoSurfaceRequest r;
  r.XMin = r.YMin = r.ZMin = lo;
  r.XMax = r.YMax = r.ZMax = hi;
  r.PointsPerAng = ppa;
  r.IsoValue = 0.1;
  r.AvailableMemoryMB = [] { return int64_t(400); };
  r.Sampling.Threads = 2;
  r.Sampling.Progress = [](double) { return true; };
  return r;
}

TEST(IsoCacheHelper, BuildsOnceThenFindsWithoutEvaluating) {
  TTermProbe probe;
  TDensityViews cache;
  TIsoSurfaceRequest r = Request(-2, 2, 5);
  r.Transparency = 0.3;
  r.Visible = false;
  const TIsoSurfaceOutcome built = GetIsoSurface(cache, test::FieldJob(&probe), r);
  ASSERT_EQ(built.Result, TIsoSurfaceResult::Built);
  EXPECT_EQ(built.NeedMB, 1);
  EXPECT_FALSE(built.Cleaned);
  ASSERT_EQ(cache.Count(), 1);
  EXPECT_EQ(built.View, cache.Get(0));
  EXPECT_EQ(built.View->IsoValue(), 0.1);
  EXPECT_FALSE(built.View->GetVisible());
  EXPECT_FLOAT_EQ(built.View->GlSurface->GLColor()[3], 0.3f);
  EXPECT_GT(built.View->GlSurface->PlusTriangleCount(), 0u);
  const long long evaluations = probe.Evaluations;
  EXPECT_EQ(evaluations, 21LL * 21 * 21);

  TTermProbe second;
  const TIsoSurfaceOutcome again = GetIsoSurface(cache, test::FieldJob(&second), r);
  EXPECT_EQ(again.Result, TIsoSurfaceResult::Found);
  EXPECT_EQ(again.View, built.View);
  EXPECT_EQ(second.Evaluations, 0);
  EXPECT_EQ(second.Destroyed, 1);  // the temporary job is freed
  EXPECT_EQ(cache.Count(), 1);
}

TEST(IsoCacheHelper, RefusesForMemoryBeforeMakingAGrid) {
  TTermProbe probe;
  TDensityViews cache;
  cache.Add(ViewOf(test::FieldGrid(&probe, -1, 1, 3)));
  const int64_t held = cache.GetMemoryMB();
  TIsoSurfaceRequest r = Request(0, 100, 1);  // 57 MB
  r.AvailableMemoryMB = [] { return int64_t(57); };
  TTermProbe p2;
  const TIsoSurfaceOutcome o = GetIsoSurface(cache, test::FieldJob(&p2), r);
  EXPECT_EQ(o.Result, TIsoSurfaceResult::RefusedForMemory);
  EXPECT_EQ(o.NeedMB, 57);
  EXPECT_EQ(o.AvailableMB, 57);
  EXPECT_EQ(o.View, nullptr);
  EXPECT_EQ(p2.Evaluations, 0);
  EXPECT_EQ(p2.Destroyed, 1);
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.GetMemoryMB(), held);
}

TEST(IsoCacheHelper, MemoryRulesAtTheEdge) {
  // A cache holding 50 MB (one view of 95^3 cells, 49 MB) and a grid estimated at 100 MB.
  TTermProbe probe;
  TDensityViews cache;
  cache.Add(ViewOf(test::FieldGrid(&probe, 0, 95, 1)));
  ASSERT_EQ(cache.GetMemoryMB(), 50);
  struct Row {
    TIsoMemoryRule rule;
    int64_t available;
    bool accepted;
  };
  const Row rows[] = {{TIsoMemoryRule::NewGrid, 101, true},
                      {TIsoMemoryRule::NewGrid, 100, false},
                      {TIsoMemoryRule::NewGridPlusCache, 151, true},
                      {TIsoMemoryRule::NewGridPlusCache, 150, false}};
  for (const Row& row : rows) {
    TIsoSurfaceRequest r = Request(0, 120.5, 1);
    r.MemoryRule = row.rule;
    r.AvailableMemoryMB = [a = row.available] { return a; };
    r.Sampling.Progress = [](double) { return false; };  // an accepted grid stops at once
    TTermProbe p;
    const TIsoSurfaceOutcome o = GetIsoSurface(cache, test::FieldJob(&p), r);
    EXPECT_EQ(o.NeedMB, 100);
    EXPECT_FALSE(o.Cleaned);
    EXPECT_EQ(o.Result, row.accepted ? TIsoSurfaceResult::Cancelled : TIsoSurfaceResult::RefusedForMemory)
        << row.available;
    EXPECT_EQ(p.Destroyed, 1);
    EXPECT_EQ(cache.Count(), 1);
  }
}

TEST(IsoCacheHelper, CleansTheWholeCacheWhenTheNewGridDoesNotFit) {
  TTermProbe probe;
  TDensityViews cache;
  cache.Add(ViewOf(test::FieldGrid(&probe, 0, 100, 1)));  // 57
  cache.Add(ViewOf(test::FieldGrid(&probe, -2, 2, 4)));   // 1
  ASSERT_EQ(cache.GetMemoryMB(), 59);
  // A grid that fits in what is left: nothing is cleaned.
  TTermProbe p;
  EXPECT_FALSE(GetIsoSurface(cache, test::FieldJob(&p), Request(-1, 1, 2)).Cleaned);
  EXPECT_EQ(cache.Count(), 3);

  // 500 - 60 = 440 < 443: the whole cache goes before anything else happens.
  ASSERT_EQ(cache.GetMemoryMB(), 60);
  TIsoSurfaceRequest huge = Request(0, 0, 1);
  huge.XMax = 443.0 * 1024 * 1024 / 60;  // points = volume: exactly 443 MB
  huge.YMax = 1;
  huge.ZMax = 1;
  huge.AvailableMemoryMB = [] { return int64_t(0); };  // and then refused: nothing is sampled
  const TIsoSurfaceOutcome o = GetIsoSurface(cache, test::FieldJob(&p), huge);
  EXPECT_EQ(o.NeedMB, 443);
  EXPECT_TRUE(o.Cleaned);
  EXPECT_EQ(o.Result, TIsoSurfaceResult::RefusedForMemory);
  EXPECT_EQ(cache.Count(), 0);
}

TEST(IsoCacheHelper, CancelKeepsNothing) {
  TTermProbe probe;
  TDensityViews cache;
  cache.Add(ViewOf(test::FieldGrid(&probe, -1, 1, 3)));
  TDensityView* before = cache.Get(0);
  const int64_t held = cache.GetMemoryMB();

  int reports = 0;
  TIsoSurfaceRequest r = Request(-3, 3, 6);
  r.Sampling.Progress = [&](double) { return ++reports < 2; };  // cancel at the second report
  TTermProbe p;
  const TIsoSurfaceOutcome o = GetIsoSurface(cache, test::FieldJob(&p), r);
  EXPECT_EQ(o.Result, TIsoSurfaceResult::Cancelled);
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(o.View, nullptr);
  EXPECT_GT(p.Evaluations, 0);
  EXPECT_EQ(p.Destroyed, 1);  // the grid (with its job) is freed
  ASSERT_EQ(cache.Count(), 1);
  EXPECT_EQ(cache.Get(0), before);
  EXPECT_EQ(cache.GetMemoryMB(), held);
}

TEST(IsoCacheHelper, OutOfMemoryKeepsNothing) {
  TTermProbe probe;
  TDensityViews cache;
  {
    // While building the surfaces: the grid is freed.
    TDensityView::SetBuildProbe([](int64_t) { throw std::bad_alloc(); });
    const TIsoSurfaceOutcome o = GetIsoSurface(cache, test::FieldJob(&probe), Request(-2, 2, 3));
    TDensityView::SetBuildProbe(nullptr);
    EXPECT_EQ(o.Result, TIsoSurfaceResult::OutOfMemory);
    EXPECT_GT(probe.Evaluations, 0);
    EXPECT_EQ(probe.Destroyed, 1);
    EXPECT_EQ(cache.Count(), 0);
  }
  {
    // While allocating the lattice.
    TTermProbe p;
    TGrid3D::SetAllocationProbe([](size_t) { throw EOutOfMemory(); });
    const TIsoSurfaceOutcome o = GetIsoSurface(cache, test::FieldJob(&p), Request(-2, 2, 3));
    TGrid3D::SetAllocationProbe(nullptr);
    EXPECT_EQ(o.Result, TIsoSurfaceResult::OutOfMemory);
    EXPECT_EQ(p.Evaluations, 0);
    EXPECT_EQ(p.Destroyed, 1);
    EXPECT_EQ(cache.Count(), 0);
  }
}

TEST(IsoCacheHelper, BadRequestsLeaveTheCacheAlone) {
  TTermProbe probe;
  TDensityViews cache;
  cache.Add(ViewOf(test::FieldGrid(&probe, -1, 1, 3)));
  TIsoSurfaceRequest r = Request(2, -2, 4);  // upper below lower
  EXPECT_THROW(GetIsoSurface(cache, test::FieldJob(&probe), r), EArgumentError);
  r = Request(-2, 2, 0);
  EXPECT_THROW(GetIsoSurface(cache, test::FieldJob(&probe), r), EArgumentError);
  r = Request(-2, 2, 4);
  r.XMax = std::nan("");
  EXPECT_THROW(GetIsoSurface(cache, test::FieldJob(&probe), r), EArgumentError);
  EXPECT_THROW(GetIsoSurface(cache, nullptr, Request(-2, 2, 4)), EArgumentError);
  EXPECT_EQ(cache.Count(), 1);
}

// ---- windows that keep cached views ---------------------------------------------------------

// A window as the NTO page keeps views: a list of its own and a scene.
class TWindow : public IViewsListener {
 public:
  explicit TWindow(TDensityViews* cache) : cache_(cache) { cache_->AddListener(this); }
  ~TWindow() override {
    if (cache_) cache_->RemoveListener(this);
  }
  void DensityViewsFreeing(TDensityViews& cache) override {
    ++Calls;
    AliveViewsWhenTold = cache.Count();
    Views.Clear();
    Scene.ClearSceneObjects();
    Scene.RefreshScene();
  }
  void DensityViewsDestroyed(TDensityViews& cache) override {
    ++DestroyedCalls;
    if (&cache != cache_) return;
    cache_->RemoveListener(this);
    cache_ = nullptr;
  }
  TDensityViews* cache_;
  TBasicViews Views{false};
  TRecordingScene Scene;
  int Calls = 0;
  int AliveViewsWhenTold = -1;
  int DestroyedCalls = 0;
};

TEST(IsoCacheListeners, CleanTellsTheWindowsBeforeAnyViewIsFreed) {
  TDensityViews cache;
  TTermProbe a, b;
  TWindow window(&cache);
  bool freedBeforeTold = false;
  a.OnDestroy = [&] { freedBeforeTold |= window.Calls == 0; };
  b.OnDestroy = [&] { freedBeforeTold |= window.Calls == 0; };
  TDensityView* va = cache.Get(cache.Add(ViewOf(test::FieldGrid(&a, -2, 2, 4))));
  TDensityView* vb = cache.Get(cache.Add(ViewOf(test::FieldGrid(&b, -2, 2, 5))));
  window.Views.AddObj(va);
  window.Views.AddObj(vb);
  window.Views.DoLoadToScene(window.Scene);
  ASSERT_EQ(window.Scene.Objects.size(), 2u);

  cache.Clean();
  EXPECT_EQ(window.Calls, 1);
  EXPECT_EQ(window.AliveViewsWhenTold, 2);
  EXPECT_FALSE(freedBeforeTold);
  EXPECT_EQ(a.Destroyed, 1);
  EXPECT_EQ(b.Destroyed, 1);
  EXPECT_EQ(window.Views.Count(), 0);
  EXPECT_TRUE(window.Scene.Objects.empty());
  EXPECT_EQ(window.Scene.Refreshes, 1);
  EXPECT_EQ(window.Scene.Paint(), 0);  // touches no freed memory (ASan)
  EXPECT_EQ(cache.GetMemoryMB(), 1);

  // An empty cache tells nobody.
  cache.Clean();
  EXPECT_EQ(window.Calls, 1);
}

TEST(IsoCacheListeners, TheCachesEndTellsAndUnregisteredWindowsAreLeftAlone) {
  TTermProbe probe;
  auto cache = std::make_unique<TDensityViews>();
  delete new TWindow(cache.get());  // registers, then unregisters
  EXPECT_EQ(cache->ListenerCount(), 0);
  TWindow window(cache.get());
  cache->AddListener(&window);  // once only
  EXPECT_EQ(cache->ListenerCount(), 1);
  window.Views.AddObj(cache->Get(cache->Add(ViewOf(test::FieldGrid(&probe, -1, 1, 3)))));
  window.Views.DoLoadToScene(window.Scene);
  // The document goes: its cache tells the window before freeing the views.
  cache.reset();
  // ... and then that it is gone, so a window that outlives the document keeps no pointer to it.
  EXPECT_EQ(window.DestroyedCalls, 1);
  EXPECT_EQ(window.cache_, nullptr);
  EXPECT_EQ(window.Calls, 1);
  EXPECT_EQ(window.AliveViewsWhenTold, 1);
  EXPECT_TRUE(window.Scene.Objects.empty());
  EXPECT_EQ(probe.Destroyed, 1);
}

}  // namespace
}  // namespace zt
