#include "density3d/marchingcubes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

namespace zt {

namespace {

constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The edge table follows from the corner numbering: an edge is cut when its two corners lie on
// different sides.  This is the published table, computed instead of typed.
constexpr std::array<int, 256> MakeEdgeTable() {
  std::array<int, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int bits = 0;
    for (int e = 0; e < 12; ++e) {
      const bool a = (i >> kEdgeCorners[e][0]) & 1, b = (i >> kEdgeCorners[e][1]) & 1;
      if (a != b) bits |= 1 << e;
    }
    t[i] = bits;
  }
  return t;
}
constexpr std::array<int, 256> kEdgeTable = MakeEdgeTable();

constexpr int8_t kTriTable[256][16] = {
#include "density3d/mctables.inc"
};

// The sides of the four lattice rows around a row of cells at one k, as a 4-bit face code:
// bit 0 (i,j), bit 1 (i+1,j), bit 2 (i,j+1), bit 3 (i+1,j+1).  A cell's cube index is the face
// code at k in the corners 0, 1, 4, 5 and the one at k+1 in the corners 3, 2, 7, 6.
constexpr std::array<uint8_t, 16> MakeFaceBits(bool far) {
  std::array<uint8_t, 16> t{};
  for (int q = 0; q < 16; ++q) {
    const int b00 = q & 1, b10 = (q >> 1) & 1, b01 = (q >> 2) & 1, b11 = (q >> 3) & 1;
    t[q] = far ? uint8_t(b00 << 3 | b10 << 2 | b01 << 7 | b11 << 6) : uint8_t(b00 | b10 << 1 | b01 << 4 | b11 << 5);
  }
  return t;
}
constexpr std::array<uint8_t, 16> kNearFace = MakeFaceBits(false);
constexpr std::array<uint8_t, 16> kFarFace = MakeFaceBits(true);

// The interpolation itself, shared by InterpolateEdge and the cell loop so both give the same
// bits.
inline void EdgeVertex(const TGridPoint& a, const TGridPoint& b, double level, float* vertex, float* normal) {
  const TGridPoint* snap = nullptr;
  const double va = a.Value, vb = b.Value;
  if (va == level)
    snap = &a;
  else if (vb == level)
    snap = &b;
  else if (va == vb)
    snap = &a;
  float mu = 0;
  if (!snap) {
    mu = float((level - va) / (vb - va));
    if (!std::isfinite(mu)) snap = std::isfinite(va) ? &a : &b;
  }
  if (snap) {
    for (int c = 0; c < 3; ++c) {
      vertex[c] = snap->P[c];
      normal[c] = snap->Normal[c];
    }
  } else {
    for (int c = 0; c < 3; ++c) {
      vertex[c] = a.P[c] + mu * (b.P[c] - a.P[c]);
      normal[c] = a.Normal[c] + mu * (b.Normal[c] - a.Normal[c]);
    }
  }
  if (level < 0)
    for (int c = 0; c < 3; ++c) normal[c] = -normal[c];
}

// The smallest float not below `level`: for a float v, double(v) >= level exactly when
// v >= this threshold, so the lattice can be compared in single precision.
float FloatThreshold(double level) {
  float t = float(level);
  if (double(t) < level) t = std::nextafter(t, std::numeric_limits<float>::infinity());
  return t;
}

// Along one lattice row, the sides at a level are constant on [0, Lo] and on [Hi, n-1]: Lo is
// the first k whose side differs from k+1's, Hi one past the last such k.  Lo = n-1, Hi = 0 when
// the row lies on one side.
struct TRowSpan {
  int32_t Lo, Hi;
};

constexpr int kMaxLevels = 2;

// The sides of one plane of lattice points (constant i): a byte per point whose bit l says the
// point lies below level l (or is unordered), and the span of changes of each row along k.
struct TPlaneSides {
  std::vector<uint8_t> Below;  // [j * nz + k], then kSidesPad bytes read in whole words
  std::vector<TRowSpan> Spans;  // [j * levels + l]
};
constexpr size_t kSidesPad = 16;

// Eight bytes of a row of sides from `p` on, as one word with p[0] in the lowest byte.
inline uint64_t Load8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// For the eight cells k .. k+7 of a row of cells between the rows of sides b00, b10, b01, b11:
// a byte per cell whose bit l is set when the cell's eight corners do not all lie on one side of
// level l.  Reads the sides at k .. k+8.
inline uint64_t CutCells8(const uint8_t* b00, const uint8_t* b10, const uint8_t* b01, const uint8_t* b11, int k) {
  const uint64_t a0 = Load8(b00 + k), a1 = Load8(b10 + k), a2 = Load8(b01 + k), a3 = Load8(b11 + k);
  const uint64_t c0 = Load8(b00 + k + 1), c1 = Load8(b10 + k + 1), c2 = Load8(b01 + k + 1), c3 = Load8(b11 + k + 1);
  return (a0 ^ a1) | (a0 ^ a2) | (a0 ^ a3) | (c0 ^ c1) | (c0 ^ c2) | (c0 ^ c3) | (a0 ^ c0);
}


constexpr size_t kBlockTriangles = 1024;

// Blocks of triangles are handed back here after a build and reused by the next one: a surface
// whose isovalue is being moved is rebuilt again and again, and fresh memory costs a page fault
// every 4 KiB.  At most kKeep blocks (about 19 MB) are kept.  Blocks are small enough to come
// from the heap, and a run of a parallel build that makes few triangles leaves little unused.
class TBlockStore {
 public:
  using TBlock = std::unique_ptr<float[]>;
  static TBlockStore& Instance() {
    static TBlockStore store;
    return store;
  }
  TBlock Take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        TBlock b = std::move(free_.back());
        free_.pop_back();
        return b;
      }
    }
    return TBlock(new float[kBlockTriangles * 18]);
  }
  void Give(std::vector<TBlock>& blocks) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    for (TBlock& b : blocks)
      if (free_.size() < kKeep && free_.capacity() >= kKeep) free_.push_back(std::move(b));
    blocks.clear();
  }

 private:
  static constexpr size_t kKeep = 256;
  TBlockStore() { free_.reserve(kKeep); }
  std::mutex mutex_;
  std::vector<TBlock> free_;
};

