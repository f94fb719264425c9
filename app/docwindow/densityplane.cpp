/*
 * Builds a square region of a plane from three typed points, sizes a lattice over it and samples a
 * density job on that lattice row by row, either on the calling thread or on worker threads. The
 * window's plane map then uses these pieces. EvaluatePlane runs on Go in TwoD_Mode and fills
 * frame_, atoms_ and series_. Paint and PaintAtoms read those members while the chart paints. The
 * mouse handlers read values through frame_ and add isolines to series_. Nothing draws until
 * EvaluatePlane has marked the 2D image as built.
 */
#include "app/docwindow/densityplane.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "app/analysis/densitypoints_rules.h"
#include "app/analysis/densitywindow_rules.h"
#include "app/bridge/dialogservice.h"
#include "app/chart/chartcanvas.h"
#include "app/chart/chartwidget.h"
#include "app/docwindow/densitywindow.h"
#include "app/docwindow/planeoverlay.h"
#include "chem/atoms.h"
#include "core/format.h"
#include "core/progress.h"
#include "density3d/densjob.h"
#include "document/document.h"
#include "orbitals/pointvalues.h"
#include "present/colors.h"
#include "present/densityoptions.h"
#include "present/documentoptions.h"

namespace zt {

namespace {

// Diff gives the vector from b to a, and Move steps k lengths of v from p; both keep whatever unit
// the coordinates carry.
T3DVector Diff(const TCoords& a, const TCoords& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
TCoords Move(const TCoords& p, const T3DVector& v, double k) { return {p.X + k * v.vx, p.Y + k * v.vy, p.Z + k * v.vz}; }
double Dist(const TCoords& a, const TCoords& b) { return VectorLength(Diff(a, b)); }

}  // namespace

bool Calc2DPlane(const TCoords& originA, const TCoords& pointA, const TCoords& pointB, bool automatic,
                 double extraSpace, const TAtoms* atoms, TPlaneFrame& frame) {
  auto bohr = [](const TCoords& p) { return TCoords{p.X / kPlaneBohr, p.Y / kPlaneBohr, p.Z / kPlaneBohr}; };
  TCoords o = bohr(originA), pa = bohr(pointA), pb = bohr(pointB);
  T3DVector a = Diff(pa, o), b = Diff(pb, o), c;
  CrossProduct(a, b, c);
  // Coincident or collinear points give a zero cross product, so the plane is refused and `frame`
  // is left untouched; the negated test also refuses NaN coordinates.
  if (!(VectorSqrNorm(c) >= 1e-12)) return false;
  TPlaneFrame f;
  NormalizeVector(a);
  NormalizeVector(b);
  CrossProduct(a, b, c);
  NormalizeVector(c);
  T3DVector b1;
  // A, B1 and C form an orthonormal basis; B keeps the direction towards point B only to measure
  // its height and to decide the shift below.
  CrossProduct(c, a, b1);
  f.A = a;
  f.B = b;
  f.C = c;
  f.B1 = b1;
  f.O = o;
  f.X2 = pa;
  f.X3 = pb;
  f.Leng1 = Dist(pa, o);
  double u = Dist(pb, o);
  // Leng2 is the height of point B over the A line. For example, with O=(0,0,0), A=(2,0,0) and
  // B=(1,3,0) in bohr, b1 is (0,1,0) and Leng2 = 3.
  f.Leng2 = u * VectorDotProduct(b, b1);
  double ab = VectorDotProduct(a, b);
  if (ab < 0) f.O = Move(f.O, a, u * ab);  // B lies behind the origin: start at its projection
  f.X3 = Move(f.O, b1, f.Leng2);
  f.Leng1 = Dist(f.X2, f.O);
  f.Leng2 = Dist(f.X3, f.O);

  // Without atoms the bounds are the triangle's own span along A and B1.
  double minA = 0, maxA = f.Leng1, minB = 0, maxB = f.Leng2;
  // In automatic mode the bounds come from the atoms alone: each atom is projected on A and B1
  // relative to O. Only the upper ends are later held to at least the side lengths, so minA may
  // stay above 0.
  if (automatic && atoms && atoms->Count() > 0) {
    minA = minB = 1e6;
    maxA = maxB = -1e6;
    for (int k = 0; k < atoms->Count(); ++k) {
      const TAtom* at = atoms->Get(k);
      T3DVector d = Diff(TCoords{at->X, at->Y, at->Z}, f.O);
      double pA = VectorDotProduct(d, a), pB = VectorDotProduct(d, b1);
      minA = std::min(minA, pA);
      maxA = std::max(maxA, pA);
      minB = std::min(minB, pB);
      maxB = std::max(maxB, pB);
    }
  }
  // The margin arrives in Angstrom and widens all four sides in bohr.
  double e = extraSpace / kPlaneBohr;
  maxA += e;
  maxB += e;
  minA -= e;
  minB -= e;
  maxA = std::max(f.Leng1, maxA);
  maxB = std::max(f.Leng2, maxB);
  // O moves to the (minA, minB) corner, so the sides become maxA - minA and maxB - minB long.
  f.O = Move(Move(f.O, a, minA), b1, minB);
  f.X2 = Move(f.O, a, maxA - minA);
  f.X3 = Move(f.O, b1, maxB - minB);
  f.Leng1 = Dist(f.X2, f.O);
  f.Leng2 = Dist(f.X3, f.O);
  // The shorter side grows to the longer one, half at each end. For example, Leng1 = 4 and Leng2 =
  // 6 give d = 1: O moves back 1 along A, X2 moves forward 1, and Leng1 becomes 6.
  if (f.Leng2 >= f.Leng1) {
    double d = (f.Leng2 - f.Leng1) / 2;
    f.Leng1 = f.Leng2;
    f.O = Move(f.O, a, -d);
    f.X2 = Move(f.X2, a, d);
  } else {
    double d = (f.Leng1 - f.Leng2) / 2;
    f.Leng2 = f.Leng1;
    f.O = Move(f.O, b1, -d);
    f.X3 = Move(f.X3, b1, d);
  }
  frame = f;
  return true;
}

int PlaneNodeCount(double leng, double h) {
  assert(h > 0);
  if (!(h > 0) || !std::isfinite(leng) || leng < 0) return 0;
  // The lattice covers the side's end. For example, leng = 10 and h = 3 give floor(3.33) + 2 = 5
  // nodes, at 0, 3, 6, 9 and 12. The cap keeps the count within int.
  double n = std::floor(leng / h) + 2;
  return n > 2e9 ? 2000000000 : static_cast<int>(n);
}

int AutoPlanePointCount(int64_t elapsedMs) {
  double elapsed = static_cast<double>(std::max<int64_t>(elapsedMs, 1));
  // The count is 150000 divided by the elapsed ms. For example, 20 ms gives 7500 points, while 5
  // ms would give 30000 and is clamped to 20000.
  double n = 3000.0 / elapsed * 50;
  n = std::clamp(n, 500.0, 20000.0);
  return static_cast<int>(std::floor(n));
}

double AutoPlaneStepAngstrom(double leng1, double leng2, int n) {
  // A step of sqrt(L1*L2/n) bohr puts about n nodes on the area. For example, L1 = L2 = 20 and n =
  // 400 give 1 bohr, about 0.529 Angstrom. n below 1 counts as 1.
  double h = std::sqrt(leng1 * leng2 / std::max(n, 1));
  return StepFieldValue(std::max(0.05, kPlaneBohr * h));
}

bool PlaneMemoryFits(int64_t ns, int64_t nt, int64_t availableMB) {
  // The product is taken in long double so that ns*nt*32 cannot overflow int64. For example, 2000
  // x 2000 nodes need 128e6 bytes, about 122 MB, which must be strictly below the available
  // amount.
  long double need = static_cast<long double>(ns) * nt * 32 / (1024.0L * 1024.0L);
  return need < static_cast<long double>(availableMB);
}

std::string TooManyPlanePointsMessage(int64_t n) {
  return "Too many points (" + IntToStr(n) + ").\nPlease, increase the step.";
}

std::string FlatPlaneMessage(double min, double max) {
  return "Unable to built contour map for this plane because the dispersion of values is too small:\nMin value = " +
         FloatToStr(min) + "\nMax value = " + FloatToStr(max) + "\nPlease select another plane.";
}

namespace {

// Folds one row into the running minimum and maximum of the finite values.
void FoldRange(const double* v, int n, bool& any, double& lo, double& hi) {
  // `any` tells whether lo and hi hold a value yet, so the range starts from the first finite
  // value and not from the caller's zeros; a row without finite values changes nothing.
  for (int k = 0; k < n; ++k) {
    if (!std::isfinite(v[k])) continue;
    if (!any) {
      lo = hi = v[k];
      any = true;
    } else {
      lo = std::min(lo, v[k]);
      hi = std::max(hi, v[k]);
    }
  }
}

int RowPercent(const TPlaneFrame& frame, int row, double h) {
  const double next = (row + 1) * h;
  // The share of Leng1 covered once row `row` is done, rounded half to even. For example, Leng1 =
  // 10 and h = 3 give 90 after row 2; row 3 reaches 12, which gives 120 and is clamped to 100. A
  // zero-length side reports 100.
  const int percent = frame.Leng1 > 0 ? static_cast<int>(RoundHalfEven(next / frame.Leng1 * 100)) : 100;
  return std::clamp(percent, 0, 100);
}

}  // namespace

TPlaneSamples SamplePlaneRows(const TPlaneFrame& frame, double h, const TPlaneRowFunction& f,
                              const std::function<bool(int, int)>& afterRow, int threads) {
  TPlaneSamples out;
  assert(h > 0);
  if (!(h > 0)) return out;
  out.H = h;
  const int ns = PlaneNodeCount(frame.Leng1, h), nt = PlaneNodeCount(frame.Leng2, h);
  out.NT = nt;
  bool any = false;
  // There are never more threads than rows; ns = 0 still leaves one thread.
  threads = std::clamp(threads, 1, std::max(1, ns));

  if (threads == 1) {
    // The single-thread path grows Values row by row, so a stop leaves exactly NS complete rows.
    out.Values.reserve(static_cast<size_t>(ns) * nt);
    std::vector<TCoords> points(static_cast<size_t>(nt));
    for (int i = 0; i < ns; ++i) {
      const double s = i * h;
      // Each row holds s fixed and runs t across all nt nodes.
      for (int j = 0; j < nt; ++j) points[static_cast<size_t>(j)] = frame.Point(s, j * h);
      const size_t first = out.Values.size();
      out.Values.resize(first + static_cast<size_t>(nt));
      f(points.data(), points.size(), out.Values.data() + first);
      FoldRange(out.Values.data() + first, nt, any, out.Min, out.Max);
      out.NS = i + 1;
      // A false answer counts only while rows remain. For example, with ns = 5, a false after row
      // 4 leaves Stopped unset because the map is complete anyway.
      if (afterRow && !afterRow(i, RowPercent(frame, i, h)) && i + 1 < ns) {
        out.Stopped = true;
        break;
      }
    }
    return out;
  }

  // Worker threads take the next row as soon as they are free and write it in place; this
  // thread takes the rows in order as they are done (range, progress, the stop test), so no
  // worker waits for another.  Rows evaluated beyond a stop are dropped.
  out.Values.resize(static_cast<size_t>(ns) * nt);
  // Each fetch_add hands a row index to exactly one worker. The done flags are guarded by the
  // mutex, and `error` keeps the first exception thrown.
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable rowDone;
  std::vector<unsigned char> done(static_cast<size_t>(ns), 0);
  std::exception_ptr error;
  auto work = [&] {
    std::vector<TCoords> points(static_cast<size_t>(nt));
    try {
      for (;;) {
        const int i = next.fetch_add(1);
        // Workers leave when the rows run out or when the stop flag is set by the calling thread,
        // by an error or by the TJoin guard.
        if (i >= ns || stop.load()) return;
        const double s = i * h;
        for (int j = 0; j < nt; ++j) points[static_cast<size_t>(j)] = frame.Point(s, j * h);
        // Each row is written into its own slice of the preallocated Values, and no two slices
        // overlap.
        f(points.data(), points.size(), out.Values.data() + static_cast<size_t>(i) * nt);
        {
          // The flag is set under the mutex so that the waiting predicate sees it; the
          // notification follows after the lock is released.
          const std::lock_guard<std::mutex> lock(mutex);
          done[static_cast<size_t>(i)] = 1;
        }
        // Only the calling thread waits on rowDone, so one notification is enough.
        rowDone.notify_one();
      }
    } catch (...) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        // Only the first exception is kept. Setting stop makes the other workers quit at their
        // next row, and the notification wakes the calling thread so it can rethrow.
        if (!error) error = std::current_exception();
      }
      stop = true;
      rowDone.notify_one();
    }
  };
  std::vector<std::thread> crew;
  crew.reserve(static_cast<size_t>(threads));
  for (int t = 0; t < threads; ++t) crew.emplace_back(work);
  // On any exit from the function, including an exception thrown by afterRow, TJoin sets stop and
  // joins the threads that are still joinable; the threads already joined on the normal paths are
  // skipped.
  struct TJoin {
    std::vector<std::thread>& Crew;
    std::atomic<bool>& Stop;
    ~TJoin() {
      Stop = true;
      for (std::thread& t : Crew)
        if (t.joinable()) t.join();
    }
  } join{crew, stop};

