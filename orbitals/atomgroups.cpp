/*
 * Keeps named, coloured groups of atoms, and bonds between two such groups, all referring to atoms
 * by their 0-based positions in one shared atom list. A group stores the positions, which are what
 * is saved, and rebuilds its atom pointers from them whenever the atom list is set or positions
 * are read. SetListOfAllAtoms on a list passes a new atom list down to every member. The group
 * list also makes a rest group of the atoms that belong to no group. A bond counts as an ordinary
 * one when each of its fragments holds exactly one atom.
 */
#include "orbitals/atomgroups.h"

#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "core/textutil.h"

namespace zt {

namespace {
// Characters of a UTF-8 text (continuation bytes are not counted).
int CharCount(const std::string& s) {
  // Bytes of the form 10xxxxxx continue a character and are skipped, so "Å1" is three bytes but
  // two characters.
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

// ---- TGroupOfAtoms ----------------------------------------------------------------------------

TGroupOfAtoms::TGroupOfAtoms() {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
}

TGroupOfAtoms::TGroupOfAtoms(TAtoms* allAtoms) : TGroupOfAtoms() { AllAtoms = allAtoms; }

TGroupOfAtoms::TGroupOfAtoms(TAtoms* allAtoms, const TIntegerList& atomNumLst) : TGroupOfAtoms(allAtoms) {
  // The positions are copied, then every one that lies inside the atom list gets its atom pointer.
  AtomNumbersList = TIntegerList(atomNumLst.Items());
  AddAtomsAtPositions(0);
}

TGroupOfAtoms::TGroupOfAtoms(TAtoms* allAtoms, TAtom* atom) : TGroupOfAtoms(allAtoms) {
  const int pos = allAtoms ? allAtoms->IndexOf(atom) : -1;
  // An atom that is not in the list, or a missing list, raises an error instead of making a group
  // at position -1.
  if (pos < 0) throw EListError(pos);
  AtomNumbersList.Add(pos);
  AddAtomsAtPositions(0);
  Color = kOneAtomGroupColor;
  // The name uses the 1-based position, so atom "C" at position 2 becomes "C3".
  Name = atom->Name + IntToStr(pos + 1);
  AtomsNumbersAsString = AtomNumbersList.GetStringWithOptNums();
}

void TGroupOfAtoms::AddAtomsAtPositions(int fromIndex) {
  // Without an atom list the positions are kept but no atoms are added; ReSetListOfAllAtoms fills
  // them in later.
  if (!AllAtoms) return;
  // Only positions from fromIndex on are added, so Atoms must already hold the earlier ones.
  // Callers that pass 0 either clear Atoms first or start with it empty.
  for (int i = fromIndex; i < AtomNumbersList.Count(); ++i) {
    const int p = AtomNumbersList.Get(i);
    // A position that this atom list does not have (a damaged document, a list of fewer atoms)
    // refers to no atom instead of reading outside the list.
    if (p >= 0 && p < AllAtoms->Count()) Atoms.Add(AllAtoms->Get(p));
  }
}

std::unique_ptr<TGroupOfAtoms> TGroupOfAtoms::GetCopy() const {
  // The copy rebuilds its atom pointers from the positions in its constructor rather than taking
  // this group's pointers.
  auto g = std::make_unique<TGroupOfAtoms>(AllAtoms, AtomNumbersList);
  g->Name = Name;
  g->Color = Color;
  g->AtomsNumbersAsString = AtomsNumbersAsString;
  return g;
}

void TGroupOfAtoms::ReSetListOfAllAtoms(TAtoms* lstOfAllAtoms) {
  // Clearing first stops pointers into the old list from staying beside the new ones.
  Atoms.Clear();
  AllAtoms = lstOfAllAtoms;
  AddAtomsAtPositions(0);
}

void TGroupOfAtoms::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(Name);
  sw.WriteCol(Color);
  // The record layout is: name, colour, number text, a 32-bit count, then that many 32-bit
  // positions. ReadParams reads them in the same order.
  sw.Write(AtomsNumbersAsString);
  sw.Write(static_cast<int32_t>(AtomNumbersList.Count()));
  for (int v : AtomNumbersList.Items()) sw.Write(static_cast<int32_t>(v));
}

void TGroupOfAtoms::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  sw.Read(Name);
  sw.ReadCol(Color);
  sw.Read(AtomsNumbersAsString);
  int32_t n = 0;
  if (sw.ReadRaw(&n, 4) != 4) throw EReadError();
  // Reading appends to the positions already held, so only those from `first` on still need atoms.
  const int first = AtomNumbersList.Count();
  try {
    // The count is not trusted: every position must be in the stream (no allocation by n).
    for (int32_t i = 0; i < n; ++i) {
      int32_t v = 0;
      if (sw.ReadRaw(&v, 4) != 4) throw EReadError();
      AtomNumbersList.Add(v);
    }
  } catch (...) {
    AddAtomsAtPositions(first);  // what was read keeps its atoms
    throw;
  }
  AddAtomsAtPositions(first);
}

// ---- TListOfAtomsGroups -----------------------------------------------------------------------

TListOfAtomsGroups::TListOfAtomsGroups(TAtoms* atLst) : TTypedSavingList<TGroupOfAtoms>(true), FListOfAllAtoms(atLst) {
  FVersion = 1.4;
  FMinCompatableVersion = 1.4;
  // The rest group starts empty; GetRestGroupOfAtoms fills it.
  FRestGroupOfAtoms = std::make_unique<TGroupOfAtoms>(atLst);
  FRestGroupOfAtoms->Name = kRestGroupName;
  FRestGroupOfAtoms->Color = kRestGroupColor;
}

TListOfAtomsGroups::~TListOfAtomsGroups() = default;

std::unique_ptr<TSavingObj> TListOfAtomsGroups::CreateChild() const {
  return std::make_unique<TGroupOfAtoms>(FListOfAllAtoms);
}

void TListOfAtomsGroups::SetListOfAllAtoms(TAtoms* atoms) {
  FListOfAllAtoms = atoms;
  for (int i = 0; i < Count(); ++i) Get(i)->ReSetListOfAllAtoms(atoms);
  FRestGroupOfAtoms->ReSetListOfAllAtoms(atoms);
}

std::unique_ptr<TListOfAtomsGroups> TListOfAtomsGroups::GetCopy() const {
  auto l = std::make_unique<TListOfAtomsGroups>(FListOfAllAtoms);
  for (int i = 0; i < Count(); ++i) l->Add(Get(i)->GetCopy());
  return l;
}

int TListOfAtomsGroups::GetMaxLengthOfName() const {
  int m = 0;
  // Names are measured in characters, not bytes, so a width taken from this lines up UTF-8 names.
  for (int i = 0; i < Count(); ++i) m = std::max(m, CharCount(Get(i)->Name));
  return m;
}

TGroupOfAtoms* TListOfAtomsGroups::GetRestGroupOfAtoms() {
  const int n = FListOfAllAtoms ? FListOfAllAtoms->Count() : 0;
  std::vector<bool> taken(static_cast<size_t>(n), false);
  // Positions outside the atom list mark nothing. For example, five atoms with groups {0, 1} and
  // {3} leave the rest {2, 4}.
  for (int i = 0; i < Count(); ++i)
    for (int p : Get(i)->AtomNumbersList.Items())
      if (p >= 0 && p < n) taken[static_cast<size_t>(p)] = true;
  TIntegerList rest;
  for (int p = 0; p < n; ++p)
    if (!taken[static_cast<size_t>(p)]) rest.Add(p);
  auto g = std::make_unique<TGroupOfAtoms>(FListOfAllAtoms, rest);
  g->Name = kRestGroupName;
  g->Color = kRestGroupColor;
  // Each call replaces the held rest group, so a pointer returned by an earlier call no longer
  // points to a live group.
  FRestGroupOfAtoms = std::move(g);
  return FRestGroupOfAtoms.get();
}

// ---- TUniBond ---------------------------------------------------------------------------------

TUniBond::TUniBond() {
  FVersion = 1.5;
  FMinCompatableVersion = 1.5;
}

TUniBond::TUniBond(TAtoms* allAtoms) : TUniBond() {
  AllAtoms = allAtoms;
  // Both fragments start empty, on the bond's atom list.
  Frag1 = std::make_unique<TGroupOfAtoms>(allAtoms);
  Frag2 = std::make_unique<TGroupOfAtoms>(allAtoms);
}

TUniBond::TUniBond(std::unique_ptr<TGroupOfAtoms> frag1, std::unique_ptr<TGroupOfAtoms> frag2) : TUniBond() {
  Frag1 = std::move(frag1);
  Frag2 = std::move(frag2);
  AllAtoms = Frag1 ? Frag1->AllAtoms : (Frag2 ? Frag2->AllAtoms : nullptr);
}

bool TUniBond::IsOrdinarBond() const {
  return Frag1 && Frag2 && Frag1->Atoms.Count() == 1 && Frag2->Atoms.Count() == 1;
}

std::string TUniBond::GetAsString() const {
  std::string s;
  if (IsOrdinarBond()) {
    const TAtom* a = Frag1->Atoms.Get(0);
    const TAtom* b = Frag2->Atoms.Get(0);
    // Atoms are named by their Number, not by their position in the list.
    s = Trim(a->Name) + IntToStr(a->Number) + "-" + Trim(b->Name) + IntToStr(b->Number);
  } else {
    s = (Frag1 ? Frag1->Name : std::string()) + "-" + (Frag2 ? Frag2->Name : std::string());
  }
  const int len = CharCount(s);
  // Short texts are padded with blanks to 11 characters, so "C1-O2" gets six.
  if (len < 11) s.append(static_cast<size_t>(11 - len), ' ');
  return s;
}

void TUniBond::ReSetListOfAllAtoms(TAtoms* atoms) {
  AllAtoms = atoms;
  if (Frag1) Frag1->ReSetListOfAllAtoms(atoms);
  if (Frag2) Frag2->ReSetListOfAllAtoms(atoms);
}

void TUniBond::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  // A bond always has both fragments; an empty one is written for a missing fragment so that
  // the record keeps its layout.
  const TGroupOfAtoms empty(AllAtoms);
  WriteChild(sw, Frag1 ? static_cast<const TSavingObj&>(*Frag1) : empty);
  WriteChild(sw, Frag2 ? static_cast<const TSavingObj&>(*Frag2) : empty);
}

