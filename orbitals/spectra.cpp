/*
 * Implements stored excited states, the band shape, calculated and experimental spectra, and their
 * per-calculation container TWorkExS. TWorkExS owns one collection of each kind and keeps a
 * non-owning view of both, which is brought back in line with the collections on each
 * AvailableSpectra call. Its range queries go through that view, and its state navigation goes
 * through the active calculated spectrum, a cached pointer that is checked against its collection
 * whenever it is asked for. Each WriteParams writes fields in exactly the order its ReadParams
 * reads them, and the readers branch on ReadVers for older layouts. A spectrum read without a
 * stored amplitude norm keeps it pending until ApplyLegacyAmplitudeNorm runs after reading.
 */
#include "orbitals/spectra.h"

#include <algorithm>
#include <cmath>

#include "core/energy.h"
#include "core/textutil.h"
#include "orbitals/bands.h"
#include "present/documentoptions.h"

namespace zt {

namespace {
// Shifted energies stay inside this window (eV).
constexpr double kMinShiftedEnergy = -80;
// With these bounds, a spectrum whose largest unshifted energy is 10 eV has GetMaxEnergyShift 50 -
// 10 = 40.
constexpr double kMaxShiftedEnergy = 50;

// Reads and drops one nested block.
void SkipBlock(TIOStream& sw) { sw.ReadChildBlock(); }
}  // namespace

// ---- TExcitedState ------------------------------------------------------------------------------

TExcitedState::TExcitedState() : TExcitedState(std::make_unique<TCorrelatedWaveFunction>()) {}

// Takes ownership of the wave function; each subclass passes its own wave function type, so the
// CIS accessor's static_cast matches what was built.
TExcitedState::TExcitedState(std::unique_ptr<TCorrelatedWaveFunction> waveFunction)
    : WaveFunction(std::move(waveFunction)) {
  FVersion = 1.6;
  FMinCompatableVersion = 1.5;
}

TExcitedState::~TExcitedState() = default;

// Must stay in step with ReadParams: base fields, wave function, Number, OscillForce, Description,
// then the three dipole components.
void TExcitedState::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  WriteChild(sw, *WaveFunction);
  sw.Write(Number);
  sw.Write(OscillForce);
  sw.Write(Description);
  sw.Write(TransDipX);
  sw.Write(TransDipY);
  sw.Write(TransDipZ);
}

// Blobs that fail the 1.6 check end after Description, so their dipoles keep the values the object
// already had (0 on a new state).
void TExcitedState::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  ReadChild(sw, *WaveFunction);
  sw.Read(Number);
  sw.Read(OscillForce);
  sw.Read(Description);
  if (IsVersionHigher(ReadVers, 1.6)) {
    sw.Read(TransDipX);
    sw.Read(TransDipY);
    sw.Read(TransDipZ);
  }
}

// The state is built with a TCISWaveFunction, which is what CISWaveFunction's static_cast relies
// on.
TCISExcitedState::TCISExcitedState() : TExcitedState(std::make_unique<TCISWaveFunction>()) {}

// Blobs of version 1.4 or later share the common layout; only older ones take the field-by-field
// path below.
void TCISExcitedState::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  if (!IsVersionLower(ReadVers, 1.4)) {
    TExcitedState::ReadParams(stream, sw);
    return;
  }
  // The older layout kept the labels and the energy in the state and one flat list of
  // single-pair amplitudes; they go into the wave function and one new vector (empty title,
  // so it is the alpha-alpha vector; level 1, single excitations).
  std::string symm, spinSymm;
  double energy = 0;
  sw.Read(symm);
  WaveFunction->SetSymm(symm);
  sw.Read(spinSymm);
  WaveFunction->SetSpinSymm(spinSymm);
  sw.Read(energy);
  WaveFunction->SetEnergy(energy);
  sw.Read(Number);
  sw.Read(OscillForce);
  TCISExAmplitudes old;
  ReadChild(sw, old);
  // The loop always extracts index 0 until the temporary list is empty, so the amplitudes keep
  // their stored order in the new vector.
  TExAmplitudesVector* vector = WaveFunction->ExAmplitudesVectors->Add(1);
  while (old.Count() > 0) vector->Add(old.Extract(0));
}

TEOMExcitedState::TEOMExcitedState() : TExcitedState(std::make_unique<TEOMWaveFuntion>()) {}