// Triangles of one level made by one thread, in blocks that never move as they grow.
class TTriangleBlocks {
 public:
  static constexpr size_t kBlock = kBlockTriangles;
  TTriangleBlocks() = default;
  TTriangleBlocks(const TTriangleBlocks&) = delete;
  TTriangleBlocks& operator=(const TTriangleBlocks&) = delete;
  ~TTriangleBlocks() { TBlockStore::Instance().Give(blocks_); }
  size_t Count() const { return count_; }
  // A block holds the vertices of its triangles, then their normals, as the mesh does, so that
  // each part is copied in one piece.
  static constexpr size_t kNormals = kBlock * 9;
  // Room for one triangle: 9 floats of vertices, and 9 of normals from kNormals on.
  float* Next() {
    const size_t at = count_ % kBlock;
    if (at == 0) blocks_.push_back(TBlockStore::Instance().Take());
    ++count_;
    return blocks_.back().get() + at * 9;
  }
  void CopyTo(float* V, float* N) const {
    size_t left = count_;
    for (const auto& b : blocks_) {
      const size_t n = std::min(left, kBlock);
      std::memcpy(V, b.get(), 9 * n * sizeof(float));
      std::memcpy(N, b.get() + kNormals, 9 * n * sizeof(float));
      V += 9 * n;
      N += 9 * n;
      left -= n;
    }
  }

 private:
  std::vector<std::unique_ptr<float[]>> blocks_;
  size_t count_ = 0;
};

