/*
 * Builds the spectrum window's NTO page: the active excited state's NTO pairs on the left, a
 * splitter with the hole and particle 3D panels in the centre, and isovalue, grid and view options
 * on the right. UpdateNTOs estimates NTOs when needed and fills the list. Update3D then finds the
 * selected pair's surfaces in the document's density-view cache and loads them, with the molecule,
 * into the two scenes; Calculate3D samples missing surfaces and calls Update3D again. The page
 * listens to that cache and empties its scenes when the cache, a molecule view or the document
 * goes, because the scenes hold those objects. A shared fitter brings new surfaces into view, and
 * Synchronize makes the particle follow the hole's rotation and zoom.
 */
#include "app/spectrumwindow/ntopage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/bridge/dialogservice.h"
#include "app/chart/chartexport.h"
#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"
#include "app/scene3d/options3ddialog.h"
#include "app/scene3d/scenefit.h"
#include "app/scene3d/scenelist.h"
#include "app/spectrumwindow/ntorules.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "app/toolwnd/elidedlabel.h"
#include "basis/basis.h"
#include "core/progress.h"
#include "density3d/document3d.h"
#include "density3d/sceneoptions.h"
#include "document/document.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/ntos.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {

// Read by MakePanelBox, so SetUseGLPanel affects only pages built afterwards.
bool gUseGLPanel = true;

// A wheel turn over a panel that does not have the focus zooms by this factor.
constexpr double kWheelFactor = 1.3;

// A null basis and an empty one both count as empty.
bool BasisEmpty(TMoUnit* unit) { return !unit->Basis() || unit->Basis()->IsEmpty(); }

}  // namespace

// ---- isovalue field -----------------------------------------------------------------------------

TNtoIsoValueSpinBox::TNtoIsoValueSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
  // The C locale keeps the decimal separator independent of the system locale.
  setLocale(QLocale::c());
  setDecimals(5);
  setRange(1e-05, 1e7);
  setSingleStep(0.01);
  setValue(0.02);
}

void TNtoIsoValueSpinBox::stepBy(int steps) {
  // Each step goes through NtoIsoValueStep one unit at a time: steps = -3 applies the downward
  // rule three times, instead of subtracting 3 × singleStep.
  const int n = std::abs(steps);
  for (int i = 0; i < n; ++i) setValue(NtoIsoValueStep(value(), steps > 0 ? 1 : -1));
}

// ---- creation -------------------------------------------------------------------------------

void TNtoPage::SetUseGLPanel(bool use) { gUseGLPanel = use; }

// Builds one panel box: an elided caption and a toolbar above the 3D panel, whose actions call the
// page's zoom, export and copy with this panel's index. Index 0 is the hole panel and 1 the
// particle panel, and the widget and scene go into the members for that index.
QWidget* TNtoPage::MakePanelBox(const QString& caption, int index, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(1);
  auto* top = new QHBoxLayout;
  // The caption gives way to the toolbar beside it on a narrow panel (whole words and "…").
  top->addWidget(new TElidedLabel(caption, box));
  top->addStretch(1);
  auto* bar = new QToolBar(box);
  bar->setIconSize(QSize(16, 16));
  QAction* zin = bar->addAction(QStringLiteral("Zoom In"));
  QAction* zout = bar->addAction(QStringLiteral("Zoom Out"));
  QAction* exp = bar->addAction(QStringLiteral("Export..."));
  QAction* copy = bar->addAction(QStringLiteral("Copy to clipboard"));
  // Toolbar zoom passes factor 1; the wheel passes kWheelFactor.
  connect(zin, &QAction::triggered, this, [this, index] { ZoomPanel(index, 1, true); });
  connect(zout, &QAction::triggered, this, [this, index] { ZoomPanel(index, 1, false); });
  connect(exp, &QAction::triggered, this, [this, index] { ExportPanel(index); });
  connect(copy, &QAction::triggered, this, [this, index] { CopyPanel(index); });
  top->addWidget(bar);
  l->addLayout(top);
  QWidget* panel = nullptr;
  // The offscreen platform has no OpenGL: an OpenGL widget there breaks the window's painting.
  if (gUseGLPanel && QGuiApplication::platformName() != QLatin1String("offscreen")) {
    // HoleScene and ParticleScene then take the scene from this panel's GLScene().
    auto* gl = new TGLPanel1(box);
    (index == 0 ? glPanel1_ : glPanel2_) = gl;
    panel = gl;
  } else {
    panel = new QWidget(box);
    // Opaque, as an OpenGL panel is (it clears to the scene's background): a redraw of the
    // scene then repaints the panel alone, not the window, tabs, splitter and boxes beneath it.
    panel->setBackgroundRole(QPalette::Base);
    panel->setAutoFillBackground(true);
    (index == 0 ? bare1_ : bare2_) = panel;
    // Without OpenGL the page holds the scene itself, and a scene refresh repaints the plain
    // widget.
    auto scene = std::make_unique<TGLScene>();
    scene->OnRefresh = [panel] { panel->update(); };
    (index == 0 ? ownScene1_ : ownScene2_) = std::move(scene);
  }
  panel->setCursor(Qt::PointingHandCursor);
  panel->setMouseTracking(true);
  // The page filters this panel's events for wheel zoom, rotation sync and the context menu.
  panel->installEventFilter(this);
  l->addWidget(panel, 1);
  return box;
}

