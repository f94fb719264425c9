/*
 * Provides the editor for the 3D scene options and the dialog that hosts it. TframeScene3DOptions
 * builds six tabbed pages of controls. SetValuesToControls loads a TOptScene3D into them with
 * Loading set, so the change signals that loading fires write nothing back. After that, a change
 * in any control is routed to ValuesChanged, and ControlsToValues writes every control into the
 * same options object in place and calls OnChangedParamsEvent. TfrOptions3D wraps the frame, hides
 * its Light page, and points that callback at UpdateDoc, which refreshes the document views and
 * pushes the options into the GL scene, so edits apply live while the dialog is open.
 */
#include "app/scene3d/options3ddialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "app/bridge/qtmap.h"
#include "app/scene3d/glscene.h"
#include "density3d/sceneoptions.h"

namespace zt {

// ---- TWheelTrackBar ---------------------------------------------------------------------------

TWheelTrackBar::TWheelTrackBar(int minimum, int maximum, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  // StrongFocus lets the slider take focus by click or Tab, so it can still be moved from the
  // keyboard even though the wheel is refused below.
  setRange(minimum, maximum);
  setFocusPolicy(Qt::StrongFocus);
}

// The slider's own wheel handling is never called, so the wheel never changes its value; the
// ignored event goes on to the parent widget.
void TWheelTrackBar::wheelEvent(QWheelEvent* e) {
  // Not ours: the window under the pointer may want it.
  e->ignore();
}

// ---- TColorButton -----------------------------------------------------------------------------

TColorButton::TColorButton(QWidget* parent) : QPushButton(parent) {
  // The fixed size leaves a small border around the 30 x 12 swatch that SetColor draws.
  setFixedSize(44, 22);
  connect(this, &QPushButton::clicked, this, &TColorButton::Pick);
  // Uses SetColor rather than ChooseColor, so construction emits no ColorChanged; the button
  // starts on colour 0.
  SetColor(0);
}

// Changes the colour and swatch without emitting ColorChanged; loading code uses this so it does
// not trigger a write-back, while ChooseColor emits.
void TColorButton::SetColor(TColor color) {
  color_ = color;
  QPixmap swatch(30, 12);
  swatch.fill(ToQColor(color));
  setIcon(QIcon(swatch));
  setIconSize(swatch.size());
}

void TColorButton::ChooseColor(TColor color) {
  SetColor(color);
  emit ColorChanged();
}

void TColorButton::Pick() {
  // getColor returns an invalid colour when the dialog is cancelled, so cancelling leaves the
  // colour and emits nothing.
  const QColor c = QColorDialog::getColor(ToQColor(color_), this);
  if (c.isValid()) ChooseColor(FromQColor(c));
}

// ---- TframeScene3DOptions ---------------------------------------------------------------------

namespace {

QDoubleSpinBox* Spin(double lo, double hi, double step, int decimals) {
  auto* s = new QDoubleSpinBox;
  s->setRange(lo, hi);
  s->setSingleStep(step);
  s->setDecimals(decimals);
  // With keyboard tracking off, valueChanged fires only on Enter or focus loss, not on each typed
  // digit, so half-typed numbers are not written into the options.
  s->setKeyboardTracking(false);
  return s;
}

// Lays the widgets in one unpadded row; the trailing stretch keeps them packed to the left.
QWidget* Row(std::initializer_list<QWidget*> widgets) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget* x : widgets) l->addWidget(x);
  l->addStretch();
  return w;
}

// Track-bar position of a value in 0..1 (ties to even), and back.
int ToPos(const QSlider* tb, double value) { return int(std::nearbyint(tb->maximum() * value)); }
// For a 1..100 slider, ToPos(0.5) gives 50 and FromPos(50) gives 0.5; since the minimum position
// is 1, the smallest value the slider writes back is 0.01, and setValue clamps positions below 1
// up to 1.
double FromPos(const QSlider* tb) { return double(tb->value()) / double(tb->maximum()); }

}  // namespace

