#include "import/gamess.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>

#include "chem/aolabels.h"
#include "chem/aostructure.h"
#include "core/progress.h"
#include "core/textutil.h"
#include "orbitals/completeness.h"
#include "import/gamesstext.h"
#include "import/loadcheck.h"

namespace zt {

using namespace gamesstext;

namespace {

constexpr const char* kMosNotFound = "No molecular orbitals set was found.";

// ---- atoms ----------------------------------------------------------------------------------

bool IsAtomsHeader(std::string_view s) {
  return ContainsCI(s, "ATOM      ATOMIC                      COORDINATES (BOHR)");
}

// ---- eigenvectors ---------------------------------------------------------------------------

// Fields of 11 characters from column 16 on: the field of orbital k.
std::string_view EnergyField(std::string_view s, int k) { return Col(s, 16 + 11 * k, 11); }

// Energies of one block, in eV.  An overflow field ("***********") takes the energy of the
// orbital before it (plus 0.1 eV in the later blocks); on the first orbital of a list it cannot
// be repaired.
void ReadBlockEnergies(std::string_view s, int w, const TCustomOrbitals* list, bool firstBlock,
                       std::vector<double>& energies) {
  energies.assign(static_cast<size_t>(w), 0.0);
  for (int k = 0; k < w; ++k) {
    const std::string_view field = TrimSV(EnergyField(s, k));
    if (IsOverflowField(field)) {
      double prev;
      if (k > 0)
        prev = energies[static_cast<size_t>(k - 1)];
      else if (list && list->Count() > 0)
        prev = list->Get(list->Count() - 1)->Energy;
      else
        throw ECantReadEnergy();
      energies[static_cast<size_t>(k)] = firstBlock ? prev : prev + 0.1;
      continue;
    }
    double v;
    if (!TryParseNumber(field, v)) throw ECantReadEnergy();
    energies[static_cast<size_t>(k)] = v * kEVPerHartree;
  }
}

// Coefficients of one row: the text (already cut at the start of the numbers) trimmed, padded on
// the left to 11*w characters and cut into fields of 11.
void ReadRowCoefficients(std::string_view text, int w, double* out) {
  const std::string_view t = TrimSV(text);
  const int len = static_cast<int>(t.size());
  const int pad = std::max(0, 11 * w - len);
  // The usual F11.6 fields are read as exact integers (times 10^6) and divided in one pass; a
  // field cut short by the trimming, or of another form, takes the general reading.
  bool allFast = true;
  for (int k = 0; k < w; ++k) {
    int b = 11 * k - pad, e = b + 11;
    if (b >= 0 && e <= len && TryParseF11_6Scaled(t.data() + b, out[k])) continue;
    if (b < 0 && e <= len && e > 0) {
      // the first field lost its leading blanks: put them back in a small buffer
      char field[11];
      std::memset(field, ' ', 11);
      std::memcpy(field + (11 - e), t.data(), static_cast<size_t>(e));
      if (TryParseF11_6Scaled(field, out[k])) continue;
    }
    allFast = false;
    break;
  }
  if (allFast) {
    for (int k = 0; k < w; ++k) out[k] /= 1e6;
    return;
  }
  // a row with other fields: every field the general way
  for (int k = 0; k < w; ++k) {
    int b = std::clamp(11 * k - pad, 0, len), e = std::clamp(11 * k - pad + 11, 0, len);
    out[k] = ParseNumber(t.substr(static_cast<size_t>(b), static_cast<size_t>(e - b)));
  }
}

// The block being read: coefficients kept row by row (they arrive a row at a time) and handed
// to the orbitals once every row is in, so that memory follows what the file really holds.
struct TBlock {
  int w = 0;
  std::vector<double> energies;
  std::vector<std::string> labels;
  std::vector<double> rows;  // nBF * w, row-major

  void Start(int width) {
    w = width;
    rows.clear();
  }
};

class TVectorsReader {
 public:
  TVectorsReader(TTextFile& f, TAtoms& atoms, int& lineNum, TListingFacts* facts)
      : f_(f), atoms_(atoms), lineNum_(lineNum), facts_(facts) {}

  std::unique_ptr<TMOsSet> Read();

 private:
  TTextFile& f_;
  TAtoms& atoms_;
  int& lineNum_;
  TListingFacts* facts_;
  std::string s_;
  int nBF_ = 0, nMO_ = 0, nA_ = 0, nB_ = 0;
  TBlock block_;
  // The SCF type the output states ("SCFTYP=UHF" in the input echo and the $CONTRL summary),
  // seen on the way to the vectors; empty when none.
  std::string statedScf_;

