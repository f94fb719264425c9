/*
 * Shows the composition of the orbital selected in the current document, either as a text list of
 * contributions or as a 3D isosurface, in a tool window with a "Text" and a "3D" tab. Data flows
 * from the document's active series (SelectedOrbital, SelectedMoUnit) into UpdateComposition,
 * which either builds text lines through TextLines or looks up a surface in the document's
 * density-view cache, and btnCalculate3DClick samples new grids and adds their views to that
 * cache. The window listens to that cache (SetCache) so its scene is cleared before views or
 * molecules it shows are freed; shownView_ and fitter_ fit the view once per new surface.
 * DontUpdate holds back SetDocument while a basis transformer is being built. UpdateLayout sets
 * the geometry from FullStyle, FullStyleOptions, RootHeight and Width3D/Height3D, and resizeEvent
 * records the user's sizes back into them unless ResizingSelf is set.
 */
#include "app/docwindow/compositiontoolwindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "app/analysis/compositionreport.h"
#include "app/analysis/compositiontool.h"
#include "app/bridge/dialogservice.h"
#include "app/chart/chartexport.h"
#include "app/docwindow/aofilterframe.h"
#include "app/docwindow/filefilters.h"
#include "app/docwindow/fragmentdialogs.h"
#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"
#include "app/scene3d/options3ddialog.h"
#include "app/scene3d/scenefit.h"
#include "app/scene3d/scenelist.h"
#include "basis/basis.h"
#include "chem/aostructure.h"
#include "core/errors.h"
#include "core/freememory.h"
#include "core/numlists.h"
#include "core/progress.h"
#include "density3d/densjob.h"
#include "density3d/document3d.h"
#include "density3d/sceneoptions.h"
#include "density3d/sceneviews.h"
#include "document/document.h"
#include "orbitals/aofilter.h"
#include "orbitals/calculation.h"
#include "orbitals/composition.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/transformers.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {

// Read only while the controls are built, so a change through SetUseGLPanel affects windows
// created afterwards; false gives a plain widget and a scene owned by the window instead of a GL
// panel.
bool gUseGLPanel = true;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Fixed texts for the caption, the text page, the 3D page's info label and the error dialogs.
const char* const kCaption = "MO composition";
const char* const kSelectOrbital = "Please select orbital";
const char* const kNoData = "No data available for\nthis molecular orbital";
const char* const kNoBasis = "Basis set infomation is not available.\nCan not render density.";
const char* const kOutOfMemory = "Out of memory.\n Please use fewer points per \u00c5 (a coarser grid).";
// One wheel notch over the panel, backwards: 1/1.02 in single precision.
constexpr double kWheelBack = static_cast<double>(1.0f / 1.02f);

// True when the calculation has no basis or an empty one; the 3D page then shows kNoBasis and no
// surface can be calculated. The unit must not be null.
bool BasisEmpty(TMoUnit* unit) { return !unit->Basis() || unit->Basis()->IsEmpty(); }

// The calculation's orbitals over pure AOs; nullptr when they cannot be made (they are simply
// not offered then).
TCustomOrbitalsSet* PureSetOf(TMoUnit* unit) {
  try {
    return unit->PureMOsSet();
  } catch (const std::exception&) {
    // Any std::exception from PureMOsSet ends here, so callers see no pure set and leave "Display
    // as pure" off.
    return nullptr;
  }
}

}  // namespace

// ---- isovalue field -----------------------------------------------------------------------------

TIsoValueSpinBox::TIsoValueSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
  // The C locale keeps a point as decimal separator whatever the system locale.
  setLocale(QLocale::c());
  setDecimals(5);
  // The lower bound needs the five decimals set just above to be shown.
  setRange(1e-05, 1e7);
  setValue(0.02);
}

// Replaces the spin box's linear step: each of the |steps| steps asks compositionIsoValueStep for
// the next value from the current one, in the direction of the sign. For example steps = -3 makes
// three calls with -1; steps = 0 changes nothing.
void TIsoValueSpinBox::stepBy(int steps) {
  double v = value();
  const int n = std::abs(steps);
  for (int i = 0; i < n; ++i) {
    setValue(compositionIsoValueStep(v, steps > 0 ? 1 : -1));
    v = value();  // the field's rounding to its decimals is part of each step
  }
}

// ---- creation -------------------------------------------------------------------------------

void TfrAOContributions::SetUseGLPanel(bool use) { gUseGLPanel = use; }
bool TfrAOContributions::UseGLPanel() { return gUseGLPanel; }

// Controls are built before the fitter so that it gets the panel (null without GL). RootHeight
// starts as the filter frame's height plus a fixed amount, so hiding the filter later takes
// exactly frameHeight_ off it (see UpdateLayout).
TfrAOContributions::TfrAOContributions(QWidget* mainFrame, QWidget* parent)
    : TfrTToolWnd(mainFrame, parent), filter_(std::make_unique<TAOFilter>()) {
  setCaption(QString::fromLatin1(kCaption));
  MainWindow = mainFrame;
  BuildControls();
  // The callback reaches the scene through Scene(), so the fitter always uses the panel's scene or
  // the window's own one.
  fitter_ = std::make_unique<TSceneFitter>(glPanel_, [this]() -> TGLScene& { return Scene(); });
  frame_->AOFilter = filter_.get();
  frameHeight_ = frame_->sizeHint().height();
  RootHeight = frameHeight_ + 188;
  // A smaller picture at first: the whole molecule with room around it.
  Scene().Zoom(2);
  // Index 1 is "Coarse"; setCurrentIndex does not emit activated, so the handler is run directly
  // to set the step field and its enabling.
  cbGridSize_->setCurrentIndex(1);
  cbGridSizeItemClick();
  UpdateBasisControls();
  UpdateLayout();
  // Puts the window 30 pixels inside the main window's right edge, keeping its current vertical
  // position.
  if (MainWindow) move(MainWindow->x() + MainWindow->width() - width() - 30, y());
}

// Unregisters from the cache so it cannot call back into this object. filter_ is destroyed before
// the base class deletes the child frame, so the frame's pointer to it is cleared first.
TfrAOContributions::~TfrAOContributions() {
  SetCache(nullptr);
  if (frame_) frame_->AOFilter = nullptr;
}