// Controls are created without a parent and become children of the pages through the layouts they
// are added to, so Qt deletes them with the frame.
TframeScene3DOptions::TframeScene3DOptions(QWidget* parent) : QWidget(parent) {
  auto* top = new QVBoxLayout(this);
  Pages = new QTabWidget;
  top->addWidget(Pages);

  // General
  {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    // One quality slider, 1..100, is written to both the atom and the bond quality in
    // ControlsToValues.
    tbQuality = new TWheelTrackBar(1, 100);
    f->addRow(tr("Quality:"), tbQuality);
    cbScheme = new QComboBox;
    cbScheme->addItems({tr("Balls and sticks"), tr("Sticks"), tr("Wireframe")});
    f->addRow(tr("Style:"), cbScheme);
    v->addLayout(f);

    auto* axes = new QGroupBox(tr("Cartesian axes"));
    auto* af = new QFormLayout(axes);
    cbAxisVisible = new QCheckBox(tr("Visible"));
    cbAxisLabels = new QCheckBox(tr("Show labels"));
    af->addRow(Row({cbAxisVisible, cbAxisLabels}));
    rbAxisLines = new QRadioButton(tr("Lines"));
    rbAxisCylinders = new QRadioButton(tr("Cylinders"));
    // The button group makes the two radio buttons exclusive; parenting it to the group box ties
    // its lifetime to that box.
    auto* g = new QButtonGroup(axes);
    g->addButton(rbAxisLines);
    g->addButton(rbAxisCylinders);
    af->addRow(Row({rbAxisLines, rbAxisCylinders}));
    // Axis radius 0.01..0.3 in steps of 0.01; TfrOptions3D lowers the maximum to 0.2.
    seAxisRadius = Spin(0.01, 0.3, 0.01, 2);
    af->addRow(tr("Radius:"), seAxisRadius);
    // Axis size is stored as AxisLength directly, not through ToPos, so positions 1..15 are
    // lengths 1..15.
    tbAxisSize = new TWheelTrackBar(1, 15);
    af->addRow(tr("Size:"), tbAxisSize);
    btAxisX = new TColorButton;
    btAxisY = new TColorButton;
    btAxisZ = new TColorButton;
    af->addRow(tr("Color:"), Row({new QLabel(tr("X:")), btAxisX, new QLabel(tr("Y:")), btAxisY, new QLabel(tr("Z:")),
                                  btAxisZ}));
    v->addWidget(axes);

    auto* bg = new QGroupBox(tr("Background"));
    auto* bf = new QFormLayout(bg);
    btBackground = new TColorButton;
    bf->addRow(tr("Color:"), btBackground);
    v->addWidget(bg);

    cbShowBonds = new QCheckBox(tr("Show bonds"));
    cbShowStructure = new QCheckBox(tr("Show structure"));
    cbHideHydrogens = new QCheckBox(tr("Hide hydrogens"));
    v->addWidget(cbShowBonds);
    v->addWidget(cbShowStructure);
    v->addWidget(cbHideHydrogens);
    v->addStretch();
    Pages->addTab(page, tr("General"));
  }
  // Surface
  {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    btPlusColor = new TColorButton;
    btMinusColor = new TColorButton;
    f->addRow(tr("Plus color:"), btPlusColor);
    f->addRow(tr("Minus color:"), btMinusColor);
    // Transparency goes through ToPos/FromPos, so positions 1..100 mean 0.01..1.
    tbTransparency = new TWheelTrackBar(1, 100);
    f->addRow(tr("Surface tranparency:"), tbTransparency);
    rbSolid = new QRadioButton(tr("Solid"));
    rbMesh = new QRadioButton(tr("Mesh"));
    rbPoints = new QRadioButton(tr("Points"));
    // rbPoints stays hidden but remains in the group and in the signal loop, so a loaded surface
    // Style 2 still checks it and ControlsToValues still reads it.
    rbPoints->setVisible(false);
    auto* g = new QButtonGroup(page);
    g->addButton(rbSolid);
    g->addButton(rbMesh);
    g->addButton(rbPoints);
    f->addRow(Row({rbSolid, rbMesh, rbPoints}));
    rbPoints->hide();
    Pages->addTab(page, tr("Surface"));
  }
  // Light (hidden by the dialog)
  {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    tbLightDiffuse = new TWheelTrackBar(1, 100);
    tbLightSpecular = new TWheelTrackBar(1, 100);
    tbLightAmbient = new TWheelTrackBar(1, 100);
    tbMatAmbient = new TWheelTrackBar(1, 100);
    tbMatDiffuse = new TWheelTrackBar(1, 100);
    tbMatSpecular = new TWheelTrackBar(1, 100);
    tbMatEmission = new TWheelTrackBar(1, 100);
    // With a maximum of 1000 and the /100 scaling used on load and store, shininess 25 loads as
    // 0.25, sits at position 250, and is written back as 250/1000*100 = 25.
    tbMatShininess = new TWheelTrackBar(1, 1000);
    f->addRow(tr("Diffuse:"), tbLightDiffuse);
    f->addRow(tr("Specular:"), tbLightSpecular);
    f->addRow(tr("Ambient:"), tbLightAmbient);
    f->addRow(tr("Material ambient:"), tbMatAmbient);
    f->addRow(tr("Material diffuse:"), tbMatDiffuse);
    f->addRow(tr("Material specular:"), tbMatSpecular);
    f->addRow(tr("Material emission:"), tbMatEmission);
    f->addRow(tr("Shininess:"), tbMatShininess);
    Pages->addTab(page, tr("Light"));
  }
  // Bonds
  {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    btBondColor = new TColorButton;
    f->addRow(tr("Default bond color:"), btBondColor);
    cbInheritAtomsColors = new QCheckBox(tr("Inherit atoms colors"));
    f->addRow(cbInheritAtomsColors);
    seBondRadius = Spin(0.01, 1, 0.01, 2);
    f->addRow(tr("Radius:"), seBondRadius);
    rbBondWireframe = new QRadioButton(tr("Wireframe"));
    rbBondCylinders = new QRadioButton(tr("Cylinders"));
    auto* g1 = new QButtonGroup(page);
    g1->addButton(rbBondWireframe);
    g1->addButton(rbBondCylinders);
    f->addRow(Row({rbBondWireframe, rbBondCylinders}));
    // These radio buttons have no QButtonGroup; once the layout reparents them to the same group
    // box, Qt's auto-exclusive radio buttons keep only one checked.
    auto* co = new QGroupBox(tr("Color options"));
    auto* cl = new QHBoxLayout(co);
    rbBond3D = new QRadioButton(tr("3D"));
    rbBondPlain = new QRadioButton(tr("Plain"));
    rbBondPseudo3D = new QRadioButton(tr("Pseudo3D 2"));
    cl->addWidget(rbBond3D);
    cl->addWidget(rbBondPlain);
    cl->addWidget(rbBondPseudo3D);
    // rbBondPseudo3D is hidden but still selectable by a loaded ColorStyle 2.
    rbBondPseudo3D->hide();
    f->addRow(co);
    Pages->addTab(page, tr("Bonds"));
  }
  // Atoms
  {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    btAtomColor = new TColorButton;
    f->addRow(tr("Default color:"), btAtomColor);
    cbIndividualColors = new QCheckBox(tr("Individual colors"));
    f->addRow(cbIndividualColors);
    seRefRadius = Spin(0.01, 1, 0.01, 2);
    f->addRow(tr("Reference radius:"), seRefRadius);
    rbAtomVdw = new QRadioButton(tr("Scale according to VDW radius"));
    rbAtomBond = new QRadioButton(tr("Equate to bond radius"));
    rbAtomConstant = new QRadioButton(tr("Constant radius"));
    auto* g1 = new QButtonGroup(page);
    g1->addButton(rbAtomVdw);
    g1->addButton(rbAtomBond);
    g1->addButton(rbAtomConstant);
    f->addRow(rbAtomVdw);
    f->addRow(rbAtomBond);
    f->addRow(rbAtomConstant);
    auto* tl = new QGroupBox(tr("Text labels:"));
    auto* tf = new QFormLayout(tl);
    cbShowSymbols = new QCheckBox(tr("Show symbols"));
    cbShowNumbers = new QCheckBox(tr("Show numbers"));
    tf->addRow(Row({cbShowSymbols, cbShowNumbers}));
    btTextColor = new TColorButton;
    tf->addRow(tr("Color:"), btTextColor);
    seTextSize = Spin(1, 100, 0.1, 1);
    tf->addRow(tr("Size:"), seTextSize);
    f->addRow(tl);
    auto* co = new QGroupBox(tr("Color options"));
    auto* cl = new QHBoxLayout(co);
    rbAtom3D = new QRadioButton(tr("3D"));
    rbAtomPlain = new QRadioButton(tr("Plain"));
    rbAtomPseudo3D = new QRadioButton(tr("Pseudo3D"));
    cl->addWidget(rbAtom3D);
    cl->addWidget(rbAtomPlain);
    cl->addWidget(rbAtomPseudo3D);
    f->addRow(co);
    Pages->addTab(page, tr("Atoms"));
  }
  // Atoms colors
  {
    auto* page = new QWidget;
    auto* f = new QFormLayout(page);
    lbSc3DAtomsList = new QListWidget;
    lbSc3DAtomsList->setFont(QFont(QStringLiteral("DejaVu Sans Mono")));
    f->addRow(tr("Atoms list:"), lbSc3DAtomsList);
    btElementColor = new TColorButton;
    f->addRow(tr("Color:"), btElementColor);
    Pages->addTab(page, tr("Atoms colors"));
  }

  // every control writes everything
  for (auto* tb : {tbQuality, tbAxisSize, tbTransparency, tbLightDiffuse, tbLightSpecular, tbLightAmbient, tbMatAmbient,
                   tbMatDiffuse, tbMatSpecular, tbMatEmission, tbMatShininess})
    connect(tb, &QSlider::valueChanged, this, &TframeScene3DOptions::ValuesChanged);
  for (auto* cb : {cbAxisVisible, cbAxisLabels, cbShowBonds, cbShowStructure, cbHideHydrogens, cbInheritAtomsColors,
                   cbIndividualColors, cbShowSymbols, cbShowNumbers})
    connect(cb, &QCheckBox::toggled, this, &TframeScene3DOptions::ValuesChanged);
  // A switch toggles one button off and another on; only the "on" call passes, so each switch
  // writes the options once.
  for (auto* rb : {rbAxisLines, rbAxisCylinders, rbSolid, rbMesh, rbPoints, rbBondWireframe, rbBondCylinders, rbBond3D,
                   rbBondPlain, rbBondPseudo3D, rbAtomVdw, rbAtomBond, rbAtomConstant, rbAtom3D, rbAtomPlain,
                   rbAtomPseudo3D})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (on) ValuesChanged();
    });
  for (auto* se : {seAxisRadius, seBondRadius, seRefRadius, seTextSize})
    connect(se, &QDoubleSpinBox::valueChanged, this, &TframeScene3DOptions::ValuesChanged);
  for (auto* bt : {btAxisX, btAxisY, btAxisZ, btBackground, btPlusColor, btMinusColor, btBondColor, btAtomColor,
                   btTextColor, btElementColor})
    connect(bt, &TColorButton::ColorChanged, this, &TframeScene3DOptions::ValuesChanged);
  // Moving in the list only shows the selected element's colour; it writes nothing.
  connect(lbSc3DAtomsList, &QListWidget::currentRowChanged, this, &TframeScene3DOptions::lbSc3DAtomsListClick);
  // activated is emitted only for a user's choice, not for programmatic index changes.
  connect(cbScheme, &QComboBox::activated, this, &TframeScene3DOptions::cbSchemeSelect);
}

