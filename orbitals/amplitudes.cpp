/*
 * Holds and prints excitation amplitudes. Each TExAmplitude pairs a coefficient with parallel
 * lists of source and target orbital records. TExAmplitudesVector groups amplitudes under a norm,
 * a common excitation level and a title, and TExAmplitudesVectors finds vectors by title.
 * TCorrelatedWaveFunction owns one such collection; the CIS classes differ in the collection they
 * create and in reading the pre-1.4 single-pair layout. Each ReadParams reads its fields in the
 * order its WriteParams writes them, after the base class's fields.
 */
#include "orbitals/amplitudes.h"

#include <algorithm>
#include <cmath>

#include "core/codepage.h"
#include "core/format.h"
#include "core/textutil.h"
#include "orbitals/ntos.h"
#include "orbitals/orbitalsets.h"

namespace zt {

// ---- TExAmplitude -------------------------------------------------------------------------------

TExAmplitude::TExAmplitude() : FromOrbs(std::make_unique<TOrbRecs>()), ToOrbs(std::make_unique<TOrbRecs>()) {
  FVersion = 1.5;
  FMinCompatableVersion = 1.5;
}

TExAmplitude::~TExAmplitude() = default;

// The level is the number of source orbitals; Add keeps the target list the same length.
int TExAmplitude::ExLevel() const { return FromOrbs->Count(); }

namespace {
// The name of one referenced orbital, or "" when the set does not hold it (then the caller
// shows the bare number).
std::string OrbitalPiece(const TOrbRec& rec, const TCustomOrbitalsSet* set, bool replaceMONumByName) {
  if (!set) return {};
  const TCustomOrbital* orb = set->GetOrbByOrbRec(rec);
  if (!orb) return {};
  std::string name;
  // Atom-named orbitals take their name from the set's atoms even when replaceMONumByName is
  // false.
  if (auto* atomNamed = dynamic_cast<const IAtomNamedOrbital*>(orb))
    name = atomNamed->AsStringAtom(set->Atoms);
  else if (replaceMONumByName)
    name = orb->GetTextIfHave();
  // Generated names ("MO#5a") say nothing the number does not say.
  if (Trim(name).empty() || ContainsText(name, "MO#"))
    name = IntToStr(orb->OrbitalID);
  else if (rec.Spin != 0)
    name += "_";
  // A real name gets the spin letter after an underscore, while a numeric fallback gets it
  // directly, so orbital 5 with spin 1 reads 5a.
  if (rec.Spin == 1) name += "a";
  if (rec.Spin == 2) name += "b";
  return name;
}

std::string OrbitalsText(const TOrbRecs& recs, const TCustomOrbitalsSet* set, bool replaceMONumByName) {
  std::string s;
  for (int i = 0; i < recs.Count(); ++i) {
    const TOrbRec& rec = *recs.Get(i);
    std::string piece = OrbitalPiece(rec, set, replaceMONumByName);
    // Without a set or a matching orbital, the record's MoNum is shown instead.
    if (Trim(piece).empty()) piece = IntToStr(rec.MoNum);
    // The separator also stands between bare numbers: "5, 6" must not read as orbital 56.
    if (i > 0) s += ", ";
    s += piece;
  }
  return s;
}
}  // namespace

std::string TExAmplitude::AsString(const TCustomOrbitalsSet* set, int contributionView, bool replaceMONumByName,
                                   int factor) const {
  std::string s = OrbitalsText(*FromOrbs, set, replaceMONumByName);
  s += " -> ";
  s += OrbitalsText(*ToOrbs, set, replaceMONumByName);
  s += "  ";
  // factor scales the squared coefficient, and the printed value is its square root times Coef.
  // Example: Coef 0.5 with factor 2 prints " 0.71 (50%)" when contributionView is 1.
  const double value = std::sqrt(static_cast<double>(factor)) * Coef;
  if (contributionView == 1)
    s += Format("%5.2f (%2.0f%%)", {value, Coef * Coef * factor * 100});
  else
    s += Format("%5.2f", {value});
  return s;
}

void TExAmplitude::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  // Writes Coef and then the two orbital lists; ReadParams below reads them in the same order.
  sw.Write(Coef);
  WriteChild(sw, *FromOrbs);
  WriteChild(sw, *ToOrbs);
}

