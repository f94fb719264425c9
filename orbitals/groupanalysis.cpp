// What the windows compute on atom groups: contributions of atoms and fragments to orbitals,
// fragment valences from the population analysis, the check of an atom-number text typed for a
// group, and the bond rule between two atoms.
//
// A text typed into the numbers field can be anything (a million characters, numbers beyond
// Int32, ranges of millions of atoms): the check answers with findings for all of them and does
// no work beyond linear in the parsed list (repeats on the sorted list by neighbours, shared
// numbers by a sorted copy of the other group).
#include <algorithm>
#include <cmath>
#include <vector>

#include "chem/molecule3d.h"
#include "core/format.h"
#include "core/progress.h"
#include "numerics/onedlist.h"
#include "numerics/qmatrix.h"
#include "orbitals/atomgroups.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/orbital.h"

namespace zt {

namespace {

// The 0-based range [first, last] of an atom's functions clipped to [0, n).
bool FunctionRange(const TAtom& a, int n, int& first, int& last) {
  first = std::max(a.FirstPosInOccLst, 0);
  last = std::min(a.LastPosInOccLst, n - 1);
  return first <= last;
}

// The positions of the group that name an atom of its list, in group order.
std::vector<int> ValidPositions(const TGroupOfAtoms& g) {
  std::vector<int> r;
  const int n = g.AllAtoms ? g.AllAtoms->Count() : 0;
  for (int p : g.AtomNumbersList.Items())
    if (p >= 0 && p < n) r.push_back(p);
  return r;
}

// For every item of `parsed` (sorted), one copy per equal item of `other`.
TIntegerList SharedPositions(const TIntegerList& parsed, const TIntegerList& other) {
  std::vector<int> o = other.Items();
  std::sort(o.begin(), o.end());
  TIntegerList r;
  for (int v : parsed.Items()) {
    const auto range = std::equal_range(o.begin(), o.end(), v);
    for (auto it = range.first; it != range.second; ++it) r.Add(v);
  }
  return r;
}

// Steps 1 to 4 of the check (and 6 when `groups` is null and nothing else was found).
TRep CheckText(const std::string& text, const std::string& name, TColor color, int editedIndex,
               const TListOfAtomsGroups* groups, TAtoms* allAtoms) {
  TRep rep;
  std::unique_ptr<TIntegerList> parsed;
  try {
    parsed = TIntegerList::GetIntegerList(text);
  } catch (const std::exception&) {
    parsed.reset();  // a list too big to hold is no list the user meant
  }
  // A text without a number holds one empty number, which the range text does not allow; the
  // parser answers an empty list for it, which would otherwise be reported as the value 0 being
  // too small.
  if (!parsed || parsed->Count() == 0) {
    rep.KindOfRep.Include(kBadSynt);
    return rep;
  }
  const int minNum = allAtoms ? allAtoms->GetMinNumAtom() : -1;
  const int maxNum = allAtoms ? allAtoms->GetMaxNumOfAtom() : -1;
  const int smallest = parsed->GetMinNum();
  const int largest = parsed->GetMaxNum();
  if (static_cast<long long>(smallest) < static_cast<long long>(minNum) - 1) {
    rep.KindOfRep.Include(kTooSmallValue);
    rep.SmallValue = smallest;
  }
  if (static_cast<long long>(largest) > static_cast<long long>(maxNum) - 1) {
    rep.KindOfRep.Include(kTooBigValue);
    rep.BigValue = largest;
  }
  // The parsed list is sorted: a repeat sits next to its twin, and the first one found is the
  // smallest repeated position.
  const auto& v = parsed->Items();
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i] == v[i - 1]) {
      rep.KindOfRep.Include(kRepeatedVelue);
      rep.RepeatedValue = v[i];
      break;
    }
  if (groups) {
    for (int g = 0; g < groups->Count(); ++g) {
      if (g == editedIndex) continue;
      const TIntegerList shared = SharedPositions(*parsed, groups->Get(g)->AtomNumbersList);
      if (shared.Count() == 0) continue;
      rep.KindOfRep.Include(kNumbsWasInOtherGroup);
      rep.NumbsWasInOtherGroup += "   " + shared.GetStringWithOptNums() + " in \"" + groups->Get(g)->Name + "\" group\r";
    }
  }
  if (!rep.KindOfRep.Contains(kTooSmallValue) && !rep.KindOfRep.Contains(kTooBigValue) &&
      !rep.KindOfRep.Contains(kRepeatedVelue) && !rep.KindOfRep.Contains(kNumbsWasInOtherGroup)) {
    auto group = std::make_unique<TGroupOfAtoms>(allAtoms, *parsed);
    group->Name = name;
    group->Color = color;
    group->AtomsNumbersAsString = parsed->GetStringWithOptNums();
    rep.GroupOfAtoms = std::move(group);
    rep.KindOfRep.Include(kAllGood);
  }
  return rep;
}

}  // namespace

