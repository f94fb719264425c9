/*
 * Builds and queries a per-atom shell view over a TAtoms. The TAOStructure constructor makes one
 * TAOItem per AO and keeps it in itemStore_. The molecule-wide aoItems_ list and each atom's
 * TAtomAOsItem hold pointers to those items. Rebuild then cuts each atom's items into owned TShell
 * objects and TAngleShell groups. Most query results hold pointers to items or AOs without owning
 * them; GetCartAOs and GetPureAOs are the exception, collecting new owned AOs from GetShellAOs.
 * CopyAtomsWith combines these to produce atoms with regenerated AO lists and fresh occupation
 * ranges.
 */
#include "chem/aostructure.h"

#include <map>
#include <set>

#include "chem/aocodes.h"
#include "chem/puretocart.h"
#include "chem/shells.h"
#include "core/linereader.h"

namespace zt {

EAOListMismatch::EAOListMismatch(int orderingCode)
    : Exception("AO list does not match ordering code " + std::to_string(orderingCode)), code_(orderingCode) {}

// ---- TAOItem / TAOItems ------------------------------------------------------------------------

std::string TAOItem::SymmetryAsString() const { return SymmetryToStr(Symmetry()); }

TAOItem* TAOItems::Get(int i) const {
  if (i < 0 || i >= Count()) throw EListError(i);
  return items_[i];
}

int TAOItems::IndexOf(const TAOItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i] == item) return i;
  return -1;
}

std::unique_ptr<TAOs> TAOItems::GetAOs() const {
  auto aos = std::make_unique<TAOs>(false);
  for (auto* it : items_) aos->Add(it->ParentAO);
  return aos;
}

std::unique_ptr<TAOItems> TAOItems::GetItemsWithSymm(int symm) const {
  auto r = std::make_unique<TAOItems>();
  for (auto* it : items_)
    if (it->Symmetry() == symm) r->Add(it);
  return r;
}

namespace {
// Fast path: use Num when the item belongs to `full` and that slot still holds it. Otherwise fall
// back to a linear search, which gives -1 when the item is absent.
int IndexInFullList(const TAOItem* item, const TAOItems& full) {
  // Items of a structure know their position in its full list.
  if (item->ParentAOItems == &full && item->Num() >= 0 && item->Num() < full.Count() &&
      full.Items()[item->Num()] == item)
    return item->Num();
  return full.IndexOf(item);
}
}  // namespace

std::unique_ptr<TIntegerList> TAOItems::GetNumbersInFullList(const TAOItems& fullList) const {
  auto r = std::make_unique<TIntegerList>();
  for (auto* it : items_) r->Add(IndexInFullList(it, fullList));
  return r;
}

std::unique_ptr<TIntegerList> TAOItems::GetNumbersInFullListWithSymm(const TAOItems& fullList, int symm) const {
  auto r = std::make_unique<TIntegerList>();
  for (auto* it : items_)
    if (it->Symmetry() == symm) r->Add(IndexInFullList(it, fullList));
  return r;
}

bool TAOItems::IsNewBasisFunction(int I, int QCSoftware, int& CartOrSpher) const {
  if (I >= Count()) return true;
  int kind = 0;
  if (!IsShellFirstCode(QCSoftware, Get(I)->Symmetry(), kind)) return false;
  CartOrSpher = kind;
  return true;
}

// Num is the item's position in the calculation's AO order, so `list` must be indexed in that
// order and hold at least as many entries as the largest Num plus one.
double TAOItems::SumContribsInList(const TDoubleList& list) const {
  double s = 0;
  for (auto* it : items_) s += list.GetItems(it->Num());
  return s;
}

// ---- TShell / TShells --------------------------------------------------------------------------

int TShell::L() const { return Count() == 0 ? -1 : GetLOfAO(Get(0)->Symmetry()); }

std::string TShell::LAsStr() const { return LToStr(L()); }

TAOItem* TShell::GetBySymm(int symm) const {
  for (auto* it : items_.Items())
    if (it->Symmetry() == symm) return it;
  return nullptr;
}

std::unique_ptr<TAOs> TShell::GetListOfAOs() const { return items_.GetAOs(); }

int TShell::GetNumberInFullAOList() const { return Count() == 0 ? -1 : Get(0)->Num(); }

