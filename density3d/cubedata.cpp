#include "density3d/cubedata.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "core/format.h"
#include "core/freememory.h"
#include "core/progress.h"
#include "core/units.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/pointvalues.h"

namespace zt {

static_assert(sizeof(TGridPoint) == 28, "a lattice point is seven Singles");

namespace {


std::function<void(size_t)>& AllocationProbe() {
  static std::function<void(size_t)> probe;
  return probe;
}

std::atomic<int>& ThreadSetting() {
  static std::atomic<int> threads{0};
  return threads;
}

int HardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

void CheckBox(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax, int ppa) {
  if (ppa < 1) throw EArgumentError("The grid needs at least one point per Angstrom");
  const double lo[3] = {xMin, yMin, zMin}, hi[3] = {xMax, yMax, zMax};
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(lo[a]) || !std::isfinite(hi[a])) throw EArgumentError("The grid box has a bound that is not a number");
    if (hi[a] < lo[a]) throw EArgumentError("The grid box has an upper bound below its lower bound");
  }
}

// Ceil((hi - lo) ppa); a count of steps that no lattice can hold is a lack of memory.
int32_t Steps(double lo, double hi, int ppa) {
  const double s = std::ceil((hi - lo) * static_cast<double>(ppa));
  if (!(s >= 0) || s > static_cast<double>(INT_MAX - 1)) throw EOutOfMemory();
  return static_cast<int32_t>(s);
}

// Single(lo + i h) for i = 0..steps, each from its integer index.
std::vector<float> Axis(double lo, int steps, float h) {
  std::vector<float> c(static_cast<size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) c[static_cast<size_t>(i)] = static_cast<float>(lo + static_cast<double>(i) * h);
  return c;
}

int ThreadsFor(const TGridSampling& sampling) {
  return sampling.Threads > 0 ? sampling.Threads : TCubeData::SamplingThreads();
}

bool Report(const TGridSampling& sampling, double fraction) {
  return sampling.Progress ? sampling.Progress(fraction) : SetProgress(fraction);
}

// A worker evaluates `count` consecutive rows from row `first` (row r is (i, j) with
// r = i (nY + 1) + j) into the lattice(s).  Each thread makes its own, with its own buffers.
using TRowWorker = std::function<void(int64_t first, int count)>;

// Rows handed to a worker at a time: a run of consecutive rows of at least ~256 points, so that
// the evaluator works on full batches of points; it depends on the lattice only, never on the
// thread count.
int RowsPerTask(int pointsPerRow) { return std::clamp(256 / std::max(pointsPerRow, 1), 1, 16); }