// Tab index and page index match: 0 is the text page, 1 the 3D page. The signal connections come
// last, after every widget they use exists.
void TfrAOContributions::BuildControls() {
  auto* root = new QVBoxLayout(ClientArea());
  root->setContentsMargins(2, 2, 2, 2);
  root->setSpacing(2);
  pages_ = new QStackedWidget(ClientArea());
  root->addWidget(pages_, 1);
  tabBar_ = new QTabBar(ClientArea());
  tabBar_->setShape(QTabBar::RoundedSouth);
  tabBar_->addTab(QStringLiteral("Text"));
  tabBar_->addTab(QStringLiteral("3D"));
  root->addWidget(tabBar_);

  // ---- "Text" page
  auto* textPage = new QWidget(pages_);
  auto* textRow = new QHBoxLayout(textPage);
  textRow->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  textRow->addLayout(left, 1);
  // The header for grouping 0 before the user has chosen a grouping; rbGroupByClick replaces it.
  lb1_ = new QLabel(Q(compositionToolHeader(0, false)), textPage);
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  // Whole-pixel advances: the text width grows by exactly one letter per digit.
  mono.setHintingPreference(QFont::PreferFullHinting);
  lb1_->setFont(mono);
  left->addWidget(lb1_);
  memo_ = new QPlainTextEdit(textPage);
  memo_->setReadOnly(true);
  memo_->setFont(mono);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // An always-shown scroll bar keeps the text column's width independent of the text's length,
  // which TextWidth relies on.
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setMinimumHeight(24);
  memo_->document()->setDocumentMargin(2);
  left->addWidget(memo_, 1);
  pOcc_ = new QWidget(textPage);
  auto* occRow = new QHBoxLayout(pOcc_);
  occRow->setContentsMargins(0, 0, 0, 0);
  occRow->addWidget(new QLabel(QStringLiteral("Occ. in terms of sel. MOs : "), pOcc_));
  eOcc_ = new QLineEdit(pOcc_);
  eOcc_->setReadOnly(true);
  occRow->addWidget(eOcc_);
  // Shown by UpdateBasisControls only when a transformed basis is selected; TextLines fills it.
  pOcc_->hide();
  left->addWidget(pOcc_);
  auto* buttons = new QHBoxLayout;
  btnMoreLess_ = new QToolButton(textPage);
  btnMoreLess_->setText(QStringLiteral("Filter >>"));
  btnShowOptions_ = new QToolButton(textPage);
  btnShowOptions_->setText(QStringLiteral("Options >>"));
  buttons->addWidget(btnMoreLess_);
  buttons->addWidget(btnShowOptions_);
  buttons->addStretch(1);
  left->addLayout(buttons);
  // Hidden until "Filter >>"; UpdateLayout shows it when FullStyle is set.
  frame_ = new TfrmAOFilter(textPage);
  frame_->hide();
  left->addWidget(frame_);

  pOptions_ = new QWidget(textPage);
  auto* opt = new QVBoxLayout(pOptions_);
  opt->setContentsMargins(2, 0, 0, 0);
  auto* digitsRow = new QHBoxLayout;
  digitsRow->addWidget(new QLabel(QStringLiteral("Digits:"), pOptions_));
  seDigits_ = new QSpinBox(pOptions_);
  seDigits_->setRange(0, 10);
  seDigits_->setValue(2);
  digitsRow->addWidget(seDigits_);
  digitsRow->addStretch(1);
  opt->addLayout(digitsRow);
  typeBox_ = new QGroupBox(QStringLiteral("Contribution type"), pOptions_);
  auto* typeLayout = new QVBoxLayout(typeBox_);
  typeGroup_ = new QButtonGroup(this);
  const char* const types[] = {"Simple", "Mulliken", "LCAO-MO"};
  // Button ids 0, 1 and 2 are the contribution types Simple, Mulliken and LCAO-MO that
  // rgContributionTypeClick maps to ContributionType.
  for (int i = 0; i < 3; ++i) {
    type_[i] = new QRadioButton(QString::fromLatin1(types[i]), typeBox_);
    typeGroup_->addButton(type_[i], i);
    typeLayout->addWidget(type_[i]);
  }
  // LCAO-MO is the default, and with it the grouping is fixed to atomic orbitals, hence the
  // disabled group box below.
  type_[2]->setChecked(true);
  opt->addWidget(typeBox_);
  groupBox_ = new QGroupBox(QStringLiteral("Group by:"), pOptions_);
  auto* groupLayout = new QVBoxLayout(groupBox_);
  groupGroup_ = new QButtonGroup(this);
  const char* const captions[] = {"Atomic orbitals", "Atomic shells", "\"Spherical harmonics\"", "Atoms", "Fragments"};
  // Button ids 0 to 4 are the grouping codes passed to GetRealPlusNameList; id 4 (Fragments) also
  // changes the last argument of compositionToolLines.
  for (int i = 0; i < 5; ++i) {
    group_[i] = new QRadioButton(QString::fromLatin1(captions[i]), groupBox_);
    groupGroup_->addButton(group_[i], i);
    groupLayout->addWidget(group_[i]);
  }
  group_[0]->setChecked(true);
  groupBox_->setEnabled(false);
  opt->addWidget(groupBox_);
  fragBar_ = new QWidget(pOptions_);
  auto* fragRows = new QVBoxLayout(fragBar_);
  fragRows->setContentsMargins(0, 0, 0, 0);
  fragRows->setSpacing(1);
  fragRows->addWidget(new QLabel(QStringLiteral("Set fragmentation: "), fragBar_));
  actFrag_ = new QAction(QStringLiteral("Configure molecule fragmentation"), this);
  auto* fragButton = new QToolButton(fragBar_);
  fragButton->setDefaultAction(actFrag_);
  fragButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  fragButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  fragRows->addWidget(fragButton);
  // The action is also added to the window itself, so its shortcut works while the options panel
  // holding the button is hidden.
  actFrag_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
  actFrag_->setShortcutContext(Qt::WindowShortcut);
  addAction(actFrag_);
  opt->addWidget(fragBar_);
  cbSort_ = new QCheckBox(QStringLiteral("Sort by abs"), pOptions_);
  cbSort_->setChecked(true);
  opt->addWidget(cbSort_);
  cbPure_ = new QCheckBox(QStringLiteral("Display as pure"), pOptions_);
  cbPure_->setChecked(true);
  opt->addWidget(cbPure_);
  cbHideZeros_ = new QCheckBox(QStringLiteral("Hide zeros"), pOptions_);
  cbHideZeros_->setChecked(true);
  opt->addWidget(cbHideZeros_);
  cbBasises_ = new QComboBox(pOptions_);
  cbBasises_->hide();  // the basis is chosen elsewhere (the spectrum window) and read here
  opt->addWidget(cbBasises_);
  cbCorr_ = new QCheckBox(QStringLiteral("Show correlations in the MO diagram"), pOptions_);
  opt->addWidget(cbCorr_);
  opt->addStretch(1);
  pOptions_->hide();
  textRow->addWidget(pOptions_);
  pages_->addWidget(textPage);

  // ---- "3D" page
  auto* page3D = new QWidget(pages_);
  auto* v3 = new QVBoxLayout(page3D);
  v3->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(page3D);
  actExport_ = bar->addAction(QStringLiteral("Export..."));
  actCopy_ = bar->addAction(QStringLiteral("Copy to clipboard"));
  actZoomIn_ = bar->addAction(QStringLiteral("Zoom In"));
  actZoomIn_->setShortcut(QKeySequence(Qt::Key_F5));
  actZoomOut_ = bar->addAction(QStringLiteral("Zoom Out"));
  actZoomOut_->setShortcut(QKeySequence(Qt::Key_F6));
  // Added to the window so F5 and F6 work from anywhere in it, not only while the toolbar has
  // focus.
  for (QAction* a : {actZoomIn_, actZoomOut_}) {
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
  v3->addWidget(bar);
  // Exactly one of glPanel_ and ownScene_ is set; Scene() picks whichever exists.
  if (gUseGLPanel) {
    glPanel_ = new TGLPanel1(page3D);
    panelWidget_ = glPanel_;
  } else {
    ownScene_ = std::make_unique<TGLScene>();
    panelWidget_ = new QWidget(page3D);
  }
  // The filter catches wheel events over the panel for zooming (see eventFilter).
  panelWidget_->installEventFilter(this);
  panelWidget_->hide();
  v3->addWidget(panelWidget_, 1);
  v3->addStretch(0);
  lInfo_ = new QLabel(page3D);
  lInfo_->setAlignment(Qt::AlignCenter);
  lInfo_->hide();
  // The info label takes the panel's space; UpdateComposition shows one or the other.
  v3->addWidget(lInfo_, 1);
  btnCalc_ = new QPushButton(QStringLiteral("Calculate 3D-surface"), page3D);
  btnCalc_->hide();
  auto* calcRow = new QHBoxLayout;
  calcRow->addStretch(1);
  calcRow->addWidget(btnCalc_);
  calcRow->addStretch(1);
  v3->addLayout(calcRow);
  p3DOptions_ = new QWidget(page3D);
  auto* o3rows = new QVBoxLayout(p3DOptions_);
  o3rows->setContentsMargins(0, 0, 0, 0);
  auto* o3 = new QHBoxLayout;
  auto* o3b = new QHBoxLayout;
  o3rows->addLayout(o3);
  o3rows->addLayout(o3b);
  o3->addWidget(new QLabel(QStringLiteral("Isovalue:"), p3DOptions_));
  seIso_ = new TIsoValueSpinBox(p3DOptions_);
  o3->addWidget(seIso_);
  cbShow3DText_ = new QCheckBox(QStringLiteral("Show 3D-text"), p3DOptions_);
  cbShow3DText_->setChecked(true);
  o3->addWidget(cbShow3DText_);
  auto* grid = new QGroupBox(QStringLiteral("Grid"), p3DOptions_);
  auto* g = new QHBoxLayout(grid);
  cbGridSize_ = new QComboBox(grid);
  cbGridSize_->addItems({QStringLiteral("Preview"), QStringLiteral("Coarse"), QStringLiteral("Medium"),
                         QStringLiteral("Fine"), QStringLiteral("Custom")});
  g->addWidget(cbGridSize_);
  lbStep_ = new QLabel(QStringLiteral("Step:"), grid);
  lbStep_->setToolTip(QStringLiteral("Custom step (angs):"));
  g->addWidget(lbStep_);
  seGridStep_ = new QSpinBox(grid);
  seGridStep_->setRange(1, 30);
  seGridStep_->setValue(3);
  g->addWidget(seGridStep_);
  o3->addStretch(1);
  o3b->addWidget(grid);
  button1_ = new QPushButton(QStringLiteral("Options..."), p3DOptions_);
  o3b->addWidget(button1_);
  o3b->addStretch(1);
  v3->addWidget(p3DOptions_);
  // Ignored size policies keep the hidden 3D page from setting the window's minimum size;
  // TabBarTabSelected switches them when the tab changes.
  page3D->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  pages_->addWidget(page3D);

  // ---- events
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int i) { TabBarTabSelected(i); });
  connect(btnMoreLess_, &QToolButton::clicked, this, [this] { btnMoreLessClick(); });
  connect(btnShowOptions_, &QToolButton::clicked, this, [this] { btnShowOptionsClick(); });
  // Rolled up or down by the caption button or a double click on the caption.
  connect(this, &TfrTToolWnd::RollStateChanged, this, [this] { RollUpClick(); });
  // The digit count widens the text column, so the layout is updated before the text is rebuilt.
  connect(seDigits_, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
    UpdateLayout();
    UpdateComposition();
  });
  connect(cbSort_, &QCheckBox::toggled, this, [this] { UpdateComposition(); });
  connect(cbHideZeros_, &QCheckBox::toggled, this, [this] { UpdateComposition(); });
  // On the 3D page a new step means another grid, so UpdateComposition looks up another cached
  // surface.
  connect(seGridStep_, qOverload<int>(&QSpinBox::valueChanged), this, [this] { UpdateComposition(); });
  connect(frame_, &TfrmAOFilter::filterChanged, this, [this] { UpdateComposition(); });
  connect(typeGroup_, &QButtonGroup::idClicked, this, [this] { rgContributionTypeClick(); });
  connect(groupGroup_, &QButtonGroup::idClicked, this, [this] { rbGroupByClick(); });
  connect(cbPure_, &QCheckBox::clicked, this, [this] { cbDisplayAsPureClick(); });
  connect(cbBasises_, qOverload<int>(&QComboBox::activated), this, [this] { cbBasisesChange(); });
  connect(cbCorr_, &QCheckBox::clicked, this, [this] { cbShowCorrelationDiagramClick(); });
  connect(cbGridSize_, qOverload<int>(&QComboBox::activated), this, [this] { cbGridSizeItemClick(); });
  connect(seIso_, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] { seIsovalue3DValueChange(); });
  // Applied to the scene directly; the surfaces are neither reloaded nor recalculated.
  connect(cbShow3DText_, &QCheckBox::toggled, this, [this](bool on) {
    Scene().FShow3DText = on;
    Scene().Refresh();
    if (glPanel_) glPanel_->update();
  });
  connect(btnCalc_, &QPushButton::clicked, this, [this] { btnCalculate3DClick(); });
  connect(button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(actFrag_, &QAction::triggered, this, [this] { btnInfoClick(); });
  connect(actExport_, &QAction::triggered, this, [this] { ActExportImageExecute(); });
  connect(actCopy_, &QAction::triggered, this, [this] { ActCopytoClipboardExecute(); });
  connect(actZoomIn_, &QAction::triggered, this, [this] { ActZoomInExecute(); });
  connect(actZoomOut_, &QAction::triggered, this, [this] { ActZoomOutExecute(); });
}