TExcitedStates::TExcitedStates(bool ownsItems) : TTypedSavingList<TExcitedState>(ownsItems) {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
}

// ---- TSpectrShape -------------------------------------------------------------------------------

TSpectrShape::TSpectrShape() : ShapeLineType(NewObj<TLineTyp>()) {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
}

// fabs lets a negative HalfWidth count as a width; stNone, or a width below 1e-12 in magnitude,
// means no curve.
bool TSpectrShape::HasEnvelope() const {
  return (ShapeType == stGauss || ShapeType == stLorentz) && std::fabs(HalfWidth) >= 1e-12;
}

// Any shape that passes HasEnvelope and is not Gauss is Lorentz, so the last line needs no type
// check.
double TSpectrShape::BandValue(double e, double bandEnergy, double f) const {
  if (!HasEnvelope()) return 0;
  const double d = e - bandEnergy;
  const double w = HalfWidth;
  if (ShapeType == stGauss) {
    // Turns the half-width at half maximum into the Gaussian sigma: w = 0.33 gives sigma ≈ 0.33 /
    // 1.1774 ≈ 0.280, and at d = w the exponent is -ln 2, so the value is f/2.
    const double sigma = w / std::sqrt(2 * std::log(2.0));
    return f * std::exp(-d * d / (2 * sigma * sigma));
  }
  // Lorentzian with the same half-height rule: at d = w it gives f·w²/(2w²) = f/2.
  return f * w * w / (d * d + w * w);
}

void TSpectrShape::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(ShapeType);
  sw.Write(HalfWidth);
  sw.Write(CurveScale);
  sw.Write(HideVerticals);
  WriteChild(sw, *ShapeLineType);
}

void TSpectrShape::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  sw.Read(ShapeType);
  sw.Read(HalfWidth);
  sw.Read(CurveScale);
  sw.Read(HideVerticals);
  ReadChild(sw, *ShapeLineType);
}

// ---- TCustomSpectr ------------------------------------------------------------------------------

double TCustomSpectr::GetMaxEnergyShift() const { return kMaxShiftedEnergy - (GetMaxWaveLength() - FEnergyShift); }

// GetMinWaveLength includes the current shift, so subtracting FEnergyShift gives the smallest
// unshifted energy; for unshifted energies 2..10 eV the bounds are -82 and 40.
double TCustomSpectr::GetMinEnergyShift() const { return kMinShiftedEnergy - (GetMinWaveLength() - FEnergyShift); }

// Worked case for the order: unshifted energies -100..40 give a lower bound of 20 and an upper
// bound of 10, so any value ends as 10.
void TCustomSpectr::SetEnergyShift(double value) {
  // Only NaN is rejected; an infinite value survives this test and is clamped to one of the
  // bounds.
  if (std::isnan(value)) return;
  // Raised to the lower bound first, then lowered to the upper one: when the spectrum spans more
  // than the window, the upper bound wins.
  value = std::max(value, GetMinEnergyShift());
  value = std::min(value, GetMaxEnergyShift());
  FEnergyShift = value;
}

// ---- TCalculatedSpectr --------------------------------------------------------------------------

TCalculatedSpectr::TCalculatedSpectr(std::unique_ptr<TExcitedStates> states)
    : SpectrShape(NewObj<TSpectrShape>()),
      SpectrBandsLineType(NewObj<TLineTyp>()),
      SpectrBands(NewObj<TSpectrBands>()),
      FExcitedStates(std::move(states)) {
  FVersion = 1.7;
  FMinCompatableVersion = 1.5;
  Visible = true;
  // The curve's line starts with the same pen and brush colours as the vertical bands.
  SpectrShape->ShapeLineType->PenColor = SpectrBandsLineType->PenColor;
  SpectrShape->ShapeLineType->BrushColor = SpectrBandsLineType->BrushColor;
}

TCalculatedSpectr::~TCalculatedSpectr() {
  // The bands refer to the states: they go first.
  SpectrBands.reset();
  // The states are freed last, after every object that refers to them.
  FExcitedStates.reset();
}

TExcitedState* TCalculatedSpectr::ActiveExcitedState() {
  if (!FActiveExcitedState && FExcitedStates->Count() > 0) FActiveExcitedState = FExcitedStates->Get(0);
  return FActiveExcitedState;
}

