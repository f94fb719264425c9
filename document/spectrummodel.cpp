/*
 * Computes the chart's numbers from the document's calculations as the host lists them. Each
 * calculated spectrum is first reduced to finite sticks (shifted energy, strength) by
 * SpectrumSticks, and SpectrumBandSum copies these once so the envelope can be evaluated at the
 * 800 points of SpectrumGrid. SpectrumModel walks host_.AvailableCalculations() again on every
 * query, with no cache, so its results follow the document as it is at the call. The vertical
 * range, the legend and both exports share the same filters: visible spectra, finite values, and
 * experimental spectra with at least two points.
 */
#include "document/spectrummodel.h"

#include <algorithm>
#include <cmath>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "core/energy.h"
#include "core/format.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "present/spectrumoptions.h"

namespace zt {

namespace {

// exp(-t) is exactly 0 in double precision for t above this (the least subnormal is e^-744.4).
constexpr double kExpCutoff = 746;
// Counted in UTF-16 code units, since titles are std::u16string.
constexpr size_t kLegendTextLength = 100;

bool Finite(double v) { return std::isfinite(v); }

// Code of other libraries (Qt's platform code among it) may return with the upper halves of the
// AVX registers still in use.  Every call of the maths library's exp (VEX-coded) from our SSE code
// then pays a state transition of about a hundred cycles: the Gaussian sum of a large spectrum
// ran 26 times slower inside the program than in a test.  One vzeroupper before a run of exp
// calls clears that state.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) void ZeroUpperAvx() { _mm256_zeroupper(); }
// The CPU is probed once; the static local is initialised on first use and reused by every later
// call.
void ClearUpperVectorState() {
  static const bool hasAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  if (hasAvx) ZeroUpperAvx();
}
#else
void ClearUpperVectorState() {}
#endif

// Titles of up to 100 units are returned whole; a 130-unit title keeps its first 100.
std::u16string LegendText(const std::u16string& title) {
  return title.size() > kLegendTextLength ? title.substr(0, kLegendTextLength) : title;
}

}  // namespace

// Relies on the unit codes euNm..euHartree forming one contiguous range: a stored code of 7, or of
// -1, falls back to nm.
int SpectrumDisplayUnit(const TSpectrumDiagramOptions* options) {
  if (!options) return euNm;
  const int u = options->SpectrEnergyUnit;
  return u >= euNm && u <= euHartree ? u : euNm;
}

// Each point is computed from i rather than by adding a step, so no rounding error builds up along
// the grid. For lo = 200 and hi = 600 the step is 0.5, giving x[0] = 200 and x[799] = 599.5.
std::vector<double> SpectrumGrid(double lo, double hi) {
  if (lo > hi) std::swap(lo, hi);
  std::vector<double> x(kSpectrumGridPoints);
  for (int i = 0; i < kSpectrumGridPoints; ++i) x[i] = lo + (hi - lo) * i / kSpectrumGridPoints;
  return x;
}

// ---- SpectrumBandSum ---------------------------------------------------------------------------

SpectrumBandSum::SpectrumBandSum(const TCalculatedSpectr& spectrum) {
  // The spectrum must have a shape; it is dereferenced without a check.
  const TSpectrShape& shape = *spectrum.SpectrShape;
  // Without an envelope, Value is 0 and Values is empty; the sticks are still collected for
  // BandCount.
  hasEnvelope_ = shape.HasEnvelope() && Finite(shape.HalfWidth);
  gauss_ = shape.ShapeType == TSpectrShape::stGauss;
  w_ = shape.HalfWidth;
  // The same expressions as TSpectrShape::BandValue, so that the sums agree to the last bit.
  const double sigma = w_ / std::sqrt(2 * std::log(2.0));
  twoSigma2_ = 2 * sigma * sigma;
  scale_ = shape.CurveScale;
  // The bands are copied once into two parallel arrays, so each of the 800 grid evaluations loops
  // over plain doubles instead of the state list.
  for (const SpectrumStick& s : SpectrumSticks(spectrum)) {
    energies_.push_back(s.Energy);
    strengths_.push_back(s.Strength);
  }
}

double SpectrumBandSum::Value(double e) const {
  if (!hasEnvelope_) return 0;
  const size_t n = energies_.size();
  const double* E = energies_.data();
  const double* f = strengths_.data();
  double s = 0;
  if (gauss_) {
    // Called once per evaluation, before the loop of exp calls, and not once per band.
    ClearUpperVectorState();
    for (size_t k = 0; k < n; ++k) {
      const double d = e - E[k];
      const double t = d * d / twoSigma2_;
      if (t > kExpCutoff) continue;  // the term is +0 or -0 and leaves the sum as it is
      s += f[k] * std::exp(-t);
    }
  } else {
    const double w2 = w_ * w_;
    for (size_t k = 0; k < n; ++k) {
      const double d = e - E[k];
      // At d = 0 a term equals f, and at d = w it equals f / 2.
      s += f[k] * w_ * w_ / (d * d + w2);
    }
  }
  return s * scale_;
}

// Each grid value is in the display unit and is converted to eV before evaluation. In nm the grid
// is even in wavelength, not in energy.
std::vector<double> SpectrumBandSum::Values(const std::vector<double>& grid, int unit) const {
  std::vector<double> y;
  if (!hasEnvelope_) return y;
  y.reserve(grid.size());
  for (double x : grid) y.push_back(Value(ConvertEnergy(unit, euEV, x)));
  return y;
}

// The states list must exist. Each stick keeps its state pointer so the chart can map a stick back
// to its excited state. A band whose energy plus shift overflows to infinity is dropped like a
// NaN.
std::vector<SpectrumStick> SpectrumSticks(const TCalculatedSpectr& spectrum) {
  std::vector<SpectrumStick> sticks;
  const TExcitedStates* states = spectrum.ExcitedStates();
  sticks.reserve(states->Count());
  for (int i = 0; i < states->Count(); ++i) {
    const TExcitedState* st = states->Get(i);
    const double e = st->Energy() + spectrum.EnergyShift();
    if (!Finite(e) || !Finite(st->OscillForce)) continue;
    sticks.push_back({e, st->OscillForce, st});
  }
  return sticks;
}

// A point is kept only when both its position and its value are finite; the others are skipped
// without a gap.
std::vector<SpectrumPoint> SpectrumFinitePoints(const TExperimentalSpectr& spectrum) {
  std::vector<SpectrumPoint> points;
  const TExperimentalPoints& list = *spectrum.ExperimentalPoints;
  points.reserve(list.Count());
  for (int i = 0; i < list.Count(); ++i) {
    const TExperimentalPoint* p = list.Get(i);
    if (Finite(p->AbsobtionWave()) && Finite(p->OscillForce)) points.push_back({p->AbsobtionWave(), p->OscillForce});
  }
  return points;
}

double SpectrumFiniteMaxValue(const TExperimentalSpectr& spectrum) {
  double m = 0;
  // Because m starts at 0, a spectrum with only negative values gives 0.
  for (const SpectrumPoint& p : SpectrumFinitePoints(spectrum)) m = std::max(m, p.Value);
  return m;
}

double SpectrumVerticalRange::LeftMax() const {
  // With M = 0.5, ExpMax = 0, CurveMax = 2 and StickMax = 1.5, the axis top is 1.5 * 2 = 3. The
  // defaults (1e-6, 0, -1) keep the result positive even with nothing shown.
  return (MaxShift + 1) * std::max({ExpMax, CurveMax, StickMax});
}

// ---- SpectrumModel -----------------------------------------------------------------------------

int SpectrumModel::DisplayUnit() const { return SpectrumDisplayUnit(host_.SpectrumOptions()); }

double SpectrumModel::EnergyToDisplayUnit(double energyEV) const { return ConvertEnergy(euEV, DisplayUnit(), energyEV); }

double SpectrumModel::DisplayUnitToEnergy(double value) const { return ConvertEnergy(DisplayUnit(), euEV, value); }

// Units that are null or have no excited-state data are skipped.
std::vector<TCalculatedSpectr*> SpectrumModel::VisibleCalculatedSpectra() const {
  std::vector<TCalculatedSpectr*> list;
  for (TMoUnit* u : host_.AvailableCalculations()) {
    if (!u || !u->WorkExS()) continue;
    const TCalculatedSpectrs& calc = *u->WorkExS()->CalculatedSpectrs;
    for (int i = 0; i < calc.Count(); ++i)
      if (calc.Get(i)->Visible) list.push_back(calc.Get(i));
  }
  return list;
}

// The band sum is rebuilt on every call; callers that need several values of one spectrum should
// keep their own SpectrumBandSum.
std::vector<double> SpectrumModel::Envelope(const TCalculatedSpectr& spectrum, const std::vector<double>& grid) const {
  return SpectrumBandSum(spectrum).Values(grid, DisplayUnit());
}

// A visible spectrum without finite sticks contributes m = 0, so r becomes 0 rather than -1.
// ExperimentFactor then returns 1 through its 1e-12 test.
double SpectrumModel::ExperimentReference(TMoUnit& unit) {
  double r = -1;
  if (!unit.WorkExS()) return r;
  const TCalculatedSpectrs& calc = *unit.WorkExS()->CalculatedSpectrs;
  for (int i = 0; i < calc.Count(); ++i) {
    const TCalculatedSpectr* s = calc.Get(i);
    if (!s->Visible) continue;
    double m = 0;
    bool first = true;
    for (const SpectrumStick& st : SpectrumSticks(*s)) {
      // m starts from the first stick even when that strength is negative, so an all-negative
      // spectrum yields its largest negative value.
      if (first || st.Strength > m) m = st.Strength;
      first = false;
    }
    const double v = m * s->SpectrShape->CurveScale;
    if (Finite(v)) r = std::max(r, v);
  }
  return r;
}

double SpectrumModel::ExperimentFactor(const TExperimentalSpectr& spectrum, double reference) {
  if (!spectrum.AutoScale) return Finite(spectrum.ScaleFactor) ? spectrum.ScaleFactor : 1.0;
  const double m = SpectrumFiniteMaxValue(spectrum);
  // -1 is the reference of a calculation that shows no calculated spectrum
  if (reference == -1 || std::fabs(reference) < 1e-12 || std::fabs(m) < 1e-12) return 1.0;
  // With reference 0.8 and a tallest experimental value of 0.4, the overlay is drawn at factor 2,
  // so its peak meets the tallest scaled stick.
  return reference / m;
}

bool SpectrumModel::IsExperimentDrawn(const TExperimentalSpectr& spectrum) {
  // Fewer than two finite points cannot form a path, so such a spectrum is neither drawn nor
  // listed.
  return spectrum.Visible && SpectrumFinitePoints(spectrum).size() >= 2;
}

// Sticks count toward StickMax even when their spectrum has no envelope. Each experimental overlay
// is scaled by the reference of its own calculation, so overlays of different calculations scale
// independently.
SpectrumVerticalRange SpectrumModel::VerticalRange(double docLo, double docHi) const {
  SpectrumVerticalRange r;
  const std::vector<double> grid = SpectrumGrid(docLo, docHi);
  const int unit = DisplayUnit();
  for (TMoUnit* u : host_.AvailableCalculations()) {
    if (!u || !u->WorkExS()) continue;
    TWorkExS& w = *u->WorkExS();
    for (int i = 0; i < w.CalculatedSpectrs->Count(); ++i) {
      const TCalculatedSpectr& s = *w.CalculatedSpectrs->Get(i);
      if (!s.Visible) continue;
      ++r.VisibleCalculated;
      for (const SpectrumStick& st : SpectrumSticks(s)) r.StickMax = std::max(r.StickMax, st.Strength);
      const SpectrumBandSum sum(s);
      if (!sum.HasEnvelope()) continue;
      for (double y : sum.Values(grid, unit))
        if (Finite(y)) r.CurveMax = std::max(r.CurveMax, y);
    }
    const double reference = ExperimentReference(*u);
    for (int i = 0; i < w.ExperimentalSpectrs->Count(); ++i) {
      const TExperimentalSpectr& e = *w.ExperimentalSpectrs->Get(i);
      if (!e.Visible) continue;
      const double v = ExperimentFactor(e, reference) * SpectrumFiniteMaxValue(e);
      if (Finite(v)) r.ExpMax = std::max(r.ExpMax, v);
    }
  }
  r.MaxShift = MaxOscillShift();
  return r;
}

// All spectra of a calculation count, hidden ones included, once it shows any spectrum. This keeps
// the offsets steady when single spectra are toggled.
double SpectrumModel::MaxOscillShift() const {
  double m = 0;
  for (TMoUnit* u : host_.AvailableCalculations()) {
    if (!u || !u->WorkExS()) continue;
    TWorkExS& w = *u->WorkExS();
    if (!w.IsHaveVisibleCalcSpectrum() && !w.IsHaveVisibleExpSpectrum()) continue;
    TCustomSpectra* all = w.AvailableSpectra();
    for (int i = 0; i < all->Count(); ++i) {
      const double shift = all->Get(i)->OscillShift;
      if (Finite(shift)) m = std::max(m, shift);
    }
  }
  return m;
}

int SpectrumModel::EnvelopeOffset(double oscillShift, int topRow, int bottomRow, double maxShift) {
  // Rows grow downward, so topRow - bottomRow is negative and the envelope moves up. For shift 1,
  // rows 20 and 420, and M = 1, d = 1 * (-400) / 2 = -200. A non-finite quotient, as with M + 1 =
  // 0, gives 0.
  const double d = oscillShift * (topRow - bottomRow) / (maxShift + 1);
  return Finite(d) ? RoundToInt(d) : 0;
}

// Spectra that are neither calculated nor experimental are skipped. The order follows the listed
// calculations and then each one's AvailableSpectra.
std::vector<SpectrumLegendEntry> SpectrumModel::LegendEntries() const {
  std::vector<SpectrumLegendEntry> entries;
  for (TMoUnit* u : host_.AvailableCalculations()) {
    if (!u || !u->WorkExS()) continue;
    TWorkExS& w = *u->WorkExS();
    if (!w.IsHaveVisibleCalcSpectrum() && !w.IsHaveVisibleExpSpectrum()) continue;
    TCustomSpectra* all = w.AvailableSpectra();
    for (int i = 0; i < all->Count(); ++i) {
      TCustomSpectr* s = all->Get(i);
      if (auto* c = dynamic_cast<TCalculatedSpectr*>(s)) {
        if (c->Visible) entries.push_back({s, true, LegendText(s->Title)});
      } else if (auto* e = dynamic_cast<TExperimentalSpectr*>(s)) {
        if (IsExperimentDrawn(*e)) entries.push_back({s, false, LegendText(s->Title)});
      }
    }
  }
  return entries;
}

// Without a measure function every text counts as width 0, giving 41. A widest text of 57.3 px
// gives Round(57.8) = 58, so 99.
int SpectrumModel::LegendWidth(const SpectrumTextMeasure& measure) const {
  const TSpectrumDiagramOptions* o = host_.SpectrumOptions();
  if (!o || !o->SpectrLegend->Visible) return 10;
  int widest = 0;
  for (const SpectrumLegendEntry& e : LegendEntries()) {
    const double w = measure ? measure(e.Text) : 0;
    if (Finite(w)) widest = std::max(widest, RoundToInt(w + 0.5));
  }
  return 41 + widest;
}

std::string SpectrumModel::ExportHeader(int unit) {
  // The default branch covers nm and any unknown unit code.
  switch (unit) {
    case euEV: return "    Energy[eV]       Value";
    case euCm: return "    Energy[cm-1]       Value";
    case euHartree: return "    Energy[a.u.]       Value";
    default: return "    Energy[nm]       Value";
  }
}

std::vector<std::string> SpectrumModel::PeaksLines() const {
  const int unit = DisplayUnit();
  std::vector<std::string> lines{ExportHeader(unit)};
  for (TMoUnit* u : host_.AvailableCalculations()) {
    if (!u || !u->WorkExS()) continue;
    const TCalculatedSpectrs& calc = *u->WorkExS()->CalculatedSpectrs;
    for (int i = 0; i < calc.Count(); ++i) {
      const TCalculatedSpectr& s = *calc.Get(i);
      // The empty line is added before the visibility test, so hidden spectra still leave a blank
      // line in the export.
      lines.emplace_back();
      if (!s.Visible) continue;
      for (const SpectrumStick& st : SpectrumSticks(s))
        lines.push_back(Format(" %15.10f  %15.10f ", {ConvertEnergy(euEV, unit, st.Energy), st.Strength}));
    }
  }
  return lines;
}

// A spectrum without an envelope yields an empty y and adds no lines. The grid values are written
// in the display unit exactly as generated.
std::vector<std::string> SpectrumModel::ShapesLines(double lo, double hi) const {
  const int unit = DisplayUnit();
  std::vector<std::string> lines{ExportHeader(unit)};
  const std::vector<double> grid = SpectrumGrid(lo, hi);
  for (TCalculatedSpectr* s : VisibleCalculatedSpectra()) {
    const std::vector<double> y = Envelope(*s, grid);
    for (size_t i = 0; i < y.size(); ++i) lines.push_back(Format(" %15.10f %15.10f ", {grid[i], y[i]}));
  }
  return lines;
}

}  // namespace zt