// Evaluates every row (i, j), i = 0..nX, j = 0..nY, handing runs of rows out in row order to
// `threads` workers, and reports i / nX after each row of the completed prefix with j a multiple
// of 3.  False when a report answered false: no further row was handed out, the rows in flight
// were finished.  Every worker has ended when this returns or raises.
bool SweepRows(int nX, int nY, int nZ, int threads, const std::function<TRowWorker()>& makeWorker,
               const TGridSampling& sampling) {
  const int64_t rowsPerI = static_cast<int64_t>(nY) + 1;
  const int64_t rows = (static_cast<int64_t>(nX) + 1) * rowsPerI;
  const int perTask = RowsPerTask(nZ + 1);
  const int64_t tasks = (rows + perTask - 1) / perTask;
  auto fraction = [nX](int64_t i) { return nX == 0 ? 1.0 : static_cast<double>(i) / static_cast<double>(nX); };
  auto taskSize = [&](int64_t t) { return static_cast<int>(std::min<int64_t>(perTask, rows - t * perTask)); };
  if (threads > tasks) threads = static_cast<int>(tasks);
  if (threads <= 1) {
    TRowWorker work = makeWorker();
    for (int64_t t = 0; t < tasks; ++t) {
      work(t * perTask, taskSize(t));
      for (int64_t r = t * perTask; r < t * perTask + taskSize(t); ++r) {
        const int64_t i = r / rowsPerI, j = r % rowsPerI;
        if (j % 3 == 0 && !Report(sampling, fraction(i))) return false;
      }
    }
    return true;
  }

  // One flag per run of rows.
  std::unique_ptr<std::atomic<uint8_t>[]> done(new std::atomic<uint8_t>[static_cast<size_t>(tasks)]);
  for (int64_t t = 0; t < tasks; ++t) done[static_cast<size_t>(t)].store(0, std::memory_order_relaxed);
  std::atomic<int64_t> next{0};
  std::atomic<int64_t> awaited{-1};  // the run the calling thread sleeps on; -1 none
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable cv;
  std::exception_ptr error;

  // A worker wakes the calling thread only for the run it sleeps on (sequentially consistent
  // store-then-load on both sides: either the sleeper sees the row done or the worker sees it
  // awaited), so the calling thread does not take processor time from the workers row by row.
  auto body = [&]() {
    try {
      TRowWorker work = makeWorker();
      for (;;) {
        if (stop.load()) break;
        const int64_t t = next.fetch_add(1);
        if (t >= tasks) break;
        work(t * perTask, taskSize(t));
        done[static_cast<size_t>(t)].store(1);
        if (awaited.load() == t) {
          { std::lock_guard<std::mutex> lk(m); }
          cv.notify_one();
        }
      }
    } catch (...) {
      {
        std::lock_guard<std::mutex> lk(m);
        if (!error) error = std::current_exception();
      }
      stop.store(true);
      cv.notify_one();
    }
  };

  std::vector<std::thread> pool;
  // Stops and joins the workers on every way out, errors of the reports included.
  struct TJoiner {
    std::vector<std::thread>& pool;
    std::atomic<bool>& stop;
    ~TJoiner() {
      stop.store(true);
      for (auto& t : pool)
        if (t.joinable()) t.join();
    }
  } joiner{pool, stop};
  pool.reserve(static_cast<size_t>(threads));
  for (int t = 0; t < threads; ++t) pool.emplace_back(body);

  // Waits until the runs [0, upTo] are all done; false on a worker's error.
  int64_t prefix = 0;  // runs [0, prefix) are known to be done
  auto waitPrefix = [&](int64_t upTo) {
    while (prefix <= upTo) {
      if (done[static_cast<size_t>(prefix)].load()) {
        ++prefix;
        continue;
      }
      std::unique_lock<std::mutex> lk(m);
      if (error) return false;
      awaited.store(prefix);
      cv.wait(lk, [&] { return done[static_cast<size_t>(prefix)].load() != 0 || error; });
      awaited.store(-1);
      if (error) return false;
    }
    return true;
  };

  bool completed = true, failed = false;
  for (int64_t i = 0; i <= nX && completed && !failed; ++i)
    for (int64_t j = 0; j < rowsPerI; j += 3) {
      if (!waitPrefix((i * rowsPerI + j) / perTask)) {
        failed = true;
        break;
      }
      if (!Report(sampling, fraction(i))) {
        completed = false;
        break;
      }
    }
  // The rows after the last report.
  if (completed && !failed) waitPrefix(tasks - 1);
  stop.store(true);
  for (auto& t : pool)
    if (t.joinable()) t.join();
  {
    std::lock_guard<std::mutex> lk(m);
    if (error) std::rethrow_exception(error);
  }
  return completed;
}

// Normal = (V[i-1] - V[i+1], V[j-1] - V[j+1], V[k-1] - V[k+1]) at every interior point.
void GradientPass(TGrid3D& g, int threads) {
  const int nx = g.PointsX(), ny = g.PointsY(), nz = g.PointsZ();
  if (nx < 3 || ny < 3 || nz < 3) return;
  auto slab = [&g, ny, nz](int i) {
    for (int j = 1; j < ny - 1; ++j)
      for (int k = 1; k < nz - 1; ++k) {
        TGridPoint& p = g.At(i, j, k);
        p.Normal = {g.At(i - 1, j, k).Value - g.At(i + 1, j, k).Value, g.At(i, j - 1, k).Value - g.At(i, j + 1, k).Value,
                    g.At(i, j, k - 1).Value - g.At(i, j, k + 1).Value};
      }
  };
  threads = std::max(1, std::min(threads, nx - 2));
  if (threads == 1) {
    for (int i = 1; i < nx - 1; ++i) slab(i);
    return;
  }
  std::atomic<int> next{1};
  auto body = [&]() {
    for (int i = next.fetch_add(1); i < nx - 1; i = next.fetch_add(1)) slab(i);
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads - 1));
  try {
    for (int t = 1; t < threads; ++t) pool.emplace_back(body);
  } catch (...) {
    // Fewer threads than asked: the ones running and this one share the slabs.
  }
  body();
  for (auto& t : pool) t.join();
}

}  // namespace