// Relies on BuildControls having made either the GL panel or the window's own scene.
TGLScene& TfrAOContributions::Scene() const { return glPanel_ ? *glPanel_->GLScene() : *ownScene_; }

// ---- the diagram's view of this window --------------------------------------------------------

int TfrAOContributions::BasisIndex() const { return cbBasises_->currentIndex(); }
bool TfrAOContributions::ShowCorrelations() const { return cbCorr_->isChecked(); }

// ---- the cache ------------------------------------------------------------------------------

void TfrAOContributions::SetCache(TDensityViews* cache) {
  if (cache == cache_) return;
  if (cache_) cache_->RemoveListener(this);
  cache_ = cache;
  if (cache_) cache_->AddListener(this);
}

bool TfrAOContributions::FitPending() const { return fitter_->Pending(); }

// Clears the scene's objects and repaints, so no drawn object points into surfaces or molecules
// that are about to go.
void TfrAOContributions::ClearScene() {
  // Whatever shows next is new to the view (the surface shown may be about to be freed).
  shownView_ = nullptr;
  Scene().Objects().Clear();
  Scene().Refresh();
  if (glPanel_) glPanel_->update();
}

// Other caches are ignored; for the one in use the registration is removed and the pointer
// dropped, so SetCache and the destructor do not touch it again.
void TfrAOContributions::DensityViewsDestroyed(TDensityViews& cache) {
  if (&cache != cache_) return;
  cache_->RemoveListener(this);
  cache_ = nullptr;
}