// Loading stays true for the whole load so every setValue and setChecked signal is ignored by
// ControlsToValues; a null options pointer leaves the controls as they are, and later edits then
// write nothing.
void TframeScene3DOptions::SetValuesToControls(TOptScene3D* options) {
  Loading = true;
  OptScene3D = options;
  if (options) {
    const TOptScene3DAtoms& A = *options->OptScene3DAtoms;
    const TOptScene3DBonds& B = *options->OptScene3DBonds;
    const TOptScene3DSurface& S = *options->OptScene3DSurface;
    const TOptScene3DAxis& X = *options->OptScene3DAxis;
    tbQuality->setValue(A.Quality);
    cbAxisVisible->setChecked(X.Visible);
    cbAxisLabels->setChecked(X.ShowLabels);
    (X.Style == 0 ? rbAxisCylinders : rbAxisLines)->setChecked(true);
    seAxisRadius->setValue(X.Radius);
    // AxisLength is rounded to the nearest integer position, ties to even: 7.5 becomes 8 and 6.5
    // becomes 6.
    tbAxisSize->setValue(int(std::nearbyint(X.AxisLength)));
    btAxisX->SetColor(X.ColorX);
    btAxisY->SetColor(X.ColorY);
    btAxisZ->SetColor(X.ColorZ);
    btBackground->SetColor(options->OptScene3DWorkArea->BackGroundColor);
    cbShowBonds->setChecked(B.ShowBonds);
    cbShowStructure->setChecked(options->ShowStructure);
    cbHideHydrogens->setChecked(options->HideHydrogens);

    btPlusColor->SetColor(S.PlusColor);
    btMinusColor->SetColor(S.MinusColor);
    tbTransparency->setValue(ToPos(tbTransparency, S.Transparency));
    (S.Style == 1 ? rbMesh : S.Style == 2 ? rbPoints : rbSolid)->setChecked(true);

    tbLightDiffuse->setValue(ToPos(tbLightDiffuse, options->LightDiffuse));
    tbLightSpecular->setValue(ToPos(tbLightSpecular, options->LightSpecular));
    tbLightAmbient->setValue(ToPos(tbLightAmbient, options->LightAmbient));
    tbMatAmbient->setValue(ToPos(tbMatAmbient, options->MaterialAmbient[0]));
    tbMatDiffuse->setValue(ToPos(tbMatDiffuse, options->MaterialDiffuse[0]));
    tbMatSpecular->setValue(ToPos(tbMatSpecular, options->MaterialSpecular[0]));
    tbMatEmission->setValue(ToPos(tbMatEmission, options->MaterialEmission[0]));
    // Shininess is divided by 100 before ToPos, so 30 becomes 0.3 and position 300.
    tbMatShininess->setValue(ToPos(tbMatShininess, options->MaterialShininess / 100.0));

    btBondColor->SetColor(B.DefColor);
    cbInheritAtomsColors->setChecked(B.UseAtomsColor);
    seBondRadius->setValue(B.BondSize);
    (B.Style == 1 ? rbBondWireframe : rbBondCylinders)->setChecked(true);
    (B.ColorStyle == 1 ? rbBondPlain : B.ColorStyle == 2 ? rbBondPseudo3D : rbBond3D)->setChecked(true);

    btAtomColor->SetColor(A.DefColor);
    cbIndividualColors->setChecked(A.IndividualColor);
    seRefRadius->setValue(A.RefRadius);
    (A.Style == 1 ? rbAtomBond : A.Style == 2 ? rbAtomConstant : rbAtomVdw)->setChecked(true);
    cbShowSymbols->setChecked(A.ShowSymbols);
    cbShowNumbers->setChecked(A.ShowNumbers);
    btTextColor->SetColor(A.TextColor);
    seTextSize->setValue(A.TextSize);
    (A.ColorStyle == 1 ? rbAtomPlain : A.ColorStyle == 2 ? rbAtomPseudo3D : rbAtom3D)->setChecked(true);

    lbSc3DAtomsList->clear();
    const TAtomMaterials& mats = *A.AtomMaterials;
    for (int i = 0; i < mats.Count(); ++i) {
      const QString sym = QString::fromStdString(mats.AtomMaterialList->Get(i)->AtomData.Symbol);
      // Each item is the 1-based index right-aligned in three characters followed by the symbol,
      // so the first item starts with "  1 ".
      lbSc3DAtomsList->addItem(QStringLiteral("%1 %2").arg(i + 1, 3).arg(sym));
    }
    // The explicit call below puts row 0's colour on the element button even if no row-change
    // signal fired; with an empty list the button keeps its previous colour.
    if (lbSc3DAtomsList->count() > 0) lbSc3DAtomsList->setCurrentRow(0);
    lbSc3DAtomsListClick();
  }
  Loading = false;
}