// True when any AO of the shell has a code in one of TAOs::IsCart's cartesian ranges.
bool TShell::IsCart() const { return GetListOfAOs()->IsCart(); }

std::unique_ptr<TAOs> TShell::GetAOs(int L, bool IsPure, int QCSoftware, bool SPDel) {
  return GetShellAOs(L, IsPure, QCSoftware, SPDel);
}

TShells::~TShells() { ClearAndFreeItems(); }

// The vector is emptied before any shell is deleted, so Count() is already 0 while they are freed.
// A non-owning list, such as GetAllShells' list, only forgets the pointers.
void TShells::ClearAndFreeItems() {
  std::vector<TShell*> items;
  items.swap(items_);
  if (owns_)
    for (auto* s : items) delete s;
}

TShell* TShells::Get(int i) const {
  if (i < 0 || i >= Count()) throw EListError(i);
  return items_[i];
}

std::unique_ptr<TAOs> TShells::GetCartAOs(int QCSoftware) const {
  auto r = std::make_unique<TAOs>(true);
  // Each shell yields a fresh owned list. Because r owns its items, AppendAndFree moves them into
  // r, and a nullptr list adds nothing.
  for (auto* s : items_) r->AppendAndFree(TShell::GetAOs(s->L(), false, QCSoftware, false));
  return r;
}

std::unique_ptr<TAOs> TShells::GetPureAOs(int QCSoftware, bool SPDel) const {
  auto r = std::make_unique<TAOs>(true);
  for (auto* s : items_) r->AppendAndFree(TShell::GetAOs(s->L(), true, QCSoftware, SPDel));
  return r;
}

// Example: shells of L 0, 1 and 2 give 1+3+6 = 10 cartesian functions and 1+3+5 = 9 pure ones.
int TShells::GetCartesianSize() const {
  int n = 0;
  for (auto* s : items_)
    if (s->L() >= 0) n += GetCartShellSize(s->L());
  return n;
}

int TShells::GetPureSize() const {
  int n = 0;
  for (auto* s : items_)
    if (s->L() >= 0) n += GetPureShellSize(s->L());
  return n;
}

int TShells::GetPureNumberWithC2VSymm(int index) const {
  int n = 0;
  for (auto* s : items_) n += zt::GetPureNumberWithC2VSymm(s->L(), index);
  return n;
}

// ---- angle shells ------------------------------------------------------------------------------

std::string TAngleShell::LAsStr() const { return LToStr(L); }

namespace {
// Keeps the AO of the first item of each code, in order. Example: codes 1, 2, 1, 3 give the AOs of
// items 0, 1 and 3. All code-0 items share one entry, whatever their CustomName.
std::unique_ptr<TAOs> FirstOfEachCode(const TAOItems& items, bool onlyL, int L) {
  auto r = std::make_unique<TAOs>(false);
  std::set<int> seen;
  for (auto* it : items.Items()) {
    const int c = it->Symmetry();
    if (onlyL && GetLOfAO(c) != L) continue;
    if (seen.insert(c).second) r->Add(it->ParentAO);
  }
  return r;
}
}  // namespace

std::unique_ptr<TAOs> TAngleShell::GetAOsWithDiffSymsWithL(int AL) const { return FirstOfEachCode(items_, true, AL); }

// An empty angle shell counts as pure.
bool TAngleShell::IsPure() const {
  for (auto* it : items_.Items())
    if (IsIntInArray({10, 11, 12, 13, 30, 120, 177, 235, 344}, it->Symmetry())) return false;
  return true;
}

TAngleShell* TAngleShells::Get(int i) const {
  if (i < 0 || i >= Count()) throw EListError(i);
  return items_[i].get();
}

// A new angle shell is created the first time an L is seen, which keeps angle shells in order of
// first appearance.
void TAngleShells::AddAOItem(TAOItem* item) {
  const int L = GetLOfAO(item->Symmetry());
  TAngleShell* s = GetWithL(L);
  if (!s) {
    items_.push_back(std::make_unique<TAngleShell>(L));
    s = items_.back().get();
  }
  s->Add(item);
}

TAngleShell* TAngleShells::GetWithL(int L) const {
  for (const auto& s : items_)
    if (s->L == L) return s.get();
  return nullptr;
}

// ---- TAtomAOsItem ------------------------------------------------------------------------------