TNtoPage::TNtoPage(TfrToolSpectr& window, QWidget* parent) : QWidget(parent), window_(window) {
  // Left: the pair list.
  pList_ = new QWidget(this);
  auto* ll = new QVBoxLayout(pList_);
  ll->setContentsMargins(2, 2, 2, 2);
  ll->addWidget(new QLabel(QStringLiteral("Select NTO pair:"), pList_));
  list_ = new QListWidget(pList_);
  list_->setToolTip(QStringLiteral("NTO pairs"));
  ll->addWidget(list_, 1);
  // A click re-reads the NTOs. A row change reloads the surfaces, unless UpdateNTOs or
  // GridSizeChanged is changing the controls itself.
  connect(list_, &QListWidget::itemClicked, this, [this] { UpdateNTOs(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { window_.AnalyzeNTOContributions(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] {
    if (!updating_) Update3D();
  });

  // Centre: the two panels.
  p3D_ = new QWidget(this);
  auto* cl = new QHBoxLayout(p3D_);
  cl->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, p3D_);
  splitter_->setChildrenCollapsible(false);
  pGL1_ = MakePanelBox(QStringLiteral("From NTO (\"hole\"):"), 0, splitter_);
  pGL2_ = MakePanelBox(QStringLiteral("To NTO (\"particle\"):"), 1, splitter_);
  splitter_->addWidget(pGL1_);
  splitter_->addWidget(pGL2_);
  cl->addWidget(splitter_);
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { SplitterMoved(); });
  // Both scenes start with 3D text on, to match the checked box built below.
  for (TGLScene* s : {&HoleScene(), &ParticleScene()}) s->FShow3DText = true;
  // A separate scene used only by FitPanels to fit both panels' objects together.
  fitScene_ = std::make_unique<TGLScene>();
  fitter_ = std::make_unique<TSceneFitter>(nullptr, [this]() -> TGLScene& { return *fitScene_; });
  // New surfaces are fitted at the first paint of either panel, when both sizes are known.
  for (int i = 0; i < 2; ++i)
    if (TGLPanel1* gl = i == 0 ? glPanel1_ : glPanel2_) {
      // Chains any OnPaint set earlier, then fits; i tells FitPanels which panel is painting, so
      // only the other one is updated.
      auto previous = gl->OnPaint;
      gl->OnPaint = [this, previous, i] {
        if (previous) previous();
        FitPanels(i);
      };
    }

  // Right: the options.
  pOptions_ = new QWidget(this);
  // Opaque too, so that a changed field (the isovalue on every step) repaints only the options
  // column, not the whole window beneath it.
  pOptions_->setBackgroundRole(QPalette::Base);
  pOptions_->setAutoFillBackground(true);
  auto* ol = new QVBoxLayout(pOptions_);
  ol->setContentsMargins(2, 2, 2, 2);
  ol->addWidget(new QLabel(QStringLiteral("Isovalue:"), pOptions_));
  seIso_ = new TNtoIsoValueSpinBox(pOptions_);
  seIso_->setToolTip(QStringLiteral("Isovalue of the surfaces (the arrows step by a tenth of the leading digit)"));
  ol->addWidget(seIso_);
  connect(seIso_, &QDoubleSpinBox::valueChanged, this, [this] { IsoValueChanged(); });
  cbText_ = new QCheckBox(QStringLiteral("Show 3D-text"), pOptions_);
  cbText_->setChecked(true);
  ol->addWidget(cbText_);
  connect(cbText_, &QCheckBox::toggled, this, [this] { ShowTextChanged(); });
  auto* grid = new QGroupBox(QStringLiteral("Grid"), pOptions_);
  auto* gl = new QVBoxLayout(grid);
  gl->setContentsMargins(2, 2, 2, 2);
  cbGrid_ = new QComboBox(grid);
  cbGrid_->addItems({QStringLiteral("Preview"), QStringLiteral("Coarse"), QStringLiteral("Medium"),
                     QStringLiteral("Fine"), QStringLiteral("Custom")});
  // The default grid entry; the step controls stay disabled unless the custom entry is chosen.
  cbGrid_->setCurrentIndex(1);
  gl->addWidget(cbGrid_);
  lStep_ = new QLabel(QStringLiteral("Step:"), grid);
  lStep_->setToolTip(QStringLiteral("Grid points per Angstrom"));
  gl->addWidget(lStep_);
  seStep_ = new QSpinBox(grid);
  seStep_->setRange(1, 30);
  seStep_->setValue(3);
  gl->addWidget(seStep_);
  lStep_->setEnabled(false);
  seStep_->setEnabled(false);
  connect(cbGrid_, &QComboBox::currentIndexChanged, this, [this] { GridSizeChanged(); });
  // A step change reloads the surfaces, except while GridSizeChanged sets the step itself.
  connect(seStep_, &QSpinBox::valueChanged, this, [this] {
    if (!updating_) Update3D();
  });
  ol->addWidget(grid);
  auto* options = new QPushButton(QStringLiteral("Options..."), pOptions_);
  ol->addWidget(options);
  connect(options, &QPushButton::clicked, this, [this] { ShowOptions(); });
  cbSync_ = new QCheckBox(QStringLiteral("Synchronize"), pOptions_);
  cbSync_->setChecked(true);
  ol->addWidget(cbSync_);
  connect(cbSync_, &QCheckBox::toggled, this, [this] { SynchronizeChanged(); });
  ol->addStretch(1);

  btnCalcNTOs_ = new QPushButton(QStringLiteral("Estimate NTOs"), this);
  btnCalc3D_ = new QPushButton(QStringLiteral("Calculate 3D-surface"), this);
  // Shown only when the selected pair's surfaces are missing from the cache.
  btnCalc3D_->hide();
  connect(btnCalcNTOs_, &QPushButton::clicked, this, [this] { EstimateNTOs(); });
  connect(btnCalc3D_, &QPushButton::clicked, this, [this] { Calculate3D(); });
  status_ = new QLabel(this);
  status_->setFrameShape(QFrame::StyledPanel);
  status_->hide();

  panelMenu_ = new QMenu(this);
  connect(panelMenu_->addAction(QStringLiteral("3D options")), &QAction::triggered, this, [this] { ShowOptions(); });
  // The axes action is the menu's second action, and Update3DOptions finds it by that position.
  QAction* axes = panelMenu_->addAction(QStringLiteral("Show axes"));
  axes->setCheckable(true);
  connect(axes, &QAction::triggered, this, [this] { ToggleAxes(); });

  // The list and panels stay hidden until UpdateNTOs finds pairs.
  pList_->hide();
  p3D_->hide();
  LayoutPage();
}

TNtoPage::~TNtoPage() {
  // The panels outlive this part of the page: their paint no longer reaches it.
  for (TGLPanel1* gl : {glPanel1_, glPanel2_})
    if (gl) gl->OnPaint = nullptr;
  // Unregisters from the cache and empties the scene lists while the page's members still exist.
  Listen(nullptr);
  NTOFrom.Clear();
  NTOTo.Clear();
}

// ---- parts ----------------------------------------------------------------------------------

TGLScene& TNtoPage::HoleScene() const { return glPanel1_ ? *glPanel1_->GLScene() : *ownScene1_; }
TGLScene& TNtoPage::ParticleScene() const { return glPanel2_ ? *glPanel2_->GLScene() : *ownScene2_; }

QWidget* TNtoPage::PanelWidget(int panel) const {
  // Whichever widget MakePanelBox created for the panel: the OpenGL one or the plain one.
  if (panel == 0) return glPanel1_ ? static_cast<QWidget*>(glPanel1_) : bare1_;
  return glPanel2_ ? static_cast<QWidget*>(glPanel2_) : bare2_;
}

TDocument* TNtoPage::Doc() const { return window_.Document; }
TMoUnit* TNtoPage::Unit() const { return window_.ActiveMoUnitOfWindow(); }

// Null without a document.
TDensityViews* TNtoPage::Cache() const {
  TDocument* d = Doc();
  return d ? d->Document3D().DocumentView->DensityViews.get() : nullptr;
}

// The page counts as active only when the window's advanced page is current and its lower tab is
// at index 1.
bool TNtoPage::PageActive() const {
  return window_.IsAdvancedPageActive() && window_.LowerTabs()->currentIndex() == 1;
}

// The resolution used both to look up and to sample surfaces, so a grid change finds or needs
// different surfaces.
int TNtoPage::PointsPerAng() const { return NtoGridResolution(cbGrid_->currentIndex(), seStep_->value()); }

// Moves the registration to cache, a no-op for the same cache. The owning document is remembered
// so that DocumentGoing can tell whether it concerns this page.
void TNtoPage::Listen(TDensityViews* cache) {
  if (cache == cache_) return;
  if (cache_) cache_->RemoveListener(this);
  cache_ = cache;
  cacheDoc_ = cache ? Doc() : nullptr;
  if (cache_) cache_->AddListener(this);
}

void TNtoPage::DensityViewsDestroyed(TDensityViews& cache) {
  // A destroyed cache other than the one being listened to is ignored.
  if (&cache != cache_) return;
  cache_->RemoveListener(this);
  cache_ = nullptr;
  cacheDoc_ = nullptr;
}

void TNtoPage::DocumentGoing(TDocument& document) {
  // Only the document whose cache this page listens to clears the page.
  if (cacheDoc_ != &document) return;
  ClearScenes();
  Listen(nullptr);
  // The next document's surfaces start from a plain fit.
  ForgetShownSurfaces();
  fitter_->Forget();
}

void TNtoPage::ForgetShownSurfaces() {
  shownHole_ = nullptr;
  shownParticle_ = nullptr;
}

bool TNtoPage::FitPending() const { return fitter_->Pending(); }

void TNtoPage::FitPanelsIfPending() { FitPanels(-1); }

// painting is the index of the panel being painted, or -1 outside a paint; nothing happens unless
// a fit was requested.
void TNtoPage::FitPanels(int painting) {
  if (!fitter_->Pending()) return;
  // The narrower of the two pictures: the view angle is the vertical one, so the angle that
  // shows everything there shows everything in the other picture too.
  int width = 0, height = 0;
  for (int i = 0; i < 2; ++i) {
    int w = 0, h = 0;
    // OpenGL panels are measured in device pixels; bare scenes use the sizes set on them.
    if (TGLPanel1* gl = i == 0 ? glPanel1_ : glPanel2_) {
      const qreal dpr = gl->devicePixelRatioF();
      w = int(gl->width() * dpr + 0.5);
      h = int(gl->height() * dpr + 0.5);
    } else {
      const TGLScene& s = i == 0 ? HoleScene() : ParticleScene();
      w = s.Width();
      h = s.Height();
    }
    if (w <= 0 || h <= 0) continue;
    // Keeps the size with the smaller width-to-height ratio: 400 × 300 (1.33) wins over 600 × 300
    // (2.0).
    if (width == 0 || double(w) / h < double(width) / height) {
      width = w;
      height = h;
    }
  }
  // When no panel has a size yet, the fit uses 1 × 1.
  if (width == 0) width = height = 1;
  TGLScene& hole = HoleScene();
  TGLScene& particle = ParticleScene();
  // The zooms are read before the fit, so the particle's zoom relative to the hole can be kept
  // afterwards.
  const double holeZoom = hole.ZoomFactor(), particleZoom = particle.ZoomFactor();
  // Both panels' contents in one scene, seen with the hole's camera; the fitter keeps the zoom
  // the hole was given since the last fit.
  TGLScene& joint = *fitScene_;
  joint.Camera = hole.Camera;
  // The joint scene is emptied before and after the fit, so it holds the panels' objects only
  // while fitting.
  joint.Objects().Clear();
  for (TGLScene* s : {&hole, &particle})
    for (TGLObject* obj : s->Objects().Items()) joint.AddObject(obj);
  TGLVector centre;
  const bool any = SceneContentsCentre(joint, centre);
  fitter_->FitIfPending(width, height);
  joint.Objects().Clear();
  // When the scenes have no contents, the panels keep their cameras and zoom.
  if (!any) return;
  for (TGLScene* s : {&hole, &particle}) {
    s->Camera.FPointofOrgin = joint.Camera.FPointofOrgin;
    s->Camera.FPointofRotation = joint.Camera.FPointofRotation;
  }
  // Example without Synchronize: hole 1.5, particle 3 and a fitted 2 give the particle 2 × 3 / 1.5
  // = 4.
  const double fitted = joint.ZoomFactor();
  hole.SetZoomFactor(fitted);
  // The particle keeps its zoom relative to the hole's (the same under "Synchronize").
  particle.SetZoomFactor(cbSync_->isChecked() ? fitted : fitted * particleZoom / holeZoom);
  // The panel being painted draws the new view now; the other one is painted again.
  for (int i = 0; i < 2; ++i)
    if (TGLPanel1* gl = i == 0 ? glPanel1_ : glPanel2_)
      if (i != painting) gl->update();
}

// Both scene lists and both scenes' objects are emptied, then the panels repaint.
void TNtoPage::ClearScenes() {
  NTOFrom.Clear();
  NTOTo.Clear();
  HoleScene().Objects().Clear();
  ParticleScene().Objects().Clear();
  RefreshScenes();
}

void TNtoPage::RefreshScenes() {
  HoleScene().Refresh();
  ParticleScene().Refresh();
  if (glPanel1_) glPanel1_->update();
  if (glPanel2_) glPanel2_->update();
}

void TNtoPage::DensityViewsFreeing(TDensityViews&) {
  // The scenes reference the surfaces' objects: both go before the views do.
  ClearScenes();
  ForgetShownSurfaces();
}

// The scenes hold the molecule view that Update3D added, so they are emptied before it is freed.
void TNtoPage::MoleculeViewFreeing(TMoleculeView&) {
  ClearScenes();
  ForgetShownSurfaces();
}

void TNtoPage::ShowStatus(const QString& text) {
  status_->setText(text);
  status_->show();
  // The status row takes height from the page, so the layout is recomputed.
  LayoutPage();
}

void TNtoPage::HideStatus() {
  status_->clear();
  status_->hide();
  LayoutPage();
}

void TNtoPage::ShowCalculateButton(bool show) {
  btnCalc3D_->setVisible(show);
  // Raised above the panel widgets that share its area.
  if (show) btnCalc3D_->raise();
}

// ---- the pairs ------------------------------------------------------------------------------

TNTOPair* TNtoPage::GetActiveNTOPair() const {
  // The current list row is taken directly as an index into NTOPairs. Null without a state,
  // without a selection, or when the row is past the pairs.
  TExcitedState* state = window_.GetActiveExcitedState();
  const int row = list_->currentRow();
  if (!state || row < 0) return nullptr;
  TNTOs* ntos = state->WaveFunction->NTOs();
  if (!ntos || row >= ntos->NTOPairs->Count()) return nullptr;
  return ntos->NTOPairs->Get(row);
}

void TNtoPage::UpdateNTOs() {
  // Does nothing unless this page is the shown tab.
  if (!PageActive()) return;
  HideStatus();
  const int previous = list_->currentRow();
  TExcitedState* state = window_.GetActiveExcitedState();
  TCalculatedSpectr* spectrum = window_.GetActiveCalculatedSpectr();
  TMoUnit* unit = Unit();
  std::string error;
  // The automatic estimate runs only when unit and spectrum exist and TriedToCalcNTOs is not yet
  // set for the state.
  if (state && !state->WaveFunction->NTOs()) {
    p3D_->hide();
    ShowCalculateButton(true);
    if (unit && spectrum && !state->WaveFunction->TriedToCalcNTOs) {
      // DontUpdate stays set for the whole estimate and is cleared once the progress guard has
      // ended.
      window_.DontUpdate = true;
      ShowProgress(kProgressDefaultText, false);
      {
        TProgressGuard guard;
        // The state's 1-based number is its index in the spectrum plus one; error receives the
        // failure message, if any.
        NtoEnsureNTOs(*unit, *spectrum, *state, spectrum->ExcitedStates()->IndexOf(state) + 1, &error);
      }
      window_.DontUpdate = false;
    }
  }
  TNTOs* ntos = state ? state->WaveFunction->NTOs() : nullptr;
  // updating_ stops currentRowChanged from calling Update3D while the list is refilled; Update3D
  // runs once at the end.
  updating_ = true;
  if (ntos && ntos->NTOPairs->Count() > 0) {
    if (unit && unit->MOsSet()) {
      // A non-empty warning about the largest de-excitation amplitude is shown in the status row.
      const std::string warning = NtoDeexcitationWarning(state->WaveFunction->GetMaxDeexcitationAmplitude(*unit->MOsSet()));
      if (!warning.empty()) ShowStatus(QString::fromStdString(warning));
    }
    pList_->show();
    btnCalcNTOs_->hide();
    QStringList lines;
    for (int i : NtoListedPairs(*ntos->NTOPairs)) {
      const TNTOPair* p = ntos->NTOPairs->Get(i);
      lines << QString::fromStdString(NtoPairLine(p->Amplitude, p->Text));
    }
    // A click on a pair refreshes the page while the pressed line is still under the mouse: the
    // same lines stay the same items, or the second click of a double click would find none.
    bool same = list_->count() == lines.size();
    for (int i = 0; same && i < lines.size(); ++i) same = list_->item(i)->text() == lines[i];
    if (!same) {
      list_->clear();
      list_->addItems(lines);
    }
    // The previous row is kept if it still exists; otherwise the first row, or none for an empty
    // list.
    list_->setCurrentRow(previous >= 0 && previous < list_->count() ? previous : (list_->count() > 0 ? 0 : -1));
    FitListWidth();
  } else {
    pList_->hide();
    p3D_->hide();
    list_->clear();
    ShowCalculateButton(false);
    btnCalcNTOs_->show();
    // Without a state of a calculation (the document closed, or none chosen) it has nothing to
    // work on.
    btnCalcNTOs_->setEnabled(state && spectrum && unit);
    // A computation that failed just now says why (it is not tried again).
    if (!error.empty()) ShowStatus(QString::fromStdString(error));
  }
  updating_ = false;
  LayoutPage();
  // Reloads the surfaces for whichever row is now current.
  Update3D();
}

void TNtoPage::EstimateNTOs() {
  TExcitedState* state = window_.GetActiveExcitedState();
  TCalculatedSpectr* spectrum = window_.GetActiveCalculatedSpectr();
  TMoUnit* unit = Unit();
  if (!state || !spectrum || !unit) return;
  window_.DontUpdate = true;
  ShowProgress(kProgressDefaultText, true);
  std::string error;
  {
    TProgressGuard guard;
    ProcessAppMessages();
    NtoEnsureNTOs(*unit, *spectrum, *state, spectrum->ExcitedStates()->IndexOf(state) + 1, &error);
  }
  window_.DontUpdate = false;
  // UpdateNTOs hides the status first, so the error is shown after it.
  UpdateNTOs();
  if (!error.empty()) ShowStatus(QString::fromStdString(error));
}

// ---- surfaces -------------------------------------------------------------------------------

void TNtoPage::Update3D() {
  // Loading the molecule moves the scenes to its centre of mass; a fitted view keeps its own.
  const TGLVector holeOrigin = HoleScene().Camera.FPointofOrgin;
  const TGLVector particleOrigin = ParticleScene().Camera.FPointofOrgin;
  // The scenes are emptied first, so each early return below leaves the panels blank.
  ClearScenes();
  TNTOPair* pair = GetActiveNTOPair();
  TDocument* doc = Doc();
  TMoUnit* unit = Unit();
  if (!pair || !doc || !unit) return;
  TDensityViews* cache = Cache();
  // Listening starts before the lookup, so a freed cache empties the scenes that are about to hold
  // its objects.
  Listen(cache);
  TDocumentView& dv = *doc->Document3D().DocumentView;
  double box[6];
  TNtoPairSurfaces found;
  // Without a picture box nothing is looked up, and the pair counts as missing.
  if (NtoPictureBox(*unit, dv.OptScene3D->OptScene3DSurface->MapSizeExpansion, box))
    found = NtoFindPairSurfaces(*cache, doc->WorkMo.get(), unit, *pair, box, PointsPerAng());
  // If either surface is missing, the panels are hidden and Calculate 3D-surface is offered.
  if (!found.Hole || !found.Particle) {
    p3D_->hide();
    ShowCalculateButton(true);
    LayoutPage();
    return;
  }
  p3D_->show();
  ShowCalculateButton(false);
  // Cached surfaces take the page's current isovalue.
  found.Hole->SetIsoValue(seIso_->value());
  found.Particle->SetIsoValue(seIso_->value());
  // The molecule view, when there is one, goes into both lists before the surfaces.
  if (TMolecule3D* mol = unit->Molecule3D())
    if (TMoleculeView* mv = dv.MoleculeViews->Mol3DtoMolView(mol)) {
      NTOFrom.AddObj(mv);
      NTOTo.AddObj(mv);
    }
  NTOFrom.AddObj(found.Hole);
  NTOTo.AddObj(found.Particle);
  TGLSceneList l1(HoleScene()), l2(ParticleScene());
  NTOFrom.DoLoadToScene(l1);
  NTOTo.DoLoadToScene(l2);
  if (found.Hole != shownHole_ || found.Particle != shownParticle_) {
    // New surfaces (another pair, state or grid): brought into view once; an isovalue, a
    // repaint or the same pair again leaves the user's view alone.
    shownHole_ = found.Hole;
    shownParticle_ = found.Particle;
    fitter_->Request();
  } else if (fitter_->Fitted()) {
    HoleScene().Camera.FPointofOrgin = holeOrigin;
    ParticleScene().Camera.FPointofOrgin = particleOrigin;
  }
  LayoutPage();
  // Bare scenes are not painted: they are fitted now, at the sizes they were given.
  if (!glPanel1_ && !glPanel2_) FitPanels(-1);
  RefreshScenes();
}

void TNtoPage::Calculate3D() {
  TNTOPair* pair = GetActiveNTOPair();
  TDocument* doc = Doc();
  TMoUnit* unit = Unit();
  if (!pair || !doc || !unit) return;
  // The results are reset before any early return.
  LastOutOfMemory = false;
  LastGridsStarted = 0;
  ClearScenes();
  // Without a basis the status says so, nothing is sampled and the scenes stay empty.
  if (BasisEmpty(unit)) {
    ShowStatus(QString::fromLatin1(kNtoNoBasis));
    return;
  }
  TDensityViews* cache = Cache();
  Listen(cache);
  TNtoSurfaceRequest r;
  // Without a picture box it returns with the scenes empty and no message.
  if (!NtoPictureBox(*unit, doc->Document3D().DocumentView->OptScene3D->OptScene3DSurface->MapSizeExpansion, r.Box)) return;
  r.PointsPerAng = PointsPerAng();
  r.IsoValue = seIso_->value();
  r.MemoryRule = TIsoMemoryRule::NewGrid;
  r.AvailableMemoryMB = AvailableMemoryMB;
  r.Sampling = Sampling;
  TNtoPairSurfaces got;
  QString failure;
  window_.DontUpdate = true;
  ShowProgress(kProgressDefaultText, true);
  {
    TProgressGuard guard;
    try {
      // An exception's message is kept and shown after the progress guard has ended.
      got = NtoObtainPairSurfaces(*cache, doc->WorkMo.get(), unit, *pair, r);
    } catch (const std::exception& e) {
      failure = QString::fromStdString(e.what());
    }
  }
  window_.DontUpdate = false;
  LastGridsStarted = got.GridsStarted;
  LastOutOfMemory = got.OutOfMemory;
  // Running out of memory takes precedence over an exception message.
  if (got.OutOfMemory) {
    Dialogs().Error(this, QStringLiteral("Error"), QString::fromUtf8(kNtoOutOfMemory));
  } else if (!failure.isEmpty()) {
    Dialogs().Error(this, QStringLiteral("Error"), failure);
  }
  // Runs in every case and shows what the cache now holds, or offers the Calculate button again.
  Update3D();
}

void TNtoPage::IsoValueChanged() {
  TDocument* doc = Doc();
  if (!doc || !Unit()) return;
  TDensityViews* cache = Cache();
  // Every view in the cache takes the new isovalue, not just the shown pair's surfaces.
  for (int i = 0; i < cache->Count(); ++i) cache->Get(i)->SetIsoValue(seIso_->value());
  RefreshScenes();
}

void TNtoPage::Update3DOptions() {
  TDocument* doc = Doc();
  if (doc) {
    const TOptScene3D& o = doc->Scene3DOptions();
    HoleScene().SetOptions(o);
    ParticleScene().SetOptions(o);
    // value(1) gives null when the menu has fewer actions, so the check mark is synced only if the
    // axes action exists.
    if (QAction* axes = panelMenu_->actions().value(1)) axes->setChecked(o.OptScene3DAxis->Visible);
  }
  RefreshScenes();
}

// ---- other controls -------------------------------------------------------------------------

void TNtoPage::ShowTextChanged() {
  HoleScene().FShow3DText = cbText_->isChecked();
  ParticleScene().FShow3DText = cbText_->isChecked();
  RefreshScenes();
}

void TNtoPage::GridSizeChanged() {
  const bool custom = cbGrid_->currentIndex() == kNtoCustomIndex;
  lStep_->setEnabled(custom);
  seStep_->setEnabled(custom);
  if (!custom) {
    // updating_ keeps the step's valueChanged from calling Update3D; it runs once below.
    updating_ = true;
    seStep_->setValue(NtoGridResolution(cbGrid_->currentIndex(), 3));
    updating_ = false;
  }
  Update3D();
}

void TNtoPage::ShowOptions() {
  TDocument* doc = Doc();
  if (!doc) return;
  // Created once, with the main frame as parent when there is one; the callback updates the
  // document view from the edited options.
  if (!options3D_) options3D_ = new TfrOptions3D(window_.MainFrame() ? window_.MainFrame() : this);
  options3D_->ShowMod(&doc->Scene3DOptions(), &HoleScene(),
                      [doc] { doc->Document3D().DocumentView->UpdateFromOptScene3D(); });
  Update3DOptions();
}

void TNtoPage::ToggleAxes() {
  TDocument* doc = Doc();
  if (!doc) return;
  TOptScene3DAxis& axis = *doc->Scene3DOptions().OptScene3DAxis;
  // Axis visibility is a document option, so both panels change together.
  axis.Visible = !axis.Visible;
  Update3DOptions();
}

void TNtoPage::ZoomPanel(int panel, double factor, bool in) {
  TGLPanel1* gl = panel == 0 ? glPanel1_ : glPanel2_;
  TGLScene& s = panel == 0 ? HoleScene() : ParticleScene();
  if (gl) {
    if (in)
      gl->ZoomIn(factor);
    else
      gl->ZoomOut(factor);
  } else {
    // Bare scenes zoom by 1.02 × factor going in and by its reciprocal going out: a factor of 1.3
    // gives 1.326.
    s.Zoom(in ? 1.02 * factor : 1 / (1.02 * factor));
  }
}

void TNtoPage::SynchronizeChanged() {
  if (!cbSync_->isChecked()) return;
  // 1.02 x 1/1.02: the hole keeps its zoom; the particle takes its camera and zoom.
  ZoomPanel(0, 1 / 1.02, true);
  // Only the camera matrix is copied; each scene keeps its own origin.
  ParticleScene().Camera.CameraMatrix = HoleScene().Camera.CameraMatrix;
  ParticleScene().SetZoomFactor(HoleScene().ZoomFactor());
  RefreshScenes();
}

void TNtoPage::WheelOverPanel(int panel, int delta) {
  if (delta == 0) return;
  ZoomPanel(panel, kWheelFactor, delta > 0);
  // When synchronized, the other panel takes the resulting zoom factor rather than the step, so
  // both end up at the same zoom.
  if (cbSync_->isChecked()) {
    TGLScene& from = panel == 0 ? HoleScene() : ParticleScene();
    TGLScene& to = panel == 0 ? ParticleScene() : HoleScene();
    to.SetZoomFactor(from.ZoomFactor());
  }
  RefreshScenes();
}

void TNtoPage::CopyRotation(int fromPanel) {
  TGLScene& from = fromPanel == 0 ? HoleScene() : ParticleScene();
  TGLScene& to = fromPanel == 0 ? ParticleScene() : HoleScene();
  to.Camera.CameraMatrix = from.Camera.CameraMatrix;
  to.Refresh();
  // Only the target panel is repainted here.
  if (TGLPanel1* gl = fromPanel == 0 ? glPanel2_ : glPanel1_) gl->update();
}

void TNtoPage::ExportPanel(int panel) {
  TGLPanel1* gl = panel == 0 ? glPanel1_ : glPanel2_;
  // Only OpenGL panels export; bare panels do nothing.
  if (!gl) return;
  FileDialogRequest req;
  req.Caption = QStringLiteral("Export");
  req.Filters = BitmapPictureRows();
  req.MustExist = false;
  const FileDialogResult res = AskSaveTarget(this, req);
  // A cancelled dialog or one with no file chosen does nothing.
  if (!res.Accepted || res.Files.isEmpty()) return;
  const QString name = res.Files.first();
  // A picture taken before the panels painted shows the new surfaces fitted too.
  FitPanelsIfPending();
  QString why;
  if (!gl->SaveToFile(name, &why)) Dialogs().Error(this, QStringLiteral("Error"), why);
}

void TNtoPage::CopyPanel(int panel) {
  if (TGLPanel1* gl = panel == 0 ? glPanel1_ : glPanel2_) {
    FitPanelsIfPending();
    gl->SaveToClipBoard();
  }
}

bool TNtoPage::eventFilter(QObject* watched, QEvent* event) {
  int panel = -1;
  // Maps the watched widget to panel 0 or 1; other widgets go straight to the base filter.
  if (watched == glPanel1_ || (bare1_ && watched == bare1_)) panel = 0;
  if (watched == glPanel2_ || (bare2_ && watched == bare2_)) panel = 1;
  if (panel >= 0) {
    auto* w = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Wheel:
        // A wheel over an unfocused panel zooms here and is consumed; a focused panel receives the
        // wheel itself.
        if (!w->hasFocus()) {
          WheelOverPanel(panel, static_cast<QWheelEvent*>(event)->angleDelta().y());
          return true;
        }
        break;
      case QEvent::MouseMove:
        if (cbSync_->isChecked()) {
          // The panel turns its scene first; the other follows right after.
          QTimer::singleShot(0, this, [this, panel] {
            TGLScene& s = panel == 0 ? HoleScene() : ParticleScene();
            // Rotation is copied only when the scene allows rotation.
            if (s.Camera.EnableRotion) CopyRotation(panel);
          });
        }
        break;
      case QEvent::ContextMenu:
        // The menu is offered only while a document is open and not loading.
        if (Doc() && !Doc()->Loading) {
          panelMenu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- layout ---------------------------------------------------------------------------------

void TNtoPage::SplitterMoved() {
  // Moves made while LayoutPage runs are ignored. A user's drag stores the hole panel's share in
  // FromToRelation, which LayoutPage reads back.
  if (layingOut_) return;
  FromToRelation = NtoFromToRelation(pGL1_->width(), width(), listWidth_, kOptionsWidth);
}

void TNtoPage::FitListWidth() {
  int widest = 0;
  const QFontMetrics fm(list_->font());
  for (int i = 0; i < list_->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(list_->item(i)->text()));
  // The list's frame, the item margins and room for a vertical scroll bar, inside the panel's
  // own margins.
  const int chrome = 2 * list_->frameWidth() + 8 + list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
  // At least kListWidth, wider for long lines; LayoutPage caps it at a third of the page.
  wantedListWidth_ = std::max(kListWidth, widest + chrome);
}

void TNtoPage::LayoutPage() {
  // layingOut_ also tells SplitterMoved to ignore splitter changes made here.
  if (layingOut_) return;
  layingOut_ = true;
  const int w = width();
  // Never so wide that the panels have no room left.
  listWidth_ = std::clamp(wantedListWidth_, kListWidth, std::max(kListWidth, w / 3));
  // A visible status row takes 20 pixels at the bottom.
  const int statusH = status_->isVisible() ? 20 : 0;
  const int h = height() - statusH;
  pList_->setGeometry(0, 0, listWidth_, h);
  pOptions_->setGeometry(w - kOptionsWidth, 0, kOptionsWidth, h);
  const int center = std::max(0, w - listWidth_ - kOptionsWidth);
  p3D_->setGeometry(listWidth_, 0, center, h);
  const int hole = NtoHolePanelWidth(w, listWidth_, kOptionsWidth, FromToRelation);
  // The particle panel gets what remains after the hole panel and the handle, never less than 0.
  splitter_->setSizes({hole, std::max(0, center - hole - splitter_->handleWidth())});
  const QSize bs = btnCalcNTOs_->sizeHint();
  // Estimate NTOs is centred on the page; Calculate 3D-surface is placed horizontally by
  // NtoCalcButtonLeft.
  btnCalcNTOs_->setGeometry((w - bs.width()) / 2, (h - bs.height()) / 2, bs.width(), bs.height());
  const QSize cs = btnCalc3D_->sizeHint();
  btnCalc3D_->setGeometry(NtoCalcButtonLeft(w, kOptionsWidth, listWidth_, cs.width()), (h - cs.height()) / 2,
                          cs.width(), cs.height());
  status_->setGeometry(0, h, w, statusH);
  layingOut_ = false;
}

void TNtoPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The page is laid out by hand, so every resize recomputes the geometry.
  LayoutPage();
}

void TNtoPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Recomputed on show as well, since the size may have changed while the page was hidden.
  LayoutPage();
}

}  // namespace zt
