// The AO type codes of one shell in a program's order, as a plain list.
#pragma once

#include <vector>

namespace zt {

// The codes of GetShellAOCodes(L, isPure, qcSoftware, spDel) (chem/shells.h).  Raises
// EBasisReadError when the AO-ordering code has no shell lists.
std::vector<int> GetShellCodes(int L, bool isPure, int qcSoftware, bool spDel);

}  // namespace zt
