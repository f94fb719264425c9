// Builders shared by the calculation and pure-set tests: atoms with a library basis, orbitals
// that are known combinations of pure functions written over cartesian functions, and orbital
// values at points.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/permutation.h"
#include "basis/shellbasis.h"
#include "chem/aostructure.h"
#include "chem/atoms.h"
#include "chem/puretocart.h"
#include "chem/shells.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

namespace zt::calctest {

inline std::string BasisDataPath(const std::string& name) { return std::string(ZT_TEST_DATA_DIR) + "/basis/" + name; }

inline void AddAtom(TAtoms& atoms, const char* name, int charge, double x, double y, double z) {
  auto a = std::make_unique<TAtom>(x, y, z, name);
  a->Charge = charge;
  a->Number = atoms.Count() + 1;
  atoms.Add(std::move(a));
  atoms.SetSelfAsParentToAtoms();
}

// Water in bohr.
inline void AddWater(TAtoms& atoms) {
  AddAtom(atoms, "O", 8, 0.0, 0.0, 0.2);
  AddAtom(atoms, "H", 1, 0.0, 1.43, -0.9);
  AddAtom(atoms, "H", 1, 0.0, -1.43, -0.9);
}

// A library basis over `atoms`, closed like a reader closes it (the atoms get their AO lists).
inline std::unique_ptr<TBasis> LibraryBasis(TAtoms& atoms, const std::string& file, bool pure, int ordering) {
  TShellBasis shells(&atoms);
  shells.LoadFromFile(BasisDataPath(file));
  auto basis = shells.GetBasisForAtoms(&atoms, true, pure, ordering, true);
  basis->SetLastFirstBasisFunctionToParentAtoms();
  return basis;
}

// One cartesian d shell (two primitives) on `atom`, in the order of `ordering`.
inline std::unique_ptr<TBasis> OneDShellBasis(TAtoms& atoms, int ordering) {
  TShellBasis shells(&atoms);
  shells.Add(2, std::vector<std::array<double, 2>>{{0.9, 0.6}, {0.25, 0.5}}, atoms.Get(0), false);
  auto basis = shells.GetBasisForAtoms(&atoms, true, false, ordering, true);
  basis->SetLastFirstBasisFunctionToParentAtoms();
  return basis;
}

// Size of the pure-with-lower-L space of the atoms' shells (= the cartesian size).
inline int CartesianSize(TAtoms& atoms, int ordering) {
  TAOStructure s(atoms, ordering);
  return s.GetAllShells()->GetCartesianSize();
}

// Coefficients over the atoms' cartesian functions in the order of `ordering`, from a vector in
// the program's own pure order with the lower-L functions after each shell's pure ones.
inline TRealArray PureToOrderedCart(TAtoms& atoms, int ordering, const TRealArray& pureWithLowerL) {
  TAOStructure structure(atoms, ordering);
  auto shells = structure.GetAllShells();
  TRealArray defCart = PureToCartCoefs(pureWithLowerL, *shells, false);
  auto p = GetPermutationToOrdering(structure, kOrderDefault, false, true);
  TRealArray out(defCart.size(), 0.0);
  for (int i = 0; i < p->Count(); ++i) out[static_cast<size_t>(p->Get(i))] = defCart[static_cast<size_t>(i)];
  return out;
}

// Positions of the lower-L functions in the own pure-with-lower-L order of the atoms' shells.
inline std::vector<int> LowerLPositions(TAtoms& atoms, int ordering) {
  TAOStructure structure(atoms, ordering);
  auto shells = structure.GetAllShells();
  auto aos = shells->GetPureAOs(kOrderDefault, false);
  std::vector<int> r;
  for (int i = 0; i < aos->Count(); ++i)
    if (aos->Get(i)->Symmetry > 999) r.push_back(i);
  return r;
}

// `n` random vectors of the pure space (lower-L components 0), seeded.
inline std::vector<TRealArray> RandomPureVectors(TAtoms& atoms, int ordering, int n, unsigned seed) {
  const int size = CartesianSize(atoms, ordering);
  const std::vector<int> lower = LowerLPositions(atoms, ordering);
  std::vector<TRealArray> r;
  unsigned x = seed;
  for (int k = 0; k < n; ++k) {
    TRealArray v(static_cast<size_t>(size));
    for (auto& c : v) {
      x = x * 1664525u + 1013904223u;
      c = ((x >> 8) % 20001) / 10000.0 - 1.0;
    }
    for (int p : lower) v[static_cast<size_t>(p)] = 0;
    r.push_back(std::move(v));
  }
  return r;
}

// A list of TMOs with the given coefficients, energies -10 + k and occupations.
inline std::unique_ptr<TMOs> MakeMOs(const std::vector<TRealArray>& coefs, const std::vector<double>& occs = {}) {
  auto mos = std::make_unique<TMOs>();
  for (size_t k = 0; k < coefs.size(); ++k) {
    auto mo = std::make_unique<TMO>();
    mo->OccList = coefs[k];
    mo->Energy = -10.0 + static_cast<double>(k);
    mo->OccupationNum = k < occs.size() ? occs[k] : 0.0;
    mos->AddOrb(std::move(mo));
  }
  return mos;
}

// A restricted TMOsSet over atoms and basis it does not own.
inline std::unique_ptr<TMOsSet> MakeSet(TAtoms* atoms, TBasis* basis, int ordering, std::unique_ptr<TMOs> mos,
                                        const std::string& name = "Main molecular orbitals") {
  auto set = std::make_unique<TMOsSet>();
  set->Name = name;
  set->Atoms = atoms;
  set->Basis = basis;
  set->AOsOrdering = ordering;
  set->SetHasEnergy(true);
  TCustomOrbitals* l = mos.release();
  set->SetLists(l, l);
  return set;
}

// Value of every orbital of a list at a point, with the given basis.
inline std::vector<double> OrbitalValues(TBasis& basis, int ordering, const TCustomOrbitals& orbs, double x, double y,
                                         double z) {
  basis.PrepareToCals(ordering);
  TDoubleArray v = basis.CalcBasisValuesVector(TCoords{x, y, z}, nullptr);
  std::vector<double> r;
  for (int k = 0; k < orbs.Count(); ++k) {
    const TRealArray& c = orbs.Get(k)->OccList;
    long double s = 0;
    for (size_t i = 0; i < c.size() && i < v.size(); ++i) s += static_cast<long double>(c[i]) * v[i];
    r.push_back(static_cast<double>(s));
  }
  return r;
}

}  // namespace zt::calctest
