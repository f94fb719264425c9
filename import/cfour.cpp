/*
 * Reads CFOUR results: the Molden file's atoms, basis and orbitals through the shared Molden
 * readers, and, from the main output beside it, the orbital-eigenvalue tables, the EOM excited or
 * electron-attached states with their amplitudes, and coupled-cluster density blocks. Every
 * amplitude or density index passes through TRenumbering, which ReadRenumbering builds from the
 * alpha and beta tables with ReadAndGenPerm, unless the output says the list already uses
 * eigenvalue order. ReadCFOURFile drives a load: it picks the reader kind from the file's format
 * tag, then reads atoms, basis and orbitals, each step taking the result of the one before. It
 * then checks orthonormality, possibly reorders cartesian g coefficients, hands the orbital lists
 * to the unit and adds the spectrum of "OUT". Parse errors are EMoldenReadError carrying the line
 * number; the loader turns them into a failed load and drops errors from the main output.
 */
#include "import/cfour.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>
#include <vector>

#include "chem/aocodes.h"
#include "chem/shells.h"
#include "core/format.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "core/units.h"
#include "import/filetype.h"
#include "import/gamesstext.h"
#include "import/loadercommon.h"
#include "import/moldenload.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/puresets.h"

namespace zt {

using namespace gamesstext;

namespace {


// Every parse error of this file leaves through here, so messages read "Line N: '<field>' is not a
// number." and the loader passes that text unchanged into its failed result.
[[noreturn]] void Fail(int line, const std::string& what) {
  throw EMoldenReadError("Line " + IntToStr(line) + ": " + what + ".");
}

// After trimming, one leading '+' is allowed, and from_chars must consume the whole field: " +12 "
// gives 12, while "12a", "" or a lone "+" fail, as does a value too large for int.
bool ParseInt(std::string_view s, int& v) {
  s = TrimSV(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The field that Col cuts out must parse completely, or Fail raises with the trimmed field quoted;
// callers never see the default 0. NumberAt does the same for reals through TryParseNumber.
int IntAt(std::string_view s, int from, int count, int line) {
  int v = 0;
  if (!ParseInt(Col(s, from, count), v)) Fail(line, "'" + std::string(TrimSV(Col(s, from, count))) + "' is not an integer");
  return v;
}

double NumberAt(std::string_view s, int from, int count, int line) {
  double v = 0;
  if (!TryParseNumber(Col(s, from, count), v))
    Fail(line, "'" + std::string(TrimSV(Col(s, from, count))) + "' is not a number");
  return v;
}

// The number between two markers of a line.
double NumberBetween(std::string_view s, std::string_view a, std::string_view b, int line) {
  // Parses the text after the first `a`, cut at the first `b` after it when there is one: with a =
  // "The total energy is" and b = "a.u.", the line "The total energy is  -76.241 a.u." parses "
  // -76.241 ". A missing `a` raises, a missing `b` parses the whole rest, and magnitudes above 1e8
  // are rejected.
  const size_t p = FindCI(s, a);
  if (p == std::string_view::npos) Fail(line, "'" + std::string(a) + "' was expected");
  std::string_view rest = s.substr(p + a.size());
  const size_t q = FindCI(rest, b);
  if (q != std::string_view::npos) rest = rest.substr(0, q);
  double v = 0;
  if (!TryParseNumber(rest, v) || std::fabs(v) > 1e8) Fail(line, "'" + std::string(TrimSV(rest)) + "' is not an energy");
  return v;
}

// Letters of a spin label: A or a is alpha, B or b is beta, and any other letter counts as
// restricted.
int SpinOfLetter(char c) {
  if (c == 'A' || c == 'a') return kSpinAlpha;
  if (c == 'B' || c == 'b') return kSpinBeta;
  return kSpinRestricted;
}

// The translation of CFOUR's symmetry-blocked orbital numbers into the table's order.
struct TRenumbering {
  std::unique_ptr<TPermutaionList> Alpha, Beta;  // Beta nullptr: the alpha one serves
  // Alpha indices use Alpha; beta and restricted ones use Beta when a beta table was read, else
  // Alpha. The index is 1-based in CFOUR's blocked numbering and the result is the 1-based table
  // row: with entries [0, 2, 1], orbital 2 becomes row 3. A missing table or an index outside
  // 1..Count raises.
  int Translate(int index, int spin, int line) const {
    const TPermutaionList* p = spin == kSpinAlpha ? Alpha.get() : (Beta ? Beta.get() : Alpha.get());
    if (!p) Fail(line, "the orbital numbers cannot be translated: the output has no orbital-eigenvalue table");
    if (index < 1 || index > p->Count())
      Fail(line, "orbital " + IntToStr(index) + " is not in the orbital-eigenvalue table");
    return p->Get(index - 1) + 1;
  }
};

// FindFrom gives 0 for an absent title, so a missing table leaves its pointer null, as does an
// unreadable one; no error rises here, only later when Translate needs that table. lineNum ends at
// the last table row read.
TRenumbering ReadRenumbering(const TMoldenText& t, int& lineNum) {
  TRenumbering r;
  if (const int a = t.FindFrom(1, "ORBITAL EIGENVALUES (ALPHA)")) r.Alpha = TCFOURReader::ReadAndGenPerm(t, a, lineNum);
  if (const int b = t.FindFrom(1, "ORBITAL EIGENVALUES ( BETA)")) r.Beta = TCFOURReader::ReadAndGenPerm(t, b, lineNum);
  return r;
}

// An amplitude list ends at a blank line, at the " The state is" summary or at a dashed rule; the
// callers check the end of the file themselves.
bool EndsAmplitudes(std::string_view s) {
  return TrimSV(s).empty() || s.find(" The state is") != std::string_view::npos ||
         s.find("---------------------") != std::string_view::npos;
}

// CFOUR writes the cartesian g functions of its "[Molden Format]" files either in the order of
// the kind (x^4, x^3y, x^3z, ...) or in Molden's order (x^4, y^4, z^4, x^3y, ...), as it writes
// its d and f functions.  Moves the coefficients of every cartesian g shell of both lists from
// one order to the other (toKindOrder: from Molden's order into the kind's), redoing the
// inverse-norm division of each coefficient for the function it now belongs to.  False when the
// set has no cartesian g shell.
bool ReorderCartesianG(TCustomOrbitalsSet& set, bool toKindOrder) {
  // A set without AOs counts as having no g shell, so the caller keeps the order it has.
  const TAOs* aos = set.AOs();
  if (!aos) return false;
  const std::vector<int> kindOrder = GetXFirstCodes(4);
  const std::optional<std::vector<int>> molden = GetShellAOCodes(4, false, kMoldenAOsOrdering, true);
  // Both code lists must be equally long, or the two orders cannot be matched one to one.
  if (!molden || molden->size() != kindOrder.size()) return false;
  const int width = static_cast<int>(kindOrder.size());
  std::vector<int> starts;
  // A shell is any run of `width` consecutive AOs whose Symmetry codes equal the kind's order
  // exactly; after a match the scan jumps past the run, so found shells never overlap.
  for (int p = 0; p + width <= aos->Count(); ++p) {
    bool shell = true;
    for (int j = 0; j < width && shell; ++j) shell = aos->Get(p + j)->Symmetry == kindOrder[static_cast<size_t>(j)];
    if (shell) {
      starts.push_back(p);
      p += width - 1;
    }
  }
  if (starts.empty()) return false;
  // position within the shell of each Molden-order function in the kind's order
  std::vector<int> where(static_cast<size_t>(width));
  // where[j] is the slot, within the kind's order, of Molden's j-th function.
  for (int j = 0; j < width; ++j)
    where[static_cast<size_t>(j)] = static_cast<int>(
        std::find(kindOrder.begin(), kindOrder.end(), (*molden)[static_cast<size_t>(j)]) - kindOrder.begin());
  std::vector<double> raw(static_cast<size_t>(width)), out(static_cast<size_t>(width));
  // The beta list is visited only for an unrestricted set; a restricted set's orbitals are
  // reordered once, through the alpha list.
  for (TCustomOrbitals* list : {set.FAlphaOrbitals, set.IsUHF ? set.FBetaOrbitals : nullptr}) {
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) {
      TRealArray& c = list->Get(i)->OccList;
      for (int p : starts) {
        // An orbital too short to hold this whole shell is left unchanged for it.
        if (p + width > static_cast<int>(c.size())) continue;
        for (int j = 0; j < width; ++j) {
          // the file's j-th coefficient of the shell, as printed
          const int from = toKindOrder ? j : where[static_cast<size_t>(j)];
          raw[static_cast<size_t>(j)] =
              c[static_cast<size_t>(p + from)] * GetInverseAONorm(aos->Get(p + from)->Symmetry);
        }
        for (int j = 0; j < width; ++j) {
          // Each printed value is divided by the inverse norm of the function whose slot it moves
          // into, so it carries that function's normalisation; a zero inverse norm leaves the
          // value undivided.
          const int to = toKindOrder ? where[static_cast<size_t>(j)] : j;
          const double inv = GetInverseAONorm(aos->Get(p + to)->Symmetry);
          out[static_cast<size_t>(to)] = inv != 0 ? raw[static_cast<size_t>(j)] / inv : raw[static_cast<size_t>(j)];
        }
        // The shell is written back only after all its values were read into raw, so no slot is
        // overwritten before it is read.
        std::copy(out.begin(), out.end(), c.begin() + p);
      }
    }
  }
  // True once any shell was found, even if no orbital was long enough to change.
  return true;
}

}  // namespace

// ---- Molden file --------------------------------------------------------------------------------

bool TCFOURReader::ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const {
  // The text is loaded on each call; the TMoldenText overloads let a caller reading several
  // sections load the file once, as ReadMOsData does.
  const auto t = TMoldenText::FromFile(fileName);
  return ReadAtoms(*t, atoms, lineNum);
}

bool TCFOURReader::ReadAtoms(const TMoldenText& t, TAtoms& atoms, int& lineNum) const {
  return TMoldenReader::ReadAtoms(t, atoms, lineNum);
}

std::unique_ptr<TBasis> TCFOURReader::ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) const {
  const auto t = TMoldenText::FromFile(fileName);
  return ReadBasis(*t, atoms, lineNum);
}

std::unique_ptr<TBasis> TCFOURReader::ReadBasis(const TMoldenText& t, TAtoms& atoms, int& lineNum) const {
  // Pure functions are chosen only by a "[5D]" text anywhere in the file, and the virtual
  // GetAOsOrdering is passed on, so TCFOURReader2 reads the same section in its own order.
  const bool pure = t.Contains("[5D]");
  return molden::ReadGTO(t, atoms, lineNum, pure, true, GetAOsOrdering(), false);
}

std::unique_ptr<TNaturalOrbitalsSet> TCFOURReader::ReadNOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                                           int& lineNum) const {
  const auto t = TMoldenText::FromFile(fileName);
  return ReadNOs(*t, atoms, basis, lineNum);
}

