/*
 * Builds a lazily filled three-level tree over a document's calculations for a Qt view. Rebuild
 * makes the level-0 nodes from the list of calculations that are not deleted. EnsureChildren makes
 * the rows below a node the first time index or rowCount asks for them and marks that node as
 * built. Each QModelIndex carries a raw pointer to its Node, held in internalPointer. Nodes are
 * owned by FRoots and by their parent's children, so they stay valid until the next Rebuild, which
 * frees them inside a model reset. Check boxes change visibility only through TDocument.
 */
#include "app/docwindow/structuremodel.h"

#include <QColor>

#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/workmo.h"

namespace zt {

// row is the node's position under its parent and is used by parent() to rebuild the parent's
// index. The single level-1 node keeps row 0. built stays true even when no children resulted.
struct TStructureModel::Node {
  int level = 0;
  int row = 0;
  Node* parent = nullptr;
  TMoUnit* unit = nullptr;             // levels 0 and 1: the calculation; level 2: the alpha one
  TCustomOrbitalsSet* set = nullptr;   // level 2
  bool built = false;
  std::vector<std::unique_ptr<Node>> children;
};

TStructureModel::TStructureModel(QObject* parent) : QAbstractItemModel(parent) {}
TStructureModel::~TStructureModel() = default;

void TStructureModel::Rebuild(TDocument* document) {
  // The reset must begin before clear(), because views still hold indexes that point at the old
  // nodes.
  beginResetModel();
  FDocument = document;
  FUnits.clear();
  FRoots.clear();
  if (document && document->WorkMo) {
    // Only the calculation pointers are kept; the list object itself is released when this block
    // ends.
    std::unique_ptr<TListOfMoUnit> list = document->WorkMo->ListOfMoUnit()->GetNotDeletedList();
    FUnits.reserve(static_cast<size_t>(list->Count()));
    FRoots.reserve(static_cast<size_t>(list->Count()));
    for (int i = 0; i < list->Count(); ++i) {
      auto node = std::make_unique<Node>();
      node->level = 0;
      node->row = i;
      node->unit = list->Get(i);
      FUnits.push_back(node->unit);
      FRoots.push_back(std::move(node));
    }
  }
  endResetModel();
}

void TStructureModel::TextsChanged() {
  if (FRoots.empty()) return;
  // Only level-0 rows are refreshed; set names at level 2 are not.
  emit dataChanged(index(0, 0), index(static_cast<int>(FRoots.size()) - 1, 0), {Qt::DisplayRole, Qt::CheckStateRole});
}

TStructureModel::Node* TStructureModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

// This runs from const methods, so it changes the nodes and not the model's own members. Because
// built is set before any check, a node found empty stays empty until Rebuild.
void TStructureModel::EnsureChildren(Node& node) const {
  if (node.built) return;
  node.built = true;
  // Only an alpha or common calculation with at least one custom set gets the "Custom orbitals"
  // child.
  if (node.level == 0) {
    TMoUnit* u = node.unit;
    if (!u || !u->IsAlphaOrComm()) return;
    TCustomOrbitalsSets* sets = u->CustomOrbitalsSets();
    if (!sets || sets->IsEmpty()) return;
    auto child = std::make_unique<Node>();
    child->level = 1;
    child->parent = &node;
    child->unit = u;
    node.children.push_back(std::move(child));
  } else if (node.level == 1) {
    // Sets are read from the alpha calculation, matching what SelectedMoUnit reports for level 2.
    TMoUnit* alpha = node.unit ? node.unit->AlphaMoUnit() : nullptr;
    TCustomOrbitalsSets* sets = alpha ? alpha->CustomOrbitalsSets() : nullptr;
    for (int i = 0; sets && i < sets->Count(); ++i) {
      auto child = std::make_unique<Node>();
      child->level = 2;
      child->row = i;
      child->parent = &node;
      child->unit = alpha;
      child->set = sets->Get(i);
      node.children.push_back(std::move(child));
    }
  }
}

int TStructureModel::Level(const QModelIndex& index) {
  return index.isValid() ? static_cast<Node*>(index.internalPointer())->level : -1;
}

TMoUnit* TStructureModel::SelectedMoUnit(const QModelIndex& index) const {
  const Node* n = NodeOf(index);
  return n ? n->unit : nullptr;
}

TCustomOrbitalsSet* TStructureModel::OrbitalSet(const QModelIndex& index) const {
  const Node* n = NodeOf(index);
  return n && n->level == 2 ? n->set : nullptr;
}

QModelIndex TStructureModel::IndexOfMoUnit(const TMoUnit* unit) const {
  for (size_t i = 0; i < FRoots.size(); ++i)
    if (FRoots[i]->unit == unit) return createIndex(static_cast<int>(i), 0, FRoots[i].get());
  return {};
}

QModelIndex TStructureModel::IndexOfSet(const TMoUnit* unit, int setIndex) const {
  const QModelIndex top = IndexOfMoUnit(unit);
  // The sets hang under the single level-1 row at row 0. rowCount creates these rows on demand.
  if (!top.isValid() || rowCount(top) == 0) return {};
  const QModelIndex custom = index(0, 0, top);
  if (setIndex < 0 || setIndex >= rowCount(custom)) return {};
  return index(setIndex, 0, custom);
}

QModelIndex TStructureModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) {
    if (row >= static_cast<int>(FRoots.size())) return {};
    return createIndex(row, 0, FRoots[static_cast<size_t>(row)].get());
  }
  Node* p = NodeOf(parent);
  // Creates the parent's children on demand before checking the row.
  EnsureChildren(*p);
  if (row >= static_cast<int>(p->children.size())) return {};
  return createIndex(row, 0, p->children[static_cast<size_t>(row)].get());
}

