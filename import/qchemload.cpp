// Q-Chem reader: the loader that fills a calculation (file-type code 7).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chem/aolabels.h"
#include "core/energy.h"
#include "core/format.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "import/filetype.h"
#include "import/gaussian.h"
#include "import/qchem.h"
#include "import/qchemtext.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"

namespace zt {

using namespace qchemtext;

namespace {

// The shortest row of a coefficient listing: the 18 characters before the columns and one field.
constexpr int kMinRowLength = 28;

// The trimmed text between the first `a` and the next `b` after it (letter case ignored).
std::string_view BetweenCI(std::string_view s, std::string_view a, std::string_view b) {
  const size_t p = FindCI(s, a);
  if (p == std::string_view::npos) return {};
  const std::string_view rest = s.substr(p + a.size());
  const size_t q = FindCI(rest, b);
  return q == std::string_view::npos ? std::string_view() : TrimSV(rest.substr(0, q));
}

// A count of the file: a whole number from 0 to 100,000,000 (sums of counts then stay in range).
int CountField(TOutFile& q, std::string_view text, const char* what) {
  int v = 0;
  if (!TryInt(text, v) || v < 0 || v > 100000000)
    throw EQchemReadError(q.LineNum(), std::string("the number of ") + what + " cannot be read");
  return v;
}

// Numbers of an energy row split at blanks, and before a minus sign that follows a digit (wide
// numbers printed without a blank between them).
std::vector<std::string_view> NumberTokens(std::string_view s) {
  std::vector<std::string_view> t;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') {
      if (s[i] == '-' && i > b && s[i - 1] >= '0' && s[i - 1] <= '9') break;
      ++i;
    }
    if (i > b) t.push_back(s.substr(b, i - b));
  }
  return t;
}

// One value of an energy row: a number, or asterisks (energy unknown, left 0).
bool EnergyValue(std::string_view field, double& v, bool& overflow) {
  overflow = IsOverflowField(field);
  if (overflow) {
    v = 0;
    return true;
  }
  return TryNumber(field, v);
}

// The section "Orbital Energies (a.u.)": energy rows, each followed by its row of symmetry
// labels when the section has them.
class TEnergySection {
 public:
  TEnergySection(TOutFile& q, bool withSymmetries) : q_(q), sym_(withSymmetries) {}

  // At the marker line of a section (current): the first energy row is the next line.
  void StartAfterMarker() {
    q_.Next();
    e_ = q_.S();
    if (sym_) {
      q_.Next();
      s_ = q_.S();
    }
  }
  // Moves into the section whose marker is E.
  void EnterSection() {
    if (sym_) {
      e_ = s_;
      q_.Next();
      s_ = q_.S();
    } else {
      q_.Next();
      e_ = q_.S();
    }
  }
  void Advance() {
    q_.Next();
    e_ = q_.S();
    if (sym_) {
      q_.Next();
      s_ = q_.S();
    }
  }
  const std::string& E() const { return e_; }
  const std::string& S() const { return s_; }
  // E := S (the last line read).
  void TakeSymmetryLine() { e_ = s_; }

  // Rows until `stop(E)`: a row holds min(8, count - read) values.
  template <class Stop>
  void ReadRows(int count, TCustomOrbitals& list, std::vector<int>& overflow, Stop stop) {
    int read = 0;
    while (!stop(e_)) {
      const int want = std::clamp(count - read, 0, 8);
      if (want > 0) ReadRow(want, list, overflow);
      read += want;
      Advance();
    }
  }

 private:
  void ReadRow(int want, TCustomOrbitals& list, std::vector<int>& overflow) {
    double v[8];
    bool over[8];
    // The values as blank-separated numbers; the 8-character fields when the row holds fewer
    // numbers than that (fields printed without a blank between them).  Q-Chem 5 prints some
    // sections (4 decimals) in fields wider than 8 characters, so the fields alone would cut
    // the numbers.
    const std::vector<std::string_view> t = NumberTokens(e_);
    bool ok = static_cast<int>(t.size()) >= want;
    for (int k = 0; ok && k < want; ++k) ok = EnergyValue(t[k], v[k], over[k]);
    const bool byFields = !ok;
    if (byFields)
      for (int k = 0; k < want; ++k)
        if (!EnergyValue(Col(e_, 8 * k + 1, 8), v[k], over[k])) throw ECantReadEnergy();
    std::vector<std::string> labels;
    if (sym_) labels = Labels(want, byFields);
    for (int k = 0; k < want; ++k) {
      auto orb = list.CreateChildOrb(0);
      orb->Energy = v[k] * kEVPerHartree;
      if (sym_) orb->SetSymmetry(labels[k]);
      TCustomOrbital* added = list.AddOrb(orb.release());
      if (over[k]) overflow.push_back(list.IndexOf(added));
    }
  }

