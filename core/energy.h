// Energy units and their conversion.
#pragma once

#include "core/units.h"

namespace zt {

// Energy-unit codes.
enum : int { euNm = 0, euEV = 1, euCm = 2, euHartree = 3 };

constexpr double kNmTimesEV = 1239.848738;       // wavelength in nm times energy in eV
constexpr double kCmPerEV = 8065.5447;           // cm-1 per eV

// Converts value from one unit code to another through eV.  A wavelength of 0 nm reads as 50 eV;
// an energy of 0 or less converts to 1e9 nm.  An unknown source code counts as eV; an unknown
// target code returns the value unchanged.
double ConvertEnergy(int fromUnit, int toUnit, double value);

}  // namespace zt
