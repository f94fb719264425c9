// The 3D part of one document: an element table of its own and the document view, which holds
// the document's molecule views, its cache of isosurfaces and its 3D display options.  The
// document creates it on first use and keeps its molecule views in step with its calculations
// (SynchronizeWithCalculations); every window that draws a 3D picture of a document reaches the
// views through it.
#pragma once

#include <memory>

#include "chem/elements.h"
#include "density3d/sceneviews.h"

namespace zt {

class TListOfMoUnit;

class TDocument3D {
 public:
  // The element table over the program's element document (the data module's), and a document
  // view with the default options and one material per element.
  TDocument3D();
  // The same over another element document, which must outlive the 3D document.
  explicit TDocument3D(TAtomsXmlDocument& elementXml);
  // The document view (with every view and the options), then the element table.
  ~TDocument3D();
  TDocument3D(const TDocument3D&) = delete;
  TDocument3D& operator=(const TDocument3D&) = delete;

  std::unique_ptr<TAtomsData> FAtomsData;
  std::unique_ptr<TDocumentView> DocumentView;

  // The visible molecule views (spheres, half cylinders, half lines, point of origin), then the
  // visible isosurface views.
  void LoadObjsToScene(ISceneList& scene);

  // Outside loading: for the calculations not deleted, one per unrestricted pair, in list order,
  // appends a molecule view (construction look) for each 3D molecule that has none; then removes
  // and frees every molecule view whose molecule belongs to none of them, keeping the order of
  // the others; the cache's listeners hear of each view before it is freed.  While loading
  // nothing changes.
  void SynchronizeWithCalculations(const TListOfMoUnit& calculations, bool loading);
};

}  // namespace zt
