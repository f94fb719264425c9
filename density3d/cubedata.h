// Density grids: a density job sampled on a regular lattice inside a box given in Angstrom.
//
// Lattice: nX = Ceil((Xmax - Xmin) ppa) steps along x (likewise y, z), nX + 1 points, so the last
// points may lie up to one step beyond the box.  h = Single(1/ppa); point (i, j, k) lies at
// (Single(Xmin + i h), Single(Ymin + j h), Single(Zmin + k h)), each coordinate from its integer
// index, and the job is evaluated there (the stored Singles / 0.529177210818, bohr).  The points
// are one contiguous array of 28-byte TGridPoint records, point (i, j, k) at
// ((i (nY+1)) + j) (nZ+1) + k, the layout the isosurface builder reads (TIsoLattice).  Every
// interior point gets Normal = (V[i-1] - V[i+1], V[j-1] - V[j+1], V[k-1] - V[k+1]) of the stored
// Single values (neither divided nor normalised); the points of the six faces keep (0, 0, 0).
//
// Sampling: rows (i, j) (all k) are evaluated on worker threads, handed out in row order (in
// short runs of consecutive rows, so that the evaluator works on full batches of points; the run
// length depends on the lattice only).  The calling thread (the user-interface thread) waits for the completed prefix of rows and, after
// each completed row with j a multiple of 3, reports i / nX through the progress protocol
// (SetProgress; 1 when nX is 0), so the sequence of reports is the same for every thread count.
// No value depends on the thread count: a lattice is the same bit for bit with 1 and N threads.
// When SetProgress answers false, no further row is handed out, the rows in flight are finished,
// the gradient pass is skipped and the constructor returns normally with an incomplete grid
// (IsComplete false).  A caller reads the cancel state after each build and frees a cancelled
// grid: an incomplete grid is never cached or shown.  No worker runs after a constructor returns.
//
// Errors: a bad box (points per Angstrom below 1, a bound that is not finite, an upper bound below
// its lower one) raises EArgumentError before anything is allocated; a lattice that cannot be
// addressed or allocated raises EOutOfMemory.  On any error the constructor frees what it holds,
// the job it was given included, and raises again.  A term that raises gives 0 at the points
// where it does (TDensJobEvaluator) and sampling goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/saving.h"
#include "density3d/densjob.h"
#include "density3d/marchingcubes.h"

namespace zt {

// Memory for a lattice cannot be had.  The grid constructors raise it with "Out of memory"; the
// orbital grids refuse a grid that the memory estimate rejects with an empty message.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
  using Exception::Exception;
};

// A box or step that describes no lattice.
class EArgumentError : public Exception {
 public:
  using Exception::Exception;
};

// How a grid is sampled.
struct TGridSampling {
  // Worker threads; 0 takes TCubeData::SamplingThreads().
  int Threads = 0;
  // Receives the progress fractions and answers whether to go on; empty: SetProgress of the
  // progress protocol.
  std::function<bool(double)> Progress;
};

// The lattice: (nX+1) x (nY+1) x (nZ+1) points in one zero-filled block.
class TGrid3D {
 public:
  TGrid3D() = default;
  ~TGrid3D();
  TGrid3D(const TGrid3D&) = delete;
  TGrid3D& operator=(const TGrid3D&) = delete;

  // Allocates pointsX x pointsY x pointsZ zeroed points (freeing the ones held);
  // EOutOfMemory when the count cannot be addressed or the block cannot be had.
  void Allocate(int pointsX, int pointsY, int pointsZ);
  void Free();
  bool IsAllocated() const { return points_ != nullptr; }

  int PointsX() const { return nx_; }
  int PointsY() const { return ny_; }
  int PointsZ() const { return nz_; }
  size_t Count() const { return static_cast<size_t>(nx_) * ny_ * nz_; }
  size_t Index(int i, int j, int k) const { return (static_cast<size_t>(i) * ny_ + j) * nz_ + k; }
  TGridPoint& At(int i, int j, int k) { return points_[Index(i, j, k)]; }
  const TGridPoint& At(int i, int j, int k) const { return points_[Index(i, j, k)]; }
  TGridPoint* Points() { return points_; }
  const TGridPoint* Points() const { return points_; }
  // The lattice as the isosurface builder reads it (not owned).
  TIsoLattice IsoLattice() const { return TIsoLattice{points_, nx_, ny_, nz_}; }

  // Tests only: called with the byte count before every lattice allocation; it may raise (an
  // allocator that runs out).  Empty: none.
  static void SetAllocationProbe(std::function<void(size_t bytes)> probe);