int TCalculatedSpectr::ActiveExcitedStateIndex() { return FExcitedStates->IndexOf(ActiveExcitedState()); }

// An index outside the list, including -1, leaves the current pick as it was.
void TCalculatedSpectr::SetActiveExcitedStateIndex(int index) {
  if (index >= 0 && index < FExcitedStates->Count()) FActiveExcitedState = FExcitedStates->Get(index);
}

// Comparing unshifted energies with waveLen minus the shift is the same as comparing shifted
// energies. With a shift of 0.5 and waveLen 3.0 the target is 2.5; because the test is strict, the
// earlier of two equally near states stays.
TExcitedState* TCalculatedSpectr::GetNearestExcitedState(double waveLen) const {
  if (FExcitedStates->Count() == 0) return nullptr;
  const double target = waveLen - FEnergyShift;
  TExcitedState* best = FExcitedStates->Get(0);
  double bestD = std::fabs(best->Energy() - target);
  for (int i = 1; i < FExcitedStates->Count(); ++i) {
    TExcitedState* s = FExcitedStates->Get(i);
    const double d = std::fabs(s->Energy() - target);
    if (d < bestD) {
      bestD = d;
      best = s;
    }
  }
  return best;
}

// Wraps around: with 3 states, index 2 and a state not in the list (index -1) both lead to index
// 0.
TExcitedState* TCalculatedSpectr::GetNextExcitedState(const TExcitedState* state) const {
  const int n = FExcitedStates->Count();
  if (n == 0) return nullptr;
  const int i = FExcitedStates->IndexOf(state);
  if (i < 0 || i == n - 1) return FExcitedStates->Get(0);
  return FExcitedStates->Get(i + 1);
}

// Index 0 and an unknown state (-1) both lead to the last state.
TExcitedState* TCalculatedSpectr::GetPrevExcitedState(const TExcitedState* state) const {
  const int n = FExcitedStates->Count();
  if (n == 0) return nullptr;
  const int i = FExcitedStates->IndexOf(state);
  if (i <= 0) return FExcitedStates->Get(n - 1);
  return FExcitedStates->Get(i - 1);
}

void TCalculatedSpectr::SortAmplitudes() {
  for (int i = 0; i < FExcitedStates->Count(); ++i) FExcitedStates->Get(i)->SortAmplitudes();
}

// The old bands are freed before the new list is made, so old and new bands never exist at the
// same time; each band gets its state, the list, the chart and this spectrum.
void TCalculatedSpectr::BuildSpectrBands(IChartAxes* spectrChart) {
  SpectrBands.reset();
  SpectrBands = NewObj<TSpectrBands>();
  for (int i = 0; i < FExcitedStates->Count(); ++i) {
    auto band = std::make_unique<TSpectrBand>(FExcitedStates->Get(i), SpectrBands.get(), spectrChart, this);
    SpectrBands->Add(band.release());
  }
}

// The i == 0 test seeds the minimum from the first state, so the initial 0 matters only when there
// are no states; then the result is just the shift.
double TCalculatedSpectr::GetMinWaveLength() const {
  double m = 0;
  for (int i = 0; i < FExcitedStates->Count(); ++i) {
    const double e = FExcitedStates->Get(i)->Energy();
    if (i == 0 || e < m) m = e;
  }
  return m + FEnergyShift;
}

double TCalculatedSpectr::GetMaxWaveLength() const {
  double m = 0;
  for (int i = 0; i < FExcitedStates->Count(); ++i) {
    const double e = FExcitedStates->Get(i)->Energy();
    if (i == 0 || e > m) m = e;
  }
  return m + FEnergyShift;
}

// Oscillator strengths are not shifted; an empty list gives 0.
double TCalculatedSpectr::GetMinOscillForce() const {
  double m = 0;
  for (int i = 0; i < FExcitedStates->Count(); ++i) {
    const double f = FExcitedStates->Get(i)->OscillForce;
    if (i == 0 || f < m) m = f;
  }
  return m;
}

double TCalculatedSpectr::GetMaxOscillForce() const {
  double m = 0;
  for (int i = 0; i < FExcitedStates->Count(); ++i) {
    const double f = FExcitedStates->Get(i)->OscillForce;
    if (i == 0 || f > m) m = f;
  }
  return m;
}