// ---- contributions ---------------------------------------------------------------------------

double GetAtomContribution(const TAtom& atom, const TRealArray& c, const TQMatrix* s, int contributionType) {
  const int n = static_cast<int>(c.size());
  int first = 0, last = -1;
  if (contributionType == 0) {
    long double all = 0;
    for (double x : c) all += static_cast<long double>(x) * x;
    if (all == 0 || !FunctionRange(atom, n, first, last)) return 0;
    long double part = 0;
    for (int i = first; i <= last; ++i) part += static_cast<long double>(c[i]) * c[i];
    return static_cast<double>(part / all);
  }
  if (contributionType == 1) {
    if (!s) return 0;
    const int m = std::min(n, s->Size());
    if (!FunctionRange(atom, m, first, last)) return 0;
    long double sum = 0;
    for (int i = first; i <= last; ++i) {
      const double* row = s->RowData(i);
      long double sc = 0;
      for (int j = 0; j < m; ++j) sc += static_cast<long double>(row[j]) * c[j];
      sum += sc * c[i];
    }
    return static_cast<double>(sum);
  }
  return 0;
}

double TGroupOfAtoms::GetGroupContribution(const TRealArray& occList, const TQMatrix* s, int contributionType) const {
  double sum = 0;
  for (int i = 0; i < Atoms.Count(); ++i) sum += GetAtomContribution(*Atoms.Get(i), occList, s, contributionType);
  return sum;
}

void TListOfAtomsGroups::CalcContributionsfunction(const TCustomOrbitals* orbs, const TQMatrix* s, int contributionType,
                                                   const std::string& str) {
  if (!orbs) return;
  const bool simple = contributionType == 0 && !FContrSimple;
  const bool mulliken = contributionType == 1 && !FContrMull && s;
  if (!simple && !mulliken) return;

  TGroupOfAtoms* rest = GetRestGroupOfAtoms();
  const int nOrb = orbs->Count();
  const int nGroups = Count();
  const int nAtoms = FListOfAllAtoms ? FListOfAllAtoms->Count() : 0;
  auto table = std::make_unique<TRecMatrix>(nOrb, nGroups + 1);

  ShowProgress((simple ? "Calculating Simple contributions for " : "Calculating Mulliken contributions for ") + str,
               false);
  TProgressGuard guard;

  // Per orbital, the per-function shares; summed per atom, then per group.
  const int n = mulliken ? s->Size() : 0;
  std::vector<double> sc;  // Mulliken: row k = (S c_k)^T, one product for all orbitals
  if (mulliken && n > 0 && nOrb > 0) {
    std::vector<double> cm(static_cast<size_t>(nOrb) * n, 0.0);
    for (int k = 0; k < nOrb; ++k) {
      const TRealArray& c = orbs->Get(k)->OccList;
      const int len = std::min(static_cast<int>(c.size()), n);
      std::copy(c.begin(), c.begin() + len, cm.begin() + static_cast<size_t>(k) * n);
    }
    const std::vector<double> sm = ToRowMajor(*s);
    sc.assign(static_cast<size_t>(nOrb) * n, 0.0);
    DenseGemm(false, true, nOrb, n, n, cm.data(), sm.data(), sc.data());  // C S^T = C S
  }

  std::vector<double> perAtom(static_cast<size_t>(nAtoms));
  auto groupSum = [&](const TGroupOfAtoms& g) {
    double sum = 0;
    for (int p : ValidPositions(g))
      if (p < nAtoms) sum += perAtom[static_cast<size_t>(p)];
    return sum;
  };
  for (int k = 0; k < nOrb; ++k) {
    const TRealArray& c = orbs->Get(k)->OccList;
    for (int a = 0; a < nAtoms; ++a) {
      const TAtom& atom = *FListOfAllAtoms->Get(a);
      if (simple) {
        perAtom[static_cast<size_t>(a)] = GetAtomContribution(atom, c, nullptr, 0);
      } else {
        const int m = std::min(static_cast<int>(c.size()), n);
        int first = 0, last = -1;
        long double sum = 0;
        if (FunctionRange(atom, m, first, last))
          for (int i = first; i <= last; ++i) sum += static_cast<long double>(sc[static_cast<size_t>(k) * n + i]) * c[i];
        perAtom[static_cast<size_t>(a)] = static_cast<double>(sum);
      }
    }
    for (int g = 0; g < nGroups; ++g) table->SetItem(k, g, groupSum(*Get(g)));
    table->SetItem(k, nGroups, groupSum(*rest));
    if (k % 10 == 0) SetProgress(static_cast<double>(k) / nOrb);
  }
  if (simple)
    FContrSimple = std::move(table);
  else
    FContrMull = std::move(table);
}

