/*
 * Owns the element table and the document view built over it, and keeps the molecule views in step
 * with the calculations. Synchronizing first adds views for newly shown molecules while collecting
 * every shown molecule in a set. It then removes the views outside that set, announcing each to
 * the cache's listeners before freeing it.
 */
#include "density3d/document3d.h"

#include <unordered_set>

#include "density3d/isocache.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"

namespace zt {

TDocument3D::TDocument3D() : TDocument3D(dmData().xmldocAtoms()) {}

TDocument3D::TDocument3D(TAtomsXmlDocument& elementXml)
    : FAtomsData(std::make_unique<TAtomsData>(elementXml)),
      DocumentView(std::make_unique<TDocumentView>(FAtomsData.get())) {}

// The view was built over the table's pointer, so it goes first and never refers to a freed table.
TDocument3D::~TDocument3D() {
  DocumentView.reset();
  FAtomsData.reset();
}

void TDocument3D::LoadObjsToScene(ISceneList& scene) { DocumentView->LoadToScene(scene); }

void TDocument3D::SynchronizeWithCalculations(const TListOfMoUnit& calculations, bool loading) {
  if (loading) return;
  TMoleculeViews& views = *DocumentView->MoleculeViews;
  std::unordered_set<const TMolecule3D*> shown;
  const int n = calculations.GetNotDeletedCount_OnlyOneMoUnitPerUHF();
  for (int i = 0; i < n; ++i) {
    TMoUnit* unit = calculations.GetNotDeleted_OnlyOneMoUnitPerUHF(i);
    TMolecule3D* molecule = unit ? unit->Molecule3D() : nullptr;
    if (!molecule) continue;  // a calculation without atoms has nothing to show
    shown.insert(molecule);
    if (!views.HasMoleculeViewWithMolecule3D(molecule)) views.Add(new TMoleculeView(molecule, DocumentView.get()));
  }
  // Walks backwards, so deleting index i leaves the indices still to visit unchanged.
  for (int i = views.Count() - 1; i >= 0; --i) {
    if (shown.count(views.Get(i)->FMolecule)) continue;
    // Windows that list the view drop it first, so none draws it after it is freed.
    DocumentView->DensityViews->NotifyMoleculeViewFreeing(*views.Get(i));
    views.DeleteAndFree(i);
  }
}

}  // namespace zt
