#include "app/docwindow/densitygrids.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QOpenGLContext>

#include "app/analysis/compositiontool.h"
#include "app/analysis/densitygrids_rules.h"
#include "app/bridge/dialogservice.h"
#include "app/docwindow/densitywindow.h"
#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"
#include "app/scene3d/scenefit.h"
#include "app/scene3d/scenelist.h"
#include "chem/atoms.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/progress.h"
#include "density3d/densjob.h"
#include "density3d/document3d.h"
#include "density3d/sceneoptions.h"
#include "document/document.h"
#include "orbitals/calculation.h"

namespace zt {

namespace {

const char* const kOutOfMemory = "Out of memory.\n Please use fewer points per \u00c5 (a coarser grid).";
constexpr int kCustomGrid = 4;

}  // namespace

TDensityGrids::TDensityGrids(TfrToolDensity& window)
    : QObject(&window), w_(window), objects_(std::make_unique<TBasicViews>(false)) {
  auto* gl = dynamic_cast<TGLPanel1*>(w_.GLPanel() ? w_.GLPanel()->Widget() : nullptr);
  if (!gl) ownScene_ = std::make_unique<TGLScene>();
  fitter_ = std::make_unique<TSceneFitter>(gl, [this]() -> TGLScene& { return Scene(); });
  w_.cbShow3DText->setChecked(true);

  // The grid choice writes its points per Angstrom into the field; only "Custom" lets it be edited.
  connect(w_.cbGridSize, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (index != kCustomGrid) w_.seGrid3DStep->setValue(compositionPointsPerAng(index, 3));
  });
  connect(w_.seIsovalue3D, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
          [this](double v) { IsoValueChanged(v); });
  connect(w_.cbShow3DText, &QCheckBox::toggled, this, [this](bool on) {
    Scene().FShow3DText = on;
    Scene().Refresh();
    if (w_.GLPanel()) w_.GLPanel()->Widget()->update();
  });
  // Closing the window lets go of the displayed views and of the document's cache.
  connect(&w_, &QDialog::finished, this, [this] {
    ClearDisplay();
    SetCache(nullptr);
    fitter_->Forget();
  });
  w_.installEventFilter(this);

  w_.HighResolutionPicture = [this] { return HighResolutionPicture(); };

  // The grid is this part's evaluation; other modes keep whatever was installed.
  w_.AddModeEvaluation(TDrawingMode::ThreeD_Mode, [this](TDensJob& job) { Evaluate3D(job); });
}

bool TDensityGrids::FitPending() const { return fitter_->Pending(); }

TDensityGrids::~TDensityGrids() {
  if (cache_) cache_->RemoveListener(this);
}

TGLScene& TDensityGrids::Scene() const {
  if (ownScene_) return *ownScene_;
  return *static_cast<TGLPanel1*>(w_.GLPanel()->Widget())->GLScene();
}

bool TDensityGrids::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &w_ && event->type() == QEvent::Show) Render3DScene();
  return QObject::eventFilter(watched, event);
}

void TDensityGrids::SetCache(TDensityViews* cache) {
  if (cache == cache_) return;
  if (cache_) cache_->RemoveListener(this);
  cache_ = cache;
  if (cache_) cache_->AddListener(this);
}

void TDensityGrids::DensityViewsDestroyed(TDensityViews& cache) {
  if (&cache != cache_) return;
  cache_->RemoveListener(this);
  cache_ = nullptr;
}

void TDensityGrids::ClearDisplay() {
  objects_->Clear();
  Scene().Objects().Clear();
  Scene().Refresh();
  if (w_.GLPanel()) w_.GLPanel()->Widget()->update();
}

void TDensityGrids::DensityViewsFreeing(TDensityViews&) {
  // The scene holds the surfaces' objects: both lists let go before the views are freed.
  ClearDisplay();
}

