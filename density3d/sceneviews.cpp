/*
 * Builds and keeps the scene objects for molecules, bonds and density isosurfaces in step with the
 * document's display options. A molecule view makes one atom view per atom vertex and gets its
 * bonds from FindBondPairs, which runs a plain pair scan for small lists and a uniform cell grid
 * for larger ones. Each bond view is built from the two atom spheres' positions and colours.
 * Update runs the atom views before the bond views, because bond views read the spheres' colour
 * and visibility. A density view takes over its grid only after the surface is built, and loading
 * adds references to view-owned objects to an ISceneList.
 */
#include "density3d/sceneviews.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <unordered_map>

#include "core/errors.h"
#include "density3d/cubedata.h"
#include "density3d/isocache.h"

namespace zt {

namespace {

// Slices and stacks used at construction only; Update later replaces them with the options'
// quality.
constexpr int kConstructionQuality = 24;
// Bond radius used when the constructor gets no document view or the document view has no options.
constexpr double kDefaultBondSize = 0.07;

// The van der Waals radius the views draw with: an atom without element data (a dummy atom, a
// ghost) has none, and its sphere shrinks to nothing but its label.
double VdwRadiusOf(const TAtom3D& atom) { return atom.AtomData.Number >= 1 ? atom.AtomData.VDWRadius : 0.0; }

// Yields nullptr when either the molecule view or its document view is missing, which makes every
// Update return early.
const TOptScene3D* OptionsOf(const TMoleculeView* view) {
  return view && view->DocumentView ? view->DocumentView->OptScene3D.get() : nullptr;
}

// Bond geometry follows the sphere's current position, which equals the atom's coordinates right
// after the atom view is constructed.
TGLVector SpherePos(const TAtomView& v) {
  const TGLPosition& p = v.FGLSphere->Position();
  return TGLVector(p.X, p.Y, p.Z);
}

// A function-local static, so the hook exists on first use and is shared by every Create call.
std::function<void(int64_t)>& BuildProbe() {
  static std::function<void(int64_t)> probe;
  return probe;
}

}  // namespace

// ---- bases ----------------------------------------------------------------------------------

std::unique_ptr<TSavingObj> TBasicView::CreateX() const { throw EAbstractError(); }

void TBasicViews::DoLoadToScene(ISceneList& scene) {
  for (int i = 0; i < Count(); ++i) Get(i)->DoLoadToScene(scene);
}

void TBasicViews::LoadToScene(ISceneList& scene) {
  for (int i = 0; i < Count(); ++i) Get(i)->LoadToScene(scene);
}

// A duplicate returns its existing index, so no view is listed twice.
int TBasicViews::AddObj(TBasicView* view) {
  const int at = IndexOf(view);
  if (at >= 0) return at;
  return TSavingObjs::Add(view);
}

void TBasicViews::HideAll() {
  for (int i = 0; i < Count(); ++i) Get(i)->SetVisible(false);
}

// ---- atoms ----------------------------------------------------------------------------------

TAtomView::TAtomView(TAtom3D* atom, TMoleculeView* moleculeView) : FParentAtom(atom), ParentMoleculeView(moleculeView) {
  // For example, a van der Waals radius of 1.7 gives a sphere radius of 0.34; a null atom gives a
  // zero-radius sphere at the origin with no colour set.
  const double radius = atom ? VdwRadiusOf(*atom) / 5.0 : 0.0;
  const TCoords c = atom ? atom->Coords : TCoords{};
  FGLSphere = std::make_unique<TGLSphere>(float(c.X), float(c.Y), float(c.Z), float(radius), kConstructionQuality,
                                          kConstructionQuality);
  if (atom) FGLSphere->SetColor(atom->AtomData.Color);
  // ParentMoleculeView is already set by the initializer list, so the title already honours the
  // document's options when they exist.
  FGLSphere->Text = GetTitle();
}

std::string TAtomView::GetTitle() const {
  if (!ParentMoleculeView || !FParentAtom) return {};
  const TOptScene3D* o = OptionsOf(ParentMoleculeView);
  // Without options both parts are shown, e.g. symbol "C" and number 12 give "C12".
  const bool symbols = o ? o->OptScene3DAtoms->ShowSymbols : true;
  const bool numbers = o ? o->OptScene3DAtoms->ShowNumbers : true;
  std::string s;
  if (symbols) s += FParentAtom->AtomData.Symbol;
  if (numbers) s += std::to_string(FParentAtom->ParenAtomNumber);
  return s;
}

void TAtomView::Update() {
  const TOptScene3D* o = OptionsOf(ParentMoleculeView);
  // Without options or an atom, the sphere keeps its current state untouched.
  if (!o || !FParentAtom) return;
  const TOptScene3DAtoms& a = *o->OptScene3DAtoms;
  TGLSphere& s = *FGLSphere;
  s.Text = GetTitle();
  if (a.IndividualColor)
    s.SetColor(a.AtomMaterials->GetAtomMaterial(FParentAtom->AtomData.Number)->AtomData.Color);
  else
    s.SetColor(a.DefColor);
  s.FRadius = float(AtomSphereRadius(*o, VdwRadiusOf(*FParentAtom)));
  s.SetVisible(o->ShowStructure);
  s.FSlices = s.FStacks = o->GetQuality();
  // The later SetVisible wins, so hidden hydrogens stay hidden even when ShowStructure is on;
  // TBondView::Update relies on this visibility.
  if (o->HideHydrogens && IsHydrogenSymbol(FParentAtom->AtomData.Symbol)) s.SetVisible(false);
}

void TAtomView::DoLoadToScene(ISceneList& scene) { scene.AddSceneObject(FGLSphere.get()); }

// Linear scan comparing atom pointers.
TAtomView* TAtomViews::GetFromAtom(const TAtom3D* atom) const {
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->FParentAtom == atom) return Get(i);
  return nullptr;
}

