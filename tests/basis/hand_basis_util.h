// A basis built by hand, for the export and general-basis tests.
#pragma once

#include <array>
#include <memory>
#include <tuple>
#include <vector>

#include "basis/basis.h"
#include "basis/gaussnorm.h"
#include "chem/aocodes.h"
#include "chem/atoms.h"
#include "chem/shells.h"

namespace zt::test {

// A basis built by hand from (name, charge, position) and shells (atom, L, (exponent, c)).  The
// stored coefficient is c·N(L, α)·f(m), not normalised again, so that the texts print c itself.
struct HandShell {
  int atom;
  int L;
  std::vector<std::array<double, 2>> prims;
  int pure = -1;  // 1 pure, 0 cartesian, -1 as the basis says
};
struct HandBasis {
  std::unique_ptr<TAtoms> atoms;
  std::unique_ptr<TBasis> basis;
};
inline HandBasis MakeHandBasis(std::initializer_list<std::tuple<const char*, int, double, double, double>> atomList,
                        std::initializer_list<HandShell> shellList, bool pure = true, int ordering = kOrderGaussian) {
  HandBasis hb;
  hb.atoms = std::make_unique<TAtoms>(true);
  for (const auto& [name, charge, x, y, z] : atomList) {
    auto a = std::make_unique<TAtom>(x, y, z, "X");
    a->Name = name;  // kept as given (blanks, case), as a reader may store it
    a->Charge = charge;
    hb.atoms->Add(std::move(a));
  }
  hb.atoms->SetSelfAsParentToAtoms();
  hb.basis = std::make_unique<TBasis>(hb.atoms.get());
  for (int a = 0; a < hb.atoms->Count(); ++a) {
    TAtom* atom = hb.atoms->Get(a);
    auto aos = std::make_unique<TAOs>(true);
    for (const auto& s : shellList) {
      if (s.atom != a) continue;
      const std::vector<int> codes = GetShellAOCodes(s.L, s.pure < 0 ? pure : s.pure == 1, ordering, true).value();
      for (int code : codes) {
        auto term = std::make_unique<TContractedGaussFunctionTerm>(hb.atoms.get());
        for (const auto& p : s.prims) term->Add(p[0], p[1] * GetGaussNorm(s.L, p[0]) * GetRelativeAONorm(code), atom);
        hb.basis->BasisFunctions->Add(std::make_unique<TBasisFunction>(hb.atoms.get(), atom, std::move(term), code));
        aos->Add(0, code);
      }
    }
    atom->ReplaceAOs(std::move(aos));
  }
  return hb;
}

}  // namespace zt::test
