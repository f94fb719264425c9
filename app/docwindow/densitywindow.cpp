/*
 * Builds the electron-density window and runs its work: the constructor builds every control,
 * copies the control pointers the points part needs into `pointsControls_`, then makes the points,
 * grids, plane and preview parts, which work through the window. Prepare binds a document and its
 * calculations, SetMoUnit fills the choice lists, and the output tab picks the drawing mode
 * through OutputTabChanged. Go asks GetDensJob for a job and hands it to the `Evaluate` chain that
 * the parts install with AddModeEvaluation. `loading_` marks changes made by the code itself so
 * that list and checkbox handlers ignore them, and `working_` marks a running Go, during which
 * controls are disabled and a second Go means Stop. `document_` is dropped when the window closes,
 * and `listedDocument_` is dropped only when its document goes.
 */
#include "app/docwindow/densitywindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRubberBand>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <QWheelEvent>

#include <cmath>

#include "app/analysis/densitypoints_rules.h"
#include "app/bridge/dialogservice.h"
#include "app/bridge/qtmap.h"
#include "app/chart/chartcanvas.h"
#include "app/chart/chartexport.h"
#include "app/chart/chartwidget.h"
#include "app/docwindow/densityjobdialog.h"
#include "app/docwindow/densityoptionsdialog.h"
#include "app/docwindow/compositiontoolwindow.h"
#include "app/docwindow/densitygrids.h"
#include "app/docwindow/densityplane.h"
#include "app/docwindow/densitypoints.h"
#include "app/docwindow/numberfield.h"
#include "app/docwindow/planepreview.h"
#include "app/toolwnd/balloontip.h"
#include "chem/atoms.h"
#include "core/errors.h"
#include "core/progress.h"
#include "density3d/densjob.h"
#include "document/document.h"
#include "orbitals/completeness.h"
#include "orbitals/calculation.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/workmo.h"
#include "present/chartstyle.h"
#include "present/densityoptions.h"
#include "present/documentoptions.h"

namespace zt {

namespace {

// Every text that comes from the model arrives as std::string and goes to the widgets through this
// one conversion.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The stand-in of a 3D view when no OpenGL panel is installed: keeps the view angle, paints a
// plain ground.
class TPlainScenePanel : public IDensityScenePanel {
 public:
  // The black ground is the whole picture. ClickFocus lets a click give the panel the keyboard
  // focus, which RouteWheel then reads as "focused" when it picks where a wheel turn goes.
  explicit TPlainScenePanel(QWidget* parent) : widget_(new QWidget(parent)) {
    widget_->setAutoFillBackground(true);
    QPalette pal = widget_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    widget_->setPalette(pal);
    widget_->setProperty("zt_scene_panel", true);
    widget_->setFocusPolicy(Qt::ClickFocus);
  }
  QWidget* Widget() override { return widget_; }
  // Only the view angle changes, and factors of zero or less are ignored. For example, an angle of
  // 30 with a factor of 2 becomes 15, so the view zooms in.
  void ZoomScene(double factor) override {
    if (factor > 0) angle_ /= factor;
  }
  void ZoomIn() override { ZoomScene(kSceneWheelZoom); }
  // The reciprocal factor makes one ZoomIn followed by one ZoomOut give back the same angle, up to
  // rounding.
  void ZoomOut() override { ZoomScene(1 / kSceneWheelZoom); }
  // The picture is `k` times the widget's size, with `k` below 1 taken as 1. It is plain black,
  // because this panel draws no scene.
  QImage Picture(int k) override {
    QImage image(widget_->size() * std::max(1, k), QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
  }
  void CopyToClipboard() override { QApplication::clipboard()->setImage(Picture(1)); }
  double ViewAngle() const override { return angle_; }

 private:
  QWidget* widget_;
  double angle_ = 30;
};

// A function-local static holds the factory, so it exists on first use whatever the order of
// static initialisation. It stays empty until SetDensityScenePanelFactory fills it.
TDensityScenePanelFactory& PanelFactory() {
  static TDensityScenePanelFactory factory;
  return factory;
}

// If the factory is empty, or it returns no panel, the plain panel is used instead, so the window
// always has both of its scene tabs.
std::unique_ptr<IDensityScenePanel> MakePanel(QWidget* parent) {
  if (PanelFactory())
    if (auto panel = PanelFactory()(parent)) return panel;
  return std::make_unique<TPlainScenePanel>(parent);
}

// Coordinate fields are sized for a number of this width (atom positions in Å or bohr with the
// seven decimals the atom lists give them).
const QString kTypicalCoordinate = QStringLiteral("-00.0000000");

// A finite number with "." and at most `length` characters; other text is refused and the field
// keeps what it had.
class TNumberValidator : public QValidator {
 public:
  TNumberValidator(int length, QObject* parent) : QValidator(parent), length_(length) {}
  // The checks run in this order: too long is refused outright; an empty field or a lone sign or
  // dot is Intermediate, so the user can start a number; any character other than a digit, ".",
  // "+", "-", "e" or "E" is refused; anything else that IsNumberFieldText does not accept stays
  // Intermediate, so a half-typed number can still be finished.
  State validate(QString& input, int&) const override {
    if (input.size() > length_) return Invalid;
    if (input.isEmpty() || input == "-" || input == "+" || input == ".") return Intermediate;
    for (QChar c : input)
      if (!(c.isDigit() || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return Invalid;
    return IsNumberFieldText(input.toStdString(), length_) ? Acceptable : Intermediate;
  }

 private:
  int length_;
};

// The field's maximum length and the validator use the same `length`, so typing stops at the same
// bound the validator checks. The validator is a child of the field, so it is deleted with it.
QLineEdit* NumberEdit(QWidget* parent, int length, const QString& typical) {
  auto* e = new TNumberField(parent, typical);
  e->setText(QStringLiteral("0"));
  e->setMaxLength(length);
  e->setValidator(new TNumberValidator(length, e));
  return e;
}

}  // namespace

// MakePanel asks the factory only while BuildControls runs, so the factory must be set before the
// window is constructed. A window that is already built keeps its panels.
void SetDensityScenePanelFactory(TDensityScenePanelFactory factory) { PanelFactory() = std::move(factory); }

// Each call wraps the hook that was installed before it. When Go runs, the newest evaluation whose
// mode matches the current mode runs, and older ones are reached only for other modes. An empty
// `previous` ends the chain without doing anything.
void TfrToolDensity::AddModeEvaluation(TDrawingMode mode, std::function<void(TDensJob&)> evaluation) {
  Evaluate = [mode, evaluation = std::move(evaluation), previous = std::move(Evaluate)](TfrToolDensity& w,
                                                                                          TDensJob& job) {
    if (w.DrawingMode() == mode)
      evaluation(job);
    else if (previous)
      previous(w, job);
  };
}

// The parts are made only at the end of the constructor, so every call into them made during
// BuildControls or SetDrawingMode below is guarded by a check for the part pointer.
TfrToolDensity::TfrToolDensity(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Analyze electronic density"));
  setObjectName(QStringLiteral("TfrToolDensity"));
  setProperty("zt_help_context", kHelpContext);
  // The application's wheel filter serves this (modal) window too.
  setProperty("ztAdoptsWheelRule", true);
  BuildControls();
  SetDrawingMode(TDrawingMode::OneD_Mode);
  // Index 1 of the grid list is "Coarse".
  cbGridSize->setCurrentIndex(1);
  // On first use the output tabs show "3D [Surface]".
  pcOutput->setCurrentIndex(3);
  {
    // This copy must be complete before TDensityPoints is constructed, because that part keeps its
    // own copy of these pointers and never reads them again.
    TDensityPointsControls& c = pointsControls_;
    c.Window = this;
    c.pcOutput = pcOutput;
    c.pointsTable = pointsTable;
    c.cbXYZUnits = cbXYZUnits;
    c.cbOrbitals = cbOrbitals;
    c.cbOrb = cbOrb;
    for (int p = 0; p < 3; ++p) {
      for (int k = 0; k < 3; ++k) c.eElem[p][k] = eElem[p][k];
      c.ePoint[p] = ePoint[p];
    }
    c.ePointValue = ePointValue;
    c.cbMinValueCut = cbMinValueCut;
    c.cbMaxValueCut = cbMaxValueCut;
    c.eMinValueCut = eMinValueCut;
    c.eMaxValueCut = eMaxValueCut;
    c.cbCustomSteps = cbCustomSteps;
    c.seSteps = seSteps;
    c.seAdditionalSpace = seAdditionalSpace;
    c.mJobInfo = mJobInfo;
    c.statusPoint = statusPoint;
    c.statusFile = statusFile;
    c.ProgressBar1 = ProgressBar1;
  }
  // Only the points part is given the window as its Qt parent. The other parts get only a
  // reference to the window.
  points_ = new TDensityPoints(*this, this);
  grids_ = new TDensityGrids(*this);
  plane_ = new TDensityPlane(*this);
  planePreview_ = new TPlanePreview(*this);
  RefreshActions();
}

TfrToolDensity::~TfrToolDensity() = default;

void TfrToolDensity::BuildControls() {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);