// Sums one band per state at its shifted energy. Two Lorentz bands of w 0.5 at 3.0 and 3.5 eV with
// f 0.2 and 0.1 give, at e = 3.0, 0.2 + 0.1·0.25/0.5 = 0.25, times CurveScale.
double TCalculatedSpectr::CurveValue(double e) const {
  if (!SpectrShape->HasEnvelope()) return 0;
  double s = 0;
  for (int i = 0; i < FExcitedStates->Count(); ++i) {
    const TExcitedState* st = FExcitedStates->Get(i);
    s += SpectrShape->BandValue(e, st->Energy() + FEnergyShift, st->OscillForce);
  }
  return s * SpectrShape->CurveScale;
}

// Each point's X stays in the display unit and is converted to eV only for the curve value. For lo
// 2, hi 4 the step is 4/1600 = 0.0025, so the last X is 3.9975. In a unit that is not linear in
// energy, the points are not evenly spaced in eV.
std::vector<TGraphMoCompPoint> TCalculatedSpectr::BuildCurve(double lo, double hi, int unit) const {
  std::vector<TGraphMoCompPoint> points;
  if (!SpectrShape->HasEnvelope()) return points;
  if (lo > hi) std::swap(lo, hi);
  points.reserve(kCurvePoints);
  for (int i = 0; i < kCurvePoints; ++i) {
    const double x = lo + (hi - lo) * i / kCurvePoints;
    points.emplace_back(x, CurveValue(ConvertEnergy(unit, euEV, x)));
  }
  return points;
}

// This does something only after a read that found no usable stored norm; the first call settles
// the norm, and later calls change nothing. Trim plus SameText means " Gaussian " also gets 0.5.
void TCalculatedSpectr::ApplyLegacyAmplitudeNorm(const std::string& programName, bool isRestricted) {
  if (!FAmplitudeNormPending) return;
  AmplitudeNorm = (isRestricted && SameText(Trim(programName), "gaussian")) ? 0.5 : 1.0;
  FAmplitudeNormPending = false;
}

void TCalculatedSpectr::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TCustomSpectr::WriteParams(stream, sw);
  WriteChild(sw, *FExcitedStates);
  WriteChild(sw, *SpectrShape);
  WriteChild(sw, *SpectrBandsLineType);
  sw.Write(RefEnergy);
  sw.Write(FEnergyShift);
  sw.Write(Title);
  sw.Write(Description);
  sw.Write(Visible);
  sw.Write(WaveLengthScaleFactor);
  sw.Write(SpectrType);
  // The active state is stored by its index; the stored form never picks a default one.
  sw.Write(static_cast<int32_t>(FExcitedStates->IndexOf(FActiveExcitedState)));
  // Written as 0 and discarded on reading; it only keeps the layout's position.
  sw.Write(static_cast<int32_t>(0));  // reserved
  sw.Write(OscillShift);
  sw.Write(AmplitudeNorm);
}

// Both flags are reset on every read, so a spectrum read twice reflects only the last blob.
void TCalculatedSpectr::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TCustomSpectr::ReadParams(stream, sw);
  FAmplitudeNormRead = false;
  FAmplitudeNormPending = true;  // until the blob proves otherwise
  ReadChild(sw, *FExcitedStates);
  ReadChild(sw, *SpectrShape);
  ReadChild(sw, *SpectrBandsLineType);
  sw.Read(RefEnergy);
  sw.Read(FEnergyShift);  // as stored, not clamped
  sw.Read(Title);
  sw.Read(Description);
  sw.Read(Visible);
  sw.Read(WaveLengthScaleFactor);
  sw.Read(SpectrType);
  int32_t active = -1;
  sw.Read(active);
  // -1 or any other out-of-range index leaves no state picked on a fresh object;
  // ActiveExcitedState then falls back to the first state.
  SetActiveExcitedStateIndex(active);
  int32_t reserved = 0;
  sw.Read(reserved);
  if (IsVersionHigher(ReadVers, 1.6)) sw.Read(OscillShift);
  if (IsVersionHigher(ReadVers, 1.7)) {
    double norm = 0;
    // A blob that ends before eight bytes returns with the norm still pending, so the legacy rule
    // decides it.
    if (sw.ReadRaw(&norm, 8) != 8) return;
    // A damaged norm would scale every analysis of the spectrum; the program's rule stands in.
    if (std::isfinite(norm) && norm > 0) {
      AmplitudeNorm = norm;
      FAmplitudeNormRead = true;
      FAmplitudeNormPending = false;
    }
  }
}