  // Label k of the symmetry row: pairs "<number> <label>", or the characters 8k+4 to 8k+7.
  std::vector<std::string> Labels(int want, bool byFields) const {
    std::vector<std::string> labels(want);
    const std::vector<std::string_view> t = NumberTokens(s_);
    bool pairs = !byFields && static_cast<int>(t.size()) >= 2 * want;
    int dummy = 0;
    for (int k = 0; pairs && k < want; ++k) pairs = TryInt(t[2 * k], dummy);
    for (int k = 0; k < want; ++k)
      labels[k] = pairs ? std::string(t[2 * k + 1]) : std::string(TrimSV(Col(s_, 8 * k + 4, 4)));
    return labels;
  }

  TOutFile& q_;
  bool sym_;
  std::string e_, s_;
};

bool ContainsVirtual(const std::string& e) { return ContainsCI(e, "-- Virtual --"); }

// One pass over the coefficient listing: groups of columns until NBF orbitals, the end of the
// file, or a line that is no orbital-number line.
void ReadCoefficientPass(TOutFile& q, int nbf, TCustomOrbitals& list, std::vector<int>& bad,
                         std::vector<char>& listingEnergy, int pass, int passes, IProgressBar* bar) {
  int f = 0;
  std::vector<TCustomOrbital*> group;
  for (;;) {
    // Q-Chem prints more after its listing: a file that ends before all orbitals were listed
    // was cut.
    if (!q.TryNext()) {
      if (f < nbf) throw EFileEnded();
      break;
    }
    if (!DigitsAndBlanksOnly(q.S())) {
      // A group's eigenvalues come only after its line of orbital numbers: that line was lost.
      if (f < nbf && ContainsCI(q.S(), "eigenvalues:"))
        throw EQchemReadError(q.LineNum(), "the numbers of the orbitals from " + IntToStr(f + 1) +
                                               " on were expected before this line");
      break;
    }
    const int cols = TokenCount(q.S());
    if (cols < 1) break;
    if (f + cols > nbf)
      throw EQchemReadError(q.LineNum(), "the listing holds more orbitals (" + IntToStr(f + cols) +
                                             ") than basis functions (" + IntToStr(nbf) + ")");
    // Each coefficient of the group takes at least 10 characters of the rows that follow.
    if (static_cast<int64_t>(cols) * nbf * 10 > q.FileSize())
      throw EQchemReadError(q.LineNum(), IntToStr(cols) + " orbitals of " + IntToStr(nbf) +
                                             " coefficients: the file is too short to hold them");
    // Eigenvalues.
    q.Next();
    const std::string ev = q.S();
    group.clear();
    for (int k = 0; k < cols; ++k) {
      TCustomOrbital* orb = list.GetAndAddIfNil(f + k);
      group.push_back(orb);
      const std::string_view field = Col(ev, 19 + 10 * k, 10);
      if (static_cast<int>(listingEnergy.size()) <= f + k) listingEnergy.resize(f + k + 1, 0);
      if (IsOverflowField(field)) {
        bad.push_back(f + k);
        continue;
      }
      double v = 0;
      if (!TryNumber(field, v)) throw ECantReadEnergy();
      orb->Energy = v * kEVPerHartree;
      listingEnergy[f + k] = 1;
    }
    for (TCustomOrbital* orb : group) orb->OccList.assign(static_cast<size_t>(nbf), 0.0);
    // Rows of coefficients: row i holds coefficient i of each orbital of the group.
    const size_t need = 18 + 10 * static_cast<size_t>(cols);
    for (int i = 0; i < nbf; ++i) {
      q.Next();
      const std::string& row = q.S();
      // Each row starts with its function's number: a lost or repeated row would otherwise shift
      // the next block's header into the coefficients.
      int rowNumber = 0;
      if (!TryStrToInt(GetToken(row, 1), rowNumber) || rowNumber != i + 1)
        throw EQchemReadError(q.LineNum(), "the row of basis function " + IntToStr(i + 1) + " was expected here");
      const bool wide = row.size() >= need;
      for (int k = 0; k < cols; ++k) {
        double v = 0;
        const bool ok = wide ? TryCoefficientField(std::string_view(row.data() + 18 + 10 * k, 10), v)
                             : TryCoefficientField(Col(row, 19 + 10 * k, 10), v);
        if (!ok) throw EQchemReadError(q.LineNum(), "a coefficient cannot be read");
        group[k]->OccList[static_cast<size_t>(i)] = v;
      }
    }
    f += cols;
    if (bar) bar->SetPosition(RoundToInt(100.0 * f / nbf / passes + 50.0 * (pass - 1)));
    if (f == nbf) break;
    if (q.Eof()) throw EFileEnded();  // cut after a group, with orbitals still to come
  }
}

