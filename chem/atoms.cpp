/*
 * Implements the atom and AO types and their versioned binary persistence. A TAO carries a code, a
 * custom label and n. TAOs is a list of AOs that either owns them or only points to them, and
 * Append and AppendAndFree refuse transfers that would break that ownership. A TAtom holds
 * coordinates, a two-character symbol, an occupation range and its AO list. ReadParams replaces
 * that list and relinks each AO's ParentAtom. TAtoms adds lookups that treat all atoms' AOs as one
 * global index.
 */
#include "chem/atoms.h"

#include <algorithm>
#include <cmath>

#include "chem/aocodes.h"
#include "chem/aolabels.h"
#include "core/codepage.h"
#include "core/format.h"
#include "core/textutil.h"

namespace zt {

namespace {
constexpr double kAtomsVersion = 1.4;
constexpr double kAtomsMinVersion = 1.4;

// The first `count` characters (code points) of a UTF-8 text.
std::string FirstChars(std::string_view s, int count) {
  size_t i = 0;
  for (int k = 0; k < count && i < s.size(); ++k) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(s.substr(0, i));
}
}  // namespace

// ---- TAO --------------------------------------------------------------------------------------

TAO::TAO(int An, int ASymmetry, std::string ACustomName) : CustomName(std::move(ACustomName)), n(An) {
  // Every TAO, TAOs, TAtom and TAtoms records the same version and minimum compatible version.
  SetVersion(kAtomsVersion);
  SetMinCompatableVersion(kAtomsMinVersion);
  // Code 0 means the code is derived from CustomName. Labels LabelToSymmetry does not know give 0
  // again, which leaves CustomName as the AO's only identity.
  Symmetry = ASymmetry != 0 ? ASymmetry : LabelToSymmetry(CustomName);
}

std::string TAO::SymmetryAsString() const { return SymmetryToStr(Symmetry); }

// The field order here (code, label, n) must match ReadParams exactly.
void TAO::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(static_cast<int32_t>(Symmetry));
  sw.Write(CustomName);
  sw.Write(static_cast<int32_t>(n));
}

// Reads the fields in WriteParams' order through 32-bit temporaries.
void TAO::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  int32_t v = Symmetry;
  sw.Read(v);
  Symmetry = v;
  sw.Read(CustomName);
  v = n;
  sw.Read(v);
  n = v;
}

// ---- TAOs -------------------------------------------------------------------------------------

TAOs::TAOs(bool ownsItems) : TTypedSavingList<TAO>(ownsItems) {
  SetVersion(kAtomsVersion);
  SetMinCompatableVersion(kAtomsMinVersion);
}

std::unique_ptr<TSavingObj> TAOs::CreateChild() const { return std::make_unique<TAO>(0, 0, std::string()); }

int TAOs::Add(int n, int symmetry, const std::string& customName) {
  return TSavingObjs::Add(new TAO(n, symmetry, customName));
}

// The custom name becomes the canonical name of the code.
int TAOs::Add(int n, int symmetry) { return Add(n, symmetry, SymmetryToStr(symmetry)); }

// Shares pointers without transferring ownership. An owning list may only take an empty source.
void TAOs::Append(const TAOs& aos) {
  if (OwnsItems() && aos.Count() > 0)
    throw EListError("AOs cannot be shared into a list that owns its AOs");
  for (auto* p : aos.Items()) TSavingObjs::Add(p);
}

// Owning into owning moves the AOs and clears the source so it cannot free them again. Non-owning
// into non-owning just shares them. Either mismatch throws, unless the source is empty. A null
// source is ignored.
void TAOs::AppendAndFree(std::unique_ptr<TAOs> aos) {
  if (!aos) return;
  const bool moveOwnership = aos->OwnsItems();
  if (OwnsItems() && !moveOwnership && aos->Count() > 0)
    throw EListError("AOs cannot be shared into a list that owns its AOs");
  // Owned AOs moved into a list that only refers to them would have no owner left.
  if (!OwnsItems() && moveOwnership && aos->Count() > 0)
    throw EListError("Owned AOs cannot be moved into a list that does not own its AOs");
  for (auto* p : aos->Items()) TSavingObjs::Add(p);
  if (moveOwnership) aos->Clear();  // the items now live here
}

