/*
 * Converts between Columbus "mocoef" orbital files and orbital sets whose AOs are in Gaussian
 * order. Reading builds the atoms' AO list and a permutation to Columbus order, then parses the
 * header through a TFreeNumberReader that shares the line buffer and counter with the plain line
 * reads. It checks the counts and reads each representation's coefficient block, scattering it
 * back into Gaussian order, then reads occupations and energies. Writing goes the other way: per
 * representation it selects orbitals by label and gathers their coefficients in Columbus order,
 * four numbers per line.
 */
#include "orbitals/columbus.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "basis/permutation.h"
#include "chem/aocodes.h"
#include "chem/shells.h"
#include "core/energy.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/textutil.h"

namespace zt {

namespace {

constexpr double kColumbusVersion = 1.5;
// Matches the "(1p4e20.12)" format line that is written.
constexpr int kNumbersPerLine = 4;
// A header claiming more title lines than this is rejected.
constexpr int kMaxTitleLines = 100000;
// Representations in file order with their C2v numbers (1 A1, 2 B1, 3 B2, 4 A2).
constexpr int kFileClasses[4] = {1, 4, 2, 3};
// Same file order as kFileClasses. Read orbitals get these labels, and written orbitals are chosen
// by them.
const char* const kFileLabels[4] = {"a1", "a2", "b1", "b2"};

// Reading divides by this factor, so a 0 from GetInverseAONorm is replaced by 1.
double FactorOf(const TAO* ao) {
  const double f = GetInverseAONorm(ao->Symmetry);
  return f != 0 ? f : 1.0;  // a function without a known code keeps its value
}

// Sets the parent links of the atoms and of their AOs before taking the AO list from them.
std::unique_ptr<TAOs> PreparedAOs(TAtoms& atoms) {
  atoms.SetSelfAsParentToAtoms();
  atoms.SetParentAtomsToAOs();
  return atoms.GetListOfAOs();
}

// Accepts an optional '+'; from_chars handles a '-'. The whole token must be consumed, so "+12" is
// true while "12a" and "" are false.
bool IsIntegerToken(const std::string& t) {
  int v = 0;
  const char* b = t.data();
  const char* e = t.data() + t.size();
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  return b != e && r.ec == std::errc() && r.ptr == e;
}

void AppendNumberLines(const std::vector<double>& values, std::vector<std::string>& lines) {
  std::string line;
  int n = 0;
  for (double v : values) {
    line += TColumbusOrbitalsSet::FormatNumber(v);
    if (++n == kNumbersPerLine) {
      lines.push_back(line);
      line.clear();
      n = 0;
    }
  }
  // The last, partial line. Six values give lines of 4 and 2; no values give no line.
  if (n > 0) lines.push_back(line);
}

}  // namespace

// ---- free-format numbers ------------------------------------------------------------------------

std::string TFreeNumberReader::NextToken() {
  // An empty token means the current line is used up, so the next line is read and scanning
  // restarts at position 1; blank lines are skipped this way.
  std::string t;
  for (;;) {
    ReadToken(s_, pos_, t);
    if (!t.empty()) return t;
    ReadLine(lineNo_, f_, s_);  // EFileEnded at the end of the file
    pos_ = 1;
  }
}

double TFreeNumberReader::NextFloat() { return ParseFloat(NextToken()); }

int TFreeNumberReader::NextInt() { return StrToInt(NextToken()); }

// ---- orbitals -----------------------------------------------------------------------------------

TColumbusOrbital::TColumbusOrbital() { FVersion = kColumbusVersion; }
TColumbusOrbital::TColumbusOrbital(int n) : TCustomOrbital(n) { FVersion = kColumbusVersion; }

std::string TColumbusOrbital::AsString(bool hasEnergy) const {
  std::string r = hasEnergy ? Format("occ=%1.1f E=%-8.3f symm=%-3s", {OccupationNum, Energy, Trim(Symmetry())})
                            : Format("occ=%10.7f symm=%s", {OccupationNum, Trim(Symmetry())});
  const std::string note = GetTextIfHave();
  if (!note.empty()) r += "\"" + note + "\"";
  return r;
}

TColumbusOrbitals::TColumbusOrbitals(bool ownsItems) : TCustomOrbitals(ownsItems) {}

std::unique_ptr<TCustomOrbitals> TColumbusOrbitals::CreateSameList(bool ownsItems) const {
  return std::make_unique<TColumbusOrbitals>(ownsItems);
}

std::unique_ptr<TCustomOrbital> TColumbusOrbitals::CreateChildOrb(int n) const {
  return std::make_unique<TColumbusOrbital>(n);
}

TColumbusOrbital* TColumbusOrbitals::Get(int i) const {
  auto* o = dynamic_cast<TColumbusOrbital*>(TCustomOrbitals::Get(i));
  // An item that is not a TColumbusOrbital raises instead of returning null.
  if (!o) throw EConvertError("Invalid class typecast");
  return o;
}

// ---- set ----------------------------------------------------------------------------------------

std::unique_ptr<TCustomOrbitals> TColumbusOrbitalsSet::NewOrbitals() const { return std::make_unique<TColumbusOrbitals>(); }

std::unique_ptr<TCustomOrbital> TColumbusOrbitalsSet::NewOrbital(int n) const {
  return std::make_unique<TColumbusOrbital>(n);
}

std::string TColumbusOrbitalsSet::FormatNumber(double x) {
  if (!std::isfinite(x)) x = 0;  // a number the format cannot hold is written as 0
  if (x == 0) return "  0.000000000000E+00";
  // Following that pattern, 1.5 gives "1.500000000000E+000". The exponent is then re-emitted with
  // at least two digits, giving "  1.500000000000E+00". An exponent of 100 or more keeps three
  // digits, so the field becomes 21 characters.
  const std::string t = Format("%.13e", {std::fabs(x)});  // "d.ddddddddddddE+eee"
  const size_t e = t.find('E');
  int exponent = 0;
  if (e != std::string::npos) {
    const char* b = t.data() + e + 1;
    if (*b == '+') ++b;
    std::from_chars(b, t.data() + t.size(), exponent);
  }
  std::string r = x < 0 ? " -" : "  ";
  r += t.substr(0, e);
  r += exponent < 0 ? "E-" : "E+";
  const int a = std::abs(exponent);
  if (a < 10) r += "0";
  r += std::to_string(a);
  return r;
}

bool TColumbusOrbitalsSet::ReadFromFile(const std::string& fileName, TAtoms& iniAtoms, int /*aqcSoftware*/) {
  std::unique_ptr<TAOs> iniAOs = PreparedAOs(iniAtoms);
  // p->Get(i) is the Gaussian index of the AO at Columbus position i; colAOs lists the AOs in
  // Columbus order.
  std::unique_ptr<TPermutaionList> p = GetPermutationToColumbusOrder(*iniAOs);
  std::unique_ptr<TAOs> colAOs = TAOsResorter::GetPermutedAOs(*iniAOs, *p);
  Name = "Columbus MCSCF";

  TTextFile f(fileName);
  int lineNo = 0;
  std::string s;
  ResetAndReadLine(lineNo, f, s);
  ReadLine(lineNo, f, s);
  if (!ContainsText(s, "header"))
    throw EErrorReading("Cannot read file: line 2 of a mocoef file is its \"header\" line");
  TFreeNumberReader r(f, lineNo, s);
  // The count is taken from the line after "header", not from "header" itself.
  r.StartAfterCurrentLine();
  const int nTitle = r.NextInt();
  if (nTitle < 0 || nTitle > kMaxTitleLines)
    throw EErrorReading("Cannot read file: " + std::to_string(nTitle) + " title lines in line " + std::to_string(lineNo));
  // Skipping the rest of the line lets the title lines be read raw with ReadLine.
  r.SkipRestOfLine();
  for (int t = 0; t < nTitle; ++t) ReadLine(lineNo, f, s);
  r.StartAfterCurrentLine();
  const int nSym = r.NextInt();
  if (nSym != 4)
    throw EErrorReading("Cannot read file: " + std::to_string(nSym) +
                        " irreducible representations; only C2v files (4) can be read");
  r.SkipRestOfLine();
  int nbf[4], nmo[4];
  for (int& v : nbf) v = r.NextInt();
  r.SkipRestOfLine();
  // The orbital counts follow when the next line holds four integers; otherwise the blocks are
  // square.
  ReadLine(lineNo, f, s);
  bool haveMO = CountTokens(s) == 4;
  for (int k = 1; k <= 4 && haveMO; ++k) haveMO = IsIntegerToken(GetToken(s, k));
  for (int k = 0; k < 4; ++k) nmo[k] = haveMO ? StrToInt(GetToken(s, k + 1)) : nbf[k];
  int total = 0;
  for (int k = 0; k < 4; ++k) {
    // For example, 10 AOs with nbf 4, 1, 3, 2 pass; any nmo above its nbf fails.
    if (nbf[k] < 0 || nmo[k] < 0 || nmo[k] > nbf[k] || nbf[k] > iniAOs->Count())
      throw EErrorReading("Cannot read file: bad function or orbital counts in the header (line " +
                          std::to_string(lineNo) + ")");
    total += nbf[k];
  }
  if (total != iniAOs->Count())
    throw EErrorReading("Cannot read file: the file has " + std::to_string(total) + " basis functions, the atoms " +
                        std::to_string(iniAOs->Count()));

  std::unique_ptr<TCustomOrbitals> list = CreateChildOrbs();
  if (FindLine(lineNo, f, s, "mocoef")) {
    ReadLine(lineNo, f, s);  // the Fortran format
    r.StartAfterCurrentLine();
    int offset = 0;
    for (int k = 0; k < 4; ++k) {
      for (int m = 0; m < nmo[k]; ++m) {
        auto orb = std::make_unique<TColumbusOrbital>(total);
        // The column is in Columbus order and is zero outside block k. With nbf 4, 1, 3, 2, block
        // k=2 fills positions 5–7.
        TRealArray col(static_cast<size_t>(total), 0.0);
        for (int q = 0; q < nbf[k]; ++q) {
          const int pos = offset + q;
          const TAO* ao = colAOs->Get(pos);
          // Undoes the writer's factor and sign; the sign is ±1, so multiplying by it inverts it.
          col[static_cast<size_t>(pos)] = r.NextFloat() / FactorOf(ao) * GetColumbusAOSign(ao->Symmetry);
        }
        // Scatters the column into Gaussian order.
        for (int i = 0; i < total; ++i) orb->OccList[static_cast<size_t>(p->Get(i))] = col[static_cast<size_t>(i)];
        orb->SetSymmetry(kFileLabels[k]);
        // Orbitals are appended block by block, and the occupations and energies below are
        // assigned by this index.
        list->AddOrb(std::move(orb));
      }
      offset += nbf[k];
    }
  }

  SetHasEnergy(false);
  // Rewinds so the search for "orbocc" starts at the top of the file.
  ResetAndReadLine(lineNo, f, s);
  if (FindLine(lineNo, f, s, "orbocc")) {
    ReadLine(lineNo, f, s);
    r.StartAfterCurrentLine();
    for (int i = 0; i < list->Count(); ++i) list->Get(i)->OccupationNum = r.NextFloat();
    if (FindLine(lineNo, f, s, "energy")) {
      SetHasEnergy(true);
      ReadLine(lineNo, f, s);
      r.StartAfterCurrentLine();
      // Energies are searched only after "orbocc" and are converted from hartree with
      // kEVPerHartree.
      for (int i = 0; i < list->Count(); ++i) list->Get(i)->Energy = r.NextFloat() * kEVPerHartree;
    }
  }

  TCustomOrbitals* l = list.release();
  // The same list is given as both the alpha and the beta list of this restricted set.
  SetLists(l, l);
  IsUHF = false;
  SetAOs(nullptr);
  // The old atoms are deleted only when owned. The set then owns a full copy, and iniAtoms stays
  // the caller's.
  if (OwnAtoms) delete Atoms;
  Atoms = FullCopy(iniAtoms).release();
  OwnAtoms = true;
  AOsOrdering = kOrderGaussian;
  return true;
}

std::vector<std::string> TColumbusOrbitalsSet::GetFileLines(const TCustomOrbitalsSet& set, const TCustomOrbitals& orbs) {
  std::vector<std::string> lines;
  const TAOs* aos = set.AOs();
  if (!aos) return lines;
  std::unique_ptr<TAOs> prepared = set.Atoms ? PreparedAOs(*set.Atoms) : nullptr;
  std::unique_ptr<TPermutaionList> p = GetPermutationToColumbusOrder(*prepared);
  lines.push_back("mocoef");
  lines.push_back(PadRight("(1p4e20.12)", 80));
  std::vector<std::string> occLines;
  for (int k = 0; k < 4; ++k) {
    std::vector<double> occs;
    for (int m = 0; m < orbs.Count(); ++m) {
      const TCustomOrbital* o = orbs.Get(m);
      // Labels are compared case-insensitively after trimming. An orbital with any other label is
      // not written.
      if (!SameText(Trim(o->Symmetry()), kFileLabels[k])) continue;
      std::vector<double> values;
      for (int i = 0; i < p->Count(); ++i) {
        const int j = p->Get(i);
        const TAO* ao = prepared->Get(j);
        // Walking p in Columbus order, this keeps only the AOs of representation k.
        if (GetC2vSymmOfAO(ao->Symmetry) != kFileClasses[k]) continue;
        // An orbital shorter than the AO list is written with 0 for the missing coefficients.
        const double c = j < o->Size() ? o->OccList[static_cast<size_t>(j)] : 0.0;
        values.push_back(GetInverseAONorm(ao->Symmetry) * c * GetColumbusAOSign(ao->Symmetry));
      }
      AppendNumberLines(values, lines);
      occs.push_back(o->OccupationNum);
    }
    // Occupations follow the order of the written orbitals and are output after all coefficient
    // blocks.
    AppendNumberLines(occs, occLines);
  }
  lines.push_back("orbocc");
  lines.push_back("(1p4e20.12)");
  lines.insert(lines.end(), occLines.begin(), occLines.end());
  lines.push_back("");
  return lines;
}

bool TColumbusOrbitalsSet::SaveToFile(const TCustomOrbitalsSet& set, const std::string& fileName) {
  // Returns true even when the set has no lists and nothing is written.
  if (set.AOsOrdering != kOrderGaussian || !set.Atoms) return false;
  if (set.IsUHF) {
    if (set.FAlphaOrbitals) WriteTextFileLines(fileName + "_ALPHA", GetFileLines(set, *set.FAlphaOrbitals));
    if (set.OwnBetaList()) WriteTextFileLines(fileName + "_BETA", GetFileLines(set, *set.OwnBetaList()));
  } else if (set.FAlphaOrbitals) {
    WriteTextFileLines(fileName, GetFileLines(set, *set.FAlphaOrbitals));
  }
  return true;
}

std::unique_ptr<TColumbusOrbitalsSet> TColumbusOrbitalsSet::CreateFromCustomOrbitalsSet(const TCustomOrbitalsSet& set) {
  if (set.AOsOrdering != kOrderGaussian) return nullptr;
  auto c = NewObj<TColumbusOrbitalsSet>();
  c->IsUHF = set.IsUHF;
  // A restricted set gets no lists here.
  if (set.IsUHF) c->SetLists(c->CreateChildOrbs(), c->CreateChildOrbs());
  return c;
}

}  // namespace zt