void TfrAOContributions::DensityViewsFreeing(TDensityViews&) {
  // The scene holds the surfaces' objects: they go before the views do.
  ClearScene();
}

// Molecule views also put objects in the scene, so they are cleared the same way.
void TfrAOContributions::MoleculeViewFreeing(TMoleculeView&) { ClearScene(); }

// The scene is filled afresh from the document's 3D views each time, so the visibility set in
// UpdateComposition decides what the scene list receives.
void TfrAOContributions::ReloadScene() {
  // Loading the molecule moves the model to its centre of mass; a fitted view keeps its place.
  const TGLVector origin = Scene().Camera.FPointofOrgin;
  Scene().Objects().Clear();
  if (FDocument) {
    TGLSceneList list(Scene());
    FDocument->Document3D().LoadObjsToScene(list);
  }
  if (fitter_->Fitted()) Scene().Camera.FPointofOrgin = origin;
  // A scene of our own is not painted: it is fitted now, at the size it was given.
  if (ownScene_) fitter_->FitIfPending(ownScene_->Width(), ownScene_->Height());
  Scene().Refresh();
  if (glPanel_) glPanel_->update();
}

// ---- document -------------------------------------------------------------------------------

void TfrAOContributions::SetDocument(TDocument* document) {
  // Ignored while DontUpdate is set, which TextLines does while a basis transformer is being
  // built.
  if (DontUpdate) return;
  // The same document again keeps the current surface and fit; null or another document resets
  // both.
  if (!document || document != FDocument) {
    // Another document's surfaces start from a plain fit, not from this one's zoom.
    shownView_ = nullptr;
    fitter_->Forget();
  }
  FDocument = document;
  // The cache followed is always the current document's, or none.
  SetCache(document ? document->Document3D().DocumentView->DensityViews.get() : nullptr);
  FillBasisList();
  // Ends in UpdateComposition, so setting a document also re-checks the contribution type and the
  // pure choice and refreshes the display.
  rgContributionTypeClick();
  if (FDocument) Scene().SetOptions(FDocument->Scene3DOptions());
}

// Only the document shown is forgotten; the held-back flag is restored afterwards.
void TfrAOContributions::ForgetDocument(TDocument& document) {
  if (FDocument != &document) return;
  // Even while a refresh is held back: the document will not be there for the one that follows.
  const bool held = DontUpdate;
  DontUpdate = false;
  SetDocument(nullptr);
  DontUpdate = held;
}

TCustomOrbital* TfrAOContributions::SelectedOrbital() const {
  // The orbital comes only from the document's active series; without one nothing is selected.
  if (!FDocument || !FDocument->ActiveSer) return nullptr;
  return FDocument->ActiveSer->ParentMo;
}

TMoUnit* TfrAOContributions::SelectedMoUnit() const {
  if (!FDocument) return nullptr;
  // The active series' own calculation takes precedence over the document's active one.
  if (FDocument->ActiveSer && FDocument->ActiveSer->ParentMoUnit) return FDocument->ActiveSer->ParentMoUnit;
  return FDocument->ActiveMoUnit();
}

// The list is filled only while the window is visible and an orbital is selected; otherwise it
// stays empty with current index -1, which UpdateBasisControls treats like the main basis.
void TfrAOContributions::FillBasisList() {
  BasisTransformers.clear();
  const QSignalBlocker block(cbBasises_);
  cbBasises_->clear();
  TMoUnit* unit = SelectedMoUnit();
  if (FDocument && unit && isVisible() && SelectedOrbital()) {
    // The BasisTransformersSource hook, when set, replaces the WorkMo's own list.
    BasisTransformers = BasisTransformersSource ? BasisTransformersSource(FDocument, unit)
                                                : FDocument->WorkMo->GetBasisTransformers(unit, true);
    cbBasises_->addItem(QStringLiteral("Main atomic orbitals basis"));
    for (TBasisTransformerSemiSimp* t : BasisTransformers) cbBasises_->addItem(Q(t->NameSource));
    // The set's remembered basis is used when it is a valid row: with two transformers (three
    // rows) a stored 3 falls back to 0.
    int active = unit->MOsSet() ? unit->MOsSet()->ActiveBasisNum : 0;
    if (active < 0 || active >= cbBasises_->count()) active = 0;
    cbBasises_->setCurrentIndex(active);
  }
  UpdateBasisControls();
}

// Index 0 or -1 (main basis) shows the contribution-type, grouping, fragmentation and pure
// controls; a transformed basis shows the correlation option and the occupation line instead.
void TfrAOContributions::UpdateBasisControls() {
  const int b = cbBasises_->currentIndex();
  typeBox_->setVisible(b <= 0);
  groupBox_->setVisible(b <= 0);
  fragBar_->setVisible(b <= 0);
  cbPure_->setVisible(b <= 0);
  cbCorr_->setVisible(b > 0);
  pOcc_->setVisible(b > 0);
}

// No checked button counts as grouping 0.
int TfrAOContributions::Grouping() const {
  const int g = groupGroup_->checkedId();
  return g < 0 ? 0 : g;
}

