/*
 * Implements the effective core potential objects: a TECP holds a list of potentials, each
 * potential a list of angular blocks, each block a list of r-power, exponent and coefficient
 * terms. Every level creates its child list in its constructor and streams its own fields before
 * that child. The printers walk potential, block and term in that order and write Gaussian, GAMESS
 * or NWChem input text, taking element symbols from an element table. PotentialsOfAtoms and
 * CoreElectronsOfAtom match potentials to atoms either position by position or by element. The
 * ApplyCoreElectronsToCharges overloads use those core counts to lower atom charges to valence
 * charges.
 */
#include "chem/ecp.h"

#include <set>

#include "chem/aocodes.h"
#include "chem/atoms.h"
#include "chem/elements.h"
#include "core/format.h"
#include "core/textutil.h"

namespace zt {

namespace {

// Each ECP class calls SetEcpVersions in its constructors, so all of them record 1.5 both as
// version and as minimum compatible version.
constexpr double kEcpVersion = 1.5;

template <class T>
void SetEcpVersions(T& obj) {
  obj.SetVersion(kEcpVersion);
  obj.SetMinCompatableVersion(kEcpVersion);
}

// Picks the heading by identity, not by shell type. Only the block that is `local` itself gets
// "<L> POTENTIAL"; every other block, even one with the same shell type, gets the "<block
// L>-<local L> POTENTIAL" form. Both GAMESS printers and the Gaussian printer use this form.
std::string BlockName(const TRLItem& block, const TRLItem& local) {
  if (&block == &local)  // the first block marked local; a second one prints as a projection
    return LToStr(local.ShellType) + " POTENTIAL";
  return LToStr(block.ShellType) + "-" + LToStr(local.ShellType) + " POTENTIAL";
}

// A null table means the program-wide table from GetAtomsData; an unknown z yields the symbol of
// whatever record GetAtomData returns for a missing number.
std::string SymbolOf(const TAtomsData* table, int z) {
  return (table ? *table : GetAtomsData()).GetAtomData(z).Symbol;
}

}  // namespace

// ---- TPseudoItem --------------------------------------------------------------------------------

TPseudoItem::TPseudoItem() { SetEcpVersions(*this); }

TPseudoItem::TPseudoItem(int32_t rPowerAREP, double expAREP, double coefAREP, int32_t rPowerESOP, double expESOP,
                         double coefESOP)
    : RPowerAREP(rPowerAREP),
      RPowerESOP(rPowerESOP),
      ExpAREP(expAREP),
      CoefAREP(coefAREP),
      ExpESOP(expESOP),
      CoefESOP(coefESOP) {
  SetEcpVersions(*this);
}

// The order of the six fields here is the stored layout, and ReadParams must read them back in the
// same order after the base header.
void TPseudoItem::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(RPowerAREP);
  sw.Write(RPowerESOP);
  sw.Write(ExpAREP);
  sw.Write(CoefAREP);
  sw.Write(ExpESOP);
  sw.Write(CoefESOP);
}

void TPseudoItem::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  sw.Read(RPowerAREP);
  sw.Read(RPowerESOP);
  sw.Read(ExpAREP);
  sw.Read(CoefAREP);
  sw.Read(ExpESOP);
  sw.Read(CoefESOP);
}

// Created owning its items, like TRLItems and TRLPseudoPetentials, so terms added through AddTerm
// are freed with their block.
TPseudoItems::TPseudoItems() : TTypedSavingList<TPseudoItem>(true) { SetEcpVersions(*this); }

std::unique_ptr<TSavingObj> TPseudoItems::CreateChild() const { return NewObj<TPseudoItem>(); }

// ---- TRLItem ----------------------------------------------------------------------------------

TRLItem::TRLItem() : PseudoItems(NewObj<TPseudoItems>()) { SetEcpVersions(*this); }

// Delegates to the default constructor first, so PseudoItems exists and the versions are set
// before the shell fields are filled.
TRLItem::TRLItem(int32_t shellType, bool isLocal) : TRLItem() {
  ShellType = shellType;
  IsLocal = isLocal;
}

