/*
 * Implements mementos, the single-object undo actions, the owning action stack and action groups.
 * A modify action keeps the object and two mementos from TakeMemento, and undo or redo restores
 * one of them. Create and delete actions only toggle the object's deleted flag, so the object
 * stays in its list and in the action's share. The stack frees its actions from the end, finishing
 * each one on the way out. A range action animates whichever chart host the document is editing at
 * replay time.
 */
#include "document/undoredo.h"

#include "core/errors.h"
#include "document/document.h"

namespace zt {

// ---- mementos ---------------------------------------------------------------------------------

bool TURMemento::SameAs(const TURMemento& other) const {
  if (Stream.Bytes() != other.Stream.Bytes()) return false;
  // When either memento lacks references they match only if both lack them; the bytes were already
  // found equal.
  if (!References || !other.References) return !References && !other.References;
  return References->SameAs(*other.References);
}

std::unique_ptr<TURMemento> IObjWithSaveLoadToURStream::TakeMemento() const {
  auto m = std::make_unique<TURMemento>();
  SaveToURStream(m->Stream);
  return m;
}

void IObjWithSaveLoadToURStream::RestoreMemento(TURMemento& memento) { LoadFromURStream(memento.Stream); }

// ---- actions ----------------------------------------------------------------------------------

void FinishAction(TUndoRedoActionPtr action) {
  if (action) action->Finish();
}

std::unique_ptr<TURAModifyObj> TURAModifyObj::BeginModify(TURObject obj) {
  auto a = std::unique_ptr<TURAModifyObj>(new TURAModifyObj());
  a->FObj = std::move(obj);
  // With a null object no before-memento is taken, so ChangesNothing stays true and Undo does
  // nothing.
  if (a->FObj) a->FBefore = a->FObj->TakeMemento();
  return a;
}

void TURAModifyObj::EndModify() {
  if (FObj) FNow = FObj->TakeMemento();
}

bool TURAModifyObj::ChangesNothing() const {
  // A missing memento (before EndModify, or no object) counts as no change.
  if (!FBefore || !FNow) return true;
  return FBefore->SameAs(*FNow);
}

void TURAModifyObj::Undo() {
  if (FObj && FBefore) FObj->RestoreMemento(*FBefore);
}

void TURAModifyObj::Redo() {
  if (FObj && FNow) FObj->RestoreMemento(*FNow);
}

void TURAModifyObj::Finish() {
  FObj.reset();
  FBefore.reset();
  FNow.reset();
}

std::unique_ptr<TURACreateObj> TURACreateObj::CreateFromExisting(TURObject obj) {
  auto a = std::unique_ptr<TURACreateObj>(new TURACreateObj());
  a->FObj = std::move(obj);
  return a;
}

void TURACreateObj::Undo() {
  if (FObj) FObj->SetDeleted(true);
}

void TURACreateObj::Redo() {
  if (FObj) FObj->SetDeleted(false);
}

std::unique_ptr<TURADeleteObj> TURADeleteObj::CreateFromExisted(TURObject obj) {
  auto a = std::unique_ptr<TURADeleteObj>(new TURADeleteObj());
  a->FObj = std::move(obj);
  // The deletion takes effect when the action is built, not on a first Redo.
  if (a->FObj) a->FObj->SetDeleted(true);
  return a;
}

void TURADeleteObj::Undo() {
  if (FObj) FObj->SetDeleted(false);
}

void TURADeleteObj::Redo() {
  if (FObj) FObj->SetDeleted(true);
}

// ---- the stack --------------------------------------------------------------------------------

TUndoRedoActionList::~TUndoRedoActionList() { ClearAndFinish(); }

TUndoRedoAction* TUndoRedoActionList::GetItem(int index) const {
  CheckListIndex(index, Count());
  return FItems[index].get();
}

void TUndoRedoActionList::Add(TUndoRedoActionPtr action) {
  if (action) FItems.push_back(std::move(action));
}

TUndoRedoActionPtr TUndoRedoActionList::ExtractLast() {
  if (FItems.empty()) return nullptr;
  TUndoRedoActionPtr a = std::move(FItems.back());
  FItems.pop_back();
  // Keeps the cursor within the count: with 5 actions and StateNumber 5, extracting one leaves
  // both at 4.
  if (StateNumber > Count()) StateNumber = Count();
  return a;
}

void TUndoRedoActionList::ClearAndFinish() {
  while (!FItems.empty()) FinishAction(ExtractLast());
  StateNumber = 0;
}

void TUndoRedoActionGroup::Redo() {
  for (int i = 0; i < Items.Count(); ++i) Items.GetItem(i)->Redo();
}

void TUndoRedoActionGroup::Undo() {
  for (int i = Items.Count() - 1; i >= 0; --i) Items.GetItem(i)->Undo();
}

void TURASetMinMax::AnimateTo(double min, double max) {
  if (!Document) return;
  // Code 1 selects the spectrum host; any other value selects the MO host.
  IChartRangeHost* host = Document->FActiveEditingAction == 1 ? Document->SpectrRangeHost : Document->MoRangeHost;
  if (!host) return;
  // One animation step from the current axis range to the target, then a repaint.
  host->SetMinMaxAnim(host->AxisMinimum(), host->AxisMaximum(), min, max, 1, true);
}

}  // namespace zt