// The CIS title is set here; everything else keeps the base defaults.
TCISCalculatedSpectr::TCISCalculatedSpectr() : TCalculatedSpectr(NewObj<TCISExcitedStates>()) {
  Title = u"TD/CIS spectrum";
}

// An EOM spectrum starts without an envelope, so CurveValue gives 0 and BuildCurve gives no points
// until the shape changes.
TEOMCalculatedSpectr::TEOMCalculatedSpectr() : TCalculatedSpectr(NewObj<TEOMExcitedStates>()) {
  Title = u"EOM spectrum";
  SpectrShape->ShapeType = TSpectrShape::stNone;
}

// ---- TCalculatedSpectrs -------------------------------------------------------------------------

TCalculatedSpectrs::TCalculatedSpectrs(TWorkExS* parentWorkExS) : TSavingCollection(true), ParentWorkExS(parentWorkExS) {
  FVersion = 1.5;
  FMinCompatableVersion = 1.5;
}

// Rejects anything that is not a calculated spectrum before the collection is touched; the parent
// pointer is set before the item joins.
int TCalculatedSpectrs::Add(TSavingObj* item) {
  auto* spectr = dynamic_cast<TCalculatedSpectr*>(item);
  if (!spectr) throw EConvertError("Invalid class typecast");
  spectr->ParentWorkExS = ParentWorkExS;
  return TSavingCollection::Add(item);
}

// Unknown class names give nullptr; only these two calculated kinds can be rebuilt.
std::unique_ptr<TSavingCollectionItem> TCalculatedSpectrs::CreateChildByClassName(const std::string& name) const {
  if (name == "TCISCalculatedSpectr") return NewObj<TCISCalculatedSpectr>();
  if (name == "TEOMCalculatedSpectr") return NewObj<TEOMCalculatedSpectr>();
  return nullptr;
}

// ---- experimental spectra -----------------------------------------------------------------------

TExperimentalPoint::TExperimentalPoint() {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
}

void TExperimentalPoint::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(FAbsobtionWave);
  sw.Write(OscillForce);
  sw.Write(Symm);
}

void TExperimentalPoint::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  sw.Read(FAbsobtionWave);
  sw.Read(OscillForce);
  sw.Read(Symm);
}

TExperimentalPoints::TExperimentalPoints() : TTypedSavingList<TExperimentalPoint>(true) {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
}

// Entries are cast to points without a check, so the list must hold only points;
// GetMin/MaxWaveLength rely on this order through the first and last points.
void TExperimentalPoints::SortPoints() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const TSavingObj* a, const TSavingObj* b) {
    return static_cast<const TExperimentalPoint*>(a)->AbsobtionWave() <
           static_cast<const TExperimentalPoint*>(b)->AbsobtionWave();
  });
}

TExperimentalSpectr::TExperimentalSpectr()
    : ExperimentalPoints(NewObj<TExperimentalPoints>()), LineTyp(NewObj<TLineTyp>()) {
  FVersion = 1.6;
  FMinCompatableVersion = 1.4;
  // Experimental spectra start hidden, unlike calculated ones.
  Visible = false;
}

TExperimentalSpectr::~TExperimentalSpectr() = default;

// The first point counts as the lowest energy only while the points are sorted.
double TExperimentalSpectr::GetMinWaveLength() const {
  if (ExperimentalPoints->Count() == 0) return FEnergyShift;
  return ExperimentalPoints->Get(0)->AbsobtionWave() + FEnergyShift;
}

double TExperimentalSpectr::GetMaxWaveLength() const {
  if (ExperimentalPoints->Count() == 0) return FEnergyShift;
  return ExperimentalPoints->Last()->AbsobtionWave() + FEnergyShift;
}

// The maximum starts at 0, so a spectrum whose intensities are all negative reports 0.
double TExperimentalSpectr::GetMaxOscillForce() const {
  double m = 0;
  for (int i = 0; i < ExperimentalPoints->Count(); ++i) m = std::max(m, ExperimentalPoints->Get(i)->OscillForce);
  return m;
}