// Only the scalar (AREP) values are set; the spin-orbit fields keep their zero defaults. The
// block's list owns the new term, so the returned pointer lives as long as the block.
TPseudoItem* TRLItem::AddTerm(int32_t rPower, double exponent, double coefficient) {
  auto* p = new TPseudoItem(rPower, exponent, coefficient);
  PseudoItems->Add(p);
  return p;
}

void TRLItem::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(Title);
  sw.Write(Title1);
  sw.Write(ShellType);
  sw.Write(IsLocal);
  // The term list goes as a nested child after the scalar fields; ReadParams reads it back into
  // the list that the constructor already made.
  WriteChild(sw, *PseudoItems);
}

void TRLItem::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  sw.Read(Title);
  sw.Read(Title1);
  sw.Read(ShellType);
  sw.Read(IsLocal);
  ReadChild(sw, *PseudoItems);
}

TRLItems::TRLItems() : TTypedSavingList<TRLItem>(true) { SetEcpVersions(*this); }

std::unique_ptr<TSavingObj> TRLItems::CreateChild() const { return NewObj<TRLItem>(); }

// ---- TRLPseudoPetential -----------------------------------------------------------------------

TRLPseudoPetential::TRLPseudoPetential() : RLItems(NewObj<TRLItems>()) { SetEcpVersions(*this); }

TRLPseudoPetential::TRLPseudoPetential(int32_t elementZ, int32_t numberOfCoreElectrons) : TRLPseudoPetential() {
  ElementZ = elementZ;
  NumberOfCoreElectrons = numberOfCoreElectrons;
}

// The potential's RLItems list owns the block. Blocks keep insertion order, which is the order
// every printer writes them in, apart from NWChem moving the local block to the front.
TRLItem* TRLPseudoPetential::AddBlock(int32_t shellType, bool isLocal) {
  auto* p = new TRLItem(shellType, isLocal);
  RLItems->Add(p);
  return p;
}

// Linear scan in which the first block with IsLocal wins; any later local block is treated by the
// printers as a projection.
TRLItem* TRLPseudoPetential::GetLocalPart() const {
  for (int i = 0; i < RLItems->Count(); ++i)
    if (RLItems->Get(i)->IsLocal) return RLItems->Get(i);
  return nullptr;
}

// A result of -1 marks a potential without a local block. Such potentials are skipped by every
// printer, either here or through PotentialsOfAtoms.
int TRLPseudoPetential::GetMaxL() const {
  const TRLItem* local = GetLocalPart();
  return local ? ShellTypeToL(local->ShellType) : -1;
}

void TRLPseudoPetential::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(ElementZ);
  sw.Write(NumberOfCoreElectrons);
  sw.Write(ElementCustomName);
  sw.Write(Title);
  sw.Write(Comment);
  sw.Write(Reference);
  sw.Write(ECPType);
  WriteChild(sw, *RLItems);
}

void TRLPseudoPetential::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  sw.Read(ElementZ);
  sw.Read(NumberOfCoreElectrons);
  sw.Read(ElementCustomName);
  sw.Read(Title);
  sw.Read(Comment);
  sw.Read(Reference);
  sw.Read(ECPType);
  ReadChild(sw, *RLItems);
}

// ---- TRLPseudoPetentials ----------------------------------------------------------------------

TRLPseudoPetentials::TRLPseudoPetentials() : TTypedSavingList<TRLPseudoPetential>(true) { SetEcpVersions(*this); }

std::unique_ptr<TSavingObj> TRLPseudoPetentials::CreateChild() const { return NewObj<TRLPseudoPetential>(); }

