/*
 * Tests building 3D molecules. Input coordinates in bohr are converted to Angstrom, and each
 * atom's element record comes from the program-wide table, by charge or else by symbol. Bonds are
 * added by a distance rule on covalent radii, and CenterOfMass is the plain mean of the positions.
 * The same file checks the GL vector helpers and that masking floating-point exceptions makes bad
 * arithmetic give inf or NaN instead of trapping.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "chem/glgeometry.h"
#include "chem/molecule3d.h"

using namespace zt;

namespace {

// Places an atom of element z on the x axis at x, with coordinates used as given (no bohr
// conversion) and atom number 1.
TAtom3D AtomAt(int z, double x) { return TAtom3D(1, MakeCoords(x, 0, 0), GetAtomsData().GetAtomData(z)); }

// Divides by kBohrToAngstrom so that BuildMolecule3D's conversion back yields the Angstrom values
// written in the tests.
TMoleculeAtom BohrAtom(int number, int charge, const char* name, double xA, double yA, double zA) {
  return {number, charge, name, xA / kBohrToAngstrom, yA / kBohrToAngstrom, zA / kBohrToAngstrom};
}

}  // namespace

// The cases fit a bond whenever the distance is up to about the sum of the covalent radii plus
// 0.3. Carbon gives 0.77+0.77+0.3=1.84, radon 1.0+1.0+0.3=2.3 and hydrogen 0.32+0.32+0.3=0.94.
// There is no lower limit, so distance 0 counts as bonded, and the rule is symmetric.
TEST(Molecule3D, BondRuleAtItsThreshold) {
  struct Case {
    int z1, z2;
    double distance;
    bool bonded;
  } cases[] = {
      {6, 6, 1.80, true},    {6, 6, 1.90, false},   {6, 6, 1.8399, true},  {6, 6, 1.8401, false},
      {86, 86, 2.25, true},  {86, 86, 2.35, false},  // empty covalent radii read as 1.0
      {1, 1, 0.95, false},   {1, 1, 0.94, true},     {1, 8, 0.9572, true}, {6, 6, 0.0, true},
  };
  for (const auto& c : cases) {
    const TAtom3D a = AtomAt(c.z1, 0), b = AtomAt(c.z2, c.distance);
    EXPECT_EQ(IsBondBetween(a, b), c.bonded) << c.z1 << "-" << c.z2 << " at " << c.distance;
    EXPECT_EQ(IsBondBetween(b, a), c.bonded);
  }
}

// The fields are number, charge and name; iron's charge of 0 makes its element be found by symbol.
TEST(Molecule3D, BuiltFromBohrCoordinates) {
  // Water plus a lone iron whose charge is unknown (found by its symbol), far away.
  const std::vector<TMoleculeAtom> atoms = {
      BohrAtom(1, 8, "O", 0, 0, 0),
      BohrAtom(2, 1, "H", 0.9572, 0, 0),
      BohrAtom(3, 1, "H", -0.2399872, 0.9266272, 0),
      BohrAtom(4, 0, "Fe", 10, 10, 10),
  };
  auto mol = BuildMolecule3D(atoms);
  ASSERT_EQ(mol->AtomCount(), 4);
  TGraph& g = mol->Graph();
  // Iron lies far from the water, so only the two O-H bonds exist.
  EXPECT_EQ(g.edgesCount(), 2);
  EXPECT_NE(g.GetEdge(mol->Atom(0), mol->Atom(1)), nullptr);
  EXPECT_NE(g.GetEdge(mol->Atom(0), mol->Atom(2)), nullptr);
  EXPECT_EQ(g.GetEdge(mol->Atom(1), mol->Atom(2)), nullptr);
  // Edges in order of the pairs (i, then j).
  EXPECT_EQ(g.edges().Items(0)->v2, mol->Atom(1));
  EXPECT_EQ(g.edges().Items(1)->v2, mol->Atom(2));

  EXPECT_EQ(mol->Atom(3)->AtomData.Symbol, "Fe");
  // ParenAtomNumber is the input record's number, not its index.
  EXPECT_EQ(mol->Atom(3)->ParenAtomNumber, 4);
  EXPECT_EQ(mol->Atom(1)->AtomData.Number, 1);
  EXPECT_NEAR(mol->Atom(1)->Coords.X, 0.9572, 1e-12);
  EXPECT_NEAR(mol->Atom(3)->Coords.Z, 10.0, 1e-12);
  // The exact comparison shows that the conversion multiplies the bohr value by 0.529177210818
  // exactly as written here.
  EXPECT_EQ(mol->Atom(1)->Coords.X, atoms[1].X * 0.529177210818);

  // Plain mean of the coordinates, no masses.
  EXPECT_NEAR(mol->CenterOfMass.X, (0.9572 - 0.2399872 + 10) / 4, 1e-12);
  EXPECT_NEAR(mol->CenterOfMass.Y, (0.9266272 + 10) / 4, 1e-12);
  EXPECT_NEAR(mol->CenterOfMass.Z, 2.5, 1e-12);
}

TEST(Molecule3D, SingleAtomEmptyMoleculeAndCopy) {
  // The charge is 26 and the name is empty, so the element is found by charge. A single atom's
  // centre is simply its position.
  auto one = BuildMolecule3D({BohrAtom(7, 26, "", 1.0, -2.0, 3.0)});
  EXPECT_EQ(one->Graph().edgesCount(), 0);
  EXPECT_NEAR(one->CenterOfMass.X, 1.0, 1e-12);
  EXPECT_NEAR(one->CenterOfMass.Y, -2.0, 1e-12);
  EXPECT_NEAR(one->CenterOfMass.Z, 3.0, 1e-12);

  // With no atoms the centre stays at zero; no division by a zero count shows through.
  TMolecule3D empty;
  EXPECT_EQ(empty.AtomCount(), 0);
  EXPECT_EQ(empty.CenterOfMass.X, 0);
  TMolecule3D fromEmpty(std::make_unique<TGraph>());
  EXPECT_EQ(fromEmpty.CenterOfMass.Z, 0);

  // A molecule's graph can be copied: atoms keep their number, position and element.
  auto mol = BuildMolecule3D({BohrAtom(1, 6, "C", 0, 0, 0), BohrAtom(2, 6, "C", 1.54, 0, 0)});
  auto copy = mol->Graph().getCopy();
  ASSERT_EQ(copy->VerticesCount(), 2);
  ASSERT_EQ(copy->edgesCount(), 1);
  // The cast succeeds, so copying an atom yields a TAtom3D that keeps its number, position and
  // element.
  auto* a = dynamic_cast<TAtom3D*>(copy->Vertices().Items(1));
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, mol->Atom(1));
  EXPECT_EQ(a->ParenAtomNumber, 2);
  EXPECT_EQ(a->Coords.X, mol->Atom(1)->Coords.X);
  EXPECT_EQ(a->AtomData.Symbol, "C");
  TMolecule3D second(std::move(copy));
  // Building a molecule from a graph recomputes the centre: (0 + 1.54) / 2 = 0.77.
  EXPECT_NEAR(second.CenterOfMass.X, 0.77, 1e-12);
}

TEST(GLGeometry, SameValueAndNormals) {
  // The tolerance lies between a difference of 9e-6 (same) and 2e-5 (different).
  EXPECT_TRUE(GLSameValue(1.0, 1.0 + 9e-6));
  EXPECT_FALSE(GLSameValue(1.0, 1.0 + 2e-5));

  struct Case {
    TGLVector v;
    bool exists;
    TGLVector n;
  } cases[] = {
      {{0, 0, 2}, true, {1, 1, 0}},
      {{0, 0, 0}, false, {}},
      {{1e-6f, 0, 3}, true, {1, 1, static_cast<float>(-1e-6 / 3)}},
      {{2, 1, 1}, true, {-1, 1, 1}},
      {{0, 4, 2}, true, {1, -0.5f, 1}},
      {{1e-6f, 1e-6f, 1e-6f}, false, {}},
  };
  // The expected normals fit this rule: set the other two components to 1 and solve for the
  // component of largest magnitude. For (2,1,1), X = -(1+1)/2 = -1; for (0,4,2), Y = -(0+2)/4 =
  // -0.5. Vectors that count as zero have no normal.
  for (const auto& c : cases) {
    auto n = c.v.GetNormalTo();
    ASSERT_EQ(n.has_value(), c.exists) << c.v.X << " " << c.v.Y << " " << c.v.Z;
    if (!n) continue;
    EXPECT_FLOAT_EQ(n->X, c.n.X);
    EXPECT_FLOAT_EQ(n->Y, c.n.Y);
    EXPECT_FLOAT_EQ(n->Z, c.n.Z);
    if (!c.v.IsZero() && c.v.X != 1e-6f) {
      EXPECT_NEAR(n->DotProduct(c.v), 0.0f, 1e-6f);
    }
  }
}

TEST(GLGeometry, VectorOperations) {
  TGLVector tiny(1e-6f, 0, 0);
  // Normalize leaves a vector whose length counts as zero unchanged instead of dividing by that
  // tiny length.
  tiny.Normalize();
  EXPECT_EQ(tiny.X, 1e-6f);  // a length that counts as zero leaves it unchanged
  EXPECT_TRUE(tiny.IsZero());

  TGLVector v(3, 4, 0);
  EXPECT_FLOAT_EQ(v.Length(), 5);
  v.Normalize();
  EXPECT_FLOAT_EQ(v.X, 0.6f);
  EXPECT_FLOAT_EQ(v.Y, 0.8f);

  const TGLVector x(1, 0, 0), y(0, 1, 0);
  const TGLVector z = x.CrossProduct(y);
  EXPECT_EQ(z.X, 0);
  EXPECT_EQ(z.Y, 0);
  EXPECT_EQ(z.Z, 1);
  EXPECT_EQ(y.CrossProduct(x).Z, -1);
  EXPECT_FLOAT_EQ(TGLVector(1, 2, 3).DotProduct(TGLVector(4, -5, 6)), 12);

  // Worked: (1,2,3)×2 = (2,4,6), +(1,1,1) = (3,5,7), −(0,5,0) = (3,0,7).
  TGLVector w(1, 2, 3);
  w.MultByConst(2);
  w.Add(TGLVector(1, 1, 1));
  w.Subtract(TGLVector(0, 5, 0));
  EXPECT_EQ(w.X, 3);
  EXPECT_EQ(w.Y, 0);
  EXPECT_EQ(w.Z, 7);
  EXPECT_FALSE(w.IsZero());
  EXPECT_TRUE(TGLVector().IsZero());

  // MakeGL4DVector sets W to 1; ToArray fills both the TSingle4 array type and a plain float[4].
  TGL4DVector p = MakeGL4DVector(1, 2, 3);
  TSingle4 arr{};
  p.ToArray(arr);
  EXPECT_EQ(arr, (TSingle4{1, 2, 3, 1}));
  TGL4DVector q(p);
  q.W = 0.5f;
  float raw[4];
  q.ToArray(raw);
  EXPECT_EQ(raw[3], 0.5f);

  // 1.5, -2 and 0.25 convert exactly between float and double; the other way, 0.1 becomes the
  // nearest float, 0.1f.
  const TCoords c = GLVectorToCoords(TGLVector(1.5f, -2, 0.25f));
  EXPECT_EQ(c.X, 1.5);
  EXPECT_EQ(c.Y, -2);
  EXPECT_EQ(c.Z, 0.25);
  const TGLVector back = CoordsToGLVector(MakeCoords(0.1, 2, -3));
  EXPECT_EQ(back.X, 0.1f);
  EXPECT_EQ(back.Z, -3.0f);
}

TEST(GLGeometry, MaskedFloatingPointExceptionsGiveSpecialValues) {
  // After masking, division by zero gives inf, 0/0 gives NaN and overflow gives inf, without
  // trapping. volatile keeps the compiler from working these out at build time.
  MaskFloatingPointExceptions();
  volatile double zero = 0.0, big = 1e308;
  EXPECT_TRUE(std::isinf(1.0 / zero));
  EXPECT_TRUE(std::isnan(zero / zero));
  EXPECT_TRUE(std::isinf(big * 10));
  EXPECT_GT(std::numeric_limits<double>::denorm_min() * static_cast<double>(zero + 1), 0.0);
}

TEST(Molecule3D, FromTheAtomsOfACalculation) {
  // TAtom takes bohr coordinates and a name. Charge is set only on carbon; the other atoms are
  // found by symbol.
  TAtoms atoms;
  auto c = std::make_unique<TAtom>(0, 0, 0, "C");
  c->Charge = 6;
  c->Number = 1;
  auto o = std::make_unique<TAtom>(1.2 / kBohrToAngstrom, 0, 0, "O");  // charge unknown: by symbol
  o->Number = 2;
  auto mn = std::make_unique<TAtom>(0, 5.0 / kBohrToAngstrom, 0, "Mn");
  mn->Number = 3;
  atoms.Add(std::move(c));
  atoms.Add(std::move(o));
  atoms.Add(std::move(mn));

  EXPECT_EQ(GetAtomDataOfAtom(*atoms.Get(0)).Symbol, "C");
  TAtomData d;
  // This overload fills a record passed by the caller instead of returning one.
  GetAtomDataOfAtom(*atoms.Get(1), d);
  EXPECT_EQ(d.Number, 8);
  EXPECT_EQ(GetAtomDataOfAtom(*atoms.Get(2)).Name, "manganese");
  // An unknown symbol gives the default record with number -1; the name is restored before the
  // molecule is built.
  atoms.Get(2)->SetName("Xx");
  EXPECT_EQ(GetAtomDataOfAtom(*atoms.Get(2)).Number, -1);
  atoms.Get(2)->SetName("Mn");

  auto mol = BuildMolecule3D(atoms);
  ASSERT_EQ(mol->AtomCount(), 3);
  // C-O at 1.2 Angstrom is bonded; manganese, 5 Angstrom away, has no bond.
  EXPECT_EQ(mol->Graph().edgesCount(), 1);
  EXPECT_NE(mol->Graph().GetEdge(mol->Atom(0), mol->Atom(1)), nullptr);
  EXPECT_EQ(mol->Atom(1)->AtomData.Symbol, "O");
  EXPECT_EQ(mol->Atom(2)->ParenAtomNumber, 3);
  EXPECT_EQ(mol->Atom(2)->AtomData.Number, 25);
  EXPECT_NEAR(mol->Atom(1)->Coords.X, 1.2, 1e-12);
}