  for (int i = 0; i < ns; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Rows may finish out of order; this loop still takes them strictly in index order, waiting
      // for row i or for an error.
      rowDone.wait(lock, [&] { return done[static_cast<size_t>(i)] != 0 || error != nullptr; });
      if (error) {
        const std::exception_ptr e = error;
        // The lock is released before joining, so that workers blocked on the mutex can finish.
        // The rethrow discards `out`, including the rows already done.
        lock.unlock();
        stop = true;
        for (std::thread& t : crew) t.join();
        std::rethrow_exception(e);
      }
    }
    FoldRange(out.Values.data() + static_cast<size_t>(i) * nt, nt, any, out.Min, out.Max);
    out.NS = i + 1;
    if (afterRow && !afterRow(i, RowPercent(frame, i, h)) && i + 1 < ns) {
      out.Stopped = true;
      break;
    }
  }
  // The workers must be joined before the resize, because a worker may still be writing a row
  // beyond NS.
  stop = true;
  for (std::thread& t : crew) t.join();
  // This trims a stopped map to NS rows and leaves a complete one unchanged.
  out.Values.resize(static_cast<size_t>(out.NS) * nt);
  return out;
}

TPlaneSamples SamplePlane(const TPlaneFrame& frame, double h, const std::function<double(const TCoords&)>& f,
                          const std::function<bool(int, int)>& afterRow) {
  // The point function runs on the calling thread only, because the thread count keeps its default
  // of 1.
  return SamplePlaneRows(
      frame, h,
      [&f](const TCoords* points, size_t count, double* values) {
        for (size_t k = 0; k < count; ++k) values[k] = f(points[k]);
      },
      afterRow);
}

