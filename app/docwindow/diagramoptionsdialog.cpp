/*
 * Edits the options of a document window's MO diagram on three pages (General, MOs, Panel),
 * writing each control change straight into the document's live options object and, while Preview
 * is checked, applying it to the diagram at once. Prepare keeps a copy of the options as they
 * were, Apply takes the current state as the new baseline, and any close other than OK puts the
 * kept copy back and applies it. Every handler first checks Live(), because the options object
 * belongs to the document and goes with it. The spin boxes crop typed values to their limits when
 * editing finishes, fonts are picked through a replaceable chooser, and the page last shown is
 * remembered for the next dialog.
 */
#include "app/docwindow/diagramoptionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/bridge/qtmap.h"
#include "app/docwindow/frchild.h"
#include "app/toolwnd/colorbutton.h"
#include "core/format.h"
#include "present/documentoptions.h"
#include "present/options.h"

namespace zt {

namespace {

// The chooser installed through SetFontChooser; while it is null, FontChooser hands out the Qt
// font dialog.
IFontChooser* gFontChooser = nullptr;
// The page to show on opening, shared by every dialog of the run: each tab change stores it, and
// ShowDiagramOptionsDialog overrides it with a valid page argument.
int gLastPage = kOptionsPageGeneral;

// Spin boxes read and show numbers in the C locale without group separators ("1000", "0.001"),
// whatever the user's locale.
QLocale NumberLocale() {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::OmitGroupSeparator);
  return c;
}

// The spin boxes' own range is made far wider than their real limits, so the edit takes an
// out-of-range number while it is typed; Crop brings it into lo..hi once editing finishes.
constexpr int kWide = 1000000000;

}  // namespace

// ---------------------------------------------------------------- choosers

bool TQtFontChooser::ChooseFont(const QFont& initial, QWidget* parent, QFont& chosen) {
  // `chosen` is written only when the dialog is confirmed; the return value says whether it was.
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, initial, parent);
  if (ok) chosen = f;
  return ok;
}

// Returns the previous chooser so that the caller can put it back afterwards.
IFontChooser* SetFontChooser(IFontChooser* chooser) {
  IFontChooser* old = gFontChooser;
  gFontChooser = chooser;
  return old;
}

// With no chooser installed, one static Qt dialog chooser serves every call.
IFontChooser& FontChooser() {
  static TQtFontChooser dialog;
  return gFontChooser ? *gFontChooser : dialog;
}

// ---------------------------------------------------------------- spin boxes

TCropSpinBox::TCropSpinBox(int lo, int hi, int step, QWidget* parent) : QSpinBox(parent), lo_(lo), hi_(hi) {
  // The value starts at `lo`; lo_ and hi_ are the real limits, kept apart from the wide widget
  // range.
  setLocale(NumberLocale());
  setRange(-kWide, kWide);
  setSingleStep(step);
  setValue(lo);
  connect(this, &QAbstractSpinBox::editingFinished, this, &TCropSpinBox::Crop);
}

// Example: for the height box (150..2000), a typed 5000 becomes 2000 when editing finishes.
// setValue runs only on a change, so an in-range value emits no second valueChanged.
void TCropSpinBox::Crop() {
  const int v = std::clamp(value(), lo_, hi_);
  if (v != value()) setValue(v);
}

void TCropSpinBox::stepBy(int steps) {
  // The sum is taken in long long so that value plus steps times step cannot overflow int before
  // clamping. Example: seDistance (1..99, step 5) at 97, one step up gives 102, stored as 99.
  const long long v = static_cast<long long>(value()) + static_cast<long long>(steps) * singleStep();
  setValue(static_cast<int>(std::clamp<long long>(v, lo_, hi_)));
  // The text stays selected after each step, so the next number typed replaces it.
  selectAll();
}

// The arrows follow the real limits, not the wide range: at hi the up arrow greys out and at lo
// the down arrow does.
QAbstractSpinBox::StepEnabled TCropSpinBox::stepEnabled() const {
  StepEnabled e = StepNone;
  if (value() < hi_) e |= StepUpEnabled;
  if (value() > lo_) e |= StepDownEnabled;
  return e;
}

