// "Select energy range" on a document window whose calculation has levels from -20 to 5 eV
// (whole-diagram window [-22.5, 7.5]) shown at [-10, 0]: the order of the checks and their
// messages, the undo step of an accepted window, the count fields, and no document window.
// Also the "Eigenvectors" window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "app/docwindow/eigenvectorwindow.h"
#include "app/docwindow/energyrangedialog.h"
#include "app/docwindow/frchild.h"
#include "chart_test_util.h"
#include "core/messages.h"
#include "document_test_util.h"
#include "orbitals/workmo.h"

using namespace zt;
using namespace zt::doctest;

namespace {

struct TNoSleep : ISleeper {};

struct TBoxes : IMessageHook {
  struct Box {
    std::string text, caption;
    TMessageKind kind;
  };
  std::vector<Box> boxes;
  IMessageHook* previous;
  TBoxes() { previous = SetMessageHook(this); }
  ~TBoxes() override { SetMessageHook(previous); }
  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) override {
    boxes.push_back({text, caption, kind});
  }
};

struct TRangeFixture {
  TNoSleep sleeper;
  TfrChild w{nullptr, nullptr, &sleeper};
  TfrOrbitalsCount dlg;
  TBoxes boxes;
  TMoUnit* unit = nullptr;

  TRangeFixture() {
    w.resize(600, 500);
    w.show();
    TDocument& d = *w.Document();
    unit = d.AddCalculation(UnitWithLevels({-20, -15, -10, -5, 0, 5}));
    unit->SetName("levels");
    d.ApplyOptions();
    w.Viewport().SetScroll(w.Viewport().AxisMinimum(), w.Viewport().AxisMaximum(), -10, 0, false, 1, false);
    d.UndoRedoActionListMO->ClearAndFinish();
    d.FileSaved = true;
    dlg.SetChild(&w);
    dlg.show();
  }
  ~TRangeFixture() { w.Document()->FileSaved = true; }
  int Steps() const { return w.Document()->UndoRedoActionListMO->Count(); }
  double Lo() { return w.Viewport().AxisMinimum(); }
  double Hi() { return w.Viewport().AxisMaximum(); }
  // Types into the fields as a user does (select all, type).
  void Type(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  }
  void Limits(const QString& lo, const QString& hi) {
    Type(dlg.eMinEnergy, lo);
    Type(dlg.eMaxEnergy, hi);
  }
  std::string LastBox() const { return boxes.boxes.empty() ? std::string() : boxes.boxes.back().text; }
};

}  // namespace

TEST(EnergyRangeDialog, OpensOnTheCurrentWindow) {
  TRangeFixture f;
  ASSERT_DOUBLE_EQ(f.Lo(), -10);
  ASSERT_DOUBLE_EQ(f.Hi(), 0);
  EXPECT_EQ(f.dlg.windowTitle(), QStringLiteral("Select energy range"));
  EXPECT_FALSE(f.dlg.ApplyBtn->isEnabled());
  EXPECT_TRUE(f.dlg.cbUseCustomEnLev->isChecked());
  EXPECT_EQ(f.dlg.cbUseCustomEnLev->text(), QStringLiteral("Use custom min/max energy levels"));
  EXPECT_TRUE(f.dlg.eMinEnergy->isEnabled());
  EXPECT_EQ(f.dlg.eMinEnergy->text(), QStringLiteral("-10.00"));
  EXPECT_EQ(f.dlg.eMaxEnergy->text(), QStringLiteral("0.00"));
  // The hidden part: counts of the active calculation and the list of calculations.
  EXPECT_EQ(f.dlg.eCountOfOccMO->text(), QString::number(f.unit->CountOfNonVirtMO()));
  EXPECT_EQ(f.dlg.eCountOfVitrMO->text(), QString::number(f.unit->CountOfVirtMO()));
  ASSERT_EQ(f.dlg.cbListOfMoUnits->count(), 1);
  EXPECT_EQ(f.dlg.cbListOfMoUnits->itemText(0), QStringLiteral("levels"));
  EXPECT_EQ(f.dlg.MoUnit, f.unit);
  // Those controls lie below what the dialog shows.
  EXPECT_GE(f.dlg.cbUseCustomEnLev->y(), f.dlg.GroupBox1->height());
  // The designed 240 by 109, wider where the caption needs it.
  EXPECT_EQ(f.dlg.height(), 109);
  EXPECT_GE(f.dlg.width(), 240);
  f.dlg.grab().save(zt_test::OutputDir() + "/energy_range_dialog.png");
  // Typing enables "Apply".
  QTest::keyClick(f.dlg.eMaxEnergy, Qt::Key_1);
  EXPECT_TRUE(f.dlg.ApplyBtn->isEnabled());
}

