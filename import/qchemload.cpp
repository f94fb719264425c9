// Q-Chem reader: the loader that fills a calculation (file-type code 7).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "chem/aolabels.h"
#include "core/energy.h"
#include "core/format.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "import/filetype.h"
#include "import/gaussian.h"
#include "import/loadercommon.h"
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

// Lines of the section "Orbital Energies (a.u.)".
bool IsRuleLine(std::string_view s) {
  s = TrimSV(s);
  return s.size() >= 3 && s.find_first_not_of('-') == std::string_view::npos;
}
bool IsBetaTitle(std::string_view s) { return ContainsCI(s, "Beta MOs"); }
// Q-Chem's notes about orbitals whose symmetry it could not tell stand between the blocks.
bool IsListingNote(std::string_view s) { return ContainsCI(s, "Warning"); }
bool IsSectionMarker(std::string_view s) {
  return ContainsCI(s, "-- Occupied") || ContainsCI(s, "-- Singly Occupied") || ContainsCI(s, "-- Virtual");
}
constexpr const char* kSinglyMarker = "-- Singly Occupied";
constexpr const char* kVirtualMarker = "-- Virtual";

// The values of an energy row (at most 8): blank-separated numbers, or 8-character fields when
// the numbers touch (asterisks of a number too wide for its field).  Q-Chem 5 prints some
// sections (4 decimals) in fields wider than 8 characters, so the fields alone would cut the
// numbers.  -1 when the line is no row of energies.
int RowValues(std::string_view e, double v[8], bool over[8]) {
  const std::vector<std::string_view> t = NumberTokens(e);
  bool ok = !t.empty() && t.size() <= 8;
  // (asterisks glued to a number are two fields)
  for (size_t k = 0; ok && k < t.size(); ++k)
    ok = EnergyValue(t[k], v[k], over[k]) && (!over[k] || t[k].find_first_not_of('*') == std::string_view::npos);
  if (ok) return static_cast<int>(t.size());
  size_t length = e.size();
  while (length > 0 && (e[length - 1] == ' ' || e[length - 1] == '\t')) --length;
  const int fields = static_cast<int>((length + 7) / 8);
  if (fields < 1 || fields > 8) return -1;
  for (int k = 0; k < fields; ++k)
    if (!EnergyValue(Col(e, 8 * k + 1, 8), v[k], over[k])) return -1;
  return fields;
}

// The n labels of a symmetry row: pairs "<number> <label>", or, when the number and the label
// touch, the number in characters 8k+1 to 8k+3 and the label in 8k+4 to 8k+7.  False when the
// row holds other than n labels.
bool RowLabels(std::string_view s, int n, std::vector<std::string>& labels) {
  labels.assign(static_cast<size_t>(n), std::string());
  int number = 0;
  const std::vector<std::string_view> t = NumberTokens(s);
  bool pairs = static_cast<int>(t.size()) == 2 * n;
  for (int k = 0; pairs && k < n; ++k) pairs = TryInt(t[2 * k], number) && !TryInt(t[2 * k + 1], number);
  if (pairs) {
    for (int k = 0; k < n; ++k) labels[k] = std::string(t[2 * k + 1]);
    return true;
  }
  const size_t last = s.find_last_not_of(" \t");
  if (last == std::string_view::npos || last >= static_cast<size_t>(8 * n)) return false;
  for (int k = 0; k < n; ++k) {
    labels[k] = std::string(TrimSV(Col(s, 8 * k + 4, 4)));
    if (!TryInt(Col(s, 8 * k + 1, 3), number) || labels[k].empty()) return false;
  }
  return true;
}

// A line of the listing itself: a section marker, a row of energies or a row of labels.
bool IsListingRow(std::string_view s) {
  double v[8];
  bool over[8];
  if (IsSectionMarker(s) || RowValues(s, v, over) > 0) return true;
  const std::vector<std::string_view> t = NumberTokens(s);
  std::vector<std::string> labels;
  return !t.empty() && t.size() % 2 == 0 && t.size() <= 16 && RowLabels(s, static_cast<int>(t.size() / 2), labels);
}