// ---- bonds ----------------------------------------------------------------------------------

TBondView::TBondView(TAtomView* atomView1, TMoleculeView* moleculeView, TDocumentView* documentView,
                     TAtomView* atomView2)
    : AtomView1(atomView1), AtomView2(atomView2), ParentMoleculeView(moleculeView) {
  // Both atom views are dereferenced without a check, so neither may be null.
  const TGLVector p1 = SpherePos(*atomView1), p2 = SpherePos(*atomView2);
  const TGLVector d(p2.X - p1.X, p2.Y - p1.Y, p2.Z - p1.Z);
  const TGLVector minusD(-d.X, -d.Y, -d.Z);
  // Worked example: p1 = (0,0,0) and p2 = (0,0,1.5) give d = (0,0,1.5), len 1.5, mid (0,0,0.75),
  // and each cylinder has height 0.75.
  const float len = float(std::sqrt(double(d.X) * d.X + double(d.Y) * d.Y + double(d.Z) * d.Z));
  const TGLVector mid(p1.X + d.X / 2, p1.Y + d.Y / 2, p1.Z + d.Z / 2);
  Line1 = std::make_unique<TGLLine>(p1.X, p1.Y, p1.Z, mid.X, mid.Y, mid.Z);
  Line2 = std::make_unique<TGLLine>(mid.X, mid.Y, mid.Z, p2.X, p2.Y, p2.Z);
  const float r = float(documentView && documentView->OptScene3D ? documentView->OptScene3D->OptScene3DBonds->BondSize
                                                                 : kDefaultBondSize);
  GlCylinder1 =
      std::make_unique<TGLCylinder>(p1.X, p1.Y, p1.Z, r, r, len / 2, d, kConstructionQuality, kConstructionQuality);
  // The second cylinder starts at p2 and points along -d, so both halves grow toward the midpoint
  // and meet there.
  GlCylinder2 = std::make_unique<TGLCylinder>(p2.X, p2.Y, p2.Z, r, r, len / 2, minusD, kConstructionQuality,
                                              kConstructionQuality);
  // Each half takes its starting sphere's colour, and each line copies its cylinder's colour.
  GlCylinder1->SetGLColor(atomView1->FGLSphere->GLColor());
  GlCylinder2->SetGLColor(atomView2->FGLSphere->GLColor());
  Line1->SetGLColor(GlCylinder1->GLColor());
  Line2->SetGLColor(GlCylinder2->GLColor());
}