// ---- TGrid3D ----------------------------------------------------------------------------------

TGrid3D::~TGrid3D() { Free(); }

void TGrid3D::SetAllocationProbe(std::function<void(size_t)> probe) { AllocationProbe() = std::move(probe); }

void TGrid3D::Allocate(int pointsX, int pointsY, int pointsZ) {
  Free();
  if (pointsX <= 0 || pointsY <= 0 || pointsZ <= 0) throw EOutOfMemory();
  // The byte count must be addressable: (pointsX pointsY pointsZ) 28 <= PTRDIFF_MAX.
  const unsigned __int128 count =
      static_cast<unsigned __int128>(pointsX) * static_cast<unsigned>(pointsY) * static_cast<unsigned>(pointsZ);
  const unsigned __int128 bytes = count * sizeof(TGridPoint);
  if (bytes > static_cast<unsigned __int128>(PTRDIFF_MAX)) throw EOutOfMemory();
  if (AllocationProbe()) AllocationProbe()(static_cast<size_t>(bytes));
  // calloc: the block arrives zeroed (untouched pages cost nothing until they are written).
  void* p = std::calloc(static_cast<size_t>(count), sizeof(TGridPoint));
  if (!p) throw EOutOfMemory();
  points_ = static_cast<TGridPoint*>(p);
  nx_ = pointsX;
  ny_ = pointsY;
  nz_ = pointsZ;
}

void TGrid3D::Free() {
  std::free(points_);
  points_ = nullptr;
  nx_ = ny_ = nz_ = 0;
}

// ---- TCubeDataCointainer ----------------------------------------------------------------------

bool TCubeDataCointainer::IsEqualTo1(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax,
                                     int gridStep) const {
  auto near = [](double a, double b) { return std::fabs(a - b) < 1e-12; };
  return near(Xmin, xMin) && near(Ymin, yMin) && near(Zmin, zMin) && near(Xmax, xMax) && near(Ymax, yMax) &&
         near(ZMax, zMax) && GridStep == gridStep;
}

// ---- TCubeData --------------------------------------------------------------------------------

void TCubeData::SetSamplingThreads(int threads) { ThreadSetting().store(threads < 1 ? 0 : threads); }

int TCubeData::SamplingThreads() {
  const int t = ThreadSetting().load();
  return t > 0 ? t : HardwareThreads();
}

int64_t TCubeData::GetPointsCount(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax,
                                  int pointsPerAng) {
  const double ppa = pointsPerAng;
  return RoundHalfEven(ppa * ppa * ppa * (xMax - xMin) * (yMax - yMin) * (zMax - zMin));
}

int64_t TCubeData::GetMemoryMB(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax,
                               int pointsPerAng) {
  const double count = static_cast<double>(GetPointsCount(xMin, yMin, zMin, xMax, yMax, zMax, pointsPerAng));
  const int64_t mb = RoundHalfEven(count * 28.0 / 1024.0 / 1024.0);
  return mb < 2 ? 1 : mb;
}

bool TCubeData::IsCanBeAllocated(int32_t availableMemInMB) const {
  const TCubeDataCointainer& c = *FCubeDataCointainer;
  return GetMemoryMB(c.Xmin, c.Ymin, c.Zmin, c.Xmax, c.Ymax, c.ZMax, c.GridStep) < availableMemInMB;
}

TCubeData::TCubeData(std::unique_ptr<TDensJob> job, double xMin, double yMin, double zMin, double xMax, double yMax,
                     double zMax, int pointsPerAng, int)
    : FParentDensJob(std::move(job)) {
  CheckBox(xMin, yMin, zMin, xMax, yMax, zMax, pointsPerAng);
  auto c = std::make_unique<TCubeDataCointainer>();
  c->Xmin = xMin;
  c->Ymin = yMin;
  c->Zmin = zMin;
  c->Xmax = xMax;
  c->Ymax = yMax;
  c->ZMax = zMax;
  c->GridStep = pointsPerAng;
  c->nX = Steps(xMin, xMax, pointsPerAng);
  c->nY = Steps(yMin, yMax, pointsPerAng);
  c->nZ = Steps(zMin, zMax, pointsPerAng);
  FCubeDataCointainer = std::move(c);
}