  // ---- actions
  auto act = [this](const char* text, const char* hint, QKeySequence key = {}) {
    auto* a = new QAction(QString::fromUtf8(text), this);
    if (hint && *hint) a->setToolTip(QString::fromUtf8(hint));
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
    return a;
  };
  ActGo = act("Go!", "");
  ActZoomIn = act("Zoom In", "Zoom in", QKeySequence(Qt::Key_F5));
  ActZoomOut = act("Zoom Out", "", QKeySequence(Qt::Key_F6));
  ActZoomOriginalSize = act("Show All", "Show all", QKeySequence(Qt::Key_F7));
  actClear = act("Clear plot", "Click here to clear plot");
  ActPlotExport = act("Export...", "Export image");
  ActCopytoClipboard = act("Copy to clipboard", "Copy image to clipboard", QKeySequence(Qt::CTRL | Qt::Key_B));
  actEditChartOptions = act("Edit chart options", "");
  miDefaultStyle = act("Default", "");
  miBWDeforationDensity = act("Deformation density for BW publication", "");
  actAddJob = act("Add job", "Add job");
  actChangeJob = act("Change job", "Edit job");
  actRemoveJob = act("Remove job", "Remove job");
  actMoveUp = act("Move up", "");
  actMoveDown = act("Move down", "");
  actHelp = act("&Help", "");
  connect(ActGo, &QAction::triggered, this, [this] { Go(); });
  connect(ActZoomIn, &QAction::triggered, this, [this] { ZoomIn(); });
  connect(ActZoomOut, &QAction::triggered, this, [this] { ZoomOut(); });
  connect(ActZoomOriginalSize, &QAction::triggered, this, [this] { ShowAll(); });
  connect(actClear, &QAction::triggered, this, [this] { Clear(); });
  connect(ActPlotExport, &QAction::triggered, this, [this] { ExportPlot(); });
  connect(ActCopytoClipboard, &QAction::triggered, this, [this] { CopyToClipboard(); });
  connect(actEditChartOptions, &QAction::triggered, this, [this] { EditChartOptions(); });
  connect(miDefaultStyle, &QAction::triggered, this, [this] { ApplyStyle(false); });
  connect(miBWDeforationDensity, &QAction::triggered, this, [this] { ApplyStyle(true); });
  connect(actAddJob, &QAction::triggered, this, [this] { AddJob(); });
  connect(actChangeJob, &QAction::triggered, this, [this] { ChangeJob(); });
  connect(actRemoveJob, &QAction::triggered, this, [this] { RemoveJob(); });
  connect(actMoveUp, &QAction::triggered, this, [this] { MoveJob(-1); });
  connect(actMoveDown, &QAction::triggered, this, [this] { MoveJob(1); });
  // The Help menu item always opens the window's own topic. F1, below, opens the topic of the part
  // that has the focus.
  connect(actHelp, &QAction::triggered, this, [] { Help().ShowContext(kHelpContext); });
  // F1: the help of the part that has the keyboard (the Advanced page's, else the window's).
  actContextHelp = act("Help on this window", "", QKeySequence(Qt::Key_F1));
  connect(actContextHelp, &QAction::triggered, this, [this] { Help().ShowContext(HelpContextHere()); });

  // The menus open from the keyboard too (Alt and the underlined letter).
  auto* menu = new QMenuBar(this);
  QMenu* plot = menu->addMenu(QStringLiteral("&Plot"));
  plot->addAction(ActPlotExport);
  plot->addAction(ActCopytoClipboard);
  QMenu* edit = menu->addMenu(QStringLiteral("&Edit"));
  edit->addAction(actEditChartOptions);
  edit->addSeparator();
  edit->addAction(actClear);
  QMenu* view = menu->addMenu(QStringLiteral("&View"));
  view->addAction(ActZoomIn);
  view->addAction(ActZoomOut);
  view->addAction(ActZoomOriginalSize);
  menu->addAction(actHelp);
  top->setMenuBar(menu);

  auto* bar = new QToolBar(this);
  bar->addAction(ActPlotExport);
  bar->addAction(ActCopytoClipboard);
  bar->addAction(ActZoomIn);
  bar->addAction(ActZoomOut);
  bar->addAction(ActZoomOriginalSize);
  bar->addAction(actClear);
  auto* styles = new QMenu(this);
  styles->addAction(miDefaultStyle);
  styles->addAction(miBWDeforationDensity);
  styles->addSeparator();
  // "Customize..." opens the same options dialog as the button's main part.
  QAction* customize = styles->addAction(QStringLiteral("Customize..."));
  connect(customize, &QAction::triggered, this, [this] { EditChartOptions(); });
  // With MenuButtonPopup, a click on the button's face edits the chart options, and its arrow
  // opens the style presets.
  auto* optionsButton = new QToolButton(bar);
  optionsButton->setDefaultAction(actEditChartOptions);
  optionsButton->setMenu(styles);
  optionsButton->setPopupMode(QToolButton::MenuButtonPopup);
  bar->addWidget(optionsButton);
  top->addWidget(bar);

  auto* body = new QHBoxLayout;
  top->addLayout(body, 1);

  // ---- left panel
  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  btnGo = new QPushButton(QStringLiteral("Go!"), left);
  connect(btnGo, &QPushButton::clicked, this, [this] { Go(); });
  leftLayout->addWidget(btnGo);
  leftLayout->addWidget(new QLabel(QStringLiteral("Define job/function to plot:"), left));
  // Tab 0 is "Simple" and tab 1 is "Advanced". GetDensJob builds its job from the combo boxes only
  // when tab 0 is current.
  pcObject = new QTabWidget(left);
  pcObject->setTabPosition(QTabWidget::West);
  auto* simple = new QWidget(pcObject);
  auto* simpleForm = new QFormLayout(simple);
  lbListOfMoUnits = new QComboBox(simple);
  cbOrbitals = new QComboBox(simple);
  cbOrb = new QComboBox(simple);
  simpleForm->addRow(QStringLiteral("Select calculation:"), lbListOfMoUnits);
  simpleForm->addRow(QStringLiteral("Orbital/eldensity:"), cbOrbitals);
  simpleForm->addRow(QStringLiteral("Orbital:"), cbOrb);
  pcObject->addTab(simple, QStringLiteral("Simple"));
  auto* advanced = new QWidget(pcObject);
  advanced->setProperty("zt_help_context", kAdvancedHelpContext);
  auto* advLayout = new QVBoxLayout(advanced);
  auto* jobBar = new QToolBar(advanced);
  jobBar->addAction(actAddJob);
  jobBar->addAction(actChangeJob);
  jobBar->addSeparator();
  jobBar->addAction(actRemoveJob);
  jobBar->addAction(actMoveDown);
  jobBar->addAction(actMoveUp);
  advLayout->addWidget(jobBar);
  lbDensJobs = new QListWidget(advanced);
  lbDensJobs->setContextMenuPolicy(Qt::CustomContextMenu);
  advLayout->addWidget(lbDensJobs);
  pcObject->addTab(advanced, QStringLiteral("Advanced "));
  leftLayout->addWidget(pcObject);
  // Del removes a job only while the job list has the focus: elsewhere it edits text.
  auto* del = new QAction(lbDensJobs);
  del->setShortcut(QKeySequence(Qt::Key_Delete));
  del->setShortcutContext(Qt::WidgetShortcut);
  lbDensJobs->addAction(del);
  // RefreshActions keeps the enabled state of "Remove job" up to date, so Del does nothing when
  // there is no job to remove.
  connect(del, &QAction::triggered, this, [this] {
    if (actRemoveJob->isEnabled()) RemoveJob();
  });
  connect(lbDensJobs, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu popup(this);
    popup.addAction(actAddJob);
    popup.addAction(actChangeJob);
    popup.addAction(actRemoveJob);
    popup.exec(lbDensJobs->mapToGlobal(at));
  });
  // When the code refills or reselects the list, it sets `loading_`, so those changes do not run
  // SelectJob again from here.
  connect(lbDensJobs, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!loading_) SelectJob(row);
  });
  connect(lbDensJobs, &QListWidget::itemDoubleClicked, this, [this] {
    if (actChangeJob->isEnabled()) ChangeJob();
  });
  // Switching between Simple and Advanced changes which job GetDensJob builds, so the atom lists,
  // the points and the preview are refreshed.
  connect(pcObject, &QTabWidget::currentChanged, this, [this] { SelectJob(lbDensJobs->currentRow()); });

  lConstrParams = new QLabel(QStringLiteral("Construction parameters:"), left);
  leftLayout->addWidget(lConstrParams);
  linePlanePanel = new QWidget(left);
  auto* lp = new QGridLayout(linePlanePanel);
  static const char* kAxes[] = {"X", "Y", "Z"};
  // Each point takes two grid rows: row 2p has its label (columns 0-2) and its atom list (column
  // 3), and row 2p+1 has its X, Y and Z fields. Points 0-2 fill rows 0-5, which leaves rows 6-8
  // for the check boxes and spin boxes below.
  for (int p = 0; p < 3; ++p) {
    lPoint[p] = new QLabel(linePlanePanel);
    lp->addWidget(lPoint[p], p * 2, 0, 1, 3);
    Elem[p] = new QComboBox(linePlanePanel);
    lp->addWidget(Elem[p], p * 2, 3);
    for (int k = 0; k < 3; ++k) {
      eElem[p][k] = NumberEdit(linePlanePanel, kCoordinateFieldLength, kTypicalCoordinate);
      eElem[p][k]->setPlaceholderText(QString::fromUtf8(kAxes[k]));
      lp->addWidget(eElem[p][k], p * 2 + 1, k);
    }
    // `activated` is sent only for the user's picks, so filling the lists in code never overwrites
    // the coordinates.
    connect(Elem[p], qOverload<int>(&QComboBox::activated), this, [this, p](int line) { PickAtom(p, line); });
  }
  cbAutomaticPlane = new QCheckBox(QStringLiteral("Automatic plane:"), linePlanePanel);
  cbAutomaticPlane->setChecked(true);
  lp->addWidget(cbAutomaticPlane, 6, 0, 1, 3);
  cbCustomSteps = new QCheckBox(QStringLiteral("Custom step:"), linePlanePanel);
  seSteps = new QDoubleSpinBox(linePlanePanel);
  // The two fields take the width of a coordinate and its atom list: a third of the panel cuts
  // off the unit ("0.50 angs").
  lp->addWidget(cbCustomSteps, 7, 0, 1, 2);
  lp->addWidget(seSteps, 7, 2, 1, 2);
  lp->addWidget(new QLabel(QStringLiteral("Extra space:"), linePlanePanel), 8, 0, 1, 2);
  seAdditionalSpace = new QDoubleSpinBox(linePlanePanel);
  lp->addWidget(seAdditionalSpace, 8, 2, 1, 2);
  leftLayout->addWidget(linePlanePanel);
  gridPanel = new QWidget(left);
  auto* gp = new QFormLayout(gridPanel);
  cbGridSize = new QComboBox(gridPanel);
  // "Custom" has to stay the last item: ApplyDependentEnablings enables the step field only for
  // the last index.
  cbGridSize->addItems({QStringLiteral("Preview"), QStringLiteral("Coarse"), QStringLiteral("Medium"),
                        QStringLiteral("Fine"), QStringLiteral("Custom")});
  gp->addRow(QStringLiteral("Grid:"), cbGridSize);
  seGrid3DStep = new QDoubleSpinBox(gridPanel);
  // Whole points per Angstrom; "Custom" below 1 is corrected to 1 when a grid is made.
  seGrid3DStep->setDecimals(0);
  seGrid3DStep->setRange(0, 30);
  seGrid3DStep->setValue(3);
  gp->addRow(QStringLiteral("Step:"), seGrid3DStep);
  leftLayout->addWidget(gridPanel);
  leftLayout->addStretch(1);
  left->setMaximumWidth(370);
  body->addWidget(left);

