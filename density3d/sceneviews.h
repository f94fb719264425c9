// Views: what every 3D picture of a document is loaded from.
//
// A molecule view turns the atoms of one calculation's 3D molecule into spheres and each bond
// into two half cylinders and two half lines that meet at the bond's midpoint; a density view
// turns one sampled grid into the isosurfaces at +isovalue and -isovalue; the document view holds
// all molecule views of a document, its cache of density views (density3d/isocache.h) and its
// display options.  Views own their scene objects.  A scene only keeps references to them, so a
// window clears its scene's object list (freeing nothing) and loads the views again for every
// picture; this goes through the small ISceneList interface, which the OpenGL scene implements
// (app/scene3d/scenelist.h) and tests fake.
//
// Loading comes in two forms: LoadToScene honours the view's visibility; a list's DoLoadToScene
// loads every listed view whatever its visibility (windows keep lists of their own for that).
// The atom and bond views inside a molecule view always follow their own visibility.  Every
// molecule view that is loaded sets the scene's point of origin to minus its centre, so of
// several the last one loaded wins.
//
// Views are never written to a stream (the document stores only the display options).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chem/glgeometry.h"
#include "chem/molecule3d.h"
#include "core/saving.h"
#include "density3d/sceneobjects.h"
#include "density3d/sceneoptions.h"

namespace zt {

class TCubeData;
class TDensityViews;
class TDocumentView;
class TMoleculeView;

// What views need of a scene.  The scene keeps references only.
class ISceneList {
 public:
  virtual ~ISceneList() = default;
  // Appends a reference to the object (the caller keeps owning it).
  virtual void AddSceneObject(TGLObject* object) = 0;
  // Empties the object list without freeing any object.
  virtual void ClearSceneObjects() = 0;
  // The translation of the whole model when drawn (x, y, z; the fourth component is 0).
  virtual void SetSceneOrigin(const TGL4DVector& origin) = 0;
  // Invalidates the scene's window so that it repaints.
  virtual void RefreshScene() = 0;
};

// ---- bases ----------------------------------------------------------------------------------

class TBasicView : public TSavingObj {
 public:
  TBasicView() = default;
  // Views are made from their data, never from a stream: raises EAbstractError.
  std::unique_ptr<TSavingObj> CreateX() const override;

  virtual void SetVisible(bool visible) { FVisible = visible; }
  virtual bool GetVisible() const { return FVisible; }
  // Adds the view's scene objects to the scene.
  virtual void DoLoadToScene(ISceneList& scene) = 0;
  // DoLoadToScene when the view is visible.
  virtual void LoadToScene(ISceneList& scene) {
    if (GetVisible()) DoLoadToScene(scene);
  }

 protected:
  bool FVisible = true;
};

// A list of views: owning (the document's lists) or not (the lists windows keep).
class TBasicViews : public TSavingObjs {
 public:
  explicit TBasicViews(bool ownsItems = true) : TSavingObjs(ownsItems) {}
  ZT_SAVING_CLASS(TBasicViews)
  // Views are never read from a stream.
  std::unique_ptr<TSavingObj> CreateChild() const override { return nullptr; }

  TBasicView* Get(int index) const { return static_cast<TBasicView*>(TSavingObjs::Get(index)); }
  // Every item's DoLoadToScene, visible or not.
  virtual void DoLoadToScene(ISceneList& scene);
  // Every item's LoadToScene.
  virtual void LoadToScene(ISceneList& scene);
  // Appends the view unless the list holds it already (an owning list takes it over then); the
  // view's position.
  int AddObj(TBasicView* view);
  // SetVisible(false) on every item.
  void HideAll();
};

// ---- atoms and bonds ------------------------------------------------------------------------

class TAtomView : public TBasicView {
 public:
  // A sphere of 24 slices and stacks at the atom's coordinates, radius = van der Waals radius / 5
  // (0 for an atom without element data), the element's colour, the atom's title as text.
  TAtomView(TAtom3D* atom, TMoleculeView* moleculeView);

