// Density grids: lattice geometry, memory estimates, sampled values and normals, progress and
// cancel with any number of threads, the orbital grids of one sweep, and failures.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/progress.h"
#include "densjob_test_util.h"
#include "density3d/cubedata.h"
#include "density3d/densjob.h"

namespace zt {
namespace {

using namespace djtest;

// Ångström per bohr: the grid stores positions in Å, and the checks below divide by this to get
// the bohr coordinates at which the job is evaluated.
constexpr double kBohr = 0.529177210818;

// A progress receiver that records the fractions and answers false at report `cancelAt`
// (1-based; 0 never).
struct TRecorder {
  // One entry per progress report, in the order the reports were made, so tests can compare the
  // whole sequence.
  std::vector<double> fractions;
  int cancelAt = 0;
  TGridSampling Sampling(int threads) {
    TGridSampling s;
    s.Threads = threads;
    // The lambda captures this, so the recorder must outlive the construction that reports into
    // it.
    s.Progress = [this](double f) {
      fractions.push_back(f);
      // With cancelAt = 5, reports 1 to 4 see a size below 5 and answer true; the fifth sees 5 and
      // answers false. Exactly cancelAt reports are recorded before the cancel.
      return cancelAt == 0 || static_cast<int>(fractions.size()) < cancelAt;
    };
    return s;
  }
};

// A job with a single kind-0 term on the restricted calculation, scaled by factor.
std::unique_ptr<TDensJob> RhoJob(TDoc& d, double factor = 1.0) {
  auto job = std::make_unique<TDensJob>(d.workMo.get());
  job->AddTerm(Term(d.workMo.get(), 0, d.rhf, factor));
  return job;
}

// A mixed job: density, minus a squared pair of orbitals, plus a signed orbital.
std::unique_ptr<TDensJob> MixedJob(TDoc& d) {
  // Starts from the density job and adds two more terms, so three terms are summed at each point.
  auto job = RhoJob(d);
  auto t = Term(d.workMo.get(), 2, d.alpha, -0.5, true);
  t->ParentMOs->Add(d.alpha->AlphaOrbitals()->Get(3));
  t->ParentMOs->Add(d.alpha->BetaOrbitals()->Get(2));
  job->AddTerm(std::move(t));
  auto o = Term(d.workMo.get(), 2, d.rhf, 2.0, false);
  o->ParentMOs->Add(d.rhf->AlphaOrbitals()->Get(4));
  job->AddTerm(std::move(o));
  return job;
}

// Byte comparison, not float comparison: two grids match only if every value, normal and position
// is bit-identical.
bool SameBytes(const TGrid3D& a, const TGrid3D& b) {
  return a.Count() == b.Count() && std::memcmp(a.Points(), b.Points(), a.Count() * sizeof(TGridPoint)) == 0;
}

bool AllNormalsZero(const TGrid3D& g) {
  for (size_t p = 0; p < g.Count(); ++p)
    if (g.Points()[p].Normal != std::array<float, 3>{0, 0, 0}) return false;
  return true;
}

// ---- geometry and estimates -------------------------------------------------------------------

TEST(CubeData, LatticeTable) {
  TDoc d = TDoc::Standard();
  {
    // From -1 to 1 at 3 points per unit is 6 intervals per axis. The lattice holds 7 points per
    // axis (343), while GetPointsCount reports intervals cubed (216).
    TCubeData g(RhoJob(d), -1, -1, -1, 1, 1, 1, 3);
    const TCubeDataCointainer& c = *g.CubeDataCointainer();
    EXPECT_EQ(c.nX, 6);
    EXPECT_EQ(c.nY, 6);
    EXPECT_EQ(c.nZ, 6);
    EXPECT_EQ(g.GetGrid().Count(), 343u);
    EXPECT_EQ(c.GridStep, 3);
    EXPECT_EQ(TCubeData::GetPointsCount(-1, -1, -1, 1, 1, 1, 3), 216);
    EXPECT_TRUE(g.IsComplete());
    EXPECT_TRUE(c.IsEqualTo1(-1, -1, -1, 1, 1, 1, 3));
    // IsEqualTo1 accepts a corner off by 5e-13 but rejects one off by 2e-12, and it rejects any
    // other points-per-unit value.
    EXPECT_TRUE(c.IsEqualTo1(-1 + 5e-13, -1, -1, 1, 1, 1, 3));
    EXPECT_FALSE(c.IsEqualTo1(-1 + 2e-12, -1, -1, 1, 1, 1, 3));
    EXPECT_FALSE(c.IsEqualTo1(-1, -1, -1, 1, 1, 1, 4));
  }
  {
    TCubeData g(RhoJob(d), 0, 0, 0, 2.1, 0.5, 0.5, 3);
    const TCubeDataCointainer& c = *g.CubeDataCointainer();
    // 2.1 × 3 = 6.3 intervals is taken up to 7, and 0.5 × 3 = 1.5 up to 2, so the lattice covers
    // the whole box.
    EXPECT_EQ(c.nX, 7);
    EXPECT_EQ(c.nY, 2);
    const float h = static_cast<float>(1.0 / 3);
    EXPECT_EQ(g.GetGrid().At(7, 0, 0).P[0], static_cast<float>(0 + 7.0 * h));
    // The last x point is 7/3 ≈ 2.3333, which lies 0.2333 beyond the box's upper edge of 2.1.
    EXPECT_NEAR(g.GetGrid().At(7, 0, 0).P[0] - 2.1, 0.2333, 1e-4);
    // Every coordinate from its integer index, never an accumulated sum.
    for (int i = 0; i <= 7; ++i) EXPECT_EQ(g.GetGrid().At(i, 1, 2).P[0], static_cast<float>(i * static_cast<double>(h)));
  }
  // Tiny and empty boxes still report 1 MB.
  EXPECT_EQ(TCubeData::GetMemoryMB(0, 0, 0, 0.1, 0.1, 0.1, 3), 1);
  EXPECT_EQ(TCubeData::GetMemoryMB(0, 0, 0, 0, 0, 0, 3), 1);
  // 20 Å at 10 points per Å gives 200 intervals per axis, and 200³ = 8,000,000.
  EXPECT_EQ(TCubeData::GetPointsCount(0, 0, 0, 20, 20, 20, 10), 8000000);
  EXPECT_EQ(TCubeData::GetMemoryMB(0, 0, 0, 20, 20, 20, 10), 214);
  {
    TRecorder stop;
    stop.cancelAt = 1;  // only the box is needed here
    // The job has no terms, and the recorder cancels at the first report, so the 200³ lattice is
    // never sampled. The grid exists only for its allocation check.
    TCubeData big(std::make_unique<TDensJob>(d.workMo.get()), 0, 0, 0, 20, 20, 20, 10, false, stop.Sampling(2));
    EXPECT_FALSE(big.IsComplete());
    // A limit equal to the 214 MB estimate is refused; one MB more is accepted.
    EXPECT_FALSE(big.IsCanBeAllocated(214));
    EXPECT_TRUE(big.IsCanBeAllocated(215));
  }
}

// ---- values and normals -----------------------------------------------------------------------

TEST(CubeData, ValuesAndNormals) {
  TDoc d = TDoc::Standard();
  auto job = MixedJob(d);
  const TDensJob* raw = job.get();
  // Three worker threads and an empty progress callback.
  TCubeData g(std::move(job), -1.2, -0.9, -1.0, 0.9, 1.1, 0.8, 4, false, TGridSampling{3, {}});
  ASSERT_TRUE(g.IsComplete());
  EXPECT_EQ(g.ParentDensJob(), raw);
  const TGrid3D& L = g.GetGrid();
  const TCubeDataCointainer& c = *g.CubeDataCointainer();
  const float h = static_cast<float>(1.0 / 4);
  for (int i = 0; i <= c.nX; ++i)
    for (int j = 0; j <= c.nY; ++j)
      for (int k = 0; k <= c.nZ; ++k) {
        const TGridPoint& p = L.At(i, j, k);
        // Each position is the box corner plus index times the float step h, widened to double and
        // then rounded to float. An exact ASSERT_EQ therefore holds.
        ASSERT_EQ(p.P[0], static_cast<float>(-1.2 + i * static_cast<double>(h)));
        ASSERT_EQ(p.P[1], static_cast<float>(-0.9 + j * static_cast<double>(h)));
        ASSERT_EQ(p.P[2], static_cast<float>(-1.0 + k * static_cast<double>(h)));
        const bool face = i == 0 || j == 0 || k == 0 || i == c.nX || j == c.nY || k == c.nZ;
        // Points on any face of the lattice have no neighbour on one side and keep a zero normal.
        if (face) {
          ASSERT_EQ(p.Normal, (std::array<float, 3>{0, 0, 0}));
        } else {
          // Interior normals are the unscaled central difference, previous minus next. Nothing is
          // divided by the spacing or normalised, and the normal points toward falling values.
          ASSERT_EQ(p.Normal[0], L.At(i - 1, j, k).Value - L.At(i + 1, j, k).Value);
          ASSERT_EQ(p.Normal[1], L.At(i, j - 1, k).Value - L.At(i, j + 1, k).Value);
          ASSERT_EQ(p.Normal[2], L.At(i, j, k - 1).Value - L.At(i, j, k + 1).Value);
        }
      }
  // Values: the job at the stored Single position in bohr.
  for (int i = 0; i <= c.nX; i += 3)
    for (int j = 0; j <= c.nY; j += 2)
      for (int k = 0; k <= c.nZ; ++k) {
        const TGridPoint& p = L.At(i, j, k);
        const double v = raw->CalcDensInPoint(TCoords{p.P[0] / kBohr, p.P[1] / kBohr, p.P[2] / kBohr});
        EXPECT_NEAR(p.Value, v, 1e-6 * (1 + std::fabs(v)));
      }
}

TEST(CubeData, LatticeDoesNotDependOnThreads) {
  TDoc d = TDoc::Standard();
  // One thread is the reference; grids made with 2, 4 and 7 threads must match it byte for byte.
  TCubeData one(MixedJob(d), -1, -1.5, -1, 1.3, 1, 1.2, 5, false, TGridSampling{1, {}});
  for (int threads : {2, 4, 7}) {
    TCubeData many(MixedJob(d), -1, -1.5, -1, 1.3, 1, 1.2, 5, false, TGridSampling{threads, {}});
    EXPECT_TRUE(SameBytes(one.GetGrid(), many.GetGrid())) << threads << " threads";
  }
}

TEST(CubeData, ARaisingTermGivesZeroThereAndSamplingGoesOn) {
  TDoc d = TDoc::Standard();
  auto job = RhoJob(d);
  auto raising = std::make_unique<TRaisingTerm>(d.workMo.get());
  // Where x ≤ 0 the expected value adds the factor 3. Where x > 0 it adds nothing, yet every point
  // is filled and the grid completes.
  raising->Factor = 3.0;
  job->AddTerm(std::move(raising));
  const TDensJob* raw = job.get();
  TCubeData g(std::move(job), -1, -1, -1, 1, 1, 1, 3, false, TGridSampling{2, {}});
  ASSERT_TRUE(g.IsComplete());
  for (size_t p = 0; p < g.GetGrid().Count(); ++p) {
    const TGridPoint& q = g.GetGrid().Points()[p];
    const double rho = raw->DensObjs()->Get(0)->CalcDensInPoint(TCoords{q.P[0] / kBohr, q.P[1] / kBohr, q.P[2] / kBohr});
    const double expected = rho + (q.P[0] > 0 ? 0.0 : 3.0);
    ASSERT_NEAR(q.Value, expected, 1e-6 * (1 + expected));
  }
}

// ---- progress and cancel ----------------------------------------------------------------------

TEST(CubeData, ProgressSequenceIsTheSameForEveryThreadCount) {
  TDoc d = TDoc::Standard();
  std::vector<double> expected;
  // Seven x indices (0 to 6), each reported three times as i/6: 21 reports in all.
  for (int i = 0; i <= 6; ++i)
    for (int r = 0; r < 3; ++r) expected.push_back(i / 6.0);
  // The sequence is identical for 1 and 4 threads, so reports are ordered independently of how
  // work is split.
  for (int threads : {1, 4}) {
    TRecorder rec;
    TCubeData g(RhoJob(d), -1, -1, -1, 1, 1, 1, 3, false, rec.Sampling(threads));
    EXPECT_TRUE(g.IsComplete());
    EXPECT_EQ(rec.fractions, expected) << threads << " threads";
  }
  // A zero-width box: every report is 1.
  TRecorder flat;
  // Zero width in x gives nX = 0. The reports are all 1 rather than 0/0.
  TCubeData g(RhoJob(d), 0.5, -1, -1, 0.5, 1, 1, 3, false, flat.Sampling(4));
  EXPECT_EQ(g.CubeDataCointainer()->nX, 0);
  EXPECT_EQ(flat.fractions, std::vector<double>(3, 1.0));
  EXPECT_TRUE(g.IsComplete());
}

TEST(CubeData, CancelReturnsAnIncompleteGrid) {
  TDoc d = TDoc::Standard();
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    TRecorder rec;
    // The fifth report is the second of the three for i = 1.
    rec.cancelAt = 5;
    TCubeData g(RhoJob(d), -1, -1, -1, 1, 1, 1, 3, false, rec.Sampling(threads));
    EXPECT_EQ(rec.fractions.size(), 5u);
    EXPECT_FALSE(g.IsComplete());
    // Normals are computed only after a complete sweep, so a cancelled grid keeps all of them at
    // zero.
    EXPECT_TRUE(AllNormalsZero(g.GetGrid()));
    // Rows up to the one of the fifth report (i = 1, j = 3) are filled.
    EXPECT_NE(g.GetGrid().At(1, 3, 2).Value, 0.0f);
    // No worker writes after the return.
    const std::vector<TGridPoint> snapshot(g.GetGrid().Points(), g.GetGrid().Points() + g.GetGrid().Count());
    // If a worker were still running, the grid would change during this pause. Workers have
    // finished before the constructor returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(std::memcmp(snapshot.data(), g.GetGrid().Points(), snapshot.size() * sizeof(TGridPoint)), 0);
  }
}

// Through the progress protocol itself: a cancel pressed before the first report.
TEST(CubeData, CancelThroughTheProgressProtocol) {
  TDoc d = TDoc::Standard();
  // The shared cancel flag persists until ResetProgress. It must be cleared here and again after
  // the cancelled grid, or the next grid would also stop.
  ResetProgress();
  CancelProgress();
  TCubeData g(RhoJob(d), -1, -1, -1, 1, 1, 1, 3, false, TGridSampling{2, {}});
  EXPECT_TRUE(IsProgressCancelled());
  EXPECT_FALSE(g.IsComplete());
  ResetProgress();
  TCubeData again(RhoJob(d), -1, -1, -1, 1, 1, 1, 3);
  EXPECT_TRUE(again.IsComplete());
}

// ---- failures ---------------------------------------------------------------------------------

std::unique_ptr<TDensJob> FlaggedJob(TDoc& d, bool* freed) {
  // freed turns true once the job's terms are released. The failure tests use it to show the job
  // handed in is freed even when construction throws.
  auto job = RhoJob(d);
  job->AddTerm(std::make_unique<TRaisingTerm>(d.workMo.get(), freed));
  return job;
}

TEST(CubeData, BadBoxesAreArgumentErrors) {
  TDoc d = TDoc::Standard();
  // NaN, infinite and inverted bounds, and zero or negative points per unit, are each rejected. A
  // zero-width box is accepted elsewhere in this file.
  const double nan = std::nan(""), inf = INFINITY;
  struct TBox {
    double b[6];
    int ppa;
  };
  for (const TBox& box : {TBox{{0, 0, 0, 1, 1, 1}, 0}, TBox{{0, 0, 0, 1, 1, 1}, -3}, TBox{{nan, 0, 0, 1, 1, 1}, 3},
                          TBox{{0, 0, 0, 1, inf, 1}, 3}, TBox{{0, 0, -inf, 1, 1, 1}, 3}, TBox{{0, 0, 0, 1, 1, -0.1}, 3},
                          TBox{{2, 0, 0, 1, 1, 1}, 3}}) {
    bool freed = false;
    EXPECT_THROW(TCubeData(FlaggedJob(d, &freed), box.b[0], box.b[1], box.b[2], box.b[3], box.b[4], box.b[5], box.ppa),
                 EArgumentError);
    // The constructor takes ownership of the job even when it throws on its arguments.
    EXPECT_TRUE(freed);
    TDensObj term(d.workMo.get());
    term.KindOfDens = 2;
    term.ParentMoUnit = d.rhf;
    term.ParentMOs->Add(d.rhf->AlphaOrbitals()->Get(0));
    EXPECT_THROW(TCubeDatas::CreateForMosJob(term, box.b[0], box.b[1], box.b[2], box.b[3], box.b[4], box.b[5], box.ppa),
                 EArgumentError);
  }
}

TEST(CubeData, OutOfMemoryFreesEverythingAndRaisesAgain) {
  TDoc d = TDoc::Standard();
  {
    bool freed = false;
    // The probe runs at each lattice allocation. Throwing bad_alloc there must surface as
    // EOutOfMemory. The probe is cleared right after so later tests allocate normally.
    TGrid3D::SetAllocationProbe([](size_t) { throw std::bad_alloc(); });
    EXPECT_THROW(TCubeData(FlaggedJob(d, &freed), -1, -1, -1, 1, 1, 1, 3), EOutOfMemory);
    TGrid3D::SetAllocationProbe(nullptr);
    EXPECT_TRUE(freed);
  }
  {
    // More points than can be addressed.
    bool freed = false;
    try {
      // 1e6 Å at 2000 points per Å is 2e9 intervals per axis. The cube of that exceeds what a
      // size_t can count, so construction fails before allocating.
      TCubeData(FlaggedJob(d, &freed), 0, 0, 0, 1e6, 1e6, 1e6, 2000);
      ADD_FAILURE() << "no error";
    } catch (const EOutOfMemory& e) {
      EXPECT_STREQ(e.what(), "Out of memory");
    }
    EXPECT_TRUE(freed);
  }
}

// ---- the orbital grids of one sweep -----------------------------------------------------------

std::unique_ptr<TDensObj> OrbitalsTerm(TDoc& d, int count) {
  auto t = Term(d.workMo.get(), 2, d.alpha, 0.25, true);  // factor and square are not applied
  // Even m takes alpha orbital m and odd m takes beta orbital m, so the list mixes both spins.
  for (int m = 0; m < count; ++m)
    t->ParentMOs->Add(m % 2 ? d.alpha->BetaOrbitals()->Get(m) : d.alpha->AlphaOrbitals()->Get(m));
  return t;
}

TEST(CubeDatas, EachGridEqualsItsOwnOneOrbitalGrid) {
  TDoc d = TDoc::Standard();
  auto term = OrbitalsTerm(d, 5);
  TRecorder rec;
  auto grids = TCubeDatas::CreateForMosJob(*term, -1, -1, -1, 1, 1, 1, 3, rec.Sampling(3));
  ASSERT_EQ(grids->Count(), 5);
  // Five grids from one sweep produce 21 reports, the same count as one single grid.
  EXPECT_EQ(rec.fractions.size(), 21u);
  for (int m = 0; m < 5; ++m) {
    TCubeData* g = grids->Get(m);
    EXPECT_TRUE(g->IsComplete());
    const TDensObj* own = g->ParentDensJob()->DensObjs()->Get(0);
    EXPECT_EQ(own->KindOfDens, 2);
    // Each grid gets its own one-orbital job with factor 1 and no squaring, whatever the source
    // term holds.
    EXPECT_EQ(own->Factor, 1.0);
    EXPECT_FALSE(own->SquareOrbs);
    ASSERT_EQ(own->ParentMOs->Count(), 1);
    EXPECT_EQ(own->ParentMOs->Get(0), term->ParentMOs->Get(m));
    // A separate single-threaded grid of the same orbital must be bit-identical to the one from
    // the sweep.
    TCubeData single(TDensJob::CreateMoJob(d.workMo.get(), d.alpha, term->ParentMOs->Get(m)), -1, -1, -1, 1, 1, 1, 3,
                     false, TGridSampling{1, {}});
    EXPECT_TRUE(SameBytes(single.GetGrid(), g->GetGrid())) << "orbital " << m;
  }
  // Extract removes the grid from the list and hands it to the caller; the list shrinks by one.
  auto extracted = grids->Extract(0);
  EXPECT_EQ(grids->Count(), 4);
  EXPECT_TRUE(extracted->IsComplete());
}

TEST(CubeDatas, CancelRefusalAndErrors) {
  TDoc d = TDoc::Standard();
  auto term = OrbitalsTerm(d, 3);
  {
    TRecorder rec;
    rec.cancelAt = 5;
    auto grids = TCubeDatas::CreateForMosJob(*term, -1, -1, -1, 1, 1, 1, 3, rec.Sampling(4));
    // Unlike a single TCubeData, which keeps its incomplete grid, a cancelled sweep returns no
    // grids at all.
    EXPECT_EQ(grids->Count(), 0);
    EXPECT_EQ(rec.fractions.size(), 5u);
  }
  {
    // A grid beyond the memory the machine has (150 Å at 30 points per Å: terabytes) is refused
    // before its lattice is made.  Grids are checked against the machine's free memory, not a
    // fixed 500 MB: a 30 Å box at 10 points per Å (some 750 MB) is an ordinary grid.
    int allocations = 0;
    TGrid3D::SetAllocationProbe([&](size_t) { ++allocations; });
    try {
      // 150 × 30 = 4500 intervals per axis. The request is refused with an empty message before
      // any lattice is allocated, which the zero allocation count confirms.
      TCubeDatas::CreateForMosJob(*term, 0, 0, 0, 150, 150, 150, 30);
      ADD_FAILURE() << "no error";
    } catch (const EOutOfMemory& e) {
      EXPECT_STREQ(e.what(), "");
    }
    TGrid3D::SetAllocationProbe(nullptr);
    EXPECT_EQ(allocations, 0);
  }
  {
    // The allocator runs out at the second grid: the first is freed, the error raised again.
    int allocations = 0;
    TGrid3D::SetAllocationProbe([&](size_t) {
      if (++allocations == 2) throw std::bad_alloc();
    });
    EXPECT_THROW(TCubeDatas::CreateForMosJob(*term, -1, -1, -1, 1, 1, 1, 3), EOutOfMemory);
    TGrid3D::SetAllocationProbe(nullptr);
    // The failure at the second allocation stops the sweep, and no third allocation is tried.
    EXPECT_EQ(allocations, 2);
  }
  auto density = Term(d.workMo.get(), 0, d.rhf);
  // A kind-0 term is not an orbital term and is rejected. A kind-2 term with no orbitals yields an
  // empty list rather than an error.
  EXPECT_THROW(TCubeDatas::CreateForMosJob(*density, -1, -1, -1, 1, 1, 1, 3), EArgumentError);
  auto none = Term(d.workMo.get(), 2, d.rhf);
  EXPECT_EQ(TCubeDatas::CreateForMosJob(*none, -1, -1, -1, 1, 1, 1, 3)->Count(), 0);
}

}  // namespace
}  // namespace zt