// Takes the colour from the options object, not from the controls, and ignores a row of -1 or
// beyond the material count.
void TframeScene3DOptions::lbSc3DAtomsListClick() {
  if (!OptScene3D) return;
  const int row = lbSc3DAtomsList->currentRow();
  const TAtomMaterials& mats = *OptScene3D->OptScene3DAtoms->AtomMaterials;
  if (row >= 0 && row < mats.Count()) btElementColor->SetColor(mats.AtomMaterialList->Get(row)->AtomData.Color);
}

// Writes every field from every control, whichever control changed, so the options always match
// the whole form; nothing is written during a load or when no options are attached.
void TframeScene3DOptions::ControlsToValues() {
  if (Loading || !OptScene3D) return;
  TOptScene3D& o = *OptScene3D;
  TOptScene3DAtoms& A = *o.OptScene3DAtoms;
  TOptScene3DBonds& B = *o.OptScene3DBonds;
  TOptScene3DSurface& S = *o.OptScene3DSurface;
  TOptScene3DAxis& X = *o.OptScene3DAxis;

  // The same quality value feeds both atoms and bonds.
  A.Quality = tbQuality->value();
  B.Quality = tbQuality->value();
  X.Visible = cbAxisVisible->isChecked();
  X.ShowLabels = cbAxisLabels->isChecked();
  X.Style = rbAxisLines->isChecked() ? 1 : 0;
  X.Radius = seAxisRadius->value();
  X.AxisLength = tbAxisSize->value();
  X.ColorX = btAxisX->Color();
  X.ColorY = btAxisY->Color();
  X.ColorZ = btAxisZ->Color();
  o.OptScene3DWorkArea->BackGroundColor = btBackground->Color();
  B.ShowBonds = cbShowBonds->isChecked();
  o.ShowStructure = cbShowStructure->isChecked();
  o.HideHydrogens = cbHideHydrogens->isChecked();

  S.PlusColor = btPlusColor->Color();
  S.MinusColor = btMinusColor->Color();
  S.Transparency = FromPos(tbTransparency);
  S.Style = rbMesh->isChecked() ? 1 : rbPoints->isChecked() ? 2 : 0;

  o.LightDiffuse = FromPos(tbLightDiffuse);
  o.LightSpecular = FromPos(tbLightSpecular);
  o.LightAmbient = FromPos(tbLightAmbient);
  // Sets the red, green and blue parts of a material colour to one grey level taken from the
  // slider.
  auto grey = [](TSingle4& m, const QSlider* tb) {
    const float v = float(FromPos(tb));
    m[0] = m[1] = m[2] = v;  // the fourth component stays
  };
  grey(o.MaterialAmbient, tbMatAmbient);
  grey(o.MaterialDiffuse, tbMatDiffuse);
  grey(o.MaterialSpecular, tbMatSpecular);
  grey(o.MaterialEmission, tbMatEmission);
  // Position p gives shininess p/10, so the slider covers 0.1..100.
  o.MaterialShininess = float(FromPos(tbMatShininess) * 100.0);

  B.DefColor = btBondColor->Color();
  B.UseAtomsColor = cbInheritAtomsColors->isChecked();
  B.BondSize = seBondRadius->value();
  B.Style = rbBondWireframe->isChecked() ? 1 : 0;
  B.ColorStyle = rbBondPlain->isChecked() ? 1 : rbBondPseudo3D->isChecked() ? 2 : 0;

  A.DefColor = btAtomColor->Color();
  A.IndividualColor = cbIndividualColors->isChecked();
  A.RefRadius = seRefRadius->value();
  A.Style = rbAtomBond->isChecked() ? 1 : rbAtomConstant->isChecked() ? 2 : 0;
  A.ShowSymbols = cbShowSymbols->isChecked();
  A.ShowNumbers = cbShowNumbers->isChecked();
  A.TextColor = btTextColor->Color();
  A.TextSize = seTextSize->value();
  A.ColorStyle = rbAtomPlain->isChecked() ? 1 : rbAtomPseudo3D->isChecked() ? 2 : 0;

  // The element colour goes to the atom material of the selected row; with no selection (-1) it is
  // not written.
  const int row = lbSc3DAtomsList->currentRow();
  if (row >= 0 && row < A.AtomMaterials->Count())
    A.AtomMaterials->AtomMaterialList->Get(row)->AtomData.Color = btElementColor->Color();

  if (OnChangedParamsEvent) OnChangedParamsEvent();
}

