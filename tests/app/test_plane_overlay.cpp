// The atoms and bonds drawn over a plane map, as a list: which pass draws an atom, its size by
// depth, the distance filter, the back-to-front order and the bonds cut at the plane.
#include <gtest/gtest.h>

#include <cmath>

#include "app/docwindow/densityplane.h"
#include "app/docwindow/planeoverlay.h"
#include "chem/atoms.h"
#include "chem/molecule3d.h"
#include "present/colors.h"
#include "present/densityoptions.h"

using namespace zt;

namespace {

constexpr double kA = 1 / kPlaneBohr;  // bohr per Angstrom

// Water of the NWChem test (Angstrom), in the plane x = 0, shifted by dx along x.
std::unique_ptr<TAtoms> Water(double dx = 0) {
  auto atoms = std::make_unique<TAtoms>();
  auto add = [&](const char* name, int charge, int number, double x, double y, double z) {
    auto a = std::make_unique<TAtom>((x + dx) * kA, y * kA, z * kA, name);
    a->Charge = charge;
    a->Number = number;
    atoms->Add(std::move(a));
  };
  add("O", 8, 1, 0, 0, 0.1173);
  add("H", 1, 2, 0, 0.7572, -0.4692);
  add("H", 1, 3, 0, -0.7572, -0.4692);
  return atoms;
}

// The plane x = 0: a along y, b1 along z, normal +x; a 2 A square.
TPlaneFrame XPlane() {
  TPlaneFrame f;
  EXPECT_TRUE(Calc2DPlane({0, -1, -1}, {0, 1, -1}, {0, -1, 1}, false, 0, nullptr, f));
  return f;
}

}  // namespace

TEST(DensityPlaneOverlay, WaterInTheMolecularPlane) {
  auto w = Water();
  const TPlaneFrame f = XPlane();
  ASSERT_NEAR(f.C.vx, 1, 1e-15);
  TDensityAtomsOptions o;
  // Every atom lies on the plane: none behind it, all in front, in list order (equal depths).
  EXPECT_TRUE(BuildPlaneOverlay(*w, f, o, 1, 100).Atoms.empty());
  const TPlaneOverlay front = BuildPlaneOverlay(*w, f, o, 2, 100);
  ASSERT_EQ(front.Atoms.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const TOverlayAtom& a = front.Atoms[static_cast<size_t>(k)];
    EXPECT_EQ(a.Index, k);
    EXPECT_NEAR(a.Depth, 0, 1e-15);
    EXPECT_NEAR(a.Size, o.MidRadius * GetAtomDataOfAtom(*w->Get(k)).VDWRadius / 1.5, 1e-12);
  }
  EXPECT_EQ(front.Atoms[0].Label, "O1");
  EXPECT_EQ(front.Atoms[2].Label, "H3");
  // Chart positions: (atom - O).a and (atom - O).b1 in Angstrom, O at (0, -1, -1).
  EXPECT_NEAR(front.Atoms[1].Centre.X, 1.7572, 1e-12);
  EXPECT_NEAR(front.Atoms[1].Centre.Y, 1 - 0.4692, 1e-12);
  // Element colours: 40 % darker rim, 70 % lighter centre, gradient centre (35, 15).
  const TColor oxygen = GetAtomDataOfAtom(*w->Get(0)).Color & 0x00FFFFFF;
  EXPECT_EQ(front.Atoms[0].SurroundColor, DarkenColor(oxygen, 40));
  EXPECT_EQ(front.Atoms[0].CentreColor, LightenColor(oxygen, 70));
  EXPECT_DOUBLE_EQ(front.Atoms[0].Focus.X, 35);
  EXPECT_DOUBLE_EQ(front.Atoms[0].Focus.Y, 15);
  // Two O-H bonds, no H-H; grey, 3 px.
  ASSERT_EQ(front.Bonds.size(), 2u);
  EXPECT_EQ(front.Bonds[0].Atom1, 0);
  EXPECT_EQ(front.Bonds[0].Atom2, 1);
  EXPECT_EQ(front.Bonds[1].Atom2, 2);
  EXPECT_EQ(front.Bonds[0].Color, 0x00808080u);
  EXPECT_EQ(front.Bonds[0].Width, 3);
  // Options: no symbols, no numbers, no bonds, no sphere, one colour, cleaning on.
  o.ShowSymbols = false;
  o.HideBonds = true;
  o.HideSphere = true;
  o.HideAtomsIndividualColors = true;
  o.CleanAroundAtoms = true;
  const TPlaneOverlay plain = BuildPlaneOverlay(*w, f, o, 0, 100);
  EXPECT_TRUE(plain.Bonds.empty());
  ASSERT_EQ(plain.Atoms.size(), 3u);
  EXPECT_EQ(plain.Atoms[1].Label, "2");
  EXPECT_FALSE(plain.Atoms[1].Sphere);
  EXPECT_EQ(plain.Atoms[1].SurroundColor, o.AtomsColor1);
  EXPECT_TRUE(plain.Atoms[1].Clean);
  EXPECT_NEAR(plain.Atoms[1].CleanHalf, 0.5 * kPlaneBohr, 1e-15);
}