// ---- the window's plane map ----------------------------------------------------------------------

namespace {

double FieldNumber(const QLineEdit* e) {
  bool ok = false;
  double v = e ? e->text().trimmed().toDouble(&ok) : 0;
  // A null field, text that is no number, or an infinite or NaN value all read as 0.
  return ok && std::isfinite(v) ? v : 0;
}

}  // namespace

TCoords PlaneFieldPoint(const TfrToolDensity& window, int p) {
  return {FieldNumber(window.eElem[p][0]), FieldNumber(window.eElem[p][1]), FieldNumber(window.eElem[p][2])};
}

TDensityPlane::TDensityPlane(TfrToolDensity& window) : QObject(&window), w_(window) {
  // One clock serves every plane map and is started by the first one, so MonotonicMs counts from
  // that first construction.
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  MonotonicMs = [] { return static_cast<int64_t>(clock.elapsed()); };
  w_.AddModeEvaluation(TDrawingMode::TwoD_Mode, [this](TDensJob& job) { EvaluatePlane(job); });
  // The overlay's controls start as the map expects them: the structure shown, the isolines
  // filled, the distance filter from 1 to 100 at 100 (all atoms); a change of any repaints the
  // map.
  if (w_.cbShowAtoms) w_.cbShowAtoms->setChecked(true);
  if (w_.cbFillIsolines) {
    w_.cbFillIsolines->setChecked(true);
    connect(w_.cbFillIsolines, &QCheckBox::toggled, this, [this] {
      if (w_.Chart()) w_.Chart()->update();
    });
  }
  if (w_.tbDistToPlane) {
    w_.tbDistToPlane->setRange(1, 100);
    w_.tbDistToPlane->setValue(100);
    connect(w_.tbDistToPlane, &QSlider::valueChanged, this, [this] {
      if (w_.Chart()) w_.Chart()->update();
    });
  }
  if (w_.cbShowAtoms)
    connect(w_.cbShowAtoms, &QCheckBox::toggled, this, [this] {
      if (w_.Chart()) w_.Chart()->update();
    });
  // Pass 1 is tied to the series' BeforeSeries hook and pass 2 to AfterSeries, so atoms can be
  // drawn on either side of the map.
  series_.BeforeSeries = [this](TChartCanvas& canvas) { PaintAtoms(canvas, 1); };
  series_.AfterSeries = [this](TChartCanvas& canvas) { PaintAtoms(canvas, 2); };
  if (TChartWidget* chart = w_.Chart()) {
    // The chart's earlier BeforeDrawSeries hook is kept and runs before the map's own Paint.
    auto before = chart->Hooks().BeforeDrawSeries;
    chart->Hooks().BeforeDrawSeries = [this, before](TChartCanvas& canvas) {
      if (before) before(canvas);
      Paint(canvas);
    };
    connect(chart, &TChartWidget::MouseMove, this, [this](QMouseEvent* e) {
      if (w_.DrawingMode() != TDrawingMode::TwoD_Mode) return;
      ReadOut(e->position().x(), e->position().y());
      // During a Shift drag every move adds a line. Because AddIsolineAt rebuilds the levels
      // first, only the latest added line remains.
      if (adding_) AddIsolineAt(lastValue_);
    });
    connect(chart, &TChartWidget::MouseDown, this, [this](QMouseEvent* e) {
      if (w_.DrawingMode() != TDrawingMode::TwoD_Mode || e->button() != Qt::LeftButton ||
          !(e->modifiers() & Qt::ShiftModifier))
        return;
      // adding_ is set even when the readout fails, so later moves over a built map can still add
      // lines.
      adding_ = true;
      if (ReadOut(e->position().x(), e->position().y())) AddIsolineAt(lastValue_);
    });
    connect(chart, &TChartWidget::MouseUp, this, [this](QMouseEvent*) {
      if (!adding_) return;
      adding_ = false;
      w_.Chart()->update();
    });
  }
}

