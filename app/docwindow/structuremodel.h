// The item model of the structure window's tree: the calculations of a document and their custom
// orbital sets.
//
//   level 0  one row per calculation not deleted, in document order (an unrestricted pair gives
//            two rows); text FullName, check box = the calculation's visibility, read live
//   level 1  "Custom orbitals" (blue), the single child of an alpha or common calculation that
//            has custom sets
//   level 2  the custom sets of that calculation, in set order; text the set's Name
//
// Rows below level 0 are made when the view first asks for them and then stay until the next
// Rebuild, so counts never change behind the view's back.  The model only refers to the
// calculations and sets; Rebuild (or Clear) must follow any change of the document's structure
// (the owner does it from the main window's refresh).
//
// Checking a box goes through the document: refused when it would hide the last drawable
// calculation, otherwise TDocument::SetVisible (undoable) and ApplyOptions.  setData always answers
// false: the box shows what the calculation is, never what was clicked.
#pragma once

#include <QAbstractItemModel>

#include <memory>
#include <vector>

namespace zt {

class TCustomOrbitalsSet;
class TDocument;
class TMoUnit;

inline constexpr const char* kCustomOrbitalsText = "Custom orbitals";

class TStructureModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TStructureModel(QObject* parent = nullptr);
  ~TStructureModel() override;

  // Takes the document's calculations that are not deleted anew (nullptr: empty) and resets.
  void Rebuild(TDocument* document);
  void Clear() { Rebuild(nullptr); }
  TDocument* Document() const { return FDocument; }
  // The calculations of the rows of level 0, in order.
  const std::vector<TMoUnit*>& AvailableMoUnits() const { return FUnits; }
  // The texts of every row may have changed (a rename): the view repaints them.
  void TextsChanged();

  // ---- what a row stands for
  // 0, 1 or 2; -1 for an invalid index.
  static int Level(const QModelIndex& index);
  // Level 0: its calculation; level 1: the parent's; level 2: the alpha calculation of the
  // grandparent.  nullptr for an invalid index.
  TMoUnit* SelectedMoUnit(const QModelIndex& index) const;
  // The set of a level-2 row (nullptr otherwise).
  TCustomOrbitalsSet* OrbitalSet(const QModelIndex& index) const;
  // The row of a calculation on level 0 (invalid when absent).
  QModelIndex IndexOfMoUnit(const TMoUnit* unit) const;
  // The set row `setIndex` under the calculation (invalid when absent).
  QModelIndex IndexOfSet(const TMoUnit* unit, int setIndex) const;

  // ---- QAbstractItemModel
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // After a check box was applied to the document (also when the document refused nothing).
  void VisibilityApplied(TMoUnit* unit);

 private:
  struct Node;
  Node* NodeOf(const QModelIndex& index) const;
  // The children of a level-0 or level-1 row, made on first request.
  void EnsureChildren(Node& node) const;

  TDocument* FDocument = nullptr;
  std::vector<TMoUnit*> FUnits;
  std::vector<std::unique_ptr<Node>> FRoots;
};

}  // namespace zt
