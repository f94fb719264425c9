/*
 * Reads and writes orbitals in the RASORB text layout, fixed 18-character fields four to a line,
 * under "* ORBITAL" headers per C2v representation 1 to 4, and in the PROORB variant. A set keeps
 * its AOs permuted into RASORB order by RebuildRASORBAOs, so coefficient j belongs to AO j.
 * Reading passes twice over the file: first to measure each representation's block size, then to
 * place each orbital's numbers at its representation's offset. CreateFromOrbs turns any set into
 * this class by scaling with inverse AO norms, padding representations with filler orbitals and
 * permuting; ConvertToNaturalOrbitalsSet undoes both steps, and GenPureMOsSet goes through it.
 */
#include "orbitals/rasorb.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "basis/permutation.h"
#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "chem/shells.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/textutil.h"

namespace zt {

namespace {

constexpr double kRasorbVersion = 1.5;
// FieldCount divides the trimmed length by this width, so a 70-character line gives 3 fields and a
// partial trailing field is dropped.
constexpr int kFieldWidth = 18;
constexpr int kNumbersPerLine = 4;
// Entry 0 is empty so the representation numbers 1 to 4 index the names directly.
const char* const kSymmNames[5] = {"", "a1", "b1", "b2", "a2"};

// Splits "d.ddddE+eee" (the program's %e form) into its digits and decimal exponent.
void SplitScientific(const std::string& text, std::string& digits, int& exponent) {
  // Every digit before the exponent is kept: "1.25E+02" gives digits "125" and exponent 2.
  const size_t e = text.find('E');
  digits.clear();
  for (size_t k = 0; k < e && k < text.size(); ++k)
    if (text[k] >= '0' && text[k] <= '9') digits.push_back(text[k]);
  exponent = 0;
  if (e != std::string::npos) {
    const char* b = text.data() + e + 1;
    // std::from_chars rejects a leading '+', so it is skipped; without an exponent part the
    // exponent stays 0.
    if (*b == '+') ++b;
    std::from_chars(b, text.data() + text.size(), exponent);
  }
}

// Pads to at least two digits: 5 gives "+05", -12 gives "-12", 123 gives "+123".
std::string ExponentText(int e) {
  std::string s = e < 0 ? "-" : "+";
  const int a = std::abs(e);
  if (a < 10) s += "0";
  return s + std::to_string(a);
}

// The AOs of the atoms (shared), with their atoms' parents set for the RASORB sort.
std::unique_ptr<TAOs> PreparedAOs(TAtoms& atoms) {
  // The parents are set before the AOs are listed, since the RASORB sort reads them.
  atoms.SetSelfAsParentToAtoms();
  atoms.SetParentAtomsToAOs();
  return atoms.GetListOfAOs();
}

double InverseNormOf(const TAOs* aos, int j) {
  // An AO that cannot be found gives factor 1, leaving the coefficient unchanged.
  if (!aos || j < 0 || j >= aos->Count()) return 1.0;
  return GetInverseAONorm(aos->Get(j)->Symmetry);
}

// The number of 18-character fields of a line (trailing blanks ignored).
int FieldCount(const std::string& line) { return static_cast<int>(TrimRight(line).size()) / kFieldWidth; }

double FieldValue(const std::string& line, int k) {
  // Field k spans characters 18k to 18k+17 and is trimmed before parsing.
  return ParseFloat(Trim(std::string_view(line).substr(static_cast<size_t>(k) * kFieldWidth, kFieldWidth)));
}

// An orbital header "* ORBITAL    s   i"; the PROORB comment lines ("* Orbitals <NORB> :",
// "* Frozen orbitals <NFRO> :") say "orbitals" and are not headers.
bool IsOrbitalHeader(const std::string& line) {
  return ContainsText(line, "* ORBITAL") && !ContainsText(line, "ORBITALS");
}

// Lines of numbers, four to a line.
void AppendNumberLines(const std::vector<double>& values, std::vector<std::string>& lines,
                       std::string (*fmt)(double)) {
  // Six values give a line of four and a line of two; no values give no lines.
  std::string line;
  int n = 0;
  for (double v : values) {
    line += fmt(v);
    if (++n == kNumbersPerLine) {
      lines.push_back(line);
      line.clear();
      n = 0;
    }
  }
  if (n > 0) lines.push_back(line);
}

}  // namespace

// ---- orbitals -----------------------------------------------------------------------------------

TRASORBOrbital::TRASORBOrbital() { FVersion = kRasorbVersion; }
TRASORBOrbital::TRASORBOrbital(int n) : TCustomOrbital(n) { FVersion = kRasorbVersion; }

std::string TRASORBOrbital::AsString(bool /*hasEnergy*/) const {
  // hasEnergy is ignored; only occupation and the trimmed label are shown.
  return Format("occ=%10.7f symm=%s", {OccupationNum, Trim(Symmetry())});
}

TRASORBOrbitals::TRASORBOrbitals(bool ownsItems) : TCustomOrbitals(ownsItems) {}

std::unique_ptr<TCustomOrbitals> TRASORBOrbitals::CreateSameList(bool ownsItems) const {
  return std::make_unique<TRASORBOrbitals>(ownsItems);
}

std::unique_ptr<TCustomOrbital> TRASORBOrbitals::CreateChildOrb(int n) const { return std::make_unique<TRASORBOrbital>(n); }

TRASORBOrbital* TRASORBOrbitals::Get(int i) const {
  auto* o = dynamic_cast<TRASORBOrbital*>(TCustomOrbitals::Get(i));
  // Fails when an item of the list is not a TRASORBOrbital.
  if (!o) throw EConvertError("Invalid class typecast");
  return o;
}

// ---- set ----------------------------------------------------------------------------------------

std::unique_ptr<TCustomOrbitals> TRASORBOrbitalsSet::NewOrbitals() const { return std::make_unique<TRASORBOrbitals>(); }

std::unique_ptr<TCustomOrbital> TRASORBOrbitalsSet::NewOrbital(int n) const { return std::make_unique<TRASORBOrbital>(n); }

// Writes a mantissa of the form 0.dddddddddddd: 1.5 from "%.12e" gives digits 1500000000000, cut
// to 12, and exponent 0 shifted to +01, so "0.150000000000E+01"; a negative value gets "-" in
// place of the leading 0.
std::string TRASORBOrbitalsSet::FormatNumber(double x) {
  // A value the format cannot hold (not finite) is written as 0, like a negligible one.
  if (!std::isfinite(x) || std::fabs(x) < 1e-10) return "0.000000000000E+00";
  std::string digits;
  int exponent = 0;
  SplitScientific(Format("%.12e", {std::fabs(x)}), digits, exponent);
  // Keeps the first 12 digits and drops the thirteenth without rounding.
  digits.resize(12, '0');
  // The exponent rises by one because the point moves one digit left.
  return std::string(x < 0 ? "-" : "0") + "." + digits + "E" + ExponentText(exponent + 1);
}

void TRASORBOrbitalsSet::RebuildRASORBAOs() {
  // Without atoms the AOs are cleared, so coefficient writers see no AOs.
  if (!Atoms) {
    SetAOs(nullptr);
    return;
  }
  std::unique_ptr<TAOs> aos = PreparedAOs(*Atoms);
  std::unique_ptr<TPermutaionList> p = GetPermutationToRASORBOrder(*aos);
  // The stored AOs are the atoms' AOs put into RASORB order, the order coefficients are read and
  // written in.
  SetAOs(TAOsResorter::GetPermutedAOs(*aos, *p));
}

bool TRASORBOrbitalsSet::ReadRASORB(const std::string& fileName, TAtoms& iniAtoms, int aqcSoftware) {
  {
    TAOStructure structure(iniAtoms, aqcSoftware);
    // The set's atoms become the cartesian form of iniAtoms in the own order, read from iniAtoms
    // in the aqcSoftware ordering.
    std::unique_ptr<TAtoms> cart = structure.GetCartAtoms(kOrderDefault);
    if (OwnAtoms) delete Atoms;
    Atoms = cart.release();
    OwnAtoms = true;
    AOsOrdering = kOrderDefault;
    // AOs are cleared so that RebuildRASORBAOs below lists them from the new atoms.
    SetAOs(nullptr);
  }
  TTextFile f(fileName);
  int lineNo = 0;
  std::string s;
  ResetAndReadLine(lineNo, f, s);
  // The first line of the file is the set's name.
  Name = Trim(s);

  // Block sizes: the first block of each representation tells how many functions it has.
  int n[5] = {0, 0, 0, 0, 0};
  bool measured[5] = {false, false, false, false, false};
  int measuredCount = 0;
  // The first pass starts at the first block header; a file without one is rejected.
  if (!FindLine(lineNo, f, s, "* ORBITAL    1")) throw EErrorReading("Cannot read file: no \"* ORBITAL\" block");
  // Measuring stops once four representations are measured or at the first line that is not an
  // orbital header.
  while (IsOrbitalHeader(s) && measuredCount < 4) {
    // The representation number sits in fixed columns of the header.
    const int sym = CopyToInt(s, 12, 3);
    int count = 0;
    ReadLine(lineNo, f, s);
    // Any line with a '*' ends the block of numbers.
    while (s.find('*') == std::string::npos) {
      count += FieldCount(s);
      ReadLine(lineNo, f, s);
    }
    // Only the first block of each representation sets its size: sizes 10, 4, 6, 2 give offsets 0,
    // 10, 14, 20 and 22 functions in all.
    if (sym >= 1 && sym <= 4 && !measured[sym]) {
      measured[sym] = true;
      ++measuredCount;
      n[sym] = count;
    }
  }
  const int total = n[1] + n[2] + n[3] + n[4];
  const int offsets[5] = {0, 0, n[1], n[1] + n[2], n[1] + n[2] + n[3]};
  const TAOs* aos = nullptr;
  {
    RebuildRASORBAOs();
    aos = AOs();
  }
  // A size mismatch with the atoms' AOs stops the read; without AOs the check is skipped.
  if (aos && aos->Count() != total)
    throw EErrorReading("Cannot read file: the file holds " + std::to_string(total) + " functions, the atoms " +
                        std::to_string(aos->Count()));

  // The orbitals.
  ResetAndReadLine(lineNo, f, s);
  FindLine(lineNo, f, s, "* ORBITAL    1");
  std::unique_ptr<TCustomOrbitals> list = CreateChildOrbs();
  while (IsOrbitalHeader(s)) {
    const int sym = CopyToInt(s, 12, 3);
    if (sym < 1 || sym > 4) throw EErrorReading();
    // Each orbital spans every function; only the slice of its own representation is filled from
    // the file.
    auto orb = std::make_unique<TRASORBOrbital>(total);
    orb->SetSymmetry(kSymmNames[sym]);
    int k = offsets[sym];
    const int end = offsets[sym] + n[sym];
    ReadLine(lineNo, f, s);
    while (s.find('*') == std::string::npos) {
      const int fields = FieldCount(s);
      for (int j = 0; j < fields; ++j) {
        // More numbers than the representation has functions would write into the next
        // representation's slice, so the read stops.
        if (k >= end)
          throw EErrorReading("Cannot read file: more coefficients than functions of the representation in line " +
                              std::to_string(lineNo));
        orb->OccList[static_cast<size_t>(k++)] = FieldValue(s, j);
      }
      ReadLine(lineNo, f, s);
    }
    list->AddOrb(std::move(orb));
  }
  // Occupations.
  if (ContainsText(s, "OCCUPATION NUMBERS")) {
    int k = 0;
    while (k < list->Count()) {
      ReadLine(lineNo, f, s);
      const int fields = FieldCount(s);
      for (int j = 0; j < fields && k < list->Count(); ++j) list->Get(k++)->OccupationNum = FieldValue(s, j);
    }
  }
  // The read set is restricted: one list serves both spins.
  TCustomOrbitals* l = list.release();
  SetLists(l, l);
  IsUHF = false;
  return true;
}

std::unique_ptr<TRASORBOrbitalsSet> TRASORBOrbitalsSet::CreateFromOrbs(const TCustomOrbitalsSet& source, bool completeCart,
                                                                       bool completeSpher, bool insertCartInCore) {
  // The new set borrows the source atoms, so they are required and must outlive it.
  if (!source.Atoms) throw EErrorReading("The orbital set \"" + source.Name + "\" has no atoms");
  auto set = NewObj<TRASORBOrbitalsSet>();
  set->Name = "RASORB from " + source.Name;
  set->AOsOrdering = source.AOsOrdering;
  set->IsUHF = source.IsUHF;
  set->SetHasEnergy(source.HasEnergy());
  set->Atoms = source.Atoms;
  set->OwnAtoms = false;
  const int nbf = source.GetNumberOfBasisFunctions();
  std::unique_ptr<TAOs> srcAOs = PreparedAOs(*source.Atoms);
  std::unique_ptr<TPermutaionList> p = GetPermutationToRASORBOrder(*srcAOs);
  // The source AOs keep the source order for the scaling below; the set stores them permuted.
  set->SetAOs(TAOsResorter::GetPermutedAOs(*srcAOs, *p));

  // Per representation: cartesian counts from the set's AOs, pure counts from the source shells.
  int cartCount[5] = {0, 0, 0, 0, 0};
  int pureCount[5] = {0, 0, 0, 0, 0};
  {
    TAOStructure structure(*source.Atoms, source.AOsOrdering);
    std::unique_ptr<TShells> shells = structure.GetAllShells();
    for (int k = 1; k <= 4; ++k) {
      cartCount[k] = set->AOs()->GetNumberWithC2VSymm(k);
      pureCount[k] = shells->GetPureNumberWithC2VSymm(k);
    }
  }

  std::vector<std::pair<const TCustomOrbitals*, int>> spins;
  if (source.IsUHF) {
    spins.push_back({source.FAlphaOrbitals, kSpinAlpha});
    spins.push_back({source.OwnBetaList(), kSpinBeta});
  } else {
    // A restricted source goes into a single list tagged kSpinRestricted.
    spins.push_back({source.FAlphaOrbitals, kSpinRestricted});
  }
  for (const auto& [orbs, spin] : spins) {
    // Orbitals are grouped by representation 1 to 4, keeping their source order inside each group.
    for (int k = 1; k <= 4; ++k) {
      int copied = 0;
      if (orbs) {
        for (int i = 0; i < orbs->Count(); ++i) {
          const TCustomOrbital* s = orbs->Get(i);
          // A label that is not one of the four names matches no k, so that orbital is not copied.
          if (!SameText(Trim(s->Symmetry()), kSymmNames[k])) continue;
          auto o = std::make_unique<TRASORBOrbital>(nbf);
          // Each coefficient is scaled while still in source order, so the factor of AO j applies
          // to coefficient j.
          for (int j = 0; j < nbf && j < s->Size(); ++j)
            o->OccList[static_cast<size_t>(j)] = InverseNormOf(srcAOs.get(), j) * s->OccList[static_cast<size_t>(j)];
          s->AppendParams(*o);
          set->AddOrb(std::move(o), spin);
          ++copied;
        }
      }
      // -1 means no padding; completeSpher wins when both flags are set: with 7 b1 orbitals and a
      // pure count of 10, three fillers follow.
      int target = -1;
      if (completeCart) target = cartCount[k];
      if (completeSpher) target = pureCount[k];
      for (int h = copied; h < target; ++h) {
        auto filler = std::make_unique<TRASORBOrbital>(nbf);
        std::fill(filler->OccList.begin(), filler->OccList.end(), 1.0);
        filler->OccupationNum = 0;
        filler->SetSymmetry(kSymmNames[k]);
        // Fillers go to the front of the list or after the copied orbitals.
        if (insertCartInCore)
          set->InsertOrb(std::move(filler), spin, 0);
        else
          set->AddOrb(std::move(filler), spin);
      }
    }
  }
  // When nothing was added, empty lists are made so the set always has an alpha list.
  if (!set->FAlphaOrbitals) {
    TCustomOrbitals* a = set->CreateChildOrbs().release();
    set->SetLists(a, source.IsUHF ? set->CreateChildOrbs().release() : a);
  }
  // Restricted: beta points at the alpha list.
  if (!source.IsUHF && set->FBetaOrbitals == nullptr) set->FBetaOrbitals = set->FAlphaOrbitals;
  // Into RASORB order.
  for (TCustomOrbitals* list : {set->FAlphaOrbitals, set->OwnBetaList()}) {
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) {
      TCustomOrbital* o = list->Get(i);
      TRealArray r(o->OccList.size(), 0.0);
      // r[k] = old[p[k]], the same gather as the AO permutation, so coefficients line up with the
      // stored AOs.
      for (int k = 0; k < p->Count() && k < static_cast<int>(r.size()); ++k) {
        const int src = p->Get(k);
        if (src >= 0 && src < static_cast<int>(o->OccList.size())) r[static_cast<size_t>(k)] = o->OccList[static_cast<size_t>(src)];
      }
      o->OccList = std::move(r);
    }
  }
  return set;
}