TDensityPlane::~TDensityPlane() = default;

const TDensityOptions* TDensityPlane::Options() const {
  TDocument* doc = w_.Document();
  return doc && doc->Options() ? doc->Options()->DensityOptions.get() : nullptr;
}

TContourPalette TDensityPlane::Palette() const {
  TContourPalette p;
  if (const TDensityOptions* o = Options()) {
    p.Start = o->StartValColor;
    p.Middle = o->MidValColor;
    p.End = o->EndValColor;
  }
  return p;
}

double TDensityPlane::GetLowerLevel() const {
  double v = 0;
  if (w_.cbMinValueCut && w_.cbMinValueCut->isChecked()) {
    bool ok = false;
    v = w_.eMinValueCut->text().trimmed().toDouble(&ok);
    if (ok) return v;
  }
  // When no cut applies, or the cut's text is no number, the lowest automatic level is used; with
  // no levels at all the result is 0.
  return series_.Levels.empty() ? 0 : series_.Levels.front().UpToValue;
}

double TDensityPlane::GetUpperLevel() const {
  if (w_.cbMaxValueCut && w_.cbMaxValueCut->isChecked()) {
    bool ok = false;
    double v = w_.eMaxValueCut->text().trimmed().toDouble(&ok);
    if (ok) return v;
  }
  return series_.Levels.empty() ? 0 : series_.Levels.back().UpToValue;
}