// Exact comparison: one point gives false, points at 2.0 and 2.0 give false, and 2.0 and 2.5 give
// true.
bool TExperimentalSpectr::HasRange() const {
  const int n = ExperimentalPoints->Count();
  if (n == 0) return false;
  const double first = ExperimentalPoints->Get(0)->AbsobtionWave();
  for (int i = 1; i < n; ++i)
    if (ExperimentalPoints->Get(i)->AbsobtionWave() != first) return true;
  return false;
}

void TExperimentalSpectr::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TCustomSpectr::WriteParams(stream, sw);
  WriteChild(sw, *ExperimentalPoints);
  sw.Write(Title);
  sw.Write(Visible);
  WriteChild(sw, *LineTyp);
  sw.Write(IsSmooth);
  sw.Write(AutoScale);
  sw.Write(ScaleFactor);
  sw.Write(Description);
  sw.Write(FEnergyShift);
  sw.Write(OscillShift);
}

void TExperimentalSpectr::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TCustomSpectr::ReadParams(stream, sw);
  ReadChild(sw, *ExperimentalPoints);
  sw.Read(Title);
  sw.Read(Visible);
  ReadChild(sw, *LineTyp);
  sw.Read(IsSmooth);
  sw.Read(AutoScale);
  sw.Read(ScaleFactor);
  sw.Read(Description);
  // Blobs older than 1.4 keep the shift already in the object; blobs that fail the 1.6 check keep
  // OscillShift.
  if (!IsVersionLower(ReadVers, 1.4)) sw.Read(FEnergyShift);
  if (IsVersionHigher(ReadVers, 1.6)) sw.Read(OscillShift);
}

TExperimentalSpectrs::TExperimentalSpectrs() : TSavingCollection(true) {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
}

// ---- TWorkExS -----------------------------------------------------------------------------------

TWorkExS::TWorkExS(TDocumentOptions* parentDocOption)
    : ParentDocOption(parentDocOption),
      CalculatedSpectrs(NewObj<TCalculatedSpectrs>()),
      ExperimentalSpectrs(NewObj<TExperimentalSpectrs>()) {
  FVersion = 1.5;
  FMinCompatableVersion = 1.5;
  // The collection is created without a parent and then pointed here, so every spectrum later
  // added through it gets this container as ParentWorkExS.
  CalculatedSpectrs->ParentWorkExS = this;
}

TWorkExS::~TWorkExS() {
  // The view first (it owns nothing), then the spectra.
  FAvailableSpectra.reset();
  // The cached pointer is cleared before the spectrum it may point at is freed.
  FActiveCalculatedSpectr = nullptr;
  CalculatedSpectrs.reset();
  ExperimentalSpectrs.reset();
}

TCalculatedSpectr* TWorkExS::ActiveCalculatedSpectr() {
  // A spectrum taken out of the collection by other means is forgotten before it is touched.
  if (FActiveCalculatedSpectr && CalculatedSpectrs->IndexOf(FActiveCalculatedSpectr) >= 0 &&
      FActiveCalculatedSpectr->Visible)
    return FActiveCalculatedSpectr;
  FActiveCalculatedSpectr = nullptr;
  for (int i = 0; i < CalculatedSpectrs->Count(); ++i) {
    TCalculatedSpectr* s = CalculatedSpectrs->Get(i);
    if (s->Visible) {
      FActiveCalculatedSpectr = s;
      break;
    }
  }
  return FActiveCalculatedSpectr;
}

// nullptr and spectra from other containers are ignored, so the cache only ever holds a member of
// CalculatedSpectrs.
void TWorkExS::SetActiveCalculatedSpectr(TCalculatedSpectr* spectr) {
  if (spectr && CalculatedSpectrs->IndexOf(spectr) >= 0) FActiveCalculatedSpectr = spectr;
}

// Going through ActiveCalculatedSpectr may re-pick and store both the active spectrum and its
// active state as a side effect.
TExcitedState* TWorkExS::ActiveExcitedState() {
  TCalculatedSpectr* s = ActiveCalculatedSpectr();
  return s ? s->ActiveExcitedState() : nullptr;
}

int TWorkExS::ActiveExcitedStateIndex() {
  TCalculatedSpectr* s = ActiveCalculatedSpectr();
  return s ? s->ActiveExcitedStateIndex() : -1;
}