// What the orbital part of the file gave.
struct TOrbitalsRead {
  std::unique_ptr<TCustomOrbitals> alpha, beta;
  bool uhf = false;
  int nAlpha = 0, nBeta = 0, nbf = 0;
};

// Counts, orbital energies, atoms and coefficients.  No orbital-energy section: false.
bool ReadOrbitals(TMoUnit& unit, const std::string& fileName, IProgressBar* bar, TOrbitalsRead& r) {
  TOutFile q(fileName, unit.LineNum);
  TMOList& mo = *unit.MoList();
  q.Rewind();

  // Counts.
  if (!q.FindAll("beta electrons", "alpha and", "There are")) throw EQchemReadError(q.LineNum(), qchem_text::kNoCounts);
  r.nAlpha = CountField(q, BetweenCI(q.S(), "There are", "alpha"), "alpha electrons");
  r.nBeta = CountField(q, BetweenCI(q.S(), "and", "beta"), "beta electrons");
  mo.NumberOfAlphaOccOrbitals = r.nAlpha;
  mo.NumberOfBetaOccOrbitals = r.nBeta;
  mo.TotalNumberOfElectrons = r.nAlpha + r.nBeta;
  if (!q.FindAll("basis functions", "shells and", "There are"))
    throw EQchemReadError(q.LineNum(), qchem_text::kNoBasisSize);
  r.nbf = CountField(q, BetweenCI(q.S(), "and", "basis functions"), "basis functions");
  if (r.nbf < 1) throw EQchemReadError(q.LineNum(), "the number of basis functions is not positive");
  if (r.nAlpha > r.nbf || r.nBeta > r.nbf)
    throw EQchemReadError(q.LineNum(), "more occupied orbitals than basis functions");
  mo.NumberOfBasisFunctions = r.nbf;
  const int nbf = r.nbf;

  // Kind of result.
  // (The byte searches spare line scans to the end of a long file for texts it does not hold.)
  q.Rewind();
  if (q.MayContain("Orbital Energies (a.u.) and Symmetries") && q.Find("Orbital Energies (a.u.) and Symmetries") &&
      q.Find("Alpha MOs")) {
    r.uhf = ContainsCI(q.S(), "Unrestricted");
  } else {
    q.Rewind();
    if (q.Find("Orbital Energies (a.u.)") && q.Find("Alpha MOs") && q.MayContain("Beta MOs") && q.Find("Beta MOs"))
      r.uhf = !ContainsCI(q.S(), "Restricted") || ContainsCI(q.S(), "Unrestricted");
    // A doublet of one electron is printed without a beta section.
    if (r.nAlpha != r.nBeta && r.nAlpha == 1 && !r.uhf) r.uhf = true;
  }
  unit.IsUHF = r.uhf;
  const int passes = r.uhf ? 2 : 1;
  r.alpha = NewObj<TMOs>();
  if (r.uhf) r.beta = NewObj<TMOs>();
  unit.MoList()->SetKindActiveOrb(r.uhf ? 1 : 0);
  const bool rohf = unit.IsROHF();

  // Orbital energies.
  q.Rewind();
  if (!q.Find("Orbital Energies (a.u.)")) return false;
  const bool sym = ContainsCI(q.S(), "Symmetries");
  std::vector<int> overflowA, overflowB;
  q.Find("Alpha MOs");
  q.Next();  // "-- Occupied --"
  TEnergySection sec(q, sym);
  sec.StartAfterMarker();
  const auto virtualOrSingly = [](const std::string& e) {
    return ContainsVirtual(e) || ContainsCI(e, "-- Singly Occupied");
  };
  sec.ReadRows(rohf ? std::min(r.nAlpha, r.nBeta) : r.nAlpha, *r.alpha, overflowA, virtualOrSingly);
  if (rohf && ContainsCI(sec.E(), "-- Singly Occupied")) {
    sec.EnterSection();
    sec.ReadRows(r.nAlpha - r.nBeta, *r.alpha, overflowA, ContainsVirtual);
  }
  const auto blank = [](const std::string& e) { return IsEmptyStr(e); };
  if (ContainsVirtual(sec.E())) {
    sec.EnterSection();
    sec.ReadRows(nbf - r.nAlpha, *r.alpha, overflowA, blank);
  }
  if (r.uhf) {
    if (sym) sec.TakeSymmetryLine();
    if (q.Find("Beta MOs")) {
      q.Next();  // "-- Occupied --"
      sec.StartAfterMarker();
      sec.ReadRows(r.nBeta, *r.beta, overflowB, ContainsVirtual);
      sec.EnterSection();
      sec.ReadRows(nbf - r.nBeta, *r.beta, overflowB, blank);
    }
  }

  // Atoms from the labels of the coefficient listing.
  TAtoms& atoms = *unit.LstOfAtoms();
  q.Rewind();
  const bool listing = q.MayContain("MOLECULAR ORBITAL COEFFICIENTS") && q.Find("MOLECULAR ORBITAL COEFFICIENTS");
  if (listing) {
    if (static_cast<int64_t>(nbf) * kMinRowLength > q.FileSize())
      throw EQchemReadError(q.LineNum(), IntToStr(nbf) + " basis functions: the file is too short to hold their rows");
    q.Skip(3);  // orbital numbers, eigenvalues, the first row
    TAtom* atom = nullptr;
    std::string label;
    for (int i = 0; i < nbf; ++i) {
      const std::string& row = q.S();
      const std::string rowLabel(Col(row, 7, 6));
      if (!atom || rowLabel != label) {
        auto made = std::make_unique<TAtom>();
        made->Name = std::string(Col(row, 7, 2));
        made->Name1 = rowLabel;
        made->Number = atoms.Count() + 1;
        made->FirstPosInOccLst = i;
        made->LastPosInOccLst = i;
        atom = made.get();
        atoms.Add(std::move(made));
        label = rowLabel;
      } else {
        atom->LastPosInOccLst = i;
      }
      const std::string aoLabel = TruncStr(Trim(Col(row, 13, 4)), 10);
      atom->AOs.Add(-1, QchemLabelToSymmetry(aoLabel), aoLabel);
      if (i + 1 < nbf) q.Next();
    }
  }

  // Coefficients (and the eigenvalues of the listing, which replace those of the section).
  std::vector<int> badA, badB;
  std::vector<char> listedA, listedB;
  if (listing) {
    q.Rewind();
    q.Find("MOLECULAR ORBITAL COEFFICIENTS");
    ReadCoefficientPass(q, nbf, *r.alpha, badA, listedA, 1, passes, bar);
    if (r.uhf) {
      unit.MoList()->SetKindActiveOrb(2);
      if (q.MayContain("BETA  MOLECULAR ORBITAL COEFFICIENTS") && q.Find("BETA  MOLECULAR ORBITAL COEFFICIENTS"))
        ReadCoefficientPass(q, nbf, *r.beta, badB, listedB, 2, passes, bar);
    }
  }
  // Asterisks of the energy section count where the listing gave no energy.
  const auto merge = [](std::vector<int>& bad, const std::vector<int>& overflow, const std::vector<char>& listed) {
    for (int i : overflow)
      if ((i >= static_cast<int>(listed.size()) || !listed[i]) && std::find(bad.begin(), bad.end(), i) == bad.end())
        bad.push_back(i);
    std::stable_sort(bad.begin(), bad.end());
  };
  merge(badA, overflowA, listedA);
  merge(badB, overflowB, listedB);
  if (!badA.empty()) RepairEnergies(*r.alpha);
  if (r.beta && !badB.empty()) RepairEnergies(*r.beta);
  ShowBadEnergiesWarning(r.uhf, badA, badB);

  atoms.SetSelfAsParentToAtoms();
  return true;
}