QModelIndex TStructureModel::parent(const QModelIndex& child) const {
  const Node* n = NodeOf(child);
  // Level-0 nodes have no parent node, so they answer the invalid root index.
  if (!n || !n->parent) return {};
  return createIndex(n->parent->row, 0, n->parent);
}

int TStructureModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  if (!parent.isValid()) return static_cast<int>(FRoots.size());
  Node* p = NodeOf(parent);
  // Level-2 rows are leaves and are answered without building anything.
  if (p->level >= 2) return 0;
  EnsureChildren(*p);
  return static_cast<int>(p->children.size());
}

int TStructureModel::columnCount(const QModelIndex&) const { return 1; }

// Going through rowCount builds the children, so the expand arrow appears only when rows exist.
bool TStructureModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TStructureModel::data(const QModelIndex& index, int role) const {
  const Node* n = NodeOf(index);
  if (!n) return {};
  switch (n->level) {
    case 0:
      if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QString::fromStdString(n->unit->FullName());
      // Read from the calculation every time: undo and the diagram change it too.
      if (role == Qt::CheckStateRole) return n->unit->GetVisible() ? Qt::Checked : Qt::Unchecked;
      break;
    case 1:
      if (role == Qt::DisplayRole) return QString::fromLatin1(kCustomOrbitalsText);
      if (role == Qt::ForegroundRole) return QColor(0, 0, 255);
      break;
    case 2:
      if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QString::fromStdString(n->set->Name);
      break;
    default:
      break;
  }
  return {};
}

bool TStructureModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  Node* n = NodeOf(index);
  // Only the check box of a level-0 row, with a document present, is handled.
  if (!n || n->level != 0 || role != Qt::CheckStateRole || !FDocument) return false;
  TMoUnit* unit = n->unit;
  const bool visible = value.toInt() == Qt::Checked;
  if (visible == unit->GetVisible()) return false;
  // The last drawable calculation is not hidden from here.  (Showing one is always allowed, so a
  // document whose calculations are all hidden can get them back.)
  if (!visible && FDocument->WorkMo->ListOfMoUnit()->VisibleCount(unit) == 0) return false;
  TDocument* doc = FDocument;
  // SetVisible and ApplyOptions may reset this model. The persistent index becomes invalid in that
  // case, and the repaint below is then skipped.
  const QPersistentModelIndex keep(index);
  doc->SetVisible(unit, visible, true);
  doc->ApplyOptions();
  if (keep.isValid()) emit dataChanged(keep, keep, {Qt::CheckStateRole});
  emit VisibilityApplied(unit);
  // The box follows the calculation, not the click.
  return false;
}

Qt::ItemFlags TStructureModel::flags(const QModelIndex& index) const {
  const Node* n = NodeOf(index);
  if (!n) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only calculations get a check box, and no row is editable.
  if (n->level == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

}  // namespace zt
