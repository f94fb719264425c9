// Orbital labels printed by other quantum-chemistry programs beside rows of MO coefficients
// ("1S", "2PX", "3D+1", "XXY", "dxz", "f 3", "DZ**2") turned into AO type codes.
//
// Each parser normalises the text in its program's way and looks the result up in a fixed table
// of exact labels; a label that is not in the table gives 0, never an error.  Blanks inside a
// label count ("D 0" is not "D0").
#pragma once

#include <string_view>

namespace zt {

// Trimmed, leading number removed, case kept.
int GaussianLabelToSymmetry(std::string_view label);
// Trimmed, A-Z folded to lower case, no number removed.
int QchemLabelToSymmetry(std::string_view label);
// Trimmed only (cartesian labels, the repeated letter first: "YYX").
int GamessLabelToSymmetry(std::string_view label);
// Trimmed, leading number removed; a trailing apostrophe is ignored.
int SpartanLabelToSymmetry(std::string_view label);
// Trimmed, leading number removed; the Gaussian table, then the GAMESS table.
int LabelToSymmetry(std::string_view label);

}  // namespace zt