// Threads kept for parallel builds.  A surface is rebuilt again and again while its isovalue is
// moved, and new threads cost their start and, on a busy machine, a wait for each to be
// scheduled at all before it can be joined; kept threads sleep between builds.
class TBuildThreads {
 public:
  static TBuildThreads& Instance() {
    static TBuildThreads threads;
    return threads;
  }
  // Calls `work` on the calling thread and on up to `helpers` kept threads, and returns when the
  // call on this thread has returned and so has every call a kept thread began.  `work` must
  // finish the whole job from any number of calls, so a thread that comes late finds nothing
  // left and returns at once.  Builds from several threads at once run one after the other on
  // the kept threads; a build that finds them busy runs on its own thread alone.
  void Run(int helpers, const std::function<void()>& work) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (job_) {
      lock.unlock();
      work();
      return;
    }
    while (int(threads_.size()) < helpers) {
      try {
        threads_.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        break;  // the threads there are (at least this one) do the work
      }
    }
    job_ = &work;
    wanted_ = std::min(helpers, int(threads_.size()));
    ++generation_;
    lock.unlock();
    wake_.notify_all();
    try {
      work();
    } catch (...) {
      Close();
      throw;
    }
    Close();
  }

 private:
  TBuildThreads() = default;
  ~TBuildThreads() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  // No kept thread starts the job any more; waits for those that did.
  void Close() {
    std::unique_lock<std::mutex> lock(mutex_);
    wanted_ = 0;
    left_.wait(lock, [this] { return active_ == 0; });
    job_ = nullptr;
  }
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t seen = generation_;
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || (wanted_ > 0 && generation_ != seen); });
      if (stop_) return;
      seen = generation_;
      --wanted_;
      ++active_;
      const std::function<void()>* job = job_;
      lock.unlock();
      (*job)();
      lock.lock();
      if (--active_ == 0) left_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, left_;
  std::vector<std::thread> threads_;
  const std::function<void()>* job_ = nullptr;
  uint64_t generation_ = 0;
  int wanted_ = 0, active_ = 0;
  bool stop_ = false;
};

// One build of the surfaces at one or two levels over a lattice.  The planes of cells are split
// into runs of consecutive i (see Run for how threads share them).  A run is walked plane by
// plane: it sorts the points of the next plane to their sides (reading each grid record once,
// for every level at once) and then makes the triangles of the cells between the two planes
// while their records are still in the cache.  Cells whose corners all lie on one side are
// passed over eight at a time from the sides alone.  A cell's cut edges are interpolated once
// per direction they are used in: edges 0-3 of a cell are edges 4-7 of the cell before it in j,
// and edges 8, 9 are edges 11, 10 of the cell before it in k, so only edges 4-7, 10 and 11 are
// new in most cells, and the output is the same to the bit as interpolating every edge in every
// cell.  The runs' triangles are copied into the mesh in the order i, j, k, level by level.
class TMarcher {
 public:
  TMarcher(const TIsoLattice& lattice, const double* levels, int nLevels)
      : L_(lattice), nLevels_(nLevels), nx_(lattice.NX), ny_(lattice.NY), nz_(lattice.NZ) {
    for (int l = 0; l < nLevels; ++l) {
      level_[l] = levels[l];
      threshold_[l] = FloatThreshold(levels[l]);
    }
  }