TBondView::~TBondView() {
  // The atom views are not owned, so their pointers are only cleared; the owned geometry is freed
  // explicitly.
  AtomView1 = AtomView2 = nullptr;
  GlCylinder1.reset();
  GlCylinder2.reset();
  Line1.reset();
  Line2.reset();
}

void TBondView::Update() {
  const TOptScene3D* o = OptionsOf(ParentMoleculeView);
  if (!o || !AtomView1 || !AtomView2) return;
  const TOptScene3DBonds& b = *o->OptScene3DBonds;
  TGLCylinder& c1 = *GlCylinder1;
  TGLCylinder& c2 = *GlCylinder2;
  c1.FSlices = c1.FStacks = c2.FSlices = c2.FStacks = o->GetQuality();
  if (b.UseAtomsColor) {
    c1.SetGLColor(AtomView1->FGLSphere->GLColor());
    c2.SetGLColor(AtomView2->FGLSphere->GLColor());
  } else {
    c1.SetColor(b.DefColor);
    c2.SetColor(b.DefColor);
  }
  // The options' bond size overrides the radius chosen at construction.
  c1.FBaseRadius = c1.FTopRadius = c2.FBaseRadius = c2.FTopRadius = float(b.BondSize);
  Line1->SetGLColor(c1.GLColor());
  Line2->SetGLColor(c2.GLColor());
  // Style 0 selects cylinders and style 1 lines; any other style value hides both.
  const bool bonds = o->ShowStructure && b.ShowBonds;
  bool cylinders = bonds && b.Style == 0;
  bool lines = bonds && b.Style == 1;
  // A bond is shown only between two shown atoms (hidden hydrogens hide their bonds).
  if (!(AtomView1->FGLSphere->Visible() && AtomView2->FGLSphere->Visible())) cylinders = lines = false;
  c1.SetVisible(cylinders);
  c2.SetVisible(cylinders);
  Line1->SetVisible(lines);
  Line2->SetVisible(lines);
}

void TBondView::DoLoadToScene(ISceneList& scene) {
  scene.AddSceneObject(GlCylinder1.get());
  scene.AddSceneObject(GlCylinder2.get());
  scene.AddSceneObject(Line1.get());
  scene.AddSceneObject(Line2.get());
}

// ---- the pair scan --------------------------------------------------------------------------

