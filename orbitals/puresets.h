// Orbital sets derived from an existing one: the same orbitals over pure (spherical) functions,
// over cartesian functions, or projected onto another basis; the test whether a cartesian set is
// in fact a pure one written in cartesian form; deletion of coefficients by AO kind; and labels
// by the irreducible representations of C2v.
//
// Every generator goes through the program's own AO order (AO-ordering code 100):
//   G1  a new empty set of the source's class; AOsOrdering 100; HasEnergy and IsUHF copied;
//   G2  the source's AO structure (its atoms in its AOsOrdering) and all its shells;
//   G3  the permutation that takes the source's coefficients into the own order of its kind;
//   G4  every orbital of the alpha list (and of the beta list when unrestricted) copied with its
//       energy, note, label, occupation and OrbitalID (not renumbered), its coefficients
//       permuted by G3 and then transformed shell by shell.
// A source whose AO-ordering code has no shell lists (0: an unknown program, a symmetry-blocked
// listing) cannot be cut into shells: the generators give nothing for it.
//
// The new sets belong to the caller and own their atoms and, when they have one, their basis.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "core/records.h"
#include "orbitals/orbitalsets.h"

namespace zt {

// Whether the AO-ordering code has shell lists, so that AO-order operations can work on it.
bool HasShellOrdering(int aosOrdering);

// The set's AOs hold a cartesian function of L >= 2 (TAOs::IsCart); false without atoms.
// Recorded in FIsCart (1 yes, 2 no).
bool IsCart(TCustomOrbitalsSet& set);
// A cartesian set is actually pure when neither list holds more orbitals than there are basis
// functions and no orbital (virtual ones included) has a lower-L component (AO codes > 999 of
// the pure form) of magnitude 1e-5 or more.  True for a set that is not cartesian.
bool IsActuallyPure(const TCustomOrbitalsSet& set);

// The same orbitals over pure functions, named source name + "- Pure"; nullptr when the set is
// not cartesian or its AO order is unknown.  spDel drops the lower-L functions of the cartesian
// shells; without it they stay after the pure functions of their shell (the vectors keep the
// cartesian length).  A failure of the basis conversion propagates.
std::unique_ptr<TCustomOrbitalsSet> GenPureMOsSet(const TCustomOrbitalsSet& set, bool spDel);
// The same orbitals over cartesian functions, named source name + "- Cartesian"; nullptr when
// the set is already cartesian or its AO order is unknown.  spDel tells that the source vectors
// hold no lower-L functions.  When the basis conversion fails the new set has no basis.
std::unique_ptr<TCustomOrbitalsSet> GenCartesianMOsSet(const TCustomOrbitalsSet& set, bool spDel);
// A cartesian set reordered into the program's own cartesian order (no transform); nullptr for
// an unknown AO order.
std::unique_ptr<TCustomOrbitalsSet> GenCartesianMOsSetInDefauldOrderingFromCart(const TCustomOrbitalsSet& set);

// The orbitals projected onto another basis, c' = S22^-1 S12^T c, then c'[l] *= reNormCoefs[l].
// The new set (class from the collection's class-name table for the set's stored class name,
// named "New") owns newBasis and its atoms: the atoms the basis owns, else `newAtoms`.  Needs a
// basis on the source set and one factor per new basis function (ERangeError otherwise);
// EConvertError when the class name has no class.
std::unique_ptr<TCustomOrbitalsSet> GetProjectedMOs(const TCustomOrbitalsSet& set, std::unique_ptr<TBasis> newBasis,
                                                    std::unique_ptr<TAtoms> newAtoms,
                                                    const TRealArray& reNormCoefs);

// Coefficient editing on the occupied orbitals of the alpha list (and of the beta list when
// unrestricted): the coefficients of the chosen AOs become 0; an orbital then left with no
// coefficient of magnitude 1e-12 or more (a virtual one that never had any included) gets every
// coefficient 1 and occupation 0.
// s and p functions that are the fourth or a later AO of their type code in the set's AOs.
void DelAllSPExcept5s5p(TCustomOrbitalsSet& set);
// Functions whose L (lower-L codes included) is L.
void DelOrbsCoeffsWithL(TCustomOrbitalsSet& set, int L);
// Functions whose type code is one of syms.
void DelOrbsCoeffsWithSymms(TCustomOrbitalsSet& set, const std::vector<int>& syms);

// Labels every orbital with a C2v representation ("a1", "b1", "b2", "a2", or "??" when another
// representation within 0.2 of the largest coefficient sits on an AO of L 0 to 3) and appends
// " SErr=" + the largest coefficient outside the chosen representation to its note.  Orbitals
// without coefficients are left alone.  Always true.
bool SetC2vSymm(TCustomOrbitalsSet& set);

}  // namespace zt
