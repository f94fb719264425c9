// Gaussian reader: molecular and natural orbitals of the output, and the vectors of formatted
// checkpoint files.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "chem/aostructure.h"
#include "chem/elements.h"
#include "chem/samemolecule.h"
#include "core/energy.h"
#include "core/format.h"
#include "core/messages.h"
#include "core/numlists.h"
#include "core/progress.h"
#include "core/textutil.h"
#include "import/gaussian.h"
#include "import/gaussianinternal.h"
#include "orbitals/completeness.h"
#include "orbitals/orbitalsets.h"

namespace zt {

using namespace gaussian_internal;

namespace {

std::string BaseName(const std::string& fileName) { return std::filesystem::path(fileName).filename().string(); }

// The shortest coefficient row: the 21 characters before the columns and one field of 10.
constexpr int kMinRowLength = 31;

void ShowNotFound(const std::string& fileName) {
  ShowMessageBox("Cannot read file '" + fileName + "'." + gaussian_text::kCR + gaussian_text::MosNotFoundText(),
                 "Error", TMessageKind::Error);
}

// The number of basis functions from the line "N basis functions, M primitive gaussians, K
// cartesian basis functions" (the current line), checked against what the file can hold.
int BasisSize(TGaussFile& g) {
  const int nbf = CopyToInt(g.S(), 1, 6);
  if (nbf < 1) RaiseGaussianReadError(g.FileName(), g.LineNum(), "the number of basis functions is not positive");
  if (static_cast<int64_t>(nbf) * kMinRowLength > g.FileSize())
    RaiseGaussianReadError(g.FileName(), g.LineNum(),
                           IntToStr(nbf) + " basis functions: the file is too short to hold their coefficients");
  return nbf;
}

// A coefficient printed "%10.5f" with one integer digit ("   0.12345", "  -0.54706"), the form of
// nearly every field of a coefficient block: read without branches on the sign, so that the
// random signs of the coefficients cost no mispredicted jumps.  False for any other text, which
// then goes the general path.  The value is the exact integer over 1e5, correctly rounded.
inline bool ParseCoefficient10(const char* p, double& value) {
  const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
  if (p[0] != ' ' || p[1] != ' ' || p[4] != '.') return false;
  const unsigned i = digit(p[3]), d5 = digit(p[5]), d6 = digit(p[6]), d7 = digit(p[7]), d8 = digit(p[8]),
                 d9 = digit(p[9]);
  if ((i > 9u) | (d5 > 9u) | (d6 > 9u) | (d7 > 9u) | (d8 > 9u) | (d9 > 9u)) return false;
  const int minus = p[2] == '-';
  if (!minus && p[2] != ' ') return false;
  const double m = static_cast<double>(i * 100000u + d5 * 10000u + d6 * 1000u + d7 * 100u + d8 * 10u + d9) / 1e5;
  value = m * static_cast<double>(1 - 2 * minus);  // exact: a sign change, -0.0 for "-0.00000"
  return true;
}

// One pass over the groups of columns of a coefficient block: appends the orbitals of one spin.
// Ends after NBF orbitals, at the end of the file, or at a line that is no orbital-number line
// (which is then the current line).
void ReadMOPass(TGaussFile& g, int nbf, TCustomOrbitals& list, std::vector<int>& bad, int pass, int passes) {
  int r = 0;
  std::vector<TCustomOrbital*> group;
  for (;;) {
    g.Next();
    if (!DigitsAndBlanksOnly(g.S())) {
      // A listing ends at a line of another kind.  A coefficient row where the next orbital
      // numbers belong means rows were repeated or lost inside the table.
      const std::string& s = g.S();
      double c = 0;
      if (r < nbf && static_cast<int>(s.size()) >= kMinRowLength &&
          ParseNumberField(std::string_view(s).substr(21, 10), c))
        RaiseGaussianReadError(g.FileName(), g.LineNum(),
                               "a coefficient row stands where orbital numbers should follow: the orbital table is "
                               "damaged after " + IntToStr(r) + " of " + IntToStr(nbf) + " orbitals");
      // The text after a table starts near the left margin; a line indented like the orbital
      // numbers (or the symmetry labels after them), or an eigenvalue row, is a damaged line of
      // the next group.
      const size_t first = s.find_first_not_of(' ');
      if (r < nbf && first != std::string::npos && (first >= 16 || s.find("Eigenvalues --") != std::string::npos))
        RaiseGaussianReadError(g.FileName(), g.LineNum(),
                               "the orbital numbers of this line cannot be read: the orbital table is damaged after " +
                                   IntToStr(r) + " of " + IntToStr(nbf) + " orbitals");
      break;
    }
    const int u = TokenCount(g.S());
    // The group's rows hold u fields of 10 characters each: more columns than the file has room
    // for is a damaged line, not a reason to allocate.
    if (static_cast<int64_t>(u) * 10 * nbf > g.FileSize())
      RaiseGaussianReadError(g.FileName(), g.LineNum(), IntToStr(u) + " orbital columns cannot follow in this file");
    if (u > 0) {
      group.clear();
      // Each orbital keeps the number printed above its column: an output that prints only the
      // orbitals around the frontier (the default population print) starts at another number
      // than 1, and the occupations and the excitation amplitudes refer to those numbers.
      int pos = 1;
      std::string number;
      for (int k = 0; k < u; ++k) {
        TCustomOrbital* orb = list.AddOrb(std::make_unique<TMO>(nbf));
        ReadToken(g.S(), pos, number);
        int printed = 0;
        if (TryStrToInt(number, printed) && printed >= 1) orb->OrbitalID = printed;
        group.push_back(orb);
      }
      // Symmetry labels: 9 characters per column after a blank.
      g.Next();
      for (int k = 0; k < u; ++k) group[k]->SetSymmetry(Columns(g.S(), 23 + 10 * k, 9));
      // Eigenvalues.
      g.Next();
      const std::string_view energies = ColumnsFrom(g.S(), 22);
      for (int k = 0; k < u; ++k) {
        const std::string_view field = Columns(energies, 1 + 10 * k, 10);
        if (field.find("**") != std::string_view::npos) {
          bad.push_back(r + k);
          continue;
        }
        double e = 0;
        if (!ParseNumberField(field, e)) throw ECantReadEnergy();
        group[k]->Energy = e * kEVPerHartree;
      }
      // One row per AO.
      for (int i = 0; i < nbf; ++i) {
        g.Next();
        const std::string& s = g.S();
        for (int k = 0; k < u; ++k) {
          const size_t at = 21 + 10 * static_cast<size_t>(k);
          double c = 0;
          if (at + 10 <= s.size() && ParseCoefficient10(s.data() + at, c)) {
            group[k]->OccList[static_cast<size_t>(i)] = c;
            continue;
          }
          if (at >= s.size() || !ParseNumberField(std::string_view(s).substr(at, 10), c))
            RaiseGaussianReadError(g.FileName(), g.LineNum(),
                                   "coefficient " + IntToStr(k + 1) + " of this row is not a number");
          group[k]->OccList[static_cast<size_t>(i)] = c;
        }
      }
      r += u;
      SetProgress((static_cast<double>(r) / nbf + pass - 1) / passes);
    }
    if (g.Eof() || r >= nbf) break;
  }
  if (list.Count() == 0)
    RaiseGaussianReadError(g.FileName(), g.LineNum(), "the coefficient block holds no orbital numbers");
}

}  // namespace

// ---- energies printed as asterisks (shared by the readers) ----------------------------------

void RepairEnergies(TCustomOrbitals& orbs) {
  double lo = 0, hi = 0;
  for (int i = 0; i < orbs.Count(); ++i) {
    lo = std::min(lo, orbs.Get(i)->Energy);
    hi = std::max(hi, orbs.Get(i)->Energy);
  }
  for (int i = 0; i < orbs.Count(); ++i) {
    TCustomOrbital* o = orbs.Get(i);
    if (!(std::fabs(o->Energy) < 1e-5 && o->Energy > lo)) break;
    o->Energy = lo;
  }
  for (int i = orbs.Count() - 1; i >= 0; --i) {
    TCustomOrbital* o = orbs.Get(i);
    if (!(std::fabs(o->Energy) < 1e-5 && o->Energy < hi)) break;
    o->Energy = hi;
  }
}

namespace {
std::string BadList(const std::vector<int>& bad) {
  TIntegerList list;
  for (int i : bad) list.Add(i);
  return list.GetStringWithOptNums();
}
}  // namespace

void ShowBadEnergiesWarning(bool unrestricted, const std::vector<int>& alpha, const std::vector<int>& beta) {
  if (alpha.empty() && (!unrestricted || beta.empty())) return;
  std::string text = std::string(gaussian_text::kBadEnergies) + gaussian_text::kCR + BadList(alpha);
  if (unrestricted) text += std::string(" from alpha MOs and ") + gaussian_text::kCR + BadList(beta) + " from beta MOs";
  ShowMessageBox(text, "Warning", TMessageKind::Warning);
}

namespace gaussian_internal {

TReadMOsOutcome ReadMOsEx(const std::string& fileName, TAtoms* atoms, TBasis* basis, int& lineNum,
                          std::unique_ptr<TMOsSet>& result, double* scfEnergy, const TGaussFacts* facts,
                          TListingFacts* listing) {
  result.reset();
  if (scfEnergy) *scfEnergy = 0;
  TGaussFile g(fileName, lineNum, facts);
  g.ApplyOniomRule();
  auto set = NewObj<TMOsSet>();
  set->Name = BaseName(fileName) + " - Molecular orbitals";
  set->Atoms = atoms;
  set->Basis = basis;
  set->OwnAtoms = false;
  set->OwnBasis = false;
  set->AOsOrdering = 2;
  set->SetHasEnergy(true);
  g.RewindOniom();
  if (!FindLineWithAll(g.LineNum(), g.F(), g.S(), "cartesian basis functions", "primitive gaussians",
                       "basis functions"))
    return TReadMOsOutcome::NoBasisSize;
  const int nbf = BasisSize(g);
  std::vector<int> badAlpha, badBeta;
  try {
    // The electron counts, on the next line (not counted).
    g.Next();
    --g.LineNum();
    int pos = 1;
    const int nAlpha = ReadInt(g.S(), pos);
    pos += 17;
    const int nBeta = ReadInt(g.S(), pos);

    if (g.FindLast(TMark::ScfDone) && scfEnergy) *scfEnergy = ScfEnergyOfLine(g.S());
    if (!g.Find("Molecular Orbital Coefficients")) throw EMosNotFoundGaussian();
    // The beta table follows the alpha one: met first, the alpha table's title was lost, and the
    // beta orbitals would be read as a restricted set.
    if (ContainsText(g.S(), "Beta Molecular"))
      RaiseGaussianReadError(g.FileName(), g.LineNum(), "a beta orbital table without the alpha table before it");
    set->IsUHF = ContainsText(g.S(), "alpha");
    const int passes = set->IsUHF ? 2 : 1;
    auto alpha = set->CreateChildOrbs();
    ReadMOPass(g, nbf, *alpha, badAlpha, 1, passes);
    std::unique_ptr<TCustomOrbitals> beta;
    if (set->IsUHF) {
      if (!ContainsText(g.S(), "Beta")) g.Next();
      beta = set->CreateChildOrbs();
      ReadMOPass(g, nbf, *beta, badBeta, 2, passes);
    }
    if (listing) {
      listing->StatedAlphaElectrons = nAlpha;
      listing->StatedBetaElectrons = nBeta;
      listing->StatedElectrons = nAlpha + nBeta;
      listing->EndLine = g.LineNum();
      // The default population print shows a window of orbitals around the frontier.
      listing->WindowOnPurpose = true;
      const int last = set->IsUHF && beta ? beta->Count() : alpha->Count();
      listing->EndedAtFileEnd = g.Eof() && last < nbf;
    }
    if (!badAlpha.empty()) RepairEnergies(*alpha);
    if (beta && !badBeta.empty()) RepairEnergies(*beta);
    ShowBadEnergiesWarning(set->IsUHF, badAlpha, badBeta);
    TCustomOrbitals* a = alpha.release();
    set->SetLists(a, set->IsUHF ? beta.release() : a);
    set->SetOccs(nAlpha, nBeta);
  } catch (const EMosNotFoundGaussian&) {
    ShowNotFound(fileName);
    return TReadMOsOutcome::Reported;
  } catch (const EFileEnded&) {
    // A killed job leaves its output cut inside the table: the file is short, not the print.
    RaiseGaussianReadError(fileName, g.LineNum(), "the file ends early, inside the orbital listing");
  }
  result = std::move(set);
  return TReadMOsOutcome::Read;
}

}  // namespace gaussian_internal

std::unique_ptr<TMOsSet> TGaussianReader::ReadMOs(const std::string& fileName, TAtoms* atoms, TBasis* basis,
                                                  int& lineNum) {
  std::unique_ptr<TMOsSet> set;
  ReadMOsEx(fileName, atoms, basis, lineNum, set);
  return set;
}

namespace {

// A copy of the atoms whose AO lists are the pure AOs of their shells in Gaussian order, the
// lower-L components dropped.
std::unique_ptr<TAtoms> PureCopy(TAtoms& atoms, int aosOrdering) {
  TAOStructure structure(atoms, aosOrdering);
  return structure.GetPureAtoms(2, true);
}

}  // namespace

std::unique_ptr<TMOsSet> TGaussianReader::ReadMOs(const std::string& fileName, int /*numberOfBF*/, TAtoms& atoms,
                                                  TBasis* /*basis*/, int aosOrdering) {
  std::unique_ptr<TAtoms> copy = PureCopy(atoms, aosOrdering);
  int lineNum = 0;
  std::unique_ptr<TMOsSet> set = ReadMOs(fileName, copy.get(), nullptr, lineNum);
  if (set) {
    set->Atoms = copy.release();
    set->OwnAtoms = true;
  }
  return set;
}

std::unique_ptr<TNaturalOrbitalsSet> TGaussianReader::ReadNOs(const std::string& fileName, TAtoms* atoms,
                                                              TBasis* basis, int& lineNum) {
  auto set = NewObj<TNaturalOrbitalsSet>();
  set->Atoms = atoms;
  set->Basis = basis;
  set->OwnAtoms = false;
  set->OwnBasis = false;
  set->AOsOrdering = 2;
  set->Name = BaseName(fileName) + " - Natural orbitals";
  TGaussFile g(fileName, lineNum);
  g.Rewind();
  // The number of basis functions as the orbital reader finds it: in "#P" outputs the line after
  // " Two-electron" is no count.
  int nbf = 0;
  if (FindLineWithAll(g.LineNum(), g.F(), g.S(), "cartesian basis functions", "primitive gaussians",
                      "basis functions"))
    nbf = BasisSize(g);
  if (!g.Find("Natural Orbital Coefficients")) {
    ShowMessageBox(gaussian_text::kNaturalOrbitalsNotFound, "Error", TMessageKind::Error);
    return nullptr;
  }
  if (nbf < 1)
    RaiseGaussianReadError(fileName, lineNum, "the number of basis functions is not given before the orbitals");
  set->IsUHF = ContainsText(g.S(), "Alpha Natural Orbital Coefficients");
  const int passes = set->IsUHF ? 2 : 1;
  std::unique_ptr<TCustomOrbitals> alpha, beta;
  for (int pass = 0; pass < passes; ++pass) {
    // The pass's spin from its title: the beta block fills the beta list.
    const std::string& title = g.S();
    const bool isBeta = ContainsText(title, "Beta Natural Orbital Coefficients");
    std::unique_ptr<TCustomOrbitals>& slot = isBeta && set->IsUHF ? beta : alpha;
    if (!slot) slot = set->CreateChildOrbs();
    TCustomOrbitals& list = *slot;
    const int before = list.Count();
    int r = 0;
    std::vector<TCustomOrbital*> group;
    for (;;) {
      g.Next();
      if (!DigitsAndBlanksOnly(g.S())) break;
      const int d = TokenCount(g.S());
      if (d == 0) break;
      if (static_cast<int64_t>(d) * 10 * nbf > g.FileSize())
        RaiseGaussianReadError(fileName, lineNum, IntToStr(d) + " orbital columns cannot follow in this file");
      g.Next();
      if (!ContainsText(g.S(), "Eigenvalues")) g.Next();
      group.clear();
      for (int k = 0; k < d; ++k) {
        auto orb = std::make_unique<TNaturalOrbital>(nbf);
        orb->OccupationNum = NumberField(Columns(g.S(), 22 + 10 * k, 10));
        group.push_back(list.AddOrb(std::move(orb)));
      }
      for (int j = 0; j < nbf; ++j) {
        g.Next();
        for (int k = 0; k < d; ++k) {
          double c = 0;
          if (!ParseNumberField(Columns(g.S(), 22 + 10 * k, 10), c))
            RaiseGaussianReadError(fileName, lineNum, "coefficient " + IntToStr(k + 1) + " of this row is not a number");
          group[k]->OccList[static_cast<size_t>(j)] = c;
        }
      }
      r += d;
      if (g.Eof() || r >= nbf) break;
    }
    if (list.Count() == before)
      RaiseGaussianReadError(fileName, lineNum, "the natural-orbital block holds no orbital numbers");
    // On to the beta title, unless the pass ended on it (fewer orbitals than functions).
    if (pass == 0 && passes == 2 && !ContainsText(g.S(), "Beta")) g.Next();
  }
  if (set->IsUHF) {
    if (!beta) RaiseGaussianReadError(fileName, lineNum, "the beta natural orbitals are missing");
    set->SetLists(std::move(alpha), std::move(beta));
  } else {
    TCustomOrbitals* a = alpha.release();
    set->SetLists(a, a);
  }
  set->SetInitialNamesToOrbs();
  return set;
}

std::unique_ptr<TNaturalOrbitalsSet> TGaussianReader::ReadNOs(const std::string& fileName, int /*numberOfBF*/,
                                                              TAtoms& atoms, TBasis* basis, int aosOrdering) {
  std::unique_ptr<TAtoms> copy = PureCopy(atoms, aosOrdering);
  int lineNum = 0;
  std::unique_ptr<TNaturalOrbitalsSet> set = ReadNOs(fileName, copy.get(), basis, lineNum);
  if (set) {
    set->Atoms = copy.release();
    set->OwnAtoms = true;
  }
  return set;
}

// ---- formatted checkpoint files -------------------------------------------------------------

namespace {

// Numbers read one after another across line ends, after a key line.
class TNumberStream {
 public:
  explicit TNumberStream(TGaussFile& g) : g_(g) {}
  double Next() {
    for (;;) {
      const std::string& s = g_.S();
      while (pos_ < s.size() && (s[pos_] == ' ' || s[pos_] == '\t')) ++pos_;
      if (pos_ < s.size()) {
        const size_t b = pos_;
        while (pos_ < s.size() && s[pos_] != ' ' && s[pos_] != '\t') ++pos_;
        double v = 0;
        if (!ParseNumberField(std::string_view(s).substr(b, pos_ - b), v)) NotANumber(s.substr(b, pos_ - b));
        return v;
      }
      g_.Next();
      pos_ = 0;
    }
  }
  // Skips the rest of the key line.
  void StartAfterKeyLine() { pos_ = g_.S().size(); }