int TAOs::GetIndexWithSymm(int symmetry) const {
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->Symmetry == symmetry) return i;
  return -1;
}

// Ordinal among same-code AOs up to `ao`, from 1. Code-0 AOs are matched by CustomName. The result
// is 0 when `ao` is null or not in the list.
int TAOs::GetMainQuantumNum(const TAO* ao) const {
  if (!ao) return 0;
  int k = 0;
  for (int i = 0; i < Count(); ++i) {
    const TAO* p = Get(i);
    if (p->Symmetry != 0 ? p->Symmetry == ao->Symmetry : p->CustomName == ao->CustomName) ++k;
    if (p == ao) return k;
  }
  return 0;
}

// Counts the AOs whose code GetC2vSymmOfAO maps to c2vSymm.
int TAOs::GetNumberWithC2VSymm(int c2vSymm) const {
  int k = 0;
  for (auto* p : Items())
    if (GetC2vSymmOfAO(static_cast<TAO*>(p)->Symmetry) == c2vSymm) ++k;
  return k;
}

int GetNumberOfAOsWithC2VSymm(const TAOs& aos, int c2vSymm) { return aos.GetNumberWithC2VSymm(c2vSymm); }

void TAOs::Invert() { std::reverse(FItems.begin(), FItems.end()); }

namespace {
// Inclusive range test over every AO code.
bool AnyCode(const TAOs& aos, int lo, int hi) {
  for (int i = 0; i < aos.Count(); ++i) {
    const int c = aos.Get(i)->Symmetry;
    if (c >= lo && c <= hi) return true;
  }
  return false;
}
}  // namespace

bool TAOs::Is6d() const { return AnyCode(*this, 10, 12); }
bool TAOs::Is10F() const { return AnyCode(*this, 13, 22); }
bool TAOs::Is15G() const { return AnyCode(*this, 30, 44); }
bool TAOs::IsCartH() const { return AnyCode(*this, 100, 100); }
bool TAOs::IsCartI() const { return AnyCode(*this, 150, 150); }
bool TAOs::IsCartJ() const { return AnyCode(*this, 200, 200); }
bool TAOs::IsCartK() const { return AnyCode(*this, 300, 300); }
// True when any code falls in 10-12, 13-22 or 30-44, or equals 100, 150, 200 or 300.
bool TAOs::IsCart() const {
  return Is6d() || Is10F() || Is15G() || IsCartH() || IsCartI() || IsCartJ() || IsCartK();
}

std::vector<int> TAOs::Codes() const {
  std::vector<int> r;
  r.reserve(Count());
  for (int i = 0; i < Count(); ++i) r.push_back(Get(i)->Symmetry);
  return r;
}

// ---- TAtom ------------------------------------------------------------------------------------

TAtom::TAtom() {
  SetVersion(kAtomsVersion);
  SetMinCompatableVersion(kAtomsMinVersion);
}

TAtom::TAtom(double AX, double AY, double AZ, std::string_view AName) : TAtom() {
  X = AX;
  Y = AY;
  Z = AZ;
  SetName(AName);
}

// Keeps at most two characters (code points), never splitting a UTF-8 sequence.
void TAtom::SetName(std::string_view name) { Name = FirstChars(name, 2); }

// Linear search through the parent list; -1 without a parent.
int TAtom::GetNumberInParentList() const { return ParentAtoms ? ParentAtoms->IndexOf(this) : -1; }

// Compares positions within 1e-6 on each axis and charges exactly. Names and AOs are not compared.
bool TAtom::IsEqualToAtom(const TAtom& atom) const {
  return std::fabs(X - atom.X) < 1e-6 && std::fabs(Y - atom.Y) < 1e-6 && std::fabs(Z - atom.Z) < 1e-6 &&
         Charge == atom.Charge;
}