// Example: a carbon potential with core 2 prints "C     0" and then "C-ECP     <maxL>     2". Each
// block follows as its heading, a line with its term count, and one line per term giving r-power,
// exponent and coefficient.
std::vector<std::string> TRLPseudoPetentials::PrintAsGaussian(const TAtomsData* table) const {
  std::vector<std::string> out;
  // One block per element.  Only printed potentials count as "already there": a potential
  // without a local block is left out and must not hide a later, complete one of its element.
  std::set<int32_t> printed;
  for (int i = 0; i < Count(); ++i) {
    const TRLPseudoPetential& p = *Get(i);
    const TRLItem* local = p.GetLocalPart();
    if (!local || printed.count(p.ElementZ)) continue;
    // The separator goes before every element block but the first, so the output neither starts
    // nor ends with "****".
    if (!printed.empty()) out.push_back("****");
    printed.insert(p.ElementZ);
    const std::string sym = SymbolOf(table, p.ElementZ);
    out.push_back(sym + "     0");
    out.push_back(sym + "-ECP     " + IntToStr(p.GetMaxL()) + "     " + IntToStr(p.NumberOfCoreElectrons));
    for (int b = 0; b < p.RLItems->Count(); ++b) {
      const TRLItem& block = *p.RLItems->Get(b);
      out.push_back(BlockName(block, *local));
      out.push_back("  " + IntToStr(block.PseudoItems->Count()));
      for (int t = 0; t < block.PseudoItems->Count(); ++t) {
        const TPseudoItem& term = *block.PseudoItems->Get(t);
        out.push_back(Format(" %d   %20.12f    %20.12f", {term.RPowerAREP, term.ExpAREP, term.CoefAREP}));
      }
    }
  }
  return out;
}

// There is no per-element filter here, so two potentials of one element both appear, each under
// "<symbol>-ECP GEN". Term lines put the coefficient first, then the r-power, then the exponent.
std::vector<std::string> TRLPseudoPetentials::PrintAsGamess(const TAtomsData* table) const {
  std::vector<std::string> out;
  out.push_back(" $ECP ");
  for (int i = 0; i < Count(); ++i) {
    const TRLPseudoPetential& p = *Get(i);
    const TRLItem* local = p.GetLocalPart();
    if (!local) continue;
    out.push_back(SymbolOf(table, p.ElementZ) + "-ECP GEN  " + "     " + IntToStr(p.NumberOfCoreElectrons) +
                  "      " + IntToStr(p.GetMaxL()));
    for (int b = 0; b < p.RLItems->Count(); ++b) {
      const TRLItem& block = *p.RLItems->Get(b);
      out.push_back(" " + IntToStr(block.PseudoItems->Count()) + "           " + BlockName(block, *local));
      for (int t = 0; t < block.PseudoItems->Count(); ++t) {
        const TPseudoItem& term = *block.PseudoItems->Get(t);
        out.push_back(Format(" %20.12f    %d   %20.12f", {term.CoefAREP, term.RPowerAREP, term.ExpAREP}));
      }
    }
  }
  out.push_back(" $END ");
  return out;
}

std::vector<std::string> TRLPseudoPetentials::PrintAsGamess(const TAtoms& atoms, const TAtomsData* table) const {
  // PotentialsOfAtoms only returns potentials that have a local block, so the GetLocalPart
  // dereference below always gets a block.
  const std::vector<const TRLPseudoPetential*> of = PotentialsOfAtoms(*this, atoms);
  // Names of the potentials written so far, with the text each stands for: an atom whose
  // potential reads the same refers to it by name; another potential of the same element gets a
  // numbered name.
  std::vector<std::pair<std::string, std::vector<std::string>>> written;
  std::vector<std::string> out{" $ECP "};
  for (int i = 0; i < atoms.Count(); ++i) {
    const TRLPseudoPetential* p = of[static_cast<size_t>(i)];
    const std::string symbol = SymbolOf(table, ElementNumberOfAtom(*atoms.Get(i)));
    if (!p) {
      out.push_back(symbol + "-ECP NONE");
      continue;
    }
    const TRLItem& local = *p->GetLocalPart();
    std::vector<std::string> body;
    for (int b = 0; b < p->RLItems->Count(); ++b) {
      const TRLItem& block = *p->RLItems->Get(b);
      body.push_back(" " + IntToStr(block.PseudoItems->Count()) + "           " + BlockName(block, local));
      for (int t = 0; t < block.PseudoItems->Count(); ++t) {
        const TPseudoItem& term = *block.PseudoItems->Get(t);
        body.push_back(Format(" %20.12f    %d   %20.12f", {term.CoefAREP, term.RPowerAREP, term.ExpAREP}));
      }
    }
    // The header card (core count and maximum L) is put at the front of body. Two atoms therefore
    // share a potential name only when the header and every block line agree.
    const std::string head = IntToStr(p->NumberOfCoreElectrons) + "      " + IntToStr(p->GetMaxL());
    body.insert(body.begin(), head);
    std::string name;
    int sameElement = 0;
    // sameElement counts the earlier names of this symbol. Example: after "C-ECP" and "C-ECP2", a
    // third distinct carbon potential becomes "C-ECP3", while an atom repeating the text of
    // "C-ECP2" prints just "C-ECP2".
    for (const auto& [n, text] : written) {
      if (n.rfind(symbol + "-ECP", 0) == 0) ++sameElement;
      if (text == body && n.rfind(symbol + "-ECP", 0) == 0) name = n;
    }
    if (!name.empty()) {
      out.push_back(name);
      continue;
    }
    name = symbol + "-ECP" + (sameElement > 0 ? IntToStr(sameElement + 1) : std::string());
    out.push_back(name + " GEN  " + "     " + head);
    // body[0] is the header already printed on the GEN line, so only the block lines follow it.
    out.insert(out.end(), body.begin() + 1, body.end());
    written.emplace_back(name, std::move(body));
  }
  out.push_back(" $END ");
  return out;
}