  // Appends to `mesh`; counts[l] = triangles of level l.
  void Run(TTriangleMesh& mesh, int threads, size_t* counts) {
    const int cellsI = nx_ - 1;
    const size_t base = mesh.TriangleCount();
    // The planes of cells in runs of consecutive i.  One thread makes one run; several threads
    // take runs as they come free, a few for each thread, so that a thread the system holds
    // back delays the others by one short run at most.  Each run sorts the plane of points before
    // its first plane of cells once more: runs of at least eight planes keep that small.
    const int runs = threads <= 1 ? 1 : std::clamp(cellsI / 8, threads, 4 * threads);
    std::vector<std::array<TTriangleBlocks, kMaxLevels>> out(runs);
    std::vector<size_t> at(size_t(runs) * nLevels_);
    // Once every run is made: where each run's triangles go, and room for them.  Out of memory
    // leaves the mesh as it was.
    auto place = [&]() -> bool {
      size_t total = 0;
      for (int l = 0; l < nLevels_; ++l) {
        counts[l] = 0;
        for (int r = 0; r < runs; ++r) {
          at[size_t(l) * runs + r] = base + total;
          counts[l] += out[r][l].Count();
          total += out[r][l].Count();
        }
      }
      try {
        mesh.Vertices.resize((base + total) * 9);
        mesh.Normals.resize((base + total) * 9);
      } catch (const std::bad_alloc&) {
        mesh.Vertices.resize(base * 9);
        mesh.Normals.resize(base * 9);
        return false;
      }
      return true;
    };
    auto copy = [&](int r) {
      for (int l = 0; l < nLevels_; ++l) {
        const size_t a = at[size_t(l) * runs + r];
        out[r][l].CopyTo(mesh.Vertices.data() + a * 9, mesh.Normals.data() + a * 9);
      }
    };
    auto make = [&](int r) {
      const int i0 = int(int64_t(cellsI) * r / runs), i1 = int(int64_t(cellsI) * (r + 1) / runs);
      MakeRun(i0, i1, out[r].data());
    };
    if (runs == 1) {
      make(0);
      if (!place()) throw std::bad_alloc();
      copy(0);
      return;
    }
    // Runs are taken in order; the thread that ends the last one places them all, then every
    // thread copies runs as they come.  Nobody waits for a thread that has not taken a run, so a
    // thread that starts late (or not at all) only finds less to do.  A run that fails for want
    // of memory still counts as made; the failure is raised on the calling thread at the end.
    std::atomic<int> nextMake{0}, made{0}, nextCopy{0};
    std::atomic<bool> failed{false}, placed{false};
    auto work = [&]() noexcept {
      for (int r; (r = nextMake.fetch_add(1)) < runs;) {
        if (!failed.load(std::memory_order_relaxed)) {
          try {
            make(r);
          } catch (const std::bad_alloc&) {
            failed = true;
          }
        }
        if (made.fetch_add(1, std::memory_order_acq_rel) + 1 == runs) {
          if (!failed.load() && !place()) failed = true;
          placed.store(true, std::memory_order_release);
          placed.notify_all();
        }
      }
      while (!placed.load(std::memory_order_acquire)) placed.wait(false, std::memory_order_acquire);
      if (failed.load()) return;
      for (int r; (r = nextCopy.fetch_add(1)) < runs;) copy(r);
    };
    TBuildThreads::Instance().Run(threads - 1, work);
    if (failed.load()) throw std::bad_alloc();
  }

 private:
  // Edges 4-7 (vertex and normal, 6 floats each) of every cell of the row before in j.
  struct TRowCache {
    explicit TRowCache(int nz) : prev(size_t(nz) * 24), cur(size_t(nz) * 24) {}
    std::vector<float> prev, cur;
  };

  const TGridPoint* Row(int i, int j) const { return L_.Points + (size_t(i) * ny_ + j) * nz_; }

  void MakeRun(int i0, int i1, TTriangleBlocks* out) const {
    if (i0 >= i1) return;
    TPlaneSides lo, hi;
    lo.Below.resize(size_t(ny_) * nz_ + kSidesPad);
    hi.Below.resize(size_t(ny_) * nz_ + kSidesPad);
    lo.Spans.resize(size_t(ny_) * nLevels_);
    hi.Spans.resize(size_t(ny_) * nLevels_);
    TRowCache cache(nz_);
    Classify(i0, lo);
    for (int i = i0; i < i1; ++i) {
      Classify(i + 1, hi);
      for (int l = 0; l < nLevels_; ++l) FillPlane(i, l, lo, hi, cache, out[l]);
      std::swap(lo, hi);
    }
  }

  void Classify(int i, TPlaneSides& s) const {
    const int nz = nz_;
    const float t0 = threshold_[0], t1 = nLevels_ > 1 ? threshold_[1] : threshold_[0];
    for (int j = 0; j < ny_; ++j) {
      const TGridPoint* p = Row(i, j);
      uint8_t* b = s.Below.data() + size_t(j) * nz;
      for (int k = 0; k < nz; ++k) {
        const float v = p[k].Value;
        b[k] = uint8_t(!(v >= t0)) | uint8_t(uint8_t(!(v >= t1)) << 1);
      }
      TRowSpan* sp = &s.Spans[size_t(j) * nLevels_];
      for (int l = 0; l < nLevels_; ++l) sp[l] = {nz - 1, 0};
      int k = 0;
      // eight neighbours at a time: most rows change side nowhere or in a few places
      for (; k + 8 < nz; k += 8) {
        uint64_t a, c;
        std::memcpy(&a, b + k, 8);
        std::memcpy(&c, b + k + 1, 8);
        if (a != c)
          for (int m = k; m < k + 8; ++m) Mark(sp, b, m);
      }
      for (; k + 1 < nz; ++k) Mark(sp, b, k);
    }
  }