std::vector<std::pair<int, int>> FindBondPairs(const std::vector<const TAtom3D*>& atoms) {
  const int n = static_cast<int>(atoms.size());
  std::vector<std::pair<int, int>> pairs;
  // Clears pairs first, so a fallback always returns a fresh list.
  auto plain = [&] {
    pairs.clear();
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        if (IsBondBetween(*atoms[i], *atoms[j])) pairs.emplace_back(i, j);
    return pairs;
  };
  // Below 64 atoms the quadratic scan runs directly.
  if (n < 64) return plain();

  // Cells at least as wide as the longest possible bond, so that a bonded pair always lies in
  // the same or neighbouring cells; the test itself stays IsBondBetween.
  double maxCov = 0, lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const TAtom3D& a = *atoms[i];
    const double r = a.AtomData.CovalentRadius;
    const double c[3] = {a.Coords.X, a.Coords.Y, a.Coords.Z};
    // A non-finite radius or coordinate makes the cell grid meaningless, so the plain scan runs
    // instead.
    if (!std::isfinite(r) || !std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) return plain();
    maxCov = std::max(maxCov, r);
    for (int k = 0; k < 3; ++k) {
      // The first atom seeds both bounds.
      lo[k] = i ? std::min(lo[k], c[k]) : c[k];
      hi[k] = i ? std::max(hi[k], c[k]) : c[k];
    }
  }
  // The width is slightly enlarged so that rounding cannot make a bond longer than one cell; the
  // cell width is always positive.
  const double cell = (2 * maxCov + double(kBondTolerance)) * (1 + 1e-9) + 1e-9;
  int64_t dims[3];
  for (int k = 0; k < 3; ++k) {
    const double span = (hi[k] - lo[k]) / cell;
    // The negated test also routes a NaN span to the plain scan.
    if (!(span < 1e6)) return plain();  // a spread too wide to number its cells
    // At least one cell per axis, e.g. a span of 2.3 cells gives 3.
    dims[k] = static_cast<int64_t>(span) + 1;
  }
  auto cellOf = [&](const TAtom3D& a, int64_t out[3]) {
    const double c[3] = {a.Coords.X, a.Coords.Y, a.Coords.Z};
    // The clamp puts an atom lying exactly on hi into the last cell rather than one past it.
    for (int k = 0; k < 3; ++k) out[k] = std::min<int64_t>(dims[k] - 1, static_cast<int64_t>((c[k] - lo[k]) / cell));
  };
  // Row-major key; with each dimension at most about 1e6, the largest key, about 1e18, stays below
  // the int64 limit.
  auto key = [&](int64_t x, int64_t y, int64_t z) { return (x * dims[1] + y) * dims[2] + z; };
  // Only occupied cells are kept, so a sparse cloud costs no more than a dense one.
  std::unordered_map<int64_t, std::vector<int>> cells;
  cells.reserve(static_cast<size_t>(n));
  std::vector<std::array<int64_t, 3>> where(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    cellOf(*atoms[i], where[i].data());
    cells[key(where[i][0], where[i][1], where[i][2])].push_back(i);  // ascending within a cell
  }
  std::vector<int> cand;
  for (int i = 0; i < n; ++i) {
    cand.clear();
    const auto& w = where[i];
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const int64_t x = w[0] + dx, y = w[1] + dy, z = w[2] + dz;
          // Neighbouring cells outside the grid are skipped.
          if (x < 0 || y < 0 || z < 0 || x >= dims[0] || y >= dims[1] || z >= dims[2]) continue;
          auto it = cells.find(key(x, y, z));
          if (it == cells.end()) continue;
          for (int j : it->second)
            if (j > i) cand.push_back(j);
        }
    // Sorting gives ascending j, the same order the plain scan produces.
    std::sort(cand.begin(), cand.end());
    for (int j : cand)
      if (IsBondBetween(*atoms[i], *atoms[j])) pairs.emplace_back(i, j);
  }
  return pairs;
}

// ---- molecules ------------------------------------------------------------------------------

TMoleculeView::TMoleculeView(TMolecule3D* molecule, TDocumentView* documentView)
    : FMolecule(molecule),
      DocumentView(documentView),
      AtomViews(std::make_unique<TAtomViews>()),
      BondsViews(std::make_unique<TBondViews>()) {
  // A null molecule leaves both lists empty and Origin at zero.
  if (!molecule) return;
  const int n = molecule->AtomCount();
  std::vector<const TAtom3D*> atoms;
  std::vector<TAtomView*> views;
  atoms.reserve(static_cast<size_t>(n));
  views.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Non-atom vertices are skipped, keeping atoms and views parallel, so FindBondPairs' indices
    // index views.
    auto* atom = dynamic_cast<TAtom3D*>(molecule->Graph().Vertices().Items(i));
    if (!atom) continue;  // a vertex that is no atom gets no view and no bonds
    auto view = std::make_unique<TAtomView>(atom, this);
    views.push_back(view.get());
    atoms.push_back(atom);
    AtomViews->Add(view.release());
  }
  for (const auto& [i, j] : FindBondPairs(atoms))
    BondsViews->Add(new TBondView(views[static_cast<size_t>(i)], this, documentView, views[static_cast<size_t>(j)]));
  Origin[0] = molecule->CenterOfMass.X;
  Origin[1] = molecule->CenterOfMass.Y;
  Origin[2] = molecule->CenterOfMass.Z;
}

TMoleculeView::~TMoleculeView() {
  // Bond views go first because they point at atom views.
  BondsViews.reset();
  AtomViews.reset();
}

void TMoleculeView::DoLoadToScene(ISceneList& scene) {
  AtomViews->LoadToScene(scene);
  BondsViews->LoadToScene(scene);
  // Set after loading; each molecule view loaded overwrites the previous origin.
  scene.SetSceneOrigin(TGL4DVector(float(-Origin[0]), float(-Origin[1]), float(-Origin[2]), 0.0f));
}