TCustomSpectra* TWorkExS::AvailableSpectra() {
  if (!FAvailableSpectra) FAvailableSpectra = NewObj<TCustomSpectra>();
  // Spectra that left their collections leave the view too (compared by address only).
  for (int i = FAvailableSpectra->Count() - 1; i >= 0; --i) {
    const TSavingObj* p = FAvailableSpectra->Items()[i];
    if (CalculatedSpectrs->IndexOf(p) < 0 && ExperimentalSpectrs->IndexOf(p) < 0) FAvailableSpectra->Delete(i);
  }
  for (int i = 0; i < CalculatedSpectrs->Count(); ++i) FAvailableSpectra->AddIfNotInList(CalculatedSpectrs->Get(i));
  for (int i = 0; i < ExperimentalSpectrs->Count(); ++i) FAvailableSpectra->AddIfNotInList(ExperimentalSpectrs->Get(i));
  return FAvailableSpectra.get();
}

namespace {
// The first value taken sets the result; later ones replace it only when strictly better.
struct TExtreme {
  // Value keeps the constructor's fallback until the first value is taken; that fallback is what
  // callers receive when nothing qualifies.
  bool Taken = false;
  double Value;
  explicit TExtreme(double none) : Value(none) {}
  void Max(double v) {
    if (!Taken || v > Value) Value = v;
    Taken = true;
  }
  void Min(double v) {
    if (!Taken || v < Value) Value = v;
    Taken = true;
  }
};
bool IsCalculated(const TCustomSpectr* s) { return dynamic_cast<const TCalculatedSpectr*>(s) != nullptr; }
}  // namespace

// Only spectra for which IsShown is true count; with none, the result is -1 (and 1 for
// GetMinWaveLength).
double TWorkExS::GetMaxWaveLength() {
  TExtreme r(-1);
  TCustomSpectra* list = AvailableSpectra();
  for (int i = 0; i < list->Count(); ++i)
    if (list->Get(i)->IsShown()) r.Max(list->Get(i)->GetMaxWaveLength());
  return r.Value;
}

double TWorkExS::GetMinWaveLength() {
  TExtreme r(1);
  TCustomSpectra* list = AvailableSpectra();
  for (int i = 0; i < list->Count(); ++i)
    if (list->Get(i)->IsShown()) r.Min(list->Get(i)->GetMinWaveLength());
  return r.Value;
}

double TWorkExS::GetMaxOscillForce(bool withScale) {
  TExtreme r(-1);
  TCustomSpectra* list = AvailableSpectra();
  for (int i = 0; i < list->Count(); ++i) {
    auto* s = dynamic_cast<TCalculatedSpectr*>(list->Get(i));
    if (!s || !s->Visible) continue;
    r.Max(s->GetMaxOscillForce() * (withScale ? s->SpectrShape->CurveScale : 1.0));
  }
  return r.Value;
}

// Uses Visible like GetMaxOscillForce; experimental spectra are skipped, and with none the result
// is 1.
double TWorkExS::GetMinOscillForce() {
  TExtreme r(1);
  TCustomSpectra* list = AvailableSpectra();
  for (int i = 0; i < list->Count(); ++i) {
    TCustomSpectr* s = list->Get(i);
    if (IsCalculated(s) && s->Visible) r.Min(s->GetMinOscillForce());
  }
  return r.Value;
}

// Reads the experimental collection directly rather than the view, and does not use the stored
// FExpMaxOscillForce; with none shown the result is -1.
double TWorkExS::ExpMaxOscillForce() {
  TExtreme r(-1);
  for (int i = 0; i < ExperimentalSpectrs->Count(); ++i) {
    TExperimentalSpectr* s = ExperimentalSpectrs->Get(i);
    if (s->IsShown()) r.Max(s->GetMaxOscillForce());
  }
  return r.Value;
}

// Counts every available spectrum, whether shown or not; the maximum starts at 0, so negative
// shifts give 0.
double TWorkExS::GetMaxOscillShift() {
  double r = 0;
  TCustomSpectra* list = AvailableSpectra();
  for (int i = 0; i < list->Count(); ++i) r = std::max(r, list->Get(i)->OscillShift);
  return r;
}