  void Mark(TRowSpan* s, const uint8_t* b, int k) const {
    const unsigned x = b[k] ^ b[k + 1];
    if (!x) return;
    for (int l = 0; l < nLevels_; ++l)
      if (x >> l & 1) {
        s[l].Lo = std::min(s[l].Lo, k);
        s[l].Hi = k + 1;
      }
  }

  static unsigned Face(const uint8_t* b00, const uint8_t* b10, const uint8_t* b01, const uint8_t* b11, int k, int l) {
    return (b00[k] >> l & 1u) | (b10[k] >> l & 1u) << 1 | (b01[k] >> l & 1u) << 2 | (b11[k] >> l & 1u) << 3;
  }

  // The cells of the row j along k that may be cut at level l: [*k0, *k1).  Outside it the
  // four corner rows keep the sides they have at their ends, and those agree.
  bool CellRange(const TPlaneSides& lo, const TPlaneSides& hi, int j, int l, int* k0, int* k1) const {
    const TRowSpan* r[4] = {&lo.Spans[size_t(j) * nLevels_ + l], &hi.Spans[size_t(j) * nLevels_ + l],
                            &lo.Spans[size_t(j + 1) * nLevels_ + l], &hi.Spans[size_t(j + 1) * nLevels_ + l]};
    const uint8_t* b[4] = {lo.Below.data() + size_t(j) * nz_, hi.Below.data() + size_t(j) * nz_,
                           lo.Below.data() + size_t(j + 1) * nz_, hi.Below.data() + size_t(j + 1) * nz_};
    const int last = nz_ - 1;
    int first = r[0]->Lo, end = r[0]->Hi;
    bool sameFirst = true, sameLast = true;
    const unsigned f0 = b[0][0] >> l & 1, e0 = b[0][last] >> l & 1;
    for (int q = 1; q < 4; ++q) {
      first = std::min(first, r[q]->Lo);
      end = std::max(end, r[q]->Hi);
      sameFirst &= (b[q][0] >> l & 1) == f0;
      sameLast &= (b[q][last] >> l & 1) == e0;
    }
    *k0 = sameFirst ? first : 0;
    *k1 = sameLast ? end : last;
    return *k0 < *k1;
  }