std::unique_ptr<TNaturalOrbitalsSet> TCFOURReader::ReadNOs(const TMoldenText& t, TAtoms& atoms, TBasis* basis,
                                                           int& lineNum, double* coefficientUnit) const {
  auto set = NewObj<TNaturalOrbitalsSet>();
  // The set records the AO order of whichever kind read it.
  set->AOsOrdering = GetAOsOrdering();
  set->Atoms = &atoms;
  set->OwnAtoms = false;
  TMoldenMOOptions options;
  options.Coefficients = TMoldenCoefficients::InverseNorm;
  options.RestrictedWritesTwo = false;  // 1.0 per occupied orbital of a restricted result
  // Without a basis the expected function count is 0. The returned coefficient unit goes back to
  // the caller; the loader feeds it to OrthonormalityTolerance.
  const double unit = molden::ReadMOSection(t, *set, basis ? basis->Size() : 0, options, lineNum);
  if (coefficientUnit) *coefficientUnit = unit;
  // The basis is attached only after reading, and the set does not own it.
  if (basis) {
    set->Basis = basis;
    set->OwnBasis = false;
  }
  return set;
}

std::unique_ptr<TMOsSet> TCFOURReader::ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                               int& lineNum) const {
  const auto t = TMoldenText::FromFile(fileName);
  return ReadMOs(*t, atoms, basis, lineNum);
}