 private:
  TGridPoint* points_ = nullptr;
  int nx_ = 0, ny_ = 0, nz_ = 0;
};

// The lattice with its box; never stored.
class TCubeDataCointainer : public TSavingObj {
 public:
  TCubeDataCointainer() = default;
  ZT_SAVING_CLASS(TCubeDataCointainer)

  TGrid3D GRID;
  int32_t nX = 0, nY = 0, nZ = 0;  // steps (points = steps + 1)
  double Xmin = 0, Ymin = 0, Zmin = 0;
  double Xmax = 0, Ymax = 0, ZMax = 0;
  int32_t GridStep = 0;            // points per Angstrom
  bool Complete = false;           // the sampling ran to its end (gradient pass included)

  // Every bound within 1e-12 of the container's and the same points per Angstrom.
  bool IsEqualTo1(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax, int gridStep) const;
};

class TCubeData {
 public:
  // Samples `job` (the grid takes it over) over the box with `pointsPerAng` points per Angstrom.
  // `makeGridBasisVec3D` has no effect.  See above for progress, cancel and errors.
  TCubeData(std::unique_ptr<TDensJob> job, double xMin, double yMin, double zMin, double xMax, double yMax,
            double zMax, int pointsPerAng, bool makeGridBasisVec3D = false, const TGridSampling& sampling = {});
  ~TCubeData();
  TCubeData(const TCubeData&) = delete;
  TCubeData& operator=(const TCubeData&) = delete;

  TGrid3D& GetGrid() { return FCubeDataCointainer->GRID; }
  const TGrid3D& GetGrid() const { return FCubeDataCointainer->GRID; }
  TCubeDataCointainer* CubeDataCointainer() const { return FCubeDataCointainer.get(); }
  TDensJob* ParentDensJob() const { return FParentDensJob.get(); }
  // The sampling ran to its end; false after a cancel.
  bool IsComplete() const { return FCubeDataCointainer->Complete; }

  // The estimate ppa^3 (Xmax - Xmin)(Ymax - Ymin)(Zmax - Zmin), rounded half to even; not the
  // lattice's own point count.
  static int64_t GetPointsCount(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax,
                                int pointsPerAng);
  // GetPointsCount x 28 bytes in whole MiB (half to even); 1 when that is below 2.
  static int64_t GetMemoryMB(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax,
                             int pointsPerAng);
  // GetMemoryMB of the grid's own box and step is below `availableMemInMB`.
  bool IsCanBeAllocated(int32_t availableMemInMB) const;

  // The worker threads of a sampling that asks for none in particular; the hardware's by
  // default (a value below 1 restores that).
  static void SetSamplingThreads(int threads);
  static int SamplingThreads();

 private:
  friend class TCubeDatas;
  // The container with the box and the step counts; no lattice yet (checks the box first).
  TCubeData(std::unique_ptr<TDensJob> job, double xMin, double yMin, double zMin, double xMax, double yMax,
            double zMax, int pointsPerAng, int /*noSampling*/);

  std::unique_ptr<TCubeDataCointainer> FCubeDataCointainer;
  std::unique_ptr<TDensJob> FParentDensJob;
};

// The orbital grids of one MO term, one per orbital, sampled in a single sweep.
class TCubeDatas {
 public:
  TCubeDatas() = default;
  ~TCubeDatas();
  TCubeDatas(const TCubeDatas&) = delete;
  TCubeDatas& operator=(const TCubeDatas&) = delete;

  // One grid per orbital of the kind-2 term (in its order), each with a new one-orbital job
  // (TDensJob::CreateMoJob: factor 1, not squared) on the term's calculation; the term itself is
  // not taken over.  The basis is evaluated once per point for all orbitals (with the term's atom
  // group); the values are stored unsquared and unweighted.  Each grid's memory is checked
  // against GetFreeMemoryMB before its lattice is allocated (EOutOfMemory with an empty
  // message when it does not fit).  A cancel frees every grid and leaves the list empty; the
  // call returns normally.  A term of another kind raises EArgumentError; a bad box as for
  // TCubeData.  On an error every grid made so far is freed.
  static std::unique_ptr<TCubeDatas> CreateForMosJob(const TDensObj& densObjMOs, double xMin, double yMin,
                                                     double zMin, double xMax, double yMax, double zMax,
                                                     int pointsPerAng, const TGridSampling& sampling = {});

  int Count() const { return static_cast<int>(items_.size()); }
  TCubeData* Get(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
  // Hands grid i to the caller and removes it from the list.
  std::unique_ptr<TCubeData> Extract(int i);

 private:
  std::vector<std::unique_ptr<TCubeData>> items_;
};

}  // namespace zt
