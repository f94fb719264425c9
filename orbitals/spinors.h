// Four-component spinors of relativistic calculations (DIRAC).
//
// A bispinor has complex coefficients for a large and a small component, each split into an
// alpha and a beta part.  The large parts run over the large-component basis (nL functions), the
// small parts over the small-component basis (nS functions, built from the large one by kinetic
// balance).  A calculation keeps one spinor set (TBiSpinorMOsSet) next to its ordinary MO list,
// which shows the real parts of the large alpha coefficients; the set is never written to
// documents.
//
// The spinor classes live beside the orbital classes: a spinor is a TCustomOrbital whose real
// coefficient vector (OccList) stays empty; its coefficients are in OccListB.  Operations that
// need real vectors use the eight part arrays (OccListLaRe ... OccListSbIm), filled on request by
// FillOccLists and copied back by FillOccListFromOccLists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "core/numlists.h"
#include "numerics/qmatrix.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

namespace zt {

struct TComplex {
  double Re = 0;
  double Im = 0;
};
using TComplexArray = std::vector<TComplex>;

struct TComplexSpinor {
  TComplexArray Alpha;
  TComplexArray Beta;
};

struct TBiSpinor {
  TComplexSpinor Large;
  TComplexSpinor Small;
};

// ---------------------------------------------------------------------------------------------
class TCustomBiSpinor : public TCustomOrbital {
 public:
  TCustomBiSpinor();
  // Large alpha and beta arrays of nL zero coefficients, small ones of nS (empty for nS <= 0).
  TCustomBiSpinor(int nL, int nS);
  ZT_SAVING_CLASS(TCustomBiSpinor)

  TBiSpinor OccListB;
  // The coefficients (the spinor's stand-in for the real vector of other orbitals).
  TBiSpinor& BiOccList() { return OccListB; }
  const TBiSpinor& BiOccList() const { return OccListB; }

  // Real and imaginary parts of the four arrays; filled by FillOccLists.
  TRealArray OccListLaRe, OccListLaIm, OccListLbRe, OccListLbIm;
  TRealArray OccListSaRe, OccListSaIm, OccListSbRe, OccListSbIm;

  TCustomBiSpinor* KramPair = nullptr;  // the Kramers partner; not owned, never set here
  double NacOccTmp = 0;
  double FieldTmp1 = 0;
  std::string FieldTmp2;

  int SizeL() const { return static_cast<int>(OccListB.Large.Alpha.size()); }
  int SizeS() const { return static_cast<int>(OccListB.Small.Alpha.size()); }

  // The part arrays from the complex ones: the large four sized as the large alpha array, the
  // small four as the small alpha array (a shorter beta array leaves zeros).
  void FillOccLists();
  // The complex arrays from the part arrays: large alpha from LaRe/LaIm (length of LaRe), large
  // beta from LbRe/LbIm (length of LbRe), small likewise; a shorter imaginary array gives 0.
  void FillOccListFromOccLists();
  // Multiplies all four arrays by i: (re, im) -> (-im, re).
  void MultSelfByI();
  // Some large alpha coefficient has a real part of magnitude 1e-12 or more.
  bool HaveOccLst() const override;

  using TCustomOrbital::GetAOsContributionList;
  // One value per large-basis function i (a = large alpha, b = large beta coefficient):
  //   type 0: |a_i|^2 / T (components 0, 1) or |b_i|^2 / T (2, 3), T = sum |a|^2 + |b|^2
  //           (all 0 when T is not positive);
  //   type 1: sum_j S_L(i, j) (Re a_i Re a_j + Im a_i Im a_j) (components 0, 1), the same with
  //           b (2, 3); zeros without an overlap matrix;
  //   type 2 and more: component 0 Re a_i, 1 Im a_i, 2 Re b_i, 3 Im b_i, 4..7 Re/Im of the small
  //           alpha and beta coefficient i (0 past the small arrays).
  // A component outside the mode's range gives zeros.  overlapS is not used.  Owned by the
  // caller.
  std::unique_ptr<TRealList> GetAOsContributionList(const TQMatrix* overlapL, const TQMatrix* overlapS,
                                                    int contributionType, int componentNumber) const;