std::unique_ptr<TMOsSet> TCFOURReader::ReadMOs(const TMoldenText& t, TAtoms& atoms, TBasis* basis, int& lineNum,
                                               double* coefficientUnit) const {
  // All parsing happens in ReadNOs; this method only converts its lists into MO lists.
  std::unique_ptr<TNaturalOrbitalsSet> nos = ReadNOs(t, atoms, basis, lineNum, coefficientUnit);
  auto set = NewObj<TMOsSet>();
  set->IsUHF = nos->IsUHF;
  set->AOsOrdering = GetAOsOrdering();
  set->Atoms = nos->Atoms;
  set->OwnAtoms = nos->OwnAtoms;
  set->Name = nos->Name;
  set->SetHasEnergy(nos->HasEnergy());
  auto alpha = std::make_unique<TMOs>(true);
  if (nos->FAlphaOrbitals) alpha->ConvertFromCustomOrbs(*nos->FAlphaOrbitals);
  std::unique_ptr<TCustomOrbitals> beta;
  if (nos->IsUHF) {
    beta = std::make_unique<TMOs>(true);
    beta->ConvertFromCustomOrbs(*nos->OwnBetaList());
  }
  TCustomOrbitals* a = alpha.release();
  // A restricted result gets the alpha list as both lists, so alpha and beta lookups see the same
  // orbitals.
  set->SetLists(a, beta ? beta.release() : a);
  // The natural-orbital set dies on return; clearing its pointers leaves the atoms with the new
  // set and the basis with the caller.
  nos->Atoms = nullptr;
  nos->OwnAtoms = false;
  nos->Basis = nullptr;
  return set;
}

TMOsData TCFOURReader::ReadMOsData(const std::string& fileName, int& lineNum) const {
  const auto t = TMoldenText::FromFile(fileName);
  auto atoms = std::make_unique<TAtoms>();
  // The order is required: ReadBasis takes the atoms just read, and ReadNOs passes the basis size
  // to the [MO] reader to know how many coefficients form an orbital.
  ReadAtoms(*t, *atoms, lineNum);
  std::unique_ptr<TBasis> basis = ReadBasis(*t, *atoms, lineNum);
  std::unique_ptr<TNaturalOrbitalsSet> set = ReadNOs(*t, *atoms, basis.get(), lineNum);
  return MakeMOsData(std::move(atoms), std::move(basis), std::move(set));
}

// ---- main output ------------------------------------------------------------------------------------