TEST(EnergyRangeDialog, ChecksInOrderWithTheirMessages) {
  TRangeFixture f;
  struct Case {
    const char* lo;
    const char* hi;
    const char* message;  // nullptr: accepted
    bool focusOnMax;
  };
  const Case cases[] = {
      {"1,5", "0", "Check Values", false},
      {"-5", "1,5", "Check Values", false},
      {"", "0", "Check Values", false},
      {"nan", "0", "Check Values", false},  // a number, but no limit an axis can take
      {"-1", "inf", "Check Values", false},
      {"-5", "-5", "Max Energy must be > then Min energy", false},
      {"3", "-5", "Max Energy must be > then Min energy", false},
      {"-23.6", "0", "Min Energy must be in [-22.50..7.50]", false},
      {"-10", "8.6", "Max Energy must be in [-22.50..7.50]", true},
      // Both out of range: the minimum is reported.
      {"-30", "9", "Min Energy must be in [-22.50..7.50]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lo) + " / " + c.hi);
    f.boxes.boxes.clear();
    f.Limits(c.lo, c.hi);
    f.dlg.eCountOfOccMO->setFocus();
    QTest::mouseClick(f.dlg.ApplyBtn, Qt::LeftButton);
    ASSERT_EQ(f.boxes.boxes.size(), 1u);
    EXPECT_EQ(f.boxes.boxes[0].text, c.message);
    EXPECT_EQ(f.boxes.boxes[0].caption, "Error");
    EXPECT_EQ(f.boxes.boxes[0].kind, TMessageKind::Error);
    EXPECT_EQ(f.dlg.focusWidget(), c.focusOnMax ? f.dlg.eMaxEnergy : f.dlg.eMinEnergy);
    EXPECT_EQ(f.Steps(), 0);
    EXPECT_DOUBLE_EQ(f.Lo(), -10);
    EXPECT_DOUBLE_EQ(f.Hi(), 0);
    EXPECT_TRUE(f.dlg.ApplyBtn->isEnabled());
  }
}

TEST(EnergyRangeDialog, AcceptedWindowIsOneUndoStep) {
  TRangeFixture f;
  // Up to 1 eV beyond the whole-diagram window is allowed.
  f.Limits("-23.4", "0");
  f.dlg.ApplyClick();
  EXPECT_TRUE(f.boxes.boxes.empty()) << f.LastBox();
  EXPECT_DOUBLE_EQ(f.Lo(), -23.4);
  EXPECT_DOUBLE_EQ(f.Hi(), 0);
  EXPECT_EQ(f.Steps(), 1);
  EXPECT_FALSE(f.dlg.ApplyBtn->isEnabled());
  EXPECT_EQ(f.dlg.eMinEnergy->text(), QStringLiteral("-23.40"));  // filled again
  EXPECT_FALSE(f.w.Document()->FileSaved);                          // the options were applied
  // The current limits again: accepted, but nothing to record.
  f.dlg.ApplyClick();
  EXPECT_TRUE(f.boxes.boxes.empty());
  EXPECT_EQ(f.Steps(), 1);
  // Undo restores the window before.
  f.w.Document()->Undo();
  EXPECT_DOUBLE_EQ(f.Lo(), -10);
  EXPECT_DOUBLE_EQ(f.Hi(), 0);
  // The upper side: 8.4 is within 1 eV of 7.5.
  f.dlg.Prepare();
  f.Limits("-5", "8.4");
  f.dlg.OkClick();
  EXPECT_TRUE(f.boxes.boxes.empty()) << f.LastBox();
  EXPECT_DOUBLE_EQ(f.Lo(), -5);
  EXPECT_DOUBLE_EQ(f.Hi(), 8.4);
  EXPECT_FALSE(f.dlg.isVisible());  // OK closes
  EXPECT_EQ(f.dlg.result(), QDialog::Accepted);
}

TEST(EnergyRangeDialog, KeysCountFieldsAndBadInput) {
  TRangeFixture f;
  // The count fields take digits only, at most six.
  f.Type(f.dlg.eCountOfOccMO, "a1-2");
  EXPECT_EQ(f.dlg.eCountOfOccMO->text(), QStringLiteral("12"));
  f.Type(f.dlg.eCountOfVitrMO, "12345678");
  EXPECT_EQ(f.dlg.eCountOfVitrMO->text(), QStringLiteral("123456"));
  // 10 000 characters in an energy field: refused, nothing changed.
  f.dlg.eMinEnergy->setText(QString(10000, QLatin1Char('9')));
  f.dlg.ApplyClick();
  EXPECT_EQ(f.LastBox(), "Check Values");
  f.dlg.eMinEnergy->setText(QString(10000, QLatin1Char('x')));
  f.dlg.OkClick();
  EXPECT_EQ(f.LastBox(), "Check Values");
  EXPECT_TRUE(f.dlg.isVisible());
  EXPECT_EQ(f.Steps(), 0);
  // Enter presses "OK" (refused values keep the dialog open), Esc closes it.
  f.boxes.boxes.clear();
  f.Limits("-5", "-5");
  QTest::keyClick(f.dlg.eMaxEnergy, Qt::Key_Return);
  EXPECT_EQ(f.LastBox(), "Max Energy must be > then Min energy");
  EXPECT_TRUE(f.dlg.isVisible());
  f.Limits("-8", "-2");
  QTest::keyClick(f.dlg.eMinEnergy, Qt::Key_Enter);
  EXPECT_FALSE(f.dlg.isVisible());
  EXPECT_DOUBLE_EQ(f.Lo(), -8);
  EXPECT_DOUBLE_EQ(f.Hi(), -2);
  f.dlg.show();
  EXPECT_EQ(f.dlg.eMinEnergy->text(), QStringLiteral("-8.00"));
  QTest::keyClick(f.dlg.eMinEnergy, Qt::Key_Escape);
  EXPECT_FALSE(f.dlg.isVisible());
  EXPECT_EQ(f.Steps(), 1);
}

TEST(EnergyRangeDialog, NoDocumentWindow) {
  TBoxes boxes;
  TfrOrbitalsCount dlg;
  dlg.show();
  EXPECT_FALSE(dlg.ApplyBtn->isEnabled());
  dlg.eMinEnergy->setText("1,5");
  dlg.OkClick();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(boxes.boxes.empty());
  dlg.ApplyClick();
  EXPECT_TRUE(boxes.boxes.empty());
  // A window closed under the dialog counts as none.
  TNoSleep sleeper;
  auto* w = new TfrChild(nullptr, nullptr, &sleeper);
  dlg.SetChild(w);
  w->Document()->FileSaved = true;
  delete w;
  EXPECT_EQ(dlg.Child(), nullptr);
  dlg.OkClick();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(EnergyRangeDialog, EnergyTexts) {
  const std::pair<double, const char*> table[] = {
      {-10, "-10.00"}, {0, "0.00"},          {-22.5, "-22.50"},    {7.5, "7.50"},
      {0.125, "0.13"}, {-0.004, "0.00"},     {123456.78, "123456.80"}, {1234567.4, "1234567.00"},
      {-3.14159, "-3.14"},
  };
  for (const auto& [v, text] : table) EXPECT_EQ(TfrOrbitalsCount::EnergyText(v), text) << v;
}

TEST(EigenvectorWindow, OnTopReadOnlyFixedPitchOkFocused) {
  TfrDecomposition w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Eigenvectors"));
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w.Memo1()->isReadOnly());
  EXPECT_EQ(w.Memo1()->lineWrapMode(), QPlainTextEdit::NoWrap);
  const QFont f = w.Memo1()->font();
  EXPECT_EQ(f.pixelSize(), 11);
  EXPECT_TRUE(QFontInfo(f).fixedPitch()) << QFontInfo(f).family().toStdString();
  EXPECT_EQ(w.btnOK()->text(), QStringLiteral("OK"));
  w.SetText("  MO 35\n   1 C  s   0.12345\n");
  EXPECT_EQ(w.Text(), QStringLiteral("  MO 35\n   1 C  s   0.12345\n"));
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.focusWidget(), w.btnOK());
  // Typing into the memo changes nothing.
  QTest::keyClicks(w.Memo1(), "xyz");
  EXPECT_EQ(w.Text(), QStringLiteral("  MO 35\n   1 C  s   0.12345\n"));
  QTest::mouseClick(w.btnOK(), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
}

TEST(EnergyRangeDialog, EntryRunsModallyOnTheWindow) {
  TRangeFixture f;
  f.dlg.hide();
  QString minText;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<TfrOrbitalsCount*>(QApplication::activeModalWidget());
    if (!d) return;
    seen = true;
    minText = d->eMinEnergy->text();
    d->eMinEnergy->setText("-12");
    d->OkClick();
  });
  ShowEnergyRangeDialog(&f.w, &f.w);
  EXPECT_TRUE(seen);
  EXPECT_EQ(minText, QStringLiteral("-10.00"));
  EXPECT_DOUBLE_EQ(f.Lo(), -12);
  EXPECT_EQ(f.Steps(), 1);
  // Tab stays among the fields the user sees.
  EXPECT_EQ(f.dlg.eCountOfOccMO->focusPolicy(), Qt::NoFocus);
}

TEST(EnergyRangeDialog, ChoosingACalculationShowsItsCounts) {
  TRangeFixture f;
  TMoUnit* second = f.w.Document()->AddCalculation(UnitWithLevels({-9, -8, -7, -6, -5, -4, -3, -2, -1, 1}));
  second->SetName("second");
  f.w.Document()->SetActiveMoUnit(f.unit);
  f.dlg.Prepare();
  ASSERT_EQ(f.dlg.cbListOfMoUnits->count(), 2);
  EXPECT_EQ(f.dlg.cbListOfMoUnits->currentIndex(), 0);
  // The list is a user's choice: what `activated` reports.
  f.dlg.cbListOfMoUnits->setCurrentIndex(1);
  emit f.dlg.cbListOfMoUnits->activated(1);
  EXPECT_EQ(f.dlg.MoUnit, second);
  EXPECT_EQ(f.dlg.eCountOfOccMO->text(), QString::number(second->CountOfNonVirtMO()));
  EXPECT_EQ(f.dlg.eCountOfVitrMO->text(), QString::number(second->CountOfVirtMO()));
  EXPECT_NE(second->CountOfNonVirtMO(), f.unit->CountOfNonVirtMO());
}
