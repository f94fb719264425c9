#include "app/docwindow/planepreview.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QWidget>

#include <cmath>

#include "app/analysis/densitywindow_rules.h"
#include "app/docwindow/densityplane.h"
#include "app/docwindow/densitywindow.h"
#include "app/scene3d/glpanel.h"
#include "app/scene3d/glscene.h"
#include "app/scene3d/scenefit.h"
#include "app/scene3d/scenelist.h"
#include "chem/atoms.h"
#include "density3d/densjob.h"
#include "density3d/document3d.h"
#include "document/document.h"
#include "orbitals/calculation.h"

namespace zt {

namespace {

// An arrow from `from` to `to` (Angstrom) labelled `text`.
std::unique_ptr<TGLAxis> Arrow(const TCoords& from, const TCoords& to, const char* text) {
  const double dx = to.X - from.X, dy = to.Y - from.Y, dz = to.Z - from.Z;
  TGLVector dir{float(dx), float(dy), float(dz)};
  dir.Normalize();
  const float height = float(std::sqrt(dx * dx + dy * dy + dz * dz));
  auto a = std::make_unique<TGLAxis>(float(from.X), float(from.Y), float(from.Z), TPlanePreview::kArrowRadius,
                                     TPlanePreview::kArrowProportion, height, dir, TPlanePreview::kArrowSlices,
                                     TPlanePreview::kArrowStacks);
  a->SetColor(TPlanePreview::kArrowColor);
  a->Text = text;
  return a;
}

}  // namespace

// ---- the preview -----------------------------------------------------------------------------

TPlanePreview::TPlanePreview(TfrToolDensity& window) : QObject(&window), w_(window) {
  IDensityScenePanel* panel = w_.PlaneSelection();
  auto* gl = panel ? dynamic_cast<TGLPanel1*>(panel->Widget()) : nullptr;
  if (gl)
    panel_ = gl;
  else
    ownScene_ = std::make_unique<TGLScene>();
  fitter_ = std::make_unique<TSceneFitter>(gl, [this]() -> TGLScene& { return Scene(); });

  // A coordinate field that holds a number, the extra space and the automatic plane.
  for (int p = 0; p < 3; ++p)
    for (QLineEdit* e : w_.eElem[p])
      if (e)
        connect(e, &QLineEdit::textEdited, this, [this, e] {
          if (e->hasAcceptableInput()) UpdatePlaneSelection();
        });
  if (w_.seAdditionalSpace)
    connect(w_.seAdditionalSpace, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this] { UpdatePlaneSelection(); });
  if (w_.cbAutomaticPlane) connect(w_.cbAutomaticPlane, &QCheckBox::toggled, this, [this] { UpdatePlaneSelection(); });
  // Closing the window: the quad and the arrows go, and so do the molecule's objects, which
  // belong to the document.
  connect(&w_, &QDialog::finished, this, [this] {
    CleanComponents();
    ClearScene();
    SetCache(nullptr);
    fitter_->Forget();
    Refresh();
  });
}

TPlanePreview::~TPlanePreview() {
  SetCache(nullptr);
  // The panel (and its scene) normally goes first, with the window's widgets; when it is still
  // there, it must not keep the objects freed here.
  if (panel_ || ownScene_) {
    CleanComponents();
    ClearScene();
  }
}

TGLScene& TPlanePreview::Scene() const {
  if (ownScene_) return *ownScene_;
  return *static_cast<TGLPanel1*>(panel_.data())->GLScene();
}

void TPlanePreview::SetCache(TDensityViews* cache) {
  if (cache == cache_) return;
  if (cache_) cache_->RemoveListener(this);
  cache_ = cache;
  if (cache_) cache_->AddListener(this);
}

void TPlanePreview::MoleculeViewFreeing(TMoleculeView& view) {
  if (&view != molecule_) return;
  ClearScene();
  Refresh();
}

void TPlanePreview::DensityViewsDestroyed(TDensityViews& cache) {
  if (&cache != cache_) return;
  // The document is going: its molecule views went before its cache.
  cache_->RemoveListener(this);
  cache_ = nullptr;
  ClearScene();
}