TEST(DensityPlaneOverlay, AtomsBehindThePlaneAndTheDistanceFilter) {
  const TPlaneFrame f = XPlane();
  TDensityAtomsOptions o;
  // 0.5 A behind the plane: drawn before the map only, smaller; the bonds whole there and gone
  // after the map (both ends behind).
  auto back = Water(-0.5);
  const TPlaneOverlay p1 = BuildPlaneOverlay(*back, f, o, 1, 100);
  ASSERT_EQ(p1.Atoms.size(), 3u);
  const double d = -0.5 * kA;
  EXPECT_NEAR(p1.Atoms[0].Depth, d, 1e-12);
  EXPECT_NEAR(p1.Atoms[0].Size,
              (d * (o.MaxRadius - o.MidRadius) / f.Leng1 * 0.5 + o.MidRadius) *
                  GetAtomDataOfAtom(*back->Get(0)).VDWRadius / 1.5,
              1e-12);
  EXPECT_LT(p1.Atoms[0].Size, o.MidRadius * GetAtomDataOfAtom(*back->Get(0)).VDWRadius / 1.5);
  EXPECT_EQ(p1.Bonds.size(), 2u);
  const TPlaneOverlay p2 = BuildPlaneOverlay(*back, f, o, 2, 100);
  EXPECT_TRUE(p2.Atoms.empty());
  EXPECT_TRUE(p2.Bonds.empty());
  // Filter 1: only atoms within L / 99 of the plane (and their bonds).
  EXPECT_TRUE(BuildPlaneOverlay(*back, f, o, 1, 1).Atoms.empty());
  EXPECT_TRUE(BuildPlaneOverlay(*back, f, o, 1, 1).Bonds.empty());
  auto near = Water(0.9 * f.Leng1 / 99 * kPlaneBohr);
  EXPECT_EQ(BuildPlaneOverlay(*near, f, o, 2, 1).Atoms.size(), 3u);
  auto beyond = Water(1.1 * f.Leng1 / 99 * kPlaneBohr);
  EXPECT_TRUE(BuildPlaneOverlay(*beyond, f, o, 2, 1).Atoms.empty());
  EXPECT_EQ(BuildPlaneOverlay(*beyond, f, o, 2, 2).Atoms.size(), 3u);
  // Atoms just behind the plane (-0.05 <= d < 0) are drawn in both passes.
  auto skin = Water(-0.03 * kPlaneBohr);
  EXPECT_EQ(BuildPlaneOverlay(*skin, f, o, 1, 100).Atoms.size(), 3u);
  EXPECT_EQ(BuildPlaneOverlay(*skin, f, o, 2, 100).Atoms.size(), 3u);
  // Back to front: an H moved in front of the plane comes last.
  auto mixed = Water();
  mixed->Get(1)->X = 0.3;
  mixed->Get(0)->X = -0.02;
  const TPlaneOverlay all = BuildPlaneOverlay(*mixed, f, o, 0, 100);
  ASSERT_EQ(all.Atoms.size(), 3u);
  EXPECT_EQ(all.Atoms[0].Index, 0);
  EXPECT_EQ(all.Atoms[1].Index, 2);
  EXPECT_EQ(all.Atoms[2].Index, 1);
}

TEST(DensityPlaneOverlay, BondsAreCutAtThePlaneAfterTheMap) {
  const TPlaneFrame f = XPlane();
  TDensityAtomsOptions o;
  o.ShowNumbers = false;
  // An O-H pair (bohr) with the given depths (x) of O and H.
  struct Case {
    double xO, xH;
    int bonds;     // after the map
    bool cut;      // the line stops short of the back atom
  } cases[] = {{0.5, 0.2, 1, false}, {0.5, -1.0, 1, true}, {-1.0, 0.5, 1, true},
               {-0.05, -0.5, 0, false}, {-0.04, -0.5, 1, true}, {-0.3, -0.5, 0, false}};
  for (const Case& c : cases) {
    TAtoms atoms;
    auto oxygen = std::make_unique<TAtom>(c.xO, 0, 0, "O");
    oxygen->Charge = 8;
    auto hydrogen = std::make_unique<TAtom>(c.xH, 0.8, 0.3, "H");
    hydrogen->Charge = 1;
    atoms.Add(std::move(oxygen));
    atoms.Add(std::move(hydrogen));
    const TPlaneOverlay behind = BuildPlaneOverlay(atoms, f, o, 1, 100);
    ASSERT_EQ(behind.Bonds.size(), 1u) << c.xO << " " << c.xH;
    const TPlaneOverlay front = BuildPlaneOverlay(atoms, f, o, 2, 100);
    ASSERT_EQ(static_cast<int>(front.Bonds.size()), c.bonds) << c.xO << " " << c.xH;
    if (!c.bonds) continue;
    const TOverlayBond& b = front.Bonds[0];
    if (!c.cut) {
      EXPECT_DOUBLE_EQ(b.To.X, behind.Bonds[0].To.X);
      EXPECT_DOUBLE_EQ(b.To.Y, behind.Bonds[0].To.Y);
      continue;
    }
    // From the front atom F a length d_F along the bond towards the back atom K.
    const bool oxygenBack = c.xO <= -0.05;
    const TAtom& F = *atoms.Get(oxygenBack ? 1 : 0);
    const TAtom& K = *atoms.Get(oxygenBack ? 0 : 1);
    const double dF = F.X, len = std::hypot(K.X - F.X, K.Y - F.Y, K.Z - F.Z);
    const double ey = F.Y + (K.Y - F.Y) * dF / len, ez = F.Z + (K.Z - F.Z) * dF / len;
    EXPECT_EQ(b.Atom1, oxygenBack ? 1 : 0);
    EXPECT_NEAR(b.From.X, kPlaneBohr * F.Y + 1, 1e-12);
    EXPECT_NEAR(b.To.X, kPlaneBohr * ey + 1, 1e-12);
    EXPECT_NEAR(b.To.Y, kPlaneBohr * ez + 1, 1e-12);
  }
}
