#include "basis/shellcodes.h"

#include "chem/shells.h"

namespace zt {

bool GetShellCodes(int L, bool isPure, int qcSoftware, bool spDel, std::vector<int>& codes) {
  std::optional<std::vector<int>> list = GetShellAOCodes(L, isPure, qcSoftware, spDel);
  if (!list) {
    codes.clear();
    return false;
  }
  codes = std::move(*list);
  return true;
}

}  // namespace zt