// The section "Orbital Energies (a.u.)": a block per spin ("Alpha MOs", "Beta MOs") of sections
// "-- Occupied --", "-- Singly Occupied --" (restricted open shell) and "-- Virtual --" whose
// energy rows hold 8 values, the last row of a section fewer; each row is followed by its row of
// symmetry labels when the title says "and Symmetries".  A block ends with a blank line before
// the next block or before the section's closing rule, or with the rule itself.
//
// The occupied sections hold the orbitals of the stated electrons; the virtual section may hold
// fewer orbitals than the basis leaves (Q-Chem drops linearly dependent functions), which the
// load check says once.  Rows that stop while the listing goes on, a line that is no row, and
// rows that disagree with the counts are damage: EQchemReadError naming the line.  A file that
// ends inside the section: EFileEnded.
class TEnergyListing {
 public:
  TEnergyListing(TOutFile& q, bool withSymmetries, int nbf) : q_(q), sym_(withSymmetries), nbf_(nbf) {}

  // From the title line "Orbital Energies (a.u.)" (current) to the title of the first block
  // (current at return); notes of the program may stand between them, rows of the listing not.
  void FindFirstBlock() {
    for (;;) {
      q_.Next();
      if (ContainsCI(q_.S(), "Alpha MOs")) return;
      if (IsListingRow(q_.S())) Fail(q_.LineNum(), "the line \"Alpha MOs\" was expected before this line");
    }
  }

  // One spin's block; its title line is current.  `occupied` orbitals in the first section,
  // `singly` (> 0 only for a restricted open shell) in the second, then the virtual ones up to
  // the basis size.  Answers whether the next block ("Beta MOs") follows; its title is then the
  // current line, else the closing rule.
  bool ReadBlock(int occupied, int singly, TCustomOrbitals& list, std::vector<int>& overflow) {
    q_.Next();
    if (!ContainsCI(q_.S(), "-- Occupied")) Fail(q_.LineNum(), "the line \"-- Occupied --\" was expected here");
    q_.Next();
    ReadCounted(occupied, singly > 0 ? kSinglyMarker : kVirtualMarker, "occupied", list, overflow);
    if (singly > 0) {
      q_.Next();
      ReadCounted(singly, kVirtualMarker, "singly occupied", list, overflow);
    }
    q_.Next();
    ReadVirtual(nbf_ - occupied - singly, list, overflow);
    return CloseBlock();
  }

  // The first line after the rows of the last block read.
  int EndLine() const { return endLine_; }

 private:
  [[noreturn]] static void Fail(int lineNum, const std::string& cause) { throw EQchemReadError(lineNum, cause); }

  // The rows of a section of exactly `count` orbitals, up to the marker `next` (current at return).
  void ReadCounted(int count, const char* next, const char* what, TCustomOrbitals& list, std::vector<int>& overflow) {
    int read = 0;
    while (!ContainsCI(q_.S(), next)) {
      if (read == count)
        Fail(q_.LineNum(), "the line \"" + std::string(next) + " --\" was expected here, after the " + IntToStr(count) +
                               " " + what + " orbitals");
      if (IsSectionMarker(q_.S()) || IsEmptyStr(q_.S()))
        Fail(q_.LineNum(), "the " + std::string(what) + " orbitals end here after " + IntToStr(read) + " of " +
                               IntToStr(count));
      const int want = std::min(8, count - read);
      const int n = ReadRow(list, overflow);
      if (n != want)
        Fail(rowLine_, "the row holds " + IntToStr(n) + " orbital energies where " + IntToStr(want) + " were expected");
      read += n;
      q_.Next();
    }
    if (read < count)
      Fail(q_.LineNum(), "the " + std::string(what) + " orbitals end here after " + IntToStr(read) + " of " +
                             IntToStr(count));
  }

  // The virtual rows, at most `count` orbitals, up to the end of the block (current at return).
  void ReadVirtual(int count, TCustomOrbitals& list, std::vector<int>& overflow) {
    int read = 0;
    int shortRow = 0;  // a row of fewer than 8 values is the section's last
    for (;;) {
      const std::string& s = q_.S();
      if (IsEmptyStr(s) || IsRuleLine(s) || IsBetaTitle(s) || IsListingNote(s)) return;
      if (IsSectionMarker(s)) Fail(q_.LineNum(), "a row of orbital energies was expected here");
      if (shortRow > 0 && read < count)
        Fail(q_.LineNum(), "the orbital energies go on after a row of " + IntToStr(shortRow) +
                               (shortRow == 1 ? " value" : " values") + ", which ends a listing");
      const int n = ReadRow(list, overflow);
      if (read + n > count)
        Fail(rowLine_, "the listing holds more orbitals (" + IntToStr(list.Count()) + ") than basis functions (" +
                           IntToStr(nbf_) + ")");
      if (n < 8) shortRow = n;
      read += n;
      q_.Next();
    }
  }

