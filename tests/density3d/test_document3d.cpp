/*
 * Tests for TDocument3D. SynchronizeWithCalculations keeps one molecule view per calculation in
 * the work list, in list order. Views are kept across repeated calls, dropped for deleted
 * calculations and appended for restored ones. The call changes nothing while its loading flag is
 * set. The tests also check that a listener on the density views hears of a molecule view's end
 * while it is still alive, and that LoadObjsToScene passes only visible objects to the scene.
 * Helpers build calculations from bare atoms on the x axis.
 */
#include <gtest/gtest.h>

#include "chem/elements.h"
#include "density3d/document3d.h"
#include "density3d/isocache.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"
#include "views_test_util.h"

namespace zt {
namespace {

using test::TRecordingScene;

// A calculation with atoms only: `n` atoms of charge z along x, 1.2 bohr apart, from x0.
std::unique_ptr<TMoUnit> Unit(const char* name, int z, int n, double x0 = 0) {
  // Atom i sits at x0 + 1.2·i, so n = 3 and x0 = 10 give x = 10, 11.2 and 12.4. Every atom carries
  // the symbol "C", but Charge is set to z, and Number counts from 1.
  auto u = TMoUnit::CreateEmpty();
  u->SetName(name);
  TAtoms& atoms = *u->LstOfAtoms();
  for (int i = 0; i < n; ++i) {
    auto a = std::make_unique<TAtom>(x0 + 1.2 * i, 0.0, 0.0, "C");
    a->Charge = z;
    a->Number = i + 1;
    atoms.Add(std::move(a));
  }
  atoms.SetSelfAsParentToAtoms();
  return u;
}

// Two atoms of charge 8, flagged UHF, with a beta twin made, so AddWithTwin puts two entries in
// the list.
std::unique_ptr<TMoUnit> UnrestrictedUnit(const char* name) {
  auto u = Unit(name, 8, 2);
  u->IsUHF = true;
  u->SetKindActiveOrb(1);
  u->MakeBetaTwin();
  return u;
}

// Collects the molecule each view shows, in view order, so one comparison checks both identity and
// order.
std::vector<TMolecule3D*> Molecules(const TDocument3D& d) {
  std::vector<TMolecule3D*> m;
  for (int i = 0; i < d.DocumentView->MoleculeViews->Count(); ++i)
    m.push_back(d.DocumentView->MoleculeViews->Get(i)->FMolecule);
  return m;
}

TEST(Document3D, OneMoleculeViewPerCalculationShown) {
  TWorkMo work;
  TListOfMoUnit& list = *work.ListOfMoUnit();
  list.Add(Unit("a", 6, 2));
  list.AddWithTwin(UnrestrictedUnit("b"));
  list.Add(Unit("c", 7, 3));
  // The list is a, b, b's twin and c, which puts c at index 3.
  ASSERT_EQ(list.Count(), 4);
  TMoUnit* a = list.Get(0);
  TMoUnit* b = list.Get(1);
  TMoUnit* c = list.Get(3);
  // Because the twin shares b's molecule, synchronising gives three views, not four.
  ASSERT_EQ(list.Get(2)->Molecule3D(), b->Molecule3D());  // the pair shares one molecule

  TDocument3D doc;
  // Before any synchronisation, the document already holds one atom-data entry and one material
  // per element.
  EXPECT_EQ(doc.FAtomsData->Count(), GetAtomsData().Count());
  EXPECT_EQ(doc.DocumentView->OptScene3D->OptScene3DAtoms->AtomMaterials->Count(), GetAtomsData().Count());
  doc.SynchronizeWithCalculations(list, false);
  EXPECT_EQ(Molecules(doc), (std::vector<TMolecule3D*>{a->Molecule3D(), b->Molecule3D(), c->Molecule3D()}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.DocumentView->MoleculeViews->Get(i)->DocumentView, doc.DocumentView.get());
  TMoleculeView* viewA = doc.DocumentView->MoleculeViews->Get(0);
  TMoleculeView* viewC = doc.DocumentView->MoleculeViews->Get(2);

  // Again: nothing changes.
  doc.SynchronizeWithCalculations(list, false);
  EXPECT_EQ(doc.DocumentView->MoleculeViews->Count(), 3);
  // The same pointer shows the view was kept, not rebuilt.
  EXPECT_EQ(doc.DocumentView->MoleculeViews->Get(0), viewA);

  // Deleting the middle one (both halves, as the document does) keeps the others in order.
  b->SetDeleted(true);
  list.Get(2)->SetDeleted(true);
  doc.SynchronizeWithCalculations(list, false);
  EXPECT_EQ(Molecules(doc), (std::vector<TMolecule3D*>{a->Molecule3D(), c->Molecule3D()}));
  EXPECT_EQ(doc.DocumentView->MoleculeViews->Get(0), viewA);
  EXPECT_EQ(doc.DocumentView->MoleculeViews->Get(1), viewC);

  // While loading nothing happens, whatever the calculations say.
  b->SetDeleted(false);
  list.Get(2)->SetDeleted(false);
  c->SetDeleted(true);
  // The loading flag is true, so the restored b and the deleted c are both ignored for now.
  doc.SynchronizeWithCalculations(list, true);
  EXPECT_EQ(Molecules(doc), (std::vector<TMolecule3D*>{a->Molecule3D(), c->Molecule3D()}));
  // Afterwards: b comes back at the end, c goes.
  doc.SynchronizeWithCalculations(list, false);
  EXPECT_EQ(Molecules(doc), (std::vector<TMolecule3D*>{a->Molecule3D(), b->Molecule3D()}));
}

TEST(Document3D, ADeletedAndRestoredCalculationGetsANewViewWithTheConstructionLook) {
  TWorkMo work;
  TListOfMoUnit& list = *work.ListOfMoUnit();
  list.Add(Unit("first", 6, 2));
  list.Add(Unit("last", 8, 3, 10));
  TMoUnit* last = list.Get(1);
  TDocument3D doc;
  doc.SynchronizeWithCalculations(list, false);
  doc.DocumentView->OptScene3D->OptScene3DAtoms->RefRadius = 0.5;
  // A RefRadius of 0.5 reaches the spheres only through UpdateFromOptScene3D, giving a radius of
  // oxygen VDW × 0.5.
  doc.DocumentView->UpdateFromOptScene3D();
  const float vdw = float(GetAtomsData().GetAtomData(8).VDWRadius);
  ASSERT_FLOAT_EQ(doc.DocumentView->MoleculeViews->Get(1)->AtomViews->Get(0)->FGLSphere->FRadius, vdw * 0.5f);

  last->SetDeleted(true);
  doc.SynchronizeWithCalculations(list, false);
  ASSERT_EQ(doc.DocumentView->MoleculeViews->Count(), 1);

  last->SetDeleted(false);  // undo
  doc.SynchronizeWithCalculations(list, false);
  ASSERT_EQ(doc.DocumentView->MoleculeViews->Count(), 2);
  const TMoleculeView& back = *doc.DocumentView->MoleculeViews->Get(1);
  EXPECT_EQ(back.FMolecule, last->Molecule3D());
  EXPECT_EQ(back.AtomViews->Count(), 3);
  // The new view has VDW / 5 rather than the 0.5 factor set earlier, while the untouched first
  // view keeps its scaled radius.
  EXPECT_FLOAT_EQ(back.AtomViews->Get(0)->FGLSphere->FRadius, vdw / 5);  // construction look
  EXPECT_FLOAT_EQ(doc.DocumentView->MoleculeViews->Get(0)->AtomViews->Get(0)->FGLSphere->FRadius,
                  float(GetAtomsData().GetAtomData(6).VDWRadius) * 0.5f);
}

// A window that shows a molecule view by list hears of its end before the view is freed.
TEST(Document3D, WindowsDropAMoleculeViewBeforeItIsFreed) {
  TWorkMo work;
  TListOfMoUnit& list = *work.ListOfMoUnit();
  list.Add(Unit("a", 6, 2));
  list.Add(Unit("b", 8, 1, 20));
  TDocument3D doc;
  doc.SynchronizeWithCalculations(list, false);
  // On being told, this window removes the view from its own list and clears its scene, so a later
  // Paint finds no pointer to the freed view.
  struct TWindow : IViewsListener {
    TBasicViews Views{false};
    TRecordingScene Scene;
    int Told = 0;
    void DensityViewsFreeing(TDensityViews&) override {}
    void MoleculeViewFreeing(TMoleculeView& view) override {
      ++Told;
      EXPECT_EQ(view.AtomViews->Count(), 1);  // still alive
      Views.Remove(&view);
      Scene.ClearSceneObjects();
    }
  } window;
  // The listener is registered on the density views, and the test expects the molecule view's end
  // to arrive through it.
  doc.DocumentView->DensityViews->AddListener(&window);
  window.Views.AddObj(doc.DocumentView->MoleculeViews->Get(1));
  window.Views.DoLoadToScene(window.Scene);
  list.Get(1)->SetDeleted(true);
  doc.SynchronizeWithCalculations(list, false);
  EXPECT_EQ(window.Told, 1);
  EXPECT_EQ(window.Views.Count(), 0);
  EXPECT_EQ(window.Scene.Paint(), 0);  // nothing freed is touched (ASan)
  // The window is destroyed before doc in reverse declaration order, so it must unregister first.
  doc.DocumentView->DensityViews->RemoveListener(&window);
}

TEST(Document3D, LoadsTheVisibleViewsOnly) {
  TWorkMo work;
  TListOfMoUnit& list = *work.ListOfMoUnit();
  list.Add(Unit("a", 6, 2));
  list.Add(Unit("b", 8, 1, 20));
  TDocument3D doc;
  doc.SynchronizeWithCalculations(list, false);
  test::TTermProbe probe;
  TDensityViews& cache = *doc.DocumentView->DensityViews;
  // Two surfaces on the same box with steps 4 and 5.
  cache.Add(test::ViewOf(test::FieldGrid(&probe, -2, 2, 4)));
  cache.Add(test::ViewOf(test::FieldGrid(&probe, -2, 2, 5)));

  // Everything: two molecules (2 atoms + 1 bond, 1 atom), then two surfaces; the last molecule
  // sets the origin.
  TRecordingScene all;
  doc.LoadObjsToScene(all);
  // Molecule a gives 2 spheres, 2 cylinders and 2 lines, molecule b gives 1 sphere, and then come
  // the 2 surfaces, so the surfaces sit at indices 7 and 8.
  ASSERT_EQ(all.Objects.size(), 2u + 4u + 1u + 2u);
  EXPECT_EQ(all.Objects[7], cache.Get(0)->GlSurface.get());
  EXPECT_EQ(all.Objects[8], cache.Get(1)->GlSurface.get());
  // b's single atom is at 20 bohr, so the origin is −20 bohr expressed in ångström.
  EXPECT_NEAR(all.Origin->X, -20 * kBohrToAngstrom, 1e-5);

  // The MO-composition window's way: hide all, show one molecule and one surface.
  doc.DocumentView->MoleculeViews->HideAll();
  cache.HideAll();
  doc.DocumentView->MoleculeViews->Get(0)->SetVisible(true);
  cache.Get(1)->SetVisible(true);
  TRecordingScene two;
  doc.LoadObjsToScene(two);
  TMoleculeView& a = *doc.DocumentView->MoleculeViews->Get(0);
  EXPECT_EQ(two.Objects,
            (std::vector<TGLObject*>{a.AtomViews->Get(0)->FGLSphere.get(), a.AtomViews->Get(1)->FGLSphere.get(),
                                     a.BondsViews->Get(0)->GlCylinder1.get(), a.BondsViews->Get(0)->GlCylinder2.get(),
                                     a.BondsViews->Get(0)->Line1.get(), a.BondsViews->Get(0)->Line2.get(),
                                     cache.Get(1)->GlSurface.get()}));
  // With only a loaded, the atoms are at 0 and 1.2 bohr, so the origin is −0.6 bohr in ångström,
  // the negated midpoint.
  EXPECT_NEAR(two.Origin->X, -0.6 * kBohrToAngstrom, 1e-5);

  // Hidden document view: nothing.
  doc.DocumentView->SetVisible(false);
  TRecordingScene none;
  doc.LoadObjsToScene(none);
  EXPECT_TRUE(none.Objects.empty());
}

TEST(Document3D, WaterFromTheCalculation) {
  TWorkMo work;
  work.ListOfMoUnit()->Add(test::WaterSto3gUnit());
  TDocument3D doc;
  doc.SynchronizeWithCalculations(*work.ListOfMoUnit(), false);
  ASSERT_EQ(doc.DocumentView->MoleculeViews->Count(), 1);
  const TMoleculeView& v = *doc.DocumentView->MoleculeViews->Get(0);
  ASSERT_EQ(v.AtomViews->Count(), 3);
  // Sphere labels join the element symbol and the atom number.
  EXPECT_EQ(v.AtomViews->Get(0)->FGLSphere->Text, "O1");
  EXPECT_EQ(v.AtomViews->Get(2)->FGLSphere->Text, "H3");
  EXPECT_EQ(v.BondsViews->Count(), 2);
  // A calculation without atoms shows nothing and breaks nothing.
  work.ListOfMoUnit()->Add(TMoUnit::CreateEmpty());
  doc.SynchronizeWithCalculations(*work.ListOfMoUnit(), false);
  // An empty calculation still gets a view, one with zero atoms.
  EXPECT_EQ(doc.DocumentView->MoleculeViews->Count(), 2);
  EXPECT_EQ(doc.DocumentView->MoleculeViews->Get(1)->AtomViews->Count(), 0);
}

}  // namespace
}  // namespace zt