void ShowBasisWarning(const std::string& text) { ShowMessageBox(text, "Warning", TMessageKind::Warning); }

// The basis of the "$basis" listing over the calculation's atoms; an empty basis after a warning
// when it cannot be read or does not fit the coefficients.
void ReadQchemBasis(TMoUnit& unit, const std::string& fileName, int nbf) {
  TAtoms& atoms = *unit.LstOfAtoms();
  unit.SetBasis(std::make_unique<TBasis>(&atoms));
  const std::unique_ptr<TAOs> aos = atoms.GetListOfAOs();
  std::unique_ptr<TBasis> basis;
  try {
    basis = TQchemReader::ReadBasisFunctions(fileName, atoms, aos->Is6d(), aos->Is10F(), aos->Is15G());
    if (!basis->IsEmpty() && basis->Size() != nbf)
      throw EBasisReadError(std::string(qchem_text::kBasisReadError) + kCR + "The basis listing gives " +
                            IntToStr(basis->Size()) + " functions, the file " + IntToStr(nbf) + " basis functions.");
    TQchemReader::SetAtomsAOsFromBasis(*basis, atoms);
  } catch (const EUnknownBasisFunctionType&) {
    basis.reset();
    ShowBasisWarning(qchem_text::kUnknownBasisType);
  } catch (const std::exception&) {
    // A listing that cannot be read (also one cut short) is said, not dropped in silence.
    basis.reset();
    ShowBasisWarning(qchem_text::kBasisReadError);
  }
  unit.SetBasis(basis ? std::move(basis) : std::make_unique<TBasis>(&atoms));
}