// Without a document or calculation ContributionType keeps its value; the group box, grouping and
// pure checkbox are still brought in line with the checked type.
void TfrAOContributions::rgContributionTypeClick() {
  TMoUnit* unit = SelectedMoUnit();
  if (FDocument && unit) {
    const int chosen = typeGroup_->checkedId();
    // Mulliken needs the calculation's overlap matrix; when it cannot be had (false or an
    // exception) the type falls back to Simple and the Simple button is checked.
    if (chosen == 1) {
      // Computed once per calculation; false when it cannot be had.
      bool have = false;
      try {
        have = unit->CalcOverlapMatrix();
      } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
      }
      ContributionType = have ? 1 : 0;
      if (!have) {
        const QSignalBlocker b(typeGroup_);
        type_[0]->setChecked(true);
      }
    } else {
      // Simple gives 0, LCAO-MO (and no checked button) gives 2.
      ContributionType = chosen == 0 ? 0 : 2;
    }
  }
  groupBox_->setEnabled(typeGroup_->checkedId() != 2);
  // LCAO-MO contributions are always listed per atomic orbital, so any other grouping is reset
  // silently.
  if (typeGroup_->checkedId() == 2 && Grouping() != 0) {
    const QSignalBlocker b(groupGroup_);
    group_[0]->setChecked(true);
  }
  if (FDocument) {
    const QSignalBlocker b(cbPure_);
    const bool offered = OfferedPureSet(unit) != nullptr;
    cbPure_->setEnabled(offered);
    // The checkbox shows the calculation's remembered choice only when a pure set is offered.
    cbPure_->setChecked(offered && unit->ShowAsPure);
  }
  UpdateComposition();
}

void TfrAOContributions::rbGroupByClick() {
  // Records that the user chose a grouping; the header is then built with the chosen flag set.
  GroupingChosen = true;
  lb1_->setText(Q(compositionToolHeader(Grouping(), true)));
  frame_->UpdateFromGroupElement(Grouping());
  UpdateComposition();
}

TCustomOrbitalsSet* TfrAOContributions::OfferedPureSet(TMoUnit* unit) const {
  // Offered only while visible, with an orbital selected and the LCAO-MO type; even then PureSetOf
  // can return null.
  if (!(isVisible() && SelectedOrbital() && unit && typeGroup_->checkedId() == 2)) return nullptr;
  return PureSetOf(unit);
}

void TfrAOContributions::cbDisplayAsPureClick() {
  UpdateComposition();
  TMoUnit* unit = SelectedMoUnit();
  // The choice is stored on the calculation only when a pure set is offered, so a disabled
  // checkbox does not overwrite it.
  if (OfferedPureSet(unit)) unit->ShowAsPure = cbPure_->isChecked();
}

void TfrAOContributions::RepaintDiagram() {
  // Counts every repaint request, including those made without a window to repaint.
  ++DiagramRepaints;
  if (FDocument && FDocument->Window) FDocument->Window->RepaintChart(*FDocument);
}

void TfrAOContributions::cbBasisesChange() {
  UpdateBasisControls();
  UpdateComposition();
  RepaintDiagram();
}

void TfrAOContributions::cbShowCorrelationDiagramClick() { RepaintDiagram(); }

// Index 4 is "Custom", which alone enables the step field; a preset writes its own points per Å
// into the field with signals blocked, so only the single UpdateComposition below runs.
void TfrAOContributions::cbGridSizeItemClick() {
  const int i = cbGridSize_->currentIndex();
  const bool custom = i == 4;
  lbStep_->setEnabled(custom);
  seGridStep_->setEnabled(custom);
  if (!custom) {
    const QSignalBlocker b(seGridStep_);
    seGridStep_->setValue(compositionPointsPerAng(i, 1));
  } else if (seGridStep_->value() <= 0) {
    const QSignalBlocker b(seGridStep_);
    seGridStep_->setValue(1);
  }
  UpdateComposition();
}

// The preset index and the field's value both go to compositionPointsPerAng, which decides the
// grid density.
int TfrAOContributions::PointsPerAng() const {
  return compositionPointsPerAng(cbGridSize_->currentIndex(), seGridStep_->value());
}

// The new isovalue goes to every visible view in the cache, not only the shown surface, and the
// scene is reloaded to redraw it.
void TfrAOContributions::seIsovalue3DValueChange() {
  if (!FDocument || !SelectedMoUnit()) return;
  TDensityViews* cache = FDocument->Document3D().DocumentView->DensityViews.get();
  for (int i = 0; i < cache->Count(); ++i)
    if (cache->Get(i)->GetVisible()) cache->Get(i)->SetIsoValue(seIso_->value());
  ReloadScene();
}

// ---- the composition ----------------------------------------------------------------------

bool TfrAOContributions::PictureBox(TMoUnit* unit, double box[6]) const {
  if (!unit->LstOfAtoms()) return false;
  const double expansion = FDocument->Scene3DOptions().OptScene3DSurface->MapSizeExpansion;
  return compositionPictureBox(*unit->LstOfAtoms(), expansion, box);
}

