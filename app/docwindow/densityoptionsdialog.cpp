/*
 * Edits the document's density drawing options while they are in use. Open fills the OneD and TwoD
 * pages with loading_ raised, then asks an optional factory for the ThreeD page. A change to any
 * control on the OneD page runs OneDChanged, and one on the TwoD page runs TwoDChanged. Each
 * writes every control of its page back into the options, then Apply marks the document unsaved
 * and calls OnApply. The only button closes the dialog with the changes already in place. The font
 * buttons edit a font through a swappable chooser and then rerun their page's write-back.
 */
#include "app/docwindow/densityoptionsdialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/analysis/densitywindow_rules.h"
#include "app/bridge/qtmap.h"
#include "app/toolwnd/colorbutton.h"
#include "document/document.h"
#include "present/colors.h"
#include "present/densityoptions.h"
#include "present/documentoptions.h"

namespace zt {

namespace {
// Static holder for the factory set by SetThreeDPageFactory; it is read at each Open, and when
// empty Open shows a plain label instead.
TfrToolDensityOptions::TThreeDPageFactory& ThreeDFactory() {
  static TfrToolDensityOptions::TThreeDPageFactory factory;
  return factory;
}

// Static holder for the chooser set by SetFontChooser; when empty, EditFont falls back to the Qt
// font dialog.
TfrToolDensityOptions::TFontChooser& FontChooser() {
  static TfrToolDensityOptions::TFontChooser chooser;
  return chooser;
}

// The controls of an axis group and of a panel group into the options (OneD and TwoD alike).
void StoreAxis(const TfrToolDensityOptions::AxisControls& c, TAxisOptions& a) {
  // Fonts are not read here; they change only through EditFont.
  a.Visible = c.Visible->isChecked();
  a.TitleText = c.Title->text().toStdString();
  a.Color = c.Color->color();
}

void StorePanel(const TfrToolDensityOptions::PanelControls& c, TDensityPanelOptions& p) {
  p.ShowHGrid = c.ShowHGrid->isChecked();
  p.ShowVGrid = c.ShowVGrid->isChecked();
  // Clear maps to kind 0 and Gradient to 1; Fill reads any non-zero kind as Gradient.
  p.KindOfPanelColor = c.Clear->isChecked() ? 0 : 1;
  p.ClearColor = c.ClearColor->color();
  p.GradientStartColor = c.StartColor->color();
  p.GradientEndColor = c.EndColor->color();
}
}  // namespace

// The chooser is static, so it applies to every dialog that edits a font afterwards.
void TfrToolDensityOptions::SetFontChooser(TFontChooser chooser) { FontChooser() = std::move(chooser); }

// Read at each Open, so a factory set after the dialog was built still applies to its next Open.
void TfrToolDensityOptions::SetThreeDPageFactory(TThreeDPageFactory factory) { ThreeDFactory() = std::move(factory); }

TfrToolDensityOptions::TfrToolDensityOptions(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Density drawing options"));
  setObjectName(QStringLiteral("TfrToolDensityOptions"));
  auto* top = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  top->addWidget(pages_, 1);

  auto oneD = [this] { OneDChanged(); };
  auto twoD = [this] { TwoDChanged(); };
  // Each check box made here calls its page's handler on every toggle, including toggles made by
  // Fill; the handlers return early while loading_ is set.
  auto check = [](QWidget* parent, const char* text, const std::function<void()>& f) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    QObject::connect(box, &QCheckBox::toggled, parent, [f] { f(); });
    return box;
  };
  // Colour buttons report through colorChanged the same way, so a colour set by Fill also reaches
  // a handler that ignores it.
  auto color = [](QWidget* parent, const std::function<void()>& f) {
    auto* b = new ColorButton(parent);
    QObject::connect(b, &ColorButton::colorChanged, parent, [f] { f(); });
    return b;
  };
  // Fills the given AxisControls in place. The two font buttons are made here but connected later,
  // from the targets table.
  auto axisGroup = [&](QWidget* page, const char* caption, const char* titleLabel, AxisControls& c,
                       const std::function<void()>& f) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), page);
    auto* form = new QFormLayout(g);
    c.Visible = check(g, "Visible", f);
    form->addRow(c.Visible);
    c.Title = new QLineEdit(g);
    connect(c.Title, &QLineEdit::textEdited, g, [f] { f(); });
    form->addRow(QString::fromUtf8(titleLabel), c.Title);
    c.Color = color(g, f);
    form->addRow(QStringLiteral("Color:"), c.Color);
    c.TitleFont = new QPushButton(QStringLiteral("Font..."), g);
    c.LabelsFont = new QPushButton(QStringLiteral("Labels Font..."), g);
    form->addRow(c.TitleFont, c.LabelsFont);
    return g;
  };
  // Only Clear's toggled is connected: the two radio buttons share a group box and are exclusive,
  // so choosing Gradient also toggles Clear off and fires it. The grid check boxes of
  // PanelControls are made by the caller in the General group.
  auto panelGroup = [&](QWidget* page, PanelControls& c, const std::function<void()>& f) {
    auto* g = new QGroupBox(QStringLiteral("Panel color"), page);
    auto* form = new QFormLayout(g);
    c.Clear = new QRadioButton(QStringLiteral("Clear"), g);
    c.Gradient = new QRadioButton(QStringLiteral("Gradient"), g);
    connect(c.Clear, &QRadioButton::toggled, g, [f] { f(); });
    form->addRow(c.Clear, c.Gradient);
    c.ClearColor = color(g, f);
    form->addRow(QStringLiteral("Color:"), c.ClearColor);
    c.StartColor = color(g, f);
    form->addRow(QStringLiteral("Start color:"), c.StartColor);
    c.EndColor = color(g, f);
    form->addRow(QStringLiteral("End color:"), c.EndColor);
    return g;
  };

  // ---- OneD
  auto* p1 = new QWidget(pages_);
  // The OneD grid check boxes sit in the General group but are stored in PanelOneD, so StorePanel
  // writes them with the panel colours.
  auto* g1 = new QGridLayout(p1);
  g1->addWidget(axisGroup(p1, "Left axis", "Title (in 1d mode):", LeftOneD, oneD), 0, 0);
  g1->addWidget(axisGroup(p1, "Bottom axis", "Title (in 1d mode):", BottomOneD, oneD), 0, 1);
  auto* gen1 = new QGroupBox(QStringLiteral("General"), p1);
  auto* gen1f = new QFormLayout(gen1);
  cbLineColor = color(gen1, oneD);
  gen1f->addRow(QStringLiteral("Function color:"), cbLineColor);
  PanelOneD.ShowHGrid = check(gen1, "Show horizontal grid", oneD);
  PanelOneD.ShowVGrid = check(gen1, "Show vertical grid", oneD);
  gen1f->addRow(PanelOneD.ShowHGrid);
  gen1f->addRow(PanelOneD.ShowVGrid);
  g1->addWidget(gen1, 1, 0);
  g1->addWidget(panelGroup(p1, PanelOneD, oneD), 1, 1);
  pages_->addTab(p1, QStringLiteral("OneD"));

  // ---- TwoD
  auto* p2 = new QWidget(pages_);
  auto* g2 = new QGridLayout(p2);
  g2->addWidget(axisGroup(p2, "Left axis", "Title (in 2d mode):", LeftTwoD, twoD), 0, 0);
  g2->addWidget(axisGroup(p2, "Bottom axis", "Title (in 2d mode):", BottomTwoD, twoD), 0, 1);
  g2->addWidget(panelGroup(p2, PanelTwoD, twoD), 0, 2);
  auto* gen2 = new QGroupBox(QStringLiteral("General"), p2);
  auto* gen2f = new QFormLayout(gen2);
  cbShowValuesTwoD = check(gen2, "Show isovalues", twoD);
  gen2f->addRow(cbShowValuesTwoD);
  tbMarksDensity = new QSlider(Qt::Horizontal, gen2);
  // Marks density runs from 1 to 20; the slider fires on every step while dragged, so each step is
  // written back and applied.
  tbMarksDensity->setRange(1, 20);
  connect(tbMarksDensity, &QSlider::valueChanged, gen2, twoD);
  gen2f->addRow(QStringLiteral("Values density:"), tbMarksDensity);
  cbNegativeDotted = check(gen2, "Dashed negative levels", twoD);
  gen2f->addRow(cbNegativeDotted);
  PanelTwoD.ShowHGrid = check(gen2, "Show horizontal grid", twoD);
  PanelTwoD.ShowVGrid = check(gen2, "Show vertical grid", twoD);
  gen2f->addRow(PanelTwoD.ShowHGrid);
  gen2f->addRow(PanelTwoD.ShowVGrid);
  g2->addWidget(gen2, 1, 0);
  auto* range = new QGroupBox(QStringLiteral("Range colors"), p2);
  auto* rangef = new QFormLayout(range);
  cbStartColor = color(range, twoD);
  rangef->addRow(QStringLiteral("Max color:"), cbStartColor);
  cbMiddleColor = color(range, twoD);
  rangef->addRow(QStringLiteral("Middle color:"), cbMiddleColor);
  cbEndColor = color(range, twoD);
  rangef->addRow(QStringLiteral("Min color:"), cbEndColor);
  cbIncludeUpperColor = check(range, "Include upper color:", twoD);
  cbIncludeUpperColor->setToolTip(QStringLiteral("Force including isoline for the maximal isovalue"));
  cbUpperColor = color(range, twoD);
  rangef->addRow(cbIncludeUpperColor, cbUpperColor);
  g2->addWidget(range, 1, 1);
  auto* atoms = new QGroupBox(QStringLiteral("Atoms and Bonds style"), p2);
  auto* atomsf = new QFormLayout(atoms);
  cbShowBonds = check(atoms, "Bonds", twoD);
  cbShowSphere = check(atoms, "Spheres", twoD);
  atomsf->addRow(cbShowBonds, cbShowSphere);
  cbAtomsColor = color(atoms, twoD);
  cbAtomsColor->setToolTip(QStringLiteral("Atoms color"));
  atomsf->addRow(QStringLiteral("Default sphere color:"), cbAtomsColor);
  cbIndividualColors = check(atoms, "Individual colors", twoD);
  atomsf->addRow(cbIndividualColors);
  tbAtomsRadius = new QSlider(Qt::Horizontal, atoms);
  // The radius slider runs from 35 to 70, so the MidRadius derived in TwoDChanged runs from 20 to
  // 55.
  tbAtomsRadius->setRange(35, 70);
  tbAtomsRadius->setToolTip(QStringLiteral("Maximum radius of atoms"));
  connect(tbAtomsRadius, &QSlider::valueChanged, atoms, twoD);
  atomsf->addRow(QStringLiteral("Max radius:"), tbAtomsRadius);
  cbShowSphereNumbers = check(atoms, "Labels", twoD);
  cbShowSphereSymbols = check(atoms, "Symbols", twoD);
  atomsf->addRow(cbShowSphereNumbers, cbShowSphereSymbols);
  cbEmptyRadius = check(atoms, "Empty radius:", twoD);
  seEmptyRadius = new QDoubleSpinBox(atoms);
  seEmptyRadius->setRange(0.001, 10);
  seEmptyRadius->setSingleStep(0.01);
  seEmptyRadius->setDecimals(3);
  // With the spin box's default keyboard tracking, each typed digit is written back at once.
  connect(seEmptyRadius, &QDoubleSpinBox::valueChanged, atoms, twoD);
  atomsf->addRow(cbEmptyRadius, seEmptyRadius);
  cbShowBehindAtoms = check(atoms, "Show behind atoms (slow!!!)", twoD);
  // The box stays hidden, yet its state is still written into TwoDTransparency on each TwoD
  // write-back.
  cbShowBehindAtoms->setVisible(false);
  g2->addWidget(atoms, 1, 2);
  auto* legend = new QGroupBox(QStringLiteral("Legend"), p2);
  auto* legendf = new QFormLayout(legend);
  cbLegendVisible = check(legend, "Show Legend", twoD);
  legendf->addRow(cbLegendVisible);
  seDigits = new QSpinBox(legend);
  seDigits->setRange(1, 5);
  connect(seDigits, &QSpinBox::valueChanged, legend, twoD);
  legendf->addRow(QStringLiteral("Decimal:"), seDigits);
  g2->addWidget(legend, 2, 0);
  pages_->addTab(p2, QStringLiteral("TwoD"));

  // The atoms font button joins the atoms group after the TwoD tab exists; its layout is still
  // live, so the row is simply appended.
  Button8 = new QPushButton(QStringLiteral("Font..."), atoms);
  atomsf->addRow(Button8);
  auto* isovalues = new QGroupBox(QStringLiteral("Isovalues"), p2);
  auto* isoLayout = new QVBoxLayout(isovalues);
  Button9 = new QPushButton(QStringLiteral("Font..."), isovalues);
  isoLayout->addWidget(Button9);
  g2->addWidget(isovalues, 2, 1);
  // Gives null when no document or options are open, so font buttons do nothing outside an Open
  // session.
  auto options = [this]() -> TDensityOptions* {
    return document_ && document_->Options() ? document_->Options()->DensityOptions.get() : nullptr;
  };
  // Each font button maps to the font it edits, the title field to restyle (null for label fonts),
  // and which page's write-back to rerun.
  struct FontTarget {
    QPushButton* button;
    std::function<TFont*(TDensityOptions&)> font;
    QLineEdit* title;
    bool twoD;
  };
  const FontTarget targets[] = {
      {LeftOneD.TitleFont, [](TDensityOptions& o) { return &o.LeftAxisOneD->TitleFont; }, LeftOneD.Title, false},
      {LeftOneD.LabelsFont, [](TDensityOptions& o) { return &o.LeftAxisOneD->LabelsFont; }, nullptr, false},
      {BottomOneD.TitleFont, [](TDensityOptions& o) { return &o.BottomAxisOneD->TitleFont; }, BottomOneD.Title, false},
      {BottomOneD.LabelsFont, [](TDensityOptions& o) { return &o.BottomAxisOneD->LabelsFont; }, nullptr, false},
      {LeftTwoD.TitleFont, [](TDensityOptions& o) { return &o.LeftAxisTwoD->TitleFont; }, LeftTwoD.Title, true},
      {LeftTwoD.LabelsFont, [](TDensityOptions& o) { return &o.LeftAxisTwoD->LabelsFont; }, nullptr, true},
      {BottomTwoD.TitleFont, [](TDensityOptions& o) { return &o.BottomAxisTwoD->TitleFont; }, BottomTwoD.Title, true},
      {BottomTwoD.LabelsFont, [](TDensityOptions& o) { return &o.BottomAxisTwoD->LabelsFont; }, nullptr, true},
      {Button8, [](TDensityOptions& o) { return &o.AtomsOptions->Font; }, nullptr, true},
      {Button9, [](TDensityOptions& o) { return &o.IsolinesFont; }, nullptr, true},
  };
  for (const FontTarget& t : targets)
    connect(t.button, &QPushButton::clicked, this, [this, t, options] {
      if (TDensityOptions* o = options()) EditFont(*t.font(*o), t.title, t.twoD);
    });

  // ---- ThreeD
  threeDHolder_ = new QWidget(pages_);
  // The layout is made with the holder as parent and is reached later through layout() when Open
  // adds the page.
  new QVBoxLayout(threeDHolder_);
  pages_->addTab(threeDHolder_, QStringLiteral("ThreeD"));

  auto* buttons = new QDialogButtonBox(this);
  // The OK button has the reject role and calls reject, so the result is never Accepted; changes
  // are already applied by then.
  QPushButton* close = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::RejectRole);
  connect(close, &QPushButton::clicked, this, [this] { reject(); });
  top->addWidget(buttons);

  connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
    // OnPageChanged gets a 1-based page, e.g. the TwoD tab (index 1) is reported as 2; no call is
    // made while loading_ is set.
    if (!loading_ && OnPageChanged) OnPageChanged(page + 1);
  });
}