  void FillPlane(int i, int l, const TPlaneSides& lo, const TPlaneSides& hi, TRowCache& cache,
                 TTriangleBlocks& out) const {
    const double level = level_[l];
    for (int j = 0; j + 1 < ny_; ++j) {
      // A row whose cells are all on one side has no cut edge 4-7, so the next row reads
      // nothing from the cache: it may be left as it is.
      int k0, k1;
      if (!CellRange(lo, hi, j, l, &k0, &k1)) continue;
      const bool fromPrevRow = j > 0;
      const uint8_t *b00 = lo.Below.data() + size_t(j) * nz_, *b10 = hi.Below.data() + size_t(j) * nz_;
      const uint8_t *b01 = b00 + nz_, *b11 = b10 + nz_;
      const TGridPoint *r00 = Row(i, j), *r10 = Row(i + 1, j), *r01 = Row(i, j + 1), *r11 = Row(i + 1, j + 1);
      float e[12][6];
      // Cells whose corners all lie on one side are passed over eight at a time.  Edges 8 and 9
      // of a cell are cut only when the cell before in k is cut too, so it was made.
      const uint64_t levelBits = 0x0101010101010101ull << l;
      for (int kb = k0; kb < k1; kb += 8) {
        uint64_t cells = CutCells8(b00, b10, b01, b11, kb) & levelBits;
        if (k1 - kb < 8) cells &= (uint64_t(1) << (8 * (k1 - kb))) - 1;
        for (; cells; cells &= cells - 1) {
          const int k = kb + std::countr_zero(cells) / 8;
          const unsigned index =
              kNearFace[Face(b00, b10, b01, b11, k, l)] | kFarFace[Face(b00, b10, b01, b11, k + 1, l)];
          const int cut = kEdgeTable[index];
          const TGridPoint* c[8] = {r00 + k, r10 + k, r10 + k + 1, r00 + k + 1,
                                    r01 + k, r11 + k, r11 + k + 1, r01 + k + 1};
          auto edge = [&](int n) {
            EdgeVertex(*c[kEdgeCorners[n][0]], *c[kEdgeCorners[n][1]], level, e[n], e[n] + 3);
          };
          // edges 0-3: made by the cell before in j (its 4-7), or new in the first row
          const float* before = cache.prev.data() + size_t(k) * 24;
          for (int n = 0; n < 4; ++n)
            if (cut >> n & 1) {
              if (fromPrevRow)
                std::memcpy(e[n], before + 6 * n, sizeof e[n]);
              else
                edge(n);
            }
          // edges 8, 9: made by the cell before in k (its 11, 10), or new at the start of the run
          if (cut & (3 << 8)) {
            if (k > k0) {
              if (cut >> 8 & 1) std::memcpy(e[8], e[11], sizeof e[8]);
              if (cut >> 9 & 1) std::memcpy(e[9], e[10], sizeof e[9]);
            } else {
              if (cut >> 8 & 1) edge(8);
              if (cut >> 9 & 1) edge(9);
            }
          }
          // the new ones; 4-7 are kept for the next row
          float* keep = cache.cur.data() + size_t(k) * 24;
          for (int n = 4; n < 8; ++n)
            if (cut >> n & 1) {
              edge(n);
              std::memcpy(keep + 6 * (n - 4), e[n], sizeof e[n]);
            }
          if (cut >> 10 & 1) edge(10);
          if (cut >> 11 & 1) edge(11);
          const int8_t* tri = kTriTable[index];
          for (int t = 0; tri[t] != -1; t += 3) {
            float* o = out.Next();
            for (int v = 0; v < 3; ++v) {
              std::memcpy(o + 3 * v, e[tri[t + v]], 3 * sizeof(float));
              std::memcpy(o + TTriangleBlocks::kNormals + 3 * v, e[tri[t + v]] + 3, 3 * sizeof(float));
            }
          }
        }
      }
      std::swap(cache.prev, cache.cur);
    }
  }

  const TIsoLattice& L_;
  const int nLevels_;
  const int nx_, ny_, nz_;
  double level_[kMaxLevels] = {};
  float threshold_[kMaxLevels] = {};
};

int ThreadsFor(const TIsoLattice& lattice, int threads) {
  if (threads <= 0) threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
  threads = std::min(threads, lattice.NX - 1);
  if (lattice.CellCount() < 64 * 1024) threads = 1;  // not worth a thread
  return std::max(threads, 1);
}

}  // namespace

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
size_t SmallPage() {
  static const size_t page = sysconf(_SC_PAGESIZE) > 0 ? size_t(sysconf(_SC_PAGESIZE)) : 4096;
  return page;
}
// Stores of a large page or more are mapped in whole large pages, smaller ones in small pages.
size_t LargeStoreLength(size_t bytes) {
  const size_t unit = bytes >= kLargePage ? kLargePage : SmallPage();
  return (bytes + unit - 1) / unit * unit;
}