// Two routes: a transformed basis lists the transformation matrix row of the orbital; the main
// basis asks the calculation for its contribution list. noData is set only when the orbital has no
// occupation list.
std::vector<std::string> TfrAOContributions::TextLines(TMoUnit* unit, TCustomOrbital* mo, bool& noData) {
  noData = false;
  const int digits = seDigits_->value();
  const bool hideZeros = cbHideZeros_->isChecked();
  const int basisIndex = cbBasises_->currentIndex();
  TCustomOrbitalsSet* pure = nullptr;
  // With "Display as pure", LCAO-MO and the main basis, the orbital is replaced by its twin of the
  // same original number and spin in the pure set; without a twin the pure set is dropped and the
  // original orbital is listed.
  if (cbPure_->isChecked() && typeGroup_->checkedId() == 2 && basisIndex <= 0) {
    pure = PureSetOf(unit);
    if (pure && unit->MOsSet()) {
      const int spin = unit->MOsSet()->GetSpinProjection(mo);
      TCustomOrbital* twin = pure->GetOrbByOriginalNum(mo->OrbitalID, spin);
      if (twin) mo = twin;
      else pure = nullptr;
    }
  }
  if (!mo->HaveOccLst()) {
    noData = true;
    return {};
  }
  // Stored on the set so FillBasisList selects the same basis next time.
  if (unit->MOsSet()) unit->MOsSet()->ActiveBasisNum = basisIndex;

  if (basisIndex > 0) {
    // An index past the transformer list gives no lines.
    if (basisIndex - 1 >= static_cast<int>(BasisTransformers.size())) return {};
    TBasisTransformerSemiSimp* t = BasisTransformers[static_cast<size_t>(basisIndex - 1)];
    if (!t->IsBuilded()) {
      bool failed = false;
      // DontUpdate keeps SetDocument from acting while the progress display runs the event loop
      // during the build.
      DontUpdate = true;
      try {
        ShowProgress("Calculating... Please wait...", true);
        TProgressGuard guard;
        if (OnTransformerBuilding) OnTransformerBuilding();
        t->Build();
        // A cancel counts as failure, just like an exception or a transformer still unbuilt.
        failed = IsProgressCancelled() || !t->IsBuilded();
      } catch (const std::exception&) {
        failed = true;
      }
      DontUpdate = false;
      if (failed) {
        {
          const QSignalBlocker b(cbBasises_);
          cbBasises_->setCurrentIndex(0);
        }
        // The main basis again, listed at the next refresh; nothing for this one.
        if (unit->MOsSet()) unit->MOsSet()->ActiveBasisNum = 0;
        UpdateBasisControls();
        RepaintDiagram();
        return {};
      }
    }
    auto* simple = dynamic_cast<TBasisTransformerSimp*>(t);
    // Only simple transformers with a matrix and both orbital lists can be listed; any other gives
    // no lines.
    if (!simple || !t->Matrix() || !simple->SourceOrbs() || !simple->TargetOrbs()) return {};
    TCustomOrbitals* targets = simple->TargetOrbs();
    int pos = -1;
    // The orbital's row is its position among the target orbitals; it must also lie inside the
    // matrix.
    for (int i = 0; i < targets->Count(); ++i)
      if (targets->Get(i) == mo) pos = i;
    if (pos < 0 || pos >= t->Matrix()->Size()) return {};
    TCustomOrbitals* sources = simple->SourceOrbs();
    // Columns stop at the shorter of the source list and the matrix size.
    const int n = std::min(sources->Count(), t->Matrix()->Size());
    TRealPlusNameList items;
    long double occ = 0;
    for (int i = 0; i < n; ++i) {
      const double entry = t->Matrix()->GetItem(pos, i);
      const TCustomOrbital* src = sources->Get(i);
      const std::string name = compositionSourceItemName(i + 1, src ? src->GetTextIfHave() : std::string());
      items.Add(std::make_unique<TRealPlusNameItem>(name, std::string(), std::string(), entry));
      // Occupation is the sum of entry² times the source orbital's occupation: entries 0.8 and 0.6
      // with occupations 2 and 0 give 0.64 × 2 = 1.28. It is summed in long double.
      if (src) occ += static_cast<long double>(entry) * entry * src->OccupationNum;
    }
    eOcc_->setText(Q(compositionOccupationText(static_cast<double>(occ))));
    return compositionToolLines(items, digits, cbSort_->isChecked(), hideZeros, *filter_, true);
  }

  // LCAO-MO always uses grouping 0, whatever button is checked.
  const int grouping = typeGroup_->checkedId() == 2 ? 0 : Grouping();
  std::unique_ptr<TAOStructure> structure;
  // The AO structure is built from the pure set's atoms and AO ordering; if that throws, the list
  // is made without it.
  if (pure && pure->Atoms) {
    try {
      structure = std::make_unique<TAOStructure>(*pure->Atoms, pure->AOsOrdering);
    } catch (const Exception&) {
      structure.reset();
    }
  }
  std::unique_ptr<TRealPlusNameList> items;
  try {
    // Ownership of the structure passes to the call; a thrown Exception leaves the text empty.
    items = unit->GetRealPlusNameList(mo, ContributionType, grouping, 1, std::move(structure));
  } catch (const Exception&) {
    return {};
  }
  if (!items) return {};
  // The last flag is false only for grouping by fragments.
  return compositionToolLines(*items, digits, cbSort_->isChecked(), hideZeros, *filter_, grouping != 4);
}

void TfrAOContributions::ShowInfo(const QString& text) {
  lInfo_->setText(text);
  lInfo_->show();
}

// The occupation line is cleared on every refresh; TextLines sets it again for a transformed
// basis.
void TfrAOContributions::UpdateComposition() {
  eOcc_->clear();
  if (!FDocument) {
    // Without a document, nothing is done if the text and info label are already empty; otherwise
    // everything shown is cleared.
    if (memo_->toPlainText().isEmpty() && !lInfo_->isVisible()) return;
    memo_->clear();
    setCaption(QString::fromLatin1(kCaption));
    lInfo_->hide();
    ClearScene();
    panelWidget_->hide();
    btnCalc_->hide();
    return;
  }
  TCustomOrbital* mo = SelectedOrbital();
  TMoUnit* unit = SelectedMoUnit();
  // Hidden window, no orbital or no calculation: both pages show the selection prompt.
  if (!(isVisible() && mo && unit)) {
    setCaption(QString::fromLatin1(kCaption));
    panelWidget_->hide();
    memo_->setPlainText(QString::fromLatin1(kSelectOrbital));
    ShowInfo(QString::fromLatin1(kSelectOrbital));
    btnCalc_->hide();
    return;
  }
  // The caption carries the orbital's number, for example "MO composition - 12".
  setCaption(QString::fromLatin1(kCaption) + QStringLiteral(" - ") + QString::number(mo->OrbitalID));

  if (tabBar_->currentIndex() == 1) {
    TDocumentView& dv = *FDocument->Document3D().DocumentView;
    // All views are hidden first, then only the calculation's molecule and the matching surface
    // are made visible, so the scene shows just the selected orbital.
    dv.DensityViews->HideAll();
    dv.MoleculeViews->HideAll();
    if (TMolecule3D* mol = unit->Molecule3D())
      if (TMoleculeView* mv = dv.MoleculeViews->Mol3DtoMolView(mol)) mv->SetVisible(true);
    const bool noBasis = BasisEmpty(unit);
    double box[6];
    if (noBasis || !mo->HaveOccLst() || !PictureBox(unit, box)) {
      panelWidget_->hide();
      btnCalc_->hide();
      ShowInfo(QString::fromLatin1(noBasis ? kNoBasis : kNoData));
    } else {
      lInfo_->hide();
      auto job = TDensJob::CreateMoJob(FDocument->WorkMo.get(), unit, mo);
      // The lookup matches box, points per Å and the density job; null means no surface has been
      // calculated for them yet, and the Calculate button is offered.
      TDensityView* view =
          dv.DensityViews->GetWithParams(box[0], box[1], box[2], box[3], box[4], box[5], PointsPerAng(), job.get());
      if (view) {
        btnCalc_->hide();
        view->SetIsoValue(seIso_->value());
        view->SetVisible(true);
        panelWidget_->show();
        if (view != shownView_) {
          // Another orbital or grid: the view is fitted to it once; an isovalue, a repaint or
          // the same surface again leaves the user's zoom and turn alone.
          shownView_ = view;
          fitter_->Request();
        }
      } else {
        btnCalc_->show();
        panelWidget_->hide();
      }
    }
    // Reached on every 3D path, so the scene always reflects the visibility just set.
    ReloadScene();
    return;
  }

  bool noData = false;
  const std::vector<std::string> lines = TextLines(unit, mo, noData);
  // The no-data text replaces the list; no other content is kept.
  if (noData) {
    memo_->setPlainText(QString::fromLatin1(kNoData));
    return;
  }
  memo_->setPlainText(Q(compositionReportText(lines)));
}