TfrToolDensityOptions::~TfrToolDensityOptions() = default;

// Takes the 0-based tab index, unlike the 1-based number passed to OnPageChanged.
void TfrToolDensityOptions::SelectPage(int page) { pages_->setCurrentIndex(page); }

bool TfrToolDensityOptions::Open(TDocument* document) {
  document_ = document;
  // Without density options nothing is filled and Open returns false.
  if (!document || !document->Options() || !document->Options()->DensityOptions) return false;
  Fill();
  // The ThreeD page shows the 3D view's options, each change applied as the others are.
  delete threeDPage_;
  // A page left from an Open not followed by done has just been deleted; done itself already
  // clears this pointer.
  threeDPage_ = nullptr;
  // The page gets the holder, the document and a callback that runs Apply, so its edits mark the
  // document unsaved like the other pages.
  if (ThreeDFactory()) threeDPage_ = ThreeDFactory()(threeDHolder_, document, [this] { Apply(); });
  if (!threeDPage_)
    threeDPage_ = new QLabel(QStringLiteral("The 3D display options of this document are edited in the 3D view."),
                             threeDHolder_);
  threeDHolder_->layout()->addWidget(threeDPage_);
  return true;
}

void TfrToolDensityOptions::done(int result) {
  QDialog::done(result);
  // The document may be closed once the dialog is: its 3D page, made for it, goes too.
  document_ = nullptr;
  if (threeDPage_) threeDPage_->deleteLater();  // the close may come from a control on it
  threeDPage_ = nullptr;
}