  connect(cbCustomSteps, &QCheckBox::toggled, this, [this] { ApplyDependentEnablings(); });
  connect(cbGridSize, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ApplyDependentEnablings(); });
  // The handler returns without changes when there is no document or calculation list, when the
  // row is out of range, or when the row's calculation is already the current one, so picking it
  // again does not clear the plots.
  connect(lbListOfMoUnits, qOverload<int>(&QComboBox::activated), this, [this](int row) {
    if (!document_ || !units_ || row < 0 || row >= units_->Count() || units_->Get(row) == moUnit_) return;
    SetMoUnit(units_->Get(row));
  });
  connect(cbOrbitals, qOverload<int>(&QComboBox::activated), this, [this](int row) { RenderOrbs(row); });

  // ---- main area
  auto* centre = new QWidget(this);
  auto* centreLayout = new QVBoxLayout(centre);
  centreLayout->addWidget(new QLabel(QStringLiteral("Job info:"), centre));
  mJobInfo = new QPlainTextEdit(centre);
  mJobInfo->setReadOnly(true);
  mJobInfo->setMaximumHeight(60);
  centreLayout->addWidget(mJobInfo);
  pcOutput = new QTabWidget(centre);
  // The tabs are added in the order of the drawing modes' values, because OutputTabChanged casts
  // the tab index straight to TDrawingMode: 0 points, 1 line, 2 contour, 3 surface. Reordering
  // them would change which mode each tab selects.
  pointsTable = new QTableWidget(0, 4, pcOutput);
  pointsTable->setHorizontalHeaderLabels({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("Value")});
  pcOutput->addTab(pointsTable, QStringLiteral("0D [Points]"));
  sheet1D_ = new QWidget(pcOutput);
  pcOutput->addTab(sheet1D_, QStringLiteral("1D [Line]"));
  pc2D = new QTabWidget(pcOutput);
  pc2D->setTabPosition(QTabWidget::South);
  sheetContour_ = new QWidget(pc2D);
  pc2D->addTab(sheetContour_, QStringLiteral("Contour map"));
  // The sub-tabs are 0 "Contour map" and 1 "3D Plane selection". RefreshActions and Zoom test for
  // index 1.
  planePanel_ = MakePanel(pc2D);
  pc2D->addTab(planePanel_->Widget(), QStringLiteral("3D Plane selection"));
  pcOutput->addTab(pc2D, QStringLiteral("2D [Contour]"));
  glPanel_ = MakePanel(pcOutput);
  pcOutput->addTab(glPanel_->Widget(), QStringLiteral("3D [Surface]"));
  centreLayout->addWidget(pcOutput, 1);
  body->addWidget(centre, 1);
  // A resize of either sheet places the chart again, and a wheel turn over a scene panel is taken
  // over by eventFilter.
  for (QWidget* sheet : {sheet1D_, sheetContour_}) sheet->installEventFilter(this);
  planePanel_->Widget()->installEventFilter(this);
  glPanel_->Widget()->installEventFilter(this);

  // The chart starts on the line sheet, and SetDrawingMode moves it between the line and contour
  // sheets. These axis titles stand only until ApplyDocumentOptions writes the document's titles.
  chart_ = new TChartWidget(sheet1D_);
  chart_->Style().Axis(TAxisSide::Bottom).Title = "x, Bohr";
  chart_->Style().Axis(TAxisSide::Left).Title = "y, Bohr";
  for (TAxisSide side : {TAxisSide::Bottom, TAxisSide::Left}) chart_->Style().Axis(side).LabelFormat = kDensityAxisLabelFormat;
  chart_->Hooks().BeforeDrawSeries = [this](TChartCanvas& canvas) { PaintSeries(canvas); };
  // Accepting the event keeps the wheel turn from also reaching the dialog's wheelEvent.
  connect(chart_, &TChartWidget::Wheel, this, [this](QWheelEvent* e) {
    RouteWheel(chart_, e->angleDelta().y());
    e->accept();
  });
  // The phases are 0 for press, 1 for move and 2 for release.
  connect(chart_, &TChartWidget::MouseDown, this, [this](QMouseEvent* e) { ChartMouse(0, e); });
  connect(chart_, &TChartWidget::MouseMove, this, [this](QMouseEvent* e) { ChartMouse(1, e); });
  connect(chart_, &TChartWidget::MouseUp, this, [this](QMouseEvent* e) { ChartMouse(2, e); });
  rubberBand_ = new QRubberBand(QRubberBand::Rectangle, chart_);
  connect(pcOutput, &QTabWidget::currentChanged, this, [this] { OutputTabChanged(); });
  // The plane selection sub-tab changes which zoom actions are enabled, so the actions are
  // refreshed.
  connect(pc2D, &QTabWidget::currentChanged, this, [this] { RefreshActions(); });

  // ---- right panel
  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  quickOptions = new QGroupBox(QStringLiteral("Quick options:"), right);
  auto* qo = new QGridLayout(quickOptions);
  cbMaxValueCut = new QCheckBox(QStringLiteral("Max cut"), quickOptions);
  eMaxValueCut = NumberEdit(quickOptions, kCutFieldLength, QStringLiteral("-0.00000"));
  cbMinValueCut = new QCheckBox(QStringLiteral("Min cut"), quickOptions);
  eMinValueCut = NumberEdit(quickOptions, kCutFieldLength, QStringLiteral("-0.00000"));
  qo->addWidget(cbMaxValueCut, 0, 0);
  qo->addWidget(eMaxValueCut, 0, 1);
  qo->addWidget(cbMinValueCut, 1, 0);
  qo->addWidget(eMinValueCut, 1, 1);
  auto* isoLabel = new QLabel(QStringLiteral("Isolines number:"), quickOptions);
  qo->addWidget(isoLabel, 2, 0);
  seIsoLines = new QSpinBox(quickOptions);
  seIsoLines->setRange(3, 1000000);
  seIsoLines->setValue(11);
  qo->addWidget(seIsoLines, 2, 1);
  cbFillIsolines = new QCheckBox(QStringLiteral("Fill Isolines"), quickOptions);
  cbShowAtoms = new QCheckBox(QStringLiteral("Show structure"), quickOptions);
  qo->addWidget(cbFillIsolines, 3, 0, 1, 2);
  qo->addWidget(cbShowAtoms, 4, 0, 1, 2);
  auto* allAtoms = new QLabel(QStringLiteral("All atoms"), quickOptions);
  auto* inPlane = new QLabel(QStringLiteral("Only in plane Atoms"), quickOptions);
  qo->addWidget(allAtoms, 5, 0);
  qo->addWidget(inPlane, 5, 1);
  tbDistToPlane = new QSlider(Qt::Horizontal, quickOptions);
  qo->addWidget(tbDistToPlane, 6, 0, 1, 2);
  cbShowBehindAtoms = new QCheckBox(QStringLiteral("Behind atoms (slow!)"), quickOptions);
  qo->addWidget(cbShowBehindAtoms, 7, 0, 1, 2);
  // Only these controls depend on the plane mode, so in the line mode the quick options show only
  // the two cut rows.
  twoDOnly_ = {isoLabel, seIsoLines, cbFillIsolines, cbShowAtoms, allAtoms, inPlane, tbDistToPlane, cbShowBehindAtoms};
  rightLayout->addWidget(quickOptions);
  for (QCheckBox* box : {cbMaxValueCut, cbMinValueCut, cbFillIsolines, cbShowAtoms})
    connect(box, &QCheckBox::toggled, this, [this] { ApplyDependentEnablings(); });
  // ApplyDocumentOptions sets this box with `loading_` on, so showing the stored value neither
  // writes it back nor marks the document as changed.
  connect(cbShowBehindAtoms, &QCheckBox::toggled, this, [this](bool on) {
    if (loading_ || !document_ || !document_->Options()) return;
    document_->Options()->DensityOptions->TwoDTransparency = TransparencyFromBehindAtoms(on);
    document_->FileSaved = false;
  });
  quickOptions3D = new QGroupBox(QStringLiteral("Quick options 3D:"), right);
  auto* q3 = new QFormLayout(quickOptions3D);
  // Five decimals, 1e-5 to 1e7, 0.02 at first; its arrows step by a tenth of the decade.
  seIsovalue3D = new TIsoValueSpinBox(quickOptions3D);
  q3->addRow(QStringLiteral("Isovalue:"), seIsovalue3D);
  cbShow3DText = new QCheckBox(QStringLiteral("Show 3D text"), quickOptions3D);
  q3->addRow(cbShow3DText);
  rightLayout->addWidget(quickOptions3D);
  quickValue = new QGroupBox(QStringLiteral("Quick function value:"), right);
  auto* qv = new QGridLayout(quickValue);
  for (int k = 0; k < 3; ++k) {
    ePoint[k] = NumberEdit(quickValue, kCoordinateFieldLength, kTypicalCoordinate);
    qv->addWidget(ePoint[k], 0, k);
  }
  // PickAtom takes list number 3 to mean the quick point's fields.
  ElemX = new QComboBox(quickValue);
  qv->addWidget(ElemX, 1, 0, 1, 3);
  connect(ElemX, qOverload<int>(&QComboBox::activated), this, [this](int line) { PickAtom(3, line); });
  cbXYZUnits = new QComboBox(quickValue);
  // Index 0 is Å and index 1 is a.u. AtomicUnit passes this index on to choose the factor.
  cbXYZUnits->addItems({QStringLiteral("Angstrom"), QStringLiteral("a.u.")});
  qv->addWidget(cbXYZUnits, 2, 0, 1, 3);
  auto* calc = new QPushButton(QStringLiteral("Calculate"), quickValue);
  qv->addWidget(calc, 3, 0);
  qv->addWidget(new QLabel(QStringLiteral("Value:"), quickValue), 3, 1);
  ePointValue = new QLineEdit(QStringLiteral("0"), quickValue);
  ePointValue->setReadOnly(true);
  qv->addWidget(ePointValue, 3, 2);
  connect(calc, &QPushButton::clicked, this, [this] {
    if (points_) points_->CalculateQuickPoint();
  });
  rightLayout->addWidget(quickValue);
  rightLayout->addStretch(1);
  right->setMaximumWidth(270);
  body->addWidget(right);

  // ---- status bar: the value under the mouse, the custom point, the progress bar
  statusBar = new QStatusBar(this);
  statusValue = new QLabel(statusBar);
  statusValue->setMinimumWidth(150);
  statusPoint = new QLabel(statusBar);
  ProgressBar1 = new QProgressBar(statusBar);
  ProgressBar1->setVisible(false);
  // Where the last line profile's text file went: selectable, so the path can be copied.
  statusFile = new QLabel(statusBar);
  statusFile->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  statusFile->setContextMenuPolicy(Qt::DefaultContextMenu);
  statusBar->addWidget(statusValue);
  statusBar->addWidget(statusPoint);
  statusBar->addWidget(statusFile, 1);
  statusBar->addPermanentWidget(ProgressBar1);
  top->addWidget(statusBar);
  resize(1100, 720);
}