TCubeData::TCubeData(std::unique_ptr<TDensJob> job, double xMin, double yMin, double zMin, double xMax, double yMax,
                     double zMax, int pointsPerAng, bool /*makeGridBasisVec3D*/, const TGridSampling& sampling)
    : TCubeData(std::move(job), xMin, yMin, zMin, xMax, yMax, zMax, pointsPerAng, 0) {
  // From here on the object exists: an error frees the job and the lattice through the destructor.
  try {
    TCubeDataCointainer& c = *FCubeDataCointainer;
    c.GRID.Allocate(c.nX + 1, c.nY + 1, c.nZ + 1);
    const float h = static_cast<float>(1.0 / pointsPerAng);
    const std::vector<float> px = Axis(xMin, c.nX, h), py = Axis(yMin, c.nY, h), pz = Axis(zMin, c.nZ, h);
    static const TDensJob kNoJob;
    const TDensJobEvaluator evaluator(FParentDensJob ? *FParentDensJob : kNoJob);
    TGrid3D& g = c.GRID;
    const int nk = c.nZ + 1;
    const int64_t rowsPerI = static_cast<int64_t>(c.nY) + 1;
    const size_t most = static_cast<size_t>(RowsPerTask(nk)) * static_cast<size_t>(nk);
    auto makeWorker = [&]() -> TRowWorker {
      auto points = std::make_shared<std::vector<TCoords>>(most);
      auto values = std::make_shared<std::vector<double>>(most);
      auto scratch = std::make_shared<std::vector<double>>(most);
      return [&, points, values, scratch](int64_t first, int count) {
        // Consecutive rows are one block of the lattice.
        TGridPoint* block = g.Points() + static_cast<size_t>(first) * static_cast<size_t>(nk);
        size_t p = 0;
        for (int64_t r = first; r < first + count; ++r) {
          const float x = px[static_cast<size_t>(r / rowsPerI)], y = py[static_cast<size_t>(r % rowsPerI)];
          for (int k = 0; k < nk; ++k, ++p) {
            block[p].P = {x, y, pz[static_cast<size_t>(k)]};
            (*points)[p] = TCoords{block[p].P[0] / kBohrToAngstrom, block[p].P[1] / kBohrToAngstrom,
                                   block[p].P[2] / kBohrToAngstrom};
          }
        }
        evaluator.Evaluate(points->data(), p, values->data(), *scratch);
        for (size_t q = 0; q < p; ++q) block[q].Value = static_cast<float>((*values)[q]);
      };
    };
    const int threads = ThreadsFor(sampling);
    if (!SweepRows(c.nX, c.nY, c.nZ, threads, makeWorker, sampling)) return;  // cancelled: incomplete
    GradientPass(g, threads);
    c.Complete = true;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

TCubeData::~TCubeData() = default;

// ---- TCubeDatas -------------------------------------------------------------------------------

TCubeDatas::~TCubeDatas() = default;

std::unique_ptr<TCubeData> TCubeDatas::Extract(int i) {
  std::unique_ptr<TCubeData> grid = std::move(items_.at(static_cast<size_t>(i)));
  items_.erase(items_.begin() + i);
  return grid;
}

std::unique_ptr<TCubeDatas> TCubeDatas::CreateForMosJob(const TDensObj& densObjMOs, double xMin, double yMin,
                                                        double zMin, double xMax, double yMax, double zMax,
                                                        int pointsPerAng, const TGridSampling& sampling) {
  if (densObjMOs.KindOfDens != TDensObj::kMolecularOrbitals)
    throw EArgumentError("Orbital grids are made of a term of molecular orbitals");
  CheckBox(xMin, yMin, zMin, xMax, yMax, zMax, pointsPerAng);
  auto list = std::make_unique<TCubeDatas>();
  try {
    TMoUnit* unit = densObjMOs.ParentMoUnit;
    const TCustomOrbitals& mos = *densObjMOs.ParentMOs;
    std::vector<const TCustomOrbital*> orbs;
    for (int m = 0; m < mos.Count(); ++m) {
      TCustomOrbital* mo = mos.Get(m);
      std::unique_ptr<TCubeData> grid(new TCubeData(TDensJob::CreateMoJob(densObjMOs.WorkMo, unit, mo), xMin, yMin,
                                                    zMin, xMax, yMax, zMax, pointsPerAng, 0));
      // The machine's free memory, not the capped figure: grids of hundreds of MB are ordinary.
      const int64_t available = GetFreeMemoryMB();
      const int32_t availableMB = static_cast<int32_t>(std::clamp<int64_t>(available, INT32_MIN, INT32_MAX));
      if (!grid->IsCanBeAllocated(availableMB)) throw EOutOfMemory(std::string());
      TCubeDataCointainer& c = *grid->FCubeDataCointainer;
      c.GRID.Allocate(c.nX + 1, c.nY + 1, c.nZ + 1);
      list->items_.push_back(std::move(grid));
      orbs.push_back(mo);
    }
    if (list->items_.empty()) return list;

    const int norb = static_cast<int>(orbs.size());
    std::unique_ptr<TOrbitalPointEvaluator> evaluator;
    if (unit && unit->Basis()) {
      try {
        evaluator = TOrbitalPointEvaluator::Orbitals(*unit->Basis(), unit->GetAOsOrdering(), orbs,
                                                     TOrbitalPointEvaluator::TKind::EachOrbital, {},
                                                     densObjMOs.ParentGroupOfAtoms);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
        evaluator = nullptr;  // the orbitals cannot be evaluated: 0 everywhere
      }
    }
    const TCubeDataCointainer& c0 = *list->items_[0]->FCubeDataCointainer;
    const int nX = c0.nX, nY = c0.nY, nk = c0.nZ + 1;
    const float h = static_cast<float>(1.0 / pointsPerAng);
    const std::vector<float> px = Axis(xMin, nX, h), py = Axis(yMin, nY, h), pz = Axis(zMin, c0.nZ, h);
    std::vector<TGrid3D*> grids;
    for (auto& g : list->items_) grids.push_back(&g->GetGrid());
    const TOrbitalPointEvaluator* ev = evaluator.get();

    const int64_t rowsPerI = static_cast<int64_t>(nY) + 1;
    const size_t most = static_cast<size_t>(RowsPerTask(nk)) * static_cast<size_t>(nk);
    auto makeWorker = [&]() -> TRowWorker {
      auto points = std::make_shared<std::vector<TCoords>>(most);
      auto values = std::make_shared<std::vector<double>>(most * static_cast<size_t>(norb));
      return [&, points, values](int64_t first, int count) {
        size_t n = 0;
        for (int64_t r = first; r < first + count; ++r) {
          const double x = px[static_cast<size_t>(r / rowsPerI)] / kBohrToAngstrom;
          const double y = py[static_cast<size_t>(r % rowsPerI)] / kBohrToAngstrom;
          for (int k = 0; k < nk; ++k, ++n) (*points)[n] = TCoords{x, y, pz[static_cast<size_t>(k)] / kBohrToAngstrom};
        }
        double* v = values->data();
        if (!ev) {
          std::fill(v, v + n * static_cast<size_t>(norb), 0.0);
        } else {
          try {
            ev->Evaluate(points->data(), n, v, 1);
          } catch (...) {
            for (size_t q = 0; q < n; ++q) {
              try {
                ev->Evaluate(points->data() + q, 1, v + q * static_cast<size_t>(norb), 1);
              } catch (...) {
                std::fill(v + q * static_cast<size_t>(norb), v + (q + 1) * static_cast<size_t>(norb), 0.0);
              }
            }
          }
        }
        const size_t offset = static_cast<size_t>(first) * static_cast<size_t>(nk);
        for (int m = 0; m < norb; ++m) {
          TGridPoint* block = grids[static_cast<size_t>(m)]->Points() + offset;
          size_t q = 0;
          for (int64_t r = first; r < first + count; ++r) {
            const float x = px[static_cast<size_t>(r / rowsPerI)], y = py[static_cast<size_t>(r % rowsPerI)];
            for (int k = 0; k < nk; ++k, ++q) {
              block[q].P = {x, y, pz[static_cast<size_t>(k)]};
              block[q].Value = static_cast<float>(v[q * static_cast<size_t>(norb) + m]);
            }
          }
        }
      };
    };
    const int threads = ThreadsFor(sampling);
    if (!SweepRows(nX, nY, c0.nZ, threads, makeWorker, sampling)) {
      list->items_.clear();  // cancelled: no grid is kept
      return list;
    }
    for (auto& g : list->items_) {
      GradientPass(g->GetGrid(), threads);
      g->FCubeDataCointainer->Complete = true;
    }
  } catch (const std::bad_alloc&) {
    list.reset();
    throw EOutOfMemory();
  } catch (...) {
    list.reset();
    throw;
  }
  return list;
}

}  // namespace zt