// ---- valences --------------------------------------------------------------------------------

double TGroupOfAtoms::GetValence(const TQMatrix* mayerMatrix) const {
  if (!mayerMatrix || !AllAtoms) return 0;
  const int n = mayerMatrix->Size();
  const int nAtoms = AllAtoms->Count();
  std::vector<bool> inGroup(static_cast<size_t>(nAtoms), false);
  for (int p : ValidPositions(*this)) inGroup[static_cast<size_t>(p)] = true;
  // Functions outside the group: those of every atom not in it.
  std::vector<int> outside;
  for (int a = 0; a < nAtoms; ++a) {
    int first = 0, last = -1;
    if (!inGroup[static_cast<size_t>(a)] && FunctionRange(*AllAtoms->Get(a), n, first, last))
      for (int j = first; j <= last; ++j) outside.push_back(j);
  }
  long double sum = 0;
  for (int p : ValidPositions(*this)) {
    int first = 0, last = -1;
    if (!FunctionRange(*AllAtoms->Get(p), n, first, last)) continue;
    for (int i = first; i <= last; ++i) {
      const double* row = mayerMatrix->RowData(i);
      for (int j : outside) sum += row[j];
    }
  }
  return static_cast<double>(sum);
}

double TGroupOfAtoms::GetFullValence(const TOneDList* fullValList, const TQMatrix* interAtomicDSDS) const {
  if (!fullValList || !interAtomicDSDS || !AllAtoms) return 0;
  const std::vector<int> pos = ValidPositions(*this);
  long double sum = 0;
  for (int p : pos) {
    int first = 0, last = -1;
    if (FunctionRange(*AllAtoms->Get(p), fullValList->Size(), first, last))
      for (int k = first; k <= last; ++k) sum += (*fullValList)[k];
  }
  const int na = interAtomicDSDS->Size();
  for (size_t i = 0; i < pos.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      const int a = pos[i], b = pos[j];
      if (a == b || a >= na || b >= na) continue;  // the same atom twice is no pair
      sum -= 2.0L * interAtomicDSDS->GetItem(a, b);
    }
  return static_cast<double>(sum);
}

// ---- checking a typed atom list ---------------------------------------------------------------

TRep CheckNewGroupOfAtoms(const std::string& text, const std::string& name, TColor color, int editedIndex,
                          const TListOfAtomsGroups* groups, TAtoms* allAtoms) {
  return CheckText(text, name, color, editedIndex, groups, allAtoms);
}

TRep TListOfAtomsGroups::AddNewGroupFromString(const std::string& s, const std::string& name, TColor color) {
  TRep rep = CheckText(s, name, color, -1, nullptr, FListOfAllAtoms);
  if (rep.GroupOfAtoms) Add(std::move(rep.GroupOfAtoms));
  return rep;
}

std::string GetRepHint(const TRep& rep, const TAtoms* allAtoms) {
  const TKindOfRep& k = rep.KindOfRep;
  const int minNum = allAtoms ? allAtoms->GetMinNumAtom() : -1;
  const int maxNum = allAtoms ? allAtoms->GetMaxNumOfAtom() : -1;
  const std::string range = IntToStr(minNum) + ".." + IntToStr(maxNum);
  auto shown = [](int position) { return std::to_string(static_cast<long long>(position) + 1); };
  if (k.Contains(kBadSynt)) return "Syntax error";
  if (k.Contains(kTooBigValue)) return "The value " + shown(rep.BigValue) + " is too big. It must be in " + range;
  if (k.Contains(kTooSmallValue)) return "The value " + shown(rep.SmallValue) + " is too small. It must be in " + range;
  if (k.Contains(kRepeatedVelue)) return "The value " + shown(rep.RepeatedValue) + " repeated more then one time";
  if (k.Contains(kNumbsWasInOtherGroup)) return "This group repeats following numbers:\r" + rep.NumbsWasInOtherGroup;
  return std::string();
}

// ---- bond rule -------------------------------------------------------------------------------

bool IsBondBetweenAtoms(const TAtom& atom1, const TAtom& atom2) {
  const double d = GetDistanceBetweenAtoms(atom1, atom2) * kBohrToAngstrom;
  return d <= GetAtomDataOfAtom(atom1).CovalentRadius + GetAtomDataOfAtom(atom2).CovalentRadius + 0.3;
}

}  // namespace zt