int TfrToolDensityOptions::Show(TDocument* document) {
  // Open failing gives 0, the Rejected result, without showing the dialog.
  if (!Open(document)) return 0;
  return exec();
}

// loading_ stays raised across the fill so the signals fired by each setter write nothing back;
// FollowChecks runs before it drops so enabled states match the loaded checks.
void TfrToolDensityOptions::Fill() {
  TDensityOptions& o = *document_->Options()->DensityOptions;
  loading_ = true;
  auto axis = [](AxisControls& c, const TAxisOptions& a) {
    c.Visible->setChecked(a.Visible);
    c.Title->setText(QString::fromStdString(a.TitleText));
    QFont f = ToQFont(a.TitleFont);
    // The title field shows the title font at a fixed 8 points so the form row keeps its height;
    // the stored font keeps its own size.
    f.setPointSize(8);
    c.Title->setFont(f);
    c.Color->setColor(a.Color);
  };
  auto panel = [](PanelControls& c, const TDensityPanelOptions& p) {
    c.Clear->setChecked(p.KindOfPanelColor == 0);
    c.Gradient->setChecked(p.KindOfPanelColor != 0);
    c.ClearColor->setColor(p.ClearColor);
    c.StartColor->setColor(p.GradientStartColor);
    c.EndColor->setColor(p.GradientEndColor);
    c.ShowHGrid->setChecked(p.ShowHGrid);
    c.ShowVGrid->setChecked(p.ShowVGrid);
  };
  axis(LeftOneD, *o.LeftAxisOneD);
  axis(BottomOneD, *o.BottomAxisOneD);
  axis(LeftTwoD, *o.LeftAxisTwoD);
  axis(BottomTwoD, *o.BottomAxisTwoD);
  panel(PanelOneD, *o.DensityPanelOptionsOneD);
  panel(PanelTwoD, *o.DensityPanelOptionsTwoD);
  cbLineColor->setColor(o.OneDLineTyp->PenColor);
  cbShowValuesTwoD->setChecked(o.TwoDShowMarks);
  tbMarksDensity->setValue(o.TwoDMarkDens);
  cbNegativeDotted->setChecked(o.NegativeDotted);
  cbStartColor->setColor(o.StartValColor);
  cbMiddleColor->setColor(o.MidValColor);
  cbEndColor->setColor(o.EndValColor);
  // Several options are stored inverted (UpperColorEmpty, Hide*, TwoDLegendHide) and are shown as
  // positive checks, so each is negated here and again in TwoDChanged.
  cbIncludeUpperColor->setChecked(!o.UpperColorEmpty);
  cbUpperColor->setColor(o.UpperColor);
  const TDensityAtomsOptions& a = *o.AtomsOptions;
  cbShowBonds->setChecked(!a.HideBonds);
  cbShowSphere->setChecked(!a.HideSphere);
  cbAtomsColor->setColor(a.AtomsColor1);
  cbIndividualColors->setChecked(!a.HideAtomsIndividualColors);
  tbAtomsRadius->setValue(a.MaxRadius);
  cbShowSphereNumbers->setChecked(a.ShowNumbers);
  cbShowSphereSymbols->setChecked(a.ShowSymbols);
  cbEmptyRadius->setChecked(a.CleanAroundAtoms);
  seEmptyRadius->setValue(a.CleanAroundAtomsRadius);
  cbShowBehindAtoms->setChecked(BehindAtomsFromTransparency(o.TwoDTransparency));
  cbLegendVisible->setChecked(!o.TwoDLegendHide);
  seDigits->setValue(o.TwoDLegendDigist);
  FollowChecks();
  loading_ = false;
}

