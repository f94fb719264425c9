// The unit conversions of the program, each defined once here: every reader, analysis and window
// converts with these (energies kept in eV, lengths in bohr).
#pragma once

namespace zt {

inline constexpr double kEVPerHartree = 27.211386245988;     // eV per hartree
inline constexpr double kBohrToAngstrom = 0.529177210818;    // Å per bohr
inline constexpr double kAngstromToBohr = 1.0 / kBohrToAngstrom;

}  // namespace zt