TColor TDensityPlane::LevelColorOf(double value) const {
  return LevelColor(Palette(), value, GetLowerLevel(), GetUpperLevel());
}

void TDensityPlane::SetIsolines(int count, bool recreate) {
  if (w_.DrawingMode() != TDrawingMode::TwoD_Mode) return;
  series_.Palette = Palette();
  if (recreate) {
    series_.NumLevels = count;
    series_.CreateAutoLevels();
  }
  const bool minCut = w_.cbMinValueCut && w_.cbMinValueCut->isChecked();
  const bool maxCut = w_.cbMaxValueCut && w_.cbMaxValueCut->isChecked();
  // With no cut, or no levels, the automatic levels stay as they are.
  if ((!minCut && !maxCut) || series_.Levels.empty()) return;
  // `top` is read before any change, so it holds the highest automatic level.
  const double top = series_.Levels.back().UpToValue;
  const double lo = GetLowerLevel(), hi = GetUpperLevel();
  series_.Levels.front().UpToValue = lo;
  const int n = static_cast<int>(series_.Levels.size());
  bool upperEmpty = false;
  TColor upperColor = 0;
  if (const TDensityOptions* o = Options()) {
    upperEmpty = o->UpperColorEmpty;
    upperColor = o->UpperColor;
  }
  // When hi reaches the top or the upper colour is disabled, levels 1 to n-1 are spread from lo to
  // hi; otherwise levels 1 to n-2 are spread from lo to hi and the last level keeps `top` and the
  // upper colour. For example, n = 5, lo = 0 and hi = 1 give 0, .25, .5, .75, 1 in the first case
  // and 0, 1/3, 2/3, 1, top in the second.
  if (hi >= top || upperEmpty) {
    for (int i = 1; i < n; ++i) {
      double v = lo + (hi - lo) * i / (n - 1);
      series_.Levels[i].UpToValue = v;
      series_.Levels[i].Color = LevelColor(series_.Palette, v, lo, hi);
    }
  } else {
    for (int i = 1; i + 1 < n; ++i) {
      double v = lo + (hi - lo) * i / std::max(n - 2, 1);
      series_.Levels[i].UpToValue = v;
      series_.Levels[i].Color = LevelColor(series_.Palette, v, lo, hi);
    }
    if (n > 1) series_.Levels.back().Color = upperColor;
  }
}