std::unique_ptr<TPermutaionList> TCFOURReader::ReadAndGenPerm(const TMoldenText& t, int titleLine, int& lineNum) {
  // the block number of each line, occupied lines up to the "+++++" rule, then virtual ones
  std::vector<int> occ, virt;
  // A row's block number is the integer between its first '(' and first ')'; a row without them,
  // or with a non-integer there, makes the whole table fail.
  const auto blockOf = [&](int k, int& b) {
    const std::string_view s = t.Line(k);
    const size_t open = s.find('('), close = s.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    return ParseInt(s.substr(open + 1, close - open - 1), b);
  };
  // Rows start four lines below the title; a non-positive title line or one too near the end gives
  // no table.
  int k = titleLine + 4;
  if (titleLine < 1 || k > t.LineCount()) return nullptr;
  for (; k <= t.LineCount(); ++k) {
    const std::string_view s = t.Line(k);
    if (TrimSV(s).empty() || s.find("+++++") != std::string_view::npos) break;
    lineNum = k;
    int b = 0;
    if (!blockOf(k, b)) return nullptr;
    occ.push_back(b);
  }
  // A table that runs to the end of the file with no blank line or rule is rejected.
  if (k > t.LineCount()) return nullptr;  // the end of the file before the virtual block
  // Virtual rows follow only when the occupied rows ended at the "+++++" rule; a blank line there
  // means the table has no virtual rows.
  if (t.Line(k).find("+++++") != std::string_view::npos) {
    for (++k; k <= t.LineCount(); ++k) {
      const std::string_view s = t.Line(k);
      if (TrimSV(s).empty() || s.find("+++++") != std::string_view::npos) break;
      lineNum = k;
      int b = 0;
      if (!blockOf(k, b)) return nullptr;
      virt.push_back(b);
    }
  }
  auto perm = std::make_unique<TPermutaionList>();
  const int nOcc = static_cast<int>(occ.size());
  // Occupied rows in blocks [1, 2, 1] and virtual rows in blocks [2, 1] give [0, 2, 1, 4, 3]:
  // occupied rows block by block, then virtual rows by block, offset by the occupied count. Only
  // blocks 1 to 100 are collected, so rows of other blocks are left out and the list is shorter.
  for (int b = 1; b <= 100 && perm->Count() < nOcc; ++b)
    for (int j = 0; j < nOcc; ++j)
      if (occ[static_cast<size_t>(j)] == b) perm->Add(j);
  const int total = nOcc + static_cast<int>(virt.size());
  for (int b = 1; b <= 100 && perm->Count() < total; ++b)
    for (int j = 0; j < static_cast<int>(virt.size()); ++j)
      if (virt[static_cast<size_t>(j)] == b) perm->Add(j + nOcc);
  return perm;
}

// The line number is kept locally and dropped; an error still carries it in its message.
std::unique_ptr<TEOMCalculatedSpectr> TCFOURReader::ReadEOMSpectrum(const std::string& fileName) const {
  const auto t = TMoldenText::FromFile(fileName);
  int lineNum = 0;
  return ReadEOMSpectrum(*t, lineNum);
}