// Large stores freed lately, kept mapped for the next ones: a surface whose isovalue is being
// moved is rebuilt again and again into stores of about the same size, and fresh pages are
// cleared by the system before first use.  At most kKeepBytes are kept.
class TLargeStores {
 public:
  static TLargeStores& Instance() {
    static TLargeStores stores;
    return stores;
  }
  // The smallest kept mapping of at least `length` bytes, cut to `length`, or nullptr.  One far
  // larger is left for a store of its size.
  void* Take(size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t best = kept_.size();
    for (size_t n = 0; n < kept_.size(); ++n)
      if (kept_[n].Length >= length && kept_[n].Length <= 2 * length + kLargePage &&
          (best == kept_.size() || kept_[n].Length < kept_[best].Length))
        best = n;
    if (best == kept_.size()) return nullptr;
    const TKept k = kept_[best];
    kept_.erase(kept_.begin() + std::ptrdiff_t(best));
    keptBytes_ -= k.Length;
    if (k.Length > length) munmap(static_cast<char*>(k.P) + length, k.Length - length);
    return k.P;
  }
  // Keeps the mapping, giving back the oldest ones beyond the limit; false when it is too
  // large to keep.
  bool Give(void* p, size_t length) noexcept {
    if (length > kKeepBytes) return false;
    std::vector<TKept> drop;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      while (!kept_.empty() && keptBytes_ + length > kKeepBytes) {
        drop.push_back(kept_.front());
        keptBytes_ -= kept_.front().Length;
        kept_.erase(kept_.begin());
      }
      if (kept_.size() == kept_.capacity()) return false;  // no room without allocating
      kept_.push_back({p, length});
      keptBytes_ += length;
    }
    for (const TKept& k : drop) munmap(k.P, k.Length);
    return true;
  }

 private:
  static constexpr size_t kKeepBytes = size_t(48) << 20;
  struct TKept {
    void* P;
    size_t Length;
  };
  TLargeStores() { kept_.reserve(kKeepBytes / kLargePage); }
  std::mutex mutex_;
  std::vector<TKept> kept_;
  size_t keptBytes_ = 0;
};
}  // namespace

void* AllocateLargeStore(size_t bytes) {
  const size_t length = LargeStoreLength(bytes);
  if (length < bytes || length + kLargePage < length) throw std::bad_alloc();
  if (void* kept = TLargeStores::Instance().Take(length)) return kept;
  if (length < kLargePage) {
    void* m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    return m;
  }
  // One large page more than needed, so that the store can start on a large-page boundary;
  // the ends that stick out are given back at once.
  void* m = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t base = reinterpret_cast<uintptr_t>(m);
  const uintptr_t start = (base + kLargePage - 1) / kLargePage * kLargePage;
  if (start > base) munmap(m, start - base);
  if (const size_t tail = base + length + kLargePage - (start + length); tail > 0)
    munmap(reinterpret_cast<void*>(start + length), tail);
  void* p = reinterpret_cast<void*>(start);
  // Only a hint: without large pages the store works the same, page by page.
  madvise(p, length, MADV_HUGEPAGE);
  return p;
}

void FreeLargeStore(void* p, size_t bytes) noexcept {
  if (!p) return;
  const size_t length = LargeStoreLength(bytes);
  if (!TLargeStores::Instance().Give(p, length)) munmap(p, length);
}

int MarchingCubesEdgeTable(int index) { return (index >= 0 && index < 256) ? kEdgeTable[index] : 0; }

const int8_t* MarchingCubesTriangleRow(int index) { return kTriTable[std::clamp(index, 0, 255)]; }

void MarchingCubesEdgeCorners(int edge, int& a, int& b) {
  a = kEdgeCorners[edge][0];
  b = kEdgeCorners[edge][1];
}

int64_t TIsoLattice::CellCount() const {
  if (!Points || NX < 2 || NY < 2 || NZ < 2) return 0;
  return int64_t(NX - 1) * (NY - 1) * (NZ - 1);
}

void TTriangleMesh::Append(const TTriangleMesh& other) {
  Vertices.insert(Vertices.end(), other.Vertices.begin(), other.Vertices.end());
  Normals.insert(Normals.end(), other.Normals.begin(), other.Normals.end());
}

void InterpolateEdge(const TGridPoint& a, const TGridPoint& b, double level, float* vertex, float* normal) {
  EdgeVertex(a, b, level, vertex, normal);
}

void AppendIsoSurface(const TIsoLattice& lattice, double level, TTriangleMesh& mesh, int threads) {
  if (lattice.IsEmpty()) return;
  size_t count = 0;
  TMarcher(lattice, &level, 1).Run(mesh, ThreadsFor(lattice, threads), &count);
}

size_t AppendIsoSurfacePair(const TIsoLattice& lattice, double level, TTriangleMesh& mesh, int threads) {
  if (lattice.IsEmpty()) return 0;
  const double levels[2] = {level, -level};
  size_t counts[2] = {0, 0};
  TMarcher(lattice, levels, 2).Run(mesh, ThreadsFor(lattice, threads), counts);
  return counts[0];
}

}  // namespace zt