void TDensityPlane::ResetIsolines() {
  // At least 3 levels are made, and 11 when the window has no spin box.
  SetIsolines(std::max(w_.seIsoLines ? w_.seIsoLines->value() : 11, 3), true);
}

bool TDensityPlane::ReadOut(double pixelX, double pixelY) {
  // A readout needs a built map and the window's MoUnit; otherwise the status text is cleared.
  if (!w_.Is2DImageBuilded() || !w_.MoUnit()) {
    if (w_.statusValue) w_.statusValue->clear();
    return false;
  }
  std::unique_ptr<TDensJob> job = w_.GetDensJob(false);
  if (!job) return false;
  const TChartGeometry& g = w_.Chart()->Geometry();
  // The chart axes are in Angstrom from the region's corner; dividing by kPlaneBohr gives s and t
  // in bohr on frame_.
  const double s = g.PixelToValue(TAxisSide::Bottom, pixelX) / kPlaneBohr;
  const double t = g.PixelToValue(TAxisSide::Left, pixelY) / kPlaneBohr;
  lastValue_ = job->CalcDensInPoint(frame_.Point(s, t));
  if (w_.statusValue) w_.statusValue->setText(QString::fromStdString("Value = " + FloatToStrFixed(lastValue_, 7)));
  return true;
}

