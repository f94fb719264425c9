/*
 * Computes what the fragment windows show, with no window involved. FunctionShares turns an
 * orbital's coefficients into one share per basis function. GroupSum adds those shares over each
 * group atom's clipped function range. fragmentContributions and fragmentSlices use these two for
 * every group and then for the rest group. eigenvectorText walks the calculation's atoms and
 * formats each coefficient through eigenvectorCoefficient. checkGroupText turns the group
 * checker's report into either a message or an accepted group.
 */
#include "app/analysis/fragments.h"

#include <algorithm>
#include <cmath>

#include "chem/aocodes.h"
#include "chem/atoms.h"
#include "core/format.h"
#include "core/numlists.h"
#include "core/textutil.h"
#include "numerics/qmatrix.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

namespace zt {

namespace {

// The clipped 0-based range of an atom's functions in a vector of n values.
bool AtomRange(const TAtom& atom, int n, int& first, int& last) {
  // Clips the atom's stored range to the vector. For example, functions 3..7 in a vector of n = 6
  // give 3..5. An atom stored as -1..-1 gives 0..-1, so the result is false.
  first = std::max(atom.FirstPosInOccLst, 0);
  last = std::min(atom.LastPosInOccLst, n - 1);
  return first <= last;
}

// Share of every function of the orbital: c_i^2 / sum c^2 (type 0) or c_i (S c)_i (type 1).
std::vector<long double> FunctionShares(const TMoUnit& calc, const TCustomOrbital& orbital, int type) {
  const TRealArray& c = orbital.OccList;
  const int n = static_cast<int>(c.size());
  std::vector<long double> shares;
  // Simple shares. For c = (0.6, 0.8), all = 1.0 and the shares are 0.36 and 0.64. An all-zero
  // vector gets zero shares instead of a division by zero.
  if (type == 0) {
    long double all = 0;
    for (double x : c) all += static_cast<long double>(x) * x;
    shares.assign(static_cast<size_t>(n), 0.0L);
    if (all == 0) return shares;
    for (int i = 0; i < n; ++i) shares[static_cast<size_t>(i)] = static_cast<long double>(c[i]) * c[i] / all;
    return shares;
  }
  // Mulliken shares. Without an overlap matrix the vector stays empty, so every group sum is 0.
  // Any other type also returns an empty vector. The shares are sized to the smaller of the
  // coefficient count and the matrix size, and GroupSum clips to that size.
  if (type == 1) {
    const TQMatrix* s = calc.OverlapMatrix();
    if (!s) return shares;
    const int m = std::min(n, s->Size());
    shares.assign(static_cast<size_t>(m), 0.0L);
    // (S c)_i in doubles with four running sums: this product is the whole cost of a refresh
    // (N^2), and the shares are shown to a tenth of a percent.
    const double* cv = c.data();
    for (int i = 0; i < m; ++i) {
      const double* row = s->RowData(i);
      double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
      int j = 0;
      // For m = 10 this loop covers j = 0..7, and the loop below adds j = 8 and 9 into a0.
      for (; j + 4 <= m; j += 4) {
        a0 += row[j] * cv[j];
        a1 += row[j + 1] * cv[j + 1];
        a2 += row[j + 2] * cv[j + 2];
        a3 += row[j + 3] * cv[j + 3];
      }
      for (; j < m; ++j) a0 += row[j] * cv[j];
      shares[static_cast<size_t>(i)] = static_cast<long double>((a0 + a1) + (a2 + a3)) * c[i];
    }
  }
  return shares;
}

// Functions beyond shares.size() are skipped through AtomRange. Atoms with an empty range add
// nothing.
double GroupSum(const TGroupOfAtoms& group, const std::vector<long double>& shares) {
  const int n = static_cast<int>(shares.size());
  long double sum = 0;
  for (int a = 0; a < group.Atoms.Count(); ++a) {
    int first = 0, last = -1;
    if (!AtomRange(*group.Atoms.Get(a), n, first, last)) continue;
    for (int i = first; i <= last; ++i) sum += shares[static_cast<size_t>(i)];
  }
  return static_cast<double>(sum);
}

}  // namespace

std::vector<double> fragmentContributions(TMoUnit& calc, const TCustomOrbital& orbital, int type) {
  std::vector<double> result;
  TListOfAtomsGroups* groups = calc.AtomsGroups();
  // Without a group list there is nothing to sum, and the result is empty.
  if (!groups) return result;
  const std::vector<long double> shares = FunctionShares(calc, orbital, type);
  for (int g = 0; g < groups->Count(); ++g) result.push_back(GroupSum(*groups->Get(g), shares));
  // The rest group's value is always appended, even when the rest group holds no atom. This keeps
  // one more value than there are groups.
  result.push_back(GroupSum(*groups->GetRestGroupOfAtoms(), shares));
  return result;
}

std::string fragmentSliceLabel(const std::string& name, double percent) {
  return name + " (" + FloatToStrFixed(percent, 0) + "%)";
}

std::vector<TFragmentSlice> fragmentSlices(TMoUnit& calc, const TCustomOrbital& orbital, int type) {
  std::vector<TFragmentSlice> slices;
  TListOfAtomsGroups* groups = calc.AtomsGroups();
  // No slice at all when there is no user group, even though a rest group would exist.
  if (!groups || groups->Count() == 0) return slices;
  const std::vector<double> values = fragmentContributions(calc, orbital, type);
  auto add = [&slices](const TGroupOfAtoms& g, double fraction) {
    const double percent = fraction * 100;
    slices.push_back({percent, g.Color, fragmentSliceLabel(g.Name, percent)});
  };
  // values[g] matches group g because fragmentContributions walks the groups in the same order.
  for (int g = 0; g < groups->Count(); ++g) add(*groups->Get(g), values[static_cast<size_t>(g)]);
  const TGroupOfAtoms* rest = groups->RestGroupOfAtoms();
  // values.back() is the rest group's value. It becomes a slice only when the rest group holds an
  // atom.
  if (rest->Atoms.Count() > 0) add(*rest, values.back());
  return slices;
}

std::string eigenvectorCoefficient(double value) {
  constexpr int kPrecision = 7, kDecimals = 6;
  // NaN and infinities fall back to the general format.
  if (!std::isfinite(value)) return FloatToStr(value, kPrecision);
  const double a = std::fabs(value);
  if (a >= 1e7) return FloatToStr(value, kPrecision);  // no fixed form keeps 7 digits
  int intDigits = 0;
  // Counts the integer digits of |value|; any value below 1 gives 0.
  for (long long v = static_cast<long long>(a); v > 0; v /= 10) ++intDigits;
  // One rounding, at whichever comes first: the seventh significant digit or the sixth decimal.
  const int decimals = std::min(kDecimals, kPrecision - intDigits);
  // Example: 12.3456789 has 2 integer digits, so decimals = min(6, 5) = 5. That gives "12.34568",
  // and one '0' is then appended to make "12.345680".
  std::string s = FloatToStrFixed(value, decimals);
  if (decimals < kDecimals) {
    // With 7 integer digits, for example 1234567.4, the fixed text "1234567" has no point. It
    // becomes "1234567.000000".
    if (decimals == 0) s += '.';
    s.append(static_cast<size_t>(kDecimals - decimals), '0');
  }
  return s;
}

std::vector<std::string> eigenvectorText(const TMoUnit& calc, const TCustomOrbital& orbital) {
  const std::string number = IntToStr(orbital.GetOrbitalID());
  std::string symmetry = orbital.Symmetry();
  // Every blank inside the symmetry label is removed.
  symmetry.erase(std::remove(symmetry.begin(), symmetry.end(), ' '), symmetry.end());
  std::vector<std::string> lines = {
      "Molecular orbital number " + number + ":",
      "",
      "  OriNumber = " + number,
      "  Energy =    " + FloatToStr(orbital.Energy, 15) + " eV",
      "  Symmetry =  " + symmetry,
      "",
      "  Decomposition:",
  };
  const TAtoms* atoms = calc.LstOfAtoms();
  // Without an atom list, only the header lines are returned.
  if (!atoms) return lines;
  const TRealArray& c = orbital.OccList;
  const int n = static_cast<int>(c.size());
  // An offset past the atom's AO list gets an empty name, and the coefficient is still written.
  auto aoName = [](const TAtom& atom, int k) {
    return k < atom.AOs.Count() ? SymmetryToStr(atom.AOs.Get(k)->Symmetry) : std::string();
  };
  for (int a = 0; a < atoms->Count(); ++a) {
    const TAtom& atom = *atoms->Get(a);
    // The head is 2 + 3 + 2 = 7 characters. With the following blank it matches the 8 spaces that
    // indent the atom's later lines.
    std::string head = "  " + PadRight(IntToStr(atom.Number), 3) + PadRight(atom.Name, 2);
    int first = 0, last = -1;
    // An atom without functions (or whose functions lie past the orbital's vector) has no first
    // orbital to name: its line stops after the name.
    if (atom.FirstPosInOccLst < 0 || !AtomRange(atom, n, first, last) || first != atom.FirstPosInOccLst) {
      lines.push_back(head);
      lines.emplace_back();
      continue;
    }
    for (int p = first; p <= last; ++p) {
      const std::string tail =
          PadRight(aoName(atom, p - atom.FirstPosInOccLst), 7) + " " + PadLeft(eigenvectorCoefficient(c[p]), 9);
      lines.push_back((p == first ? head + " " : std::string(8, ' ')) + tail);
    }
    lines.emplace_back();
  }
  return lines;
}

std::string normalisedAtomNumbers(const std::string& text) {
  std::unique_ptr<TIntegerList> list;
  try {
    list = TIntegerList::GetIntegerList(text);
  } catch (const std::exception&) {
    // Both a text that fails to parse and one that yields no number give the empty string.
    return std::string();
  }
  return list && list->Count() > 0 ? list->GetStringWithOptNums() : std::string();
}

TGroupCheck checkGroupText(const std::string& numbers, const std::string& name, TColor color, int editedIndex,
                           const TListOfAtomsGroups* others, TAtoms* atoms) {
  TGroupCheck result;
  TRep rep = CheckNewGroupOfAtoms(numbers, name, color, editedIndex, others, atoms);
  std::string message = GetRepHint(rep, atoms);
  // Every carriage return in the message becomes a line feed.
  std::replace(message.begin(), message.end(), '\r', '\n');
  // Without this, an empty message and no group would look like an accepted check to a caller that
  // tests only the message.
  if (message.empty() && !rep.GroupOfAtoms) message = "Syntax error";  // no group, no finding: never accepted
  result.Message = std::move(message);
  // The group is handed over only when there is no message, so Accepted() is true exactly then.
  if (result.Message.empty()) result.Group = std::move(rep.GroupOfAtoms);
  return result;
}

TColor newGroupColor() { return GetRandomColor(); }

}  // namespace zt