  // The end of a block (current): blank lines and notes, then the next block's title or the
  // closing rule.  Anything else means that rows were lost inside the block.
  bool CloseBlock() {
    endLine_ = q_.LineNum();
    const int first = q_.LineNum();
    while (IsEmptyStr(q_.S()) || IsListingNote(q_.S())) q_.Next();
    if (IsBetaTitle(q_.S())) return true;
    if (IsRuleLine(q_.S())) return false;
    if (IsListingRow(q_.S()))
      Fail(first, "the orbital energies stop here, but rows of the listing follow in line " + IntToStr(q_.LineNum()));
    Fail(q_.LineNum(), "the closing line of the orbital energies was expected here");
  }

  // The energy row (current) and, with symmetries, its row of labels (the next line): the
  // orbitals appended to the list.  The number of values.
  int ReadRow(TCustomOrbitals& list, std::vector<int>& overflow) {
    rowLine_ = q_.LineNum();
    double v[8];
    bool over[8];
    const int n = RowValues(q_.S(), v, over);
    if (n < 1)
      Fail(rowLine_, IsEmptyStr(q_.S()) || IsSectionMarker(q_.S()) ? "a row of orbital energies was expected here"
                                                                 : "this row of orbital energies cannot be read");
    std::vector<std::string> labels;
    if (sym_) {
      q_.Next();
      if (!RowLabels(q_.S(), n, labels))
        Fail(q_.LineNum(), "the symmetry labels of the " + IntToStr(n) + " orbital energies above were expected here");
    }
    for (int k = 0; k < n; ++k) {
      auto orb = list.CreateChildOrb(0);
      orb->Energy = v[k] * kEVPerHartree;
      if (sym_) orb->SetSymmetry(labels[k]);
      TCustomOrbital* added = list.AddOrb(orb.release());
      if (over[k]) overflow.push_back(list.IndexOf(added));
    }
    return n;
  }

  TOutFile& q_;
  bool sym_;
  int nbf_;
  int rowLine_ = 0;
  int endLine_ = 0;
};

// The column heads of the geometry table, the line under its title: "I  Atom  X  Y  Z".
bool IsGeometryHeads(std::string_view s) {
  static constexpr std::string_view kHeads[] = {"I", "Atom", "X", "Y", "Z"};
  size_t i = 0, k = 0;
  for (; k < std::size(kHeads); ++k) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t e = i;
    while (e < s.size() && s[e] != ' ' && s[e] != '\t') ++e;
    if (s.substr(i, e - i) != kHeads[k]) return false;
    i = e;
  }
  return TrimSV(s.substr(i)).empty();
}