// The same cropping scheme for doubles, with a widget range of ±1e9 and `decimals` places shown.
TCropDoubleSpinBox::TCropDoubleSpinBox(double lo, double hi, double step, int decimals, QWidget* parent)
    : QDoubleSpinBox(parent), lo_(lo), hi_(hi) {
  setLocale(NumberLocale());
  setDecimals(decimals);
  setRange(-1e9, 1e9);
  setSingleStep(step);
  setValue(lo);
  connect(this, &QAbstractSpinBox::editingFinished, this, &TCropDoubleSpinBox::Crop);
}

void TCropDoubleSpinBox::Crop() {
  const double v = std::clamp(value(), lo_, hi_);
  if (v != value()) setValue(v);
}

void TCropDoubleSpinBox::stepBy(int steps) {
  // Example: seAccuracy at 0 with step 0.001, one step down, is clamped back to 0.
  setValue(std::clamp(value() + steps * singleStep(), lo_, hi_));
  selectAll();
}

QAbstractSpinBox::StepEnabled TCropDoubleSpinBox::stepEnabled() const {
  StepEnabled e = StepNone;
  if (value() < hi_) e |= StepUpEnabled;
  if (value() > lo_) e |= StepDownEnabled;
  return e;
}

// ---------------------------------------------------------------- the dialog

void ShowDiagramOptionsDialog(TfrChild* child, int page, QWidget* parent) {
  // Without a window or a document, no dialog is made.
  if (!child || !child->Document()) return;
  TfrMoChartOptions dialog(parent);
  // A page outside General..Panel leaves the remembered page as it was.
  if (page >= kOptionsPageGeneral && page <= kOptionsPagePanel) gLastPage = page;
  dialog.Show(child);
}

int TfrMoChartOptions::LastPage() { return gLastPage; }

TfrMoChartOptions::TfrMoChartOptions(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Options"));
  Pages = new QTabWidget(this);
  auto* general = new QWidget;
  auto* mos = new QWidget;
  auto* panel = new QWidget;
  BuildGeneralPage(general);
  BuildMOsPage(mos);
  BuildPanelPage(panel);
  Pages->addTab(general, QStringLiteral("General"));
  Pages->addTab(mos, QStringLiteral("MOs"));
  Pages->addTab(panel, QStringLiteral("Panel"));
  // Opens on the remembered page; the lambda stores every later tab change for the next dialog.
  Pages->setCurrentIndex(gLastPage);
  connect(Pages, &QTabWidget::currentChanged, this, [](int index) { gLastPage = index; });

  cbPreview = new QCheckBox(QStringLiteral("Preview"), this);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  ApplyBtn = new QPushButton(QStringLiteral("Apply"), this);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  // Enter and Escape are the dialog's (keyPressEvent): no button presses itself on Enter.
  for (QPushButton* b : {OKBtn, ApplyBtn, CancelBtn}) {
    // With auto-default off on every button, Enter reaches keyPressEvent instead of pressing a
    // focused button.
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cbPreview);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(ApplyBtn);
  buttons->addWidget(CancelBtn);
  auto* box = new QVBoxLayout(this);
  box->addWidget(Pages, 1);
  box->addLayout(buttons);

  connect(OKBtn, &QPushButton::clicked, this, &TfrMoChartOptions::OkClick);
  connect(ApplyBtn, &QPushButton::clicked, this, &TfrMoChartOptions::ApplyClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TfrMoChartOptions::CancelClick);
  connect(cbPreview, &QCheckBox::toggled, this, &TfrMoChartOptions::PreviewChanged);

  // Controls without Enter handling of their own; in the axis title Enter does nothing either.
  for (QWidget* w : std::initializer_list<QWidget*>{eAxisTitle, cbOccColor, cbVirtColor, cbClearColor, cbGradientStart,
                                                    cbGradientEnd, cbAxisColor, cbTickColor, cbMinorTickColor,
                                                    btnLabelsFont, cbPreview, rbConstantSize, rbDynamicSize})
    w->installEventFilter(this);
}

TfrMoChartOptions::~TfrMoChartOptions() = default;