  TAtom3D* FParentAtom = nullptr;               // not owned (the molecule's)
  std::unique_ptr<TGLSphere> FGLSphere;         // owned
  TMoleculeView* ParentMoleculeView = nullptr;  // the molecule view whose list holds this view

  // The element symbol (ShowSymbols) followed by the atom's number in its calculation
  // (ShowNumbers); empty without a molecule view.
  std::string GetTitle() const;
  // Applies the document's display options: text, colour, radius, visibility, quality.
  void Update();
  void DoLoadToScene(ISceneList& scene) override;
};

class TAtomViews : public TBasicViews {
 public:
  explicit TAtomViews(bool ownsItems = true) : TBasicViews(ownsItems) {}
  ZT_SAVING_CLASS(TAtomViews)
  TAtomView* Get(int index) const { return static_cast<TAtomView*>(TSavingObjs::Get(index)); }
  // The first atom view of the atom; nullptr when none.
  TAtomView* GetFromAtom(const TAtom3D* atom) const;
};

// One bond as two halves meeting at the midpoint, each drawn in its own atom's colour.
class TBondView : public TBasicView {
 public:
  // With P1, P2 the two spheres' centres and d = P2 - P1: Line1 from P1 to the midpoint, Line2
  // from the midpoint to P2; GlCylinder1 at P1 along d, GlCylinder2 at P2 along -d, both of
  // height |d| / 2 and radius BondSize (0.07 without a document view), 24 slices and stacks,
  // each in the colour of the sphere it starts from.
  TBondView(TAtomView* atomView1, TMoleculeView* moleculeView, TDocumentView* documentView, TAtomView* atomView2);
  ~TBondView() override;

  TAtomView* AtomView1 = nullptr;  // not owned
  TAtomView* AtomView2 = nullptr;  // not owned
  std::unique_ptr<TGLCylinder> GlCylinder1, GlCylinder2;
  std::unique_ptr<TGLLine> Line1, Line2;
  TMoleculeView* ParentMoleculeView = nullptr;

  // Applies the document's display options; nothing without a molecule view.  Reads the atom
  // spheres' colour and visibility, so the atom views are updated first.
  void Update();
  // Cylinder 1, cylinder 2, line 1, line 2.
  void DoLoadToScene(ISceneList& scene) override;
};

class TBondViews : public TBasicViews {
 public:
  explicit TBondViews(bool ownsItems = true) : TBasicViews(ownsItems) {}
  ZT_SAVING_CLASS(TBondViews)
  TBondView* Get(int index) const { return static_cast<TBondView*>(TSavingObjs::Get(index)); }
};

// ---- molecules ------------------------------------------------------------------------------

class TMoleculeView : public TBasicView {
 public:
  // One atom view per atom of the molecule, in vertex order; a bond view for every pair i < j,
  // in order of i and then j, that the bond rule (IsBondBetween) joins; Origin := the
  // molecule's centre (the plain mean of the coordinates).  The molecule stays its owner's.
  TMoleculeView(TMolecule3D* molecule, TDocumentView* documentView);
  // The bond views, then the atom views.
  ~TMoleculeView() override;

  TMolecule3D* FMolecule = nullptr;       // not owned (the calculation's)
  TDocumentView* DocumentView = nullptr;  // whose options it is drawn with; not owned
  std::unique_ptr<TAtomViews> AtomViews;
  std::unique_ptr<TBondViews> BondsViews;
  double Origin[3] = {0, 0, 0};  // Angstrom