// An amplitude names orbitals by number; a number outside 1..NBF names no orbital.
void CheckAmplitudeOrbitals(const TCalculatedSpectr& spectrum, int nbf) {
  if (nbf <= 0) return;
  const auto check = [&](const TOrbRecs& recs) {
    for (int r = 0; r < recs.Count(); ++r)
      if (recs.Get(r)->MoNum < 1 || recs.Get(r)->MoNum > nbf)
        throw EConvertError("an amplitude names orbital " + IntToStr(recs.Get(r)->MoNum));
  };
  const TExcitedStates& states = *spectrum.ExcitedStates();
  for (int s = 0; s < states.Count(); ++s) {
    const TExAmplitudesVectors& vectors = *states.Get(s)->ExAmplitudesVectors();
    for (int v = 0; v < vectors.Count(); ++v)
      for (int a = 0; a < vectors.Get(v)->Count(); ++a) {
        check(*vectors.Get(v)->Get(a)->FromOrbs);
        check(*vectors.Get(v)->Get(a)->ToOrbs);
      }
  }
}

}  // namespace

void ReadQchemSpectrum(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar) {
  unit.LineNum = -1;
  const TMOList& mo = *unit.MoList();
  try {
    std::unique_ptr<TCISCalculatedSpectr> spectrum = TQchemReader::ReadCISSpectrum(
        fileName, unit.LineNum, progrBar, mo.NumberOfAlphaOccOrbitals, mo.NumberOfBetaOccOrbitals);
    if (!spectrum) return;
    CheckAmplitudeOrbitals(*spectrum, mo.NumberOfBasisFunctions);
    unit.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
  } catch (const std::exception&) {
    ShowMessageBox(std::string(qchem_text::kSpectrumError) + kCR + "Check line #" + IntToStr(unit.LineNum) + " or next.",
                   "Error", TMessageKind::Error);
  }
}

TLoadResult ReadQchemFile(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar) {
  unit.SoftWareName = "Qchem";
  unit.MoList()->NumberOfBasisFunctions = 0;
  TOrbitalsRead r;
  try {
    if (!ReadOrbitals(unit, fileName, progrBar, r)) return TLoadResult::Failure(qchem_text::kNoOrbitalEnergies);
  } catch (const EFileEnded&) {
    // The file ends inside what it announced: it was cut, which no other print option mends.
    return TLoadResult::Failure("The file ends early, in line " + IntToStr(unit.LineNum) + ".");
  } catch (const EQchemReadError& e) {
    return TLoadResult::Failure(e.Cause());
  }

  TMOList& mo = *unit.MoList();
  mo.SetAlphaOrbitals(std::move(r.alpha));
  if (r.uhf) mo.SetBetaOrbitals(std::move(r.beta));

  ReadQchemBasis(unit, fileName, r.nbf);
  // The potentials go with the calculation (exports carry them; the atoms take their valence
  // charges when the load finishes); a table that cannot be read is reported and left out.
  try {
    unit.SetECP(TQchemReader::ReadPseudoPotentials(fileName, *unit.LstOfAtoms()));
  } catch (const std::exception& e) {
    ShowMessageBox(e.what(), "Warning", TMessageKind::Warning);
  }
  ReadQchemSpectrum(unit, fileName, progrBar);

  unit.AtomsGroups()->SetListOfAllAtoms(unit.LstOfAtoms());
  unit.SetKindActiveOrb(r.uhf ? 1 : 0);
  return TLoadResult::Ok();
}

void RegisterQChemLoader() { Loaders().Register(kFileTypeQchem, &ReadQchemFile); }

}  // namespace zt