  void ReadLn() { ReadLine(lineNum_, f_, s_); }
  void NoteScfType(std::string_view l);
  void SkipLn() { SkipLine(lineNum_, f_); }
  int CountsAfterEquals(std::string_view what) const;
  void ReadHeader(bool firstBlock, TCustomOrbitals* list);
  void ReadFirstBlockRows();
  void ReadFollowingBlockRows();
  void Flush(TMOsSet& set, int spin);
};

void TVectorsReader::NoteScfType(std::string_view l) {
  if (!ContainsCI(l, "SCFTYP=")) return;
  const size_t at = UpperCase(std::string(l)).find("SCFTYP=");
  size_t e = at + 7;
  while (e < l.size() && std::isalnum(static_cast<unsigned char>(l[e]))) ++e;
  statedScf_ = UpperCase(std::string(l.substr(at + 7, e - at - 7)));
}

// A line that is a row of coefficients ("  110  C  1 YY    0.000000 ..."): an index, then text,
// ending in a number.
bool IsCoefficientRow(std::string_view l) {
  const std::string_view t = TrimSV(l);
  if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return false;
  size_t i = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  if (i >= t.size() || t[i] != ' ') return false;
  const size_t last = t.find_last_of(' ');
  return last != std::string_view::npos && t.find('.', last) != std::string_view::npos;
}

// Every row of coefficients starts with the number of its basis function: a row repeated, lost,
// swapped or replaced by other text is told by it.  (Fortran prints asterisks for a number wider
// than its field; such a row cannot be told and is taken as it stands.)
void CheckRowNumber(std::string_view s, int function, int lineNum) {
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  size_t e = b;
  while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
  int n = -1;
  if (e > b && e - b <= 9) std::from_chars(s.data() + b, s.data() + e, n);
  if (n == function) return;
  if (e == b && b < s.size() && s[b] == '*') return;
  throw EIncompleteLoad("Line " + std::to_string(lineNum) + " holds " +
                        (n >= 0 ? "the row of basis function " + std::to_string(n) : std::string("no row of coefficients")) +
                        " where the row of basis function " + std::to_string(function) + " belongs.");
}

int TVectorsReader::CountsAfterEquals(std::string_view what) const {
  int v;
  if (!TryIntAfter(s_, "=", v)) throw EGamessReadError("Cannot read " + std::string(what) + " in line " + std::to_string(lineNum_));
  return v;
}

// The energy and symmetry lines of a block; `s_` holds the line of orbital numbers.
void TVectorsReader::ReadHeader(bool firstBlock, TCustomOrbitals* list) {
  ReadLn();
  ReadBlockEnergies(s_, block_.w, list, firstBlock, block_.energies);
  ReadLn();
  block_.labels.assign(static_cast<size_t>(block_.w), std::string());
  for (int k = 0; k < block_.w; ++k) block_.labels[static_cast<size_t>(k)] = std::string(Col(s_, 18 + 11 * k, 9));
}

// Rows of the first block: besides the coefficients they give every atom its AO list.
void TVectorsReader::ReadFirstBlockRows() {
  const int w = block_.w;
  int k = 0, prevNumber = 0;
  TAtom* current = nullptr;
  for (int j = 1; j <= nBF_; ++j) {
    ReadLn();
    const std::string_view s = s_;
    CheckRowNumber(s, j, lineNum_);
    // index: leading blanks, then digits; q is the 1-based column just after them
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    const int q = static_cast<int>(i) + 1;
    const std::string atomLabel = std::string(TrimSV(Col(s, q + 2, 2)));
    const std::string_view numberField = Col(s, q + 4, 3);
    const std::string_view aoField = TrimSV(Col(s, q + 7, 3));
    const std::string_view numberTrim = TrimSV(numberField);
    std::string aoLabel;
    const bool numeric = IsAllDigits(numberTrim);
    if (!numberTrim.empty() && !numeric) {
      // a label of four letters runs into the atom number ("C  1XXXX")
      for (char c : numberTrim)
        if (c < '0' || c > '9') aoLabel.push_back(c);
      for (char c : aoField)
        if (c < '0' || c > '9') aoLabel.push_back(c);
    } else {
      aoLabel = std::string(aoField);
    }
    if (numeric) {
      int g = 0;
      std::from_chars(numberTrim.data(), numberTrim.data() + numberTrim.size(), g);
      if (g != prevNumber + 1) {
        ++k;
        prevNumber = g - 1;
      }
    }
    if (k >= atoms_.Count())
      throw EGamessReadError("The row of basis function " + std::to_string(j) + " names atom " + std::to_string(k + 1) +
                             ", but the coordinates list " + std::to_string(atoms_.Count()) + " atoms");
    TAtom* atom = atoms_.Get(k);
    if (atom != current) {
      current = atom;
      atom->AOs.ClearAndFreeItems();
      atom->SetName(atomLabel);
      atom->FirstPosInOccLst = j - 1;
      atom->LastPosInOccLst = j - 1;
    } else {
      ++atom->LastPosInOccLst;
    }
    const int code = GamessLabelToSymmetry(aoLabel);
    const int idx = atom->AOs.Add(0, code, aoLabel);
    atom->AOs.Get(idx)->Symmetry = code;
    // rows grow with the lines really read: a count from the file never sizes memory alone
    block_.rows.resize(static_cast<size_t>(j) * static_cast<size_t>(w));
    ReadRowCoefficients(Col(s, q + 10, static_cast<int>(s.size())), w,
                        block_.rows.data() + static_cast<size_t>(j - 1) * static_cast<size_t>(w));
  }
}

void TVectorsReader::ReadFollowingBlockRows() {
  const int w = block_.w;
  for (int j = 0; j < nBF_; ++j) {
    ReadLn();
    CheckRowNumber(s_, j + 1, lineNum_);
    block_.rows.resize(static_cast<size_t>(j + 1) * static_cast<size_t>(w));
    ReadRowCoefficients(Col(s_, 16, static_cast<int>(s_.size())), w,
                        block_.rows.data() + static_cast<size_t>(j) * static_cast<size_t>(w));
  }
}

// Turns the block just read into orbitals of the given spin.
void TVectorsReader::Flush(TMOsSet& set, int spin) {
  const int w = block_.w;
  for (int k = 0; k < w; ++k) {
    auto mo = std::make_unique<TMO>(nBF_);
    mo->Energy = block_.energies[static_cast<size_t>(k)];
    mo->SetSymmetry(block_.labels[static_cast<size_t>(k)]);
    double* c = mo->OccList.data();
    const double* r = block_.rows.data() + k;
    for (int j = 0; j < nBF_; ++j) c[j] = r[static_cast<size_t>(j) * static_cast<size_t>(w)];
    set.AddOrb(std::move(mo), spin);
  }
}

std::unique_ptr<TMOsSet> TVectorsReader::Read() {
  auto set = NewObj<TMOsSet>();
  set->AOsOrdering = 1;
  set->SetHasEnergy(true);
  bool inVectors = false;
  try {
    // 1. the number of basis functions
    ResetAndReadLine(lineNum_, f_, s_);
    if (!FindLineIf(lineNum_, f_, s_, [this](const std::string& l) {
          NoteScfType(l);
          return ContainsCI(l, "NUMBER OF CARTESIAN GAUSSIAN BASIS FUNCTIONS") ||
                 ContainsCI(l, " TOTAL NUMBER OF BASIS FUNCTIONS");
        }))
      throw EMosNotFoundGemess(kMosNotFound);
    nBF_ = CountsAfterEquals("the number of basis functions");
    if (nBF_ <= 0)
      throw EGamessReadError("The number of basis functions is " + std::to_string(nBF_) + " in line " +
                             std::to_string(lineNum_));
    nMO_ = nBF_;
    // 2. electrons and occupied orbitals
    // The charge and multiplicity stand among the counts; the load holds the counts to them.
    int charge = 0, chargeLine = 0, multiplicity = -1;
    auto findOrFail = [&](std::string_view text) {
      if (!FindLineIf(lineNum_, f_, s_, [&](const std::string& l) {
            NoteScfType(l);
            int v;
            if (ContainsCI(l, "CHARGE OF MOLECULE") && TryIntAfter(l, "=", v)) {
              charge = v;
              chargeLine = lineNum_;
            } else if (ContainsCI(l, "SPIN MULTIPLICITY") && TryIntAfter(l, "=", v)) {
              multiplicity = v;
            }
            return ContainsCI(l, text);
          }))
        throw EMosNotFoundGemess(kMosNotFound);
    };
    findOrFail("NUMBER OF ELECTRONS");
    int electrons = -1;
    if (!TryIntAfter(s_, "=", electrons)) electrons = -1;
    findOrFail("NUMBER OF OCCUPIED ORBITALS (ALPHA)");
    nA_ = CountsAfterEquals("the number of occupied alpha orbitals");
    findOrFail("NUMBER OF OCCUPIED ORBITALS (BETA )");
    nB_ = CountsAfterEquals("the number of occupied beta orbitals");
    // 3./4. on to the vectors; the variation space and the core electrons of an ECP run
    auto isVectors = [](std::string_view l) {
      return ContainsCI(l, "    EIGENVECTORS") || ContainsCI(l, "----- ALPHA SET -----");
    };
    bool ecpSeen = false;
    int removedLine = 0, removed = 0;
    // What the lines after the removal state the run keeps (-1 unread), and the line of each.
    int kept[3] = {-1, -1, -1}, keptLine[3] = {0, 0, 0};
    const char* const keptText[3] = {"NUMBER OF ELECTRONS KEPT IN THE CALCULATION", "NUMBER OF OCCUPIED ORBITALS (ALPHA) KEPT",
                                     "NUMBER OF OCCUPIED ORBITALS (BETA ) KEPT"};
    const int statedElectrons = electrons, statedA = nA_, statedB = nB_;
    for (;;) {
      NoteScfType(s_);
      if (ContainsCI(s_, "TOTAL NUMBER OF MOS IN VARIATION SPACE")) nMO_ = CountsAfterEquals("the number of MOs");
      if (isVectors(s_)) break;
      if (!ecpSeen && ContainsCI(s_, "THE ECP RUN REMOVES")) {
        ecpSeen = true;
        int n;
        if (!TryParseInt(TrimSV(Col(s_, 21, 5)), n))
          throw EGamessReadError("Cannot read the number of core electrons in line " + std::to_string(lineNum_));
        removed = n;
        removedLine = lineNum_;
        nA_ -= n / 2;
        nB_ -= n / 2;
        if (electrons >= 0) electrons -= n;
      }
      for (int k = 0; k < 3 && ecpSeen; ++k)
        if (keptLine[k] == 0 && ContainsCI(s_, keptText[k])) {
          keptLine[k] = lineNum_;
          if (!TryIntAfter(s_, "=", kept[k])) kept[k] = -1;
        }
      ReadLn();
    }
    // The removal line and the counts GAMESS prints right below it say the same thing twice: the
    // electrons and occupied orbitals left after the core.  When they disagree one of them was
    // damaged, and which one cannot be told.
    if (ecpSeen) {
      const int left[3] = {statedElectrons >= 0 ? statedElectrons - removed : -1, statedA - removed / 2,
                           statedB - removed / 2};
      const char* const what[3] = {" electrons", " occupied alpha orbitals", " occupied beta orbitals"};
      for (int k = 0; k < 3; ++k) {
        if (keptLine[k] == 0) continue;
        if (kept[k] < 0 || left[k] < 0 || kept[k] != left[k])
          throw EIncompleteLoad("Line " + std::to_string(removedLine) + " removes " + std::to_string(removed) +
                                " core electrons, which leaves " + std::to_string(left[k]) + std::string(what[k]) +
                                ", but line " + std::to_string(keptLine[k]) + " keeps " +
                                (kept[k] < 0 ? std::string("a count that cannot be read") : std::to_string(kept[k])) +
                                ".");
      }
    }
    // 5. restricted or unrestricted
    const bool uhf = ContainsCI(s_, "----- ALPHA SET -----");
    // An unrestricted run lists alpha and beta sets, a restricted one a single set: vectors of the
    // other kind are not this run's (a damaged or spliced file).
    if (uhf != (statedScf_ == "UHF") && (statedScf_ == "UHF" || statedScf_ == "RHF" || statedScf_ == "ROHF"))
      throw EIncompleteLoad("The output states SCFTYP=" + statedScf_ + ", but the orbital listing in line " +
                             std::to_string(lineNum_) + (uhf ? " has alpha and beta sets." : " has no alpha and beta sets."));
    if (uhf && !FindLineIf(lineNum_, f_, s_, [](const std::string& l) { return ContainsCI(l, "EIGENVECTORS"); }))
      throw EMosNotFoundGemess(kMosNotFound);
    set->IsUHF = uhf;
    if (facts_) {
      facts_->StatedElectrons = electrons;
      facts_->AnnouncedOrbitals = nMO_;
      // (an ECP run counts the valence electrons, held to the atoms only when the potentials
      // could be read: left out)
      if (!ecpSeen) {
        facts_->StatedCharge = charge;
        facts_->StatedChargeLine = chargeLine;
      }
      if (multiplicity > 0) facts_->StatedMultiplicity = multiplicity;
    }
    inVectors = true;
    const int D = uhf ? 2 : 1;
    // 6. the first block
    SkipLn();
    SkipLn();
    ReadLn();
    block_.Start(CountTokens(s_));
    ReadHeader(true, nullptr);
    ReadFirstBlockRows();
    Flush(*set, uhf ? kSpinAlpha : kSpinRestricted);
    SkipLn();
    int p = block_.w;
    // 7. the following blocks, spin by spin
    for (int l = 1; l <= D; ++l) {
      const int spin = uhf ? (l == 1 ? kSpinAlpha : kSpinBeta) : kSpinRestricted;
      TCustomOrbitals* list = set->GetOrbsSet(spin);
      while (p < nMO_ && !f_.Eof()) {
        ReadLn();
        if (!TrimSV(Col(s_, 1, 15)).empty()) {
          // A row of coefficients where the numbers of the next block belong is damage, not the
          // end the program gave the listing.
          if (IsCoefficientRow(s_))
            throw EIncompleteLoad("Line " + std::to_string(lineNum_) +
                                  " holds a row of coefficients where the next block of orbitals should begin.");
          // The program ends a listing it prints in part the way it ends a whole one: with its
          // "...... END OF" line or a dashed heading.  Other text there is the rest of the file
          // run into the listing (a block moved or lost), not an end the program gave it.
          const std::string_view end = TrimSV(s_);
          if (!(end.front() == '.' || end.front() == '-' || end.front() == '=' || end.front() == '*' ||
                ContainsCI(s_, "END OF") || ContainsCI(s_, "PUNCHED") || ContainsCI(s_, "BETA SET")))
            throw EIncompleteLoad("The orbital listing breaks off in line " + std::to_string(lineNum_) + " after " +
                                  std::to_string(p) + " of " + std::to_string(nMO_) +
                                  " orbitals, at a line that does not end a listing.");
          nMO_ = p;  // the listing has ended
          if (facts_) facts_->AnnouncedOrbitals = -1;  // ended by the program: no count to hold it to
          break;
        }
        const int w = CountTokens(s_);
        if (w <= 0) continue;
        block_.Start(w);
        ReadHeader(false, list);
        ReadFollowingBlockRows();
        Flush(*set, spin);
        list = set->GetOrbsSet(spin);
        ReadLn();
        const int before = p;
        p += w;
        if (nMO_ > 0 && p / 15 != before / 15) SetProgress(static_cast<double>(p) / nMO_ / D + 0.5 * (l - 1));
      }
      if (facts_ && p < nMO_ && f_.Eof()) facts_->EndedAtFileEnd = true;
      if (l == 1 && uhf) {
        p = 0;
        if (IsEmptyStr(s_) && !f_.Eof()) ReadLn();
        if (!FindLineIf(lineNum_, f_, s_, [](const std::string& x) { return ContainsCI(x, "BETA SET"); })) break;
        for (int i = 0; i < 5; ++i) SkipLn();
      }
    }
  } catch (const EFileEnded&) {
    // Inside the vectors the file was cut (a killed job): say so rather than that none were found.
    if (inVectors)
      throw EIncompleteLoad("The file ends early, in line " + std::to_string(lineNum_) +
                            ", inside the orbital listing.");
    throw EMosNotFoundGemess(kMosNotFound);
  }
  if (facts_) facts_->EndLine = lineNum_;
  // 8. occupations and AO parents
  set->SetOccs(nA_, nB_);
  atoms_.SetParentAtomsToAOs();
  return set;
}

// ---- basis ----------------------------------------------------------------------------------

struct TRawShell {
  char Letter = 'S';
  std::vector<double> Exps, Coefs, PCoefs;
};

struct TRawBlock {
  std::string Label;
  std::vector<TRawShell> Shells;
};

int LetterToL(char c) {
  switch (c) {
    case 'S': return 0;
    case 'P': return 1;
    case 'D': return 2;
    case 'F': return 3;
    case 'G': return 4;
    case 'H': return 5;
    case 'I': return 6;
    default: return -1;
  }
}

bool IsKnownShellLetter(std::string_view t) {
  return t.size() == 1 && std::strchr("SPDFGHIL", t[0]) != nullptr;
}

// The factor of a primitive's coefficient: (2/pi)^(3/4) k alpha^e.
double PrimitiveFactor(char letter, bool pPart, double alpha) {
  static const double c = std::pow(2.0 / std::numbers::pi, 0.75);
  double e = 0.75, k = 1;
  switch (pPart ? 'P' : letter) {
    case 'P': e = 1.25; k = 2; break;
    case 'D': e = 1.75; k = 4.0 / 3.0 * std::sqrt(3.0); break;
    case 'F': e = 2.25; k = 8.0 / 15.0 * std::sqrt(15.0); break;
    case 'G': e = 2.75; k = 16.0 / 105.0 * std::sqrt(105.0); break;
    default: break;  // S, the s part of L, H, I
  }
  return c * k * std::pow(alpha, e);
}

bool IsPrimitiveLine(std::string_view s) {
  std::string_view t = TrimSV(s);
  size_t e = 0;
  while (e < t.size() && t[e] != ' ' && t[e] != '\t') ++e;
  return (e > 0 && IsAllDigits(t.substr(0, e))) || s.find("***") != std::string_view::npos;
}

// The text between the first "(" and the first ")" at or after 1-based column `from`.
std::string_view InBrackets(std::string_view s, int from) {
  const size_t start = static_cast<size_t>(std::max(from, 1) - 1);
  if (start >= s.size()) return {};
  const size_t a = s.find('(', start);
  if (a == std::string_view::npos) return {};
  const size_t b = s.find(')', start);
  if (b == std::string_view::npos || b <= a) return {};
  return s.substr(a + 1, b - a - 1);
}

void AddShellFunctions(const TRawShell& sh, TAtom* atom, TAtoms& atoms, TBasisFunctions& out) {
  auto make = [&](const std::vector<double>& coefs, int L, bool pPart) {
    TContractedGaussFunctionTerm term(&atoms);
    for (size_t i = 0; i < sh.Exps.size(); ++i)
      term.Add(sh.Exps[i], coefs[i] * PrimitiveFactor(sh.Letter, pPart, sh.Exps[i]), atom);
    term.Norm(L);
    out.AddShellFrom(term, L, false, 1, false, 1.0);
  };
  if (sh.Letter == 'L') {
    make(sh.Coefs, 0, false);
    make(sh.PCoefs, 1, true);
    return;
  }
  const int L = LetterToL(sh.Letter);
  if (L < 0 || L > 4) return;  // H and I shells give no functions
  make(sh.Coefs, L, false);
}

}  // namespace

// ---- operations on an open file ----------------------------------------------------------------

namespace gamess {

bool ReadAtoms(TTextFile& f, TAtoms& atoms, int& lineNum) {
  std::string s;
  ResetAndReadLine(lineNum, f, s);
  if (!FindLineIf(lineNum, f, s, [](const std::string& l) { return IsAtomsHeader(l); })) return false;
  ReadLine(lineNum, f, s);
  ReadLine(lineNum, f, s);
  const int existing = atoms.Count();
  int index = 0;
  while (TrimSV(s).size() > 10) {
    TAtom* atom;
    if (existing > 0) {
      if (index >= existing)
        throw EGamessReadError("The coordinates list more atoms than the calculation holds (line " +
                               std::to_string(lineNum) + ")");
      atom = atoms.Get(index);
    } else {
      auto a = std::make_unique<TAtom>();
      a->Number = atoms.Count() + 1;
      atom = a.get();
      atoms.Add(std::move(a));
    }
    atom->Name1 = std::string(TrimSV(Col(s, 1, 11)));
    atom->SetName(atom->Name1);
    const double charge = ParseNumber(Col(s, 12, 5));
    if (std::fabs(charge) > 1e6) throw EGamessReadError("Nuclear charge out of range in line " + std::to_string(lineNum));
    atom->Charge = static_cast<int>(std::nearbyint(charge));
    atom->X = ParseNumber(Col(s, 17, 17));
    atom->Y = ParseNumber(Col(s, 34, 20));
    atom->Z = ParseNumber(Col(s, 54, 20));
    ++index;
    if (f.Eof()) break;  // a file that ends inside the list keeps the atoms read
    ReadLine(lineNum, f, s);
  }
  atoms.SetSelfAsParentToAtoms();
  return true;
}

std::unique_ptr<TBasis> ReadBasis(TTextFile& f, TAtoms& atoms, int& lineNum, TGamessBasisInfo* info) {
  auto basis = std::make_unique<TBasis>(&atoms);
  std::string s;
  ResetAndReadLine(lineNum, f, s);
  if (!FindLineIf(lineNum, f, s, [](const std::string& l) {
        return ContainsCI(l, "CONTRACTION COEFFICIENT") && !ContainsCI(l, "ZERO");
      }))
    return basis;
  ReadLine(lineNum, f, s);
  ReadLine(lineNum, f, s);

  std::vector<TRawBlock> blocks;
  std::string skipped;
  char letter = 'S';
  while (!ContainsCI(s, "TOTAL") && !IsEmptyStr(s)) {
    blocks.push_back(TRawBlock{std::string(TrimSV(s)), {}});
    TRawBlock& block = blocks.back();
    ReadLine(lineNum, f, s);
    for (;;) {
      if (!IsEmptyStr(s)) break;  // the next label line
      ReadLine(lineNum, f, s);
      if (ContainsCI(s, "TOTAL")) break;
      // one shell
      TRawShell shell;
      bool any = false;
      while (IsPrimitiveLine(s)) {
        const std::string t1 = GetToken(s, 2);
        if (IsKnownShellLetter(t1)) letter = t1[0];
        shell.Letter = letter;
        double e, c, pc = 0;
        const bool isL = letter == 'L';
        if (s.find('(') != std::string::npos) {
          e = ParseNumber(Col(s, 14, 15));
          c = ParseNumber(InBrackets(s, 1));
          if (isL) pc = ParseNumber(InBrackets(s, 54));
        } else {
          e = ParseNumber(GetToken(s, 4));
          c = ParseNumber(GetToken(s, 5));
          if (isL) pc = ParseNumber(GetToken(s, 6));
        }
        shell.Exps.push_back(e);
        shell.Coefs.push_back(c);
        if (isL) shell.PCoefs.push_back(pc);
        any = true;
        if (f.Eof()) {
          s.clear();
          break;
        }
        ReadLine(lineNum, f, s);
      }
      if (!any) continue;
      if (shell.Letter == 'L' && shell.PCoefs.size() != shell.Exps.size()) throw EBasisReadError("Error reading basis set");
      if (LetterToL(shell.Letter) > 4 && skipped.find(shell.Letter) == std::string::npos) skipped.push_back(shell.Letter);
      block.Shells.push_back(std::move(shell));
    }
  }
  if (info) {
    info->SkippedShellTypes = skipped;
    info->LabelBlocks = static_cast<int>(blocks.size());
  }
  if (blocks.empty()) return basis;

  // Every atom takes its own block; when only symmetry-unique atoms were printed, each atom
  // takes the first block whose label is its printed label.
  const int nAtoms = atoms.Count();
  if (static_cast<int>(blocks.size()) > nAtoms)
    throw EBasisReadError("Error reading basis set");
  const bool copies = static_cast<int>(blocks.size()) < nAtoms;
  for (int i = 0; i < nAtoms; ++i) {
    TAtom* atom = atoms.Get(i);
    const TRawBlock* block = nullptr;
    if (!copies) {
      block = &blocks[static_cast<size_t>(i)];
    } else {
      const std::string name1 = std::string(TrimSV(atom->Name1));
      for (const auto& b : blocks)
        if (SameText(b.Label, name1)) {
          block = &b;
          break;
        }
    }
    if (!block) continue;
    for (const auto& sh : block->Shells) AddShellFunctions(sh, atom, atoms, *basis->BasisFunctions);
  }
  return basis;
}

std::unique_ptr<TECP> ReadPseudoPotentials(TTextFile& f, const TAtoms& atoms, int& lineNum) {
  constexpr std::string_view kSection = "ECP POTENTIALS";
  std::string s;
  if (FirstLineContaining(f.FileName(), kSection, s) == TFileScan::Absent) return nullptr;
  ResetAndReadLine(lineNum, f, s);
  if (!FindLineIf(lineNum, f, s, [&](const std::string& l) { return ContainsCI(l, kSection); })) return nullptr;
  const auto fail = [&](const std::string& what) {
    throw EGamessReadError("Effective core potentials: " + what + " (line " + std::to_string(lineNum) + ")");
  };
  // One potential per atom, the element's charge and no core until the section says otherwise.
  auto ecp = std::make_unique<TECP>();
  TRLPseudoPetentials& list = *ecp->RLPseudoPetentials;
  for (int i = 0; i < atoms.Count(); ++i) list.Add(new TRLPseudoPetential(std::max(atoms.Get(i)->Charge, 0), 0));
  std::vector<bool> given(static_cast<size_t>(atoms.Count()), false);
  TRLPseudoPetential* current = nullptr;
  TRLItem* block = nullptr;
  int lmax = -1;
  while (!f.Eof()) {
    ReadLine(lineNum, f, s);
    const std::string_view t = TrimSV(s);
    if (ContainsCI(t, "THE ECP RUN REMOVES")) break;
    if (t.empty()) continue;
    if (FindCI(t, "PARAMETERS FOR") == 0) {
      int atom = 0;
      if (!TryIntAfter(t, "ON ATOM", atom) || atom < 1 || atom > atoms.Count()) fail("no atom " + std::string(t));
      current = list.Get(atom - 1);
      block = nullptr;
      const size_t q1 = t.find('"'), q2 = q1 == std::string_view::npos ? q1 : t.find('"', q1 + 1);
      if (q2 != std::string_view::npos) current->Title = std::string(TrimSV(t.substr(q1 + 1, q2 - q1 - 1)));
      int same = 0;
      if (TryIntAfter(t, "THE SAME AS ATOM", same)) {
        if (same < 1 || same > atoms.Count() || !given[static_cast<size_t>(same - 1)] || same == atom)
          fail("the potential of atom " + std::to_string(atom) + " copies atom " + std::to_string(same) + ", which has none yet");
        const TRLPseudoPetential& from = *list.Get(same - 1);
        current->NumberOfCoreElectrons = from.NumberOfCoreElectrons;
        std::unique_ptr<TSavingObj> copy = from.RLItems->GetFullCopy();
        current->RLItems.reset(static_cast<TRLItems*>(copy.release()));
        given[static_cast<size_t>(atom - 1)] = true;
        current = nullptr;
        continue;
      }
      int core = 0;
      if (!TryIntAfter(t, "ZCORE", core) || !TryIntAfter(t, "LMAX", lmax)) fail("cannot read " + std::string(t));
      if (core < 0 || core >= std::max(current->ElementZ, 1)) fail("a core of " + std::to_string(core) + " electrons on atom " + std::to_string(atom));
      if (lmax < 0 || lmax > 9) fail("an angular momentum of " + std::to_string(lmax));
      current->NumberOfCoreElectrons = core;
      given[static_cast<size_t>(atom - 1)] = true;
      continue;
    }
    if (FindCI(t, "FOR L=") == 0) {
      int l = -1;
      if (!current || !TryIntAfter(t, "FOR L=", l) || l < 0 || l > lmax) fail("a block outside a potential: " + std::string(t));
      // The block of the largest angular momentum is the local one ("and up").
      block = current->AddBlock(l, l == lmax);
      continue;
    }
    if (!block) continue;  // the section's rule and heads, or a note between potentials
    // A term: number, coefficient, power of r, exponent.
    std::vector<std::string_view> tokens;
    for (std::string_view rest = t; !rest.empty(); rest = TrimSV(rest.substr(tokens.back().size()))) tokens.push_back(FirstToken(rest));
    int power = 0;
    double coefficient = 0, exponent = 0;
    if (tokens.size() != 4 || !TryParseInt(tokens[2], power) || !TryParseNumber(tokens[1], coefficient) ||
        !TryParseNumber(tokens[3], exponent))
      break;  // the section ends at the first line that is none of its own
    block->AddTerm(power, exponent, coefficient);
  }
  return ecp;
}

std::unique_ptr<TMOsSet> ReadMOs(TTextFile& f, TAtoms& atoms, int& lineNum, TListingFacts* facts) {
  TVectorsReader reader(f, atoms, lineNum, facts);
  auto set = reader.Read();
  set->Atoms = &atoms;
  return set;
}

double GetScfEnergy(TTextFile& f) {
  constexpr std::string_view kKey = "TOTAL ENERGY =";
  std::string s;
  switch (FirstLineContaining(f.FileName(), kKey, s)) {
    case TFileScan::Absent:
      return 0;
    case TFileScan::Found:
      break;
    case TFileScan::Unavailable: {  // text in memory: line by line
      int lineNo = 0;
      f.Reset();
      if (f.Eof()) return 0;
      ResetAndReadLine(lineNo, f, s);
      if (!FindLineIf(lineNo, f, s, [&](const std::string& l) { return ContainsCI(l, kKey); })) return 0;
      break;
    }
  }
  const size_t eq = s.find('=');
  return ParseNumber(FirstToken(std::string_view(s).substr(eq + 1)));
}

std::unique_ptr<TNaturalOrbitalsSet> LoadDatFile(TTextFile& f, TAtoms& atoms) {
  auto set = NewObj<TNaturalOrbitalsSet>();
  set->Name = "Gamess orbitals";
  set->AOsOrdering = 1;
  {
    TAOStructure structure(atoms, 1);
    set->Atoms = structure.GetCartAtoms(1).release();
    set->OwnAtoms = true;
  }
  int lineNo = 0;
  std::string s;
  f.Reset();
  if (f.Eof()) return set;
  ResetAndReadLine(lineNo, f, s);
  auto isVec = [](const std::string& l) { return ContainsCI(l, "$VEC"); };
  if (!FindLineIf(lineNo, f, s, isVec)) return set;
  const int vecLine = lineNo;
  // 2. the number of basis functions: the values on the lines of orbital 1 (the first run of
  // them: orbital numbers are printed modulo 100, so orbital 101 starts with " 1" too)
  int nBF = 0;
  int endLine = 0;
  bool inFirst = false, firstDone = false;
  while (!f.Eof()) {
    ReadLine(lineNo, f, s);
    if (ContainsCI(s, "$END")) {
      endLine = lineNo;
      break;
    }
    if (!firstDone) {
      if (s.size() >= 2 && s[0] == ' ' && s[1] == '1') {
        inFirst = true;
        const std::string_view rest = TrimRightSV(Col(s, 6, static_cast<int>(s.size())));
        nBF += static_cast<int>(rest.size() / 15);
      } else if (inFirst) {
        firstDone = true;
      }
    }
  }
  if (nBF <= 0 || endLine == 0) return set;
  const int linesPerOrb = (nBF + 4) / 5;
  // the lines strictly between "$VEC" and "$END" (counting "$END" too would make one orbital
  // more of a set with at most five functions, one line per orbital)
  int nOrb = (endLine - vecLine - 1) / linesPerOrb;
  // 4. restricted or unrestricted
  ResetAndReadLine(lineNo, f, s);
  if (!FindLineIf(lineNo, f, s, [](const std::string& l) { return ContainsCI(l, "E(NUC)="); })) return set;
  const size_t e = s.find("E(");
  const bool uhf = e != std::string::npos && e + 2 < s.size() && (s[e + 2] == 'U' || s[e + 2] == 'u');
  set->IsUHF = uhf;
  if (uhf) nOrb /= 2;
  // 5. the coefficients
  if (!FindLineIf(lineNo, f, s, isVec)) return set;
  for (int spinPass = 0; spinPass < (uhf ? 2 : 1); ++spinPass) {
    const int spin = uhf ? (spinPass == 0 ? kSpinAlpha : kSpinBeta) : kSpinRestricted;
    for (int o = 0; o < nOrb; ++o) {
      std::vector<double> c;
      c.reserve(static_cast<size_t>(nBF));
      for (int l = 0; l < linesPerOrb; ++l) {
        ReadLine(lineNo, f, s);
        for (int i = 0; i < 5 && static_cast<int>(c.size()) < nBF; ++i) c.push_back(ParseNumber(Col(s, 6 + 15 * i, 15)));
      }
      auto orb = std::make_unique<TNaturalOrbital>(0);
      orb->OccList = std::move(c);
      set->AddOrb(std::move(orb), spin);
    }
  }
  return set;
}

}  // namespace gamess

// ---- the reader kind ----------------------------------------------------------------------------

bool TGamessReader::ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const {
  TTextFile f(fileName);
  return gamess::ReadAtoms(f, atoms, lineNum);
}

std::unique_ptr<TBasis> TGamessReader::ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) const {
  TTextFile f(fileName);
  return gamess::ReadBasis(f, atoms, lineNum);
}

