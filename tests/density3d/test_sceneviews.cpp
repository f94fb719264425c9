/*
 * Checks the scene views: molecule views that turn a molecule's atoms and bonds into spheres, half
 * cylinders and lines, how each scene option changes them, the bond pair search, and density views
 * that build isosurfaces from a grid. The Water fixture gives a document view that owns one
 * molecule view of the water molecule. TRecordingScene records what LoadToScene sends, so a test
 * can compare object order and the origin. Most tests build views, change options on the
 * document's OptScene3D, call UpdateFromOptScene3D and then read the GL objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "chem/elements.h"
#include "core/errors.h"
#include "density3d/isocache.h"
#include "density3d/sceneviews.h"
#include "views_test_util.h"

namespace zt {
namespace {

using test::TRecordingScene;

// Fills the cache with element data for charges 0 to 118 on first use; at() throws for any other
// charge, so a bad charge fails the test.
const TAtomData& ElementOf(int z) {
  static std::vector<TAtomData> cache;
  if (cache.empty())
    for (int i = 0; i <= 118; ++i) cache.push_back(GetAtomsData().GetAtomData(i));
  return cache.at(static_cast<size_t>(z));
}

float Dist(const TGLVector& a, const TGLVector& b) {
  return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
}

TGLVector PosOf(const TGLObject& o) { return TGLVector(o.Position().X, o.Position().Y, o.Position().Z); }

// Compares only the red, green and blue parts of the GL colour, so a transparency setting never
// affects colour checks.
bool SameColor(const TGLColor& a, TColor c) {
  const TGLColor b = ColorToGL(c);
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Members are destroyed in reverse order, so doc and its views go before mol; view is a pointer
// the document owns after Add.
struct Water {
  std::unique_ptr<TMolecule3D> mol = test::WaterMolecule();
  TDocumentView doc{&GetAtomsData()};
  TMoleculeView* view = nullptr;
  Water() {
    view = new TMoleculeView(mol.get(), &doc);
    doc.MoleculeViews->Add(view);
  }
  // Atom and bond views are indexed in the molecule's vertex and bond order.
  TAtomView* atom(int i) const { return view->AtomViews->Get(i); }
  TBondView* bond(int i) const { return view->BondsViews->Get(i); }
};

TEST(MoleculeView, WaterAtConstruction) {
  Water w;
  ASSERT_EQ(w.view->AtomViews->Count(), 3);
  const char* titles[] = {"O1", "H2", "H3"};
  const int charges[] = {8, 1, 1};
  for (int i = 0; i < 3; ++i) {
    const TAtomView& a = *w.atom(i);
    EXPECT_EQ(a.FParentAtom, w.mol->Atom(i));  // vertex order
    EXPECT_EQ(a.ParentMoleculeView, w.view);
    const TGLSphere& s = *a.FGLSphere;
    // The default radius is the van der Waals radius divided by 5, which is the scale 0.2 also
    // checked in the defaults row.
    EXPECT_FLOAT_EQ(s.FRadius, float(ElementOf(charges[i]).VDWRadius / 5));
    EXPECT_TRUE(SameColor(s.GLColor(), ElementOf(charges[i]).Color));
    EXPECT_EQ(s.Text, titles[i]);
    EXPECT_EQ(s.FSlices, 24);
    EXPECT_EQ(s.FStacks, 24);
    EXPECT_FLOAT_EQ(s.Position().X, float(w.mol->Atom(i)->Coords.X));
    EXPECT_FLOAT_EQ(s.Position().Y, float(w.mol->Atom(i)->Coords.Y));
  }
  // O-H twice; H...H (1.58 A) is no bond.
  ASSERT_EQ(w.view->BondsViews->Count(), 2);
  for (int b = 0; b < 2; ++b) {
    const TBondView& v = *w.bond(b);
    EXPECT_EQ(v.AtomView1, w.atom(0));
    EXPECT_EQ(v.AtomView2, w.atom(b + 1));
    const TGLVector p1 = PosOf(*v.AtomView1->FGLSphere), p2 = PosOf(*v.AtomView2->FGLSphere);
    const float len = Dist(p1, p2);
    const TGLVector mid((p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2, (p1.Z + p2.Z) / 2);
    // The fixture's O-H distance of 1.8708 bohr is about 0.99 Angstrom, so positions here are in
    // Angstrom.
    EXPECT_NEAR(len, 0.99, 1e-5);
    // Cylinder 1 at P1 along d, cylinder 2 at P2 along -d, each half the bond.
    EXPECT_LT(Dist(PosOf(*v.GlCylinder1), p1), 1e-6f);
    EXPECT_LT(Dist(PosOf(*v.GlCylinder2), p2), 1e-6f);
    EXPECT_FLOAT_EQ(v.GlCylinder1->FHeight, len / 2);
    EXPECT_FLOAT_EQ(v.GlCylinder2->FHeight, len / 2);
    // The direction is the whole vector from P1 to P2, not normalised and not halved, although
    // each cylinder is only len / 2 high.
    EXPECT_FLOAT_EQ(v.GlCylinder1->FDirection.X, p2.X - p1.X);
    EXPECT_FLOAT_EQ(v.GlCylinder1->FDirection.Y, p2.Y - p1.Y);
    EXPECT_FLOAT_EQ(v.GlCylinder2->FDirection.X, p1.X - p2.X);
    EXPECT_FLOAT_EQ(v.GlCylinder2->FDirection.Y, p1.Y - p2.Y);
    for (const TGLCylinder* c : {v.GlCylinder1.get(), v.GlCylinder2.get()}) {
      // 0.07 is the default bond radius for both ends of both halves.
      EXPECT_FLOAT_EQ(c->FBaseRadius, 0.07f);
      EXPECT_FLOAT_EQ(c->FTopRadius, 0.07f);
      EXPECT_EQ(c->FSlices, 24);
      EXPECT_EQ(c->FStacks, 24);
    }
    // Each half in its own atom's colour.
    EXPECT_TRUE(SameColor(v.GlCylinder1->GLColor(), ElementOf(8).Color));
    EXPECT_TRUE(SameColor(v.GlCylinder2->GLColor(), ElementOf(1).Color));
    // Line1 runs from P1 to the midpoint and Line2 from the midpoint to P2, matching the two
    // cylinder halves.
    EXPECT_LT(Dist(TGLVector(v.Line1->X1, v.Line1->Y1, v.Line1->Z1), p1), 1e-6f);
    EXPECT_LT(Dist(TGLVector(v.Line1->X2, v.Line1->Y2, v.Line1->Z2), mid), 1e-6f);
    EXPECT_LT(Dist(TGLVector(v.Line2->X1, v.Line2->Y1, v.Line2->Z1), mid), 1e-6f);
    EXPECT_LT(Dist(TGLVector(v.Line2->X2, v.Line2->Y2, v.Line2->Z2), p2), 1e-6f);
  }

  // Loading: spheres in vertex order, then per bond cylinder, cylinder, line, line; then the
  // point of origin at minus the plain mean of the coordinates.
  TRecordingScene scene;
  w.doc.LoadToScene(scene);
  // 3 spheres plus 2 bonds of 4 objects each gives 11.
  ASSERT_EQ(scene.Objects.size(), 11u);
  EXPECT_EQ(scene.Objects[0], w.atom(0)->FGLSphere.get());
  EXPECT_EQ(scene.Objects[1], w.atom(1)->FGLSphere.get());
  EXPECT_EQ(scene.Objects[2], w.atom(2)->FGLSphere.get());
  for (int b = 0; b < 2; ++b) {
    EXPECT_EQ(scene.Objects[3 + 4 * b], w.bond(b)->GlCylinder1.get());
    EXPECT_EQ(scene.Objects[4 + 4 * b], w.bond(b)->GlCylinder2.get());
    EXPECT_EQ(scene.Objects[5 + 4 * b], w.bond(b)->Line1.get());
    EXPECT_EQ(scene.Objects[6 + 4 * b], w.bond(b)->Line2.get());
  }
  ASSERT_TRUE(scene.Origin.has_value());
  double mean[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    mean[0] += w.mol->Atom(i)->Coords.X / 3;
    mean[1] += w.mol->Atom(i)->Coords.Y / 3;
    mean[2] += w.mol->Atom(i)->Coords.Z / 3;
  }
  // The origin is minus the unweighted mean, with W 0, so the molecule is centred in the scene.
  EXPECT_NEAR(scene.Origin->X, -mean[0], 1e-6);
  EXPECT_NEAR(scene.Origin->Y, -mean[1], 1e-6);
  EXPECT_NEAR(scene.Origin->Z, -mean[2], 1e-6);
  EXPECT_EQ(scene.Origin->W, 0.0f);

  // The document's radius scale takes over at the next update.
  w.doc.OptScene3D->OptScene3DAtoms->RefRadius = 0.5;
  w.doc.UpdateFromOptScene3D();
  for (int i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(w.atom(i)->FGLSphere->FRadius, float(ElementOf(charges[i]).VDWRadius * 0.5));
}

// One row per option change from the defaults: what is shown afterwards.
TEST(MoleculeView, OptionsTable) {
  // One option change per row; each row gets a fresh Water, so no row sees another row's settings.
  struct Row {
    const char* name;
    std::function<void(TOptScene3D&)> set;
    std::function<void(const Water&)> check;
  };
  auto sphereShown = [](const Water& w, int i) { return w.atom(i)->FGLSphere->Visible(); };
  // Both cylinder halves must agree on visibility; the helper asserts that before returning the
  // first one's state.
  auto cylShown = [](const Water& w, int b) {
    EXPECT_EQ(w.bond(b)->GlCylinder1->Visible(), w.bond(b)->GlCylinder2->Visible());
    return w.bond(b)->GlCylinder1->Visible();
  };
  // The same holds for the two line halves of a bond.
  auto lineShown = [](const Water& w, int b) {
    EXPECT_EQ(w.bond(b)->Line1->Visible(), w.bond(b)->Line2->Visible());
    return w.bond(b)->Line1->Visible();
  };
  const std::vector<Row> rows = {
      {"defaults", [](TOptScene3D&) {},
       [&](const Water& w) {
         for (int i = 0; i < 3; ++i) EXPECT_TRUE(sphereShown(w, i));
         for (int b = 0; b < 2; ++b) {
           EXPECT_TRUE(cylShown(w, b));
           EXPECT_FALSE(lineShown(w, b));
         }
         EXPECT_FLOAT_EQ(w.atom(0)->FGLSphere->FRadius, float(ElementOf(8).VDWRadius * 0.2));
       }},
      {"equate to bond radius, wireframe bonds",
       [](TOptScene3D& o) {
         o.OptScene3DAtoms->Style = 1;
         o.OptScene3DBonds->Style = 1;
       },
       [&](const Water& w) {
         for (int i = 0; i < 3; ++i) {
           // Atom style 1 with wireframe bonds gives spheres of radius 0 that stay visible, while
           // lines replace the cylinders.
           EXPECT_EQ(w.atom(i)->FGLSphere->FRadius, 0.0f);
           EXPECT_TRUE(sphereShown(w, i));
         }
         for (int b = 0; b < 2; ++b) {
           EXPECT_FALSE(cylShown(w, b));
           EXPECT_TRUE(lineShown(w, b));
         }
       }},
      {"equate to bond radius, cylinders",
       [](TOptScene3D& o) {
         o.OptScene3DAtoms->Style = 1;
         o.OptScene3DBonds->BondSize = 0.11;
       },
       [&](const Water& w) {
         // Atom style 1 takes the bond size as the sphere radius, so atoms and cylinders share
         // 0.11.
         EXPECT_FLOAT_EQ(w.atom(1)->FGLSphere->FRadius, 0.11f);
         EXPECT_FLOAT_EQ(w.bond(0)->GlCylinder2->FBaseRadius, 0.11f);
         EXPECT_FLOAT_EQ(w.bond(0)->GlCylinder2->FTopRadius, 0.11f);
       }},
      {"constant radius",
       [](TOptScene3D& o) {
         // Style 2 uses RefRadius itself as the radius of every atom, whatever its element.
         o.OptScene3DAtoms->Style = 2;
         o.OptScene3DAtoms->RefRadius = 0.3;
       },
       [&](const Water& w) {
         for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(w.atom(i)->FGLSphere->FRadius, 0.3f);
       }},
      {"hide hydrogens", [](TOptScene3D& o) { o.HideHydrogens = true; },
       [&](const Water& w) {
         // Hiding hydrogens hides their spheres and every bond that touches one, both cylinders
         // and lines.
         EXPECT_TRUE(sphereShown(w, 0));
         EXPECT_FALSE(sphereShown(w, 1));
         EXPECT_FALSE(sphereShown(w, 2));
         for (int b = 0; b < 2; ++b) {
           EXPECT_FALSE(cylShown(w, b));
           EXPECT_FALSE(lineShown(w, b));
         }
       }},
      {"show bonds off", [](TOptScene3D& o) { o.OptScene3DBonds->ShowBonds = false; },
       [&](const Water& w) {
         for (int i = 0; i < 3; ++i) EXPECT_TRUE(sphereShown(w, i));
         for (int b = 0; b < 2; ++b) {
           EXPECT_FALSE(cylShown(w, b));
           EXPECT_FALSE(lineShown(w, b));
         }
       }},
      {"show bonds off, wireframe",
       [](TOptScene3D& o) {
         o.OptScene3DBonds->ShowBonds = false;
         o.OptScene3DBonds->Style = 1;
       },
       [&](const Water& w) {
         // With ShowBonds off, the wireframe style shows no lines either.
         for (int b = 0; b < 2; ++b) EXPECT_FALSE(lineShown(w, b));
       }},
      {"show structure off",
       [](TOptScene3D& o) {
         o.ShowStructure = false;
         o.OptScene3DBonds->Style = 1;
       },
       [&](const Water& w) {
         // Without structure, all 11 objects are still loaded but none is visible, so Paint counts
         // 0.
         TRecordingScene scene;
         w.doc.MoleculeViews->LoadToScene(scene);
         EXPECT_EQ(scene.Objects.size(), 11u);
         EXPECT_EQ(scene.Paint(), 0);  // loaded, but nothing of it is drawn
       }},
      {"individual colours off", [](TOptScene3D& o) { o.OptScene3DAtoms->IndividualColor = false; },
       [&](const Water& w) {
         // Without individual colours, every atom takes one colour and the bond halves follow
         // their atoms' colour.
         for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameColor(w.atom(i)->FGLSphere->GLColor(), 0x00008000));
         EXPECT_TRUE(SameColor(w.bond(0)->GlCylinder1->GLColor(), 0x00008000));  // atoms' colour
       }},
      {"bonds in their own colour", [](TOptScene3D& o) { o.OptScene3DBonds->UseAtomsColor = false; },
       [&](const Water& w) {
         for (int b = 0; b < 2; ++b) {
           // With UseAtomsColor off, all four objects of a bond take one bond colour, while atoms
           // keep their element colour.
           EXPECT_TRUE(SameColor(w.bond(b)->GlCylinder1->GLColor(), 0x00C0C0C0));
           EXPECT_TRUE(SameColor(w.bond(b)->GlCylinder2->GLColor(), 0x00C0C0C0));
           EXPECT_TRUE(SameColor(w.bond(b)->Line1->GLColor(), 0x00C0C0C0));
           EXPECT_TRUE(SameColor(w.bond(b)->Line2->GLColor(), 0x00C0C0C0));
         }
         EXPECT_TRUE(SameColor(w.atom(0)->FGLSphere->GLColor(), ElementOf(8).Color));
       }},
      {"lines take their cylinder's colour", [](TOptScene3D& o) { o.OptScene3DBonds->Style = 1; },
       [&](const Water& w) {
         // In wireframe, each line half takes the colour of its own atom, as the cylinders do.
         EXPECT_TRUE(SameColor(w.bond(0)->Line1->GLColor(), ElementOf(8).Color));
         EXPECT_TRUE(SameColor(w.bond(0)->Line2->GLColor(), ElementOf(1).Color));
       }},
      {"numbers off", [](TOptScene3D& o) { o.OptScene3DAtoms->ShowNumbers = false; },
       [&](const Water& w) {
         // Without numbers, the label is only the element symbol.
         EXPECT_EQ(w.atom(0)->FGLSphere->Text, "O");
         EXPECT_EQ(w.atom(2)->FGLSphere->Text, "H");
       }},
      {"symbols off", [](TOptScene3D& o) { o.OptScene3DAtoms->ShowSymbols = false; },
       [&](const Water& w) { EXPECT_EQ(w.atom(2)->FGLSphere->Text, "3"); }},
      {"quality", [](TOptScene3D& o) { o.SetQuality(10); },
       [&](const Water& w) {
         // SetQuality sets both slices and stacks of spheres and cylinders alike.
         EXPECT_EQ(w.atom(0)->FGLSphere->FSlices, 10);
         EXPECT_EQ(w.atom(0)->FGLSphere->FStacks, 10);
         EXPECT_EQ(w.bond(1)->GlCylinder2->FSlices, 10);
         EXPECT_EQ(w.bond(1)->GlCylinder2->FStacks, 10);
       }},
  };
  // SCOPED_TRACE names the failing row; options are set before UpdateFromOptScene3D, which is what
  // applies them.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Water w;
    r.set(*w.doc.OptScene3D);
    w.doc.UpdateFromOptScene3D();
    r.check(w);
  }
}

// Hiding hydrogens hides only bonds with a hydrogen end, so in H-O-O-H just the O-O bond stays
// visible.
TEST(MoleculeView, HidingHydrogensKeepsBondsBetweenHeavyAtoms) {
  // H-O-O-H: the O-O bond stays, both O-H bonds go.
  std::vector<TMoleculeAtom> atoms = {
      {1, 1, "H", -2.6, 1.6, 0}, {2, 8, "O", -1.4, 0, 0}, {3, 8, "O", 1.4, 0, 0}, {4, 1, "H", 2.6, -1.6, 0}};
  auto mol = BuildMolecule3D(atoms);
  TDocumentView doc(&GetAtomsData());
  auto* view = new TMoleculeView(mol.get(), &doc);
  doc.MoleculeViews->Add(view);
  ASSERT_EQ(view->BondsViews->Count(), 3);
  doc.OptScene3D->HideHydrogens = true;
  doc.UpdateFromOptScene3D();
  for (int b = 0; b < 3; ++b) {
    const TBondView& v = *view->BondsViews->Get(b);
    // The O-O bond is found by its atom views rather than by its position in the list.
    const bool oo = v.AtomView1 == view->AtomViews->Get(1) && v.AtomView2 == view->AtomViews->Get(2);
    EXPECT_EQ(v.GlCylinder1->Visible(), oo) << b;
  }
}

// A hidden view loads nothing; a non-owning TBasicViews list loads all views through
// DoLoadToScene, and through LoadToScene skips hidden ones; each loaded molecule view sets the
// origin again.
TEST(MoleculeView, LoadingHonoursVisibilityAndTheLastOriginWins) {
  auto water = test::WaterMolecule();
  std::vector<TMoleculeAtom> far = {{1, 6, "C", 20, 20, 20}};
  auto carbon = BuildMolecule3D(far);
  TDocumentView doc(&GetAtomsData());
  auto* a = new TMoleculeView(water.get(), &doc);
  auto* b = new TMoleculeView(carbon.get(), &doc);
  doc.MoleculeViews->Add(a);
  doc.MoleculeViews->Add(b);

  // Hidden: LoadToScene adds nothing and leaves the origin.
  a->SetVisible(false);
  TRecordingScene scene;
  a->LoadToScene(scene);
  EXPECT_TRUE(scene.Objects.empty());
  EXPECT_FALSE(scene.Origin.has_value());

  // A window's own list loads every listed view whatever its visibility.
  TBasicViews mine(false);
  mine.AddObj(b);
  mine.AddObj(a);
  // Adding a view already held returns its existing index and adds no second entry.
  EXPECT_EQ(mine.AddObj(a), 1);  // held already
  EXPECT_EQ(mine.Count(), 2);
  mine.DoLoadToScene(scene);
  // The carbon view loads 1 sphere and the water view 11 objects.
  EXPECT_EQ(scene.Objects.size(), 1u + 11u);
  ASSERT_TRUE(scene.Origin.has_value());
  // a was added after b, so the water's origin overwrites the carbon's, and the origin was set
  // twice.
  EXPECT_NEAR(scene.Origin->X, -water->CenterOfMass.X, 1e-6);  // the last loaded wins
  EXPECT_EQ(scene.OriginSets, 2);

  TRecordingScene other;
  mine.LoadToScene(other);  // a is hidden
  EXPECT_EQ(other.Objects.size(), 1u);
  // The carbon sits at 20 bohr, so its origin is -20 times kBohrToAngstrom.
  EXPECT_NEAR(other.Origin->X, -20.0 * kBohrToAngstrom, 1e-5);  // bohr in, Angstrom out
  // The window's list frees nothing: the document still owns both views.
}

TEST(MoleculeView, BadInput) {
  TDocumentView doc(&GetAtomsData());
  {
    // An empty molecule gives no views and no objects, yet still sets the origin, to zero.
    TMolecule3D empty;
    TMoleculeView v(&empty, &doc);
    EXPECT_EQ(v.AtomViews->Count(), 0);
    EXPECT_EQ(v.BondsViews->Count(), 0);
    TRecordingScene scene;
    v.LoadToScene(scene);
    EXPECT_TRUE(scene.Objects.empty());
    ASSERT_TRUE(scene.Origin.has_value());
    EXPECT_EQ(scene.Origin->X, 0.0f);
    EXPECT_EQ(scene.Origin->Y, 0.0f);
    EXPECT_EQ(scene.Origin->Z, 0.0f);
  }
  {
    // A dummy atom has no element data: a sphere of radius 0 that only carries its label, in
    // every radius style that scales the van der Waals radius.
    std::vector<TMoleculeAtom> atoms = {{1, 8, "O", 0, 0, 0}, {2, 0, "X", 0, 0, 3.0}};
    auto mol = BuildMolecule3D(atoms);
    auto* v = new TMoleculeView(mol.get(), &doc);
    doc.MoleculeViews->Add(v);
    const TGLSphere& x = *v->AtomViews->Get(1)->FGLSphere;
    // The dummy atom's radius stays 0 after UpdateFromOptScene3D too, while oxygen gets a positive
    // radius.
    EXPECT_EQ(x.FRadius, 0.0f);
    EXPECT_FALSE(x.Text.empty());
    EXPECT_TRUE(x.Visible());
    doc.UpdateFromOptScene3D();
    EXPECT_EQ(x.FRadius, 0.0f);
    EXPECT_GT(v->AtomViews->Get(0)->FGLSphere->FRadius, 0.0f);
  }
  {
    // An atom view outside a molecule view has no title.
    TAtom3D atom(1, MakeCoords(0, 0, 0), ElementOf(6));
    // With no parent molecule view there is no title and Update has no options to apply, so the
    // radius keeps its value from construction.
    TAtomView v(&atom, nullptr);
    EXPECT_EQ(v.GetTitle(), "");
    v.Update();  // no options: nothing happens
    EXPECT_FLOAT_EQ(v.FGLSphere->FRadius, float(ElementOf(6).VDWRadius / 5));
  }
}

TEST(MoleculeView, FreesBondsBeforeAtomsAndTheDocumentFreesAll) {
  // Under ASan: a bond view that touched its atom views while being freed would show here.
  auto mol = test::WaterMolecule();
  auto doc = std::make_unique<TDocumentView>(&GetAtomsData());
  doc->MoleculeViews->Add(new TMoleculeView(mol.get(), doc.get()));
  // The document view reports version 1.6 for both Version and MinCompatableVersion.
  EXPECT_EQ(doc->Version(), 1.6);
  EXPECT_EQ(doc->MinCompatableVersion(), 1.6);
  // CreateX throws EAbstractError, so a document view cannot be built from a stream.
  EXPECT_THROW(doc->CreateX(), EAbstractError);  // views are never read from a stream
  TMoleculeViews& list = *doc->MoleculeViews;
  EXPECT_EQ(list.Mol3DtoMolView(mol.get()), list.Get(0));
  EXPECT_TRUE(list.HasMoleculeViewWithMolecule3D(mol.get()));
  EXPECT_FALSE(list.HasMoleculeViewWithMolecule3D(nullptr));
  EXPECT_EQ(list.Get(0)->AtomViews->GetFromAtom(mol->Atom(2)), list.Get(0)->AtomViews->Get(2));
  // Looking up a null atom gives nullptr rather than throwing.
  EXPECT_EQ(list.Get(0)->AtomViews->GetFromAtom(nullptr), nullptr);
  // Freeing the document frees its molecule views, and in each view the bond views before the atom
  // views.
  doc.reset();
}

// The cell list must give exactly the pairs, in exactly the order, of the plain scan.
TEST(BondPairs, CellListMatchesThePlainScan) {
  // A fixed seed keeps the 700 random atoms, and so the expected pairs, the same on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(-9, 9);
  const int charges[] = {1, 6, 7, 8, 16, 26};
  std::vector<std::unique_ptr<TAtom3D>> owned;
  std::vector<const TAtom3D*> atoms;
  for (int i = 0; i < 700; ++i) {
    const int z = charges[i % 6];
    owned.push_back(std::make_unique<TAtom3D>(i + 1, MakeCoords(pos(rng), pos(rng), pos(rng)), ElementOf(z)));
    atoms.push_back(owned.back().get());
  }
  // Two carbons just inside the bond limit 2 r + 0.3, far from the cloud.
  const double lim = (2 * ElementOf(6).CovalentRadius + 0.3) * (1 - 1e-12);
  owned.push_back(std::make_unique<TAtom3D>(701, MakeCoords(40, 40, 40), ElementOf(6)));
  owned.push_back(std::make_unique<TAtom3D>(702, MakeCoords(40 + lim, 40, 40), ElementOf(6)));
  atoms.push_back(owned[700].get());
  atoms.push_back(owned[701].get());

  std::vector<std::pair<int, int>> plain;
  for (int i = 0; i < int(atoms.size()); ++i)
    for (int j = i + 1; j < int(atoms.size()); ++j)
      if (IsBondBetween(*atoms[i], *atoms[j])) plain.emplace_back(i, j);
  // More than 100 pairs make the comparison of order and content meaningful.
  ASSERT_GT(plain.size(), 100u);
  EXPECT_EQ(FindBondPairs(atoms), plain);
  EXPECT_EQ(plain.back(), std::make_pair(700, 701));

  // A coordinate that is not a number sends the search back to the plain scan.
  owned.push_back(std::make_unique<TAtom3D>(703, MakeCoords(std::nan(""), 0, 0), ElementOf(6)));
  atoms.push_back(owned.back().get());
  EXPECT_EQ(FindBondPairs(atoms), plain);
}

// ---- density views --------------------------------------------------------------------------

TEST(DensityView, MemoryEstimateOverCells) {
  struct Row {
    int64_t nx, ny, nz, mb;
  };
  // The rows fit cells times PointMemorySize bytes over 2^20, rounded half to even, with at least
  // 1: 64*64*32*60 bytes is exactly 7.5 MB and gives 8, 128*64*48*60 is 22.5 MB and gives 22, and
  // 1*1*1 gives 1.
  const Row rows[] = {
      {0, 5, 5, 1},         {1, 1, 1, 1}, {100, 100, 100, 57}, {64, 64, 32, 8},  // exactly 7.5: half to even
      {128, 64, 48, 22},                                                         // exactly 22.5: half to even
      {200, 200, 200, 458},
  };
  for (const Row& r : rows) EXPECT_EQ(TDensityView::MemoryMBOfCells(r.nx, r.ny, r.nz), r.mb) << r.nx << " " << r.ny;
  EXPECT_EQ(TDensityView::PointMemorySize, 60);
}

TEST(DensityView, BuildsBothSignsOverTheGridAndLoadsItsSurface) {
  test::TTermProbe probe;
  // LobeField changes sign with x, so an isovalue of 0.1 yields both a plus and a minus surface.
  auto grid = test::FieldGrid(&probe, -2, 2, 6, 1.0, test::LobeField);
  TCubeData* raw = grid.get();
  auto view = TDensityView::Create(grid, 0.1);
  // Create takes the grid out of the caller's unique_ptr, which is left null.
  EXPECT_EQ(grid, nullptr);  // taken
  EXPECT_EQ(view->CubeData(), raw);
  EXPECT_EQ(view->IsoValue(), 0.1);
  const TGlSurface& s = *view->GlSurface;
  EXPECT_GT(s.PlusTriangleCount(), 0u);
  EXPECT_GT(s.MinusTriangleCount(), 0u);
  EXPECT_FLOAT_EQ(s.xmin, -2.f);
  EXPECT_FLOAT_EQ(s.xmax, 2.f);
  // The surface reads the grid's own points: no copy.
  EXPECT_EQ(s.Lattice().Points, raw->GetGrid().Points());
  // A lattice has one more point than cells along each axis.
  EXPECT_EQ(s.Lattice().NX, raw->CubeDataCointainer()->nX + 1);
  // The same mesh as the builder gives over the same lattice.
  TTriangleMesh plus;
  AppendIsoSurface(raw->GetGrid().IsoLattice(), 0.1, plus);
  EXPECT_EQ(s.PlusMesh().Vertices, plus.Vertices);
  EXPECT_EQ(view->GetMemoryMB(), 1);

  // Transparency sets the alpha of both the plus colour and MinusColor.
  view->SetTransparency(0.25);
  EXPECT_FLOAT_EQ(s.GLColor()[3], 0.25f);
  EXPECT_FLOAT_EQ(s.MinusColor[3], 0.25f);

  TRecordingScene scene;
  view->LoadToScene(scene);
  ASSERT_EQ(scene.Objects.size(), 1u);
  EXPECT_EQ(scene.Objects[0], view->GlSurface.get());
  // A density view adds its surface but leaves the origin to the molecule views.
  EXPECT_FALSE(scene.Origin.has_value());
  view->SetVisible(false);
  // A hidden view adds nothing, so the scene still holds only the first object.
  view->LoadToScene(scene);
  EXPECT_EQ(scene.Objects.size(), 1u);
}

TEST(DensityView, BadGrids) {
  test::TTermProbe probe;
  {
    // Zero cells along one axis: a view without triangles that still counts 1 MB.
    auto grid = test::BoxGrid(&probe, -1, -1, 0, 1, 1, 0, 4);
    ASSERT_EQ(grid->CubeDataCointainer()->nZ, 0);
    auto view = TDensityView::Create(grid, 0.5);
    EXPECT_EQ(view->GlSurface->Mesh().TriangleCount(), 0u);
    EXPECT_EQ(view->GetMemoryMB(), 1);
  }
  {
    // A cancelled grid is refused and stays the caller's.
    TGridSampling s;
    s.Threads = 1;
    // A progress callback that returns false stops the sampling, so the grid is incomplete; Create
    // refuses it with EArgumentError and does not take it.
    s.Progress = [](double) { return false; };
    auto grid = std::make_unique<TCubeData>(test::FieldJob(&probe), -2, -2, -2, 2, 2, 2, 4, false, s);
    ASSERT_FALSE(grid->IsComplete());
    EXPECT_THROW(TDensityView::Create(grid, 0.5), EArgumentError);
    EXPECT_NE(grid, nullptr);
  }
  {
    // Out of memory while building: EOutOfMemory with its message, the grid left to the caller.
    auto grid = test::FieldGrid(&probe, -1, 1, 3);
    // The build probe is static, so it must be set back to nullptr after this case or later builds
    // would throw too; its bad_alloc comes out as EOutOfMemory with the message "Out of memory".
    TDensityView::SetBuildProbe([](int64_t) { throw std::bad_alloc(); });
    try {
      TDensityView::Create(grid, 0.5);
      ADD_FAILURE() << "no error";
    } catch (const EOutOfMemory& e) {
      EXPECT_STREQ(e.what(), "Out of memory");
    }
    TDensityView::SetBuildProbe(nullptr);
    EXPECT_NE(grid, nullptr);
    std::unique_ptr<TCubeData> none;
    // A null grid is refused with EArgumentError.
    EXPECT_THROW(TDensityView::Create(none, 0.5), EArgumentError);
  }
}

// Setting the isovalue of hidden views costs nothing; a view's meshes follow when read.
TEST(DensityView, IsovalueIsAppliedWhenTheMeshesAreRead) {
  test::TTermProbe probe;
  TDensityViews cache;
  for (int i = 0; i < 10; ++i) {
    // The factor 1 + i makes each of the 10 grids differ.
    auto grid = test::FieldGrid(&probe, -2, 2, 4, 1.0 + i, test::LobeField);
    cache.Add(TDensityView::Create(grid, 0.1));
  }
  auto builds = [&] {
    int n = 0;
    for (int i = 0; i < cache.Count(); ++i) n += cache.Get(i)->GlSurface->BuildCount();
    return n;
  };
  // Create builds each mesh once, so 10 builds in all.
  ASSERT_EQ(builds(), 10);
  cache.HideAll();
  // Setting the isovalue on hidden views only marks their meshes as pending; no build runs.
  for (int i = 0; i < 10; ++i) cache.Get(i)->SetIsoValue(0.2);
  EXPECT_EQ(builds(), 10);
  EXPECT_EQ(cache.Get(4)->IsoValue(), 0.2);
  EXPECT_TRUE(cache.Get(4)->GlSurface->MeshesPending());

  cache.Get(4)->SetVisible(true);
  TRecordingScene scene;
  cache.LoadToScene(scene);
  ASSERT_EQ(scene.Objects.size(), 1u);
  // Paint reads the mesh of the one visible view, which rebuilds it at 0.2; the nine hidden ones
  // stay pending.
  scene.Paint();  // reads the meshes as a renderer does
  EXPECT_EQ(builds(), 11);
  EXPECT_EQ(cache.Get(4)->GlSurface->BuildCount(), 2);
  TTriangleMesh at02;
  AppendIsoSurface(cache.Get(4)->CubeData()->GetGrid().IsoLattice(), 0.2, at02);
  EXPECT_EQ(cache.Get(4)->GlSurface->PlusMesh().Vertices, at02.Vertices);

  // A change below 1e-12 rebuilds nothing, also for the hidden ones once read.
  for (int i = 0; i < 10; ++i) cache.Get(i)->SetIsoValue(0.2 + 1e-13);
  scene.Paint();
  EXPECT_EQ(builds(), 11);
  // Back to the value the hidden meshes were built at: nothing to rebuild for them either.
  for (int i = 0; i < 10; ++i) cache.Get(i)->SetIsoValue(0.1);
  // Reading every mesh at 0.1 rebuilds only view 4: the hidden nine were last built at 0.1, so
  // their pending change has come back to the built value.
  for (int i = 0; i < 10; ++i) (void)cache.Get(i)->GlSurface->Mesh();
  EXPECT_EQ(builds(), 12);  // only view 4, which had moved to 0.2
}

}  // namespace
}  // namespace zt