// Atoms are grouped by Name, not by element. The first atom of each Name that has a potential
// writes it, and later atoms of that Name are skipped even when their potential differs. "ECP" is
// added lazily, so a molecule without potentials gets an empty vector with neither ECP nor END.
std::vector<std::string> TRLPseudoPetentials::PrintAsNWChem(const TAtoms& atoms) const {
  const std::vector<const TRLPseudoPetential*> of = PotentialsOfAtoms(*this, atoms);
  std::vector<std::string> out;
  std::set<std::string> tags;
  for (int i = 0; i < atoms.Count(); ++i) {
    const TRLPseudoPetential* p = of[static_cast<size_t>(i)];
    const std::string& tag = atoms.Get(i)->Name;
    if (!p || !tags.insert(tag).second) continue;
    if (out.empty()) out.push_back("ECP");
    out.push_back("  " + tag + " nelec " + IntToStr(p->NumberOfCoreElectrons));
    const TRLItem* local = p->GetLocalPart();
    // NWChem wants the local part first, then the projections.
    std::vector<const TRLItem*> blocks{local};
    for (int b = 0; b < p->RLItems->Count(); ++b)
      if (p->RLItems->Get(b) != local) blocks.push_back(p->RLItems->Get(b));
    for (const TRLItem* block : blocks) {
      out.push_back("  " + tag + " " + (block == local ? std::string("ul") : LowerCase(LToStr(block->ShellType))));
      for (int t = 0; t < block->PseudoItems->Count(); ++t) {
        const TPseudoItem& term = *block->PseudoItems->Get(t);
        out.push_back(Format("    %d   %20.12f    %20.12f", {term.RPowerAREP, term.ExpAREP, term.CoefAREP}));
      }
    }
  }
  if (!out.empty()) out.push_back("END");
  return out;
}

// Asks the element look-up with the atom's charge and Name. Only when that gives nothing (below 1)
// is the raw charge returned, and that charge is then itself below 1.
int ElementNumberOfAtom(const TAtom& atom) {
  const int z = ElementNumberOfAtom(atom.Charge, atom.Name);
  return z >= 1 ? z : atom.Charge;
}

// Element numbers come from ElementNumberOfAtom, so atoms already at valence charge still match
// their element. Per-atom mode needs exactly one potential per atom with matching ElementZ in
// order. Example: atoms C,H,H with list [C,H,H] pair by position, while list [C,H] switches to
// element mode, where both H atoms take the first H potential that has a local block. In per-atom
// mode, a potential lacking a local block leaves nullptr, with no fallback to another of its
// element.
std::vector<const TRLPseudoPetential*> PotentialsOfAtoms(const TRLPseudoPetentials& list, const TAtoms& atoms) {
  const int n = atoms.Count();
  std::vector<int> z(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) z[static_cast<size_t>(i)] = ElementNumberOfAtom(*atoms.Get(i));
  std::vector<const TRLPseudoPetential*> of(static_cast<size_t>(n), nullptr);
  bool perAtom = list.Count() == n;
  for (int i = 0; perAtom && i < n; ++i)
    if (list.Get(i)->ElementZ != z[static_cast<size_t>(i)]) perAtom = false;
  for (int i = 0; i < n; ++i) {
    const TRLPseudoPetential* p = nullptr;
    if (perAtom) {
      p = list.Get(i);
    } else {
      for (int k = 0; k < list.Count() && !p; ++k)
        if (list.Get(k)->ElementZ == z[static_cast<size_t>(i)] && list.Get(k)->GetLocalPart()) p = list.Get(k);
    }
    if (p && p->GetLocalPart()) of[static_cast<size_t>(i)] = p;
  }
  return of;
}

