/*
 * Checks that a molecule read from a file matches the calculation's, returning an empty string on
 * a match and a message describing the first mismatch otherwise. The atom count is checked first,
 * then the element at each index, then every pairwise distance against an absolute tolerance in
 * bohr. Atoms must therefore appear in the same order in both lists.
 */
#include "chem/samemolecule.h"

#include <cmath>

#include "chem/atoms.h"
#include "chem/ecp.h"
#include "chem/elements.h"
#include "core/format.h"

namespace zt {

namespace {

std::string ElementSymbol(const TAtom& a) { return GetAtomsData().GetAtomData(ElementNumberOfAtom(a)).Symbol; }

}  // namespace

std::string CompareMolecules(const TAtoms& calculation, const TAtoms& file, double toleranceBohr) {
  if (calculation.Count() != file.Count())
    return "the file has " + IntToStr(file.Count()) + " atoms, the calculation " + IntToStr(calculation.Count());
  for (int i = 0; i < file.Count(); ++i) {
    const TAtom& a = *calculation.Get(i);
    const TAtom& b = *file.Get(i);
    if (ElementNumberOfAtom(a) != ElementNumberOfAtom(b))
      return "atom " + IntToStr(i + 1) + " is " + ElementSymbol(b) + " in the file and " + ElementSymbol(a) +
             " in the calculation";
  }
  // Distances do not depend on the orientation, which programs choose each in their own way.
  for (int i = 0; i < file.Count(); ++i)
    for (int j = i + 1; j < file.Count(); ++j) {
      const double dc = GetDistanceBetweenAtoms(*calculation.Get(i), *calculation.Get(j));
      const double df = GetDistanceBetweenAtoms(*file.Get(i), *file.Get(j));
      if (std::fabs(dc - df) > toleranceBohr)
        return "atoms " + IntToStr(i + 1) + " and " + IntToStr(j + 1) + " are " + FloatToStrFixed(df, 4) +
               " bohr apart in the file and " + FloatToStrFixed(dc, 4) + " bohr in the calculation";
    }
  return {};
}

}  // namespace zt
