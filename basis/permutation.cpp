/*
 * Builds index permutations between AO orders, in which entry i names the source position for
 * target position i, and applies them through resorters. TPermutaionList holds the entries and can
 * invert, print and shift them. GetPermutationToOrdering walks the shells and maps each code of
 * the target order to the shell's item. The two symmetry orders instead run a selection sort
 * through SelectionOrder, each with its own "before" test. TAOsResorter picks one of these by
 * ToAOsOrdering, and Resort applies it through Apply, so any -1 entry only surfaces there as
 * EListError.
 */
#include "basis/permutation.h"

#include <utility>

#include "chem/aocodes.h"
#include "chem/shells.h"
#include "core/format.h"

namespace zt {

TPermutaionList::TPermutaionList(const TSavingObjs& source, const TSavingObjs& target) {
  // Entries follow source order: for source (a, b, c) and target (c, a, b) the list becomes [1, 2,
  // 0].
  for (int i = 0; i < source.Count(); ++i) Add(target.IndexOf(source.Get(i)));
}

std::unique_ptr<TPermutaionList> TPermutaionList::GetInverted() const {
  const int n = Count();
  // Positions that no entry names keep -1; with P = [2, 0, 1] the loop sets r[2] = 0, r[0] = 1 and
  // r[1] = 2, giving [1, 2, 0].
  std::vector<int> r(static_cast<size_t>(n), -1);
  for (int i = 0; i < n; ++i) {
    const int p = Items()[i];
    // Entries outside 0..n-1, -1 included, are skipped; when two entries share a value, the later
    // index wins.
    if (p >= 0 && p < n) r[p] = i;
  }
  return std::make_unique<TPermutaionList>(std::move(r));
}

std::vector<std::string> TPermutaionList::Print(bool from1) const {
  std::vector<std::string> lines;
  // With from1, an entry 0 → 3 prints as 1 -> 4, and a -1 entry prints as 0.
  const int d = from1 ? 1 : 0;
  for (int i = 0; i < Count(); ++i) lines.push_back(Format("%-4d -> %-4d", {i + d, Items()[i] + d}));
  return lines;
}

void TPermutaionList::ShiftSource(int n) {
  // Every entry moves by n, -1 entries included.
  for (int& v : Items()) v += n;
}

void TPermutaionList::ShiftSourceAndRemoveIfLower0(int n) {
  std::vector<int> kept;
  // Only the test uses v + n; kept entries are stored unshifted.
  for (int v : Items())
    if (v + n >= 0) kept.push_back(v);
  Items() = std::move(kept);
}

std::unique_ptr<TPermutaionList> GetPermutationToOrdering(const TAOStructure& structure, int qcSoftware, bool spDel,
                                                          bool isCart) {
  auto p = std::make_unique<TPermutaionList>();
  // The shells are walked in the structure's order, and each shell appends one entry per code of
  // the target order.
  std::unique_ptr<TShells> shells = structure.GetAllShells();
  for (int s = 0; s < shells->Count(); ++s) {
    const TShell* shell = shells->Get(s);
    const int L = shell->L();
    // Shells with a negative L, and shells whose L has no code list for this ordering, add no
    // entries, so the result can be shorter than the structure's AO list.
    if (L < 0) continue;
    std::optional<std::vector<int>> codes = GetShellAOCodes(L, !isCart, qcSoftware, spDel);
    if (!codes) continue;
    for (int code : *codes) {
      // A code that the shell lacks adds -1, which Apply later rejects.
      const TAOItem* item = shell->GetBySymm(code);
      p->Add(item ? item->Num() : -1);
    }
  }
  return p;
}

int CompareSymmetryClassesForColumbus(int A, int B) {
  // Known classes rank 1 to 4. The unknown rank differs by side (-1 as A, -2 as B), so two unknown
  // classes compare as 1 and never as equal.
  auto rank = [](int c, int unknown) {
    switch (c) {
      case 1: return 1;  // A1
      case 4: return 2;  // A2
      case 2: return 3;  // B1
      case 3: return 4;  // B2
      default: return unknown;
    }
  };
  const int ra = rank(A, -1), rb = rank(B, -2);
  // Example: A = 2 (rank 3) and B = 4 (rank 2) give rb < ra and return 1; swapping them returns
  // -1.
  if (rb < ra) return 1;
  if (rb > ra) return -1;
  return 0;
}

namespace {

// The AOs of `aos` in selection-sort order: each place takes the first of the remaining AOs
// that no later one comes `before`, and is swapped with it.  The swaps are part of the order
// that equal keys end up in.
template <typename Before>
std::unique_ptr<TPermutaionList> SelectionOrder(const TAOs& aos, Before before) {
  std::vector<TAO*> w;
  for (int i = 0; i < aos.Count(); ++i) w.push_back(aos.Get(i));
  const int n = static_cast<int>(w.size());
  for (int i = 0; i < n; ++i) {
    // Only a strict "before" moves best, so among equal candidates the earliest remaining one is
    // taken.
    int best = i;
    for (int j = i + 1; j < n; ++j)
      if (before(*w[j], *w[best])) best = j;
    if (best != i) std::swap(w[i], w[best]);
  }
  auto p = std::make_unique<TPermutaionList>();
  // Each entry is the AO's original index, so the list gathers: result[i] = aos[P[i]].
  for (TAO* a : w) p->Add(aos.IndexOf(a));
  return p;
}

}  // namespace

std::unique_ptr<TPermutaionList> GetPermutationToColumbusOrder(const TAOs& aos) {
  return SelectionOrder(aos, [&aos](const TAO& a, const TAO& b) {
    // A result of -1 means a's class ranks ahead of b's; on equal classes, "lower" decides.
    const int c = CompareSymmetryClassesForColumbus(GetC2vSymmOfAO(a.Symmetry), GetC2vSymmOfAO(b.Symmetry));
    const int la = GetLOfAO(a.Symmetry), lb = GetLOfAO(b.Symmetry);
    const int qa = aos.GetMainQuantumNum(&a), qb = aos.GetMainQuantumNum(&b);
    // Within a class, smaller L comes first. At equal L, the smaller main quantum number comes
    // first, and the pure key only breaks ties of equal L and quantum number. Two p AOs with
    // quantum numbers 2 and 3 thus go 2 first, whatever their keys.
    const bool lower = la < lb || (la == lb && qa == qb && GetPureC2vSortKey(a.Symmetry) < GetPureC2vSortKey(b.Symmetry)) ||
                       (la == lb && qa < qb);
    return c == -1 || (c == 0 && lower);
  });
}

std::unique_ptr<TPermutaionList> GetPermutationToRASORBOrder(const TAOs& aos) {
  auto atomIndex = [](const TAO& a) {
    // The throw happens inside the comparison, so a single AO without an atom aborts the whole
    // ordering.
    if (!a.ParentAtom) throw EListError(-1);  // an AO without its atom cannot be placed
    return a.ParentAtom->GetNumberInParentList();
  };
  return SelectionOrder(aos, [&](const TAO& a, const TAO& b) {
    const int ca = GetC2vSymmOfAO(a.Symmetry), cb = GetC2vSymmOfAO(b.Symmetry);
    // The lower class code goes first. AOs on the same atom object fall through to the cartesian
    // key and then to their position, so no two distinct AOs tie.
    if (cb != ca) return cb > ca;
    if (a.ParentAtom != b.ParentAtom) return atomIndex(a) < atomIndex(b);
    const int ka = GetCartC2vSortKey(a.Symmetry), kb = GetCartC2vSortKey(b.Symmetry);
    return ka < kb || (ka == kb && aos.IndexOf(&a) < aos.IndexOf(&b));
  });
}

// ---- resorters ------------------------------------------------------------------------------------

std::string TAOsResorter::AsString() const {
  const std::string name = AOsOrderingToStr(ToAOsOrdering);
  // When both codes match, for example both 4, the name is wrapped as "Default (name)".
  return FromAOsOrdering == ToAOsOrdering ? "Default (" + name + ")" : name;
}

std::unique_ptr<TAOs> TAOsResorter::GetPermutedAOs(const TAOs& aos, const TPermutaionList& p) {
  auto r = std::make_unique<TAOs>(false);
  for (int v : p.Items()) r->Add(aos.Get(v));  // Get raises EListError for −1 and beyond
  return r;
}

std::unique_ptr<TPermutaionList> TAOsResorter::GetResortPermutation(const TAOs& currAOs, const TAOStructure& structure) const {
  if (ToAOsOrdering == kOrderColumbus) return GetPermutationToColumbusOrder(currAOs);
  // These three codes are passed on as the program order. Contaminants are always dropped (spDel
  // true), and the pure or cartesian choice follows currAOs.IsCart().
  if (ToAOsOrdering == kOrderGaussian || ToAOsOrdering == kOrderCFourMolden || ToAOsOrdering == kOrderDefault)
    return GetPermutationToOrdering(structure, ToAOsOrdering, true, currAOs.IsCart());
  // Any other code yields nullptr, which Resort takes as leaving the list unchanged.
  return nullptr;
}

TAOsResorters::TAOsResorters(int aosOrdering) : TTypedSavingList<TAOsResorter>(true) {
  if (aosOrdering == 0) return;  // the empty list that reading would fill
  // The first resorter maps the order onto itself; the other three target kOrderDefault,
  // kOrderGaussian and kOrderCFourMolden.
  Add(new TAOsResorter(aosOrdering, aosOrdering));
  Add(new TAOsResorter(aosOrdering, kOrderDefault));
  Add(new TAOsResorter(aosOrdering, kOrderGaussian));
  Add(new TAOsResorter(aosOrdering, kOrderCFourMolden));
}

}  // namespace zt