std::unique_ptr<TEOMCalculatedSpectr> TCFOURReader::ReadEOMSpectrum(const TMoldenText& t, int& lineNum) {
  // A missing or unreadable table does not raise here, only when an index must be translated with
  // it.
  const TRenumbering perm = ReadRenumbering(t, lineNum);

  // the reference energy: the CCSD energy
  double e0 = 0;
  int k = 0;
  // The reference energy is taken from the first line holding both "The total energy is " and
  // "a.u.", else from the "Total CCSD energy" line; with neither, e0 stays 0 and the state
  // energies are absolute values in eV.
  for (int q = 1; q <= t.LineCount() && k == 0; ++q)
    if (ContainsCI(t.Line(q), "a.u.") && ContainsCI(t.Line(q), "The total energy is ")) k = q;
  if (k > 0) {
    lineNum = k;
    e0 = NumberBetween(t.Line(k), "The total energy is", "a.u.", k);
  } else if ((k = t.FindFrom(1, "Total CCSD energy          :")) > 0) {
    lineNum = k;
    double v = 0;
    const std::string after = GetTextAfter(t.Line(k), ":");
    if (!TryParseNumber(after, v)) Fail(k, "the CCSD energy cannot be read");
    e0 = v;
  }
  // With this property request the spectrum gets a Gaussian shape and each state's transition
  // dipole and oscillator strength are read.
  const bool properties = t.Contains("ESTATE_PROP          IEXPRP         EXPECTATION");
  // Once an EE state's list announces eigenvalue ordering, renumbering stays off for all later EE
  // states.
  bool renumber = true;
  const int count = t.LineCount();

  std::unique_ptr<TEOMCalculatedSpectr> result;
  const std::string eeKey = "Total EOMEE-CCSD electronic energy";
  k = t.FindFrom(1, eeKey);
  if (k > 0) {
    auto sp = NewObj<TEOMCalculatedSpectr>();
    sp->AmplitudeNorm = 1.0;
    if (properties) sp->SpectrShape->ShapeType = TSpectrShape::stGauss;
    sp->RefEnergy = e0 * kEVPerHartree;
    // Each state begins at a line holding eeKey; the loop ends when the search for the next one
    // finds none.
    while (k > 0 && k <= count && ContainsCI(t.Line(k), eeKey)) {
      lineNum = k;
      auto state = NewObj<TEOMExcitedState>();
      TExcitedState* st = state.get();
      // The list owns the state from here on, while st fills it in; Number is its 1-based position
      // and the strength defaults to 1 until one is read.
      sp->ExcitedStates()->Add(state.release());
      st->OscillForce = 1;
      st->Number = sp->ExcitedStates()->Count();
      const double e = NumberBetween(t.Line(k), eeKey, "a.u.", k);
      // For example, e = -76.0 and e0 = -76.3 give 0.3 hartree, stored in eV through
      // kEVPerHartree.
      st->SetEnergy((e - e0) * kEVPerHartree);
      ++k;
      // After "Converged eigenvector" comes a line that may announce eigenvalue ordering; the
      // amplitude rows start four lines below it. Without that header, the rows start right after
      // the energy line.
      if (k <= count && ContainsCI(t.Line(k), "Converged eigenvector ")) {
        ++k;
        if (k <= count && ContainsCI(t.Line(k), "SCF eigenvalue ordering used in list below")) renumber = false;
        k += 4;
      }
      for (; k <= count && !EndsAmplitudes(t.Line(k)); ++k) {
        const std::string_view s = t.Line(k);
        lineNum = k;
        // The label from column 37 gives the spins of the indices, and half its length is the
        // excitation level that picks the vector: "AB" is a level-1 single, "ABAB" a level-2
        // double. Labels longer than 8 raise; other lengths than 2 and 4 create a vector but add
        // nothing.
        const std::string label(TrimSV(GetTextFrom(s, 37)));
        if (label.size() > 8) Fail(k, "'" + label + "' is not a spin label");
        TExAmplitudesVector* vec =
            st->ExAmplitudesVectors()->GetOrAddInNilWithTitle(static_cast<int>(label.size() / 2), label);
        int i1 = IntAt(s, 1, 5, k), i2 = IntAt(s, 6, 5, k), a1 = IntAt(s, 11, 5, k), a2 = IntAt(s, 16, 5, k);
        const double c = NumberAt(s, 21, 15, k);
        if (label.size() == 2) {
          const int s1 = SpinOfLetter(label[0]), s2 = SpinOfLetter(label[1]);
          // A single takes its occupied index from the second column when its spin is beta, else
          // the first; its virtual index likewise from the fourth or third. "BB" thus uses i2 and
          // a2.
          int i = s1 == kSpinBeta ? i2 : i1;
          int a = s2 == kSpinBeta ? a2 : a1;
          if (renumber) {
            i = perm.Translate(i, s1, k);
            a = perm.Translate(a, s2, k);
          }
          vec->Add({i}, {a}, {s1}, {s2}, c);
        } else if (label.size() == 4) {
          const int s1 = SpinOfLetter(label[0]), s2 = SpinOfLetter(label[1]), s3 = SpinOfLetter(label[2]),
                    s4 = SpinOfLetter(label[3]);
          // The first two letters give the spins of the occupied indices and the last two those of
          // the virtual ones; each index is translated with its own spin.
          if (renumber) {
            i1 = perm.Translate(i1, s1, k);
            i2 = perm.Translate(i2, s2, k);
            a1 = perm.Translate(a1, s3, k);
            a2 = perm.Translate(a2, s4, k);
          }
          vec->Add({i1, i2}, {a1, a2}, {s1, s2}, {s3, s4}, c);
        }
      }
      // The spin symmetry is set only when the summary line names triplet or singlet.
      if (k <= count && t.Line(k).find(" The state is") != std::string_view::npos) {
        if (ContainsCI(t.Line(k), "triplet"))
          st->SetSpinSymm("triplet");
        else if (ContainsCI(t.Line(k), "singlet"))
          st->SetSpinSymm("singlet");
      }
      if (properties && k <= count) {
        // The search starts where the amplitudes ended; the three dipole components stand in fixed
        // columns of that line.
        const int osc = t.FindFrom(k, "  Oscillator Strength");
        if (osc > 0) {
          lineNum = k = osc;
          st->TransDipX = NumberAt(t.Line(k), 26, 14, k);
          st->TransDipY = NumberAt(t.Line(k), 40, 14, k);
          st->TransDipZ = NumberAt(t.Line(k), 54, 14, k);
        }
        // The norm is sought only after an oscillator line, and its value after the colon replaces
        // the default strength of 1.
        const int norm = osc > 0 ? t.FindFrom(k, "Norm of oscillator strength :") : 0;
        if (norm > 0) {
          lineNum = k = norm;
          double f = 0;
          if (!TryParseNumber(GetTextAfter(t.Line(k), ":"), f)) Fail(k, "the oscillator strength cannot be read");
          st->OscillForce = f;
        } else if (osc == 0) {
          // With properties requested, a state with no oscillator line ends the reading: k beyond
          // the file makes the next search return 0.
          k = count + 1;
        }
      }
      // The next state is sought from where this state's reading stopped.
      k = k <= count ? t.FindFrom(k, eeKey) : 0;
    }
    sp->SortAmplitudes();
    result = std::move(sp);
  }

  const std::string eaKey = "Total EOMEA-CCSD electronic energy";
  k = t.FindFrom(1, eaKey);
  if (k > 0) {
    // Renumbering is on again for the EA states, whatever the EE listing said.
    renumber = true;
    auto sp = NewObj<TEOMCalculatedSpectr>();
    sp->AmplitudeNorm = 1.0;
    sp->EOMtype = 1;
    if (properties) sp->SpectrShape->ShapeType = TSpectrShape::stGauss;
    sp->RefEnergy = e0 * kEVPerHartree;
    bool first = true;
    while (k > 0 && k <= count && ContainsCI(t.Line(k), eaKey)) {
      lineNum = k;
      auto state = NewObj<TEOMExcitedState>();
      TExcitedState* st = state.get();
      sp->ExcitedStates()->Add(state.release());
      st->OscillForce = 1;
      st->Number = sp->ExcitedStates()->Count();
      const double e = NumberBetween(t.Line(k), eaKey, "a.u.", k);
      // EA energies are relative to the first EA state listed, which gets 0; the CCSD energy is
      // kept only in RefEnergy.
      if (first) e0 = e;
      first = false;
      st->SetEnergy((e - e0) * kEVPerHartree);
      k += 4;
      for (; k <= count && !EndsAmplitudes(t.Line(k)); ++k) {
        const std::string_view s = t.Line(k);
        lineNum = k;
        TExAmplitudesVector* vec = st->ExAmplitudesVectors()->GetOrAddInNilWithTitle(1, "AA");
        int i = IntAt(s, 11, 5, k), a = IntAt(s, 16, 5, k);
        const double c = NumberAt(s, 26, 15, k);
        if (renumber) {
          // An index of 0 or less stays as printed; an occupied index is translated as restricted
          // (the beta table if there is one, else alpha), a virtual one with the alpha table.
          if (i > 0) i = perm.Translate(i, kSpinRestricted, k);
          if (a > 0) a = perm.Translate(a, kSpinAlpha, k);
        }
        vec->Add({i}, {a}, {kSpinRestricted}, {kSpinAlpha}, c);
      }
      k = k <= count ? t.FindFrom(k, eaKey) : 0;
    }
    sp->SortAmplitudes();
    result = std::move(sp);  // an electron-attachment result replaces the excitations
  }
  return result;
}

