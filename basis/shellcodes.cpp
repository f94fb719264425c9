/*
 * Turns the optional result of GetShellAOCodes into a plain vector, raising EBasisReadError that
 * names qcSoftware when there is none.
 */
#include "basis/shellcodes.h"

#include <string>

#include "chem/shells.h"
#include "core/errors.h"

namespace zt {

std::vector<int> GetShellCodes(int L, bool isPure, int qcSoftware, bool spDel) {
  std::optional<std::vector<int>> list = GetShellAOCodes(L, isPure, qcSoftware, spDel);
  if (!list)
    throw EBasisReadError("Error reading basis set: the AO ordering code " + std::to_string(qcSoftware) +
                          " has no shell lists");
  // Moving out of the optional hands the list over without a copy.
  return std::move(*list);
}

}  // namespace zt
