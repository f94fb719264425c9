/*
 * Builds the spectrum window's Qt dialogs: a three-page wizard that parses pasted experimental
 * points, the option dialogs for calculated and experimental spectrum lines, the chart options,
 * the energy range prompt and the excited state title editor. The option dialogs have no apply
 * step. Setup copies the model into the widgets with Loading set, and every later edit runs
 * WriteBack, which stores all widget values into the model and asks the window to refresh. Setup
 * must therefore run before the dialog is shown, and Loading must stay set while widgets are
 * filled, or each setValue would write half-loaded values back.
 */
#include "app/spectrumwindow/spectrumdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QIcon>
#include <QPixmap>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWizardPage>

#include <cmath>

#include "app/bridge/dialogservice.h"
#include "app/chart/chartfonts.h"
#include "app/docwindow/diagramoptionsdialog.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "app/spectrumwindow/statelist.h"
#include "app/toolwnd/colorbutton.h"
#include "core/codepage.h"
#include "core/energy.h"
#include "core/format.h"
#include "core/records.h"
#include "orbitals/spectra.h"
#include "present/documentoptions.h"
#include "present/linetype.h"
#include "present/spectrumoptions.h"

namespace zt {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Decimals are set last; QDoubleSpinBox rounds its range and value to them, which is why the scale
// field needs 6 decimals for its 0.000001 lower bound.
QDoubleSpinBox* NewSpin(QWidget* parent, double lo, double hi, double step, int decimals) {
  auto* s = new QDoubleSpinBox(parent);
  s->setRange(lo, hi);
  s->setSingleStep(step);
  s->setDecimals(decimals);
  return s;
}
}  // namespace

// Gives TDash::LineStyleCount() icon-only entries, item i drawing style i, so currentIndex goes
// straight into a LineStyle field and back.
QComboBox* NewLineStyleCombo(QWidget* parent) {
  auto* c = new QComboBox(parent);
  // Each entry is a black line in the dash pattern of its style, drawn in the list and in the
  // closed box alike.
  const QSize size(64, 12);
  for (int i = 0; i < TDash::LineStyleCount(); ++i) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(Qt::black, static_cast<double>(1.0001f));
    const std::vector<float> pattern = TDash::Pattern(i);
    // A pattern of fewer than two values keeps the pen solid.
    if (pattern.size() > 1) pen.setDashPattern(QList<qreal>(pattern.begin(), pattern.end()));
    p.setPen(pen);
    // The stroke runs at mid-height, y = 6, leaving one pixel free at each end of the 64-pixel
    // icon.
    p.drawLine(QPointF(1, size.height() / 2.0), QPointF(size.width() - 1, size.height() / 2.0));
    p.end();
    c->addItem(QIcon(pm), QString());
  }
  c->setIconSize(size);
  c->setMinimumWidth(90);
  return c;
}

// ---- the wizard ---------------------------------------------------------------------------------------

TfrAddExperimentalSpectrum::TfrAddExperimentalSpectrum(QWidget* parent) : QWizard(parent) {
  setWindowTitle("Add experimental spectrum");
  setWizardStyle(QWizard::ModernStyle);
  setButtonText(QWizard::NextButton, "&Next >");
  setButtonText(QWizard::BackButton, "< &Back");
  setButtonText(QWizard::FinishButton, "&Finish");
  setButtonText(QWizard::CancelButton, "Cancel");

  // Pages get ids 0, 1 and 2 in the order they are added; initializePage relies on the result page
  // being id 2.
  auto* welcome = new QWizardPage;
  welcome->setTitle("Welcome");
  auto* wl = new QVBoxLayout(welcome);
  auto* wt = new QLabel(
      "This wizard will help you to add experimental spertroscopic data; Please, click Next button to begin input data",
      welcome);
  wt->setWordWrap(true);
  wl->addWidget(wt);
  addPage(welcome);

  auto* data = new QWizardPage;
  data->setTitle("Add Experement");
  data->setSubTitle("Paste here experiental values in format:");
  auto* dl = new QVBoxLayout(data);
  // Shows the expected input: one point per line, the position, then the oscillator strength.
  auto* format = new QLabel("450.5    0.12\n300.0    0.011", data);
  format->setFont(QFont("DejaVu Sans Mono"));
  dl->addWidget(format);
  auto* bar = new QToolBar(data);
  FText = new QPlainTextEdit(data);
  FText->setLineWrapMode(QPlainTextEdit::NoWrap);
  QAction* paste = bar->addAction("&Paste");
  paste->setShortcut(QKeySequence::Paste);
  connect(paste, &QAction::triggered, FText, &QPlainTextEdit::paste);
  dl->addWidget(bar);
  dl->addWidget(FText, 1);
  auto* ul = new QHBoxLayout;
  ul->addWidget(new QLabel("Input energy units:  ", data));
  FUnits = new QComboBox(data);
  // The item index is passed on as the energy unit code to ParseExperimentalPoints and
  // ConvertEnergy, so this order must match those codes.
  FUnits->addItems({"nm", "eV", "cm-1", "a.u."});
  ul->addWidget(FUnits);
  ul->addStretch(1);
  dl->addLayout(ul);
  addPage(data);

  auto* finish = new QWizardPage;
  finish->setTitle("Finish");
  finish->setSubTitle("In this page recognized Experimental points");
  auto* fl = new QVBoxLayout(finish);
  FGrid = new QTableWidget(finish);
  FGrid->setColumnCount(2);
  // Read-only: the table only shows what was recognised, and changes go through the text on the
  // previous page.
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->verticalHeader()->hide();
  FGrid->horizontalHeader()->setDefaultSectionSize(130);
  fl->addWidget(FGrid);
  addPage(finish);
}

