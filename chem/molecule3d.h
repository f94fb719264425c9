// A molecule in 3D: a graph whose vertices are atoms with coordinates in Angstrom and their
// element record, joined wherever the bond rule holds.  The 3D scene draws atoms and bonds from
// it and centres the view on its centre of geometry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chem/atoms.h"
#include "chem/elements.h"
#include "chem/graph.h"
#include "core/units.h"
#include "numerics/vector3d.h"

namespace zt {

// Bohr to Angstrom, as the molecule builder converts atom coordinates.
// Added to the sum of the two covalent radii in the bond rule, Angstrom.
inline constexpr long double kBondTolerance = 0.3L;

class TAtom3D : public TVertexObj {
 public:
  TAtom3D() = default;
  TAtom3D(int parenAtomNumber, const TCoords& coords, const TAtomData& atomData)
      : ParenAtomNumber(parenAtomNumber), Coords(coords), AtomData(atomData) {}

  int ParenAtomNumber = 0;  // the Number of the calculation's atom it stands for
  TCoords Coords;           // Angstrom
  TAtomData AtomData;

  // A copy with the same number, position and element, so that a molecule's graph can be
  // copied.
  std::unique_ptr<TVertexObj> getCopy() const override;
};

// True when the distance of A and B (Angstrom) is at most the sum of their covalent radii plus
// 0.3 Angstrom; equality counts as bonded.
bool IsBondBetween(const TAtom3D& a, const TAtom3D& b);

class TMolecule3D {
 public:
  // An empty graph, centre (0, 0, 0).
  TMolecule3D();
  // Takes the graph (vertices are TAtom3D) and sets the centre to the plain mean of the atom
  // coordinates; (0, 0, 0) for a graph without atoms.
  explicit TMolecule3D(std::unique_ptr<TGraph> graph);

  TGraph& Graph() const { return *FGraph; }
  // Replaces (and frees) the graph; the centre stays as it is until UpdateCenterOfMass.
  void SetGraph(std::unique_ptr<TGraph> graph);
  void UpdateCenterOfMass();

  int AtomCount() const { return FGraph->VerticesCount(); }
  TAtom3D* Atom(int i) const { return static_cast<TAtom3D*>(FGraph->Vertices().Items(i)); }

  // Mean of the atom coordinates (no masses), Angstrom.
  TCoords CenterOfMass;

 private:
  std::unique_ptr<TGraph> FGraph;
};

// What the builder needs of one atom of a calculation.
struct TMoleculeAtom {
  int Number = 0;     // the atom's number in its calculation
  int Charge = -1;    // nuclear charge; below 1 when unknown
  std::string Name;   // element symbol, used when the charge is unknown
  double X = 0, Y = 0, Z = 0;  // bohr
};

// The molecule of a list of atoms: one TAtom3D per atom in list order (coordinates converted to
// Angstrom, element record of GetAtomDataOfAtom, from `table` or the program-wide table),
// then an edge for every pair i < j, in order of i and then j, that the bond rule joins.
std::unique_ptr<TMolecule3D> BuildMolecule3D(const std::vector<TMoleculeAtom>& atoms,
                                             const TAtomsData* table = nullptr);

// The same for the atoms of a calculation (Number, Charge, Name, X, Y, Z in bohr).
std::unique_ptr<TMolecule3D> BuildMolecule3D(const TAtoms& atoms, const TAtomsData* table = nullptr);

// The element record of an atom of a calculation: GetAtomDataOfAtom of its charge and Name
// (an ECP atom's charge less its core still names its element; program-wide table).
TAtomData GetAtomDataOfAtom(const TAtom& atom);
inline void GetAtomDataOfAtom(const TAtom& atom, TAtomData& data) { data = GetAtomDataOfAtom(atom); }

// Masks the floating-point exceptions of the processor for the whole process, so that invalid
// operations, division by zero, overflow and underflow give NaN, infinities and denormals
// instead of traps.  Start-up calls it once.
void MaskFloatingPointExceptions();

}  // namespace zt
