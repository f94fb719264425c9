// Undo and redo: the redo tail discarded on a push (annotations whose creation is discarded are
// destroyed, those created inside a group stay deleted), deleting the selection as one step,
// FileSaved, modifications of text, picture and position as one step, the range action replayed
// on the chart being edited, and the two stacks kept apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "doc_test_util.h"

using namespace zt;
using namespace zt::doctest;

namespace {

// Counts exact matches of an entry in the log; the tests use it to check that each action's finish
// ran exactly once, no more and no less.
int CountOf(const std::vector<std::string>& log, const std::string& entry) {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// IndexOf returns a negative value when the item is absent, so this is true only while the list
// still holds the object, deleted or not.
bool InList(const TToolComponents& list, const TToolComponent* item) { return list.IndexOf(item) >= 0; }

}  // namespace

// Two actions are pushed and both undone, then a third push must finish the redo tail from the top
// down and leave only the new action.
TEST(UndoRedo, PushAfterUndoDiscardsTheTailTopDown) {
  std::vector<std::string> log;  // outlives the document, whose actions write to it
  TFixedAxes axes;
  TDocument doc(&axes);
  doc.AddUndoRedoAction(std::make_unique<TLoggingAction>("A", &log));
  doc.AddUndoRedoAction(std::make_unique<TLoggingAction>("B", &log));
  // StateNumber counts the applied actions below the cursor: each push adds one, so two pushes
  // give 2.
  EXPECT_EQ(doc.UndoRedoActionListMO->StateNumber, 2);
  doc.Undo();
  doc.Undo();
  EXPECT_FALSE(doc.CanUndo());
  // With StateNumber already at 0, a further Undo must neither fail nor add a log entry.
  doc.Undo();  // nothing left: no effect
  doc.AddUndoRedoAction(std::make_unique<TLoggingAction>("C", &log));

  const TUndoRedoActionList& list = *doc.UndoRedoActionListMO;
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(static_cast<TLoggingAction*>(list.GetItem(0))->name, "C");
  EXPECT_EQ(list.StateNumber, 1);
  EXPECT_FALSE(doc.CanRedo());
  EXPECT_TRUE(doc.CanUndo());
  // The discarded A and B are each finished once, while C, which stays on the stack, is not
  // finished yet.
  EXPECT_EQ(CountOf(log, "finish A"), 1);
  EXPECT_EQ(CountOf(log, "finish B"), 1);
  EXPECT_EQ(CountOf(log, "finish C"), 0);
  // B (on top) goes before A.
  EXPECT_LT(std::find(log.begin(), log.end(), "finish B"), std::find(log.begin(), log.end(), "finish A"));
  // The two undo entries come first in the log, so the finish entries written by the discard can
  // only follow them.
  EXPECT_EQ((std::vector<std::string>{"undo B", "undo A"}), std::vector<std::string>(log.begin(), log.begin() + 2));
}

// A mark whose only creation record is thrown away must be removed from its list and freed, not
// just left flagged as deleted.
TEST(UndoRedo, DiscardedCreationDestroysTheMark) {
  std::vector<std::string> log;  // outlives the document, whose actions write to it
  TFixedAxes axes;
  TDocument doc(&axes);
  std::weak_ptr<TMoMark> weak;
  {
    auto m = NewMark(doc, 40, 20, 400, -10, false);
    // The weak pointer watches the mark's lifetime without keeping it alive; once the local shared
    // pointer goes out of scope, the document holds the only strong reference.
    weak = m;
    doc.AddCreated(*doc.MoMarks, m);
  }
  EXPECT_FALSE(weak.expired());
  // Undoing a creation only flags the mark as deleted; it stays alive and in MoMarks, as the next
  // three checks show.
  doc.Undo();
  ASSERT_FALSE(weak.expired());
  EXPECT_TRUE(weak.lock()->GetDeleted());
  EXPECT_TRUE(InList(*doc.MoMarks, weak.lock().get()));

  // Pushing X discards the undone creation, which drops the mark from MoMarks and lets it expire;
  // the single action left is X.
  doc.AddUndoRedoAction(std::make_unique<TLoggingAction>("X", &log));
  EXPECT_EQ(doc.MoMarks->Count(), 0);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(doc.UndoRedoActionListMO->Count(), 1);
}

// A creation wrapped in a group is discarded differently: the mark stays in its list, still
// deleted, and is not destroyed.
TEST(UndoRedo, CreationInsideADiscardedGroupStaysDeleted) {
  TFixedAxes axes;
  TDocument doc(&axes);
  auto m = NewMark(doc, 40, 20, 400, -10);
  auto group = std::make_unique<TUndoRedoActionGroup>();
  group->Items.Add(TURACreateObj::CreateFromExisting(m));
  doc.AddUndoRedoAction(std::move(group));
  doc.Undo();
  EXPECT_TRUE(m->GetDeleted());
  // A null push pushes nothing but still discards the redo tail, which here is the whole group, so
  // the list ends empty.
  doc.AddUndoRedoAction(nullptr);
  EXPECT_EQ(doc.UndoRedoActionListMO->Count(), 0);
  ASSERT_EQ(doc.MoMarks->Count(), 1);
  EXPECT_EQ(doc.MoMarks->Get(0), m.get());
  EXPECT_TRUE(m->GetDeleted());
  // A count of 2 shows that the discard released none of the references held by MoMarks or by the
  // test.
  EXPECT_EQ(m.use_count(), 2);  // the list and this test
}

// Four marks are selected, one of them hidden; the delete must become one group action holding
// only the three visible marks.
TEST(UndoRedo, DeletingTheSelectionIsOneStep) {
  TFixedAxes axes;
  TDocument doc(&axes);
  TRecordingHost host;
  doc.Host = &host;
  std::vector<std::shared_ptr<TMoMark>> marks;
  for (int i = 0; i < 4; ++i) marks.push_back(NewMark(doc, 40, 20, 100.0 + 200 * i, -10));
  // A hidden mark is skipped by the delete, so the group holds 3 items and this mark is never
  // flagged as deleted.
  marks[3]->SetVisible(false);  // selected but not drawable
  for (auto& m : marks) doc.AllGraphicTools->SelectedToolComponents.Add(m.get());
  doc.FileSaved = true;

  doc.DelSelectedGraphicToolsWithUndoRedo();
  ASSERT_EQ(doc.UndoRedoActionListMO->Count(), 1);
  auto* group = dynamic_cast<TUndoRedoActionGroup*>(doc.UndoRedoActionListMO->GetItem(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Items.Count(), 3);
  EXPECT_TRUE(doc.AllGraphicTools->SelectedToolComponents.IsEmpty());
  EXPECT_FALSE(doc.FileSaved);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(marks[i]->GetDeleted());
  EXPECT_FALSE(marks[3]->GetDeleted());
  // Deleting only sets the flag, so the list keeps all 4 marks and undo can bring them back.
  EXPECT_EQ(doc.MoMarks->Count(), 4);  // deleted objects stay in their list

  doc.Undo();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(marks[i]->GetDeleted());
  // After the undo, each host counter reads 1.
  EXPECT_EQ(host.toolWinds, 1);
  EXPECT_EQ(host.statusBar, 1);
  doc.Redo();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(marks[i]->GetDeleted());
  // Redo replays the whole group as one step, so the stack counts one applied action.
  EXPECT_EQ(doc.UndoRedoActionListMO->StateNumber, 1);
}

// When the selection holds nothing deletable, no empty group is pushed and the document keeps its
// saved state.
TEST(UndoRedo, NothingDeletableSelectedPushesNothing) {
  TFixedAxes axes;
  TDocument doc(&axes);
  auto hidden = NewMark(doc, 40, 20, 100, -10);
  hidden->SetVisible(false);
  doc.AllGraphicTools->SelectedToolComponents.Add(hidden.get());
  doc.FileSaved = true;
  doc.DelSelectedGraphicToolsWithUndoRedo();
  EXPECT_EQ(doc.UndoRedoActionListMO->Count(), 0);
  EXPECT_TRUE(doc.FileSaved);
  EXPECT_FALSE(hidden->GetDeleted());
}

// A null push discards the redo tail (finishing B) but, unlike a real push, leaves FileSaved
// untouched.
TEST(UndoRedo, NilPushFinishesTheTailAndLeavesFileSaved) {
  std::vector<std::string> log;  // outlives the document, whose actions write to it
  TFixedAxes axes;
  TDocument doc(&axes);
  doc.AddUndoRedoAction(std::make_unique<TLoggingAction>("A", &log));
  doc.AddUndoRedoAction(std::make_unique<TLoggingAction>("B", &log));
  doc.Undo();
  doc.FileSaved = true;
  doc.AddUndoRedoAction(nullptr);
  EXPECT_EQ(CountOf(log, "finish B"), 1);
  EXPECT_EQ(doc.UndoRedoActionListMO->Count(), 1);
  EXPECT_EQ(doc.UndoRedoActionListMO->StateNumber, 1);
  EXPECT_TRUE(doc.FileSaved);
}

// BeginModify takes a snapshot and EndModify a second one, so changes to text, picture and
// position all undo and redo as one action.
TEST(UndoRedo, NewTextAndMoveAsOneModification) {
  TFixedAxes axes;
  TDocument doc(&axes);
  auto m = NewMark(doc, 40, 20, 400, -10);
  const std::string rtf0 = "{\\rtf1 old}";
  m->TextData.Write(rtf0.data(), rtf0.size());
  const double left0 = m->FLeft, center0 = m->FCenterY;

  auto action = TURAModifyObj::BeginModify(m);
  const std::string rtf1 = "{\\rtf1\\b new text}";
  m->TextData.Clear();
  m->TextData.Write(rtf1.data(), rtf1.size());
  m->SetMetaFile(std::make_unique<TStoredChartPicture>(71, 33, std::vector<uint8_t>{1, 2, 3}));
  // Under TFixedAxes a move of 30 screen units shifts FLeft by 60, as the check after the push
  // expects.
  m->MoveByScreenX(30);
  m->FCenterY = -11;
  action->EndModify();
  EXPECT_FALSE(action->ChangesNothing());
  doc.AddUndoRedoAction(std::move(action));
  EXPECT_DOUBLE_EQ(m->FLeft, left0 + 60);

  doc.Undo();
  EXPECT_DOUBLE_EQ(m->FLeft, left0);
  EXPECT_DOUBLE_EQ(m->FCenterY, center0);
  EXPECT_EQ(std::string(m->TextData.Bytes().begin(), m->TextData.Bytes().end()), rtf0);
  // Undo brings back the picture size the mark was created with, 40 by 20.
  EXPECT_EQ(m->MetaFile->Width(), 40);
  EXPECT_EQ(m->MetaFile->Height(), 20);

  doc.Redo();
  EXPECT_DOUBLE_EQ(m->FLeft, left0 + 60);
  EXPECT_DOUBLE_EQ(m->FCenterY, -11);
  EXPECT_EQ(std::string(m->TextData.Bytes().begin(), m->TextData.Bytes().end()), rtf1);
  EXPECT_EQ(m->MetaFile->Width(), 71);
  // The test expects the mark's height to read 34 when its picture is 33 high.
  EXPECT_EQ(m->Height(), 34);
  auto* pic = dynamic_cast<TStoredChartPicture*>(m->MetaFile.get());
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->Data, (std::vector<uint8_t>{1, 2, 3}));
}

// The visibility flag lives outside the snapshot: undo restores FLeft to 400 but leaves the mark
// visible.
TEST(UndoRedo, ReplayKeepsTheMarksOwnFlags) {
  // A memento taken while the mark was hidden for editing does not hide it again on undo.
  TFixedAxes axes;
  TDocument doc(&axes);
  auto m = NewMark(doc, 40, 20, 400, -10);
  m->SetVisible(false);
  auto action = TURAModifyObj::BeginModify(m);
  m->FLeft = 500;
  m->SetVisible(true);
  action->EndModify();
  doc.AddUndoRedoAction(std::move(action));
  doc.Undo();
  EXPECT_DOUBLE_EQ(m->FLeft, 400);
  EXPECT_TRUE(m->OwnVisible());
}

// Only the start and end states are compared, so a value changed and then set back counts as no
// change at all.
TEST(UndoRedo, AModificationThatChangesNothingIsSeen) {
  TFixedAxes axes;
  TDocument doc(&axes);
  auto m = NewMark(doc, 40, 20, 400, -10);
  auto action = TURAModifyObj::BeginModify(m);
  m->FLeft = 410;
  m->FLeft = 400;
  action->EndModify();
  EXPECT_TRUE(action->ChangesNothing());
}

// With FActiveEditingAction set to 1, the push goes to the spectrum stack, and undo calls the
// spectrum range host with the range read as it is now (250 to 600) and the saved old range (200
// to 800).
TEST(UndoRedo, RangeActionReplaysOnTheChartBeingEdited) {
  std::vector<std::string> log;  // outlives the document, whose actions write to it
  TFixedAxes axes;
  TDocument doc(&axes);
  TRecordingRange mo, spectr;
  doc.MoRangeHost = &mo;
  doc.SpectrRangeHost = &spectr;
  doc.AddUndoRedoAction(std::make_unique<TLoggingAction>("mo", &log));
  const int moState = doc.UndoRedoActionListMO->StateNumber;

  doc.FActiveEditingAction = 1;
  spectr.min = 250;
  spectr.max = 600;
  // The arguments are the old range, 200 to 800, and then the new range, 250 to 600; Undo moves
  // back to the old one and Redo to the new one.
  doc.AddUndoRedoAction(std::make_unique<TURASetMinMax>(&doc, 200, 800, 250, 600));
  EXPECT_EQ(doc.UndoRedoActionListSpectr->Count(), 1);
  doc.Undo();
  ASSERT_EQ(spectr.calls.size(), 1u);
  const auto& c = spectr.calls[0];
  EXPECT_EQ(c.min1, 250);
  EXPECT_EQ(c.max1, 600);
  EXPECT_EQ(c.min2, 200);
  EXPECT_EQ(c.max2, 800);
  EXPECT_EQ(c.steps, 1);
  EXPECT_TRUE(c.repaint);
  EXPECT_TRUE(mo.calls.empty());
  // The spectrum undo must leave the MO stack, its state number and the logging action alone.
  EXPECT_EQ(doc.UndoRedoActionListMO->StateNumber, moState);
  EXPECT_TRUE(log.empty());
  doc.Redo();
  ASSERT_EQ(spectr.calls.size(), 2u);
  EXPECT_EQ(spectr.calls[1].min2, 250);
  EXPECT_EQ(spectr.calls[1].max2, 600);

  // The same action replayed while the MO diagram is edited goes to the MO chart, and a document
  // without a host does nothing.
  doc.FActiveEditingAction = 0;
  // This action is built outside any list, so it is undone, redone and finished by hand; with
  // FActiveEditingAction at 0 it goes to the MO host.
  TURASetMinMax onMo(&doc, -20, 0, -15, -5);
  onMo.Undo();
  ASSERT_EQ(mo.calls.size(), 1u);
  EXPECT_EQ(mo.calls[0].min2, -20);
  doc.MoRangeHost = nullptr;
  // With no MO host set, Redo makes no call at all.
  onMo.Redo();
  EXPECT_EQ(mo.calls.size(), 1u);
  onMo.Finish();
}

// FActiveEditingAction stays 1 here, so both the creation and X go to the spectrum stack, and X's
// push discards the undone spectrum mark.
TEST(UndoRedo, SpectrumCreationDiscardLeavesTheSpectrumSet) {
  std::vector<std::string> log;  // outlives the document, whose actions write to it
  TFixedAxes axes, spectrAxes;
  TDocument doc(&axes, &spectrAxes);
  doc.FActiveEditingAction = 1;
  std::weak_ptr<TSpectrMark> weak;
  {
    auto m = TSpectrMark::CreateForLoad(doc.WorkMo.get(), doc.AllSpectrGraphicTools.get(), &spectrAxes);
    weak = m;
    doc.AddCreated(*doc.SpectrMarks, m);
  }
  doc.Undo();
  doc.AddUndoRedoAction(std::make_unique<TLoggingAction>("X", &log));
  EXPECT_EQ(doc.SpectrMarks->Count(), 0);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(doc.UndoRedoActionListMO->Count(), 0);
}

// Destroying the document must finish every action once, across both stacks and inside groups,
// whether it was undone and redone or pushed last.
TEST(UndoRedo, ClosingTheDocumentFinishesEveryActionOnce) {
  std::vector<std::string> log;  // outlives the document, whose actions write to it
  {
    TFixedAxes axes;
    TDocument doc(&axes);
    doc.AddUndoRedoAction(std::make_unique<TLoggingAction>("A", &log));
    auto group = std::make_unique<TUndoRedoActionGroup>();
    group->Items.Add(std::make_unique<TLoggingAction>("G1", &log));
    group->Items.Add(std::make_unique<TLoggingAction>("G2", &log));
    doc.AddUndoRedoAction(std::move(group));
    doc.Undo();  // the group: items undone last to first
    EXPECT_EQ((std::vector<std::string>{"undo G2", "undo G1"}), log);
    doc.Redo();
    doc.FActiveEditingAction = 1;
    // S is pushed while the spectrum chart is edited, so it lands on the other stack and leaves
    // the MO actions in place.
    doc.AddUndoRedoAction(std::make_unique<TLoggingAction>("S", &log));
  }
  EXPECT_EQ(CountOf(log, "finish A"), 1);
  EXPECT_EQ(CountOf(log, "finish G1"), 1);
  EXPECT_EQ(CountOf(log, "finish G2"), 1);
  EXPECT_EQ(CountOf(log, "finish S"), 1);
}