void TDensityPlane::AddIsolineAt(double value) {
  if (!std::isfinite(value)) return;
  // The levels are rebuilt from the spin box first, which drops any line added earlier.
  ResetIsolines();
  auto& levels = series_.Levels;
  // The last level is skipped, so a colour that SetIsolines gave it for values above the upper cut
  // is kept.
  for (size_t k = 0; k + 1 < levels.size(); ++k) levels[k].Color = LevelColorOf(levels[k].UpToValue);
  TContourLevel added{value, LevelColorOf(value), false};
  // The new level is placed in value order: before the first level, between the first neighbours
  // that enclose it, or at the end. For example, with levels 0, 1 and 2, the value 1.5 goes after
  // index 1.
  if (levels.empty() || value < levels.front().UpToValue) {
    levels.insert(levels.begin(), added);
  } else {
    bool placed = false;
    for (size_t k = 0; k + 1 < levels.size() && !placed; ++k)
      if (levels[k].UpToValue <= value && value <= levels[k + 1].UpToValue) {
        levels.insert(levels.begin() + static_cast<long>(k) + 1, added);
        placed = true;
      }
    if (!placed) levels.push_back(added);
  }
  w_.Chart()->update();
}

void TDensityPlane::Clear2D() {
  series_.Clear();
  mapSide_ = 0;
  frame_ = TPlaneFrame();
  atoms_.reset();
  w_.SetIs2DImageBuilded(false);
}

void TDensityPlane::Paint(TChartCanvas& canvas) {
  if (w_.DrawingMode() != TDrawingMode::TwoD_Mode || !w_.Is2DImageBuilded() || series_.IsEmpty()) return;
  TContourSeries& s = series_;
  // The options are read on every paint, so edits made in the options dialog show without sampling
  // again.
  if (const TDensityOptions* options = Options()) {
    const TDensityOptions& o = *options;
    s.TransparencyPercent = o.TwoDTransparency;
    // Levels below 1e-7, meaning negative or practically zero values, are drawn dashed when
    // NegativeDotted is set.
    for (TContourLevel& l : s.Levels) l.Dashed = o.NegativeDotted && l.UpToValue < 1e-7;
    s.MarksVisible = o.TwoDShowMarks;
    s.MarksFont = o.IsolinesFont;
    s.MarksFormat = ContourValueFormat(o.TwoDLegendDigist);
    // The mark density: a mark every 40 pixels of line per step below 10 (4 -> 240 px).
    s.MarkSpacing = 40 * std::clamp(10 - o.TwoDMarkDens, 1, 10);
  }
  // Without the checkbox the map is always filled.
  s.Filled = !w_.cbFillIsolines || w_.cbFillIsolines->isChecked();
  s.Draw(canvas);
}

void TDensityPlane::PaintAtoms(TChartCanvas& canvas, int which) {
  if (w_.DrawingMode() != TDrawingMode::TwoD_Mode || !w_.Is2DImageBuilded() || !atoms_) return;
  if (w_.cbShowAtoms && !w_.cbShowAtoms->isChecked()) return;
  const TDensityOptions* options = Options();
  if (!options || !options->AtomsOptions) return;
  const TDensityAtomsOptions& o = *options->AtomsOptions;
  // Without the slider the filter is 100.
  const int filter = w_.tbDistToPlane ? std::clamp(w_.tbDistToPlane->value(), 1, 100) : 100;
  PaintPlaneOverlay(canvas, BuildPlaneOverlay(*atoms_, frame_, o, which, filter), o);
}