// Each navigation call acts on the active calculated spectrum and gives nullptr when no calculated
// spectrum is visible.
TExcitedState* TWorkExS::GetNearestExcitedState(double waveLen) {
  TCalculatedSpectr* s = ActiveCalculatedSpectr();
  return s ? s->GetNearestExcitedState(waveLen) : nullptr;
}

TExcitedState* TWorkExS::GetNextExcitedState(const TExcitedState* state) {
  TCalculatedSpectr* s = ActiveCalculatedSpectr();
  return s ? s->GetNextExcitedState(state) : nullptr;
}

TExcitedState* TWorkExS::GetPrevExcitedState(const TExcitedState* state) {
  TCalculatedSpectr* s = ActiveCalculatedSpectr();
  return s ? s->GetPrevExcitedState(state) : nullptr;
}

bool TWorkExS::IsEmpty() const { return CalculatedSpectrs->Count() == 0 && ExperimentalSpectrs->Count() == 0; }

// Calculated spectra count when Visible, while experimental ones below must also pass HasRange.
bool TWorkExS::IsHaveVisibleCalcSpectrum() const {
  for (int i = 0; i < CalculatedSpectrs->Count(); ++i)
    if (CalculatedSpectrs->Get(i)->Visible) return true;
  return false;
}

bool TWorkExS::IsHaveVisibleExpSpectrum() const {
  for (int i = 0; i < ExperimentalSpectrs->Count(); ++i)
    if (ExperimentalSpectrs->Get(i)->IsShown()) return true;
  return false;
}

// The kind decides which collection is searched, so a calculated spectrum is never matched against
// the experimental list.
void TWorkExS::Remove(TCustomSpectr* spectr) {
  if (!spectr) return;
  auto* exp = dynamic_cast<TExperimentalSpectr*>(spectr);
  const int i = exp ? ExperimentalSpectrs->IndexOf(spectr) : CalculatedSpectrs->IndexOf(spectr);
  if (i < 0) return;  // not ours: freeing it would free someone else's spectrum
  // The view and the cached active pointer are cleared before the spectrum is freed, so neither is
  // left pointing at it.
  if (FAvailableSpectra) FAvailableSpectra->Remove(spectr);
  if (spectr == FActiveCalculatedSpectr) FActiveCalculatedSpectr = nullptr;
  if (exp)
    ExperimentalSpectrs->DeleteAndFree(i);
  else
    CalculatedSpectrs->DeleteAndFree(i);
}

void TWorkExS::ApplyLegacyAmplitudeNorm(const std::string& programName, bool isRestricted) {
  for (int i = 0; i < CalculatedSpectrs->Count(); ++i)
    CalculatedSpectrs->Get(i)->ApplyLegacyAmplitudeNorm(programName, isRestricted);
}

// FExpMaxOscillForce goes back out as it was read; nothing in this file changes it.
void TWorkExS::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  WriteChild(sw, *CalculatedSpectrs);
  WriteChild(sw, *ExperimentalSpectrs);
  sw.Write(FExpMaxOscillForce);
}

void TWorkExS::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  // Blobs of version 1.4 or later have the current layout.
  if (!IsVersionLower(ReadVers, 1.4)) {
    ReadChild(sw, *CalculatedSpectrs);
    ReadChild(sw, *ExperimentalSpectrs);
    sw.Read(FExpMaxOscillForce);
    return;
  }
  // The older layout held one list of CIS states: it becomes one CIS spectrum, kept only when it
  // has states.  It joins the container before the rest is read, so that a damaged tail does not
  // lose it.
  auto spectr = NewObj<TCISCalculatedSpectr>();
  ReadChild(sw, *spectr->ExcitedStates());
  TCISCalculatedSpectr* added = nullptr;
  // A CIS list without states is not added and is freed by the reset below.
  if (spectr->CountPeaks() > 0) {
    added = spectr.get();
    CalculatedSpectrs->Add(spectr.release());
  }
  spectr.reset();
  int32_t active = -1;
  // The index is read even when no spectrum was added, so that the stream stays in position for
  // the fields that follow.
  sw.Read(active);
  if (added) added->SetActiveExcitedStateIndex(active);
  SkipBlock(sw);
  // The flag is read only to advance the stream; its value is not used.
  bool skipped = false;
  sw.Read(skipped);
  ReadChild(sw, *ExperimentalSpectrs);
  sw.Read(FExpMaxOscillForce);
  SkipBlock(sw);
}

}  // namespace zt