void TDensityGrids::MoleculeViewFreeing(TMoleculeView& view) {
  for (int i = 0; i < objects_->Count(); ++i)
    if (objects_->Get(i) == &view) {
      ClearDisplay();
      return;
    }
}

int TDensityGrids::PointsPerAng() {
  const int index = w_.cbGridSize->currentIndex();
  if (index == kCustomGrid) {
    const int step = static_cast<int>(w_.seGrid3DStep->value());
    if (step < 1) {
      w_.seGrid3DStep->setValue(1);
      return 1;
    }
    return step;
  }
  return compositionPointsPerAng(index, 3);
}

bool TDensityGrids::GridBox(const TDensJob& job, double box[6]) const {
  TDocument* doc = w_.Document();
  const double e = doc ? doc->Document3D().DocumentView->OptScene3D->OptScene3DSurface->MapSizeExpansion : 3.5;
  std::unique_ptr<TAtoms> atoms = job.GetAtoms();
  return atoms && compositionPictureBox(*atoms, e, box);
}

void TDensityGrids::Error(const QString& text) {
  LastError = text;
  if (ShowError)
    ShowError(text);
  else
    Dialogs().Error(&w_, QStringLiteral("Error"), text);
}

void TDensityGrids::AddMoleculeViewOf(const TDensJob& job) {
  TDocument* doc = w_.Document();
  TMoUnit* unit = job.GetMainMoUnit();
  if (!doc || !unit) return;
  TMolecule3D* molecule = unit->Molecule3D();
  if (!molecule) return;
  if (TMoleculeView* mv = doc->Document3D().DocumentView->MoleculeViews->Mol3DtoMolView(molecule)) {
    mv->SetVisible(false);
    objects_->AddObj(mv);
  }
}

void TDensityGrids::Evaluate3D(TDensJob& job) {
  TDocument* doc = w_.Document();
  if (!doc) return;
  TDensityViews& cache = *doc->Document3D().DocumentView->DensityViews;
  SetCache(&cache);

  objects_->Clear();
  ShowProgress("Calculating, please wait...", true);
  TProgressGuard guard;  // hidden at the end in every case

  double box[6];
  if (GridBox(job, box)) {
    TIsoSurfaceRequest request;
    request.XMin = box[0];
    request.YMin = box[1];
    request.ZMin = box[2];
    request.XMax = box[3];
    request.YMax = box[4];
    request.ZMax = box[5];
    request.PointsPerAng = PointsPerAng();
    request.IsoValue = w_.seIsovalue3D->value();
    request.Transparency = 0.5;
    request.Visible = true;
    request.MemoryRule = TIsoMemoryRule::NewGrid;
    request.AvailableMemoryMB = AvailableMemoryMB;
    request.Sampling = Sampling;
    // The grid takes a copy of its own; the look-up compares terms only.
    std::unique_ptr<TDensJob> gridJob = w_.GetDensJob(false);
    if (gridJob) {
      TIsoSurfaceRequest counted = request;
      counted.Sampling.Progress = [this, progress = request.Sampling.Progress, started = false](double f) mutable {
        if (!started) ++SamplingCount;  // a grid is being sampled (a hit or a refusal samples none)
        started = true;
        return progress ? progress(f) : SetProgress(f);
      };
      const TIsoSurfaceOutcome out = GetIsoSurface(cache, std::move(gridJob), counted);
      switch (out.Result) {
        case TIsoSurfaceResult::Found:
        case TIsoSurfaceResult::Built:
          objects_->AddObj(out.View);
          AddMoleculeViewOf(*out.View->CubeData()->ParentDensJob());
          break;
        case TIsoSurfaceResult::RefusedForMemory:
          HideProgress();
          Error(QString::fromUtf8(kOutOfMemory));
          break;
        case TIsoSurfaceResult::OutOfMemory:
          CancelProgress();
          HideProgress();
          Error(QString::fromUtf8(kOutOfMemory));
          break;
        case TIsoSurfaceResult::Cancelled:
          break;  // nothing kept, nothing said
      }
    }
  }
  // What Go shows is brought into view; a failed Go leaves the view as it was.
  if (objects_->Count() > 0) fitter_->Request();
  Render3DScene();
}