// ---- opening ----------------------------------------------------------------------------------

bool TfrToolDensity::Prepare(TDocument* document) {
  // Nothing of the document shown before may be used while this one is filled in: the window may
  // last have shown a document that is closed and freed by now.
  ForgetDocument();
  // `listedDocument_` names the document whose calculations are listed. It is kept when the window
  // closes and is dropped only by DocumentGoing or by the next Prepare.
  document_ = document;
  listedDocument_ = document;
  ResetCoordinates();
  EnableControls(true);
  // Without calculations the fields stay reset and the lists stay empty, but the document is still
  // set.
  if (!document_ || !document_->WorkMo) return false;
  units_ = document_->WorkMo->ListOfMoUnit()->GetNotDeletedListWithBasis();
  RenderMoUnitList();
  TMoUnit* current = document_->ActiveMoUnit();
  // The document's active calculation is used if it is listed; otherwise the first listed one is
  // used, and with an empty list there is none.
  if (!current || units_->IndexOf(current) < 0) current = units_->Count() > 0 ? units_->Get(0) : nullptr;
  loading_ = true;
  lbListOfMoUnits->setCurrentIndex(current ? units_->IndexOf(current) : -1);
  loading_ = false;
  // The jobs are listed while the calculation is still unset, so SelectJob's Simple-page job is
  // empty here. SetMoUnit then fills the choices and the atom lists.
  RenderDensJobs();
  SetMoUnit(current);
  // With a document set, this also switches the drawing mode to match the current tab.
  OutputTabChanged();
  return true;
}

bool TfrToolDensity::Open(TDocument* document) {
  // The chart can be placed only after the window is shown, because only then do its sheets have a
  // size.
  if (!Prepare(document)) return false;
  if (!isVisible()) show();
  ResizeChart();
  return true;
}

void TfrToolDensity::Show(TDocument* document) {
  // Filled in while hidden and then shown once, modally (the chart is placed as the show lays the
  // window out).  Shown, hidden and shown again at once, the window could reach a busy window
  // manager out of order: it lost its place in front of the tool windows, which then covered it.
  if (!Prepare(document)) return;
  exec();
}

// The search walks up from the focused widget to the window and returns the first positive
// "zt_help_context" it finds, such as the Advanced page's. With no focus, or with no such property
// below the window, the window's topic is used.
int TfrToolDensity::HelpContextHere() const {
  for (const QWidget* w = focusWidget(); w && w != this; w = w->parentWidget()) {
    bool ok = false;
    const int context = w->property("zt_help_context").toInt(&ok);
    if (ok && context > 0) return context;
  }
  return kHelpContext;
}

void TfrToolDensity::showEvent(QShowEvent* event) {
  // Showing the window syncs the mode and the chart with the current tab.
  QDialog::showEvent(event);
  OutputTabChanged();
}

void TfrToolDensity::done(int result) {
  QDialog::done(result);
  // Closed, the window works on no document; the plots and the calculation list stay until the
  // next opening, or until their document goes (DocumentGoing).
  document_ = nullptr;
}

void TfrToolDensity::DocumentGoing(TDocument& document) {
  // Either pointer can name the document that goes: `document_` while the window is open, and
  // `listedDocument_` after it has closed.
  if (&document == listedDocument_ || &document == document_) ForgetDocument();
}

void TfrToolDensity::ForgetDocument() {
  document_ = nullptr;
  listedDocument_ = nullptr;
  moUnit_ = nullptr;
  // `units_` must be emptied before RenderMoUnitList, which lists whatever `units_` still holds.
  units_.reset();
  RenderMoUnitList();
  // (The job list keeps its titles and its row: the next opening lists the jobs anew on that row.)
  SetMoUnit(nullptr);
  if (plane_) plane_->Clear2D();
}

void TfrToolDensity::RenderMoUnitList() {
  // `loading_` stays on while the list is refilled, so handlers that check it ignore the changes.
  loading_ = true;
  lbListOfMoUnits->clear();
  if (units_)
    for (int i = 0; i < units_->Count(); ++i) lbListOfMoUnits->addItem(Q(units_->Get(i)->Name()));
  loading_ = false;
}

void TfrToolDensity::SetMoUnit(TMoUnit* unit) {
  // The last job described belongs to the calculation that goes.
  mJobInfo->clear();
  SetIs1DImageBuilded(false);
  SetIs2DImageBuilded(false);
  profile_.clear();
  cbOrbitals->clear();
  ResetCoordinates();
  if (loading_) return;
  moUnit_ = unit;
  if (unit) {
    loading_ = true;
    for (const std::string& line : DensityChoices(*unit)) cbOrbitals->addItem(Q(line));
    cbOrbitals->setCurrentIndex(0);
    loading_ = false;
    // A row of -1 empties and hides the orbital list. It is filled only when the user activates a
    // choice in `cbOrbitals`.
    RenderOrbs(-1);
    RenderAtomLists(nullptr);
    // The calculation's preset points replace the zeros that ResetCoordinates wrote above.
    const TPointPresets presets = PointPresets(*unit);
    for (int p = 0; p < 3; ++p)
      for (int k = 0; k < 3; ++k) eElem[p][k]->setText(Q(presets.Points[p][k]));
    for (int p = 0; p < 3; ++p) Elem[p]->setCurrentIndex(presets.Selection[p]);
  }
  if (points_) points_->UpdateCustomPoints();
  if (planePreview_) planePreview_->UpdatePlaneSelection();
  chart_->update();
}

void TfrToolDensity::RenderOrbs(int choiceRow) {
  // There is no orbital set without a calculation or with a negative row, and then the orbital
  // list and its form label are both hidden.
  TCustomOrbitalsSet* set = moUnit_ && choiceRow >= 0 ? GetChoiceOrbitalsSet(*moUnit_, choiceRow) : nullptr;
  cbOrb->clear();
  if (set) {
    for (const std::string& line : set->GetAsStringList()) cbOrb->addItem(Q(line));
    cbOrb->setCurrentIndex(0);
  }
  cbOrb->setVisible(set != nullptr);
  // The label is found through the form layout, because QFormLayout made it and the window keeps
  // no pointer to it.
  if (auto* form = qobject_cast<QFormLayout*>(cbOrb->parentWidget()->layout()))
    if (QWidget* label = form->labelForField(cbOrb)) label->setVisible(set != nullptr);
}

void TfrToolDensity::ResetCoordinates() {
  // Each atom list selects its first line when it has lines, and shows no selection when it is
  // empty.
  for (QComboBox* list : {Elem[0], Elem[1], Elem[2], ElemX}) list->setCurrentIndex(list->count() > 0 ? 0 : -1);
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 3; ++k) eElem[p][k]->setText(QStringLiteral("0"));
  for (QLineEdit* e : ePoint) e->setText(QStringLiteral("0"));
  ePointValue->setText(QStringLiteral("0"));
}