void TfrMoChartOptions::BuildGeneralPage(QWidget* page) {
  auto* box = new QVBoxLayout(page);
  auto* captionRow = new QFormLayout;
  eCaption = new QLineEdit(page);
  captionRow->addRow(QStringLiteral("Caption:"), eCaption);
  box->addLayout(captionRow);

  auto* size = new QGroupBox(QStringLiteral("Size"), page);
  auto* sizeForm = new QFormLayout(size);
  // Diagram height and width are limited to 150..2000, stepped by 10; the margins below are
  // limited to 0..30.
  seHeight = new TCropSpinBox(150, 2000, 10, size);
  seWidth = new TCropSpinBox(150, 2000, 10, size);
  sizeForm->addRow(QStringLiteral("Height:"), seHeight);
  sizeForm->addRow(QStringLiteral("Width:"), seWidth);

  auto* margins = new QGroupBox(QStringLiteral("Margins"), page);
  auto* mGrid = new QGridLayout(margins);
  seMarginTop = new TCropSpinBox(0, 30, 1, margins);
  seMarginLeft = new TCropSpinBox(0, 30, 1, margins);
  seMarginBottom = new TCropSpinBox(0, 30, 1, margins);
  seMarginRight = new TCropSpinBox(0, 30, 1, margins);
  mGrid->addWidget(new QLabel(QStringLiteral("Up:"), margins), 0, 0);
  mGrid->addWidget(seMarginTop, 0, 1);
  mGrid->addWidget(new QLabel(QStringLiteral("Left:"), margins), 0, 2);
  mGrid->addWidget(seMarginLeft, 0, 3);
  mGrid->addWidget(new QLabel(QStringLiteral("Bottom:"), margins), 1, 0);
  mGrid->addWidget(seMarginBottom, 1, 1);
  mGrid->addWidget(new QLabel(QStringLiteral("Right:"), margins), 1, 2);
  mGrid->addWidget(seMarginRight, 1, 3);

  auto* titles = new QGroupBox(QStringLiteral("Title/Foot"), page);
  auto* tBox = new QVBoxLayout(titles);
  cbShowTitle = new QCheckBox(QStringLiteral("Show title text"), titles);
  cbShowFoot = new QCheckBox(QStringLiteral("Show foot text"), titles);
  tBox->addWidget(cbShowTitle);
  tBox->addWidget(cbShowFoot);

  gbZoom = new QGroupBox(QStringLiteral("Zoom"), page);
  auto* zForm = new QFormLayout(gbZoom);
  cbZoomAnimate = new QCheckBox(QStringLiteral("Use animated zoom"), gbZoom);
  seZoomSteps = new TCropSpinBox(1, 15, 1, gbZoom);
  zForm->addRow(cbZoomAnimate);
  zForm->addRow(QStringLiteral("Number of steps:"), seZoomSteps);
  // The zoom group stays hidden, but UpdateControls still fills its controls and GeneralChanged
  // still stores them.
  gbZoom->hide();

  auto* row = new QHBoxLayout;
  row->addWidget(size);
  row->addWidget(margins);
  box->addLayout(row);
  box->addWidget(titles);
  box->addWidget(gbZoom);
  box->addStretch(1);

  connect(eCaption, &QLineEdit::textChanged, this, &TfrMoChartOptions::GeneralChanged);
  for (QSpinBox* s : {static_cast<QSpinBox*>(seHeight), static_cast<QSpinBox*>(seWidth),
                      static_cast<QSpinBox*>(seMarginTop), static_cast<QSpinBox*>(seMarginLeft),
                      static_cast<QSpinBox*>(seMarginBottom), static_cast<QSpinBox*>(seMarginRight),
                      static_cast<QSpinBox*>(seZoomSteps)})
    connect(s, &QSpinBox::valueChanged, this, &TfrMoChartOptions::GeneralChanged);
  // The step count is editable only while animation is on; the toggle itself is also stored.
  connect(cbZoomAnimate, &QCheckBox::toggled, this, [this](bool on) {
    seZoomSteps->setEnabled(on);
    GeneralChanged();
  });
  connect(cbShowTitle, &QCheckBox::toggled, this, &TfrMoChartOptions::TitleFootChanged);
  connect(cbShowFoot, &QCheckBox::toggled, this, &TfrMoChartOptions::TitleFootChanged);
}