void TAtomAOsItem::Rebuild() {
  // Rebuild can run again: it frees the old owned shells and replaces the angle shells before
  // recomputing both from items_.
  Shells.ClearAndFreeItems();
  AngleShells = TAngleShells();
  for (auto* it : items_.Items()) AngleShells.AddAOItem(it);

  // Last shell started. Items met before the first shell start find it null and join no shell.
  TShell* current = nullptr;
  int p = 0;
  const int count = items_.Count();
  while (p < count) {
    int kind = 0;
    if (items_.IsNewBasisFunction(p, FQCSoftware, kind)) {
      // The shell takes n items in one step, with n fixed by the start item's L and kind.
      const int n = GetShellSizeByKind(GetLOfAO(items_.Get(p)->Symmetry()), kind);
      // The start promised more items than the atom has left.
      if (p + n > count) throw EAOListMismatch(FQCSoftware);
      auto shell = std::make_unique<TShell>();
      for (int k = 0; k < n; ++k) shell->Add(items_.Get(p + k));
      current = shell.get();
      Shells.Add(std::move(shell));
      p += n;
    } else {
      if (current) current->Add(items_.Get(p));
      ++p;
    }
  }
}

// Counts matching items up to and including `item`. Example: codes s, s, p, s; the item at index 3
// gives k = 3. Code-0 AOs match by CustomName instead of code.
int TAtomAOsItem::GetMainQuantumNum(const TAOItem* item) const {
  if (!item) return 0;
  int k = 0;
  for (auto* it : items_.Items()) {
    const TAO* a = it->ParentAO;
    if (a->Symmetry != 0 ? a->Symmetry == item->Symmetry() : a->CustomName == item->ParentAO->CustomName) ++k;
    if (it == item) return k;
  }
  return 0;
}

int TAtomAOsItem::GetMainQuantumNum(const TShell& shell) const {
  return shell.Count() == 0 ? 0 : GetMainQuantumNum(shell.Get(0));
}

std::unique_ptr<TAOs> TAtomAOsItem::GetAOsWithDiffSyms() const { return FirstOfEachCode(items_, false, 0); }

std::unique_ptr<TAOs> TAtomAOsItem::GetAOsWithDiffSymsWithL(int AL) const { return FirstOfEachCode(items_, true, AL); }

// ---- TAOStructure ------------------------------------------------------------------------------

TAOStructure::TAOStructure(TAtoms& AParentAtoms, int QCSoftware) : parentAtoms_(&AParentAtoms), qcSoftware_(QCSoftware) {
  for (int i = 0; i < AParentAtoms.Count(); ++i) {
    TAtom* atom = AParentAtoms.Get(i);
    auto atomAOs = std::make_unique<TAtomAOsItem>(atom, QCSoftware);
    for (int k = 0; k < atom->AOs.Count(); ++k) {
      // Num is taken as aoItems_.Count() just before the Add, so it equals the item's index in
      // aoItems_. IndexInFullList relies on this. itemStore_ owns the item; both lists only point
      // to it.
      itemStore_.push_back(std::make_unique<TAOItem>(atom->AOs.Get(k), &aoItems_, aoItems_.Count()));
      aoItems_.Add(itemStore_.back().get());
      atomAOs->Add(itemStore_.back().get());
    }
    // May raise EAOListMismatch, which aborts the whole construction.
    atomAOs->Rebuild();
    atomAOs_.push_back(std::move(atomAOs));
  }
}

TAtomAOsItem* TAOStructure::GetAtomAOs(int i) const {
  if (i < 0 || i >= AtomCount()) throw EListError(i);
  return atomAOs_[i].get();
}

// The shells stay owned by their atoms, so this list is only valid while the structure lives.
std::unique_ptr<TShells> TAOStructure::GetAllShells() const {
  auto r = std::make_unique<TShells>(false);
  for (const auto& a : atomAOs_)
    for (int i = 0; i < a->Shells.Count(); ++i) r->Add(a->Shells.Get(i));
  return r;
}

