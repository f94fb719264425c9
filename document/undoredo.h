// Undo and redo: every edit of a document's annotations, chart texts, energy ranges and
// calculations is recorded as an action that can undo and redo itself; a document keeps two
// stacks of them (MO diagram and spectrum chart) with a cursor.
//
// Objects that actions handle are shared: the list that holds an annotation and every action that
// names it each keep a std::shared_ptr, so an object named by a live action stays usable until
// that action is finished.
//
// Mementos are the object's stored payload (without the two version doubles); marks append their
// rendered picture.  A memento also keeps the objects the payload names by number (attached
// calculation, connector ends, an electron's level bar) as they were resolved when it was taken,
// and replay restores those by identity: running numbers shift when calculations are reordered or
// deleted, so replay by number could bind to another level.
#pragma once

#include <memory>
#include <vector>

#include "core/saving.h"
#include "core/streams.h"

namespace zt {

class TDocument;

// The resolved references of a memento.
class TURReferences {
 public:
  virtual ~TURReferences() = default;
  virtual bool SameAs(const TURReferences& other) const = 0;
};

// A snapshot of an object: its bytes and, when it names other objects, their identities.
class TURMemento {
 public:
  TMemoryStream Stream;
  std::unique_ptr<TURReferences> References;
  // Equal bytes and equal references: replaying one instead of the other changes nothing.
  bool SameAs(const TURMemento& other) const;
};

// What undo actions can handle.
class IObjWithSaveLoadToURStream {
 public:
  virtual ~IObjWithSaveLoadToURStream() = default;
  // The implementing object itself.
  virtual TSavingObj* GetObject() = 0;
  virtual void SetDeleted(bool value) = 0;
  virtual bool GetDeleted() const = 0;
  // The memento bytes, written at the stream's position.
  virtual void SaveToURStream(TMemoryStream& stream) const = 0;
  // Reads memento bytes back from the stream's first byte.
  virtual void LoadFromURStream(TMemoryStream& stream) = 0;

  // Snapshots with references; objects that name nothing keep the plain byte forms.
  virtual std::unique_ptr<TURMemento> TakeMemento() const;
  virtual void RestoreMemento(TURMemento& memento);
};

using TURObject = std::shared_ptr<IObjWithSaveLoadToURStream>;

// ---- actions ----------------------------------------------------------------------------------

class TUndoRedoAction {
 public:
  TUndoRedoAction() = default;
  TUndoRedoAction(const TUndoRedoAction&) = delete;
  TUndoRedoAction& operator=(const TUndoRedoAction&) = delete;
  virtual ~TUndoRedoAction() = default;

  virtual void Undo() = 0;
  virtual void Redo() = 0;
  // Releases what the action holds.  The owner calls it once, right before freeing the action.
  virtual void Finish() = 0;
};

using TUndoRedoActionPtr = std::unique_ptr<TUndoRedoAction>;

// Finishes and frees an action (nil-safe).
void FinishAction(TUndoRedoActionPtr action);

// A modification of one object: mementos before and after.
class TURAModifyObj : public TUndoRedoAction {
 public:
  // Keeps the object and takes the before-memento.
  static std::unique_ptr<TURAModifyObj> BeginModify(TURObject obj);
  // Takes the after-memento.
  void EndModify();
  // The two mementos are the same (the change changed nothing); true before EndModify.
  bool ChangesNothing() const;

  void Undo() override;
  void Redo() override;
  void Finish() override;

  const TURObject& ObjWithSaveLoadToURStream() const { return FObj; }
  const TURMemento* BeforeState() const { return FBefore.get(); }
  const TURMemento* NowState() const { return FNow.get(); }

 private:
  TURObject FObj;
  std::unique_ptr<TURMemento> FBefore, FNow;
};

// Creation of one object that the caller has just created and added to its list.
class TURACreateObj : public TUndoRedoAction {
 public:
  static std::unique_ptr<TURACreateObj> CreateFromExisting(TURObject obj);
  void Undo() override;
  void Redo() override;
  void Finish() override { FObj.reset(); }
  const TURObject& ObjWithSaveLoadToURStream() const { return FObj; }

 private:
  TURObject FObj;
};

// Deletion of one object; performed at once (the object stays in its list, marked deleted).
class TURADeleteObj : public TUndoRedoAction {
 public:
  static std::unique_ptr<TURADeleteObj> CreateFromExisted(TURObject obj);
  void Undo() override;
  void Redo() override;
  void Finish() override { FObj.reset(); }
  const TURObject& ObjWithSaveLoadToURStream() const { return FObj; }

 private:
  TURObject FObj;
};

// An owning stack of actions with a cursor: actions below StateNumber are in effect.
class TUndoRedoActionList {
 public:
  TUndoRedoActionList() = default;
  TUndoRedoActionList(const TUndoRedoActionList&) = delete;
  TUndoRedoActionList& operator=(const TUndoRedoActionList&) = delete;
  // Finishes every action (the last first).
  ~TUndoRedoActionList();

  int StateNumber = 0;

  int Count() const { return static_cast<int>(FItems.size()); }
  // EListError out of range.
  TUndoRedoAction* GetItem(int index) const;
  void Add(TUndoRedoActionPtr action);
  // Removes the last action and hands it over (nullptr when empty).
  TUndoRedoActionPtr ExtractLast();
  // Finishes every action (the last first) and empties the list; StateNumber 0.
  void ClearAndFinish();

 private:
  std::vector<TUndoRedoActionPtr> FItems;
};

// Actions replayed together.
class TUndoRedoActionGroup : public TUndoRedoAction {
 public:
  TUndoRedoActionList Items;
  bool IsEmpty() const { return Items.Count() == 0; }
  // Redoes the items from the first to the last.
  void Redo() override;
  // Undoes them from the last to the first.
  void Undo() override;
  void Finish() override { Items.ClearAndFinish(); }
};

// A chart whose energy range can be animated back and forth (the document window's MO chart with
// its left axis, the spectrum window's chart with its bottom axis).
class IChartRangeHost {
 public:
  virtual ~IChartRangeHost() = default;
  virtual double AxisMinimum() const = 0;
  virtual double AxisMaximum() const = 0;
  virtual void SetMinMaxAnim(double min1, double max1, double min2, double max2, int numSteps, bool needRepaint) = 0;
};

// A change of a chart's energy range.  The chart is the one being edited when the action is
// replayed (FActiveEditingAction of the document: 0 MO diagram, 1 spectrum chart).
class TURASetMinMax : public TUndoRedoAction {
 public:
  TURASetMinMax(TDocument* document, double fMin, double fMax, double lMin, double lMax)
      : Document(document), FMin(fMin), FMax(fMax), LMin(lMin), LMax(lMax) {}
  void Undo() override { AnimateTo(FMin, FMax); }
  void Redo() override { AnimateTo(LMin, LMax); }
  void Finish() override { Document = nullptr; }

  TDocument* Document;
  double FMin, FMax, LMin, LMax;

 private:
  void AnimateTo(double min, double max);
};

}  // namespace zt