// Writes the bond and atom styles straight into the options, then reloads the controls so the
// radio buttons show them; Loading during the reload keeps the intermediate signals from writing
// back, and the views are notified once at the end.
void TframeScene3DOptions::cbSchemeSelect(int index) {
  if (!OptScene3D) return;
  TOptScene3D& o = *OptScene3D;
  switch (index) {
    case 0:  // "Balls and sticks"
      o.OptScene3DBonds->Style = 0;
      o.OptScene3DAtoms->Style = 0;
      break;
    case 1:  // "Sticks"
      o.OptScene3DBonds->Style = 0;
      o.OptScene3DAtoms->Style = 1;
      break;
    case 2:  // "Wireframe"
      o.OptScene3DBonds->Style = 1;
      o.OptScene3DAtoms->Style = 1;
      break;
    default:
      // Indexes outside 0..2, such as -1, change nothing and notify no one.
      return;
  }
  SetValuesToControls(OptScene3D);
  if (OnChangedParamsEvent) OnChangedParamsEvent();
}

// ---- TfrOptions3D -----------------------------------------------------------------------------

TfrOptions3D::TfrOptions3D(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("3D Options"));
  auto* v = new QVBoxLayout(this);
  frame_ = new TframeScene3DOptions;
  v->addWidget(frame_);
  auto* buttons = new QDialogButtonBox;
  QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  v->addWidget(buttons);
  // SetFixedSize makes the dialog's size follow its contents and prevents resizing.
  v->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border
  // FormCreate: the "Light" page is not shown, but its controls keep taking part.
  frame_->Pages->setTabVisible(2, false);
  // A radius above 0.2 loaded later is clamped by the spin box while Loading is set, so 0.2 is
  // written into the options only when some other control next triggers ControlsToValues.
  frame_->seAxisRadius->setMaximum(0.2);
}

// The callback is installed before loading, but nothing fires it during the load because Loading
// blocks ControlsToValues.
void TfrOptions3D::Prepare(TOptScene3D* options, TGLScene* scene, std::function<void()> updateViews) {
  OptScene3D = options;
  GlScene = scene;
  DocumentViewUpdate = std::move(updateViews);
  frame_->OnChangedParamsEvent = [this] { UpdateDoc(); };
  frame_->SetValuesToControls(options);
}

// Runs the dialog modally; edits are already applied as they are made, so the returned code
// (Rejected when Close is pressed) does not undo them.
int TfrOptions3D::ShowMod(TOptScene3D* options, TGLScene* scene, std::function<void()> updateViews) {
  Prepare(options, scene, std::move(updateViews));
  return exec();
}

void TfrOptions3D::UpdateDoc() {
  // Updates the document views first, then copies the edited options into the scene, which also
  // resets the axes from them, and finally asks the host to repaint.
  if (DocumentViewUpdate) DocumentViewUpdate();
  if (GlScene && OptScene3D) {
    GlScene->SetOptions(*OptScene3D);
    GlScene->Refresh();
  }
}

}  // namespace zt