void TfrMoChartOptions::BuildMOsPage(QWidget* page) {
  auto* box = new QVBoxLayout(page);
  auto* colors = new QGroupBox(QStringLiteral("Levels color"), page);
  auto* cForm = new QFormLayout(colors);
  cbOccColor = new ColorButton(colors);
  cbVirtColor = new ColorButton(colors);
  cForm->addRow(QStringLiteral("Color of occupied orbitals:"), cbOccColor);
  cForm->addRow(QStringLiteral("Color of virtual orbitals:"), cbVirtColor);

  rgAppearence = new QGroupBox(QStringLiteral("Appearence"), page);
  auto* aBox = new QVBoxLayout(rgAppearence);
  rbConstantSize = new QRadioButton(QStringLiteral("MOs have constant size"), rgAppearence);
  rbDynamicSize = new QRadioButton(QStringLiteral("MOs have dynamic size"), rgAppearence);
  aBox->addWidget(rbConstantSize);
  aBox->addWidget(rbDynamicSize);

  auto* degeneracy = new QGroupBox(QStringLiteral("Approximate degeneracy of MOs energy levels"), page);
  auto* dForm = new QFormLayout(degeneracy);
  cbUseAccuracy = new QCheckBox(QStringLiteral("Enable"), degeneracy);
  seAccuracy = new TCropDoubleSpinBox(0, 99, 0.001, 5, degeneracy);
  dForm->addRow(cbUseAccuracy);
  dForm->addRow(QStringLiteral("Threshold of degeneracy (eV):"), seAccuracy);

  auto* width = new QGroupBox(QStringLiteral("Width"), page);
  auto* wForm = new QFormLayout(width);
  seLevelWidth = new TCropSpinBox(1, 20, 1, width);
  wForm->addRow(QStringLiteral("Levels width:"), seLevelWidth);

  box->addWidget(colors);
  box->addWidget(rgAppearence);
  box->addWidget(degeneracy);
  box->addWidget(width);
  box->addStretch(1);

  connect(cbOccColor, &ColorButton::colorChanged, this, &TfrMoChartOptions::MOsChanged);
  connect(cbVirtColor, &ColorButton::colorChanged, this, &TfrMoChartOptions::MOsChanged);
  // The two radio buttons exclude each other: one signal per change is enough.
  connect(rbDynamicSize, &QRadioButton::toggled, this, &TfrMoChartOptions::MOsChanged);
  // The threshold is editable only while degeneracy is enabled; the toggle is stored through
  // MOsChanged.
  connect(cbUseAccuracy, &QCheckBox::toggled, this, [this](bool on) {
    seAccuracy->setEnabled(on);
    MOsChanged();
  });
  connect(seAccuracy, &QDoubleSpinBox::valueChanged, this, &TfrMoChartOptions::MOsChanged);
  connect(seLevelWidth, &QSpinBox::valueChanged, this, &TfrMoChartOptions::MOsChanged);
}