// A job's own atoms are listed with the preselection chosen for their count. Without a job, the
// calculation's basis atoms are listed and nothing is selected.
void TfrToolDensity::RenderAtomLists(const TDensJob* job) {
  std::vector<std::string> lines;
  bool preselect = false;
  if (job) {
    lines = JobAtomLines(*job);
    preselect = true;
  } else if (moUnit_) {
    lines = BasisAtomLines(*moUnit_);
  }
  for (QComboBox* list : {Elem[0], Elem[1], Elem[2], ElemX}) {
    list->clear();
    for (const std::string& line : lines) list->addItem(Q(line));
    list->setCurrentIndex(-1);
  }
  if (preselect) {
    const std::array<int, 3> sel = AtomListPreselection(static_cast<int>(lines.size()));
    for (int p = 0; p < 3; ++p) Elem[p]->setCurrentIndex(sel[p]);
  }
}

void TfrToolDensity::PickAtom(int list, int line) {
  std::unique_ptr<TDensJob> job = GetDensJob(false);
  if (!job) return;
  const std::unique_ptr<TAtoms> atoms = job->GetAtoms();
  if (!atoms || line < 0 || line >= atoms->Count()) return;
  const std::array<std::string, 3> texts = AtomCoordinateTexts(*atoms, line, AtomicUnit());
  // Lists 0-2 fill the line or plane point of that number, and list 3 fills the quick point. A
  // line outside the current job's atom count changes nothing.
  QLineEdit* const* fields = list < 3 ? eElem[list] : ePoint;
  for (int k = 0; k < 3; ++k) fields[k]->setText(Q(texts[k]));
  (list < 3 ? Elem[list] : ElemX)->setCurrentIndex(line);
  // Only the line and plane points take part in the plane preview, so the quick point does not
  // refresh it.
  if (list < 3 && planePreview_) planePreview_->UpdatePlaneSelection();
}

// The factor depends on both the drawing mode and the unit list, so the same coordinate text can
// stand for different positions in different modes.
double TfrToolDensity::AtomicUnit() const { return zt::AtomicUnit(mode_, cbXYZUnits->currentIndex()); }

// ---- the job ----------------------------------------------------------------------------------

std::unique_ptr<TDensJob> TfrToolDensity::GetDensJob(bool showHint) {
  if (!document_ || !document_->DensJobs) return nullptr;
  if (pcObject->currentIndex() == 0) {
    if (!moUnit_) return nullptr;
    // `isVisibleTo(this)` checks visibility relative to the window, so the orbital index is read
    // correctly even while the window is hidden. When the list is hidden, index 0 is passed.
    auto term = NewDensObjFromChoice(document_->WorkMo.get(), *moUnit_, cbOrbitals->currentIndex(),
                                     cbOrb->isVisibleTo(this) ? cbOrb->currentIndex() : 0, 1.0, false);
    if (!term) return nullptr;
    // The electron and spin densities need every occupied orbital with its coefficients.
    if (term->KindOfDens == TDensObj::kTotalDensity || term->KindOfDens == TDensObj::kSpinDensity) {
      const std::string problem = OrbitalAnalysisProblem(*moUnit_, true);
      if (!problem.empty()) {
        if (showHint)
          Dialogs().Error(this, QStringLiteral("Error"), Q(OrbitalAnalysisRefusal("the electron density", problem)));
        return nullptr;
      }
    }
    // The job is new and owned by the caller, so the caller may change or drop it without touching
    // the document.
    auto job = std::make_unique<TDensJob>(document_->WorkMo.get());
    job->AddTerm(std::move(term));
    return job;
  }
  if (document_->DensJobs->GetNotDeletedCount() > 0) {
    // With no row selected (-1), the first job that is not deleted is used.
    const int row = std::max(0, lbDensJobs->currentRow());
    if (TDensJob* job = document_->DensJobs->GetNotDeleted(row)) {
      std::unique_ptr<TSavingObj> copy = job->GetFullCopy();
      // The full copy is returned, so the evaluation never works on the document's own job.
      return std::unique_ptr<TDensJob>(static_cast<TDensJob*>(copy.release()));
    }
    return nullptr;
  }
  // The balloon appears only when the caller asked for a hint, which Go does and the selection
  // refreshes do not. It stays for 5000 ms.
  if (showHint)
    BalloonTip::ShowBalloon(lbDensJobs, QStringLiteral("Information"),
                            QStringLiteral("You are about to build custom density.\nPlease create one or more jobs in "
                                           "\"Advanced\" page first."),
                            BalloonTip::Icon::Information, 5000);
  return nullptr;
}

void TfrToolDensity::RenderDensJobs() {
  const int index = lbDensJobs->currentRow();
  loading_ = true;
  lbDensJobs->clear();
  if (document_ && document_->DensJobs) {
    std::unique_ptr<TDensJobs> list = document_->DensJobs->GetNotDeletedList();
    for (int i = 0; i < list->Count(); ++i) lbDensJobs->addItem(Q(list->Get(i)->Title));
  }
  // The previous row is kept if it still exists. Otherwise the first row is chosen, or -1 for an
  // empty list. For example, row 4 after the list shrank to 3 jobs becomes row 0.
  lbDensJobs->setCurrentRow(index >= 0 && index < lbDensJobs->count() ? index : (lbDensJobs->count() > 0 ? 0 : -1));
  loading_ = false;
  // SelectJob is called directly because `loading_` made the list's own signal ignore the
  // reselection.
  SelectJob(lbDensJobs->currentRow());
}

void TfrToolDensity::SelectJob(int row) {
  // The list row is changed only when it differs, and with `loading_` on, so the change signal
  // does not call SelectJob again.
  if (row >= 0 && row < lbDensJobs->count() && lbDensJobs->currentRow() != row) {
    loading_ = true;
    lbDensJobs->setCurrentRow(row);
    loading_ = false;
  }
  std::unique_ptr<TDensJob> job = GetDensJob(false);
  RenderAtomLists(job.get());
  RefreshActions();
  if (points_) points_->UpdateCustomPoints();
  // Another job may stand on another calculation's molecule.
  if (planePreview_) planePreview_->UpdatePlaneSelection();
}

TfrToolDensityAddObj* TfrToolDensity::JobDialog() {
  // The dialog is made on first use and then reused, with the window as its parent.
  if (!jobDialog_) jobDialog_ = new TfrToolDensityAddObj(this);
  return jobDialog_;
}

TfrToolDensityOptions* TfrToolDensity::OptionsDialog() {
  if (!optionsDialog_) {
    optionsDialog_ = new TfrToolDensityOptions(this);
    optionsDialog_->OnApply = [this] {
      ApplyDocumentOptions();
      chart_->update();
    };
    // Changing the options page switches the output tab, which in turn switches the drawing mode
    // through OutputTabChanged.
    optionsDialog_->OnPageChanged = [this](int tab) { pcOutput->setCurrentIndex(tab); };
  }
  return optionsDialog_;
}

void TfrToolDensity::AddJob() {
  if (!document_ || working_) return;
  TfrToolDensityAddObj* dialog = JobDialog();
  // When the `RunDialog` hook is set, Open prepares the dialog and the hook runs it; a failed Open
  // counts as Rejected. Without the hook, Show runs the dialog and returns its result.
  const int result = RunDialog ? (dialog->Open(document_, nullptr) ? RunDialog(*dialog) : QDialog::Rejected)
                               : dialog->Show(document_, nullptr);
  if (result == QDialog::Accepted) {
    document_->FileSaved = false;
    RenderDensJobs();
    // After an accepted dialog the last row of the job list is selected.
    SelectJob(lbDensJobs->count() - 1);
  }
}

void TfrToolDensity::ChangeJob() {
  if (!document_ || working_ || lbDensJobs->count() == 0) return;
  TDensJob* job = document_->DensJobs->GetNotDeleted(std::max(0, lbDensJobs->currentRow()));
  if (!job) return;
  TfrToolDensityAddObj* dialog = JobDialog();
  if (RunDialog) {
    if (dialog->Open(document_, job)) RunDialog(*dialog);
  } else {
    dialog->Show(document_, job);
  }
  // Terms are edited in place, so the document changed whatever the dialog answered.
  document_->FileSaved = false;
  RenderDensJobs();
}

void TfrToolDensity::RemoveJob() {
  if (!document_ || working_ || lbDensJobs->count() == 0) return;
  const int row = std::max(0, lbDensJobs->currentRow());
  TDensJob* job = document_->DensJobs->GetNotDeleted(row);
  if (!job) return;
  // The question gets the same title as the window.
  const auto answer = Dialogs().Ask(this, QMessageBox::Warning, windowTitle(), Q(RemoveJobQuestion(job->Title)),
                                    QMessageBox::Yes | QMessageBox::No);
  if (answer == QMessageBox::Yes) {
    // The list's rows count only jobs that are not deleted, so the job's index in the full list is
    // looked up before it is deleted.
    document_->DensJobs->DeleteAndFree(document_->DensJobs->IndexOf(job));
    RenderDensJobs();
    const int next = SelectionAfterRemove(row, lbDensJobs->count());
    loading_ = true;
    lbDensJobs->setCurrentRow(next);
    loading_ = false;
    document_->FileSaved = false;
  }
  // The selection is refreshed even when the answer is No.
  SelectJob(lbDensJobs->currentRow());
}

void TfrToolDensity::MoveJob(int delta) {
  if (!document_ || working_) return;
  const int row = lbDensJobs->currentRow();
  TDensJob* a = document_->DensJobs->GetNotDeleted(row);
  TDensJob* b = document_->DensJobs->GetNotDeleted(row + delta);
  // Both the selected job and its neighbour in the direction of the move must exist. Their
  // positions in the full list are swapped, and then the selection follows the moved job.
  if (!a || !b || row + delta < 0) return;
  document_->DensJobs->Exchange(document_->DensJobs->IndexOf(a), document_->DensJobs->IndexOf(b));
  RenderDensJobs();
  SelectJob(row + delta);
}