// Counters restart for each atom. Codes s, s, px give "1s", "2s", "1px". Code-0 AOs are counted
// separately per CustomName.
std::vector<std::string> TAOStructure::GetAOsNames() const {
  std::vector<std::string> lines;
  for (const auto& a : atomAOs_) {
    // one pass per atom: running counts per code (code 0: per label)
    std::map<int, int> byCode;
    std::map<std::string, int> byLabel;
    for (auto* it : a->Items().Items()) {
      const TAO* ao = it->ParentAO;
      const int k = ao->Symmetry != 0 ? ++byCode[ao->Symmetry] : ++byLabel[ao->CustomName];
      std::string name = SymmetryToStr(ao->Symmetry);
      if (name == "none") name = ao->CustomName;
      lines.push_back(std::to_string(k) + name);
    }
  }
  return lines;
}

// Linear search over all atoms. The result is -1 when no item refers to `ao`, whereas the per-atom
// GetMainQuantumNum returns 0.
int TAOStructure::GetMainQuantumNumber(const TAO* ao) const {
  for (const auto& a : atomAOs_)
    for (auto* it : a->Items().Items())
      if (it->ParentAO == ao) return a->GetMainQuantumNum(it);
  return -1;
}

std::unique_ptr<TAtoms> TAOStructure::CopyAtomsWith(bool pure, int QCSoftware, bool SPDel) const {
  // The deep copy's atoms are repointed to the copy, so the original atoms are left untouched.
  auto copy = FullCopy(*parentAtoms_);
  copy->SetSelfAsParentToAtoms();
  int pos = 0;
  // Bounded by both counts in case the atoms changed after the structure was built.
  for (int i = 0; i < copy->Count() && i < AtomCount(); ++i) {
    TAtom* atom = copy->Get(i);
    const TShells& shells = atomAOs_[i]->Shells;
    // ReplaceAOs frees the copy's duplicated AOs before taking the newly generated list.
    atom->ReplaceAOs(pure ? shells.GetPureAOs(QCSoftware, SPDel) : shells.GetCartAOs(QCSoftware));
    // Ranges are consecutive. An atom given 5 AOs gets 0..4 and the next atom starts at 5. An atom
    // with none gets Last = First - 1, which SumContribsInListFromAtoms' loop skips.
    atom->FirstPosInOccLst = pos;
    atom->LastPosInOccLst = pos + atom->AOs.Count() - 1;
    pos += atom->AOs.Count();
  }
  return copy;
}

std::unique_ptr<TAtoms> TAOStructure::GetCartAtoms(int QCSoftware) const { return CopyAtomsWith(false, QCSoftware, false); }

std::unique_ptr<TAtoms> TAOStructure::GetPureAtoms(int QCSoftware, bool SPDel) const {
  return CopyAtomsWith(true, QCSoftware, SPDel);
}

bool TAOStructure::IsCart() const { return aoItems_.GetAOs()->IsCart(); }

// Uses the atoms' stored ranges rather than items, so it fits atoms from GetCartAtoms or
// GetPureAtoms.
double TAOStructure::SumContribsInListFromAtoms(const TDoubleList& list, const TAtoms& atoms) {
  double s = 0;
  for (int i = 0; i < atoms.Count(); ++i) {
    const TAtom* a = atoms.Get(i);
    for (int k = a->FirstPosInOccLst; k <= a->LastPosInOccLst; ++k) s += list.GetItems(k);
  }
  return s;
}

// Each atom gets three blank lines, its name, then its shells' codes indented 10 spaces, then its
// angle shells' codes indented 15 spaces.
std::vector<std::string> TAOStructure::PrintLines() const {
  std::vector<std::string> lines;
  for (const auto& a : atomAOs_) {
    lines.insert(lines.end(), {"", "", ""});
    lines.push_back(a->ParentAtom->Name + ":");
    for (int i = 0; i < a->Shells.Count(); ++i) {
      lines.push_back("    Shell #" + std::to_string(i + 1) + ":");
      for (auto* it : a->Shells.Get(i)->Items().Items()) lines.push_back(std::string(10, ' ') + it->SymmetryAsString());
    }
    lines.push_back("");
    for (int i = 0; i < a->AngleShells.Count(); ++i) {
      const TAngleShell* s = a->AngleShells.Get(i);
      lines.push_back("    AlgleShell #" + std::to_string(i + 1) + ", L = " + std::to_string(s->L));
      for (auto* it : s->Items().Items()) lines.push_back(std::string(15, ' ') + it->SymmetryAsString());
    }
  }
  return lines;
}

void TAOStructure::Print(const std::string& fileName) const {
  WriteTextFileLines(fileName, PrintLines());
}

}  // namespace zt