std::unique_ptr<TMOsSet> TGamessReader::ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis*,
                                                int& lineNum) const {
  TTextFile f(fileName);
  return gamess::ReadMOs(f, atoms, lineNum);
}

double TGamessReader::GetScfEnergy(const std::string& fileName) const {
  TTextFile f(fileName);
  return gamess::GetScfEnergy(f);
}

TMOsData TGamessReader::ReadMOsData(const std::string& fileName, int& lineNum) const {
  TTextFile f(fileName);
  auto atoms = std::make_unique<TAtoms>(true);
  gamess::ReadAtoms(f, *atoms, lineNum);
  std::unique_ptr<TCustomOrbitalsSet> set = gamess::ReadMOs(f, *atoms, lineNum);
  auto basis = gamess::ReadBasis(f, *atoms, lineNum);
  return MakeMOsData(std::move(atoms), std::move(basis), std::move(set));
}

std::unique_ptr<TCISCalculatedSpectr> TGamessReader::ReadCISSpectrum(const std::string& fileName, bool isUHF,
                                                                     int& lineNum) const {
  TTextFile f(fileName);
  return gamess::ReadCISSpectrum(f, isUHF, lineNum);
}

std::unique_ptr<TNaturalOrbitalsSet> TGamessReader::LoadDatFile(const std::string& fileName, TAtoms& atoms) const {
  TTextFile f(fileName);
  return gamess::LoadDatFile(f, atoms);
}

const TGamessReader& GamessReader() {
  static const TGamessReader kind;
  return kind;
}

}  // namespace zt