void TAtom::SetSelfAsParentToAOs() {
  for (int i = 0; i < AOs.Count(); ++i) AOs.Get(i)->ParentAtom = this;
}

// AOs must own its items to accept the owned list from GetShellAOs. ParentAtom is then reset for
// each new AO.
void TAtom::ReplaceAOs(std::unique_ptr<TAOs> aos) {
  AOs.ClearAndFreeItems();
  AOs.AppendAndFree(std::move(aos));
  SetSelfAsParentToAOs();
}

void TAtom::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(static_cast<int32_t>(Number));
  sw.Write(static_cast<int32_t>(Charge));
  sw.Write(X);
  sw.Write(Y);
  sw.Write(Z);
  // The symbol is a short string of two single-byte characters: length byte, then 2 bytes.
  const std::string bytes = Utf8ToCp1252(Name).substr(0, 2);
  unsigned char raw[3] = {static_cast<unsigned char>(bytes.size()), 0, 0};
  for (size_t i = 0; i < bytes.size(); ++i) raw[1 + i] = static_cast<unsigned char>(bytes[i]);
  sw.WriteRaw(raw, 3);
  sw.Write(Name1);
  sw.Write(static_cast<int32_t>(FirstPosInOccLst));
  sw.Write(static_cast<int32_t>(LastPosInOccLst));
  WriteChild(sw, AOs);
}

void TAtom::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  int32_t v = Number;
  sw.Read(v);
  Number = v;
  v = Charge;
  sw.Read(v);
  Charge = v;
  sw.Read(X);
  sw.Read(Y);
  sw.Read(Z);
  unsigned char raw[3] = {0, 0, 0};
  // A short read of the name block raises EReadError.
  if (sw.ReadRaw(raw, 3) != 3) throw EReadError();
  // A damaged length byte cannot make the name longer than its two stored characters.
  const size_t len = std::min<size_t>(raw[0], 2);
  Name = Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(raw + 1), len));
  sw.Read(Name1);
  v = FirstPosInOccLst;
  sw.Read(v);
  FirstPosInOccLst = v;
  v = LastPosInOccLst;
  sw.Read(v);
  LastPosInOccLst = v;
  // The stored list replaces whatever the atom held.
  AOs.ClearAndFreeItems();
  ReadChild(sw, AOs);
  SetSelfAsParentToAOs();
}