  // this := sum_k w[k] * spinors[k], component by component (arrays sized nL, nS).
  void SetLinearCombination(const std::vector<const TCustomBiSpinor*>& spinors, const std::vector<double>& w,
                            int nL, int nS);
};

// The orbital class of four-component MO sets.
class TBiSpinorMO : public TCustomBiSpinor {
 public:
  TBiSpinorMO() = default;
  TBiSpinorMO(int nL, int nS) : TCustomBiSpinor(nL, nS) {}
  ZT_SAVING_CLASS(TBiSpinorMO)

 protected:
  std::string InitialNamePrefix() const override { return "MO#"; }
};

// ---------------------------------------------------------------------------------------------
// A list of spinors with eight cached coefficient matrices (built on first request, kept until
// the list is freed).
class TCustomBiSpinors : public TCustomOrbitals {
 public:
  explicit TCustomBiSpinors(bool ownsItems = true);
  ~TCustomBiSpinors() override;
  ZT_SAVING_CLASS(TCustomBiSpinors)

  std::unique_ptr<TCustomOrbitals> CreateSameList(bool ownsItems = true) const override;
  std::unique_ptr<TCustomOrbital> CreateChildOrb(int n = 0) const override;

  // Item i as a spinor; EConvertError "Invalid class typecast" for another kind, EListError out
  // of range.
  TCustomBiSpinor* Get(int i) const;
  TCustomBiSpinor* operator[](int i) const { return Get(i); }

  // Length of the large (small) alpha array of spinor 0; 0 for an empty list.
  int SizeL() const;
  int SizeS() const;
  // SizeL + SizeS.
  int Size() const override;

  // Order max(Count, SizeL) (small ones: max(Count, SizeS)); row i holds the real or imaginary
  // parts of spinor i's coefficients, zeros beyond.
  TQMatrix* GetLCAOMatrixL_aRe() const;
  TQMatrix* GetLCAOMatrixL_aIm() const;
  TQMatrix* GetLCAOMatrixL_bRe() const;
  TQMatrix* GetLCAOMatrixL_bIm() const;
  TQMatrix* GetLCAOMatrixS_aRe() const;
  TQMatrix* GetLCAOMatrixS_aIm() const;
  TQMatrix* GetLCAOMatrixS_bRe() const;
  TQMatrix* GetLCAOMatrixS_bIm() const;

  // A new spinor (SizeL, SizeS) = sum over j < min(|a|, Count) of a[j] * spinor j.
  std::unique_ptr<TCustomBiSpinor> GetLC(const TRealArray& a) const;
  // Spinor 0 := sum over k < min(|nums|, |a|) of a[k] * spinor nums[k] (all four arrays),
  // whether or not 0 is among nums.  EListError for a number outside the list.
  void GetLCAndSaveToFirst(const std::vector<int>& nums, const TRealArray& a);
  // s = sign(sSign) * sqrt(1 - c^2) (sign -1, 0 or +1; 1 - c^2 below 0 counts as 0):
  // spinor I := c S_I + s S_J, spinor J := -s S_I + c S_J, both formed before either is stored.
  void Rotate(int i, int j, double c, int sSign);

 private:
  enum TPart { kLaRe, kLaIm, kLbIm, kLbRe, kSaRe, kSaIm, kSbIm, kSbRe, kPartCount };
  TQMatrix* GetPartMatrix(TPart part) const;
  mutable std::unique_ptr<TQMatrix> FLCAOMatrix[kPartCount];
};

class TBiSpinorMOs : public TCustomBiSpinors {
 public:
  explicit TBiSpinorMOs(bool ownsItems = true) : TCustomBiSpinors(ownsItems) {}
  ZT_SAVING_CLASS(TBiSpinorMOs)
  std::unique_ptr<TCustomOrbitals> CreateSameList(bool ownsItems = true) const override;
  std::unique_ptr<TCustomOrbital> CreateChildOrb(int n = 0) const override;
  TBiSpinorMO* Get(int i) const;
  TBiSpinorMO* operator[](int i) const { return Get(i); }
};

// ---------------------------------------------------------------------------------------------
// A set of spinors over a large- and a small-component basis.  The inherited overlap matrix is
// that of the large basis.  The operations treat the alpha list only.
class TCustomBiSpinorsSet : public TMOsSet {
 public:
  TCustomBiSpinorsSet();
  ~TCustomBiSpinorsSet() override;
  ZT_SAVING_CLASS(TCustomBiSpinorsSet)
  std::string GetSavingClassName() const override { return "TCustomBiSpinorsSet"; }