// Writes one block per orbital, grouped by representation 1 to 4 and numbered from 1 inside each;
// only coefficients on AOs of that representation are written, in AO order.
std::vector<std::string> TRASORBOrbitalsSet::GetRASORBLines(const TCustomOrbitals& orbs, bool isPROORB) const {
  std::vector<std::string> lines;
  const TAOs* aos = AOs();
  const int nAO = aos ? aos->Count() : 0;
  int cartCount[5] = {0, 0, 0, 0, 0};
  int pureCount[5] = {0, 0, 0, 0, 0};
  // Cartesian counts come from the stored AOs, pure counts only when atoms exist, otherwise 0.
  for (int k = 1; k <= 4; ++k) cartCount[k] = aos ? aos->GetNumberWithC2VSymm(k) : 0;
  if (Atoms) {
    TAOStructure structure(*Atoms, AOsOrdering);
    std::unique_ptr<TShells> shells = structure.GetAllShells();
    for (int k = 1; k <= 4; ++k) pureCount[k] = shells->GetPureNumberWithC2VSymm(k);
  }
  if (isPROORB) {
    lines.push_back("* MONSTR : for calculation of properties");
    lines.push_back(" NSYM:     4");
    lines.push_back(Format(" NBAS:  %4d %4d %4d %4d", {cartCount[1], cartCount[2], cartCount[3], cartCount[4]}));
    lines.push_back(Format(" NFRO:  %4d %4d %4d %4d", {0, 0, 0, 0}));
    lines.push_back(Format(" NORB:  %4d %4d %4d %4d", {pureCount[1], pureCount[2], pureCount[3], pureCount[4]}));
    // Each deleted count is the cartesian count minus the pure count of that representation.
    lines.push_back(Format(" NDEL:  %4d %4d %4d %4d", {cartCount[1] - pureCount[1], cartCount[2] - pureCount[2],
                                                       cartCount[3] - pureCount[3], cartCount[4] - pureCount[4]}));
    lines.push_back("* Orbitals <NORB> :");
  } else {
    lines.push_back("* RASSCF My");
  }
  std::vector<std::string> occLines;
  for (int k = 1; k <= 4; ++k) {
    int i = 0;
    std::vector<double> occs;
    for (int m = 0; m < orbs.Count(); ++m) {
      const TCustomOrbital* o = orbs.Get(m);
      if (!SameText(Trim(o->Symmetry()), kSymmNames[k])) continue;
      ++i;
      lines.push_back(Format("* ORBITAL    " + std::to_string(k) + "   %2d", {i}));
      std::vector<double> values;
      for (int j = 0; j < nAO && j < o->Size(); ++j)
        if (GetC2vSymmOfAO(aos->Get(j)->Symmetry) == k) values.push_back(o->OccList[static_cast<size_t>(j)]);
      AppendNumberLines(values, lines, &TRASORBOrbitalsSet::FormatNumber);
      occs.push_back(o->OccupationNum);
    }
    // Occupations are collected per representation, each starting a new line, and written after
    // all orbitals.
    AppendNumberLines(occs, occLines, &TRASORBOrbitalsSet::FormatNumber);
  }
  // The PROORB form carries no occupations.
  if (isPROORB) {
    lines.push_back("* Frozen orbitals <NFRO> :");
    lines.push_back("* End");
  } else {
    lines.push_back("* OCCUPATION NUMBERS");
    lines.insert(lines.end(), occLines.begin(), occLines.end());
    lines.push_back("* SCF1 energy: ");
    // A fixed trailer line written as is.
    lines.push_back("-0.000000000000000E+00   20");
    lines.push_back("");
  }
  return lines;
}