void TExAmplitude::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  sw.Read(Coef);
  ReadChild(sw, *FromOrbs);
  ReadChild(sw, *ToOrbs);
}

// ---- TCISExAmplitude ----------------------------------------------------------------------------

TCustomOrbital* TCISExAmplitude::GetFromMO(const TCustomOrbitalsSet* set) const {
  // Only the first record is looked at, so any further orbitals of the amplitude are ignored here.
  if (!set || FromOrbs->Count() == 0) return nullptr;
  return set->GetOrbByOrbRec(*FromOrbs->Get(0));
}

TCustomOrbital* TCISExAmplitude::GetTOMO(const TCustomOrbitalsSet* set) const {
  if (!set || ToOrbs->Count() == 0) return nullptr;
  return set->GetOrbByOrbRec(*ToOrbs->Get(0));
}

void TCISExAmplitude::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  // Streams of version 1.4 and later use the shared layout.
  if (!IsVersionLower(ReadVers, 1.4)) {
    TExAmplitude::ReadParams(stream, sw);
    return;
  }
  // The older layout: one orbital pair as plain numbers.
  int32_t spinFrom = 0, spinTo = 0, numFrom = 0, numTo = 0;
  sw.Read(spinFrom);
  sw.Read(spinTo);
  sw.Read(numFrom);
  sw.Read(numTo);
  sw.Read(Coef);
  // Add takes the number first and the spin second, unlike the read order above.
  FromOrbs->Add(numFrom, spinFrom);
  ToOrbs->Add(numTo, spinTo);
}

// ---- vectors ------------------------------------------------------------------------------------

TExAmplitudesVector::TExAmplitudesVector() {
  FVersion = 1.5;
  FMinCompatableVersion = 1.5;
}

TExAmplitudesVector::TExAmplitudesVector(int commonExLevel) : TExAmplitudesVector() { CommonExLevel = commonExLevel; }

TExAmplitude* TExAmplitudesVector::Add(const std::vector<int>& iMO, const std::vector<int>& aMO,
                                       const std::vector<int>& iMOSpin, const std::vector<int>& aMOSpin,
                                       double coef) {
  // Lengths are checked before any child is made, so a throw leaves the vector unchanged.
  if (aMO.size() != iMO.size() || iMOSpin.size() != iMO.size() || aMOSpin.size() != iMO.size())
    throw EConvertError("Excitation amplitude: the orbital and spin lists differ in length");
  std::unique_ptr<TSavingObj> item = CreateChild();
  // The cast assumes CreateChild makes a TExAmplitude; ownership moves into the vector only after
  // the lists are filled, and the vector keeps owning the returned pointer.
  auto* amp = static_cast<TExAmplitude*>(item.get());
  for (size_t n = 0; n < iMO.size(); ++n) {
    amp->FromOrbs->Add(iMO[n], iMOSpin[n]);
    amp->ToOrbs->Add(aMO[n], aMOSpin[n]);
  }
  amp->Coef = coef;
  TExAmplitudes::Add(item.release());
  return amp;
}

void TExAmplitudesVector::SortFHTL() {
  // Sorts by largest |Coef| first; the sort is stable, so equal magnitudes keep their order: 0.3,
  // -0.6, 0.6 becomes -0.6, 0.6, 0.3.
  std::stable_sort(FItems.begin(), FItems.end(), [](const TSavingObj* a, const TSavingObj* b) {
    return std::fabs(static_cast<const TExAmplitude*>(a)->Coef) > std::fabs(static_cast<const TExAmplitude*>(b)->Coef);
  });
}

void TExAmplitudesVector::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TExAmplitudes::WriteParams(stream, sw);
  sw.Write(Norm);
  // The level is written as a fixed 32-bit integer and read back through an int32_t.
  sw.Write(static_cast<int32_t>(CommonExLevel));
  sw.Write(Title);
}

void TExAmplitudesVector::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TExAmplitudes::ReadParams(stream, sw);
  sw.Read(Norm);
  int32_t level = CommonExLevel;
  sw.Read(level);
  CommonExLevel = level;
  sw.Read(Title);
}