// The upper colour and empty radius are editable only while their check boxes are on. TwoDChanged
// calls this before its loading_ test, so it also runs while Fill is toggling the boxes.
void TfrToolDensityOptions::FollowChecks() {
  cbUpperColor->setEnabled(cbIncludeUpperColor->isChecked());
  seEmptyRadius->setEnabled(cbEmptyRadius->isChecked());
}

// Writes the whole OneD page at once, whichever control changed, then applies.
void TfrToolDensityOptions::OneDChanged() {
  if (loading_ || !document_) return;
  TDensityOptions& o = *document_->Options()->DensityOptions;
  StoreAxis(LeftOneD, *o.LeftAxisOneD);
  StoreAxis(BottomOneD, *o.BottomAxisOneD);
  o.OneDLineTyp->PenColor = cbLineColor->color();
  StorePanel(PanelOneD, *o.DensityPanelOptionsOneD);
  Apply();
}

// Writes the whole TwoD page at once, whichever control changed, then applies.
void TfrToolDensityOptions::TwoDChanged() {
  FollowChecks();
  if (loading_ || !document_) return;
  TDensityOptions& o = *document_->Options()->DensityOptions;
  StoreAxis(LeftTwoD, *o.LeftAxisTwoD);
  StoreAxis(BottomTwoD, *o.BottomAxisTwoD);
  StorePanel(PanelTwoD, *o.DensityPanelOptionsTwoD);
  o.TwoDShowMarks = cbShowValuesTwoD->isChecked();
  o.TwoDMarkDens = tbMarksDensity->value();
  o.NegativeDotted = cbNegativeDotted->isChecked();
  o.StartValColor = cbStartColor->color();
  o.MidValColor = cbMiddleColor->color();
  o.EndValColor = cbEndColor->color();
  o.UpperColorEmpty = !cbIncludeUpperColor->isChecked();
  o.UpperColor = cbUpperColor->color();
  TDensityAtomsOptions& a = *o.AtomsOptions;
  a.HideBonds = !cbShowBonds->isChecked();
  a.HideSphere = !cbShowSphere->isChecked();
  a.AtomsColor1 = cbAtomsColor->color();
  // The second atoms colour is always derived from the first and is never edited on its own.
  a.AtomsColor2 = LightenColor(a.AtomsColor1, 85);
  a.HideAtomsIndividualColors = !cbIndividualColors->isChecked();
  a.MaxRadius = tbAtomsRadius->value();
  // Derived from the slider, e.g. 50 gives MidRadius 35.
  a.MidRadius = a.MaxRadius - 15;
  a.ShowNumbers = cbShowSphereNumbers->isChecked();
  a.ShowSymbols = cbShowSphereSymbols->isChecked();
  a.CleanAroundAtoms = cbEmptyRadius->isChecked();
  a.CleanAroundAtomsRadius = seEmptyRadius->value();
  // One rule with the window: checked exactly when above 1, written as 20 or 1.
  o.TwoDTransparency = TransparencyFromBehindAtoms(cbShowBehindAtoms->isChecked());
  o.TwoDLegendHide = !cbLegendVisible->isChecked();
  o.TwoDLegendDigist = seDigits->value();
  Apply();
}

