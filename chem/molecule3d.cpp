/*
 * Builds a 3D molecule graph from a calculation's atoms. Each atom's coordinates are converted
 * from bohr to Angstrom and its element record is looked up; the atom is appended as a vertex, and
 * every pair is then tested with the bond rule to add edges. The molecule's centre is the plain
 * mean of the atom coordinates. The file also switches off floating-point traps for the process.
 */
#include "chem/molecule3d.h"

#include <cfenv>

namespace zt {

std::unique_ptr<TVertexObj> TAtom3D::getCopy() const {
  return std::make_unique<TAtom3D>(ParenAtomNumber, Coords, AtomData);
}

bool IsBondBetween(const TAtom3D& a, const TAtom3D& b) {
  // The sum is taken in long double; for example, radii 0.7 and 0.7 give a limit of 1.7, so atoms
  // 1.5 apart are bonded and atoms 1.8 apart are not.
  const long double limit = static_cast<long double>(a.AtomData.CovalentRadius) +
                            static_cast<long double>(b.AtomData.CovalentRadius) + kBondTolerance;
  return static_cast<long double>(GetCoordsDistance(a.Coords, b.Coords)) <= limit;
}

TMolecule3D::TMolecule3D() : FGraph(std::make_unique<TGraph>()) {}

// A null graph is replaced by an empty one, so Graph(), AtomCount() and UpdateCenterOfMass have a
// graph to dereference.
TMolecule3D::TMolecule3D(std::unique_ptr<TGraph> graph) : FGraph(graph ? std::move(graph) : std::make_unique<TGraph>()) {
  UpdateCenterOfMass();
}

void TMolecule3D::SetGraph(std::unique_ptr<TGraph> graph) { FGraph = graph ? std::move(graph) : std::make_unique<TGraph>(); }

void TMolecule3D::UpdateCenterOfMass() {
  long double x = 0, y = 0, z = 0;
  int n = 0;
  for (TVertexObj* v : FGraph->Vertices().List()) {
    const auto* a = dynamic_cast<const TAtom3D*>(v);
    // Vertices that are not TAtom3D are skipped and not counted in n.
    if (!a) continue;
    x += a->Coords.X;
    y += a->Coords.Y;
    z += a->Coords.Z;
    ++n;
  }
  // With no atoms n is 0 and the centre is the origin; two atoms at x = 0 and x = 2 give x = 1.
  CenterOfMass = n ? MakeCoords(static_cast<double>(x / n), static_cast<double>(y / n), static_cast<double>(z / n))
                   : TCoords{};
}

std::unique_ptr<TMolecule3D> BuildMolecule3D(const std::vector<TMoleculeAtom>& atoms, const TAtomsData* table) {
  const TAtomsData& t = table ? *table : GetAtomsData();
  auto graph = std::make_unique<TGraph>();
  std::vector<TAtom3D*> v;
  v.reserve(atoms.size());
  for (const TMoleculeAtom& a : atoms) {
    const TAtomData data = GetAtomDataOfAtom(a.Charge, a.Name, &t);
    const TCoords c = MakeCoords(a.X * kBohrToAngstrom, a.Y * kBohrToAngstrom, a.Z * kBohrToAngstrom);
    // addVertex hands back the typed pointer, so the pair loop below needs no casts.
    v.push_back(graph->addVertex(std::make_unique<TAtom3D>(a.Number, c, data)));
  }
  // Each unordered pair is tested once (j starts after i), so the cost is n(n-1)/2 distance
  // checks.
  for (size_t i = 0; i < v.size(); ++i)
    for (size_t j = i + 1; j < v.size(); ++j)
      if (IsBondBetween(*v[i], *v[j])) graph->addEdge(v[i], v[j]);
  return std::make_unique<TMolecule3D>(std::move(graph));
}

std::unique_ptr<TMolecule3D> BuildMolecule3D(const TAtoms& atoms, const TAtomsData* table) {
  std::vector<TMoleculeAtom> list;
  list.reserve(static_cast<size_t>(atoms.Count()));
  for (int i = 0; i < atoms.Count(); ++i) {
    const TAtom& a = *atoms.Get(i);
    list.push_back({a.Number, a.Charge, a.Name, a.X, a.Y, a.Z});
  }
  return BuildMolecule3D(list, table);
}

TAtomData GetAtomDataOfAtom(const TAtom& atom) { return GetAtomDataOfAtom(atom.Charge, atom.Name); }

void MaskFloatingPointExceptions() {
#if defined(__GLIBC__)
  // fedisableexcept exists only with glibc; on other platforms only the pending flags below are
  // cleared.
  fedisableexcept(FE_ALL_EXCEPT);
#endif
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace zt