TfrAddExperimentalSpectrum::~TfrAddExperimentalSpectrum() = default;

// Clamped so that no selection (-1) reads as the first unit.
int TfrAddExperimentalSpectrum::Unit() const { return std::clamp(FUnits->currentIndex(), 0, 3); }

// Drops the last result and the pasted text before QWizard::restart returns to the welcome page,
// so a reused wizard starts empty.
void TfrAddExperimentalSpectrum::Restart() {
  ExperimentalSpectr.reset();
  FText->clear();
  restart();
}

// Parses the whole text again into a new ExperimentalSpectr, replacing any earlier one, then fills
// the table from it.
void TfrAddExperimentalSpectrum::ParsePoints() {
  const int unit = Unit();
  ExperimentalSpectr = ParseExperimentalPoints(FText->toPlainText().toStdString(), unit);
  // clear() also removes the header labels, so they are set again with the header for the chosen
  // unit.
  FGrid->clear();
  FGrid->setHorizontalHeaderLabels({Q(WizardPositionHeader(unit)), "OscillForce"});
  const int n = ExperimentalSpectr->ExperimentalPoints->Count();
  // At least one row, so an empty or unparsable paste still shows a blank row under the headers.
  FGrid->setRowCount(std::max(n, 1));
  for (int i = 0; i < n; ++i) {
    const TExperimentalPoint* p = ExperimentalSpectr->ExperimentalPoints->Get(i);
    // Positions are held in eV and converted to the unit chosen on the previous page only for
    // display.
    FGrid->setItem(i, 0, new QTableWidgetItem(Q(WizardNumberText(ConvertEnergy(euEV, unit, p->AbsobtionWave())))));
    FGrid->setItem(i, 1, new QTableWidgetItem(Q(WizardNumberText(p->OscillForce))));
  }
}

void TfrAddExperimentalSpectrum::initializePage(int id) {
  QWizard::initializePage(id);
  // QWizard calls this on each Next into a page, so going Back, editing the text or the unit, and
  // coming forward parses again.
  if (id == 2) ParsePoints();
}

void TfrAddExperimentalSpectrum::done(int result) {
  // Anything but "&Finish" drops what was built.
  if (result != QDialog::Accepted) ExperimentalSpectr.reset();
  QWizard::done(result);
}

// ---- calculated spectrum options --------------------------------------------------------------------