  // Atom views (visible ones), bond views (visible ones), then the scene's point of origin
  // := -Origin.
  void DoLoadToScene(ISceneList& scene) override;
  // Update on every atom view, then on every bond view.
  void Update();
};

class TMoleculeViews : public TBasicViews {
 public:
  explicit TMoleculeViews(bool ownsItems = true) : TBasicViews(ownsItems) {}
  ZT_SAVING_CLASS(TMoleculeViews)
  TMoleculeView* Get(int index) const { return static_cast<TMoleculeView*>(TSavingObjs::Get(index)); }
  // The first view of the molecule; nullptr when none.
  TMoleculeView* Mol3DtoMolView(const TMolecule3D* molecule) const;
  bool HasMoleculeViewWithMolecule3D(const TMolecule3D* molecule) const { return Mol3DtoMolView(molecule) != nullptr; }
};

// The bond pairs of a list of atoms, (i, j) with i < j in order of i and then j, exactly those
// for which IsBondBetween holds.  Large molecules are searched through a cell list; atoms with
// coordinates or radii that are not finite make it fall back to the plain scan over all pairs.
std::vector<std::pair<int, int>> FindBondPairs(const std::vector<const TAtom3D*>& atoms);

// ---- isosurfaces ----------------------------------------------------------------------------

// One isosurface over a sampled grid, which it owns.  The cells of the grid are not stored: the
// surface reads each cell's eight corners from its (i, j, k) in the order of the marching-cubes
// tables.
class TDensityView : public TBasicView {
 public:
  // Bytes counted per cell in the memory estimate; callers also use it per point when they
  // estimate a grid before computing it.
  static constexpr int PointMemorySize = 60;

  // Takes the grid from `grid` and builds both surfaces at `isovalue` (box of the grid as
  // single-precision values).  Refused, with `grid` left to the caller: a grid whose sampling
  // did not run to its end (EArgumentError) and a lack of memory while building (EOutOfMemory
  // "Out of memory").  The document view is not used.
  static std::unique_ptr<TDensityView> Create(std::unique_ptr<TCubeData>& grid, double isovalue,
                                              TDocumentView* documentView = nullptr);
  // The surface, then the grid.
  ~TDensityView() override;

  TCubeData* CubeData() const { return FCubeData.get(); }
  std::unique_ptr<TGlSurface> GlSurface;

  double IsoValue() const { return FIsovalue; }
  // Records the value; the surface rebuilds its meshes (when the value changed by at least
  // 1e-12) only before it is next drawn or its meshes are read.
  void SetIsoValue(double value);
  // Alpha (0 to 1) of both surfaces.
  void SetTransparency(double alpha);
  // max(1, round(Single(60 nX / 1024 / 1024 nY nZ))) over the grid's cells, half to even.
  int64_t GetMemoryMB() const;
  static int64_t MemoryMBOfCells(int64_t nX, int64_t nY, int64_t nZ);

  void DoLoadToScene(ISceneList& scene) override;

  // Tests only: called with the cell count before the surfaces are built; it may raise (a
  // builder that runs out of memory).  Empty: none.
  static void SetBuildProbe(std::function<void(int64_t cells)> probe);

 private:
  TDensityView() = default;
  std::unique_ptr<TCubeData> FCubeData;
  double FIsovalue = 0;
};

// ---- the document ---------------------------------------------------------------------------

class TDocumentView : public TBasicView {
 public:
  static constexpr double kVersion = 1.6;
  static constexpr double kMinCompatibleVersion = 1.6;

  // Empty molecule views and cache, and the default display options with one material per
  // element of the table (none without a table).
  explicit TDocumentView(const TAtomsData* atomsData);
  // The molecule views, the density views, then the options.
  ~TDocumentView() override;

  std::unique_ptr<TMoleculeViews> MoleculeViews;
  std::unique_ptr<TDensityViews> DensityViews;
  std::unique_ptr<TOptScene3D> OptScene3D;

  // For every molecule view in list order: its atom views, then its bond views take the options.
  void UpdateFromOptScene3D();
  // The visible molecule views, then the visible density views.
  void DoLoadToScene(ISceneList& scene) override;
};

}  // namespace zt
