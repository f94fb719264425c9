// Small builders shared by the basis tests.
#pragma once

#include <memory>
#include <string>

#include "basis/basis.h"
#include "basis/shellbasis.h"
#include "chem/atoms.h"

namespace zt::test {

inline std::string DataPath(const std::string& name) { return std::string(ZT_TEST_DATA_DIR) + "/basis/" + name; }

inline std::unique_ptr<TAtoms> MakeAtoms(std::initializer_list<std::tuple<const char*, double, double, double>> list) {
  auto atoms = std::make_unique<TAtoms>(true);
  for (const auto& [name, x, y, z] : list) atoms->Add(std::make_unique<TAtom>(x, y, z, name));
  atoms->SetSelfAsParentToAtoms();
  return atoms;
}

// Water in bohr, as in the reference files of tests/data/basis.
inline std::unique_ptr<TAtoms> MakeWater() {
  return MakeAtoms({{"O", 0.0, 0.0, 0.2}, {"H", 0.0, 1.43, -0.9}, {"H", 0.0, -1.43, -0.9}});
}

// The basis of `atoms` from a library file of tests/data/basis, closed like a reader closes it.
inline std::unique_ptr<TBasis> LibraryBasis(TAtoms& atoms, const std::string& file, bool pure, int ordering) {
  TShellBasis shells(&atoms);
  shells.LoadFromFile(DataPath(file));
  auto basis = shells.GetBasisForAtoms(&atoms, true, pure, ordering, true);
  basis->SetLastFirstBasisFunctionToParentAtoms();
  return basis;
}

}  // namespace zt::test