void TMoleculeView::Update() {
  // Atom views must update first, since bond updates read the spheres' colour and visibility.
  for (int i = 0; i < AtomViews->Count(); ++i) AtomViews->Get(i)->Update();
  for (int i = 0; i < BondsViews->Count(); ++i) BondsViews->Get(i)->Update();
}

TMoleculeView* TMoleculeViews::Mol3DtoMolView(const TMolecule3D* molecule) const {
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->FMolecule == molecule) return Get(i);
  return nullptr;
}

// ---- isosurfaces ----------------------------------------------------------------------------

void TDensityView::SetBuildProbe(std::function<void(int64_t)> probe) { BuildProbe() = std::move(probe); }

std::unique_ptr<TDensityView> TDensityView::Create(std::unique_ptr<TCubeData>& grid, double isovalue,
                                                   TDocumentView* /*documentView*/) {
  // Both checks run before any work, so a refused grid stays with the caller.
  if (!grid) throw EArgumentError("No grid to build an isosurface from");
  // A cancelled sampling leaves part of the lattice at zero: such a grid is never shown.
  if (!grid->IsComplete()) throw EArgumentError("The grid is incomplete: its sampling was cancelled");
  const TCubeDataCointainer& c = *grid->CubeDataCointainer();
  std::unique_ptr<TDensityView> view(new TDensityView());
  try {
    // The cell product is computed in int64, so large grids cannot overflow int.
    if (BuildProbe()) BuildProbe()(int64_t(c.nX) * c.nY * c.nZ);
    view->GlSurface = std::make_unique<TGlSurface>(grid->GetGrid().IsoLattice(), isovalue, float(c.Xmin), float(c.Xmax),
                                                   float(c.Ymin), float(c.Ymax), float(c.Zmin), float(c.ZMax));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  // Nothing below can fail: the view takes the grid only now.
  view->FIsovalue = isovalue;
  view->FCubeData = std::move(grid);
  return view;
}

TDensityView::~TDensityView() {
  GlSurface.reset();
  FCubeData.reset();
}

void TDensityView::SetIsoValue(double value) {
  FIsovalue = value;
  // GlSurface is always set, because Create is the only way to make a view.
  GlSurface->SetIsovalue(value);
}

void TDensityView::SetTransparency(double alpha) { GlSurface->SetTransparency(alpha); }

int64_t TDensityView::MemoryMBOfCells(int64_t nX, int64_t nY, int64_t nZ) {
  // 60 bytes per cell: 100×100×100 cells give 60·100/1024/1024·100·100 ≈ 57.22, which becomes 57.
  const float mb = float(60.0 * double(nX) / 1024 / 1024 * double(nY) * double(nZ));
  // nearbyint in the default rounding mode rounds half to even; the floor of 1 keeps tiny grids
  // from reporting 0.
  return std::max<int64_t>(1, static_cast<int64_t>(std::nearbyint(mb)));
}

int64_t TDensityView::GetMemoryMB() const {
  const TCubeDataCointainer& c = *FCubeData->CubeDataCointainer();
  return MemoryMBOfCells(c.nX, c.nY, c.nZ);
}

void TDensityView::DoLoadToScene(ISceneList& scene) { scene.AddSceneObject(GlSurface.get()); }

// ---- the document ---------------------------------------------------------------------------

TDocumentView::TDocumentView(const TAtomsData* atomsData)
    : MoleculeViews(std::make_unique<TMoleculeViews>()),
      DensityViews(std::make_unique<TDensityViews>()),
      OptScene3D(NewOptScene3D(atomsData)) {
  SetVersion(kVersion);
  SetMinCompatableVersion(kMinCompatibleVersion);
}

TDocumentView::~TDocumentView() {
  // Molecule views go before the options they reach through DocumentView.
  MoleculeViews.reset();
  DensityViews.reset();
  OptScene3D.reset();
}

void TDocumentView::UpdateFromOptScene3D() {
  // Only molecule views take the options; density views are left unchanged.
  for (int i = 0; i < MoleculeViews->Count(); ++i) MoleculeViews->Get(i)->Update();
}

void TDocumentView::DoLoadToScene(ISceneList& scene) {
  MoleculeViews->LoadToScene(scene);
  DensityViews->LoadToScene(scene);
}

}  // namespace zt