void TDensityPlane::EvaluatePlane(TDensJob& job) {
  w_.SetIs2DImageBuilded(false);
  lastSamples_ = 0;
  TCoords p[3];
  for (int k = 0; k < 3; ++k) p[k] = PlaneFieldPoint(w_, k);
  std::unique_ptr<TAtoms> atoms = job.GetAtoms();
  TPlaneFrame frame;
  const bool automatic = w_.cbAutomaticPlane && w_.cbAutomaticPlane->isChecked();
  const double extra = w_.seAdditionalSpace ? w_.seAdditionalSpace->value() : 0;
  // On refusal the previous frame_ and atoms_ stay, but the map is marked unbuilt, so nothing of
  // them is drawn.
  if (!Calc2DPlane(p[0], p[1], p[2], automatic, extra, atoms.get(), frame)) {
    Dialogs().Error(&w_, QStringLiteral("Error"), QString::fromUtf8(kCollinearPointsMessage));
    return;
  }
  frame_ = frame;
  atoms_ = std::move(atoms);
  w_.ProgressBar1->setRange(0, 100);
  w_.ProgressBar1->setValue(0);
  w_.ProgressBar1->setVisible(true);
  if (!w_.cbCustomSteps->isChecked()) {
    // The first evaluation is left out of the timing, and the timed evaluations at the origin set
    // the automatic step, which is written into the step field.
    job.CalcDensInPoint(TCoords{0, 0, 0});
    const int64_t start = MonotonicMs();
    for (int i = 0; i < kTimingEvaluations; ++i) job.CalcDensInPoint(TCoords{0, 0, 0});
    const int n = AutoPlanePointCount(MonotonicMs() - start);
    w_.seSteps->setValue(AutoPlaneStepAngstrom(frame.Leng1, frame.Leng2, n));
  }
  // Both the automatic and the custom step are read back from the field and converted to bohr.
  const double h = StepFieldValue(w_.seSteps->value()) / kPlaneBohr;
  assert(h > 0);
  const int64_t ns = PlaneNodeCount(frame.Leng1, h), nt = PlaneNodeCount(frame.Leng2, h);
  // An injected memory query takes precedence over the system one.
  const int64_t available = AvailableMemoryMB ? AvailableMemoryMB() : GetAvailableMemoryMB();
  if (!PlaneMemoryFits(ns, nt, available)) {
    w_.ProgressBar1->setVisible(false);
    Dialogs().Error(&w_, QStringLiteral("Error"), QString::fromStdString(TooManyPlanePointsMessage(ns * nt)));
    return;
  }
  // Rows a batch at a time, one row per processor, through the prepared evaluator (each call
  // works in an area of its own, so rows can be evaluated side by side).
  const TDensJobEvaluator evaluator(job);
  TPlaneSamples samples = SamplePlaneRows(
      frame, h,
      [&evaluator](const TCoords* points, size_t count, double* values) {
        std::vector<double> scratch;
        evaluator.Evaluate(points, count, values, scratch);
      },
      [this](int, int percent) {
        w_.ProgressBar1->setValue(percent);
        QApplication::processEvents();
        return !w_.NewTask();
      },
      TOrbitalPointEvaluator::DefaultThreads());
  lastSamples_ = static_cast<int64_t>(samples.Values.size());
  TChartGeometry& g = w_.Chart()->Geometry();
  // A map needs at least two rows. When such a short result is also flat, the flat warning below
  // is shown instead.
  if (samples.NS < 2 && !IsFlatPlaneRange(samples.Min, samples.Max)) {
    // Stopped within the first row: nothing a map can be drawn from, and nothing to complain of.
    series_.Clear();
    w_.ProgressBar1->setVisible(false);
    return;
  }
  // A result with no finite values also lands here, since Min and Max are then both 0.
  if (IsFlatPlaneRange(samples.Min, samples.Max)) {
    series_.Clear();
    w_.SetIs2DImageBuilded(false);
    w_.ProgressBar1->setVisible(false);
    MessageRequest request;
    request.Icon = QMessageBox::Warning;
    request.Caption = QStringLiteral("Information");
    request.Text = QString::fromStdString(FlatPlaneMessage(samples.Min, samples.Max));
    Dialogs().Message(&w_, request);
    return;
  }
  // The lattice starts at 0 with a spacing of h Angstrom, so the chart reads Angstrom from corner
  // O.
  series_.SetData(0, 0, h * kPlaneBohr, samples.NS, samples.NT, std::move(samples.Values));
  w_.SetIs2DImageBuilded(true);
  ResetIsolines();
  // After squaring, both sides are equal, so both axes span the same square from 0 to `side`.
  const double side = kPlaneBohr * std::max(frame.Leng1, frame.Leng2);
  mapSide_ = side;
  g.SetMinMax(TAxisSide::Bottom, 0, side);
  g.SetMinMax(TAxisSide::Left, 0, side);
  w_.ProgressBar1->setVisible(false);
}

}  // namespace zt
