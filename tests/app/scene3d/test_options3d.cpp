/*
 * Tests the 3D options dialog and its frame of controls against a scene-options object. A scheme
 * choice rewrites the bond and atom styles together. Writing back through any control copies every
 * field, and only the lighting and material values move to their nearest control steps. Each test
 * checks the option fields, the control states, and how often the change callback and the scene's
 * refresh hook fire. The wheel track bar is checked to leave its value alone and ignore the event.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QWheelEvent>

#include "app/scene3d/glscene.h"
#include "app/scene3d/options3ddialog.h"
#include "chem/elements.h"
#include "density3d/sceneoptions.h"

namespace zt {
namespace {

// Serialises the options through their input stream and copies the raw bytes, so two option sets
// can be compared across all stored fields at once.
std::vector<uint8_t> Bytes(const TOptScene3D& o) {
  auto s = o.GetInStream();
  const auto* p = static_cast<const uint8_t*>(s->Memory());
  return std::vector<uint8_t>(p, p + s->Size());
}

TEST(Options3DDialog, WireframeDrawsBondsAsLinesAndAtomsWithRadiusZero) {
  auto o = NewOptScene3D(&GetAtomsData());
  TGLScene scene;
  int viewUpdates = 0, refreshes = 0;
  scene.OnRefresh = [&] { ++refreshes; };
  TfrOptions3D dlg;
  EXPECT_EQ(dlg.windowTitle(), "3D Options");
  // The third argument is called once for each change written back from the controls; the scene's
  // OnRefresh hook counts separately.
  dlg.Prepare(o.get(), &scene, [&] { ++viewUpdates; });
  TframeScene3DOptions& f = *dlg.Frame();
  EXPECT_FALSE(f.Pages->isTabVisible(2));
  EXPECT_EQ(f.Pages->tabText(2), "Light");
  EXPECT_EQ(f.cbScheme->itemText(2), "Wireframe");

  // Emitting activated stands in for a user's choice: Wireframe sets bond and atom style to 1,
  // which gives a sphere radius of 0. The callback and refresh each fire exactly once, and the
  // scene holds the new options.
  emit f.cbScheme->activated(2);
  EXPECT_EQ(o->OptScene3DBonds->Style, 1);
  EXPECT_EQ(o->OptScene3DAtoms->Style, 1);
  EXPECT_EQ(AtomSphereRadius(*o, 1.52), 0.0);
  EXPECT_TRUE(f.rbBondWireframe->isChecked());
  EXPECT_TRUE(f.rbAtomBond->isChecked());
  EXPECT_EQ(viewUpdates, 1);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(scene.OptScene3D().OptScene3DBonds->Style, 1);  // the scene took the options

  emit f.cbScheme->activated(1);  // "Sticks": atoms as large as the bonds
  EXPECT_EQ(o->OptScene3DBonds->Style, 0);
  EXPECT_EQ(o->OptScene3DAtoms->Style, 1);
  EXPECT_DOUBLE_EQ(AtomSphereRadius(*o, 1.52), 0.07);
  // Scheme 0 returns atoms to style 0, where a 1.5 radius gives a 0.3 sphere.
  emit f.cbScheme->activated(0);
  EXPECT_EQ(o->OptScene3DAtoms->Style, 0);
  EXPECT_DOUBLE_EQ(AtomSphereRadius(*o, 1.5), 0.3);
  EXPECT_EQ(f.cbScheme->currentIndex(), 0);
}

TEST(Options3DDialog, ChangingTheBackgroundRewritesEveryFieldWithOnlyTheLightsQuantised) {
  // the materials as a document gives them (read back: Number -1)
  auto source = NewOptScene3D(&GetAtomsData());
  // Created without element data, then filled by Assign, so its materials are the ones the
  // document's data gave the source.
  auto o = NewOptScene3D();
  o->Assign(*source);
  o->LightDiffuse = 0.613;
  o->LightSpecular = 0.7;
  o->LightAmbient = 0.004;  // below the track bar's first position
  o->MaterialAmbient = {0.123f, 0.2f, 0.3f, 0.5f};
  o->MaterialShininess = 37.77f;
  o->OptScene3DSurface->Transparency = 0.37;
  o->OptScene3DBonds->BondSize = 0.12;
  o->OptScene3DAxis->AxisLength = 7;
  o->OptScene3DAxis->Style = 1;
  o->OptScene3DAtoms->TextSize = 12.5;
  o->OptScene3DAtoms->ColorStyle = 1;
  o->HideHydrogens = true;

  // Expected state: o's fields with the values snapped to control steps, for example diffuse 0.613
  // to 0.61, ambient 0.004 up to 0.01, shininess 37.77 to 37.8. The material ambient's first three
  // channels become 0.12, and its alpha of 0.5 is kept.
  auto expect = NewOptScene3D();
  expect->Assign(*o);
  expect->OptScene3DWorkArea->BackGroundColor = 0x00332211;
  expect->LightDiffuse = 0.61;
  expect->LightAmbient = 0.01;
  expect->MaterialAmbient = {0.12f, 0.12f, 0.12f, 0.5f};
  expect->MaterialShininess = 37.8f;

  TfrOptions3D dlg;
  int changes = 0;
  // With no scene, only the callback counts changes.
  dlg.Prepare(o.get(), nullptr, [&] { ++changes; });
  EXPECT_EQ(changes, 0);  // filling the controls writes nothing
  dlg.Frame()->btBackground->ChooseColor(0x00332211);
  EXPECT_EQ(changes, 1);
  EXPECT_DOUBLE_EQ(o->LightDiffuse, 0.61);
  EXPECT_DOUBLE_EQ(o->LightAmbient, 0.01);
  EXPECT_FLOAT_EQ(o->MaterialAmbient[1], 0.12f);
  EXPECT_FLOAT_EQ(o->MaterialAmbient[3], 0.5f);
  EXPECT_FLOAT_EQ(o->MaterialShininess, 37.8f);
  // Byte equality shows that every field outside the snapped ones comes back unchanged.
  EXPECT_TRUE(Bytes(*o) == Bytes(*expect));
  EXPECT_DOUBLE_EQ(o->OptScene3DSurface->Transparency, 0.37);
  EXPECT_DOUBLE_EQ(o->OptScene3DBonds->BondSize, 0.12);
  EXPECT_DOUBLE_EQ(o->OptScene3DAxis->AxisLength, 7);
  EXPECT_EQ(o->OptScene3DAxis->Style, 1);
  EXPECT_DOUBLE_EQ(o->OptScene3DAtoms->TextSize, 12.5);
  EXPECT_EQ(o->OptScene3DAtoms->ColorStyle, 1);
  EXPECT_TRUE(o->HideHydrogens);
}

TEST(Options3DDialog, ColourStylesAreShownOnTheirOwnPages) {
  auto o = NewOptScene3D();
  o->OptScene3DAtoms->ColorStyle = 1;
  o->OptScene3DBonds->ColorStyle = 0;
  TframeScene3DOptions f;
  f.SetValuesToControls(o.get());
  EXPECT_TRUE(f.rbAtomPlain->isChecked());
  EXPECT_TRUE(f.rbBond3D->isChecked());
  EXPECT_FALSE(f.rbBondPlain->isChecked());
  // These track-bar positions come from the default options, filled in without firing any write.
  EXPECT_EQ(f.tbQuality->value(), 24);
  EXPECT_EQ(f.tbTransparency->value(), 50);
  EXPECT_EQ(f.tbMatShininess->value(), 1000);
  // a change through a control writes the field and all others
  f.rbMesh->setChecked(true);
  EXPECT_EQ(o->OptScene3DSurface->Style, 1);
  f.seTextSize->setValue(33.3);
  EXPECT_DOUBLE_EQ(o->OptScene3DAtoms->TextSize, 33.3);
  // A single quality bar writes both atom and bond quality.
  f.tbQuality->setValue(12);
  EXPECT_EQ(o->OptScene3DAtoms->Quality, 12);
  EXPECT_EQ(o->OptScene3DBonds->Quality, 12);
}

TEST(Options3DDialog, TheElementListShowsNumbersAndSymbolsAndEditsTheirColours) {
  auto o = NewOptScene3D(&GetAtomsData());
  TframeScene3DOptions f;
  f.SetValuesToControls(o.get());
  // One row per element, 112 in all, each with its number right-aligned in three places before the
  // symbol.
  ASSERT_EQ(f.lbSc3DAtomsList->count(), 112);
  EXPECT_EQ(f.lbSc3DAtomsList->item(0)->text(), "  1 H");
  EXPECT_EQ(f.lbSc3DAtomsList->item(111)->text(), "112 Cn");
  EXPECT_EQ(f.lbSc3DAtomsList->currentRow(), 0);
  // Row 7 is atomic number 8, since rows start at hydrogen with row index plus one.
  f.lbSc3DAtomsList->setCurrentRow(7);
  EXPECT_EQ(f.btElementColor->Color(), o->OptScene3DAtoms->AtomMaterials->GetAtomMaterial(8)->AtomData.Color);
  // The chosen colour goes only to the selected element's material, so hydrogen's stays as it was.
  f.btElementColor->ChooseColor(0x00010203);
  EXPECT_EQ(o->OptScene3DAtoms->AtomMaterials->GetAtomMaterial(8)->AtomData.Color, 0x00010203);
  EXPECT_NE(o->OptScene3DAtoms->AtomMaterials->GetAtomMaterial(1)->AtomData.Color, 0x00010203);
}

TEST(Options3DDialog, AWheelTurnOverATrackBarLeavesItAndGoesOn) {
  QWidget parent;
  auto* tb = new TWheelTrackBar(1, 100, &parent);
  tb->setValue(40);
  // One vertical notch (angle delta 120) at a point inside the bar.
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // sendEvent delivers the event at once, so both results can be read immediately after.
  QApplication::sendEvent(tb, &wheel);
  EXPECT_EQ(tb->value(), 40);
  // ignored, so that the application hands a user's wheel turn on to the window under it
  EXPECT_FALSE(wheel.isAccepted());
}

}  // namespace
}  // namespace zt
