// Basis transformers: the overlap of every orbital of a target list with every orbital of a
// source list, so that a target orbital can be read as a combination of the source orbitals even
// when the two lists are written over different basis sets of the same molecule.
//
// The general transformer relates groups of source and target lists and computes nothing; the
// semi-simple one has one target list; the simple one has one source and one target list and is
// the only one that builds its matrix: item (i, j) = <target orbital i | source orbital j>.
// Transformers refer to orbital lists they do not own; a list of transformers drops those that
// refer to the lists of an orbital set leaving its collection (RemoveDeleted).
//
// The orbital-set collection and the document's calculation container each hold one list,
// created through the factory this file registers with SetBasisTransformersFactory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/saving.h"
#include "numerics/qmatrix.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

namespace zt {

// A group of orbital lists, not owned.
class TCustomOrbitalsUnite {
 public:
  int Count() const { return static_cast<int>(FLists.size()); }
  TCustomOrbitals* Get(int i) const { return FLists.at(static_cast<size_t>(i)); }
  void Add(TCustomOrbitals* orbs) { FLists.push_back(orbs); }
  bool IsContain(const TCustomOrbitals* orbs) const;
  // Forgets the lists (they are never freed here).
  void Clear() { FLists.clear(); }

 private:
  std::vector<TCustomOrbitals*> FLists;
};

class TBasisTransformerGeneral {
 public:
  // No matrix, no list of all source orbitals, two empty groups.
  TBasisTransformerGeneral();
  virtual ~TBasisTransformerGeneral();
  TBasisTransformerGeneral(const TBasisTransformerGeneral&) = delete;
  TBasisTransformerGeneral& operator=(const TBasisTransformerGeneral&) = delete;

  TCustomOrbitalsUnite TargetOrbsUnite;
  TCustomOrbitalsUnite SourceOrbsUnite;
  std::string NameSource;
  std::string NameTarget;

  // Computes the matrix; the general transformer computes nothing.
  virtual void Build() {}
  bool IsBuilded() const { return static_cast<bool>(FMatrix); }
  // The matrix (owned); nullptr until built.
  TQMatrix* Matrix() const { return FMatrix.get(); }
  // Every orbital of every source list, list by list, in one list that refers to them; built on
  // first use and kept.
  TCustomOrbitals* AllSourceOrbs();

 protected:
  std::unique_ptr<TQMatrix> FMatrix;

 private:
  std::unique_ptr<TCustomOrbitals> FAllSourceOrb;
};

class TBasisTransformerSemiSimp : public TBasisTransformerGeneral {
 public:
  // Target list 0 (nullptr when there is none).
  TCustomOrbitals* TargetOrbs() const { return TargetOrbsUnite.Count() > 0 ? TargetOrbsUnite.Get(0) : nullptr; }
};

class TBasisTransformerSimp : public TBasisTransformerSemiSimp {
 public:
  TBasisTransformerSimp(TCustomOrbitals* sourceOrbs, TCustomOrbitals* targetOrbs, std::string nameSource,
                        std::string nameTarget, bool alsoBuild);
  TCustomOrbitals* SourceOrbs() const { return SourceOrbsUnite.Count() > 0 ? SourceOrbsUnite.Get(0) : nullptr; }

  // Once: a list to itself gives the identity of the number of basis functions (the first
  // orbital's coefficient count); otherwise the cross overlap O of the target's basis with the
  // source's, C_T O C_S^T cut to max(number of source, number of target orbitals).  Three
  // progress stages of a third each; a cancel (EInterrupted) leaves the transformer unbuilt and
  // reaches the caller.  A basis missing on either side leaves it unbuilt.
  void Build() override;

  // Both lists belong to sets with a basis whose atoms are the same molecule
  // (TAtoms::IsEqualToAtoms).
  static bool CanDecompose(const TCustomOrbitals* sourceOrbs, const TCustomOrbitals* targetOrbs);
};

// An alpha and a beta transformer (the same object for a restricted case), not owned.
class TBasisTransformerAB {
 public:
  TBasisTransformerAB(TBasisTransformerGeneral* a, TBasisTransformerGeneral* b, std::string title)
      : Title(std::move(title)), BasisTransformerA(a), BasisTransformerB(b) {}
  std::string Title;
  TBasisTransformerGeneral* BasisTransformerA = nullptr;
  TBasisTransformerGeneral* BasisTransformerB = nullptr;
  // Builds A, then B when it is another object.
  void Build();
};

// ---------------------------------------------------------------------------------------------
// An owning list of transformers.
class TBasisTransformersGeneral : public TBasisTransformersBase {
 public:
  TBasisTransformersGeneral() = default;
  ~TBasisTransformersGeneral() override;

  int Count() const { return static_cast<int>(FItems.size()); }
  TBasisTransformerGeneral* Get(int i) const { return FItems.at(static_cast<size_t>(i)).get(); }
  // Takes a transformer; its index.
  int Append(std::unique_ptr<TBasisTransformerGeneral> t);

  // An existing simple transformer for exactly these lists is renamed (result -1); otherwise,
  // when CanDecompose holds, a new unbuilt simple transformer is appended (its index); else -1.
  int Add(TCustomOrbitals* sourceOrbs, TCustomOrbitals* targetOrbs, const std::string& nameSource,
          const std::string& nameTarget);
  // The first simple transformer whose source and target are these very lists; nullptr when none.
  TBasisTransformerSimp* GetTransformer(const TCustomOrbitals* sourceOrbs, const TCustomOrbitals* targetOrbs) const;
  bool HasTransformer(const TCustomOrbitals* sourceOrbs, const TCustomOrbitals* targetOrbs) const {
    return GetTransformer(sourceOrbs, targetOrbs) != nullptr;
  }

  // TBasisTransformersBase
  void RemoveDeleted(const TCustomOrbitals* alphaOrbs, const TCustomOrbitals* betaOrbs) override;
  void CollectSemiSimp(const TCustomOrbitals* targetOrbs, bool doNotReturnIdenty, bool onlySimple,
                       std::vector<TBasisTransformerSemiSimp*>& out) const override;

 private:
  std::vector<std::unique_ptr<TBasisTransformerGeneral>> FItems;
};

class TBasisTransformersSemiSimp : public TBasisTransformersGeneral {
 public:
  TBasisTransformerSemiSimp* Get(int i) const {
    return dynamic_cast<TBasisTransformerSemiSimp*>(TBasisTransformersGeneral::Get(i));
  }
};

// An owning list of transformer pairs.
class TBasisTransformerABs {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TBasisTransformerAB* Get(int i) const { return FItems.at(static_cast<size_t>(i)).get(); }
  int Append(std::unique_ptr<TBasisTransformerAB> ab) {
    FItems.push_back(std::move(ab));
    return Count() - 1;
  }

 private:
  std::vector<std::unique_ptr<TBasisTransformerAB>> FItems;
};

// Makes the orbital-set collections and the document container create TBasisTransformersGeneral
// lists (done once when the program starts; calling it again changes nothing).
void RegisterBasisTransformers();

}  // namespace zt