TExAmplitudesVector* TExAmplitudesVectors::NewVector(int commonExLevel) {
  std::unique_ptr<TSavingObj> item = CreateChild();
  auto* v = static_cast<TExAmplitudesVector*>(item.get());
  v->CommonExLevel = commonExLevel;
  TSavingObjs::Add(item.release());
  return v;
}

TExAmplitudesVector* TExAmplitudesVectors::Add(int commonExLevel) { return NewVector(commonExLevel); }

TExAmplitudesVector* TExAmplitudesVectors::GetAlphaAlpha() const {
  // The search runs from the last vector, so the latest match wins; an empty title also counts as
  // alpha-alpha.
  for (int i = Count() - 1; i >= 0; --i) {
    const std::string& t = Get(i)->Title;
    if (t == "AA" || t == "CC" || t == "XX" || t.empty()) return Get(i);
  }
  return nullptr;
}

TExAmplitudesVector* TExAmplitudesVectors::GetBetaBeta() const {
  for (int i = Count() - 1; i >= 0; --i)
    if (Get(i)->Title == "BB") return Get(i);
  return nullptr;
}

TExAmplitudesVector* TExAmplitudesVectors::GetOrAddInNilWithTitle(int commonExLevel, const std::string& title) {
  // A match needs both the title and the level; otherwise a new vector with this title is appended
  // and returned.
  for (int i = Count() - 1; i >= 0; --i) {
    TExAmplitudesVector* v = Get(i);
    if (v->Title == title && v->CommonExLevel == commonExLevel) return v;
  }
  TExAmplitudesVector* v = NewVector(commonExLevel);
  v->Title = title;
  return v;
}

bool TExAmplitudesVectors::HaveTransistionsData() const {
  // True when any vector holds at least one amplitude; an empty collection gives false.
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->Count() > 0) return true;
  return false;
}

TCISExAmplitudesVectors::TCISExAmplitudesVectors() {
  FVersion = 1.5;
  // Readable back to version 1.4, below the 1.5 minimum of the plain amplitude vectors.
  FMinCompatableVersion = 1.4;
}

// ---- wave functions -----------------------------------------------------------------------------

std::string TWaveFuntion::Symm() const { return FSymm == "?Sym" ? std::string("?") : FSymm; }

TCorrelatedWaveFunction::TCorrelatedWaveFunction() : TCorrelatedWaveFunction(std::make_unique<TExAmplitudesVectors>()) {}

// The default constructor delegates here with a plain collection, while TCISWaveFunction passes
// its CIS collection.
TCorrelatedWaveFunction::TCorrelatedWaveFunction(std::unique_ptr<TExAmplitudesVectors> vectors)
    : ExAmplitudesVectors(std::move(vectors)) {
  FVersion = 1.5;
  FMinCompatableVersion = 1.5;
}

TCorrelatedWaveFunction::~TCorrelatedWaveFunction() = default;

void TCorrelatedWaveFunction::SortAmplitudes() {
  for (int i = 0; i < ExAmplitudesVectors->Count(); ++i) ExAmplitudesVectors->Get(i)->SortFHTL();
}

std::unique_ptr<TExAmplitudesVectors> TCorrelatedWaveFunction::CreateExAmplitudesVectors() const {
  return std::make_unique<TExAmplitudesVectors>();
}

void TCorrelatedWaveFunction::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TWaveFuntion::WriteParams(stream, sw);
  sw.Write(FSymm);
  sw.Write(FSpinSymm);
  sw.Write(FAbsobtionWave);
  // The amplitude collection is written last, after the symmetry fields, and ReadParams keeps that
  // order.
  WriteChild(sw, *ExAmplitudesVectors);
}

void TCorrelatedWaveFunction::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TWaveFuntion::ReadParams(stream, sw);
  sw.Read(FSymm);
  sw.Read(FSpinSymm);
  sw.Read(FAbsobtionWave);
  ReadChild(sw, *ExAmplitudesVectors);
}

TCISWaveFunction::TCISWaveFunction() : TCorrelatedWaveFunction(std::make_unique<TCISExAmplitudesVectors>()) {}

// Gives the CIS collection, matching the one its constructor installs.
std::unique_ptr<TExAmplitudesVectors> TCISWaveFunction::CreateExAmplitudesVectors() const {
  return std::make_unique<TCISExAmplitudesVectors>();
}

}  // namespace zt