std::unique_ptr<TDensityMatrix> TCFOURReader::ReadCCDENSITIES(const std::string& fileName,
                                                              TCustomOrbitalsSet& parentOrbSet) {
  // Without "OUT" nothing can be translated, so the call raises before reading the density file.
  const std::string outName = FindCompanionFile(fileName, "OUT");
  if (outName.empty()) throw EInOutError("The CFOUR output \"OUT\" is not in the folder of " + fileName + ".");
  TRenumbering perm;
  {
    const auto out = TMoldenText::FromFile(outName);
    int outLine = 0;
    perm = ReadRenumbering(*out, outLine);
  }
  const auto text = TMoldenText::FromFile(fileName);
  const TMoldenText& t = *text;
  auto d = std::make_unique<TDensityMatrix>();
  std::string base = fileName;
  // The name is the part after the last '/': "run/CCDENSITIES" gives "CCDENSITIES".
  const size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  d->Name = base;
  TCustomOrbitals* alpha = parentOrbSet.FAlphaOrbitals;
  // Beta falls back to the alpha list for a restricted set or one without its own beta list, so
  // the beta matrix then has the alpha size; without alpha orbitals both matrices are empty.
  TCustomOrbitals* beta = parentOrbSet.IsUHF && parentOrbSet.OwnBetaList() ? parentOrbSet.OwnBetaList() : alpha;
  const int na = alpha ? alpha->Count() : 0, nb = beta ? beta->Count() : 0;
  d->SetAlphaMatrix(std::make_unique<TQMatrix>(na));
  d->SetBetaMatrix(std::make_unique<TQMatrix>(nb));
  d->Data->BasisOrbitalsSet = &parentOrbSet;
  d->Data->BasisOrbitalsA = alpha;
  d->Data->BasisOrbitalsB = beta;

  int from = 1;
  // The titles are sought in this order, each after the end of the block before; the first one
  // missing stops the reading and leaves later blocks out. The first three fill the alpha matrix,
  // the last three the beta one.
  static const char* kTitles[6] = {"D(I,J)", "D(A,B)", "D(A,I)", "D(i,j)", "D(a,b)", "D(a,i)"};
  for (int b = 0; b < 6; ++b) {
    const int title = t.FindFrom(from, kTitles[b]);
    if (title == 0) break;
    const bool isBeta = b >= 3;
    TQMatrix& m = isBeta ? *d->BetaMatrix() : *d->AlphaMatrix();
    const int spin = isBeta ? kSpinBeta : kSpinAlpha;
    int k = title + 1;
    if (k > t.LineCount()) throw EFileEnded();
    int n = 0;
    // The count must be a non-negative integer no larger than the lines after it, so the element
    // loop never reads past the end.
    if (!ParseInt(FirstToken(TrimSV(t.Line(k))), n) || n < 0 || n > t.LineCount() - k)
      Fail(k, "the number of density elements cannot be read");
    for (int e = 0; e < n; ++e) {
      ++k;
      const std::string_view s = t.Line(k);
      // Each row holds a value in a 28-character field and two 4-character orbital numbers, each
      // translated with the block's spin and made 0-based.
      const double v = NumberAt(s, 1, 28, k);
      const int p = perm.Translate(IntAt(s, 29, 4, k), spin, k) - 1;
      const int q = perm.Translate(IntAt(s, 33, 4, k), spin, k) - 1;
      if (p >= m.Size() || q >= m.Size())
        Fail(k, "the element names orbital " + IntToStr(std::max(p, q) + 1) + ", but the set has " + IntToStr(m.Size()));
      // Setting both (p, q) and (q, p) keeps the matrix symmetric; a repeated pair keeps its last
      // value.
      m(p, q) = v;
      m(q, p) = v;
    }
    // The next title is sought from the line after this block's last element.
    from = k + 1;
  }
  return d;
}

const TCFOURReader& CFOURReaderKind() {
  // Each kind is one function-local static, built on the first call and the same object on every
  // later call.
  static const TCFOURReader kind;
  return kind;
}