  std::unique_ptr<TCustomOrbitals> NewOrbitals() const override;
  std::unique_ptr<TCustomOrbital> NewOrbital(int n) const override;

  TBasis* BasisL = nullptr;  // owned only when handed over with TakeBasisL
  TBasis* BasisS = nullptr;  // owned only when handed over with TakeBasisS
  void TakeBasisL(std::unique_ptr<TBasis> basis);
  void TakeBasisS(std::unique_ptr<TBasis> basis);

  TQMatrix* OverlapMatrixSS() const { return FOverlapMatrixSS.get(); }
  // Computes the missing overlap of each basis that has functions; a computation that fails
  // leaves its matrix missing.  True when every basis with functions has its overlap.
  // forceFromBasis is not used.  Never raises.
  bool CalcOverlapMatrix(bool forceFromBasis) override;

  // The alpha spinors in the program's own cartesian order (code 100): large parts permuted,
  // the large basis converted, no small component; named Name + "- Cart".  nullptr without a
  // large basis or for an AO order without shell lists.
  std::unique_ptr<TCustomBiSpinorsSet> GetCartTMOsSetInDefaultOrdering() const;
  // The same over pure functions (name suffix "- Pure"), the lower-L functions dropped with
  // spDel.  nullptr as above.
  std::unique_ptr<TCustomOrbitalsSet> GenPureMOsSet(bool spDel) const override;
  // The large component projected onto newBasis (which the new set owns, with its atoms): each
  // part solves B x = (C A) row i, A the cross overlap of the two bases, B newBasis's overlap.
  // Energies, occupations and names are not carried over.  nullptr without a large basis or
  // when an overlap cannot be computed.
  std::unique_ptr<TCustomBiSpinorsSet> GetProjectedMOs(std::unique_ptr<TBasis> newBasis) const;

  TCustomBiSpinors* Spinors() const;

 protected:
  // The atoms that carry the large AOs: AtomsL for a TBiSpinorMOsSet, else Atoms.
  virtual TAtoms* LargeAtoms() const { return Atoms; }
  // A new empty set of this set's class for the converted copies.
  virtual std::unique_ptr<TCustomBiSpinorsSet> NewSameSet() const;
  // Hands the converted copies their atoms.
  virtual void TakeLargeAtoms(std::unique_ptr<TAtoms> atoms);

 private:
  std::unique_ptr<TQMatrix> FOverlapMatrixSS;
  std::unique_ptr<TBasis> FOwnedBasisL, FOwnedBasisS;
  std::unique_ptr<TCustomBiSpinorsSet> ConvertedCopy(bool pure, bool spDel) const;
};

class TBiSpinorMOsSet : public TCustomBiSpinorsSet {
 public:
  TBiSpinorMOsSet();
  ~TBiSpinorMOsSet() override;
  ZT_SAVING_CLASS(TBiSpinorMOsSet)
  std::string GetSavingClassName() const override { return "TBiSpinorMOsSet"; }

  std::unique_ptr<TCustomOrbitals> NewOrbitals() const override;
  std::unique_ptr<TCustomOrbital> NewOrbital(int n) const override;

  TAtoms* AtomsL = nullptr;  // owned only when handed over with TakeAtomsL
  TAtoms* AtomsS = nullptr;  // owned only when handed over with TakeAtomsS
  void TakeAtomsL(std::unique_ptr<TAtoms> atoms);
  void TakeAtomsS(std::unique_ptr<TAtoms> atoms);
  // AtomsL also becomes the set's Atoms (not owned through it).
  void SetAtomsL(TAtoms* atoms);

  TBiSpinorMOs* SpinorMOs() const;

 protected:
  TAtoms* LargeAtoms() const override { return AtomsL ? AtomsL : Atoms; }
  std::unique_ptr<TCustomBiSpinorsSet> NewSameSet() const override;
  void TakeLargeAtoms(std::unique_ptr<TAtoms> atoms) override;

 private:
  std::unique_ptr<TAtoms> FOwnedAtomsL, FOwnedAtomsS;
};

}  // namespace zt