// A null list counts as no potentials and gives 0; atoms mapped to nullptr add nothing.
int CoreElectronsOfAtoms(const TRLPseudoPetentials* list, const TAtoms& atoms) {
  if (!list) return 0;
  int core = 0;
  for (const TRLPseudoPetential* p : PotentialsOfAtoms(*list, atoms))
    if (p) core += p->NumberOfCoreElectrons;
  return core;
}

// ---- potentials and atom charges ---------------------------------------------------------------

int CoreElectronsOfAtom(const TRLPseudoPetentials& potentials, const TAtoms& atoms, int index) {
  // Unlike PotentialsOfAtoms, this compares ElementZ with the raw Charge, so it needs element
  // charges, and it ignores whether a potential has a local block. An index outside the list or a
  // charge below 1 gives 0.
  if (index < 0 || index >= atoms.Count()) return 0;
  const int z = atoms.Get(index)->Charge;
  if (z < 1) return 0;
  bool perAtom = potentials.Count() == atoms.Count();
  for (int i = 0; perAtom && i < atoms.Count(); ++i)
    perAtom = potentials.Get(i)->ElementZ == atoms.Get(i)->Charge;
  if (perAtom) return potentials.Get(index)->NumberOfCoreElectrons;
  // Element mode takes the first potential whose ElementZ equals the charge, with or without a
  // local block.
  for (int p = 0; p < potentials.Count(); ++p)
    if (potentials.Get(p)->ElementZ == z) return potentials.Get(p)->NumberOfCoreElectrons;
  return 0;
}

namespace {
// A core count that leaves the atom at least one proton and no negative charge.
bool UsableCore(int charge, int core) { return core > 0 && core < charge; }
}  // namespace

// All core counts are taken before any charge changes. CoreElectronsOfAtom decides per-atom mode
// by comparing every atom's charge with the list, so lowering an early atom first would change the
// match for later ones. Example: Au with charge 79 and a 60-electron potential ends at 19, while a
// core of 0 or of 79 and more leaves the charge alone.
void ApplyCoreElectronsToCharges(const TECP* ecp, TAtoms& atoms) {
  if (!ecp || !ecp->RLPseudoPetentials) return;
  std::vector<int> cores(static_cast<size_t>(atoms.Count()), 0);
  for (int i = 0; i < atoms.Count(); ++i) cores[static_cast<size_t>(i)] = CoreElectronsOfAtom(*ecp->RLPseudoPetentials, atoms, i);
  for (int i = 0; i < atoms.Count(); ++i)
    if (UsableCore(atoms.Get(i)->Charge, cores[static_cast<size_t>(i)])) atoms.Get(i)->Charge -= cores[static_cast<size_t>(i)];
}

// Entries beyond atoms.Count() are ignored, and atoms beyond cores.size() keep their charge.
// Example: an "Au" atom of charge 19 maps to element 79, which differs from 19, so it is not
// lowered again.
void ApplyCoreElectronsToCharges(const std::vector<int>& cores, TAtoms& atoms) {
  for (int i = 0; i < atoms.Count() && static_cast<size_t>(i) < cores.size(); ++i) {
    TAtom& a = *atoms.Get(i);
    const int core = cores[static_cast<size_t>(i)];
    // An atom already given its valence charge names another element by its charge alone.
    if (UsableCore(a.Charge, core) && ElementNumberOfAtom(a.Charge, a.Name) == a.Charge) a.Charge -= core;
  }
}

// ---- TECP -------------------------------------------------------------------------------------

TECP::TECP() : RLPseudoPetentials(NewObj<TRLPseudoPetentials>()) { SetEcpVersions(*this); }

// TECP streams only its potential list, as one nested child after the header.
void TECP::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  WriteChild(sw, *RLPseudoPetentials);
}

void TECP::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  ReadChild(sw, *RLPseudoPetentials);
}

}  // namespace zt