const TCFOURReader2& CFOURReader2Kind() {
  static const TCFOURReader2 kind;
  return kind;
}

// Only the first kind is added to the registry here.
void RegisterCFOURReaderKind(TQCReaders& readers) { readers.Add(&CFOURReaderKind()); }

// ---- loader ---------------------------------------------------------------------------------------

namespace {

// The electrons per spin of the SCF reference a CFOUR main output states: the sums of its last
// "Alpha population by irrep:" and "Beta population by irrep:" lines.  False when it states them
// not, or not readably.
bool StatedPopulations(const TMoldenText& out, int& alpha, int& beta) {
  // The last line with the title is used, so a later SCF print overrides earlier ones. Every token
  // after the colon must be a whole integer from 0 to 100000 and at least one must be present:
  // "Alpha population by irrep:  3  1  1  0" sums to 5.
  const auto sum = [&out](std::string_view title, int& total) {
    const int at = out.FindLast(title);
    if (at == 0) return false;
    const std::string_view line = out.Line(at);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    total = 0;
    int n = 0;
    const std::string_view rest = line.substr(colon + 1);
    int pos = 1;
    std::string token;
    for (ReadToken(rest, pos, token); !token.empty(); ReadToken(rest, pos, token)) {
      int v = 0;
      const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
      if (ec != std::errc() || end != token.data() + token.size() || v < 0 || v > 100000) return false;
      total += v;
      ++n;
    }
    return n > 0;
  };
  return sum("Alpha population by irrep:", alpha) && sum("Beta population by irrep:", beta);
}

}  // namespace

