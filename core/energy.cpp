/*
 * Converts an energy between nm, eV, cm-1 and Hartree in two steps: the source value becomes eV,
 * then eV becomes the target unit.
 */
#include "core/energy.h"

namespace zt {

double ConvertEnergy(int fromUnit, int toUnit, double value) {
  if (fromUnit == toUnit) return value;
  double e = value;
  switch (fromUnit) {
    case euNm:
      e = value == 0 ? 50.0 : kNmTimesEV / value;
      break;
    case euCm:
      e = value / kCmPerEV;
      break;
    case euHartree:
      e = value * kEVPerHartree;
      break;
    default:
      break;
  }
  switch (toUnit) {
    case euNm:
      // Wavelength is inverse to energy: 2 eV gives 1239.848738 / 2 = 619.92 nm.
      return e > 0 ? kNmTimesEV / e : 1.0e9;
    case euEV:
      return e;
    case euCm:
      return e * kCmPerEV;
    case euHartree:
      return e / kEVPerHartree;
    default:
      return value;
  }
}

}  // namespace zt