void TDensityGrids::Render3DScene() {
  TGLScene& scene = Scene();
  // Loading the molecule moves the model to its centre of mass; a fitted view keeps its place.
  const TGLVector origin = scene.Camera.FPointofOrgin;
  scene.Objects().Clear();
  if (TDocument* doc = w_.Document()) {
    TDocumentView& dv = *doc->Document3D().DocumentView;
    dv.UpdateFromOptScene3D();
    scene.Objects().Clear();
    TGLSceneList list(scene);
    objects_->DoLoadToScene(list);
    scene.SetOptions(*dv.OptScene3D);
  }
  scene.FShow3DText = w_.cbShow3DText->isChecked();
  if (fitter_->Fitted()) scene.Camera.FPointofOrgin = origin;
  // Nothing paints a scene of our own: it is fitted now, at the size it was given.
  if (ownScene_) fitter_->FitIfPending(ownScene_->Width(), ownScene_->Height());
  scene.Refresh();
  if (w_.GLPanel()) w_.GLPanel()->Widget()->update();
}

void TDensityGrids::IsoValueChanged(double value) {
  if (w_.DrawingMode() != TDrawingMode::ThreeD_Mode || !w_.Document()) return;
  TDensityViews& cache = *w_.Document()->Document3D().DocumentView->DensityViews;
  if (cache.Count() == 0) return;
  for (int i = 0; i < cache.Count(); ++i)
    if (cache.Get(i)->GetVisible()) cache.Get(i)->SetIsoValue(value);
  Scene().Refresh();
  if (w_.GLPanel()) w_.GLPanel()->Widget()->update();
}

QImage TDensityGrids::HighResolutionPicture() {
  QWidget* widget = w_.GLPanel()->Widget();
  const TPictureSize size = HighResolutionSize(widget->width(), widget->height());
  const auto failed = [&size] {
    return EInOutError("Cannot create the high-resolution picture (" + std::to_string(size.Width) + " \u00d7 " +
                       std::to_string(size.Height) + " px).");
  };
  if (FramebufferProbe && !FramebufferProbe(size.Width, size.Height)) throw failed();
  auto* panel = dynamic_cast<TGLPanel1*>(widget);
  if (!panel) {
    // No OpenGL here: the stand-in's own picture at the size.
    const QImage picture = w_.GLPanel()->Picture(1);
    if (picture.isNull()) throw failed();
    return picture.scaled(size.Width, size.Height).convertToFormat(QImage::Format_RGB32);
  }
  panel->makeCurrent();
  if (!QOpenGLContext::currentContext()) throw failed();
  GLint maxRenderbuffer = 0;
  GLint maxViewport[2] = {0, 0};
  glGetIntegerv(0x84E8 /* GL_MAX_RENDERBUFFER_SIZE */, &maxRenderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
  if (size.Width > std::min<GLint>(maxRenderbuffer, maxViewport[0]) ||
      size.Height > std::min<GLint>(maxRenderbuffer, maxViewport[1])) {
    panel->doneCurrent();
    throw failed();
  }
  // The panel's own scene at the large size: its camera, zoom, objects, options and labels.
  TGLScene& scene = *panel->GLScene();
  // A fit still waiting for the panel's paint is made first, at the panel's size.
  fitter_->FitPanelIfPending();
  const int width = scene.Width(), height = scene.Height();
  scene.Resize(size.Width, size.Height);
  QImage picture = scene.GetBitMap();
  scene.Resize(width, height);
  panel->doneCurrent();
  if (picture.isNull() || picture.width() != size.Width || picture.height() != size.Height) throw failed();
  return picture;
}

}  // namespace zt