TLoadResult ReadCFOURFile(TMoUnit& unit, const std::string& fileName, IProgressBar* /*progrBar*/) {
  // lineNum aliases unit.LineNum, so each reader moves the unit's line on directly, and after the
  // orbitals it holds the line where their listing ended.
  int& lineNum = unit.LineNum;
  const auto text = TMoldenText::FromFile(fileName);
  const TMoldenText& t = *text;
  // The file says in which order it writes its functions.
  const TCFOURReader& kind = t.Contains("[MoldenLS Format]") ? static_cast<const TCFOURReader&>(CFOURReader2Kind())
                                                             : CFOURReaderKind();
  unit.SoftWareName = kind.ProgramName();
  TAtoms& atoms = *unit.LstOfAtoms();
  double unitOfCoefficients = 0;
  std::unique_ptr<TMOsSet> set;
  TBasis* basisPtr = nullptr;
  // Only EMoldenReadError becomes a failed result; other exceptions propagate to the caller.
  try {
    kind.ReadAtoms(t, atoms, lineNum);
    if (atoms.Count() == 0) return TLoadResult::Failure("No atoms ([ATOMS] section) were found.");
    // A row of the section repeated adds a nucleus without electrons or functions of its own.
    if (const std::string twice = FindAtomsOnOneSpot(atoms); !twice.empty())
      return TLoadResult::Failure("In the [Atoms] section " + twice + ": a row is repeated or damaged.");
    std::unique_ptr<TBasis> basis = kind.ReadBasis(t, atoms, lineNum);
    if (basis->Size() == 0)
      return TLoadResult::Failure("No basis set ([GTO] section) was found: the orbitals cannot be placed.");
    // The unit owns the basis before the orbitals are read, and basisPtr stays valid because the
    // unit keeps it.
    basisPtr = basis.get();
    unit.SetBasis(std::move(basis));
    set = kind.ReadMOs(t, atoms, basisPtr, lineNum, &unitOfCoefficients);
  } catch (const EMoldenReadError& e) {
    return TLoadResult::Failure(e.what());
  }
  if (!set->FAlphaOrbitals || set->FAlphaOrbitals->Count() == 0)
    return TLoadResult::Failure("No orbitals ([MO] section) were found.");

  const bool uhf = set->IsUHF;
  TCustomOrbitals* alpha = set->FAlphaOrbitals;
  TCustomOrbitals* beta = uhf ? set->OwnBetaList() : nullptr;
  // The lists are released from the set before it is destroyed, and from here the two unique_ptrs
  // own them; their parent pointers to the dead set are cleared.
  set->ReleaseLists();
  set.reset();
  std::unique_ptr<TCustomOrbitals> alphaOwned(alpha), betaOwned(beta);
  alphaOwned->ParentOrbitalsSet = nullptr;
  if (betaOwned) betaOwned->ParentOrbitalsSet = nullptr;
  const int alphaCount = alphaOwned->Count();
  // A restricted result uses its alpha count for beta as well; these counts bound the amplitude
  // indices checked below.
  const int betaCount = betaOwned ? betaOwned->Count() : alphaCount;

  double deviation = MaxOrthonormalityDeviation(*basisPtr, alphaOwned.get(), betaOwned.get());
  const double tolerance = OrthonormalityTolerance(unitOfCoefficients, basisPtr->Size());
  // Reordering is tried only for the Molden-order kind (AO order 4) and only when the orbitals
  // exceed the tolerance.
  if (deviation > tolerance && kind.GetAOsOrdering() == CFOURReaderKind().GetAOsOrdering()) {
    // Cartesian g functions in Molden's order?  Keep whichever order the orbitals are
    // orthonormal in.
    auto probe = NewObj<TMOsSet>(alphaOwned.get(), betaOwned ? betaOwned.get() : alphaOwned.get(), uhf, &atoms,
                                 std::string(), kind.GetAOsOrdering());
    // The probe only lends the lists a set with atoms and AO order; the deviation is measured
    // again on the same lists, now reordered, and the old order is restored unless it dropped. The
    // probe dies at the block's end, so it releases the lists and their parent pointers are
    // cleared.
    if (ReorderCartesianG(*probe, true)) {
      const double other = MaxOrthonormalityDeviation(*basisPtr, alphaOwned.get(), betaOwned.get());
      if (other < deviation)
        deviation = other;
      else
        ReorderCartesianG(*probe, false);
    }
    probe->ReleaseLists();
    alphaOwned->ParentOrbitalsSet = nullptr;
    if (betaOwned) betaOwned->ParentOrbitalsSet = nullptr;
  }
  if (deviation > tolerance) ShowMessageBox(OrthonormalityWarning(deviation), "Warning", TMessageKind::Warning);
  // Orbitals that hold a lower-L part of a cartesian shell (in the order just settled) are one
  // per cartesian function.
  bool cartesianOrbitals = false;
  // The check runs only for a cartesian basis; a pure basis leaves cartesianOrbitals false.
  if (!basisPtr->IsPure) {
    auto probe = NewObj<TMOsSet>(alphaOwned.get(), betaOwned ? betaOwned.get() : alphaOwned.get(), uhf, &atoms,
                                 std::string(), kind.GetAOsOrdering());
    cartesianOrbitals = !IsActuallyPure(*probe);
    probe->ReleaseLists();
    alphaOwned->ParentOrbitalsSet = nullptr;
    if (betaOwned) betaOwned->ParentOrbitalsSet = nullptr;
  }

  TMOList& mo = *unit.MoList();
  unit.IsUHF = uhf;
  // CFOUR writes 1.0 per occupied orbital of a restricted result
  SetCalculationOrbitals(mo, std::move(alphaOwned), std::move(betaOwned), uhf, TRestrictedCount::OccupationSum);
  mo.NumberOfBasisFunctions = basisPtr->Size();
  unit.AtomsGroups()->SetListOfAllAtoms(&atoms);
  // The file states no counts, and a listing cut at an orbital's end looks whole.  CFOUR lists
  // one orbital per function of the spherical or of the cartesian set: of the cartesian one when
  // the orbitals mix in the lower-L parts of cartesian shells, else at least as many as the
  // spherical set has (a file with fewer is loaded with a warning naming both numbers).
  unit.ListingFacts.ExpectedOrbitals = cartesianOrbitals ? basisPtr->Size() : molden::IndependentFunctions(*basisPtr);
  // The line where orbital reading stopped is kept for the notes that name where the listing
  // ended.
  unit.ListingFacts.EndLine = unit.LineNum;
  // CFOUR writes "Spin= Alpha" and 1.0 per occupied orbital in a restricted listing as in the
  // alpha half of an unrestricted one, so an unrestricted file cut after its alpha orbitals loads
  // as a restricted set of the full size.  The Molden file states no counts that could tell (a
  // closed-shell ion holds other electrons than its nuclear charges as well); the main output
  // beside it does: a run whose alpha and beta populations differ had two sets of orbitals.
  const std::string out = FindCompanionFile(fileName, "OUT");
  std::unique_ptr<TMoldenText> outText;
  // An unreadable main output is treated as absent; the load goes on without it.
  if (!out.empty()) {
    try {
      outText = TMoldenText::FromFile(out);
    } catch (const std::exception&) {
      // an output that cannot be read says nothing
    }
  }
  // Only a restricted result is checked, since an unrestricted one already has both lists; the
  // note needs both populations readable and unequal, e.g. 5 alpha and 4 beta.
  if (!uhf && outText) {
    int statedAlpha = 0, statedBeta = 0;
    if (StatedPopulations(*outText, statedAlpha, statedBeta) && statedAlpha != statedBeta)
      unit.ListingFacts.ReadNotes.push_back(
          "The file lists " + IntToStr(mo.FAlphaOrbitals->Count()) + " orbitals of one spin, whose occupations hold " +
          IntToStr(mo.TotalNumberOfElectrons) + " electrons; its main output '" + out + "' states " +
          IntToStr(statedAlpha) + " alpha and " + IntToStr(statedBeta) +
          " beta electrons: the orbitals of the other spin may have been cut (the listing ended in line " +
          IntToStr(unit.LineNum) + ").");
  }

  // The EOM-CCSD states of the main output, when it is there and can be read.
  try {
    // Any exception while reading, checking or adding the spectrum is dropped by the catch below,
    // and the load still succeeds.
    if (outText) {
      int outLine = 0;
      auto spectrum = TCFOURReader::ReadEOMSpectrum(*outText, outLine);
      if (spectrum) {
        CheckAmplitudeOrbitals(*spectrum, alphaCount, betaCount);
        // The unit's spectrum list takes the spectrum, and its bands are rebuilt to include it.
        unit.WorkExS()->CalculatedSpectrs->Add(spectrum.release());
        unit.BuildSpectrBands();
      }
    }
  } catch (const std::exception&) {
    // the spectrum is optional: the calculation loads without it
  }
  return TLoadResult::Ok();
}

}  // namespace zt
