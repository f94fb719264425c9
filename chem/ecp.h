// Effective core potentials of a calculation: per atom, the number of core electrons replaced
// and a set of angular blocks, each a sum of terms coef * r^n * exp(-zeta r^2).  Printed back
// as Gaussian or GAMESS input.  The classes are versioned stored objects (all 1.5 / 1.5), though
// documents do not store them: a calculation keeps its potentials in memory only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/saving.h"

namespace zt {

class TAtom;
class TAtoms;
class TAtomsData;
class TECP;
class TRLPseudoPetential;

// One term.  The spin-orbit (ESOP) fields are kept but never printed.
class TPseudoItem : public TSavingObj {
 public:
  TPseudoItem();
  TPseudoItem(int32_t rPowerAREP, double expAREP, double coefAREP, int32_t rPowerESOP = 0, double expESOP = 0,
              double coefESOP = 0);
  ZT_SAVING_CLASS(TPseudoItem)

  int32_t RPowerAREP = 0;  // power n of r of the scalar (averaged relativistic) term
  int32_t RPowerESOP = 0;  // power of r of the spin-orbit term
  double ExpAREP = 0;      // exponent zeta
  double CoefAREP = 0;     // coefficient
  double ExpESOP = 0;
  double CoefESOP = 0;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

class TPseudoItems : public TTypedSavingList<TPseudoItem> {
 public:
  TPseudoItems();
  ZT_SAVING_CLASS(TPseudoItems)
  std::unique_ptr<TSavingObj> CreateChild() const override;
};

// One angular block.
class TRLItem : public TSavingObj {
 public:
  TRLItem();
  TRLItem(int32_t shellType, bool isLocal);
  ZT_SAVING_CLASS(TRLItem)

  std::string Title;
  std::string Title1;
  int32_t ShellType = 0;  // angular momentum of the block: 0 S, 1 P, 2 D, ...
  bool IsLocal = false;   // the local ("and up") block
  std::unique_ptr<TPseudoItems> PseudoItems;

  // Appends a term and returns it (owned by the block).
  TPseudoItem* AddTerm(int32_t rPower, double exponent, double coefficient);

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

class TRLItems : public TTypedSavingList<TRLItem> {
 public:
  TRLItems();
  ZT_SAVING_CLASS(TRLItems)
  std::unique_ptr<TSavingObj> CreateChild() const override;
};

// The potential of one atom.
class TRLPseudoPetential : public TSavingObj {
 public:
  TRLPseudoPetential();
  TRLPseudoPetential(int32_t elementZ, int32_t numberOfCoreElectrons);
  ZT_SAVING_CLASS(TRLPseudoPetential)

  int32_t ElementZ = 0;
  int32_t NumberOfCoreElectrons = 0;
  std::string ElementCustomName;
  std::string Title;
  std::string Comment;
  std::string Reference;
  int32_t ECPType = 0;
  std::unique_ptr<TRLItems> RLItems;

  // Appends a block and returns it (owned by the potential).
  TRLItem* AddBlock(int32_t shellType, bool isLocal);
  // The first block marked local; nullptr when none.
  TRLItem* GetLocalPart() const;
  // ShellTypeToL of the local block's shell type; -1 without a local block.
  int GetMaxL() const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

class TRLPseudoPetentials : public TTypedSavingList<TRLPseudoPetential> {
 public:
  TRLPseudoPetentials();
  ZT_SAVING_CLASS(TRLPseudoPetentials)
  std::unique_ptr<TSavingObj> CreateChild() const override;

  // Gaussian general-ECP input: one block per element (the first potential of each element that
  // has a local block), blocks separated by "****".  Symbols come from `table` (the program-wide
  // element table when nullptr).  Potentials without a local block are left out.
  std::vector<std::string> PrintAsGaussian(const TAtomsData* table = nullptr) const;
  // GAMESS $ECP group: every potential with a local block, repeats of an element included.
  std::vector<std::string> PrintAsGamess(const TAtomsData* table = nullptr) const;
  // GAMESS $ECP group for the atoms of a $DATA group: one card per atom in atom order, as GAMESS
  // reads it.  An atom without a potential gets "<symbol>-ECP NONE"; an atom whose potential was
  // written before for another atom gets that potential's name alone.
  std::vector<std::string> PrintAsGamess(const TAtoms& atoms, const TAtomsData* table = nullptr) const;
  // NWChem "ecp" block: per atom name (the tag of the geometry and basis blocks), the first
  // potential of an atom of that name: "<tag> nelec <core>", then each block as "<tag> ul" (the
  // local block) or "<tag> <l>", with "r-power exponent coefficient" lines.  Empty when no atom
  // has a potential.
  std::vector<std::string> PrintAsNWChem(const TAtoms& atoms) const;
};

// The number of core electrons that the potentials replace on atom `index` of `atoms`, whose
// charges are the elements' (as the outputs print them): the potential at the same position when
// the list holds one potential per atom of the same elements in order (Gaussian and GAMESS print
// one per centre), else the first potential of the atom's element; 0 when none applies.
int CoreElectronsOfAtom(const TRLPseudoPetentials& potentials, const TAtoms& atoms, int index);

// Gives each atom the charge its valence electrons see: the element's charge less the core
// electrons of its potential.  Atoms whose charge is no longer their element's (already reduced,
// or unknown) keep it, so applying the potentials twice changes nothing.  The one place where
// readers turn a calculation's potentials into atom charges: populations, charges, valences and
// exports take the charges from the atoms.
void ApplyCoreElectronsToCharges(const TECP* ecp, TAtoms& atoms);
// The same for core counts per atom (`cores[i]` for atom i; missing entries count 0), for outputs
// that say how many electrons each atom's potential replaces without printing the potentials.
void ApplyCoreElectronsToCharges(const std::vector<int>& cores, TAtoms& atoms);

// The element number of an atom (its charge may be the valence charge of an atom with a
// potential), else its charge.
int ElementNumberOfAtom(const TAtom& atom);

// The potential of each atom of `atoms`, in atom order; nullptr where the atom has none (none of
// its element, or one without a local block).  The list is either one potential per atom in atom
// order (as Gaussian prints them) or one per element, which then serves every atom of it.
std::vector<const TRLPseudoPetential*> PotentialsOfAtoms(const TRLPseudoPetentials& list, const TAtoms& atoms);
// The electrons the potentials of the atoms replace (0 without a list).
int CoreElectronsOfAtoms(const TRLPseudoPetentials* list, const TAtoms& atoms);

// The effective core potentials of one calculation.
class TECP : public TSavingObj {
 public:
  TECP();
  ZT_SAVING_CLASS(TECP)

  std::unique_ptr<TRLPseudoPetentials> RLPseudoPetentials;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

}  // namespace zt