TfrSetLineTyp::TfrSetLineTyp(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Calculated spectrum options");
  auto* l = new QVBoxLayout(this);
  auto* app = new QGroupBox("Appearance", this);
  auto* al = new QFormLayout(app);
  FColor = new ColorButton(app);
  al->addRow("Color:", FColor);
  FVertWidth = NewSpin(app, 1, 30, 0.25, 2);
  al->addRow("Verticals width:", FVertWidth);
  FStyle = NewLineStyleCombo(app);
  al->addRow("Line style:", FStyle);
  FLineWidth = NewSpin(app, 1, 30, 0.25, 2);
  al->addRow("Line width:", FLineWidth);
  l->addWidget(app);
  auto* gen = new QGroupBox("General", this);
  FGeneral = gen;
  auto* gl = new QFormLayout(gen);
  FShift = new QLineEdit(gen);
  gl->addRow("Energy shift (a.u.):", FShift);
  FDescription = new QPlainTextEdit(gen);
  FDescription->setMaximumHeight(60);
  gl->addRow("Description:", FDescription);
  FShapeShift = new QSpinBox(gen);
  FShapeShift->setRange(0, 100);
  gl->addRow("Shape shift (%):", FShapeShift);
  l->addWidget(gen);
  auto* info = new QGroupBox("Info", this);
  auto* il = new QFormLayout(info);
  FRefEnergy = new QLineEdit(info);
  FRefEnergy->setReadOnly(true);
  il->addRow("Ref. Energy (a.u.):", FRefEnergy);
  FName = new QLineEdit(info);
  il->addRow("Name:", FName);
  l->addWidget(info);
  auto* ok = new QPushButton("OK", this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  l->addWidget(ok, 0, Qt::AlignRight);

  // Every edit is written to the model at once. Loading suppresses this while Setup fills the
  // widgets, because the spin boxes, combo and QPlainTextEdit also signal programmatic changes;
  // the line edits use textEdited, which fires only for user edits.
  auto changed = [this] {
    if (!Loading) WriteBack();
  };
  connect(FColor, &ColorButton::colorChanged, this, changed);
  connect(FVertWidth, &QDoubleSpinBox::valueChanged, this, changed);
  connect(FStyle, &QComboBox::currentIndexChanged, this, changed);
  connect(FLineWidth, &QDoubleSpinBox::valueChanged, this, changed);
  connect(FShift, &QLineEdit::textEdited, this, changed);
  connect(FDescription, &QPlainTextEdit::textChanged, this, changed);
  connect(FShapeShift, &QSpinBox::valueChanged, this, changed);
  connect(FName, &QLineEdit::textEdited, this, changed);
}

// The unnamed bool is ignored. Without both line types, the widgets keep their old values and
// WriteBack also does nothing. Without a spectrum, the General box is disabled and only the
// appearance fields are loaded and written.
void TfrSetLineTyp::Setup(TfrToolSpectr* parentObj, TLineTyp* lineVertical, TLineTyp* lineContour, bool,
                          TCalculatedSpectr* spectrum) {
  FParentObj = parentObj;
  FLineVertacal = lineVertical;
  FLineContour = lineContour;
  FCalculatedSpectr = spectrum;
  FGeneral->setEnabled(spectrum != nullptr);
  if (!lineVertical || !lineContour) return;
  Loading = true;
  FColor->setColor(lineVertical->PenColor);
  FVertWidth->setValue(lineVertical->Width);
  // Stored styles outside 0..3 are clamped to the nearest end for display.
  FStyle->setCurrentIndex(std::clamp<int>(lineContour->LineStyle, 0, 3));
  FLineWidth->setValue(lineContour->Width);
  if (spectrum) {
    FShift->setText(Q(EnergyShiftHartreeText(spectrum->EnergyShift())));
    FDescription->setPlainText(QString::fromStdU16String(spectrum->Description));
    // OscillShift is a fraction shown as a percentage: 0.25 becomes 25, and a negative shift shows
    // as 0.
    FShapeShift->setValue(static_cast<int>(std::lround(std::max(0.0, spectrum->OscillShift) * 100)));
    // RefEnergy is held in eV and shown in hartree with 9 decimals in a read-only field.
    const double ref = ConvertEnergy(euEV, euHartree, spectrum->RefEnergy);
    FRefEnergy->setText(Q(FloatToStrFixed(ref, 9)));
    FName->setText(QString::fromStdU16String(spectrum->Title));
  }
  Loading = false;
}

void TfrSetLineTyp::WriteBack() {
  if (!FLineVertacal || !FLineContour) return;
  // One colour field drives both lines, so editing it recolours the verticals and the contour
  // together.
  FLineVertacal->PenColor = FColor->color();
  FLineContour->PenColor = FColor->color();
  FLineVertacal->Width = FVertWidth->value();
  FLineContour->LineStyle = FStyle->currentIndex();
  FLineContour->Width = FLineWidth->value();
  if (FCalculatedSpectr) {
    FCalculatedSpectr->SetEnergyShift(EnergyShiftFromHartreeText(FShift->text().toStdString()));
    FCalculatedSpectr->Description = FDescription->toPlainText().toStdU16String();
    // Back from percent to a fraction: 25 becomes 0.25.
    FCalculatedSpectr->OscillShift = std::max(0, FShapeShift->value()) / 100.0;
    FCalculatedSpectr->Title = FName->text().toStdU16String();
  }
  // Refreshes in this order: chart data from the changed lines, the spectrum's tree node, the
  // document's wavelength range, then the molecule unit view.
  if (FParentObj) {
    FParentObj->SetBasicChartData();
    FParentObj->UpdateCurrentTreeNode(FCalculatedSpectr);
    if (FParentObj->Document) FParentObj->Document->UpdateMinMaxSpectrumWaveLength();
    FParentObj->CheckedMoUnit(false);
  }
}

// ---- experimental spectrum draw options ---------------------------------------------------------------

TfrExperimentalSpectrumDrawOptions::TfrExperimentalSpectrumDrawOptions(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Experimental spectrum draw options");
  auto* l = new QVBoxLayout(this);
  auto* color = new QGroupBox("Color", this);
  auto* cl = new QFormLayout(color);
  FColor = new ColorButton(color);
  cl->addRow("Line color:", FColor);
  FWidth = NewSpin(color, 1, 30, 0.25, 2);
  cl->addRow("Line width:", FWidth);
  FStyle = NewLineStyleCombo(color);
  cl->addRow("Line style:", FStyle);
  FSmooth = new QCheckBox("Smooth line", color);
  cl->addRow(FSmooth);
  l->addWidget(color);
  auto* scale = new QGroupBox("Scale", this);
  auto* sl = new QFormLayout(scale);
  FAuto = new QCheckBox("Autoscale", scale);
  sl->addRow(FAuto);
  FScale = NewSpin(scale, 0.000001, 100, 0.01, 6);
  sl->addRow("Custom scale:", FScale);
  l->addWidget(scale);
  auto* ok = new QPushButton("OK", this);
  // OK stores the fields once more before closing, although each edit has already been written.
  connect(ok, &QPushButton::clicked, this, [this] {
    WriteBack();
    accept();
  });
  l->addWidget(ok, 0, Qt::AlignRight);
  auto changed = [this] {
    if (!Loading) WriteBack();
  };
  connect(FColor, &ColorButton::colorChanged, this, changed);
  connect(FWidth, &QDoubleSpinBox::valueChanged, this, changed);
  connect(FStyle, &QComboBox::currentIndexChanged, this, changed);
  connect(FSmooth, &QCheckBox::toggled, this, changed);
  connect(FScale, &QDoubleSpinBox::valueChanged, this, changed);
  // Autoscale greys out the custom scale. Switching it on shows the default scale with Loading
  // set, so that value change does not write on its own, and a single WriteBack follows. Switching
  // it off keeps the shown value as the starting custom scale.
  connect(FAuto, &QCheckBox::toggled, this, [this](bool on) {
    FScale->setEnabled(!on);
    if (Loading) return;
    if (on) {
      Loading = true;
      FScale->setValue(FDefValue);
      Loading = false;
    }
    WriteBack();
  });
}

// defValue is the scale shown while autoscale is on. Without a spectrum, nothing is loaded and
// WriteBack returns at once.
void TfrExperimentalSpectrumDrawOptions::Setup(TfrToolSpectr* parentObj, TExperimentalSpectr* spectrum,
                                               double defValue) {
  FParentObj = parentObj;
  FExperimentalSpectr = spectrum;
  FDefValue = defValue;
  if (!spectrum) return;
  Loading = true;
  FColor->setColor(spectrum->LineTyp->PenColor);
  FWidth->setValue(spectrum->LineTyp->Width);
  FStyle->setCurrentIndex(std::clamp<int>(spectrum->LineTyp->LineStyle, 0, 3));
  FSmooth->setChecked(spectrum->IsSmooth);
  FAuto->setChecked(spectrum->AutoScale);
  // With autoscale on, the field shows defValue instead of the stored ScaleFactor, and the next
  // WriteBack saves that value as ScaleFactor.
  FScale->setValue(spectrum->AutoScale ? defValue : spectrum->ScaleFactor);
  FScale->setEnabled(!spectrum->AutoScale);
  Loading = false;
}

void TfrExperimentalSpectrumDrawOptions::WriteBack() {
  TExperimentalSpectr* s = FExperimentalSpectr;
  if (!s) return;
  s->LineTyp->PenColor = FColor->color();
  s->LineTyp->Width = FWidth->value();
  s->LineTyp->LineStyle = FStyle->currentIndex();
  s->IsSmooth = FSmooth->isChecked();
  s->AutoScale = FAuto->isChecked();
  s->ScaleFactor = FScale->value();
  if (FParentObj) FParentObj->tvListOfMoUnitsClick();
}

// ---- spectrum chart options ---------------------------------------------------------------------------

TfrSpectrumChartOptions::TfrSpectrumChartOptions(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Spectrum chart options");
  auto* l = new QVBoxLayout(this);
  // Tab indexes are 0 General, 1 Color, 2 Left/Right Axis and 3 Energy Axis, in the order added;
  // Setup's page argument selects among them.
  FPages = new QTabWidget(this);
  l->addWidget(FPages);

  // "General".
  auto* general = new QWidget;
  auto* gl = new QVBoxLayout(general);
  auto* fs = new QHBoxLayout;
  fs->addWidget(new QLabel("Additional free space at the top of chart:", general));
  FFreeSpace = new QSpinBox(general);
  FFreeSpace->setRange(0, 100);
  fs->addWidget(FFreeSpace);
  gl->addLayout(fs);
  auto* size = new QGroupBox("Size", general);
  auto* szl = new QFormLayout(size);
  FHeight = new QSpinBox(size);
  FHeight->setRange(50, 100000);
  FHeight->setSingleStep(10);
  FWidth = new QSpinBox(size);
  FWidth->setRange(50, 100000);
  FWidth->setSingleStep(10);
  szl->addRow("Height:", FHeight);
  szl->addRow("Width:", FWidth);
  FAutoSize = new QCheckBox("AutoSize", size);
  szl->addRow(FAutoSize);
  gl->addWidget(size);
  auto* margins = new QGroupBox("Margins", general);
  auto* ml = new QFormLayout(margins);
  // FMargin is indexed Up, Left, Bottom, Right, matching MarginTop, MarginLeft, MarginBottom and
  // MarginRight in Setup and WriteBack.
  const char* mnames[] = {"Up:", "Left:", "Bottom:", "Right:"};
  for (int i = 0; i < 4; ++i) {
    FMargin[i] = NewSpin(margins, 0, 50, 1, 1);
    ml->addRow(mnames[i], FMargin[i]);
  }
  gl->addWidget(margins);
  auto* tf = new QGroupBox("Title/Foot", general);
  auto* tfl = new QVBoxLayout(tf);
  FShowTitle = new QCheckBox("Show title text", tf);
  FShowFoot = new QCheckBox("Show foot text", tf);
  tfl->addWidget(FShowTitle);
  tfl->addWidget(FShowFoot);
  gl->addWidget(tf);
  auto* sc = new QGroupBox("Spectrum chart", general);
  auto* scl = new QVBoxLayout(sc);
  FContinue = new QCheckBox("Continue band lines", sc);
  FVGrid = new QCheckBox("Show vertical grid", sc);
  FLegend = new QCheckBox("Show legend", sc);
  FHGrid = new QCheckBox("Show horizontal grid", sc);
  for (QCheckBox* c : {FContinue, FVGrid, FLegend, FHGrid}) scl->addWidget(c);
  gl->addWidget(sc);
  FPages->addTab(general, "General");

  // "Color".
  auto* color = new QWidget;
  auto* col = new QFormLayout(color);
  FPanelKind = new QComboBox(color);
  FPanelKind->addItems({"Clear", "Gradient"});
  col->addRow("Panel color", FPanelKind);
  FClearColor = new ColorButton(color);
  FStartColor = new ColorButton(color);
  FEndColor = new ColorButton(color);
  col->addRow("Color:", FClearColor);
  col->addRow("Start color:", FStartColor);
  col->addRow("End color:", FEndColor);
  FPages->addTab(color, "Color");

  // An axis box: its labels font, its title and the title's font.  The fonts are the document's
  // (nothing happens without one); the title edit shows the title font.
  auto axisBox = [this](QWidget* page, const char* caption, QLineEdit*& title,
                        std::unique_ptr<TAxisOptions> TSpectrumDiagramOptions::*axis) {
    auto* box = new QGroupBox(caption, page);
    auto* form = new QFormLayout(box);
    auto* labelsFont = new QPushButton("Labels Font...", box);
    form->addRow(labelsFont);
    title = new QLineEdit(box);
    auto* titleFont = new QPushButton("Font...", box);
    auto* row = new QHBoxLayout;
    row->addWidget(title, 1);
    row->addWidget(titleFont);
    form->addRow("Title:", row);
    // The member pointer picks LeftAxis or BottomAxis, and the options are read from FDocument at
    // click time, so the buttons follow whatever document the last Setup gave.
    connect(labelsFont, &QPushButton::clicked, this, [this, axis] {
      if (FDocument) ChooseFont((FDocument->Options()->SpectrumDiagramOption.get()->*axis)->LabelsFont, nullptr);
    });
    // title refers to FLeftTitle or FBottomTitle and was assigned just above, so the edit pointer
    // is captured by value here.
    connect(titleFont, &QPushButton::clicked, this, [this, axis, edit = title] {
      if (FDocument) ChooseFont((FDocument->Options()->SpectrumDiagramOption.get()->*axis)->TitleFont, edit);
    });
    return box;
  };

  // "Left/Right Axis".
  auto* axis = new QWidget;
  auto* axl = new QVBoxLayout(axis);
  axl->addWidget(axisBox(axis, "Left Axis options", FLeftTitle, &TSpectrumDiagramOptions::LeftAxis));
  axl->addStretch(1);
  FPages->addTab(axis, "Left/Right Axis");

  // "Energy Axis".
  auto* energy = new QWidget;
  auto* el = new QVBoxLayout(energy);
  QGroupBox* eb = axisBox(energy, "Energy Axis options", FBottomTitle, &TSpectrumDiagramOptions::BottomAxis);
  // axisBox always builds a QFormLayout, so the cast holds and the energy options are added as
  // rows below the title.
  auto* ebl = static_cast<QFormLayout*>(eb->layout());
  FInvert = new QCheckBox("Invert axis", eb);
  ebl->addRow(FInvert);
  // These arrays are indexed nm, eV, cm-1, a.u., the same order FCustom and FIncrement keep in
  // Setup and WriteBack. Only the a.u. field gets 3 decimals, enough for its 0.005 step.
  const char* inames[] = {"Custom NM increment:", "Custom eV increment:", "Custom CM-1 increment:",
                          "Custom A.U. increment:"};
  const double steps[] = {500, 0.1, 500, 0.005};
  for (int i = 0; i < 4; ++i) {
    FCustom[i] = new QCheckBox(inames[i], eb);
    FIncrement[i] = NewSpin(eb, 0, 10000000, steps[i], i == 3 ? 3 : 2);
    ebl->addRow(FCustom[i], FIncrement[i]);
  }
  FAntioverlap = new QCheckBox("Labels antioverlap", eb);
  ebl->addRow(FAntioverlap);
  el->addWidget(eb);
  FPages->addTab(energy, "Energy Axis");

  auto* close = new QPushButton("Close", this);
  // Close only rejects: the changes are already in the document, so nothing is undone.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  l->addWidget(close, 0, Qt::AlignRight);

  // UpdateEnabled runs before WriteBack, so AutoSize and the Custom boxes grey out their fields on
  // every change.
  auto changed = [this] {
    if (Loading) return;
    UpdateEnabled();
    WriteBack();
  };
  for (QSpinBox* s : {FFreeSpace, FHeight, FWidth}) connect(s, &QSpinBox::valueChanged, this, changed);
  for (QDoubleSpinBox* s : FMargin) connect(s, &QDoubleSpinBox::valueChanged, this, changed);
  for (QDoubleSpinBox* s : FIncrement) connect(s, &QDoubleSpinBox::valueChanged, this, changed);
  for (QCheckBox* c : {FAutoSize, FShowTitle, FShowFoot, FContinue, FVGrid, FLegend, FHGrid, FInvert, FAntioverlap})
    connect(c, &QCheckBox::toggled, this, changed);
  for (QCheckBox* c : FCustom) connect(c, &QCheckBox::toggled, this, changed);
  connect(FPanelKind, &QComboBox::currentIndexChanged, this, changed);
  for (ColorButton* c : {FClearColor, FStartColor, FEndColor}) connect(c, &ColorButton::colorChanged, this, changed);
  connect(FLeftTitle, &QLineEdit::textEdited, this, changed);
  connect(FBottomTitle, &QLineEdit::textEdited, this, changed);
}

// Height and width are editable only without AutoSize, and each increment only while its Custom
// box is checked.
void TfrSpectrumChartOptions::UpdateEnabled() {
  const bool manual = !FAutoSize->isChecked();
  FHeight->setEnabled(manual);
  FWidth->setEnabled(manual);
  for (int i = 0; i < 4; ++i) FIncrement[i]->setEnabled(FCustom[i]->isChecked());
}

// Without a document, returns false and loads nothing. FDocument is left null then, so the font
// buttons and WriteBack do nothing.
bool TfrSpectrumChartOptions::Setup(TfrToolSpectr* window, TDocument* document, int page) {
  FWindow = window;
  FDocument = document;
  if (!document) return false;
  const TSpectrumDiagramOptions& o = *document->Options()->SpectrumDiagramOption;
  Loading = true;
  FFreeSpace->setValue(o.AdditionFreeSpace);
  FHeight->setValue(o.Height);
  FWidth->setValue(o.Width);
  FAutoSize->setChecked(o.AutoSize);
  FMargin[0]->setValue(o.MarginTop);
  FMargin[1]->setValue(o.MarginLeft);
  FMargin[2]->setValue(o.MarginBottom);
  FMargin[3]->setValue(o.MarginRight);
  FShowTitle->setChecked(document->TitleSpectr->GetVisible());
  FShowFoot->setChecked(document->FootSpectr->GetVisible());
  FContinue->setChecked(o.ContinuePicks);
  FVGrid->setChecked(o.ShowVerticalGrid);
  FLegend->setChecked(o.SpectrLegend->Visible);
  FHGrid->setChecked(o.ShowHorizontalGrid);
  // Any panel kind other than 1 shows as Clear.
  FPanelKind->setCurrentIndex(o.KindOfPanelColor == 1 ? 1 : 0);
  FClearColor->setColor(o.ClearColor);
  FStartColor->setColor(o.GradientStartColor);
  FEndColor->setColor(o.GradientEndColor);
  FLeftTitle->setText(Q(o.LeftAxis->TitleText));
  FBottomTitle->setText(Q(o.BottomAxis->TitleText));
  QFont lf = ChartFont(o.LeftAxis->TitleFont);
  lf.setPixelSize(std::max(1, lf.pixelSize()));
  FLeftTitle->setFont(lf);
  FBottomTitle->setFont(ChartFont(o.BottomAxis->TitleFont));
  FInvert->setChecked(o.BottomAxis->Inverted);
  const bool autos[] = {o.EnergyAxisAutoIncrementNM, o.EnergyAxisAutoIncrementEV, o.EnergyAxisAutoIncrementCM,
                        o.EnergyAxisAutoIncrementAU};
  const double incs[] = {o.EnergyAxisIncrementNM, o.EnergyAxisIncrementEV, o.EnergyAxisIncrementCM,
                         o.EnergyAxisIncrementAU};
  for (int i = 0; i < 4; ++i) {
    // The widgets show the inverse of the stored flags: a checked Custom box means auto increment
    // off, and a checked Labels antioverlap means ShowAllLabels off.
    FCustom[i]->setChecked(!autos[i]);
    FIncrement[i]->setValue(incs[i]);
  }
  FAntioverlap->setChecked(!o.BottomAxis->ShowAllLabels);
  UpdateEnabled();
  // A negative page keeps the current tab.
  if (page >= 0) FPages->setCurrentIndex(page);
  Loading = false;
  return true;
}

// Writes every field, not only the one that changed, then redraws the window with its active unit
// and marks the document unsaved.
void TfrSpectrumChartOptions::WriteBack() {
  if (!FDocument) return;
  TSpectrumDiagramOptions& o = *FDocument->Options()->SpectrumDiagramOption;
  o.AdditionFreeSpace = FFreeSpace->value();
  o.Height = FHeight->value();
  o.Width = FWidth->value();
  o.AutoSize = FAutoSize->isChecked();
  o.MarginTop = FMargin[0]->value();
  o.MarginLeft = FMargin[1]->value();
  o.MarginBottom = FMargin[2]->value();
  o.MarginRight = FMargin[3]->value();
  FDocument->TitleSpectr->SetVisible(FShowTitle->isChecked());
  FDocument->FootSpectr->SetVisible(FShowFoot->isChecked());
  o.ContinuePicks = FContinue->isChecked();
  o.ShowVerticalGrid = FVGrid->isChecked();
  o.SpectrLegend->Visible = FLegend->isChecked();
  o.ShowHorizontalGrid = FHGrid->isChecked();
  // Stores the combo index directly: 0 Clear, 1 Gradient.
  o.KindOfPanelColor = FPanelKind->currentIndex();
  o.ClearColor = FClearColor->color();
  o.GradientStartColor = FStartColor->color();
  o.GradientEndColor = FEndColor->color();
  o.LeftAxis->TitleText = FLeftTitle->text().toStdString();
  o.BottomAxis->TitleText = FBottomTitle->text().toStdString();
  o.BottomAxis->Inverted = FInvert->isChecked();
  o.EnergyAxisAutoIncrementNM = !FCustom[0]->isChecked();
  o.EnergyAxisAutoIncrementEV = !FCustom[1]->isChecked();
  o.EnergyAxisAutoIncrementCM = !FCustom[2]->isChecked();
  o.EnergyAxisAutoIncrementAU = !FCustom[3]->isChecked();
  o.EnergyAxisIncrementNM = FIncrement[0]->value();
  o.EnergyAxisIncrementEV = FIncrement[1]->value();
  o.EnergyAxisIncrementCM = FIncrement[2]->value();
  o.EnergyAxisIncrementAU = FIncrement[3]->value();
  o.BottomAxis->ShowAllLabels = !FAntioverlap->isChecked();
  TDocument* doc = FDocument;
  if (FWindow) FWindow->SetDocument(doc, FWindow->ActiveMoUnitOfWindow(), true);
  doc->FileSaved = false;
}

// Starts the chooser from the current chart font and copies back family, size and style only when
// a font is chosen.
void TfrSpectrumChartOptions::ChooseFont(TFont& font, QLineEdit* titleEdit) {
  QFont chosen;
  if (FontChooser().ChooseFont(ChartFont(font), this, chosen)) {
    font.Name = chosen.family().toStdString();
    // A pixel size is stored as a negative height; otherwise the point size is rounded, so 10.5 pt
    // becomes 11.
    if (chosen.pixelSize() > 0)
      font.SetHeight(-chosen.pixelSize());
    else
      font.SetSize(static_cast<int>(std::lround(chosen.pointSizeF())));
    font.Style = (chosen.bold() ? fsBold : 0) | (chosen.italic() ? fsItalic : 0) |
                 (chosen.underline() ? fsUnderline : 0) | (chosen.strikeOut() ? fsStrikeOut : 0);
    if (titleEdit) {
      QFont shown = ChartFont(font);
      // The title edit shows the chosen face and style at a fixed 8 pt, whatever size was picked.
      shown.setPointSize(8);
      titleEdit->setFont(shown);
    }
  }
  // As the dialog always did: the change handling runs also when the font dialog is cancelled.
  if (!Loading) WriteBack();
}

void TfrSpectrumChartOptions::done(int result) {
  // FDocument is cleared after closing, so neither WriteBack nor the font buttons touch a document
  // until Setup runs again.
  QDialog::done(result);
  FDocument = nullptr;
}

// ---- set energy range -----------------------------------------------------------------------------------

TfrToolSpectrSetEnergyRange::TfrToolSpectrSetEnergyRange(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Set energy range");
  auto* l = new QFormLayout(this);
  // Setup replaces this range with the spectrum's bounds; the fields have no arrows and are typed
  // into.
  FMin = NewSpin(this, 0, 1, 1, 3);
  FMax = NewSpin(this, 0, 1, 1, 3);
  FMin->setButtonSymbols(QAbstractSpinBox::NoButtons);
  FMax->setButtonSymbols(QAbstractSpinBox::NoButtons);
  l->addRow("Min energy:", FMin);
  l->addRow("Max energy:", FMax);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  l->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { TryAccept(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The absolute bounds are ordered, so either argument order works. On an inverted axis, the Min
// field shows curMax and the Max field shows curMin.
void TfrToolSpectrSetEnergyRange::Setup(double curMin, double curMax, double absMin, double absMax, bool inverted) {
  FCurMin = curMin;
  FCurMax = curMax;
  FAbsMin = std::min(absMin, absMax);
  FAbsMax = std::max(absMin, absMax);
  Inverted = inverted;
  for (QDoubleSpinBox* s : {FMin, FMax}) s->setRange(FAbsMin, FAbsMax);
  FMin->setValue(inverted ? curMax : curMin);
  FMax->setValue(inverted ? curMin : curMax);
}

bool TfrToolSpectrSetEnergyRange::TryAccept() {
  const double a = FMin->value(), b = FMax->value();
  // On an inverted axis the first field must be the larger. Example: inverted, fields 5 and 2 pass
  // and give FCurMin 2 and FCurMax 5; not inverted, they would be refused.
  const bool ok = Inverted ? a > b : a < b;
  if (!ok) {
    Dialogs().Message(this, {QMessageBox::Critical, QApplication::applicationDisplayName(),
                             Inverted ? "Min ENERGY value must be smaller than the max value"
                                      : "Min energy value must be smaller than the max value",
                             QMessageBox::Ok, QMessageBox::Ok});
    // The dialog stays open with focus on the first field.
    FMin->setFocus();
    return false;
  }
  FCurMin = Inverted ? b : a;
  FCurMax = Inverted ? a : b;
  accept();
  return true;
}

// ---- excited state title ---------------------------------------------------------------------------------

TfrToolSpectrTitle::TfrToolSpectrTitle(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Set excited state title");
  auto* l = new QVBoxLayout(this);
  FTitle = new QLineEdit(this);
  l->addWidget(FTitle);
  FMap = new QListWidget(this);
  FMap->setViewMode(QListView::IconMode);
  FMap->setGridSize(QSize(22, 22));
  FMap->setMovement(QListView::Static);
  FMap->setResizeMode(QListView::Adjust);
  // Adds every code point from U+0370 to U+03FF, 144 items, so row i holds U+0370 + i;
  // AppendCharacter reads the text back from the item.
  for (char16_t c = 0x0370; c <= 0x03FF; ++c) FMap->addItem(QString(QChar(c)));
  l->addWidget(FMap, 1);
  auto* total = new QFormLayout;
  FTotal = new QLineEdit(this);
  FTotal->setReadOnly(true);
  total->addRow("Total energy in a.u.:", FTotal);
  l->addLayout(total);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  l->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Return in the title field accepts the dialog like OK.
  connect(FTitle, &QLineEdit::returnPressed, this, &QDialog::accept);
  connect(FMap, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { AppendCharacter(FMap->row(item)); });
  resize(360, 300);
}

void TfrToolSpectrTitle::AppendCharacter(int row) {
  // Appends to the end of the title, not at the cursor; a row with no item is ignored.
  if (QListWidgetItem* item = FMap->item(row)) FTitle->setText(FTitle->text() + item->text());
}

}  // namespace zt