void TPlanePreview::CleanComponents() {
  if (!panel_ && !ownScene_) return;
  TGLScene& scene = Scene();
  for (TGLObject* obj : {static_cast<TGLObject*>(quad_.get()), static_cast<TGLObject*>(arrowA_.get()),
                         static_cast<TGLObject*>(arrowB_.get())})
    if (obj) scene.RemoveObject(obj);
  quad_.reset();
  arrowA_.reset();
  arrowB_.reset();
}

void TPlanePreview::ClearScene() {
  molecule_ = nullptr;
  if (!panel_ && !ownScene_) return;
  // Only references: the quad and arrows are freed by CleanComponents, the rest is the document's.
  TGLScene& scene = Scene();
  std::vector<TGLObject*> keep;
  for (TGLObject* obj : scene.Objects().Items())
    if (obj == quad_.get() || obj == arrowA_.get() || obj == arrowB_.get()) keep.push_back(obj);
  scene.Objects().Clear();
  for (TGLObject* obj : keep) scene.AddObject(obj);
}

void TPlanePreview::LoadMoleculeOf(const TDensJob& job) {
  TDocument* doc = w_.Document();
  TMoUnit* unit = job.GetMainMoUnit();
  if (!doc || !unit) return;
  TMolecule3D* molecule = unit->Molecule3D();
  if (!molecule) return;
  TDocumentView& dv = *doc->Document3D().DocumentView;
  SetCache(dv.DensityViews.get());
  if (TMoleculeView* mv = dv.MoleculeViews->Mol3DtoMolView(molecule)) {
    TGLSceneList list(Scene());
    mv->DoLoadToScene(list);
    molecule_ = mv;
  }
}

void TPlanePreview::UpdatePlaneSelection() {
  if (!panel_ && !ownScene_) return;
  ++updates_;
  CleanComponents();
  // The molecule is loaded anew below; its old references go first so that repeated updates do
  // not pile up copies of it.
  ClearScene();
  const bool twoD = w_.DrawingMode() == TDrawingMode::TwoD_Mode;
  if (w_.Document() && twoD) {
    if (std::unique_ptr<TDensJob> job = w_.GetDensJob(false)) {
      LoadMoleculeOf(*job);
      const TCoords origin = PlaneFieldPoint(w_, 0), pointA = PlaneFieldPoint(w_, 1), pointB = PlaneFieldPoint(w_, 2);
      const bool automatic = w_.cbAutomaticPlane && w_.cbAutomaticPlane->isChecked();
      const double extra = w_.seAdditionalSpace ? w_.seAdditionalSpace->value() : 0;
      std::unique_ptr<TAtoms> atoms = automatic ? job->GetAtoms() : nullptr;
      TPlaneFrame f;  // local: the window's fields and the map's frame stay as they are
      if (Calc2DPlane(origin, pointA, pointB, automatic, extra, atoms.get(), f)) {
        const double l1 = f.Leng1 * kPlaneBohr, l2 = f.Leng2 * kPlaneBohr;
        const TCoords o{f.O.X * kPlaneBohr, f.O.Y * kPlaneBohr, f.O.Z * kPlaneBohr};
        auto corner = [&](double s, double t) {
          return TCoords{o.X + s * f.A.vx + t * f.B1.vx, o.Y + s * f.A.vy + t * f.B1.vy,
                         o.Z + s * f.A.vz + t * f.B1.vz};
        };
        const TCoords c2 = corner(l1, 0), c3 = corner(l1, l2), c4 = corner(0, l2);
        quad_ = std::make_unique<TGLQuad>(float(o.X), float(o.Y), float(o.Z), float(c2.X), float(c2.Y), float(c2.Z),
                                          float(c3.X), float(c3.Y), float(c3.Z), float(c4.X), float(c4.Y),
                                          float(c4.Z));
        Scene().AddObject(quad_.get());
        arrowA_ = Arrow(origin, pointA, "A");
        arrowB_ = Arrow(origin, pointB, "B");
        Scene().AddObject(arrowA_.get());
        Scene().AddObject(arrowB_.get());
      }
    }
  }
  if (twoD) {
    fitter_->Request();
    Refresh();
  }
}

void TPlanePreview::Refresh() {
  if (ownScene_) {
    // Nothing paints this scene: fit it now, at the size it was given.
    fitter_->FitIfPending(ownScene_->Width(), ownScene_->Height());
    ownScene_->Refresh();
    return;
  }
  if (!panel_) return;
  Scene().Refresh();
  panel_->update();
}

}  // namespace zt