// ---- surfaces -----------------------------------------------------------------------------

void TfrAOContributions::ShowError(const QString& text) {
  // LastError keeps the text of the last error shown.
  LastError = text;
  Dialogs().Error(this, QStringLiteral("Error"), text);
}

// Runs only under the same conditions the 3D page shows the Calculate button; a surface already in
// the cache skips straight to UpdateComposition.
void TfrAOContributions::btnCalculate3DClick() {
  TCustomOrbital* mo = SelectedOrbital();
  TMoUnit* unit = SelectedMoUnit();
  if (!FDocument || !isVisible() || !mo || !unit || !mo->HaveOccLst() || BasisEmpty(unit)) return;
  double box[6];
  if (!PictureBox(unit, box)) return;
  const int ppa = PointsPerAng();
  TDensityViews& cache = *FDocument->Document3D().DocumentView->DensityViews;
  TWorkMo* workMo = FDocument->WorkMo.get();
  auto isCached = [&](const TDensJob& probe) {
    return cache.GetWithParams(box[0], box[1], box[2], box[3], box[4], box[5], ppa, &probe) != nullptr;
  };
  auto job = TDensJob::CreateMoJob(workMo, unit, mo);
  if (!isCached(*job)) {
    // Neighbouring orbitals are added to the first density term's ParentMOs, so one sampling can
    // produce grids for several orbitals.
    TDensObj* term = job->DensObjs()->Get(0);
    const int64_t need = EstimateIsoSurfaceMB(box[0], box[1], box[2], box[3], box[4], box[5], ppa);
    // The AvailableMemoryMB hook, when set, replaces the system's free-memory figure.
    auto freeMB = [this] { return AvailableMemoryMB ? AvailableMemoryMB() : GetFreeMemoryMB(); };
    int64_t available = freeMB();
    // Cleaning the cache frees memory, so the figure is read again before planning.
    if (CleanIsoCacheFor(cache, need, available)) available = freeMB();
    const TCompositionMemoryPlan plan = compositionMemoryPlan(need, available);
    // The selected orbital's grid under the cache's own rule for a new grid (need < available).
    if (!IsoMemoryRuleAllows(TIsoMemoryRule::NewGrid, need, cache.GetMemoryMB(), available)) {
      ShowError(QString::fromUtf8(kOutOfMemory));
      return;
    }
    // The plan decides whether neighbours are added; compositionNeighbours picks positions around
    // r in the parent list, told which ones are already cached.
    if (plan.WithNeighbours) {
      TCustomOrbitals* list = unit->MOsSet() ? unit->MOsSet()->GetParentOrbs(mo) : nullptr;
      if (list) {
        int r = -1;
        for (int i = 0; i < list->Count(); ++i)
          if (list->Get(i) == mo) r = i;
        const auto cachedAt = [&](int k) { return isCached(*TDensJob::CreateMoJob(workMo, unit, list->Get(k))); };
        if (r >= 0)
          for (int k : compositionNeighbours(r, list->Count(), cachedAt)) term->ParentMOs->Add(list->Get(k));
      }
    }
    std::unique_ptr<TCubeDatas> grids;
    {
      ShowProgress("Calculating, please wait...", true);
      TProgressGuard guard;
      try {
        // Counts every sampling attempt, including those that fail.
        ++SamplingCount;
        grids = TCubeDatas::CreateForMosJob(*term, box[0], box[1], box[2], box[3], box[4], box[5], ppa, Sampling);
      } catch (const EOutOfMemory&) {
        grids.reset();
        HideProgress();
        ShowError(QString::fromUtf8(kOutOfMemory));
      } catch (const std::exception& e) {
        grids.reset();
        HideProgress();
        ShowError(QString::fromStdString(e.what()));
      }
      if (grids && IsProgressCancelled()) grids.reset();  // a cancel keeps nothing
      if (grids) {
        TDensityView* first = nullptr;
        try {
          // Each grid is taken out of `grids`, turned into an iso-surface view at the current
          // isovalue and handed to the cache; only the first view made is set visible.
          while (grids->Count() > 0) {
            auto view = MakeIsoSurfaceView(grids->Extract(0), seIso_->value(), 0.5, false);
            TDensityView* v = view.get();
            cache.Add(std::move(view));
            if (!first) first = v;
          }
        } catch (const EOutOfMemory&) {
          // The views made so far stay; the grids not yet handed over go with `grids`.
          HideProgress();
          ShowError(QString::fromUtf8(kOutOfMemory));
        }
        if (first) first->SetVisible(true);
      }
    }
  }
  // Shows the new surface through the normal lookup, or the unchanged page when nothing was added.
  UpdateComposition();
}

// ---- layout ---------------------------------------------------------------------------------

int TfrAOContributions::TextWidth() const {
  // Room for 23 + digits letters 'w' plus the text area's offset and 32 pixels: with 2 digits, 25
  // letters.
  const QString ws(23 + seDigits_->value(), QLatin1Char('w'));
  return memo_->fontMetrics().horizontalAdvance(ws) + memo_->x() + 32;
}