void TfrMoChartOptions::BuildPanelPage(QWidget* page) {
  auto* box = new QVBoxLayout(page);
  auto* positions = new QGroupBox(QStringLiteral("Diagrams positions"), page);
  auto* pForm = new QFormLayout(positions);
  // The distance between diagrams is shown in percent (1..99, step 5) and stored as a fraction by
  // PanelChanged.
  seDistance = new TCropSpinBox(1, 99, 5, positions);
  pForm->addRow(QStringLiteral("Distance between diagrams (%)"), seDistance);

  auto* panel = new QGroupBox(QStringLiteral("Panel color"), page);
  auto* pGrid = new QGridLayout(panel);
  rbPlain = new QRadioButton(QStringLiteral("Plain"), panel);
  rbGradient = new QRadioButton(QStringLiteral("Gradient"), panel);
  cbClearColor = new ColorButton(panel);
  cbGradientStart = new ColorButton(panel);
  cbGradientEnd = new ColorButton(panel);
  cbUseBorder = new QCheckBox(QStringLiteral("Show border"), panel);
  // The border box is hidden but still filled from and stored into the panel options.
  cbUseBorder->hide();
  pGrid->addWidget(rbPlain, 0, 0);
  pGrid->addWidget(new QLabel(QStringLiteral("Color:"), panel), 0, 1);
  pGrid->addWidget(cbClearColor, 0, 2);
  pGrid->addWidget(rbGradient, 1, 0);
  pGrid->addWidget(new QLabel(QStringLiteral("Start color:"), panel), 1, 1);
  pGrid->addWidget(cbGradientStart, 1, 2);
  pGrid->addWidget(new QLabel(QStringLiteral("End color:"), panel), 2, 1);
  pGrid->addWidget(cbGradientEnd, 2, 2);

  auto* axis = new QGroupBox(QStringLiteral("Axis"), page);
  auto* aGrid = new QGridLayout(axis);
  eAxisTitle = new QLineEdit(axis);
  btnTitleFont = new QPushButton(QStringLiteral("Font..."), axis);
  cbAngle = new QComboBox(axis);
  cbAngle->addItems({QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")});
  btnLabelsFont = new QPushButton(QStringLiteral("Labels font..."), axis);
  seAxisWidth = new TCropSpinBox(1, 30, 1, axis);
  cbAxisColor = new ColorButton(axis);
  seTickLength = new TCropSpinBox(1, 30, 1, axis);
  seTickWidth = new TCropSpinBox(1, 30, 1, axis);
  cbTickColor = new ColorButton(axis);
  seMinorTickLength = new TCropSpinBox(1, 30, 1, axis);
  seMinorTickWidth = new TCropSpinBox(1, 30, 1, axis);
  cbMinorTickColor = new ColorButton(axis);
  // `r` is the grid row; it advances after the last widget of each row. The two colour rows use
  // only columns 2 and 3.
  int r = 0;
  aGrid->addWidget(new QLabel(QStringLiteral("Text:"), axis), r, 0);
  aGrid->addWidget(eAxisTitle, r, 1, 1, 2);
  aGrid->addWidget(btnTitleFont, r++, 3);
  aGrid->addWidget(new QLabel(QStringLiteral("Angle:"), axis), r, 0);
  aGrid->addWidget(cbAngle, r, 1);
  aGrid->addWidget(btnLabelsFont, r++, 3);
  aGrid->addWidget(new QLabel(QStringLiteral("Axis width:"), axis), r, 0);
  aGrid->addWidget(seAxisWidth, r, 1);
  aGrid->addWidget(new QLabel(QStringLiteral("Axis color:"), axis), r, 2);
  aGrid->addWidget(cbAxisColor, r++, 3);
  aGrid->addWidget(new QLabel(QStringLiteral("Tick length:"), axis), r, 0);
  aGrid->addWidget(seTickLength, r, 1);
  aGrid->addWidget(new QLabel(QStringLiteral("Tick width:"), axis), r, 2);
  aGrid->addWidget(seTickWidth, r++, 3);
  aGrid->addWidget(new QLabel(QStringLiteral("Tick color:"), axis), r, 2);
  aGrid->addWidget(cbTickColor, r++, 3);
  aGrid->addWidget(new QLabel(QStringLiteral("Minor tick length:"), axis), r, 0);
  aGrid->addWidget(seMinorTickLength, r, 1);
  aGrid->addWidget(new QLabel(QStringLiteral("Minor tick width:"), axis), r, 2);
  aGrid->addWidget(seMinorTickWidth, r++, 3);
  aGrid->addWidget(new QLabel(QStringLiteral("Minor tick color:"), axis), r, 2);
  aGrid->addWidget(cbMinorTickColor, r++, 3);

  box->addWidget(positions);
  box->addWidget(panel);
  box->addWidget(axis);
  box->addStretch(1);

  connect(seDistance, &QSpinBox::valueChanged, this, &TfrMoChartOptions::PanelChanged);
  connect(rbGradient, &QRadioButton::toggled, this, &TfrMoChartOptions::PanelChanged);
  for (ColorButton* b : {cbClearColor, cbGradientStart, cbGradientEnd})
    connect(b, &ColorButton::colorChanged, this, &TfrMoChartOptions::PanelChanged);
  connect(cbUseBorder, &QCheckBox::toggled, this, &TfrMoChartOptions::PanelChanged);

  connect(eAxisTitle, &QLineEdit::textChanged, this, &TfrMoChartOptions::AxisChanged);
  connect(cbAngle, &QComboBox::currentIndexChanged, this, &TfrMoChartOptions::AxisChanged);
  for (TCropSpinBox* s : {seAxisWidth, seTickLength, seTickWidth, seMinorTickLength, seMinorTickWidth})
    connect(s, &QSpinBox::valueChanged, this, &TfrMoChartOptions::AxisChanged);
  for (ColorButton* b : {cbAxisColor, cbTickColor, cbMinorTickColor})
    connect(b, &ColorButton::colorChanged, this, &TfrMoChartOptions::AxisChanged);
  connect(btnTitleFont, &QPushButton::clicked, this, &TfrMoChartOptions::ChooseTitleFont);
  connect(btnLabelsFont, &QPushButton::clicked, this, &TfrMoChartOptions::ChooseLabelsFont);
}

// ---------------------------------------------------------------- opening and filling

bool TfrMoChartOptions::Prepare(TfrChild* child) {
  // Fails when the window, its document or the document's options are missing; Show then returns
  // Rejected without opening.
  if (!child || !child->Document() || !child->Document()->Options()) return false;
  ParentForm = child;
  TDocument& d = *child->Document();
  // OldDocOpt is a copy to fall back on; DocOpt is the document's own object, which the change
  // handlers edit in place.
  OldDocOpt = d.Options()->GetCopy();
  DocOpt = d.Options();
  UpdateControls();
  Pages->setCurrentIndex(gLastPage);
  // Apply stays disabled until the first change after opening or after Apply.
  ApplyBtn->setEnabled(false);
  OKBtn->setFocus(Qt::OtherFocusReason);
  return true;
}

int TfrMoChartOptions::Show(TfrChild* child) {
  if (!Prepare(child)) return QDialog::Rejected;
  return exec();
}

void TfrMoChartOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  OKBtn->setFocus(Qt::OtherFocusReason);
}

void TfrMoChartOptions::UpdateControls() {
  // Fills nothing once the options object is no longer the document's.
  if (!Live()) return;
  TDocumentOptions& o = *DocOpt;
  const bool preview = o.Preview;
  // Setting each control fires its change signal, and UpdatingControls makes every handler return
  // before writing anything. Preview is held off while the controls are filled and restored
  // afterwards.
  o.Preview = false;
  UpdatingControls = true;

  const TGeneralOptions& g = *o.GeneralOptions;
  eCaption->setText(QString::fromStdString(g.Name));
  seHeight->setValue(g.Heigh);
  seWidth->setValue(g.Widt);
  seMarginTop->setValue(g.MarginTop);
  seMarginLeft->setValue(g.MarginLeft);
  seMarginBottom->setValue(g.MarginBottom);
  seMarginRight->setValue(g.MarginRight);
  cbZoomAnimate->setChecked(g.ZoomAnimate);
  seZoomSteps->setValue(g.ZoomCountAnimSteps);
  seZoomSteps->setEnabled(g.ZoomAnimate);
  cbShowTitle->setChecked(o.TitleFootOptions->Title->Visible);
  cbShowFoot->setChecked(o.TitleFootOptions->Foot->Visible);

  const TMoOptions& m = *o.MoOptions;
  cbOccColor->setColor(static_cast<uint32_t>(m.OccOrbsColor));
  cbVirtColor->setColor(static_cast<uint32_t>(m.VirtOrbsColor));
  rbConstantSize->setChecked(m.MOAppearence == 0);
  rbDynamicSize->setChecked(m.MOAppearence != 0);
  cbUseAccuracy->setChecked(m.UseAccuracy);
  seAccuracy->setValue(m.Accuracy);
  seAccuracy->setEnabled(m.UseAccuracy);
  seLevelWidth->setValue(m.Width);

  const TPanelOptions& p = *o.PanelOptions;
  // The stored fraction is shown in percent, rounded half to even and capped at 100: 0.35 shows
  // 35, and 1.5 shows 100.
  seDistance->setValue(static_cast<int>(std::min<long long>(RoundHalfEven(p.SumDistanceBetweenMoUnits * 100), 100)));
  rbPlain->setChecked(p.KindOfPanelColor != 1);
  rbGradient->setChecked(p.KindOfPanelColor == 1);
  cbClearColor->setColor(static_cast<uint32_t>(p.ClearColor));
  cbGradientStart->setColor(static_cast<uint32_t>(p.GradientStartColor));
  cbGradientEnd->setColor(static_cast<uint32_t>(p.GradientEndColor));
  cbUseBorder->setChecked(p.UseBorder);

  const TAxisOptions& a = *o.AxisOptions;
  eAxisTitle->setText(QString::fromStdString(a.TitleText));
  eAxisTitle->setFont(ToQFont(a.TitleFont));
  const int angle = a.TitleAngle;
  // Any stored angle other than 90, 180 or 270 is shown as 0.
  cbAngle->setCurrentIndex(angle == 90 ? 1 : angle == 180 ? 2 : angle == 270 ? 3 : 0);
  seAxisWidth->setValue(a.AxisWidth);
  cbAxisColor->setColor(static_cast<uint32_t>(a.AxisColor));
  seTickLength->setValue(a.TickLength);
  seTickWidth->setValue(a.TickWidth);
  cbTickColor->setColor(static_cast<uint32_t>(a.TickColor));
  seMinorTickLength->setValue(a.TickMinorLength);
  seMinorTickWidth->setValue(a.TickMinorWidth);
  cbMinorTickColor->setColor(static_cast<uint32_t>(a.TickMinorColor));

  UpdatingControls = false;
  o.Preview = preview;
  {
    // The blocker keeps the Preview box from calling PreviewChanged, which would apply the diagram
    // again.
    const QSignalBlocker block(cbPreview);
    cbPreview->setChecked(preview);
  }
}

// ---------------------------------------------------------------- change handlers

void TfrMoChartOptions::ApplyToDiagram() {
  // Re-applies the document's options to its diagram, here the live object being edited.
  if (ParentForm && ParentForm->Document()) ParentForm->Document()->ApplyOptions();
}

// DocOpt is null after done(), so every handler does nothing once the dialog has closed.
bool TfrMoChartOptions::Live() const {
  // The options object belongs to the document: it is gone with its window.
  return DocOpt && ParentForm && ParentForm->Document() && ParentForm->Document()->Options() == DocOpt;
}

void TfrMoChartOptions::Changed() {
  // With Preview on, each change reaches the diagram at once; Apply is enabled either way.
  if (DocOpt->Preview) ApplyToDiagram();
  ApplyBtn->setEnabled(true);
}

void TfrMoChartOptions::GeneralChanged() {
  if (UpdatingControls || !Live()) return;
  TGeneralOptions& g = *DocOpt->GeneralOptions;
  // Every handler writes all the fields of its page, not just the control that changed.
  g.Name = eCaption->text().toStdString();
  g.Heigh = seHeight->value();
  g.Widt = seWidth->value();
  g.MarginTop = seMarginTop->value();
  g.MarginLeft = seMarginLeft->value();
  g.MarginBottom = seMarginBottom->value();
  g.MarginRight = seMarginRight->value();
  g.ZoomAnimate = cbZoomAnimate->isChecked();
  g.ZoomCountAnimSteps = seZoomSteps->value();
  Changed();
}

void TfrMoChartOptions::TitleFootChanged() {
  if (UpdatingControls || !Live()) return;
  DocOpt->TitleFootOptions->Title->Visible = cbShowTitle->isChecked();
  DocOpt->TitleFootOptions->Foot->Visible = cbShowFoot->isChecked();
  Changed();
}

void TfrMoChartOptions::MOsChanged() {
  if (UpdatingControls || !Live()) return;
  TMoOptions& m = *DocOpt->MoOptions;
  m.MOAppearence = rbDynamicSize->isChecked() ? 1 : 0;
  m.Accuracy = seAccuracy->value();
  m.UseAccuracy = cbUseAccuracy->isChecked();
  m.OccOrbsColor = static_cast<TColor>(cbOccColor->color());
  m.VirtOrbsColor = static_cast<TColor>(cbVirtColor->color());
  m.Width = seLevelWidth->value();
  Changed();
}

void TfrMoChartOptions::PanelChanged() {
  if (UpdatingControls || !Live()) return;
  TPanelOptions& p = *DocOpt->PanelOptions;
  // Example: 35 becomes 0.35; the stored fraction never exceeds 0.99.
  p.SumDistanceBetweenMoUnits = std::min(seDistance->value() / 100.0, 0.99);
  p.ClearColor = static_cast<TColor>(cbClearColor->color());
  p.GradientStartColor = static_cast<TColor>(cbGradientStart->color());
  p.GradientEndColor = static_cast<TColor>(cbGradientEnd->color());
  p.UseBorder = cbUseBorder->isChecked();
  p.KindOfPanelColor = rbGradient->isChecked() ? 1 : 0;
  Changed();
}

void TfrMoChartOptions::AxisChanged() {
  if (UpdatingControls || !Live()) return;
  TAxisOptions& a = *DocOpt->AxisOptions;
  a.TitleText = eAxisTitle->text().toStdString();
  // The angle is read back from the item text: "270" gives 270.
  a.TitleAngle = cbAngle->currentText().toInt();
  a.AxisWidth = seAxisWidth->value();
  a.TickLength = seTickLength->value();
  a.TickWidth = seTickWidth->value();
  a.TickMinorLength = seMinorTickLength->value();
  a.TickMinorWidth = seMinorTickWidth->value();
  a.AxisColor = static_cast<TColor>(cbAxisColor->color());
  a.TickColor = static_cast<TColor>(cbTickColor->color());
  a.TickMinorColor = static_cast<TColor>(cbMinorTickColor->color());
  Changed();
}

void TfrMoChartOptions::PreviewChanged(bool on) {
  if (!Live()) return;
  // Turning Preview on applies the current edits at once; turning it off leaves the diagram as it
  // is.
  DocOpt->Preview = on;
  if (on) ApplyToDiagram();
}

// The stored font of a choice: the face, size and style chosen; the colour stays, since the font
// dialog does not offer one.
static TFont ChosenFont(const QFont& chosen, const TFont& before) {
  // The face, size and style come from the choice, while the colour and charset are kept from the
  // font before.
  TFont f = FromQFont(chosen);
  f.Color = before.Color;
  f.Charset = before.Charset;
  return f;
}

void TfrMoChartOptions::ChooseTitleFont() {
  if (!Live()) return;
  QFont chosen;
  TAxisOptions& a = *DocOpt->AxisOptions;
  // From the stored font, not from the edit's: the edit shows it at 8 points, and a dialog
  // confirmed unchanged must not shrink the title.
  if (!FontChooser().ChooseFont(ToQFont(a.TitleFont), this, chosen)) return;
  a.TitleFont = ChosenFont(chosen, a.TitleFont);
  QFont shown = ToQFont(a.TitleFont);
  // The edit shows the title in the chosen face but always at 8 points, so ChooseTitleFont reads
  // the stored font rather than the edit's.
  shown.setPointSize(8);
  eAxisTitle->setFont(shown);
  AxisChanged();
}

void TfrMoChartOptions::ChooseLabelsFont() {
  if (!Live()) return;
  QFont chosen;
  TAxisOptions& a = *DocOpt->AxisOptions;
  if (!FontChooser().ChooseFont(ToQFont(a.LabelsFont), this, chosen)) return;
  a.LabelsFont = ChosenFont(chosen, a.LabelsFont);
  AxisChanged();
}

// ---------------------------------------------------------------- buttons and closing

void TfrMoChartOptions::ApplyClick() {
  // After Apply the current state becomes the baseline, so a later Cancel undoes only the changes
  // made since.
  if (!Live()) return;
  ApplyToDiagram();
  OldDocOpt = DocOpt->GetCopy();
  ApplyBtn->setEnabled(false);
}

void TfrMoChartOptions::OkClick() {
  // Dropping the baseline means done() has nothing left to restore.
  ApplyClick();
  OldDocOpt.reset();
  accept();
}

void TfrMoChartOptions::CancelClick() { reject(); }

// Hands the kept copy back to the document as its options and re-applies them, discarding every
// edit since opening or the last Apply.
void TfrMoChartOptions::RestoreOld() {
  if (!OldDocOpt) return;
  if (ParentForm && ParentForm->Document()) {
    TDocument& d = *ParentForm->Document();
    d.SetOptions(std::move(OldDocOpt));
    d.ApplyOptions();
  }
  OldDocOpt.reset();
}

void TfrMoChartOptions::done(int result) {
  // Cancel, Escape and closing the window all take this path and restore the options; OK has
  // already dropped the copy.
  if (result != QDialog::Accepted) RestoreOld();
  OldDocOpt.reset();
  DocOpt = nullptr;
  QDialog::done(result);
}

void TfrMoChartOptions::keyPressEvent(QKeyEvent* event) {
  // Escape cancels and Enter confirms, from any control whose key press reaches the dialog.
  switch (event->key()) {
    case Qt::Key_Escape:
      CancelClick();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OkClick();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

bool TfrMoChartOptions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // For the controls registered in the constructor, Enter is swallowed here, so it neither
    // confirms the dialog nor presses the focused button.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;  // neither OK nor anything else
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace zt
