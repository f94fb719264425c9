// The title of the spectrum chart's energy axis that the program gives for an energy unit.
#pragma once

#include <string>

namespace zt {

// The title for an energy unit (0 nm, 1 eV, 2 cm-1, 3 a.u.; others as nm): it names the quantity
// the unit measures ("Wavelength, nm", "Energy, eV", "Wavenumber, cm-1", "Energy, a.u.").
const char* EnergyAxisDefaultTitle(int unit);
// Whether `title` is a title the program gave the axis for some unit, now or in earlier versions
// (which wrote "Wavelength, <unit>" for every unit), rather than one a user typed.  Such a title
// follows the unit; any other title stays.
bool IsEnergyAxisDefaultTitle(const std::string& title);

}  // namespace zt