double GetDistanceBetweenAtoms(const TAtom& a, const TAtom& b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y, dz = a.Z - b.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ---- TAtoms -----------------------------------------------------------------------------------

TAtoms::TAtoms(bool ownsItems) : TTypedSavingList<TAtom>(ownsItems) {
  SetVersion(kAtomsVersion);
  SetMinCompatableVersion(kAtomsMinVersion);
}

std::unique_ptr<TSavingObj> TAtoms::CreateChild() const {
  auto atom = std::make_unique<TAtom>();
  atom->ParentAtoms = const_cast<TAtoms*>(this);
  return atom;
}

// A non-atom is rejected, and an owning list deletes it because it was handed the item. Only an
// owning list repoints ParentAtoms, so a shared list leaves its atoms' parent unchanged.
int TAtoms::Add(TSavingObj* item) {
  auto* atom = dynamic_cast<TAtom*>(item);
  if (!atom) {
    if (OwnsItems()) delete item;  // the list was handed the item; do not leak it
    throw EConvertError("Invalid class typecast");
  }
  if (OwnsItems()) atom->ParentAtoms = this;
  return TSavingObjs::Add(atom);
}

void TAtoms::SetSelfAsParentToAtoms() {
  for (int i = 0; i < Count(); ++i) Get(i)->ParentAtoms = this;
}

void TAtoms::SetParentAtomsToAOs() {
  for (int i = 0; i < Count(); ++i) Get(i)->SetSelfAsParentToAOs();
}

// Returns -1 for an empty list; otherwise the smallest Number.
int TAtoms::GetMinNumAtom() const {
  if (Count() == 0) return -1;
  int r = Get(0)->Number;
  for (int i = 1; i < Count(); ++i) r = std::min(r, Get(i)->Number);
  return r;
}

int TAtoms::GetMaxNumOfAtom() const {
  if (Count() == 0) return -1;
  int r = Get(0)->Number;
  for (int i = 1; i < Count(); ++i) r = std::max(r, Get(i)->Number);
  return r;
}

bool TAtoms::IsEqualToAtoms(const TAtoms& atoms) const {
  if (atoms.Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!Get(i)->IsEqualToAtom(*atoms.Get(i))) return false;
  return true;
}

// A box around the atom centres only; no radius is added. On an empty list the outputs are left as
// they were.
void TAtoms::CalcVDWBox(double& XMin, double& YMin, double& ZMin, double& XMax, double& YMax, double& ZMax) const {
  if (Count() == 0) return;
  const TAtom* a = Get(0);
  XMin = XMax = a->X;
  YMin = YMax = a->Y;
  ZMin = ZMax = a->Z;
  for (int i = 1; i < Count(); ++i) {
    a = Get(i);
    XMin = std::min(XMin, a->X);
    XMax = std::max(XMax, a->X);
    YMin = std::min(YMin, a->Y);
    YMax = std::max(YMax, a->Y);
    ZMin = std::min(ZMin, a->Z);
    ZMax = std::max(ZMax, a->Z);
  }
}

// n is a global 0-based AO index across atoms. With atoms holding 3 and 4 AOs, n = 5 gives the
// second atom's AO 2. Indices past the total give nullptr.
TAO* TAtoms::GetAO(int n) const {
  if (n < 0) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    const TAtom* a = Get(i);
    if (n < a->AOs.Count()) return a->AOs.Get(n);
    n -= a->AOs.Count();
  }
  return nullptr;
}

TAtom* TAtoms::GetAtom(int n) const {
  if (n < 0) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TAtom* a = Get(i);
    if (n < a->AOs.Count()) return a;
    n -= a->AOs.Count();
  }
  return nullptr;
}

// n is prefixed only when positive. An AO with n = 2 prints "2" followed by its code's canonical
// name.
std::string TAtoms::GetAOName(int n) const {
  const TAO* ao = GetAO(n);
  if (!ao) return std::string();
  return (ao->n > 0 ? std::to_string(ao->n) : std::string()) + SymmetryToStr(ao->Symmetry);
}

int TAtoms::TotalAOCount() const {
  int k = 0;
  for (int i = 0; i < Count(); ++i) k += Get(i)->AOs.Count();
  return k;
}

// A non-owning list, so Append can share every atom's AOs into it.
std::unique_ptr<TAOs> TAtoms::GetListOfAOs() const {
  auto list = std::make_unique<TAOs>(false);
  for (int i = 0; i < Count(); ++i) list->Append(Get(i)->AOs);
  return list;
}

// First atom whose symbol matches `name` after trimming; nullptr when none does.
TAtom* TAtoms::GetAtomByName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (IsSameTrimmedText(Get(i)->Name, name)) return Get(i);
  return nullptr;
}

TAtom* TAtoms::GetAtomByName1(std::string_view name1) const {
  for (int i = 0; i < Count(); ++i)
    if (IsSameTrimmedText(Get(i)->Name1, name1)) return Get(i);
  return nullptr;
}

// Same lookup as GetAtomByName1, by Name1.
TAtom* TAtoms::GetByCustomName(std::string_view s) const { return GetAtomByName1(s); }

// One line per atom: the symbol right-aligned in two columns, then X, Y and Z with 10 decimals.
std::vector<std::string> TAtoms::PrintAsXYZ() const {
  std::vector<std::string> lines;
  for (int i = 0; i < Count(); ++i) {
    const TAtom* a = Get(i);
    lines.push_back(Format("%2s  %15.10f %15.10f %15.10f", {a->Name, a->X, a->Y, a->Z}));
  }
  return lines;
}

}  // namespace zt