void TUniBond::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  // Missing fragments are made on the bond's atom list so that both records can be read.
  if (!Frag1) Frag1 = std::make_unique<TGroupOfAtoms>(AllAtoms);
  if (!Frag2) Frag2 = std::make_unique<TGroupOfAtoms>(AllAtoms);
  ReadChild(sw, *Frag1);
  ReadChild(sw, *Frag2);
}

// ---- TUniBonds --------------------------------------------------------------------------------

TUniBonds::TUniBonds(TAtoms* atLst) : TTypedSavingList<TUniBond>(true), FListOfAllAtoms(atLst) {
  FVersion = 1.5;
  FMinCompatableVersion = 1.5;
}

std::unique_ptr<TSavingObj> TUniBonds::CreateChild() const { return std::make_unique<TUniBond>(FListOfAllAtoms); }

// Only the bonds are updated here; this list holds no rest group.
void TUniBonds::SetListOfAllAtoms(TAtoms* atoms) {
  FListOfAllAtoms = atoms;
  for (int i = 0; i < Count(); ++i) Get(i)->ReSetListOfAllAtoms(atoms);
}

bool TUniBonds::HaveBond(const TAtom* atom1, const TAtom* atom2) const {
  for (int i = 0; i < Count(); ++i) {
    const TUniBond* b = Get(i);
    // Only single-atom fragments are compared, by pointer and in either order; bonds between
    // larger fragments never count.
    if (!b->IsOrdinarBond()) continue;
    const TAtom* a = b->Frag1->Atoms.Get(0);
    const TAtom* c = b->Frag2->Atoms.Get(0);
    if ((a == atom1 && c == atom2) || (a == atom2 && c == atom1)) return true;
  }
  return false;
}

}  // namespace zt