// ---- modes ------------------------------------------------------------------------------------

void TfrToolDensity::SetDrawingMode(TDrawingMode mode) {
  mode_ = mode;
  const bool oneD = mode == TDrawingMode::OneD_Mode;
  const bool twoD = mode == TDrawingMode::TwoD_Mode;
  const bool threeD = mode == TDrawingMode::ThreeD_Mode;
  const bool nullD = mode == TDrawingMode::NullD_Mode;
  // The points mode has no Go and no construction panel. It uses only the points table and the
  // quick value.
  btnGo->setVisible(!nullD);
  lConstrParams->setVisible(!nullD);
  lConstrParams->setText(oneD ? QStringLiteral("Define line") : twoD ? QStringLiteral("Define plane")
                                                                    : QStringLiteral("Define 3D-grid"));
  linePlanePanel->setVisible(oneD || twoD);
  gridPanel->setVisible(threeD);
  quickOptions->setVisible(oneD || twoD);
  quickOptions3D->setVisible(threeD);
  quickValue->setVisible(nullD);
  // The line shows only the two cut rows; the plane shows every quick option.
  for (QWidget* w : twoDOnly_) w->setVisible(twoD);
  lPoint[0]->setText(oneD ? QStringLiteral("Start point") : QStringLiteral("Origin point"));
  lPoint[1]->setText(oneD ? QStringLiteral("Last point") : QStringLiteral("Point in plane (A)"));
  lPoint[2]->setText(QStringLiteral("Point in plane (B):"));
  // The third point defines the plane, so it is shown only in the plane mode.
  for (QWidget* w : {static_cast<QWidget*>(lPoint[2]), static_cast<QWidget*>(Elem[2]),
                     static_cast<QWidget*>(eElem[2][0]), static_cast<QWidget*>(eElem[2][1]),
                     static_cast<QWidget*>(eElem[2][2])})
    w->setVisible(twoD);
  cbAutomaticPlane->setVisible(twoD);
  cbMaxValueCut->setText(oneD ? QStringLiteral("Max cut") : QStringLiteral("Max isovalue"));
  cbMinValueCut->setText(oneD ? QStringLiteral("Min cut") : QStringLiteral("Min isovalue"));
  if (nullD) statusPoint->clear();
  if (oneD || twoD) {
    QWidget* sheet = oneD ? sheet1D_ : sheetContour_;
    // The chart is moved to the new sheet only when its parent changes. It is shown again because
    // a widget given a new parent is hidden.
    if (chart_->parentWidget() != sheet) {
      chart_->setParent(sheet);
      chart_->show();
    }
    if (twoD) pc2D->setCurrentIndex(0);
  }
  // The options apply only to the line, plane and surface modes, so the points mode skips them.
  if (document_ && !nullD) ApplyDocumentOptions();
  if (oneD || twoD) ZoomToData();
  if (nullD && points_) points_->UpdateCustomPoints();
  if (planePreview_) planePreview_->UpdatePlaneSelection();
  RefreshActions();
}

void TfrToolDensity::OutputTabChanged() {
  // Where the line profile went belongs to the line tab; it comes back with that tab.
  statusFile->setVisible(pcOutput->currentIndex() == 1);
  // Without a document the mode does not follow the tab, so a tab change made while no document is
  // set takes effect only at the next Prepare or show.
  if (document_) SetDrawingMode(static_cast<TDrawingMode>(pcOutput->currentIndex()));
  chart_->update();
  ResizeChart();
  RefreshActions();
}

QWidget* TfrToolDensity::SheetOfChart() const { return chart_->parentWidget(); }

void TfrToolDensity::ResizeChart() {
  QWidget* sheet = SheetOfChart();
  if (!sheet || sheet->width() <= 0 || sheet->height() <= 0) return;
  // Go compares this counter before and after its work to learn whether a result has already
  // placed the chart.
  ++chartPlacements_;
  // The room around the plot depends on the labels, which depend on the size: measure by
  // painting off screen, place, and measure once more at the new size.
  for (int pass = 0; pass < 3; ++pass) {
    TChartGeometry& g = chart_->Geometry();
    chart_->MeasureLayout();
    const TRect plot = g.PlotRect();
    const int plotW = plot.Right - plot.Left, plotH = plot.Bottom - plot.Top;
    const int hNeed = std::max(0, chart_->width() - plotW);
    const int vNeed = std::max(0, chart_->height() - plotH);
    // The job info stands above the tabs here, so the sheet keeps its whole height.
    const TChartPlacement p = PlaceChart(sheet->width(), sheet->height(), 0, hNeed, vNeed);
    if (chart_->geometry() == QRect(p.Left, p.Top, p.Width, p.Height)) break;
    chart_->setGeometry(p.Left, p.Top, p.Width, p.Height);
    g.SetClientSize(p.Width, p.Height);
  }
}