void TRASORBOrbitalsSet::SaveToRASORB(const std::string& fileName, bool isPROORB) const {
  // An unrestricted set writes two files with "_ALPHA" and "_BETA" added to the name; a list that
  // is missing writes no file.
  if (IsUHF) {
    if (FAlphaOrbitals) WriteTextFileLines(fileName + "_ALPHA", GetRASORBLines(*FAlphaOrbitals, isPROORB));
    if (OwnBetaList()) WriteTextFileLines(fileName + "_BETA", GetRASORBLines(*OwnBetaList(), isPROORB));
  } else if (FAlphaOrbitals) {
    WriteTextFileLines(fileName, GetRASORBLines(*FAlphaOrbitals, isPROORB));
  }
}

// Reverses CreateFromOrbs: coefficients go back through the inverted RASORB permutation and are
// divided by the inverse norms, giving cartesian orbitals in the own order. Only the alpha list is
// converted, so the result is restricted.
std::unique_ptr<TNaturalOrbitalsSet> TRASORBOrbitalsSet::ConvertToNaturalOrbitalsSet() const {
  if (!Atoms) return nullptr;
  auto nos = NewObj<TNaturalOrbitalsSet>();
  nos->Name = "NOs from " + Name;
  nos->AOsOrdering = kOrderDefault;
  nos->SetHasEnergy(HasEnergy());
  nos->IsUHF = false;
  {
    TAOStructure structure(*Atoms, AOsOrdering);
    // Atoms are converted to cartesian form in the own order, matching the AOs the coefficients
    // are mapped to.
    nos->Atoms = structure.GetCartAtoms(kOrderDefault).release();
    nos->OwnAtoms = true;
  }
  std::unique_ptr<TAOs> newAOs = PreparedAOs(*nos->Atoms);
  // The inverted permutation maps each own-order position back to its RASORB position.
  std::unique_ptr<TPermutaionList> q = GetPermutationToRASORBOrder(*newAOs)->GetInverted();
  std::unique_ptr<TCustomOrbitals> list = nos->CreateChildOrbs();
  if (FAlphaOrbitals) {
    for (int i = 0; i < FAlphaOrbitals->Count(); ++i) {
      const TCustomOrbital* s = FAlphaOrbitals->Get(i);
      // The natural-orbital set holds orbitals of its own class, so that its typed access works.
      std::unique_ptr<TCustomOrbital> o = nos->CreateChildOrb(0);
      s->AppendParams(*o);
      o->OrbitalID = s->OrbitalID;
      TRealArray r(static_cast<size_t>(q->Count()), 0.0);
      for (int k = 0; k < q->Count(); ++k) {
        const int src = q->Get(k);
        if (src < 0 || src >= s->Size()) continue;
        const double f = InverseNormOf(newAOs.get(), k);
        // A zero factor gives 0 instead of dividing by zero.
        r[static_cast<size_t>(k)] = f != 0 ? s->OccList[static_cast<size_t>(src)] / f : 0.0;
      }
      o->OccList = std::move(r);
      list->Add(o.release());
    }
  }
  TCustomOrbitals* l = list.release();
  nos->SetLists(l, l);
  return nos;
}

std::unique_ptr<TCustomOrbitalsSet> TRASORBOrbitalsSet::GenPureMOsSet(bool spDel) const {
  std::unique_ptr<TNaturalOrbitalsSet> nos = ConvertToNaturalOrbitalsSet();
  if (!nos) return nullptr;
  // nullptr when the set has no atoms, since the conversion needs them.
  return nos->GenPureMOsSet(spDel);
}

void TRASORBOrbitalsSet::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TCustomOrbitalsSet::ReadParams(stream, sw);
  // After the base class reads its parameters, the AOs are rebuilt into RASORB order from the
  // atoms it left.
  RebuildRASORBAOs();
}

}  // namespace zt