// Does nothing while rolled up. ResizingSelf stops resizeEvent from taking the sizes set here for
// the user's own.
void TfrAOContributions::UpdateLayout() {
  if (IsRolledUp()) return;
  ResizingSelf = true;
  const QRect work = screen() ? screen()->availableGeometry() : QRect();
  // One geometry change per layout: the platform reports sizes back asynchronously, and an
  // older report must not land after a newer request.
  QPoint p = pos();
  int w = width(), h = height();
  // The 3D page uses its remembered size and is pulled back into the work area: right edge 1919,
  // width 600 and x 1500 give x = max(left, 1919 - 600 - 20) = 1299.
  if (tabBar_->currentIndex() == 1) {
    setMinimumSize(0, 0);
    w = Width3D;
    h = Height3D;
    // A window that would leave the work area ends 20 pixels inside it.
    if (!work.isNull()) {
      if (p.x() + w > work.right()) p.setX(std::max(work.left(), work.right() - w - 20));
      if (p.y() + h > work.bottom()) p.setY(std::max(work.top(), work.bottom() - h - 20));
    }
  } else {
    const int textWidth = TextWidth();
    // With options, the minimum width is the text column plus the options panel, and the window
    // only grows, never shrinks, to it.
    if (FullStyleOptions) {
      const int panelWidth = groupBox_->sizeHint().width() + 4;
      pOptions_->setFixedWidth(panelWidth);
      btnShowOptions_->setText(QStringLiteral("Options <<"));
      pOptions_->show();
      setMinimumSize(textWidth + panelWidth, 0);
      w = std::max(w, textWidth + panelWidth);
      // A window pushed past the work area is placed against the main window's right edge instead.
      if (!work.isNull() && p.x() + w > work.right() && MainWindow)
        p.setX(MainWindow->x() + MainWindow->width() - w - 20);
    } else {
      pOptions_->hide();
      btnShowOptions_->setText(QStringLiteral("Options >>"));
      setMinimumSize(textWidth, 0);
      w = textWidth;
    }
    if (FullStyle) {
      btnMoreLess_->setText(QStringLiteral("Filter <<"));
      // RootHeight is the height with the filter shown; without it the frame's height is taken
      // off, never below 1.
      h = RootHeight;
      frame_->show();
    } else {
      btnMoreLess_->setText(QStringLiteral("Filter >>"));
      h = std::max(1, RootHeight - frameHeight_);
      frame_->hide();
    }
  }
  setGeometry(QRect(p, QSize(w, h)));
  ResizingSelf = false;
  update();
}

// Records sizes the user gives: the 3D page keeps width and height; the text page keeps RootHeight
// as the height with the filter, so 300 pixels with the filter hidden store 300 + frameHeight_.
void TfrAOContributions::resizeEvent(QResizeEvent* event) {
  TfrTToolWnd::resizeEvent(event);
  if (IsRolledUp() || ResizingSelf || !tabBar_) return;
  if (tabBar_->currentIndex() == 1) {
    Width3D = width();
    Height3D = height();
  } else {
    RootHeight = FullStyle ? height() : height() + frameHeight_;
  }
}

void TfrAOContributions::TabBarTabSelected(int index) {
  pages_->setCurrentIndex(index);
  // Only the page shown sets the window's minimum size.
  for (int i = 0; i < pages_->count(); ++i)
    pages_->widget(i)->setSizePolicy(i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                     i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  UpdateLayout();
  UpdateComposition();
}

void TfrAOContributions::btnMoreLessClick() {
  // Toggles only the filter frame.
  FullStyle = !FullStyle;
  UpdateLayout();
}

void TfrAOContributions::btnShowOptionsClick() {
  // Opening the options also opens the filter; closing them leaves the filter as it is.
  FullStyleOptions = !FullStyleOptions;
  if (FullStyleOptions) FullStyle = true;
  UpdateLayout();
}

void TfrAOContributions::RollUpClick() {
  // After rolling down, the filter frame's visibility follows FullStyle again.
  frame_->setVisible(FullStyle);
  UpdateLayout();
}

// ---- commands -------------------------------------------------------------------------------

void TfrAOContributions::btnInfoClick() {
  TMoUnit* unit = SelectedMoUnit();
  if (!FDocument || !unit) return;
  // The ConfigureFragmentation hook, when set, replaces the modal fragmentation dialog; the list
  // is rebuilt afterwards in both cases.
  if (ConfigureFragmentation) {
    ConfigureFragmentation(FDocument, unit, MainWindow);
  } else {
    TfrConfContr dialog(nullptr, MainWindow);
    dialog.Show(FDocument, unit);
  }
  UpdateComposition();
}

void TfrAOContributions::Button1Click() {
  if (!FDocument) return;
  TfrOptions3D dialog(this);
  // The callback applies the edited options to the document's 3D views and reloads the scene.
  dialog.ShowMod(&FDocument->Scene3DOptions(), &Scene(), [this] {
    FDocument->Document3D().DocumentView->UpdateFromOptScene3D();
    ReloadScene();
  });
}

QString TfrAOContributions::ExportFileName(const QString& chosen) {
  // The name ResolveSaveTarget makes from the chosen one and the bitmap filters; used both to
  // write and to report.
  return ResolveSaveTarget(chosen, BitmapPictureRows(), 1).FileName;
}

bool TfrAOContributions::ExportImageTo(const QString& fileName) {
  const QString name = ExportFileName(fileName);
  // Without a GL panel nothing can be written; the panel's own error text goes to exportError_.
  if (!glPanel_) return false;
  // A picture taken before the panel painted shows the new surface fitted too.
  fitter_->FitPanelIfPending();
  return glPanel_->SaveToFile(name, &exportError_);
}

void TfrAOContributions::ActExportImageExecute() {
  FileDialogRequest request;
  request.Caption = QStringLiteral("Export");
  request.FileName = QString();
  request.Filters = BitmapPictureRows();
  request.OverwritePrompt = true;
  request.MustExist = false;
  const FileDialogResult result = AskSaveTarget(this, request);
  if (!result.Accepted || result.Files.isEmpty()) return;
  exportError_.clear();
  // The message names the file actually tried and adds the panel's error text when there is one.
  if (!ExportImageTo(result.Files.first()))
    ShowError(QStringLiteral("Cannot write \"%1\".").arg(ExportFileName(result.Files.first())) +
              (exportError_.isEmpty() ? QString() : QStringLiteral("\n") + exportError_));
}

void TfrAOContributions::ActCopytoClipboardExecute() {
  if (!glPanel_) return;
  // A surface requested but not yet painted is fitted first, so the copy shows it fitted.
  fitter_->FitPanelIfPending();
  glPanel_->SaveToClipBoard();
}

void TfrAOContributions::ActZoomInExecute() {
  // Each press zooms by 1.02.
  Scene().Zoom(1.02);
  if (glPanel_) glPanel_->update();
}

void TfrAOContributions::ActZoomOutExecute() {
  // Undoes one Zoom In press, computed in double precision.
  Scene().Zoom(1 / 1.02);
  if (glPanel_) glPanel_->update();
}

bool TfrAOContributions::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panelWidget_ && event->type() == QEvent::Wheel) {
    auto* e = static_cast<QWheelEvent*>(event);
    // Vertical wheel movement is used, horizontal only when there is none; just the sign matters.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (delta != 0) {
      Scene().Zoom(delta > 0 ? 1.02 : kWheelBack);
      if (glPanel_) glPanel_->update();
    }
    // Every wheel event over the panel is consumed, even one with no movement.
    e->accept();
    return true;  // the panel does not zoom a second time
  }
  return TfrTToolWnd::eventFilter(watched, event);
}

}  // namespace zt