bool TfrToolDensity::eventFilter(QObject* watched, QEvent* event) {
  // A sheet's resize places the chart again and the event still goes on to the sheet. A wheel turn
  // over a scene panel is used up here.
  if (event->type() == QEvent::Resize && (watched == sheet1D_ || watched == sheetContour_)) ResizeChart();
  if (event->type() == QEvent::Wheel) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == planePanel_->Widget() || w == glPanel_->Widget()) {
      RouteWheel(w, static_cast<QWheelEvent*>(event)->angleDelta().y());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrToolDensity::wheelEvent(QWheelEvent* event) {
  // `childAt` finds the deepest child under the cursor. It can be null over the dialog's own
  // background, and RouteWheel handles that case.
  RouteWheel(childAt(event->position().toPoint()), event->angleDelta().y());
  event->accept();
}

void TfrToolDensity::RouteWheel(QWidget* under, int delta) {
  if (delta == 0) return;
  const bool focused = under && under->hasFocus();
  const bool isPanel = under && (under == planePanel_->Widget() || under == glPanel_->Widget());
  // DensityWheelTarget decides from whether there is a child under the cursor, whether it has the
  // focus, and whether it is a scene panel. A negative delta zooms out, and each step does nothing
  // while its action is disabled.
  switch (DensityWheelTarget(under != nullptr && under != this, focused, isPanel)) {
    case TWheelTarget::Window:
      if (delta < 0) {
        if (ActZoomOut->isEnabled()) ZoomOut();
      } else if (ActZoomIn->isEnabled()) {
        ZoomIn();
      }
      break;
    case TWheelTarget::PanelOnly: {
      IDensityScenePanel* panel = under == planePanel_->Widget() ? planePanel_.get() : glPanel_.get();
      // Only the panel under the cursor is zoomed, by the same factor the zoom actions use.
      panel->ZoomScene(delta > 0 ? kSceneWheelZoom : 1 / kSceneWheelZoom);
      break;
    }
    case TWheelTarget::Nothing:
      break;
  }
}

// ---- actions ----------------------------------------------------------------------------------

void TfrToolDensity::RefreshActions() {
  // All enable rules are in DensityActionStates. This method only collects the window's state and
  // applies the result.
  TDensityActionInput in;
  in.Mode = mode_;
  in.Working = working_;
  in.Built1D = built1D_;
  in.Built2D = built2D_;
  in.PlaneSelectionTab = pc2D->currentIndex() == 1;
  in.JobCount = lbDensJobs->count();
  in.SelectedJob = lbDensJobs->currentRow();
  const TDensityActionStates s = DensityActionStates(in);
  actRemoveJob->setEnabled(s.RemoveJob);
  actChangeJob->setEnabled(s.ChangeJob);
  actMoveDown->setEnabled(s.MoveDown);
  actMoveUp->setEnabled(s.MoveUp);
  actAddJob->setEnabled(s.AddJob);
  ActZoomIn->setEnabled(s.ZoomIn);
  ActZoomOut->setEnabled(s.ZoomOut);
  ActZoomOriginalSize->setEnabled(s.ShowAll);
  ActPlotExport->setEnabled(s.Export);
  ActCopytoClipboard->setEnabled(s.Copy);
  actEditChartOptions->setEnabled(s.EditChartOptions);
  actClear->setEnabled(s.Clear);
  miDefaultStyle->setEnabled(s.Presets);
  miBWDeforationDensity->setEnabled(s.Presets);
}

void TfrToolDensity::SetIs1DImageBuilded(bool value) { built1D_ = value; }

void TfrToolDensity::SetIs2DImageBuilded(bool value) {
  built2D_ = value;
  // The value under the mouse belongs to the old map, so it is cleared whenever the map's state
  // changes.
  statusValue->clear();
}

void TfrToolDensity::EnableControls(bool on) {
  for (int p = 0; p < 3; ++p) {
    Elem[p]->setEnabled(on);
    for (QLineEdit* e : eElem[p]) e->setEnabled(on);
  }
  for (QWidget* w : {static_cast<QWidget*>(lbListOfMoUnits), static_cast<QWidget*>(cbOrbitals),
                     static_cast<QWidget*>(cbOrb), static_cast<QWidget*>(cbCustomSteps),
                     static_cast<QWidget*>(seSteps), static_cast<QWidget*>(cbMinValueCut),
                     static_cast<QWidget*>(cbMaxValueCut), static_cast<QWidget*>(eMinValueCut),
                     static_cast<QWidget*>(eMaxValueCut), static_cast<QWidget*>(seIsoLines),
                     static_cast<QWidget*>(cbFillIsolines), static_cast<QWidget*>(cbAutomaticPlane),
                     static_cast<QWidget*>(seAdditionalSpace), static_cast<QWidget*>(cbShowAtoms),
                     static_cast<QWidget*>(pcObject), static_cast<QWidget*>(pcOutput),
                     static_cast<QWidget*>(cbGridSize), static_cast<QWidget*>(seGrid3DStep),
                     static_cast<QWidget*>(seIsovalue3D), static_cast<QWidget*>(tbDistToPlane),
                     static_cast<QWidget*>(cbShowBehindAtoms)})
    w->setEnabled(on);
  // Re-enabling the controls brings back the rules by which some fields depend on their check
  // boxes, which switching everything on would otherwise override.
  if (on) ApplyDependentEnablings();
}

void TfrToolDensity::ApplyDependentEnablings() {
  // While Go runs, every field stays disabled whatever its check box says.
  if (working_) return;
  eMinValueCut->setEnabled(cbMinValueCut->isChecked());
  eMaxValueCut->setEnabled(cbMaxValueCut->isChecked());
  seSteps->setEnabled(cbCustomSteps->isChecked());
  seGrid3DStep->setEnabled(cbGridSize->currentIndex() == cbGridSize->count() - 1);
  tbDistToPlane->setEnabled(cbShowAtoms->isChecked());
  cbShowBehindAtoms->setEnabled(cbShowAtoms->isChecked() && cbFillIsolines->isChecked());
}

void TfrToolDensity::Go() {
  // While an evaluation is running, another Go reaches this point only through events handled
  // during that evaluation, and then it asks the loops to stop instead of starting again.
  if (working_) {
    // "Stop": the running loops look at NewTask and at the progress protocol.
    newTask_ = true;
    CancelProgress();
    return;
  }
  // The window needs a calculation and a document even on the Advanced page.
  if (!moUnit_ || !document_) return;
  btnGo->setText(QStringLiteral("Stop"));
  ActGo->setText(QStringLiteral("Stop"));
  newTask_ = false;
  // Clear runs before `working_` is set, so the old plot goes and the actions are refreshed in
  // their idle state first.
  Clear();
  working_ = true;
  EnableControls(false);
  RefreshActions();
  QString failure;
  const int placements = chartPlacements_;
  try {
    if (std::unique_ptr<TDensJob> job = GetDensJob(true)) {
      mJobInfo->setPlainText(Q(job->AsString()));
      if (Evaluate) Evaluate(*this, *job);
    }
  } catch (const std::exception& e) {
    // The partial plot stays; the failure is said, so that it does not pass for a finished one.
    failure = QString::fromUtf8(e.what());
  }
  // The state is reset in the same order whether the evaluation finished, was stopped or failed,
  // so the window always comes back usable.
  newTask_ = false;
  working_ = false;
  RefreshActions();
  EnableControls(true);
  // A result placed the chart for its data already (a profile does); measuring again would
  // find the same.
  if (chartPlacements_ == placements) ResizeChart();
  btnGo->setText(QStringLiteral("Go!"));
  ActGo->setText(QStringLiteral("Go!"));
  chart_->update();
  // The error is reported only after the controls are enabled again. A `ShowError` hook replaces
  // the message box.
  if (!failure.isEmpty()) {
    if (ShowError)
      ShowError(failure);
    else
      Dialogs().Error(this, QStringLiteral("Error"), failure);
  }
}

void TfrToolDensity::Clear() {
  // In the points and surface modes only the axes are reset, because there is no plot here to
  // drop.
  if (mode_ == TDrawingMode::OneD_Mode) {
    profile_.clear();
    mJobInfo->clear();
    SetIs1DImageBuilded(false);
  } else if (mode_ == TDrawingMode::TwoD_Mode) {
    // The map's series, frame and atoms go with it, so nothing of it is painted or read out.
    mJobInfo->clear();
    if (plane_)
      plane_->Clear2D();
    else
      SetIs2DImageBuilded(false);
  }
  ZoomToData();
  chart_->update();
  RefreshActions();
}

void TfrToolDensity::SetProfile(std::vector<QPointF> points) {
  profile_ = std::move(points);
  // An empty profile leaves the line plot marked as not built, which disables the actions that
  // need one.
  SetIs1DImageBuilded(!profile_.empty());
  ZoomToData();
  RefreshActions();
  ResizeChart();
  chart_->update();
}

void TfrToolDensity::ZoomToData() {
  TChartGeometry& g = chart_->Geometry();
  // The axes cover the data's extent. A flat range is widened by 1, so a profile whose every value
  // is 0.5 gets a left axis from 0.5 to 1.5.
  if (mode_ == TDrawingMode::OneD_Mode && !profile_.empty()) {
    double x0 = profile_.front().x(), x1 = x0, y0 = profile_.front().y(), y1 = y0;
    for (const QPointF& p : profile_) {
      x0 = std::min(x0, p.x());
      x1 = std::max(x1, p.x());
      y0 = std::min(y0, p.y());
      y1 = std::max(y1, p.y());
    }
    if (y1 == y0) y1 = y0 + 1;
    if (x1 == x0) x1 = x0 + 1;
    g.SetMinMax(TAxisSide::Bottom, x0, x1);
    // Value cuts fix the left axis inside the data's own range.
    double lower = 0, upper = 0;
    // A cut counts only when its box is checked and its field holds a number that CellNumber
    // reads.
    const bool minCut = cbMinValueCut->isChecked() && CellNumber(eMinValueCut->text().toStdString(), false, lower);
    const bool maxCut = cbMaxValueCut->isChecked() && CellNumber(eMaxValueCut->text().toStdString(), false, upper);
    if (minCut || maxCut) {
      const std::array<double, 2> cut = CutAxisRange(y0, y1, minCut, lower, maxCut, upper);
      // A cut result whose range is empty or reversed is ignored, and the data's range is kept.
      if (cut[1] > cut[0]) {
        y0 = cut[0];
        y1 = cut[1];
      }
    }
    // The bottom axis is never cut: a cut changes only the value axis.
    g.SetMinMax(TAxisSide::Left, y0, y1);
  } else if (mode_ == TDrawingMode::TwoD_Mode && built2D_ && plane_ && plane_->MapSide() > 0) {
    // The whole map, as Go placed it.
    g.SetMinMax(TAxisSide::Bottom, 0, plane_->MapSide());
    g.SetMinMax(TAxisSide::Left, 0, plane_->MapSide());
  } else {
    g.SetMinMax(TAxisSide::Bottom, 0, 1);
    g.SetMinMax(TAxisSide::Left, 0, 1);
  }
  chart_->update();
}

void TfrToolDensity::PaintSeries(TChartCanvas& canvas) {
  // A line needs at least two points, and the plane mode paints its map elsewhere.
  if (mode_ != TDrawingMode::OneD_Mode || profile_.size() < 2) return;
  const TChartGeometry& g = chart_->Geometry();
  std::vector<QPointF> pixels;
  pixels.reserve(profile_.size());
  for (const QPointF& p : profile_)
    pixels.emplace_back(g.ValueToPixelF(TAxisSide::Bottom, p.x()), g.ValueToPixelF(TAxisSide::Left, p.y()));
  // This colour is used only when there is no document options object to supply the line colour.
  TColor color = 0x00FF0000;
  if (document_ && document_->Options()) color = document_->Options()->DensityOptions->OneDLineTyp->PenColor;
  canvas.Save();
  // Clipping keeps a panned or zoomed curve inside the plot.
  canvas.ClipToPlot();
  canvas.SetPen(color, 1);
  // A profile has up to 50 000 points across a few hundred pixels.
  canvas.DrawPolyline(ThinCurveToColumns(pixels, CanvasColumnsPerUnit(canvas)));
  canvas.Restore();
}

bool TfrToolDensity::IsBuilt() const {
  return (mode_ == TDrawingMode::OneD_Mode && built1D_) || (mode_ == TDrawingMode::TwoD_Mode && built2D_);
}

void TfrToolDensity::ChartMouse(int phase, QMouseEvent* e) {
  TChartGeometry& g = chart_->Geometry();
  const QPoint at = e->position().toPoint();
  if (phase == 0) {
    // While Go runs, a right press is ignored, so no zoom rectangle can start. A left press is
    // still recorded.
    if (working_ && e->button() == Qt::RightButton) return;
    dragButton_ = e->button();
    dragStart_ = dragLast_ = at;
    return;
  }
  if (dragButton_ == Qt::NoButton) return;
  if (phase == 1) {
    if (dragButton_ == Qt::LeftButton) {
      // Panning, only with a plot built: without one the axes stay on the data.
      if (!IsBuilt()) return;
      // Each axis shifts by the value difference between the last mouse position and the current
      // one. For example, at 0.1 per pixel a 10-pixel move right gives a shift of -1, so both
      // limits drop by 1 and the data follows the cursor.
      for (TAxisSide side : {TAxisSide::Bottom, TAxisSide::Left}) {
        const bool horizontal = side == TAxisSide::Bottom;
        const double from = horizontal ? dragLast_.x() : dragLast_.y();
        const double to = horizontal ? at.x() : at.y();
        const double shift = g.PixelToValue(side, from) - g.PixelToValue(side, to);
        g.SetMinMax(side, g.Axis(side).Minimum + shift, g.Axis(side).Maximum + shift);
      }
      dragLast_ = at;
      chart_->update();
    } else if (dragButton_ == Qt::RightButton) {
      rubberBand_->setGeometry(QRect(dragStart_, at).normalized());
      // The band is shown only for a drag towards the lower right, which is the only direction
      // that zooms.
      rubberBand_->setVisible(at.x() > dragStart_.x() && at.y() > dragStart_.y());
    }
    return;
  }
  const Qt::MouseButton button = dragButton_;
  dragButton_ = Qt::NoButton;
  rubberBand_->hide();
  if (button != Qt::RightButton) return;
  // The check runs on release, after the band is hidden, so a drag towards the upper left never
  // shows a band.
  if (at.x() < dragStart_.x() && at.y() < dragStart_.y()) {
    // A drag towards the upper left undoes the zooms.
    if (ActZoomOriginalSize->isEnabled()) ShowAll();
    return;
  }
  // A drag of less than 3 pixels in either direction counts as a click and does not zoom.
  if (!IsBuilt() || std::abs(at.x() - dragStart_.x()) < 3 || std::abs(at.y() - dragStart_.y()) < 3) return;
  const double x0 = g.PixelToValue(TAxisSide::Bottom, dragStart_.x());
  const double x1 = g.PixelToValue(TAxisSide::Bottom, at.x());
  const double y0 = g.PixelToValue(TAxisSide::Left, dragStart_.y());
  const double y1 = g.PixelToValue(TAxisSide::Left, at.y());
  // `min` and `max` order each axis's limits, because the pixel rows grow downwards while the
  // values grow upwards.
  g.SetMinMax(TAxisSide::Bottom, std::min(x0, x1), std::max(x0, x1));
  g.SetMinMax(TAxisSide::Left, std::min(y0, y1), std::max(y0, y1));
  chart_->update();
}

void TfrToolDensity::ZoomIn() { Zoom(true); }

void TfrToolDensity::ZoomOut() { Zoom(false); }

void TfrToolDensity::Zoom(bool in) {
  // The surface mode zooms its 3D panel, and the plane selection sub-tab zooms its scene. The
  // chart modes scale both axes. The points mode has nothing to zoom.
  if (mode_ == TDrawingMode::ThreeD_Mode) {
    if (in)
      glPanel_->ZoomIn();
    else
      glPanel_->ZoomOut();
  } else if (mode_ == TDrawingMode::TwoD_Mode && pc2D->currentIndex() == 1) {
    planePanel_->ZoomScene(in ? kSceneWheelZoom : 1 / kSceneWheelZoom);
  } else if (mode_ == TDrawingMode::OneD_Mode || mode_ == TDrawingMode::TwoD_Mode) {
    TChartGeometry& g = chart_->Geometry();
    for (TAxisSide side : {TAxisSide::Bottom, TAxisSide::Left}) {
      double lo = g.Axis(side).Minimum, hi = g.Axis(side).Maximum;
      // A zoom in uses 1.05 and a zoom out uses 0.95, on both axes.
      ZoomSpan(lo, hi, in ? 1.05 : 0.95);
      g.SetMinMax(side, lo, hi);
    }
    chart_->update();
  }
}

void TfrToolDensity::ShowAll() { ZoomToData(); }

// ---- pictures ---------------------------------------------------------------------------------

void TfrToolDensity::ExportPlot() {
  FileDialogRequest request;
  request.Caption = QStringLiteral("Export");
  request.FileName.clear();
  // The filter rows depend on the mode, so the chosen row is read by ExportOutputForRow for the
  // same mode.
  for (const std::string& row : ExportFilterRows(mode_)) request.Filters << Q(row);
  // The first filter is offered first.
  request.FilterIndex = 1;
  request.MustExist = false;
  const FileDialogResult result = AskSaveTarget(this, request);
  if (!result.Accepted || result.Files.isEmpty()) return;
  try {
    ExportTo(result.Files.first(), result.FilterIndex);
  } catch (const std::exception& e) {
    Dialogs().Error(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
  }
}

void TfrToolDensity::ExportTo(const QString& fileName, int row) {
  const TExportOutput out = ExportOutputForRow(mode_, row);
  if (out.kind == TExportOutput::Kind::None) return;
  // The row's extension is added to the file name as WithExportExtension makes it, so the file
  // name always carries the format that the writers below rely on.
  const QString name = Q(WithExportExtension(fileName.toStdString(), out.Extension));
  switch (out.kind) {
    case TExportOutput::Kind::ChartBitmap:
      // The format follows the name's extension, which is the row's here.
      chart_->SaveImage(name, out.Scale);
      break;
    case TExportOutput::Kind::ChartSvg:
      chart_->SaveSvg(name);
      break;
    case TExportOutput::Kind::PanelBitmap:
    case TExportOutput::Kind::PanelHighResolution: {
      const bool high = out.kind == TExportOutput::Kind::PanelHighResolution;
      // The high-resolution export uses the `HighResolutionPicture` hook when it is set, and
      // otherwise the panel's picture at four times its size. The image is converted to RGB32
      // before it is written.
      const QImage image = (high && HighResolutionPicture ? HighResolutionPicture() : glPanel_->Picture(high ? 4 : 1))
                               .convertToFormat(QImage::Format_RGB32);
      WriteImageSafely(name, image, out.Format.c_str());
      break;
    }
    case TExportOutput::Kind::None:
      break;
  }
}

void TfrToolDensity::CopyToClipboard() {
  // The points mode has no picture to copy.
  if (mode_ == TDrawingMode::ThreeD_Mode)
    glPanel_->CopyToClipboard();
  else if (mode_ == TDrawingMode::OneD_Mode || mode_ == TDrawingMode::TwoD_Mode)
    chart_->CopyToClipboard();
}

// ---- options ----------------------------------------------------------------------------------

void TfrToolDensity::EditChartOptions() {
  if (!document_) return;
  TfrToolDensityOptions* dialog = OptionsDialog();
  // Page 0 is for the line, page 1 for the plane, and page 2 for every other mode.
  const int page = mode_ == TDrawingMode::OneD_Mode ? 0 : mode_ == TDrawingMode::TwoD_Mode ? 1 : 2;
  dialog->SelectPage(page);
  // The document is marked as changed before the dialog opens, whatever the dialog answers.
  document_->FileSaved = false;
  if (RunDialog) {
    if (dialog->Open(document_)) RunDialog(*dialog);
  } else {
    dialog->Show(document_);
  }
}

void TfrToolDensity::ApplyStyle(bool deformationBW) {
  if (!document_ || !document_->Options()) return;
  std::unique_ptr<TDensityOptions> style;
  if (deformationBW)
    style = NewObj<TDensityOptionsForDeformationPublicationBW>();
  else
    style = NewObj<TDensityOptionsDefult>();
  // Through the stored form: the grid switches, which are not stored, stay as they are.
  document_->Options()->DensityOptions->Assign(*style);
  document_->FileSaved = false;
  ApplyDocumentOptions();
}

void TfrToolDensity::ApplyDocumentOptions() {
  if (!document_ || !document_->Options()) return;
  const TDensityOptions& o = *document_->Options()->DensityOptions;
  // The surface mode does not use the chart settings: its scene takes the 3D options through the
  // grids part.
  if (mode_ == TDrawingMode::ThreeD_Mode) {
    ResizeChart();
    if (grids_) grids_->Render3DScene();  // the scene takes the document's 3D options
    glPanel_->Widget()->update();
    return;
  }
  if (mode_ != TDrawingMode::OneD_Mode && mode_ != TDrawingMode::TwoD_Mode) return;
  const bool oneD = mode_ == TDrawingMode::OneD_Mode;
  TChartStyle& style = chart_->Style();
  TChartGeometry& g = chart_->Geometry();
  // The line and plane modes keep separate axis and panel options, and the current mode's set is
  // applied.
  const TAxisOptions& left = oneD ? *o.LeftAxisOneD : *o.LeftAxisTwoD;
  const TAxisOptions& bottom = oneD ? *o.BottomAxisOneD : *o.BottomAxisTwoD;
  const TDensityPanelOptions& panel = oneD ? *o.DensityPanelOptionsOneD : *o.DensityPanelOptionsTwoD;
  auto axis = [&](TAxisSide side, const TAxisOptions& a) {
    TChartAxisStyle& s = style.Axis(side);
    g.Axis(side).Visible = a.Visible;
    s.Line.Color = a.Color;
    s.Title = a.TitleText;
    s.TitleFont = a.TitleFont;
    s.LabelsFont = a.LabelsFont;
    s.LabelFormat = kDensityAxisLabelFormat;
  };
  axis(TAxisSide::Left, left);
  axis(TAxisSide::Bottom, bottom);
  // The margins follow the visibility of the axes, so a hidden axis does not leave empty room for
  // its labels.
  const TChartMargins m = DensityChartMargins(bottom.Visible, left.Visible);
  g.MarginLeft = m.Left;
  g.MarginRight = m.Right;
  g.MarginTop = m.Top;
  g.MarginBottom = m.Bottom;
  style.Axis(TAxisSide::Bottom).Grid.Visible = panel.ShowVGrid;
  style.Axis(TAxisSide::Left).Grid.Visible = panel.ShowHGrid;
  style.Color = panel.ClearColor;
  // A colour kind of 1 gives the gradient background, and any other value gives the plain colour.
  style.Gradient = panel.KindOfPanelColor == 1;
  style.GradientStart = panel.GradientStartColor;
  style.GradientEnd = panel.GradientEndColor;
  if (!oneD) {
    loading_ = true;
    // `loading_` keeps the box's handler from writing this value straight back into the options.
    cbShowBehindAtoms->setChecked(BehindAtomsFromTransparency(o.TwoDTransparency));
    loading_ = false;
  }
  chart_->update();
  // New fonts and titles change the room the labels need, so the chart is placed again.
  ResizeChart();
}

// ---- the one instance -------------------------------------------------------------------------

TfrToolDensity& DensityWindow(QWidget* mainWindow) {
  // QPointer becomes null when the window is deleted, so the next call makes a new one. The main
  // window becomes the parent only at the call that creates the window.
  static QPointer<TfrToolDensity> window;
  if (!window) window = new TfrToolDensity(mainWindow);
  return *window;
}

void ShowDensityWindow(QWidget* mainWindow, TDocument* document) { DensityWindow(mainWindow).Show(document); }

}  // namespace zt
