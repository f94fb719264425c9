// Permutations of per-AO lists between program orders.
//
// Orbital coefficients, density-matrix rows and AO lists keep the AO order of the program they
// came from.  A permutation is built once and applied to any per-AO list by gathering:
// result[i] = source[P[i]]; an entry −1 marks a target position that the source lacks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chem/aostructure.h"
#include "chem/atoms.h"
#include "core/errors.h"
#include "core/numlists.h"
#include "core/saving.h"

namespace zt {

class TPermutaionList : public TIntegerList {
 public:
  TPermutaionList() = default;
  explicit TPermutaionList(std::vector<int> v) : TIntegerList(std::move(v)) {}
  // Entry i is the index in `target` of item i of `source` (−1 when absent): applied to a list
  // in the target's order it gives the source's order.
  TPermutaionList(const TSavingObjs& source, const TSavingObjs& target);

  // result[P[i]] = i (positions that no valid entry reaches stay −1).
  std::unique_ptr<TPermutaionList> GetInverted() const;
  // One line per entry: "%-4d -> %-4d" of (i, P[i]), or of (i+1, P[i]+1) when from1.
  std::vector<std::string> Print(bool from1) const;
  void ShiftSource(int n);
  // Removes every entry whose value + n is negative; the remaining entries keep their values.
  void ShiftSourceAndRemoveIfLower0(int n);

  // Gathers: result[i] = source[P[i]].  An entry −1 or beyond the source raises EListError.
  template <class T>
  std::vector<T> Apply(const std::vector<T>& source) const {
    std::vector<T> r;
    r.reserve(Items().size());
    for (int p : Items()) {
      if (p < 0 || p >= static_cast<int>(source.size())) throw EListError(p);
      r.push_back(source[p]);
    }
    return r;
  }
};

// The permutation that gathers a per-AO list in the structure's AO order into the order of
// ordering code `qcSoftware`: for each shell (atom by atom), the codes of its list
// (pure unless isCart, without contaminants when spDel) mapped to the shell's first item with
// that code, −1 when the shell has none.  Shells without a list contribute nothing.
std::unique_ptr<TPermutaionList> GetPermutationToOrdering(const TAOStructure& structure, int qcSoftware, bool spDel,
                                                          bool isCart);
// Into the Columbus symmetry order: class A1, A2, B1, B2 (unknown classes first), within a class
// by L, main quantum number and the pure sort key.
std::unique_ptr<TPermutaionList> GetPermutationToColumbusOrder(const TAOs& aos);
// Into the RASORB order: class −1, 1, 2, 3, 4; atom by atom; cartesian sort key; position.
// Every AO must have its ParentAtom, and the atoms their ParentAtoms.
std::unique_ptr<TPermutaionList> GetPermutationToRASORBOrder(const TAOs& aos);
// 1 when B ranks below A in the class order A1, A2, B1, B2, 0 when alike, −1 when above; an
// unknown class ranks −1 as A and −2 as B (below every known class).
int CompareSymmetryClassesForColumbus(int A, int B);

// Reorders per-AO lists from one program's order into another's.  Never stored.
class TAOsResorter : public TSavingObj {
 public:
  TAOsResorter() = default;
  TAOsResorter(int fromAOsOrdering, int toAOsOrdering) : FromAOsOrdering(fromAOsOrdering), ToAOsOrdering(toAOsOrdering) {}
  ZT_SAVING_CLASS(TAOsResorter)

  int FromAOsOrdering = 0;
  int ToAOsOrdering = 0;

  // AOsOrderingToStr(ToAOsOrdering); "Default (" + name + ")" when both codes are equal.
  std::string AsString() const;
  // A new list (shared AOs) whose item i is aos[P[i]]; EListError for −1 or out-of-range entries.
  static std::unique_ptr<TAOs> GetPermutedAOs(const TAOs& aos, const TPermutaionList& p);
  // The permutation Resort applies, or nullptr when it leaves lists unchanged (ToAOsOrdering
  // other than 5, 2, 4 and 100).
  std::unique_ptr<TPermutaionList> GetResortPermutation(const TAOs& currAOs, const TAOStructure& structure) const;
  // Reorders `lst`, per-AO entries in the order of currAOs, in place; contaminant rows are
  // dropped for the orders 2, 4 and 100.  EListError when the permutation needs a missing entry.
  template <class T>
  void Resort(std::vector<T>& lst, const TAOs& currAOs, const TAOStructure& structure) const {
    std::unique_ptr<TPermutaionList> p = GetResortPermutation(currAOs, structure);
    if (p) lst = p->Apply(lst);
  }
};

class TAOsResorters : public TTypedSavingList<TAOsResorter> {
 public:
  // Four resorters: aosOrdering to aosOrdering, to 100, to 2, to 4.
  explicit TAOsResorters(int aosOrdering = 0);
  ZT_SAVING_CLASS(TAOsResorters)
  std::unique_ptr<TSavingObj> CreateChild() const override { return std::make_unique<TAOsResorter>(); }
};

}  // namespace zt
