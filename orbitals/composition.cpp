/*
 * Turns one orbital into named rows. A per-AO value list, either the contributions that
 * GetAOsContributionList gives with the calculation's overlap or the orbital's own entries, is
 * read through the AO structure of the atoms. Each value is either kept per AO or summed over a
 * shell, an angle shell, an atom or a fragment group, and each result becomes one row. The orbital
 * overload of GetRealPlusNameList computes the list and, when no structure is passed, builds one
 * from the atom list and the AO ordering, then calls the list overload. SortedAORows makes one row
 * per coefficient index of the chosen orbital, drops the rows the filter rejects and sorts the
 * rest.
 */
#include "orbitals/composition.h"

#include <vector>

#include "chem/aocodes.h"
#include "core/format.h"
#include "core/textutil.h"

namespace zt {

namespace {

// Characters of a UTF-8 text (group names may hold any letter).
int CharCount(const std::string& s) {
  // Counts only bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character counts
  // once whatever its length; "é" is two bytes and counts 1.
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Blanks appended up to `width` characters; a longer text is not cut.
std::string Pad(const std::string& s, int width) {
  const int n = CharCount(s);
  // For example, Pad("12", 3) gives "12 ", while Pad("1234", 3) returns "1234" unchanged.
  return n < width ? s + std::string(static_cast<size_t>(width - n), ' ') : s;
}

// Entry i of the contribution list; a list shorter than the AO structure (an orbital with fewer
// coefficients than AOs) contributes nothing past its end instead of failing.
double Entry(const TRealList& list, int i) { return i >= 0 && i < list.Count() ? list.Items()[static_cast<size_t>(i)] : 0.0; }

double SumItems(const TRealList& list, const TAOItems& items) {
  // Each item's Num() is its index in the contribution list. The sum runs in long double to limit
  // rounding over many AOs before it is narrowed back to double.
  long double s = 0;
  for (const TAOItem* it : items.Items()) s += Entry(list, it->Num());
  return static_cast<double>(s);
}

// The name of an AO in rows: its canonical name, or its label when the code has none.
std::string AOName(const TAOItem& item) {
  const std::string canonical = SymmetryToStr(item.Symmetry());
  // When SymmetryToStr gives "none", the label falls back to the parent AO's CustomName.
  return canonical == "none" ? item.ParentAO->CustomName : canonical;
}

// The shell letter as rows show it ("p").
std::string ShellLetter(const std::string& lAsStr) { return LowerCase(lAsStr); }

void AddRow(TRealPlusNameList& rows, std::string name, std::string cut1, std::string cut2, double value) {
  rows.Add(std::make_unique<TRealPlusNameItem>(std::move(name), std::move(cut1), std::move(cut2), value));
}

// Sum over the AOs of the structure's atoms at the group's positions.
double GroupSum(const TRealList& list, const TAOStructure& structure, const TIntegerList& positions) {
  long double s = 0;
  // Positions outside 0..AtomCount()-1 are skipped, so a group that names an atom the structure
  // lacks adds nothing for it instead of failing.
  for (int p : positions.Items())
    if (p >= 0 && p < structure.AtomCount()) s += SumItems(list, structure.GetAtomAOs(p)->Items());
  return static_cast<double>(s);
}

}  // namespace

std::string CompositionSuffix(bool inclComp, int comp) {
  if (!inclComp) return std::string();
  // Odd values and values above 6 give no suffix, the same as calling without inclComp.
  switch (comp) {
    case 0: return "_a";
    case 2: return "_b";
    case 4: return "_Sa";
    case 6: return "_Sb";
    default: return std::string();
  }
}

// Each row carries the display name, two cut strings (the AO or shell part, then the atom label
// AN, or the group name for fragments) and the value.
std::unique_ptr<TRealPlusNameList> TMoUnit::GetRealPlusNameList(const TRealList& list, const TAOStructure& structure,
                                                                TListOfAtomsGroups* atomsGroups, int contributionType,
                                                                int groupBy, int nameType, bool inclComp, int comp) {
  auto rows = std::make_unique<TRealPlusNameList>();
  const std::string S = CompositionSuffix(inclComp, comp);
  const bool layout0 = nameType == 0;
  if (contributionType == 2) groupBy = kGroupByAO;  // coefficients are never summed

  // A groupBy outside 0..4 matches neither branch and returns an empty list.
  if (groupBy >= kGroupByAO && groupBy <= kGroupByAtom) {
    for (int a = 0; a < structure.AtomCount(); ++a) {
      const TAtomAOsItem& at = *structure.GetAtomAOs(a);
      const std::string A = PadRight(at.ParentAtom->Name, 2);
      const std::string N = IntToStr(at.ParentAtom->Number);
      const std::string AN = A + N;
      switch (groupBy) {
        case kGroupByAO:
          for (const TAOItem* it : at.Items().Items()) {
            const std::string n = IntToStr(at.GetMainQuantumNum(it));
            const std::string ao = AOName(*it) + S;
            // Layout 1 traced for carbon atom 1, AO number 2, "px", no suffix: "C " + " " + "1  "
            // + " " + "2   " + "px     ", so every field starts at a fixed column.
            AddRow(*rows, layout0 ? AN + "-" + n + ao : A + " " + Pad(N, 3) + " " + Pad(n, 4) + Pad(ao, 7), n + ao, AN,
                   Entry(list, it->Num()));
          }
          break;
        case kGroupByShell:
          for (int k = 0; k < at.Shells.Count(); ++k) {
            const TShell& sh = *at.Shells.Get(k);
            const std::string n = IntToStr(at.GetMainQuantumNum(sh));
            const std::string L = ShellLetter(sh.LAsStr());
            // The second field holds the letter before the number ("p2"), the reverse of the
            // label's "-p" + n order in layout 0.
            AddRow(*rows, layout0 ? AN + "-" + L + S + n : A + " " + Pad(N, 3) + " " + Pad(n, 4) + Pad(L + S, 7), L + n,
                   AN, SumItems(list, sh.Items()));
          }
          break;
        case kGroupByAngleShell:
          for (int k = 0; k < at.AngleShells.Count(); ++k) {
            const TAngleShell& sh = *at.AngleShells.Get(k);
            const std::string L = ShellLetter(sh.LAsStr());
            AddRow(*rows, layout0 ? AN + "-" + L + S : A + " " + Pad(N, 3) + " " + "    " + Pad(L + S, 7), L, AN,
                   SumItems(list, sh.Items()));
          }
          break;
        default:  // atom
          // Atom rows leave the first cut empty, because there is no sub-part of the atom to name.
          AddRow(*rows, layout0 ? A + S + N : A + S + " " + Pad(N, 3), std::string(), AN, SumItems(list, at.Items()));
          break;
      }
    }
  } else if (groupBy == kGroupByFragment) {
    auto addGroup = [&](const TGroupOfAtoms& g) {
      const std::string name = Trim(g.Name);
      AddRow(*rows, layout0 ? name + S : Pad(name, 10) + S, std::string(), name,
             GroupSum(list, structure, g.AtomNumbersList));
    };
    if (atomsGroups) {
      for (int g = 0; g < atomsGroups->Count(); ++g) addGroup(*atomsGroups->Get(g));
      // The rest group is added after the named groups, and only when some atom is left in it.
      const TGroupOfAtoms* rest = atomsGroups->GetRestGroupOfAtoms();
      if (rest->Atoms.Count() > 0) addGroup(*rest);
    } else if (structure.AtomCount() > 0) {
      // No group list: every atom is in the rest group.
      TIntegerList all;
      for (int a = 0; a < structure.AtomCount(); ++a) all.Add(a);
      // The temporary group holds the indices 0..AtomCount()-1 and lives only for this call.
      TGroupOfAtoms rest(structure.ParentAtoms(), all);
      rest.Name = kRestGroupName;
      addGroup(rest);
    }
  }
  return rows;
}

std::unique_ptr<TRealPlusNameList> TMoUnit::GetRealPlusNameList(const TCustomOrbital* aMO, int contributionType,
                                                                int groupBy, int nameType,
                                                                std::unique_ptr<TAOStructure> aoStructure) {
  // There is no overlap or contribution work when no orbital is given. Without atoms, no structure
  // can be built, so an empty list is returned.
  if (!aMO) return std::make_unique<TRealPlusNameList>();
  const std::unique_ptr<TRealList> list = aMO->GetAOsContributionList(OverlapMatrix(), contributionType);
  if (!aoStructure) {
    if (!LstOfAtoms()) return std::make_unique<TRealPlusNameList>();
    aoStructure = std::make_unique<TAOStructure>(*LstOfAtoms(), GetAOsOrdering());
  }
  // There is no component suffix on this path (inclComp false).
  return GetRealPlusNameList(*list, *aoStructure, AtomsGroups(), contributionType, groupBy, nameType, false, 0);
}

namespace {

std::unique_ptr<TListOfAONamesAndContributions> SortedAORows(TMoUnit& unit, int n, const TAOFilter* filter,
                                                             const TRealList* values) {
  auto rows = std::make_unique<TListOfAONamesAndContributions>();
  const TCustomOrbitals* orbs = unit.MoList() ? unit.MoList()->ActiveOrbitals() : nullptr;
  const TAtoms* atoms = unit.LstOfAtoms();
  // An orbital index outside the active list, or a missing orbital list or atom list, gives an
  // empty row list.
  if (!orbs || !atoms || n < 0 || n >= orbs->Count()) return rows;
  const TCustomOrbital& mo = *orbs->Get(n);
  for (int i = 0; i < mo.Size(); ++i) {
    // Without a value list, row i takes the orbital's own OccList entry i; with one, Entry gives 0
    // past its end.
    const double v = values ? Entry(*values, i) : mo.OccList[static_cast<size_t>(i)];
    auto row = std::make_unique<TAONamesAndContributions>(atoms->GetAOName(i), atoms->GetAO(i), atoms->GetAtom(i), v);
    if (filter && !filter->FilterExec(*row)) continue;  // the rejected row is freed here
    rows->Add(std::move(row));
  }
  rows->SortFHTL();
  return rows;
}

}  // namespace

std::unique_ptr<TListOfAONamesAndContributions> TMoUnit::GetSortedListOfAONamesAndContributions(
    int n, int /*contributionType*/, const TAOFilter* aoFilter) {
  return SortedAORows(*this, n, aoFilter, nullptr);
}

std::unique_ptr<TListOfAONamesAndContributions> TMoUnit::GetSortedListOfAONamesAndContributions2(
    int n, int contributionType, const TAOFilter* aoFilter) {
  const TCustomOrbitals* orbs = MoList() ? MoList()->ActiveOrbitals() : nullptr;
  if (!orbs || n < 0 || n >= orbs->Count()) return std::make_unique<TListOfAONamesAndContributions>();
  // This variant feeds computed contributions, so the rows are sorted by contribution rather than
  // by raw entry.
  const std::unique_ptr<TRealList> values = orbs->Get(n)->GetAOsContributionList(OverlapMatrix(), contributionType);
  return SortedAORows(*this, n, aoFilter, values.get());
}

}  // namespace zt
