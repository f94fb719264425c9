// The AO type codes of one shell in a program's order, as a plain list.
#pragma once

#include <vector>

namespace zt {

// The codes of TShell::GetAOs(L, isPure, qcSoftware, spDel).  False (codes empty) when the
// AO-ordering code has no shell lists.
bool GetShellCodes(int L, bool isPure, int qcSoftware, bool spDel, std::vector<int>& codes);

}  // namespace zt