 private:
  [[noreturn]] void NotANumber(const std::string& token) {
    std::string cause = "the array holds the text '";
    cause.append(token).append("', not a number");
    RaiseGaussianReadError(g_.FileName(), g_.LineNum(), cause);
  }
  TGaussFile& g_;
  size_t pos_ = 0;
};

// The integer of a key line, from character 52 on.
int KeyValue(const std::string& s) { return GetIntAt(s, 52); }

// The count N= of an array key line; -1 when the line has none.
long long ArrayCount(const std::string& s) {
  const size_t at = s.find("N=");
  if (at == std::string::npos) return -1;
  const std::string t = Trim(std::string_view(s).substr(at + 2));
  long long v = -1;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() ? v : -1;
}

int FindKey(TGaussFile& g, const char* key) {
  if (!g.Find(key)) RaiseGaussianReadError(g.FileName(), g.LineNum(), std::string("no \"") + key + "\" in the checkpoint");
  return KeyValue(g.S());
}

// Reads `count` orbitals of nbf coefficients after the array line `key`; false when there is no
// such array.
bool ReadVectors(TGaussFile& g, const char* key, int count, int nbf, TCustomOrbitals& list,
                 const std::function<std::unique_ptr<TCustomOrbital>(int)>& make) {
  if (!g.Find(key)) return false;
  const long long n = ArrayCount(g.S());
  if (n != static_cast<long long>(count) * nbf)
    RaiseGaussianReadError(g.FileName(), g.LineNum(),
                           "the array holds " + IntToStr(n) + " numbers, not " + IntToStr(count) + " orbitals of " +
                               IntToStr(nbf) + " coefficients");
  TNumberStream numbers(g);
  numbers.StartAfterKeyLine();
  for (int o = 0; o < count; ++o) {
    auto orb = make(nbf);
    for (int i = 0; i < nbf; ++i) orb->OccList[static_cast<size_t>(i)] = numbers.Next();
    list.AddOrb(std::move(orb));
  }
  return true;
}

// Assigns the numbers of the array `key` in order to the orbitals (as energies in eV, or as
// occupations); the array must hold one number per orbital.
void ReadPerOrbital(TGaussFile& g, const char* key, TCustomOrbitals& list, bool asEnergies) {
  g.Rewind();
  if (!g.Find(key)) RaiseGaussianReadError(g.FileName(), g.LineNum(), std::string("no \"") + key + "\" in the checkpoint");
  if (ArrayCount(g.S()) != list.Count())
    RaiseGaussianReadError(g.FileName(), g.LineNum(),
                           "the array does not hold one number for each of the " + IntToStr(list.Count()) + " orbitals");
  TNumberStream numbers(g);
  numbers.StartAfterKeyLine();
  for (int i = 0; i < list.Count(); ++i) {
    const double v = numbers.Next();
    if (asEnergies)
      list.Get(i)->Energy = v * kEVPerHartree;
    else
      list.Get(i)->OccupationNum = v;
  }
}

// The atoms of a checkpoint ("Atomic numbers", "Current cartesian coordinates" in bohr), read
// from the current line on.
void ReadCheckpointAtoms(TGaussFile& g, TAtoms& atoms) {
  if (!g.Find("Atomic numbers")) RaiseGaussianReadError(g.FileName(), g.LineNum(), "no \"Atomic numbers\" in the checkpoint");
  const long long n = ArrayCount(g.S());
  if (n < 1 || n > 100000)
    RaiseGaussianReadError(g.FileName(), g.LineNum(), "the checkpoint lists " + IntToStr(n) + " atoms");
  std::vector<int> numbers(static_cast<size_t>(n));
  {
    TNumberStream stream(g);
    stream.StartAfterKeyLine();
    for (auto& z : numbers) {
      const double v = stream.Next();
      if (!(v >= 0 && v <= 200) || v != std::floor(v))
        RaiseGaussianReadError(g.FileName(), g.LineNum(), "an atomic number of the checkpoint cannot be used");
      z = static_cast<int>(v);
    }
  }
  if (!g.Find("Current cartesian coordinates"))
    RaiseGaussianReadError(g.FileName(), g.LineNum(), "no \"Current cartesian coordinates\" in the checkpoint");
  if (ArrayCount(g.S()) != 3 * n)
    RaiseGaussianReadError(g.FileName(), g.LineNum(), "the coordinates are not three for each of the " + IntToStr(n) + " atoms");
  TNumberStream stream(g);
  stream.StartAfterKeyLine();
  for (const int z : numbers) {
    const double x = stream.Next(), y = stream.Next(), w = stream.Next();
    auto atom = std::make_unique<TAtom>(x, y, w, GetAtomsData().GetAtomData(z).Symbol);
    atom->Charge = z;
    atoms.Add(std::move(atom));
  }
}

template <class TSet>
std::unique_ptr<TSet> LoadCheckpoint(const std::string& fileName, TAtoms& atoms, TBasis* basis, int aosOrdering,
                                     bool naturalOrbitals) {
  std::unique_ptr<TAtoms> copy;
  try {
    copy = PureCopy(atoms, aosOrdering);
  } catch (const std::exception& e) {
    RaiseGaussianReadError(fileName, 0, std::string("the atoms of the calculation have no shells: ") + e.what());
  }
  const int nbf = copy->TotalAOCount();
  auto set = NewObj<TSet>();
  set->Name = "Orbitals from " + BaseName(fileName);
  set->AOsOrdering = 2;
  set->Basis = basis;
  set->OwnBasis = false;
  set->SetHasEnergy(!naturalOrbitals);
  int lineNum = 0;
  TGaussFile g(fileName, lineNum);
  try {
    g.Rewind();
    g.Next();
    const int nAlpha = FindKey(g, "Number of alpha electrons");
    const int nBeta = FindKey(g, "Number of beta electrons");
    const int fileNbf = FindKey(g, "Number of basis functions");
    if (fileNbf != nbf)
      RaiseGaussianReadError(fileName, lineNum,
                             "the checkpoint holds " + IntToStr(fileNbf) + " basis functions, the calculation " +
                                 IntToStr(nbf));
    const int nMO = FindKey(g, "Number of independent functions");
    if (nMO < 1 || nMO > nbf)
      RaiseGaussianReadError(fileName, lineNum, "the checkpoint holds " + IntToStr(nMO) + " orbitals over " +
                                                    IntToStr(nbf) + " basis functions");
    // The vectors belong to the checkpoint's molecule: another one with as many functions would
    // give the calculation orbitals of something else.
    {
      TAtoms fileAtoms;
      ReadCheckpointAtoms(g, fileAtoms);
      if (const std::string diff = CompareMolecules(atoms, fileAtoms); !diff.empty())
        RaiseGaussianReadError(fileName, lineNum, "the checkpoint is of another molecule: " + diff);
      g.Rewind();
    }
    const auto make = [&](int n) { return set->CreateChildOrb(n); };
    auto alpha = set->CreateChildOrbs();
    if (!ReadVectors(g, "Alpha MO coefficients", nMO, nbf, *alpha, make))
      RaiseGaussianReadError(fileName, lineNum, "no \"Alpha MO coefficients\" in the checkpoint");
    g.Rewind();
    auto beta = set->CreateChildOrbs();
    set->IsUHF = ReadVectors(g, "Beta MO coefficients", nMO, nbf, *beta, make);
    const char* alphaKey = "Alpha Orbital Energies";
    ReadPerOrbital(g, alphaKey, *alpha, !naturalOrbitals);
    if (set->IsUHF) ReadPerOrbital(g, "Beta Orbital Energies", *beta, !naturalOrbitals);
    if (set->IsUHF) {
      set->SetLists(std::move(alpha), std::move(beta));
    } else {
      TCustomOrbitals* a = alpha.release();
      set->SetLists(a, a);
    }
    if constexpr (std::is_same_v<TSet, TMOsSet>) set->SetOccs(nAlpha, nBeta);
    (void)nAlpha;
    (void)nBeta;
  } catch (const EFileEnded&) {
    RaiseGaussianReadError(fileName, lineNum, "the checkpoint ends inside an array");
  }
  set->Atoms = copy.release();
  set->OwnAtoms = true;
  if constexpr (std::is_same_v<TSet, TNaturalOrbitalsSet>) set->SetInitialNamesToOrbs();
  return set;
}

}  // namespace

std::unique_ptr<TMOsSet> TGaussianReader::LoadFromGaussianFormatCheckFile(const std::string& fileName,
                                                                          int /*numberOfBF*/, TAtoms& atoms,
                                                                          TBasis* basis, int aosOrdering) {
  return LoadCheckpoint<TMOsSet>(fileName, atoms, basis, aosOrdering, false);
}

std::unique_ptr<TNaturalOrbitalsSet> TGaussianReader::LoadNaturalOrbsFromGaussianFormatCheckFile(
    const std::string& fileName, int /*numberOfBF*/, TAtoms& atoms, TBasis* basis, int aosOrdering) {
  return LoadCheckpoint<TNaturalOrbitalsSet>(fileName, atoms, basis, aosOrdering, true);
}

}  // namespace zt