// The chooser or the Qt dialog picks the font; a cancel leaves the font untouched and applies
// nothing. A point-sized choice is clamped to 4..22, e.g. 28 becomes 22, while a pixel-sized one
// (pointSize -1) is kept as chosen. The stored colour survives, the title field is restyled at 8
// points, and the page's write-back then also applies.
void TfrToolDensityOptions::EditFont(TFont& font, QLineEdit* titleField, bool twoD) {
  const QFont initial = ToQFont(font);
  std::optional<QFont> chosen;
  if (FontChooser()) {
    chosen = FontChooser()(this, initial);
  } else {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, this, QString(), QFontDialog::ScalableFonts);
    if (ok) chosen = f;
  }
  if (!chosen) return;
  QFont f = *chosen;
  if (f.pointSize() > 0) f.setPointSize(std::clamp(f.pointSize(), 4, 22));
  const TColor color = font.Color;  // the dialog has no colour of its own here
  font = FromQFont(f);
  font.Color = color;
  if (titleField) {
    QFont shown = f;
    shown.setPointSize(8);
    titleField->setFont(shown);
  }
  if (twoD)
    TwoDChanged();
  else
    OneDChanged();
}

// Every applied change marks the document unsaved before OnApply lets the window redraw; nothing
// happens once done has cleared the document.
void TfrToolDensityOptions::Apply() {
  if (!document_) return;
  document_->FileSaved = false;
  if (OnApply) OnApply();
}

}  // namespace zt