// Q-Chem prints the geometry ("Standard Nuclear Orientation") at the start of every job: it gives
// the atoms their places, and an output that prints no coefficients names its atoms nowhere
// else.  Without its title the atoms were not found: said in the line where the title was
// expected (the one above the table's column heads, when they stand), else in the line of the
// orbital energies the atoms belong to.  A file without orbital energies: false.
bool RequireGeometry(TOutFile& q) {
  constexpr std::string_view kTitle = "Standard Nuclear Orientation";
  q.Rewind();
  if (q.MayContain(kTitle) && q.Find(kTitle)) return true;
  q.Rewind();
  while (q.Find("Atom")) {
    if (IsGeometryHeads(q.S())) throw EQchemReadError(q.LineNum() - 1, qchem_text::kNoGeometry);
    if (!q.TryNext()) break;
  }
  q.Rewind();
  if (!q.Find("Orbital Energies (a.u.)")) return false;
  throw EQchemReadError(q.LineNum(), qchem_text::kNoGeometry);
}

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
      // ... or damaged, when eigenvalues follow it.  (The line after a listing that ends here is
      // only looked at: the next pass searches from it.)
      if (f < nbf && !IsEmptyStr(q.S())) {
        const int at = q.LineNum();
        if (q.TryNext() && ContainsCI(q.S(), "eigenvalues:"))
          throw EQchemReadError(at, "the numbers of the orbitals from " + IntToStr(f + 1) + " on cannot be read");
      }
      break;
    }
    const int cols = TokenCount(q.S());
    if (cols < 1) {
      if (f < nbf && q.Eof()) throw EFileEnded();  // cut where the next group would begin
      break;
    }
    // The numbers of the group's orbitals follow those before: a damaged one would not show in
    // the count alone.
    for (int k = 0; k < cols; ++k) {
      int number = 0;
      if (!TryStrToInt(GetToken(q.S(), k + 1), number) || number != f + k + 1)
        throw EQchemReadError(q.LineNum(), "the numbers of the orbitals " + IntToStr(f + 1) + " to " +
                                               IntToStr(f + cols) + " were expected in this line");
    }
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

  if (!RequireGeometry(q)) return false;

  // Orbital energies.
  q.Rewind();
  if (!q.Find("Orbital Energies (a.u.)")) return false;
  const bool sym = ContainsCI(q.S(), "Symmetries");
  std::vector<int> overflowA, overflowB;
  TEnergyListing energies(q, sym, nbf);
  energies.FindFirstBlock();
  const int doubly = rohf ? std::min(r.nAlpha, r.nBeta) : r.nAlpha;
  const bool betaFollows = energies.ReadBlock(doubly, rohf ? std::max(0, r.nAlpha - r.nBeta) : 0, *r.alpha, overflowA);
  // A one-electron doublet is printed without a beta block.
  if (r.uhf && betaFollows) energies.ReadBlock(r.nBeta, 0, *r.beta, overflowB);
  // Q-Chem states the basis size but not the number of orbitals (linearly dependent functions
  // are dropped): a listing of fewer orbitals is said once with both numbers.
  unit.ListingFacts.ExpectedOrbitals = nbf;
  unit.ListingFacts.EndLine = energies.EndLine();
  // The charge and multiplicity of the input's $molecule section (the last one before the
  // orbitals): the electrons are held to the atoms' nuclear charges with them, so that a row of
  // the geometry table lost or repeated cannot add or take away an atom without a word.
  {
    q.Rewind();
    TListingFacts& facts = unit.ListingFacts;
    while (q.Find("$molecule") && q.LineNum() < energies.EndLine() && q.TryNext()) {
      int charge = 0, multiplicity = 0;
      if (CountTokens(q.S()) != 2 || !TryStrToInt(GetToken(q.S(), 1), charge) ||
          !TryStrToInt(GetToken(q.S(), 2), multiplicity) || multiplicity < 1)
        continue;  // ("read": the geometry of the job before)
      facts.StatedCharge = charge;
      facts.StatedChargeLine = q.LineNum();
      facts.StatedMultiplicity = multiplicity;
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
  std::string geometryNote;
  try {
    basis = TQchemReader::ReadBasisFunctions(fileName, atoms, aos->Is6d(), aos->Is10F(), aos->Is15G(), &geometryNote);
    if (!geometryNote.empty()) unit.ListingFacts.ReadNotes.push_back(geometryNote);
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

bool ReadQchemSpectrum(TMoUnit& unit, const std::string& fileName, IProgressBar* progrBar) {
  unit.LineNum = -1;
  const TMOList& mo = *unit.MoList();
  try {
    std::unique_ptr<TCISCalculatedSpectr> spectrum = TQchemReader::ReadCISSpectrum(
        fileName, unit.LineNum, progrBar, mo.NumberOfAlphaOccOrbitals, mo.NumberOfBetaOccOrbitals);
    if (!spectrum) return true;
    unit.ListingFacts.ReadStates = spectrum->ExcitedStates()->Count();
    CheckAmplitudeOrbitals(*spectrum, mo.NumberOfBasisFunctions);
    unit.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
  } catch (const std::exception&) {
    ShowMessageBox(std::string(qchem_text::kSpectrumError) + kCR + "Check line #" + IntToStr(unit.LineNum) + " or next.",
                   "Error", TMessageKind::Error);
    return false;
  }
  return true;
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
    // The line of the damage, which may lie before the lines read to find it.
    unit.LineNum = e.LineNum();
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
  // Every run ends with the program's farewell; a file without it was cut after its orbitals.
  NoteMissingEnd(fileName, "Welcome to Q-Chem", "Thank you very much for using Q-Chem",
                 "Thank you very much for using Q-Chem.  Have a nice day.", unit.ListingFacts,
                 "Q-Chem fatal error occurred");

  unit.AtomsGroups()->SetListOfAllAtoms(unit.LstOfAtoms());
  unit.SetKindActiveOrb(r.uhf ? 1 : 0);
  return TLoadResult::Ok();
}

void RegisterQChemLoader() { Loaders().Register(kFileTypeQchem, &ReadQchemFile); }

}  // namespace zt
