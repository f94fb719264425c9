// The density window's frame and its two dialogs, offscreen: jobs and terms on real outputs,
// the modes, the commands, pictures, zoom and wheel, the drawing options and their styles, the
// Go/Stop protocol and the checks of typed fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <filesystem>

#include <unistd.h>

#include "app/bridge/dialogservice.h"
#include "app/chart/chartwidget.h"
#include "app/docwindow/densityjobdialog.h"
#include "app/docwindow/densityoptionsdialog.h"
#include "app/docwindow/densitywindow.h"
#include "app/docwindow/numberfield.h"
#include "app/toolwnd/balloontip.h"
#include "app/toolwnd/colorbutton.h"
#include "app/toolwnd/toolbarmenus.h"
#include "core/errors.h"
#include "core/progress.h"
#include "density3d/densjob.h"
#include "density_window_test_util.h"
#include "orbitals/calculation.h"
#include "present/densityoptions.h"
#include "present/documentoptions.h"

using namespace zt;
using namespace zt_test;

namespace {

// Skips the current test when HaveFixture says the named output under the fixtures is absent.
// GTEST_SKIP returns from the function it sits in, so the macro has to be used in the test body
// itself, as the first statement of each test that parses an output.
#define NEED_FIXTURE(rel) \
  if (!HaveFixture(rel)) GTEST_SKIP() << "fixtures absent"

// The job text the tests expect for one total-density term with factor 1: for a unit named water
// it gives "1.00*Rho(water)".
std::string Rho(TMoUnit* u) { return "1.00*Rho(" + u->Name() + ")"; }

// Gives the document's density options by reference, so a test can write them before a mode switch
// and read back what a control stored.
TDensityOptions& DO(TDocument& doc) { return *doc.Options()->DensityOptions; }

// A window open on a document (not modal).
struct WindowHarness {
  // Declared before w, so as a member it is destroyed after the window, which holds a pointer to
  // this document.
  DensityDoc d;
  // The calculation loaded by Open; stays null when the load fails.
  TMoUnit* unit = nullptr;
  // Created only once the load has succeeded; tests reach the window through it.
  std::unique_ptr<TfrToolDensity> w;
  // Loads the output at rel with the given type code (13 for the Molden input below) and opens a
  // window on the whole document. It returns false without creating a window when nothing was
  // loaded.
  bool Open(const std::string& rel = "gamess/water_mp2.out", int type = 1) {
    unit = d.LoadAny(rel, type);
    if (!unit) return false;
    w = std::make_unique<TfrToolDensity>();
    // The reachability test checks its bars at exactly this size, so changing it changes what that
    // test proves.
    w->resize(1100, 720);
    return w->Open(d.doc.get());
  }
  // Adds a job through the dialog with `terms` electron-density terms; returns its title.
  std::string AddJob(int terms = 1) {
    // The window hands the dialog it would run to the RunDialog hook. The hook plays the user: it
    // adds terms - 1 terms (a new job already holds one), records the title and presses Ok.
    std::string title;
    w->RunDialog = [&](QDialog& dialog) {
      auto& job = static_cast<TfrToolDensityAddObj&>(dialog);
      // With terms = 2 this runs once, giving the two-term job that the job list test reads atoms
      // from.
      for (int i = 1; i < terms; ++i) job.AddTerm();
      title = job.Job()->Title;
      job.Ok();
      return static_cast<int>(QDialog::Accepted);
    };
    w->AddJob();
    // The hook captures title and terms by reference, and both die with this call, so it must be
    // removed before returning.
    w->RunDialog = nullptr;
    return title;
  }
  // The enum's value is used as the output tab's index. Switching the tab is how the tests change
  // mode, as a user would.
  void Mode(TDrawingMode m) { w->pcOutput->setCurrentIndex(static_cast<int>(m)); }
};

}  // namespace

// ---- the job dialog --------------------------------------------------------------------------

TEST(DensityJobDialog, NewJobTermsAndClose) {
  NEED_FIXTURE("gamess/water_mp2.out");
  DensityDoc d;
  TMoUnit* u = d.Load("gamess/water_mp2.out", 1);
  ASSERT_NE(u, nullptr);
  // Open with a null job starts a new one; the title checks below show its numbered name.
  TfrToolDensityAddObj dialog;
  ASSERT_TRUE(dialog.Open(d.doc.get(), nullptr));
  ASSERT_NE(dialog.Job(), nullptr);
  EXPECT_EQ(dialog.Job()->Title, "NewJob1");
  EXPECT_EQ(dialog.eTitle->text(), "NewJob1");
  // A new job starts with a single total-density term of the loaded calculation.
  ASSERT_EQ(dialog.lbDensObjs->count(), 1);
  EXPECT_EQ(dialog.lbDensObjs->item(0)->text().toStdString(), Rho(u));
  // A second term with a negative factor: no "+" before it.
  dialog.AddTerm();
  // The factor goes to the current term, which AddTerm made the second. Its text shows two
  // decimals: -2.5 becomes -2.50.
  dialog.SetFactor(-2.5);
  EXPECT_EQ(dialog.Job()->AsString(), Rho(u) + "-2.50*Rho(" + u->Name() + ")");
  // Factors beyond the range are clamped.
  dialog.SetFactor(5e8);
  // The exact comparison shows the clamp stores the bound itself.
  EXPECT_EQ(dialog.CurrentTerm()->Factor, 1e7);
  // "Close" on a new job: nothing joins the document.
  dialog.Close();
  EXPECT_EQ(d.doc->DensJobs->Count(), 0);
  // Close also drops the dialog's job, so later calls see no job.
  EXPECT_EQ(dialog.Job(), nullptr);
  // Without a document the dialog answers Cancel at once.
  EXPECT_EQ(dialog.Show(nullptr, nullptr), QDialog::Rejected);
}

TEST(DensityJobDialog, RemovingAndSwitchingTerms) {
  NEED_FIXTURE("gamess/water_mp2.out");
  DensityDoc d;
  TMoUnit* u = d.Load("gamess/water_mp2.out", 1);
  ASSERT_NE(u, nullptr);
  TfrToolDensityAddObj dialog;
  ASSERT_TRUE(dialog.Open(d.doc.get(), nullptr));
  // Two added terms give three, so removing the first still leaves a middle term to follow.
  dialog.AddTerm();
  dialog.AddTerm();
  TDensObjs* terms = dialog.Job()->DensObjs();
  ASSERT_EQ(terms->Count(), 3);
  // Kept as a pointer so the check after removal tests identity: the same object becomes current,
  // not an equal copy.
  TDensObj* second = terms->Get(1);
  dialog.SelectTerm(0);
  // Nothing lies above row 0, so only Move down is offered.
  EXPECT_FALSE(dialog.actMoveUp->isEnabled());
  EXPECT_TRUE(dialog.actMoveDown->isEnabled());
  dialog.RemoveTerm();
  ASSERT_EQ(terms->Count(), 2);
  EXPECT_EQ(dialog.CurrentTerm(), second);
  // The next term takes the removed term's place at row 0.
  EXPECT_EQ(dialog.lbDensObjs->currentRow(), 0);

  // An orbital term, squared, back to the density: the square flag stays, the box hides.
  dialog.ChooseDensity(3);
  EXPECT_EQ(dialog.CurrentTerm()->KindOfDens, TDensObj::kMolecularOrbitals);
  EXPECT_TRUE(dialog.cbSqrMOs->isVisibleTo(&dialog));
  dialog.SetSquare(true);
  EXPECT_TRUE(dialog.CurrentTerm()->SquareOrbs);
  dialog.ChooseDensity(0);
  EXPECT_EQ(dialog.CurrentTerm()->KindOfDens, TDensObj::kTotalDensity);
  EXPECT_TRUE(dialog.CurrentTerm()->SquareOrbs);
  EXPECT_FALSE(dialog.cbSqrMOs->isVisibleTo(&dialog));
  // Removing every term leaves none current and the term controls disabled.
  dialog.RemoveTerm();
  dialog.RemoveTerm();
  EXPECT_EQ(dialog.CurrentTerm(), nullptr);
  EXPECT_FALSE(dialog.gbItemProperties->isEnabled());
  EXPECT_FALSE(dialog.actDelTerm->isEnabled());
  dialog.Close();
}

TEST(DensityJobDialog, CustomSetRowsGiveCustomOrbitalTerms) {
  NEED_FIXTURE("gamess/water_mp2.out");
  DensityDoc d;
  TMoUnit* u = d.Load("gamess/water_mp2.out", 1);
  ASSERT_NE(u, nullptr);
  // Four orbitals in the set; the orbital list's count of 4 below checks that they all appear.
  TCustomOrbitalsSet* set = AddCustomSet(u, "Localized", 4);
  TfrToolDensityAddObj dialog;
  ASSERT_TRUE(dialog.Open(d.doc.get(), nullptr));
  // Three rows with one custom set in the document, and row 2 is that set's entry.
  ASSERT_EQ(dialog.cbOrbitals->count(), 3);
  dialog.ChooseDensity(2);
  EXPECT_TRUE(dialog.cbOrb->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.cbOrb->count(), 4);
  // Row 3 is the fourth orbital, compared by pointer with the set's orbital number 3.
  dialog.ChooseOrbital(3);
  EXPECT_EQ(dialog.CurrentTerm()->KindOfDens, TDensObj::kCustomOrbital);
  EXPECT_EQ(dialog.CurrentTerm()->CustomOrbital(), set->NumToOrb(3));
  // Showing the term again puts the same rows back.
  dialog.AddTerm();
  dialog.SelectTerm(0);
  EXPECT_EQ(dialog.cbOrbitals->currentIndex(), 2);
  EXPECT_EQ(dialog.cbOrb->currentIndex(), 3);
  // Ok adds the new job to the document, where Close in the first test left the count at 0.
  dialog.Ok();
  EXPECT_EQ(d.doc->DensJobs->Count(), 1);
}

// ---- the job list ----------------------------------------------------------------------------

// Opened for a document, the window is filled in and shown once, modally.  Shown, hidden and shown
// again at once, it reached a busy window manager out of order, lost its place in front of the
// tool windows and stood under them.
TEST(DensityWindow, ShowMapsTheWindowOnceAndModally) {
  NEED_FIXTURE("gamess/water_mp2.out");
  DensityDoc d;
  ASSERT_NE(d.LoadAny("gamess/water_mp2.out", 1), nullptr);
  TfrToolDensity w;
  // Counts Show and Hide events reaching the window. It returns false, so every event still
  // reaches the window's own handlers.
  struct Counter : QObject {
    int shows = 0, hides = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      shows += e->type() == QEvent::Show;
      hides += e->type() == QEvent::Hide;
      return false;
    }
  } counter;
  w.installEventFilter(&counter);
  bool modal = false, filled = false;
  // Show runs the window modally and returns only when it closes. A zero-delay timer therefore
  // runs these checks from inside that loop, and its close is what ends Show.
  QTimer::singleShot(0, [&] {
    modal = QApplication::activeModalWidget() == &w;
    filled = w.lbListOfMoUnits->count() > 0;
    w.close();
  });
  w.Show(d.doc.get());
  EXPECT_TRUE(modal);
  EXPECT_TRUE(filled);
  EXPECT_EQ(counter.shows, 1);
  EXPECT_EQ(counter.hides, 1);  // closed
}

TEST(DensityWindow, JobListAddChangeRemoveMove) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  // Answers the window's message boxes from the answers pushed below, in order, and records each
  // call's text and icon.
  ScriptedDialogService script;
  // Tab 1 of the object tabs is the "Advanced " page that holds the job list.
  h.w->pcObject->setCurrentIndex(1);
  // Titles are numbered in order of creation, and each new job becomes the selected row: row 2
  // after the third.
  EXPECT_EQ(h.AddJob(), "NewJob1");
  EXPECT_EQ(h.AddJob(2), "NewJob2");
  EXPECT_EQ(h.AddJob(), "NewJob3");
  EXPECT_FALSE(h.d.doc->FileSaved);
  ASSERT_EQ(h.w->lbDensJobs->count(), 3);
  EXPECT_EQ(h.w->lbDensJobs->currentRow(), 2);
  EXPECT_FALSE(h.w->actMoveDown->isEnabled());
  EXPECT_TRUE(h.w->actMoveUp->isEnabled());
  h.w->SelectJob(0);
  EXPECT_FALSE(h.w->actMoveUp->isEnabled());
  EXPECT_TRUE(h.w->actMoveDown->isEnabled());
  h.w->MoveJob(-1);  // nothing above the first
  EXPECT_EQ(h.w->lbDensJobs->item(0)->text(), "NewJob1");
  // Moving down swaps the first two rows, and the selection follows the job to row 1.
  h.w->MoveJob(1);
  EXPECT_EQ(h.w->lbDensJobs->item(1)->text(), "NewJob1");
  EXPECT_EQ(h.w->lbDensJobs->currentRow(), 1);
  // Moves it back, so rows read NewJob1, NewJob2, NewJob3 again for the checks below.
  h.w->MoveJob(-1);

  // A job with two terms: the atom lists hold both terms' atoms, preselected 0/1/2.
  h.w->SelectJob(1);
  EXPECT_EQ(h.w->Elem[0]->count(), 6);
  EXPECT_EQ(h.w->Elem[2]->currentIndex(), 2);

  // Change job: "Close" keeps the edit and the document counts as changed.
  h.d.doc->FileSaved = true;
  // Close on an existing job keeps the edited title, unlike Close on a new job, which discards it.
  h.w->RunDialog = [](QDialog& dialog) {
    auto& job = static_cast<TfrToolDensityAddObj&>(dialog);
    job.SetTitle("Edited");
    job.Close();
    return static_cast<int>(QDialog::Rejected);
  };
  h.w->ChangeJob();
  h.w->RunDialog = nullptr;
  EXPECT_FALSE(h.d.doc->FileSaved);
  EXPECT_EQ(h.w->lbDensJobs->item(1)->text(), "Edited");
  EXPECT_EQ(h.d.doc->DensJobs->Count(), 3);

  // Remove the first: asked as a warning; the new first is selected.
  script.PushMessageAnswer(QMessageBox::Yes);
  h.w->SelectJob(0);
  h.w->RemoveJob();
  ASSERT_EQ(script.MessageTexts().size(), 1);
  EXPECT_EQ(script.MessageTexts()[0], "Are you sure you want to remove \"NewJob1\" job?");
  EXPECT_EQ(script.Calls()[0].Icon, QMessageBox::Warning);
  ASSERT_EQ(h.w->lbDensJobs->count(), 2);
  EXPECT_EQ(h.w->lbDensJobs->currentRow(), 0);
  EXPECT_EQ(h.w->lbDensJobs->item(0)->text(), "Edited");
  // "No" keeps the job.
  script.PushMessageAnswer(QMessageBox::No);
  // Row 0 is still selected, so the question concerns "Edited" and the No answer leaves both jobs.
  h.w->RemoveJob();
  EXPECT_EQ(h.w->lbDensJobs->count(), 2);
  // One Yes for each of the two remaining removals.
  script.PushMessageAnswer(QMessageBox::Yes);
  script.PushMessageAnswer(QMessageBox::Yes);
  h.w->RemoveJob();
  h.w->RemoveJob();
  EXPECT_EQ(h.w->lbDensJobs->count(), 0);
  EXPECT_FALSE(h.w->actRemoveJob->isEnabled());
  EXPECT_FALSE(h.w->actChangeJob->isEnabled());
  EXPECT_EQ(h.w->GetDensJob(false), nullptr);
}

TEST(DensityWindow, AdvancedPageWithoutJobsShowsTheBalloonAndEvaluatesNothing) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  int runs = 0;
  // Stands in for the density computation and only counts calls, so Go can be tested without
  // evaluating anything.
  h.w->Evaluate = [&](TfrToolDensity&, TDensJob&) { ++runs; };
  h.w->pcObject->setCurrentIndex(1);
  // Resets the count, so ShownCount below counts only this Go.
  BalloonTip::ResetLastShown();
  h.w->Go();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(BalloonTip::ShownCount(), 1);
  EXPECT_EQ(BalloonTip::LastShown().header, "Information");
  EXPECT_EQ(BalloonTip::LastShown().text,
            "You are about to build custom density.\nPlease create one or more jobs in \"Advanced\" page first.");
  EXPECT_EQ(BalloonTip::LastShown().anchor, h.w->lbDensJobs);
  EXPECT_EQ(BalloonTip::LastShown().timeout, 5000);
  // Hides the tip so it does not outlive this test.
  BalloonTip::CancelTip();
  // On the "Simple" page the choice is evaluated.
  h.w->pcObject->setCurrentIndex(0);
  h.w->Go();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(h.w->mJobInfo->toPlainText().toStdString(), "1.00*Rho(" + h.unit->Name() + ")");
}

// "Job info" describes the last job of the calculation in the window: another calculation clears
// it (and the points mode describes the new one's job at once).
TEST(DensityWindow, JobInfoGoesWithTheCalculation) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  // Loading the same output twice gives two distinct calculations, the second loaded by Open.
  TMoUnit* first = h.d.LoadAny("gamess/water_mp2.out", 1);
  ASSERT_TRUE(first);
  ASSERT_TRUE(h.Open());
  ASSERT_NE(first, h.unit);
  // A no-op evaluation still lets Go fill in the job info.
  h.w->Evaluate = [](TfrToolDensity&, TDensJob&) {};
  h.w->SetMoUnit(h.unit);
  h.w->Go();
  const std::string second = "1.00*Rho(" + h.unit->Name() + ")";
  EXPECT_EQ(h.w->mJobInfo->toPlainText().toStdString(), second);
  h.w->SetMoUnit(first);
  // Switching to the other calculation clears the description of the one left.
  EXPECT_TRUE(h.w->mJobInfo->toPlainText().isEmpty());
  h.w->Go();
  EXPECT_EQ(h.w->mJobInfo->toPlainText().toStdString(), "1.00*Rho(" + first->Name() + ")");
  // In the points mode choosing a calculation describes its last job at once, without Go.
  h.Mode(TDrawingMode::NullD_Mode);
  h.w->SetMoUnit(h.unit);
  EXPECT_EQ(h.w->mJobInfo->toPlainText().toStdString(), second);
}

TEST(DensityWindow, JobsTravelWithTheDocumentFile) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.AddJob();
  h.AddJob(2);
  QTemporaryDir dir;
  const std::string path = dir.filePath("jobs.orbs").toStdString();
  // Saved to an .orbs file and read into a fresh document, the jobs must keep their titles, their
  // term texts and their order.
  h.d.doc->SaveToOrbsFile(path);
  DocHarness other;
  ASSERT_TRUE(other.doc->LoadFromOrbsFile(path));
  ASSERT_EQ(other.doc->DensJobs->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(other.doc->DensJobs->Get(i)->Title, h.d.doc->DensJobs->Get(i)->Title);
    EXPECT_EQ(other.doc->DensJobs->Get(i)->AsString(), h.d.doc->DensJobs->Get(i)->AsString());
  }
  TfrToolDensity w2;
  // A window opened on the loaded document lists those jobs in the same order.
  ASSERT_TRUE(w2.Open(other.doc.get()));
  ASSERT_EQ(w2.lbDensJobs->count(), 2);
  EXPECT_EQ(w2.lbDensJobs->item(1)->text(), "NewJob2");
}

// ---- points and atoms ------------------------------------------------------------------------

TEST(DensityWindow, PointPresetsAndPicks) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  const TAtoms& atoms = *h.unit->Basis()->ParentAtoms;
  // Point p is preset on atom p. Atom coordinates are kept in bohr, so the fields show them times
  // kBohrInAngstrom.
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(h.w->eElem[p][0]->text().toStdString(), CoordinateText(atoms.Get(p)->X * kBohrInAngstrom));
    EXPECT_EQ(h.w->eElem[p][1]->text().toStdString(), CoordinateText(atoms.Get(p)->Y * kBohrInAngstrom));
    EXPECT_EQ(h.w->Elem[p]->currentIndex(), p);
  }
  // Basis atom lines without a job: number, two blanks, name.
  EXPECT_EQ(h.w->ElemX->itemText(0).toStdString(), "1  " + atoms.Get(0)->Name);
  // The quick point in "a.u." shows bohr; line fields stay in Å.
  h.Mode(TDrawingMode::NullD_Mode);
  EXPECT_EQ(h.w->DrawingMode(), TDrawingMode::NullD_Mode);
  // Unit row 1 is a.u. Point index 3 is the quick point, and atom 1's Y goes in unchanged.
  h.w->cbXYZUnits->setCurrentIndex(1);
  h.w->PickAtom(3, 1);
  EXPECT_EQ(h.w->ePoint[1]->text().toStdString(), CoordinateText(atoms.Get(1)->Y));
  // Row 0 (Å) converts the same atom's Y with kBohrInAngstrom.
  h.w->cbXYZUnits->setCurrentIndex(0);
  h.w->PickAtom(3, 1);
  EXPECT_EQ(h.w->ePoint[1]->text().toStdString(), CoordinateText(atoms.Get(1)->Y * kBohrInAngstrom));
  // Left on a.u., yet picking for point C in the plane mode writes Å: the unit list affects only
  // the quick point.
  h.w->cbXYZUnits->setCurrentIndex(1);
  h.Mode(TDrawingMode::TwoD_Mode);
  h.w->PickAtom(2, 0);
  EXPECT_EQ(h.w->eElem[2][2]->text().toStdString(), CoordinateText(atoms.Get(0)->Z * kBohrInAngstrom));
}

// Coordinates that differ only in their sign or leading digits must not look alike: the fields
// are wide enough for an atom position, and a field too narrow shows the start of its number
// with "…" where it is cut (never the end alone).  The same for the points table's values.
TEST(DensityWindow, NumberFieldsShowTheWholeNumberOrItsStart) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.Mode(TDrawingMode::TwoD_Mode);
  // Shown and laid out, so widths and elision are measured on real geometry.
  h.w->show();
  QApplication::processEvents();
  // qobject_cast returns null unless the field really is a TNumberField, which stops the test
  // here.
  auto* a = qobject_cast<TNumberField*>(h.w->eElem[1][1]);
  auto* b = qobject_cast<TNumberField*>(h.w->eElem[2][1]);
  ASSERT_TRUE(a && b);
  // Two texts that differ only in their sign.
  a->setText("-1.4141665");
  b->setText("1.4141665");
  for (TNumberField* f : {a, b}) {
    EXPECT_TRUE(f->TextFits()) << f->text().toStdString() << " in " << f->width();
    EXPECT_EQ(f->ShownText(), f->text());
    // An atom position of this form must fit without elision.
    EXPECT_GE(f->width(), f->fontMetrics().horizontalAdvance("-00.0000000"));
  }
  h.w->grab().save(QString::fromStdString(zt_test::OutputDirPath() + "/density_window_fields.png"));
  // Squeezed: both show their start, which differs.
  for (TNumberField* f : {a, b}) f->setFixedWidth(f->fontMetrics().horizontalAdvance("-1.41") + 14);
  QApplication::processEvents();
  EXPECT_FALSE(a->TextFits());
  EXPECT_TRUE(a->ShownText().startsWith("-1.4")) << a->ShownText().toStdString();
  EXPECT_TRUE(a->ShownText().endsWith(QChar(0x2026)));
  EXPECT_TRUE(b->ShownText().startsWith("1.4")) << b->ShownText().toStdString();
  // Different pixels show that the two squeezed fields do not look alike.
  const QImage pa = a->grab().toImage(), pb = b->grab().toImage();
  pa.save(QString::fromStdString(zt_test::OutputDirPath() + "/density_field_elided_negative.png"));
  pb.save(QString::fromStdString(zt_test::OutputDirPath() + "/density_field_elided_positive.png"));
  EXPECT_NE(pa, pb);
  // Typed into, the field edits its text as a line edit does.
  a->clear();
  QTest::keyClicks(a, "-2.5");
  EXPECT_EQ(a->text(), "-2.5");
  // With 1000 pixels of room the number comes back whole.
  EXPECT_EQ(ElidedNumber(a->fontMetrics(), "290.3198341897", 1000), "290.3198341897");
  // Room measured for "290.31": only the "290." start and the final ellipsis are asserted.
  const QString cut = ElidedNumber(a->fontMetrics(), "290.3198341897", a->fontMetrics().horizontalAdvance("290.31"));
  EXPECT_TRUE(cut.startsWith("290.")) << cut.toStdString();
  EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
}

// The plane's controls as a new window shows them: "Fill Isolines" checked, and the two number
// fields of the construction panel wide enough for their text with its unit ("0.50 angs").
TEST(DensityWindow, PlaneControlsStartFilledAndShowTheirText) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.Mode(TDrawingMode::TwoD_Mode);
  h.w->show();
  QApplication::processEvents();
  EXPECT_TRUE(h.w->cbFillIsolines->isChecked());
  EXPECT_TRUE(h.w->cbAutomaticPlane->isChecked());
  EXPECT_TRUE(h.w->cbShowBehindAtoms->isEnabled());
  // Two decimals and a " angs" unit suffix, which is the text the width check below has to fit.
  EXPECT_EQ(h.w->seAdditionalSpace->text(), "0.50 angs");
  for (QDoubleSpinBox* field : {h.w->seAdditionalSpace, h.w->seSteps}) {
    auto* edit = field->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // The edit's text margins (2 pixels at each side) and the text.
    EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 4)
        << edit->text().toStdString() << " in " << edit->width();
  }
  h.w->grab().save(QString::fromStdString(zt_test::OutputDirPath() + "/density_window_plane_controls.png"));
}

// Every command of the window's bars can be reached at the window's size on every tab: shown, or
// listed in the bar's overflow menu.  The points page's unit list was on its bar, which a window
// of 1100 pixels cuts short, and an overflow menu lists no list.
TEST(DensityWindow, EveryBarCommandIsReachableOnEveryTab) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.w->show();
  // Every tab of both tab widgets in turn, with events processed so the bars are laid out for that
  // tab before they are checked.
  for (QTabWidget* tabs : {h.w->pcObject, h.w->pcOutput}) {
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QApplication::processEvents();
      for (QToolBar* bar : h.w->findChildren<QToolBar*>()) {
        if (!bar->isVisible()) continue;
        // The helper lists actions that are neither shown on the bar nor listed in its overflow
        // menu. Each one fails with the tab, the action and whether it is a widget or a plain
        // command.
        for (QAction* a : UnreachableActions(*bar))
          ADD_FAILURE() << tabs->tabText(i).toStdString() << ": \"" << a->text().toStdString()
                        << "\" (a " << (bar->widgetForAction(a) ? bar->widgetForAction(a)->metaObject()->className() : "command")
                        << ") cannot be reached at " << h.w->width() << "x" << h.w->height();
      }
    }
  }
  // The unit list must be shown, and its whole rectangle, mapped into window coordinates, must lie
  // inside the window.
  h.Mode(TDrawingMode::NullD_Mode);
  QApplication::processEvents();
  EXPECT_TRUE(h.w->cbXYZUnits->isVisible());
  EXPECT_TRUE(h.w->rect().contains(QRect(h.w->cbXYZUnits->mapTo(h.w.get(), QPoint(0, 0)), h.w->cbXYZUnits->size())));
}

TEST(DensityWindow, TwoAtomsPresetBOnTheSecondAtom) {
  NEED_FIXTURE("molden/orca/li2.molden.input");
  WindowHarness h;
  // Type 13 reads the Molden input of a two-atom molecule.
  ASSERT_TRUE(h.Open("molden/orca/li2.molden.input", 13));
  // With only two atoms, point B is preset on the second atom, the same as point A, so their
  // coordinate fields read alike.
  EXPECT_EQ(h.w->Elem[1]->currentIndex(), 1);
  EXPECT_EQ(h.w->Elem[2]->currentIndex(), 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(h.w->eElem[1][k]->text(), h.w->eElem[2][k]->text());
}

TEST(DensityWindow, CalculationsWithoutBasisAreNotOffered) {
  // An empty document, so no calculation has a basis to offer.
  DensityDoc d;
  TfrToolDensity w;
  ASSERT_TRUE(w.Open(d.doc.get()));
  EXPECT_EQ(w.lbListOfMoUnits->count(), 0);
  EXPECT_EQ(w.MoUnit(), nullptr);
  int runs = 0;
  w.Evaluate = [&](TfrToolDensity&, TDensJob&) { ++runs; };
  // With no calculation Go evaluates nothing, and the button keeps its idle label.
  w.Go();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(w.btnGo->text(), "Go!");
  // Without a document the window does not open.
  TfrToolDensity w2;
  EXPECT_FALSE(w2.Open(nullptr));
}

TEST(DensityWindow, FieldsRefuseBadNumbers) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  QLineEdit* e = h.w->eElem[0][0];
  const QString before = e->text();
  // Each text is typed key by key. The check passes if the field either refused keystrokes, so its
  // text differs, or holds the text but reports it as not acceptable.
  for (const char* bad : {"1,5", "abc", "nan"}) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QString::fromUtf8(bad));
    EXPECT_FALSE(e->hasAcceptableInput() && e->text() == QString::fromUtf8(bad)) << bad;
  }
  e->setText(before);
  // 16 characters for a coordinate, 8 for a cut value.
  EXPECT_EQ(e->maxLength(), 16);
  EXPECT_EQ(h.w->eMinValueCut->maxLength(), 8);
  // "1e999" may be typed on the way but never counts as a number.
  e->setText("1e999");
  EXPECT_FALSE(e->hasAcceptableInput());
  e->setText("-1.25");
  EXPECT_TRUE(e->hasAcceptableInput());
  h.w->eMaxValueCut->setText("12.5");
  EXPECT_TRUE(h.w->eMaxValueCut->hasAcceptableInput());
  h.w->eMaxValueCut->setText("x");
  EXPECT_FALSE(h.w->eMaxValueCut->hasAcceptableInput());
}

// ---- modes, commands and pictures -------------------------------------------------------------

TEST(DensityWindow, TabsPanelsAndCaptions) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  // The first opening shows the 3D tab.
  EXPECT_EQ(h.w->pcOutput->currentIndex(), 3);
  EXPECT_EQ(h.w->DrawingMode(), TDrawingMode::ThreeD_Mode);
  EXPECT_EQ(h.w->windowTitle(), "Analyze electronic density");
  EXPECT_EQ(h.w->pcOutput->tabText(0), "0D [Points]");
  EXPECT_EQ(h.w->pcOutput->tabText(1), "1D [Line]");
  EXPECT_EQ(h.w->pcOutput->tabText(2), "2D [Contour]");
  EXPECT_EQ(h.w->pcOutput->tabText(3), "3D [Surface]");
  // The trailing space is part of the expected tab text.
  EXPECT_EQ(h.w->pcObject->tabText(1), "Advanced ");
  EXPECT_EQ(h.w->lConstrParams->text(), "Define 3D-grid");
  EXPECT_TRUE(h.w->gridPanel->isVisibleTo(h.w.get()));
  EXPECT_FALSE(h.w->linePlanePanel->isVisibleTo(h.w.get()));
  EXPECT_TRUE(h.w->quickOptions3D->isVisibleTo(h.w.get()));
  QApplication::processEvents();  // laid out before the picture
  h.w->grab().save(QString::fromStdString(OutputDirPath() + "/density_window_3d.png"));

  h.Mode(TDrawingMode::OneD_Mode);
  EXPECT_EQ(h.w->lConstrParams->text(), "Define line");
  EXPECT_EQ(h.w->lPoint[0]->text(), "Start point");
  EXPECT_EQ(h.w->lPoint[1]->text(), "Last point");
  EXPECT_FALSE(h.w->Elem[2]->isVisibleTo(h.w.get()));
  EXPECT_FALSE(h.w->cbAutomaticPlane->isVisibleTo(h.w.get()));
  EXPECT_FALSE(h.w->seIsoLines->isVisibleTo(h.w.get()));
  EXPECT_EQ(h.w->cbMaxValueCut->text(), "Max cut");
  EXPECT_TRUE(h.w->Chart()->isVisibleTo(h.w.get()));
  std::vector<QPointF> profile;
  // 101 points of a damped cosine over x from 0 to 5, so the saved picture has a curve to show.
  for (int i = 0; i <= 100; ++i) profile.emplace_back(i * 0.05, std::exp(-i * 0.05) * std::cos(i * 0.2));
  h.w->SetProfile(profile);
  QApplication::processEvents();  // laid out before the picture
  h.w->grab().save(QString::fromStdString(OutputDirPath() + "/density_window_1d.png"));

  h.Mode(TDrawingMode::TwoD_Mode);
  EXPECT_EQ(h.w->lConstrParams->text(), "Define plane");
  EXPECT_EQ(h.w->lPoint[0]->text(), "Origin point");
  EXPECT_EQ(h.w->lPoint[1]->text(), "Point in plane (A)");
  EXPECT_EQ(h.w->lPoint[2]->text(), "Point in plane (B):");
  EXPECT_TRUE(h.w->cbAutomaticPlane->isVisibleTo(h.w.get()));
  EXPECT_TRUE(h.w->cbShowBehindAtoms->isVisibleTo(h.w.get()));
  EXPECT_EQ(h.w->cbMaxValueCut->text(), "Max isovalue");
  EXPECT_EQ(h.w->cbMinValueCut->text(), "Min isovalue");
  EXPECT_EQ(h.w->pc2D->currentIndex(), 0);
  EXPECT_EQ(h.w->pc2D->tabText(1), "3D Plane selection");
  QApplication::processEvents();  // laid out before the picture
  h.w->grab().save(QString::fromStdString(OutputDirPath() + "/density_window_2d.png"));

  // In the points mode Go is hidden and the quick value panel replaces the quick options.
  h.Mode(TDrawingMode::NullD_Mode);
  EXPECT_FALSE(h.w->btnGo->isVisibleTo(h.w.get()));
  EXPECT_TRUE(h.w->quickValue->isVisibleTo(h.w.get()));
  EXPECT_FALSE(h.w->quickOptions->isVisibleTo(h.w.get()));
  QApplication::processEvents();  // laid out before the picture
  h.w->grab().save(QString::fromStdString(OutputDirPath() + "/density_window_0d.png"));

  // The two dialogs, for a look.
  TfrToolDensityOptions* options = h.w->OptionsDialog();
  ASSERT_TRUE(options->Open(h.d.doc.get()));
  options->SelectPage(1);
  options->resize(900, 560);
  options->show();
  QApplication::processEvents();  // laid out before the picture
  options->grab().save(QString::fromStdString(OutputDirPath() + "/density_options_twod.png"));
  options->close();
  TfrToolDensityAddObj* job = h.w->JobDialog();
  ASSERT_TRUE(job->Open(h.d.doc.get(), nullptr));
  job->AddTerm();
  // The orbital kind, so the job dialog's picture includes the orbital controls.
  job->ChooseDensity(3);
  job->show();
  QApplication::processEvents();  // laid out before the picture
  job->grab().save(QString::fromStdString(OutputDirPath() + "/density_job_dialog.png"));
  job->Close();
}

TEST(DensityWindow, ActionsFollowTheMode) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  // Zoom, chart options and style presets are all off in the points mode.
  h.Mode(TDrawingMode::NullD_Mode);
  EXPECT_FALSE(h.w->ActZoomIn->isEnabled());
  EXPECT_FALSE(h.w->actEditChartOptions->isEnabled());
  EXPECT_FALSE(h.w->miDefaultStyle->isEnabled());
  h.Mode(TDrawingMode::OneD_Mode);
  EXPECT_FALSE(h.w->ActZoomIn->isEnabled());
  EXPECT_FALSE(h.w->ActPlotExport->isEnabled());
  EXPECT_TRUE(h.w->actClear->isEnabled());
  EXPECT_TRUE(h.w->miBWDeforationDensity->isEnabled());
  // Zoom and copy turn on only once the line mode has a profile; Clear turns export off again.
  h.w->SetProfile({{0, 0}, {1, 1}});
  EXPECT_TRUE(h.w->ActZoomIn->isEnabled());
  EXPECT_TRUE(h.w->ActZoomOriginalSize->isEnabled());
  EXPECT_TRUE(h.w->ActCopytoClipboard->isEnabled());
  h.w->Clear();
  EXPECT_FALSE(h.w->ActPlotExport->isEnabled());
  h.Mode(TDrawingMode::TwoD_Mode);
  EXPECT_FALSE(h.w->ActZoomOut->isEnabled());
  // Zoom acts only on the plane-selection sub-tab (index 1); export stays off in the plane mode.
  h.w->pc2D->setCurrentIndex(1);
  EXPECT_TRUE(h.w->ActZoomIn->isEnabled());
  EXPECT_TRUE(h.w->ActZoomOut->isEnabled());
  EXPECT_FALSE(h.w->ActPlotExport->isEnabled());
  h.Mode(TDrawingMode::ThreeD_Mode);
  EXPECT_TRUE(h.w->ActPlotExport->isEnabled());
  EXPECT_TRUE(h.w->ActZoomIn->isEnabled());
  EXPECT_FALSE(h.w->actClear->isEnabled());
  EXPECT_FALSE(h.w->miDefaultStyle->isEnabled());
  EXPECT_TRUE(h.w->actEditChartOptions->isEnabled());
  // Shortcuts and help.
  EXPECT_EQ(h.w->ActZoomIn->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(h.w->ActZoomOut->shortcut(), QKeySequence(Qt::Key_F6));
  EXPECT_EQ(h.w->ActZoomOriginalSize->shortcut(), QKeySequence(Qt::Key_F7));
  EXPECT_EQ(h.w->ActCopytoClipboard->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
  EXPECT_TRUE(h.w->actRemoveJob->shortcut().isEmpty());  // Del belongs to the job list only
  // 220 is the window's help context and 221 the Advanced page's; the shortcut test expects the
  // same two numbers from F1.
  EXPECT_EQ(h.w->property("zt_help_context").toInt(), 220);
  EXPECT_EQ(h.w->pcObject->widget(1)->property("zt_help_context").toInt(), 221);
}

TEST(DensityWindow, ExportDialogAndPictures) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.Mode(TDrawingMode::OneD_Mode);
  h.w->SetProfile({{0, 0.5}, {1, 1.5}, {2, 0.25}, {3, 0.75}});
  QApplication::processEvents();
  // Measured before exporting, since each bitmap and the SVG size are compared with the chart's
  // size.
  const QSize size = h.w->Chart()->size();
  ASSERT_GT(size.width(), 20);
  {
    // The plot area is square.
    const TRect plot = h.w->Chart()->Geometry().PlotRect();
    EXPECT_EQ(plot.Right - plot.Left, plot.Bottom - plot.Top);
    EXPECT_GT(plot.Right - plot.Left, 100);
  }
  QTemporaryDir dir;
  ScriptedDialogService script;
  // Each answer gives a file name and a 1-based filter row: row 1 is PNG and row 8 SVG. A typed
  // extension overrides the row's format, and a bare name gets the row's extension, so big becomes
  // big.bmp and vector becomes vector.svg.
  script.PushSaveAnswer(dir.filePath("d.png"), 2);  // the typed extension picks the PNG row
  h.w->ExportPlot();
  script.PushSaveAnswer(dir.filePath("big"), 5);  // 16x: four times the width and height
  h.w->ExportPlot();
  script.PushSaveAnswer(dir.filePath("D.BMP"), 1);  // and the first bitmap row
  h.w->ExportPlot();
  script.PushSaveAnswer(dir.filePath("vector"), 8);
  h.w->ExportPlot();
  script.PushSaveAnswer(dir.filePath("line.svg"), 3);
  h.w->ExportPlot();
  // Five saves recorded, one for each ExportPlot call.
  const auto saves = script.CallsOf(ScriptedDialogService::Kind::Save);
  ASSERT_EQ(saves.size(), 5u);
  for (const auto& call : saves) {
    EXPECT_EQ(call.File.FilterIndex, 1);  // always reopens on the first row
    EXPECT_TRUE(call.File.FileName.isEmpty());
    ASSERT_EQ(call.File.Filters.size(), 8);
    EXPECT_EQ(call.File.Filters[0], "PNG image (*.png)");
    EXPECT_EQ(call.File.Filters[2], "High resolution image 4x (*.bmp)");
    EXPECT_EQ(call.File.Filters[7], "Svg files (*.svg)");
  }
  EXPECT_EQ(QImageReader(dir.filePath("d.png")).format(), "png");
  const QImage one(dir.filePath("d.png"));
  EXPECT_EQ(one.size(), size);
  // The typed extension is not doubled: no d.png.bmp, D.BMP.bmp or line.svg.bmp is written.
  EXPECT_FALSE(QFile::exists(dir.filePath("d.png.bmp")));
  const QImage four(dir.filePath("big.bmp"));
  EXPECT_EQ(four.size(), size * 4);
  EXPECT_EQ(QImageReader(dir.filePath("D.BMP")).format(), "bmp");
  EXPECT_EQ(QImageReader(dir.filePath("D.BMP")).size(), size);
  EXPECT_FALSE(QFile::exists(dir.filePath("D.BMP.bmp")));
  QSvgRenderer svg(dir.filePath("vector.svg"));
  ASSERT_TRUE(svg.isValid());
  EXPECT_EQ(svg.defaultSize(), size);
  EXPECT_TRUE(QSvgRenderer(dir.filePath("line.svg")).isValid());
  EXPECT_FALSE(QFile::exists(dir.filePath("line.svg.bmp")));
  four.save(QString::fromStdString(OutputDirPath() + "/density_export_4x.png"));

  // Copy: PNG and SVG.
  h.w->CopyToClipboard();
  // Read back from the system clipboard right after the copy.
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  // The image (offered as image/png by the desktop's clipboard) and the SVG beside it.
  EXPECT_TRUE(mime->hasImage());
  EXPECT_TRUE(mime->hasFormat("image/svg+xml"));
  EXPECT_TRUE(QSvgRenderer(mime->data("image/svg+xml")).isValid());

  // 3D: the panel as an opaque bitmap of its size.
  h.Mode(TDrawingMode::ThreeD_Mode);
  // In 3D the list has three rows, 1 for PNG and 2 for bitmap. The same bare name "scene"
  // therefore yields scene.bmp here and scene.png next.
  script.PushSaveAnswer(dir.filePath("scene"), 2);
  h.w->ExportPlot();
  const auto saves3 = script.CallsOf(ScriptedDialogService::Kind::Save);
  ASSERT_EQ(saves3.back().File.Filters.size(), 3);
  EXPECT_EQ(saves3.back().File.Filters[0], "Png files (*.png)");
  EXPECT_EQ(saves3.back().File.Filters[1], "Bmp files (*.bmp)");
  script.PushSaveAnswer(dir.filePath("scene"), 1);
  h.w->ExportPlot();
  EXPECT_EQ(QImageReader(dir.filePath("scene.png")).format(), "png");
  // Both 3D pictures take the GL panel's size, not the chart's.
  EXPECT_EQ(QImageReader(dir.filePath("scene.png")).size(), h.w->GLPanel()->Widget()->size());
  const QImage scene(dir.filePath("scene.bmp"));
  EXPECT_EQ(scene.size(), h.w->GLPanel()->Widget()->size());
  EXPECT_FALSE(scene.hasAlphaChannel());

  // A file that cannot be written (its folder is missing): a message naming it, no file.
  h.Mode(TDrawingMode::OneD_Mode);
  h.w->SetProfile({{0, 0}, {1, 1}});
  // Cleared, so the one message counted below belongs to this export.
  script.ClearCalls();
  // Row 2 is a bitmap row, which is why the message names x.bmp.
  script.PushSaveAnswer(dir.filePath("missing/x"), 2);
  h.w->ExportPlot();
  ASSERT_EQ(script.MessageTexts().size(), 1);
  EXPECT_TRUE(script.MessageTexts().value(0).contains("x.bmp"));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST(DensityWindow, ExportIntoAReadOnlyFolder) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("ro");
  const QString ro = dir.filePath("ro");
  // Read and execute for the owner only, so files cannot be created in the folder.
  QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Some accounts write despite the mode. Then the rights are given back and the test is skipped,
  // as nothing could fail.
  if (QFileInfo(ro).isWritable() || ::access(ro.toLocal8Bit().constData(), W_OK) == 0) {
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    GTEST_SKIP() << "running with rights that ignore permissions";
  }
  ScriptedDialogService script;
  h.Mode(TDrawingMode::OneD_Mode);
  h.w->SetProfile({{0, 0}, {1, 1}});
  // A bare name with row 1 gives x.png, the name the message must contain.
  script.PushSaveAnswer(ro + "/x", 1);
  h.w->ExportPlot();
  EXPECT_EQ(script.MessageTexts().size(), 1);
  EXPECT_TRUE(script.MessageTexts().value(0).contains("x.png"));
  // Hidden entries are listed too, so no leftover file of any kind may be there.
  EXPECT_TRUE(QDir(ro).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
  // Write permission is given back, so the temporary folder ends with its usual rights.
  QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(DensityWindow, ZoomAndWheel) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.Mode(TDrawingMode::OneD_Mode);
  // X spans 0..10 and Y 0..4, so both axes have a span to compare.
  h.w->SetProfile({{0, 0}, {10, 4}});
  TChartGeometry& g = h.w->Chart()->Geometry();
  const double spanX = g.Axis(TAxisSide::Bottom).Maximum - g.Axis(TAxisSide::Bottom).Minimum;
  const double spanY = g.Axis(TAxisSide::Left).Maximum - g.Axis(TAxisSide::Left).Minimum;
  // Zoom in divides each span by 1.05 and zoom out by 0.95: a span of 10 becomes 9.524, then
  // 10.025. Original size restores it exactly.
  h.w->ActZoomIn->trigger();
  EXPECT_NEAR(g.Axis(TAxisSide::Bottom).Maximum - g.Axis(TAxisSide::Bottom).Minimum, spanX / 1.05, 1e-12);
  EXPECT_NEAR(g.Axis(TAxisSide::Left).Maximum - g.Axis(TAxisSide::Left).Minimum, spanY / 1.05, 1e-12);
  h.w->ActZoomOut->trigger();
  EXPECT_NEAR(g.Axis(TAxisSide::Bottom).Maximum - g.Axis(TAxisSide::Bottom).Minimum, spanX / 1.05 / 0.95, 1e-12);
  h.w->ActZoomOriginalSize->trigger();
  EXPECT_NEAR(g.Axis(TAxisSide::Bottom).Maximum - g.Axis(TAxisSide::Bottom).Minimum, spanX, 1e-12);

  // The plane preview: F5 turns its view angle 30 into 30/1.02.
  h.Mode(TDrawingMode::TwoD_Mode);
  h.w->pc2D->setCurrentIndex(1);
  ASSERT_DOUBLE_EQ(h.w->PlaneSelection()->ViewAngle(), 30);
  h.w->ActZoomIn->trigger();
  EXPECT_DOUBLE_EQ(h.w->PlaneSelection()->ViewAngle(), 30 / 1.02);

  // The wheel over an unfocused panel zooms only that panel; over an unfocused list nothing.
  const double glBefore = h.w->GLPanel()->ViewAngle();
  const double planeBefore = h.w->PlaneSelection()->ViewAngle();
  // 120 is one wheel notch. A positive notch over the GL panel divides only that panel's view
  // angle by 1.02.
  h.w->RouteWheel(h.w->GLPanel()->Widget(), 120);
  EXPECT_DOUBLE_EQ(h.w->GLPanel()->ViewAngle(), glBefore / 1.02);
  EXPECT_DOUBLE_EQ(h.w->PlaneSelection()->ViewAngle(), planeBefore);
  h.w->RouteWheel(h.w->lbDensJobs, -120);
  EXPECT_DOUBLE_EQ(h.w->GLPanel()->ViewAngle(), glBefore / 1.02);
  EXPECT_DOUBLE_EQ(h.w->PlaneSelection()->ViewAngle(), planeBefore);
  // No control under the mouse: the window's zoom (here the preview's).
  h.w->RouteWheel(nullptr, -120);
  EXPECT_DOUBLE_EQ(h.w->PlaneSelection()->ViewAngle(), planeBefore * 1.02);
  EXPECT_TRUE(h.w->property("ztAdoptsWheelRule").toBool());

  // Over the chart: only when it has the focus does the wheel zoom it.
  h.Mode(TDrawingMode::OneD_Mode);
  h.w->SetProfile({{0, 0}, {10, 4}});
  const double span = g.Axis(TAxisSide::Bottom).Maximum - g.Axis(TAxisSide::Bottom).Minimum;
  // The chart has no focus yet, so the wheel leaves its axes unchanged.
  h.w->RouteWheel(h.w->Chart(), 120);
  EXPECT_DOUBLE_EQ(g.Axis(TAxisSide::Bottom).Maximum - g.Axis(TAxisSide::Bottom).Minimum, span);
  h.w->show();
  QApplication::setActiveWindow(h.w.get());
  h.w->Chart()->setFocusPolicy(Qt::ClickFocus);
  h.w->Chart()->setFocus();
  // An offscreen platform may refuse the focus, so the zoom check runs only when the chart has it.
  if (h.w->Chart()->hasFocus()) {
    h.w->RouteWheel(h.w->Chart(), 120);
    EXPECT_NEAR(g.Axis(TAxisSide::Bottom).Maximum - g.Axis(TAxisSide::Bottom).Minimum, span / 1.05, 1e-12);
  }
}

TEST(DensityWindow, ShortcutsReachTheActions) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.w->show();
  QApplication::setActiveWindow(h.w.get());
  // Shortcuts reach the actions only in an active window, so the test is skipped where none can
  // become active.
  if (!QTest::qWaitForWindowActive(h.w.get())) GTEST_SKIP() << "no active window on this platform";
  h.Mode(TDrawingMode::TwoD_Mode);
  h.w->pc2D->setCurrentIndex(1);
  h.w->pc2D->setFocus();
  // F5 divides the preview's angle of 30 by 1.02, giving 29.41. F6 multiplies it back to 30 within
  // rounding.
  QTest::keyClick(h.w.get(), Qt::Key_F5);
  EXPECT_DOUBLE_EQ(h.w->PlaneSelection()->ViewAngle(), 30 / 1.02);
  QTest::keyClick(h.w.get(), Qt::Key_F6);
  EXPECT_NEAR(h.w->PlaneSelection()->ViewAngle(), 30, 1e-12);
  // Del: only while the job list has the focus.
  ScriptedDialogService script;
  h.AddJob();
  h.w->pcObject->setCurrentIndex(1);
  // Delete in a coordinate field asks nothing and removes no job.
  h.w->eElem[0][0]->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  EXPECT_TRUE(script.MessageTexts().isEmpty());
  h.w->lbDensJobs->setFocus();
  script.PushMessageAnswer(QMessageBox::Yes);
  QTest::keyClick(h.w->lbDensJobs, Qt::Key_Delete);
  EXPECT_EQ(script.MessageTexts().size(), 1);
  EXPECT_EQ(h.w->lbDensJobs->count(), 0);
  // F1: the help of the part that has the keyboard, the Advanced page's own in its job list, the
  // window's on the Simple page and elsewhere (the Help menu always the window's).
  struct Recorder : HelpService {
    HelpService* previous = SetHelpService(this);
    ~Recorder() override { SetHelpService(previous); }
    void ShowContext(int context) override { contexts.push_back(context); }
    std::vector<int> contexts;
  } help;
  h.w->lbDensJobs->setFocus();
  QTest::keyClick(h.w->lbDensJobs, Qt::Key_F1);
  // Back on the Simple page, both the calculation list and a field report the window's 220.
  h.w->pcObject->setCurrentIndex(0);
  h.w->lbListOfMoUnits->setFocus();
  QTest::keyClick(h.w->lbListOfMoUnits, Qt::Key_F1);
  h.w->eElem[0][0]->setFocus();
  QTest::keyClick(h.w->eElem[0][0], Qt::Key_F1);
  h.w->actHelp->trigger();
  EXPECT_EQ(help.contexts, (std::vector<int>{221, 220, 220, 220}));
}

// ---- Go and Stop ---------------------------------------------------------------------------

TEST(DensityWindow, GoStopAndFailures) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.Mode(TDrawingMode::OneD_Mode);
  int points = 0;
  // Runs inside Go. The checks confirm that while it works the button reads "Stop" and the tabs,
  // fields and commands are disabled.
  h.w->Evaluate = [&](TfrToolDensity& w, TDensJob& job) {
    EXPECT_EQ(w.btnGo->text(), "Stop");
    EXPECT_TRUE(w.Working());
    EXPECT_FALSE(w.pcOutput->isEnabled());
    EXPECT_FALSE(w.pcObject->isEnabled());
    EXPECT_FALSE(w.eElem[0][0]->isEnabled());
    EXPECT_FALSE(w.ActZoomIn->isEnabled());
    EXPECT_FALSE(w.actAddJob->isEnabled());
    std::vector<QPointF> partial;
    for (int i = 0; i < 100; ++i) {
      // NewTask is the stop flag, checked before each point. The loop ends at the first check
      // after Stop.
      if (w.NewTask()) break;
      partial.emplace_back(i, job.CalcDensInPoint(TCoords{0, 0, i * 0.1}));
      ++points;
      // Points 0 to 4 are counted before Stop is pressed at i == 4, and the next check breaks out,
      // giving 5.
      if (i == 4) {
        w.Go();  // the user presses "Stop": the flag and the progress protocol's cancel, nothing else
        EXPECT_TRUE(w.NewTask());
        EXPECT_TRUE(IsProgressCancelled());
        EXPECT_TRUE(w.Working());
        EXPECT_EQ(w.btnGo->text(), "Stop");
      }
    }
    // The partial profile is what Is1DImageBuilded reports after the run.
    w.SetProfile(partial);
  };
  h.w->Go();
  // Clears the cancel left by Stop, so later runs are not cancelled at once.
  ResetProgress();
  EXPECT_EQ(points, 5);
  EXPECT_EQ(h.w->btnGo->text(), "Go!");
  EXPECT_FALSE(h.w->Working());
  EXPECT_FALSE(h.w->NewTask());
  EXPECT_TRUE(h.w->pcOutput->isEnabled());
  EXPECT_TRUE(h.w->Is1DImageBuilded());

  // A failure: everything recovers, the partial plot stays and the error is said.
  QStringList errors;
  // Collects error texts instead of showing a box.
  h.w->ShowError = [&](const QString& m) { errors << m; };
  h.w->Evaluate = [&](TfrToolDensity& w, TDensJob&) {
    w.SetProfile({{0, 1}, {1, 2}, {2, 3}});
    // Thrown after a profile was set, so the three points must survive the failure.
    throw Exception("Out of memory");
  };
  h.w->Go();
  EXPECT_EQ(h.w->btnGo->text(), "Go!");
  EXPECT_FALSE(h.w->Working());
  EXPECT_TRUE(h.w->pcOutput->isEnabled());
  EXPECT_TRUE(h.w->eElem[0][0]->isEnabled());
  EXPECT_EQ(h.w->Profile().size(), 3u);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0], "Out of memory");
  // Without a hook the error goes through the dialog service.
  h.w->ShowError = nullptr;
  ScriptedDialogService script;
  h.w->Go();
  EXPECT_EQ(script.MessageTexts(), QStringList{"Out of memory"});
}

TEST(DensityWindow, DependentEnablingsAfterGo) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.Mode(TDrawingMode::TwoD_Mode);
  // Atoms shown, filling off and the minimum cut off: after Go, "show behind atoms" is off,
  // because it also needs filling, while the distance to the plane needs only atoms.
  h.w->cbShowAtoms->setChecked(true);
  h.w->cbFillIsolines->setChecked(false);
  h.w->cbMinValueCut->setChecked(false);
  h.w->Go();
  EXPECT_FALSE(h.w->cbShowBehindAtoms->isEnabled());
  EXPECT_FALSE(h.w->eMinValueCut->isEnabled());
  EXPECT_TRUE(h.w->tbDistToPlane->isEnabled());
  // Each box keeps updating what depends on it after Go.
  h.w->cbFillIsolines->setChecked(true);
  EXPECT_TRUE(h.w->cbShowBehindAtoms->isEnabled());
  h.w->cbShowAtoms->setChecked(false);
  EXPECT_FALSE(h.w->cbShowBehindAtoms->isEnabled());
  EXPECT_FALSE(h.w->tbDistToPlane->isEnabled());
}

// ---- options and styles ------------------------------------------------------------------------

TEST(DensityOptions, ControlsWriteTheOptions) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  TDensityOptions& o = DO(*h.d.doc);
  TfrToolDensityOptions* dialog = h.w->OptionsDialog();
  ASSERT_TRUE(dialog->Open(h.d.doc.get()));
  // Marked saved, so the next control change shows that it marks the document changed.
  h.d.doc->FileSaved = true;
  // The radius control sets MaxRadius to its value and MidRadius to 35 for 50.
  dialog->tbAtomsRadius->setValue(50);
  EXPECT_EQ(o.AtomsOptions->MaxRadius, 50);
  EXPECT_EQ(o.AtomsOptions->MidRadius, 35);
  EXPECT_FALSE(h.d.doc->FileSaved);
  dialog->cbAtomsColor->setColor(0x00000000);
  // The color takes effect only once TwoDChanged has run.
  dialog->TwoDChanged();
  EXPECT_EQ(o.AtomsOptions->AtomsColor1, 0x00000000);
  EXPECT_EQ(o.AtomsOptions->AtomsColor2, 0x00D9D9D9);
  // The upper color picker is enabled only while its box is checked, and unchecking stores
  // UpperColorEmpty.
  dialog->cbIncludeUpperColor->setChecked(true);
  EXPECT_TRUE(dialog->cbUpperColor->isEnabled());
  dialog->cbIncludeUpperColor->setChecked(false);
  EXPECT_FALSE(dialog->cbUpperColor->isEnabled());
  EXPECT_TRUE(o.UpperColorEmpty);
  // These boxes write the inverse flags: unchecked "show bonds" gives HideBonds, unchecked legend
  // gives TwoDLegendHide.
  dialog->cbShowBonds->setChecked(false);
  EXPECT_TRUE(o.AtomsOptions->HideBonds);
  dialog->cbLegendVisible->setChecked(false);
  EXPECT_TRUE(o.TwoDLegendHide);
  dialog->cbEmptyRadius->setChecked(false);
  EXPECT_FALSE(dialog->seEmptyRadius->isEnabled());
  dialog->PanelOneD.ShowHGrid->setChecked(false);
  EXPECT_FALSE(o.DensityPanelOptionsOneD->ShowHGrid);
  dialog->LeftOneD.Title->setText("rho");
  // A typed title is written only when OneDChanged runs.
  dialog->OneDChanged();
  EXPECT_EQ(o.LeftAxisOneD->TitleText, "rho");
  dialog->close();
}

TEST(DensityOptions, TransparencyFollowsOneRule) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  TDensityOptions& o = DO(*h.d.doc);
  TfrToolDensityOptions* dialog = h.w->OptionsDialog();
  // A stored value of 10 opens the box checked. A change anywhere on the page then rewrites the
  // value from the box: checked gives 20, unchecked gives 1.
  o.TwoDTransparency = 10;
  ASSERT_TRUE(dialog->Open(h.d.doc.get()));
  EXPECT_TRUE(dialog->cbShowBehindAtoms->isChecked());
  // Toggling an unrelated box is enough to trigger that rewrite.
  dialog->cbNegativeDotted->toggle();
  EXPECT_EQ(o.TwoDTransparency, 20);
  o.TwoDTransparency = 0;
  ASSERT_TRUE(dialog->Open(h.d.doc.get()));
  dialog->cbNegativeDotted->toggle();
  EXPECT_EQ(o.TwoDTransparency, 1);
  // An unchecked box reopens unchecked: the next change does not turn it back on.
  ASSERT_TRUE(dialog->Open(h.d.doc.get()));
  EXPECT_FALSE(dialog->cbShowBehindAtoms->isChecked());
  dialog->cbNegativeDotted->toggle();
  EXPECT_EQ(o.TwoDTransparency, 1);
  // The window's box writes the same rule, and the dialog's hidden box follows it.
  h.Mode(TDrawingMode::TwoD_Mode);
  // Atoms and filling on, so the window's box is enabled and writes the same 20 and 1.
  h.w->cbShowAtoms->setChecked(true);
  h.w->cbFillIsolines->setChecked(true);
  h.w->cbShowBehindAtoms->setChecked(true);
  EXPECT_EQ(o.TwoDTransparency, 20);
  h.w->cbShowBehindAtoms->setChecked(false);
  EXPECT_EQ(o.TwoDTransparency, 1);
  ASSERT_TRUE(dialog->Open(h.d.doc.get()));
  EXPECT_FALSE(dialog->cbShowBehindAtoms->isChecked());
}

TEST(DensityOptions, PagesFollowTheWindow) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.Mode(TDrawingMode::OneD_Mode);
  int runs = 0;
  // In the line mode the dialog opens on page 0. Choosing page 1 moves the window to the plane
  // mode, output tab 2, so pages 0 to 2 follow modes 1D to 3D.
  h.w->RunDialog = [&](QDialog& dialog) {
    auto& options = static_cast<TfrToolDensityOptions&>(dialog);
    ++runs;
    EXPECT_EQ(options.Pages()->currentIndex(), 0);
    options.SelectPage(1);
    return 0;
  };
  // The hook answers 0, yet the document still counts as changed after the dialog.
  h.d.doc->FileSaved = true;
  h.w->EditChartOptions();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(h.d.doc->FileSaved);
  EXPECT_EQ(h.w->DrawingMode(), TDrawingMode::TwoD_Mode);
  EXPECT_EQ(h.w->pcOutput->currentIndex(), 2);
  EXPECT_EQ(h.w->OptionsDialog()->Pages()->tabText(2), "ThreeD");
  // Without a document the dialog answers 0 at once.
  TfrToolDensityOptions lone;
  EXPECT_EQ(lone.Show(nullptr), 0);
}

TEST(DensityOptions, StylePresets) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.Mode(TDrawingMode::TwoD_Mode);
  TDensityOptions& o = DO(*h.d.doc);
  // Turned off before the preset, to show that the preset does not write it.
  o.DensityPanelOptionsTwoD->ShowHGrid = false;
  h.w->miBWDeforationDensity->trigger();
  EXPECT_EQ(o.StartValColor, 0);
  EXPECT_EQ(o.MidValColor, 0x00FFFFFF);
  EXPECT_EQ(o.EndValColor, 0);
  EXPECT_TRUE(o.AtomsOptions->HideAtomsIndividualColors);
  EXPECT_EQ(o.AtomsOptions->AtomsColor1, 0x00C0C0C0);
  EXPECT_EQ(o.AtomsOptions->AtomsColor2, 0x00F6F6F6);
  // The grid switch is not part of the stored form: it stays hidden.
  EXPECT_FALSE(o.DensityPanelOptionsTwoD->ShowHGrid);
  EXPECT_FALSE(h.w->Chart()->Style().Axis(TAxisSide::Left).Grid.Visible);
  h.w->miDefaultStyle->trigger();
  EXPECT_EQ(o.StartValColor, 0x00FF0000);
  EXPECT_FALSE(o.AtomsOptions->HideAtomsIndividualColors);
  EXPECT_EQ(o.AtomsOptions->AtomsColor1, 0x00008000);
  // The default style is unavailable in the points mode, and the black-and-white preset in 3D.
  h.Mode(TDrawingMode::NullD_Mode);
  EXPECT_FALSE(h.w->miDefaultStyle->isEnabled());
  h.Mode(TDrawingMode::ThreeD_Mode);
  EXPECT_FALSE(h.w->miBWDeforationDensity->isEnabled());
}

TEST(DensityOptions, AppliedToTheChart) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  TDensityOptions& o = DO(*h.d.doc);
  // Written before entering the line mode, so the mode switch applies them to the chart.
  o.BottomAxisOneD->Visible = false;
  o.LeftAxisOneD->TitleText = "Density";
  // Panel color kind 1 turns the chart's gradient on.
  o.DensityPanelOptionsOneD->KindOfPanelColor = 1;
  h.Mode(TDrawingMode::OneD_Mode);
  const TChartGeometry& g = h.w->Chart()->Geometry();
  EXPECT_EQ(g.MarginLeft, 0);
  EXPECT_EQ(g.MarginTop, 5);
  EXPECT_FALSE(g.Axis(TAxisSide::Bottom).Visible);
  EXPECT_EQ(h.w->Chart()->Style().Axis(TAxisSide::Left).Title, "Density");
  EXPECT_EQ(h.w->Chart()->Style().Axis(TAxisSide::Left).LabelFormat, "#,##0.##########");
  EXPECT_TRUE(h.w->Chart()->Style().Gradient);
}

TEST(DensityWindow, ChartGestures) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  h.Mode(TDrawingMode::OneD_Mode);
  TChartWidget* chart = h.w->Chart();
  TChartGeometry& g = chart->Geometry();
  // Without a plot nothing pans.
  QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(chart, QPoint(150, 100));
  QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(150, 100));
  EXPECT_EQ(g.Axis(TAxisSide::Bottom).Minimum, 0);
  h.w->SetProfile({{0, 0}, {10, 10}});
  const TRect plot = g.PlotRect();
  const QPoint centre((plot.Left + plot.Right) / 2, (plot.Top + plot.Bottom) / 2);
  // Left drag pans: the axis follows the mouse.
  const double before = g.Axis(TAxisSide::Bottom).Minimum;
  // The axis value one pixel is worth at the centre, used to predict the pan.
  const double perPixel = g.PixelToValue(TAxisSide::Bottom, centre.x() + 1) - g.PixelToValue(TAxisSide::Bottom, centre.x());
  QTest::mousePress(chart, Qt::LeftButton, {}, centre);
  QTest::mouseMove(chart, centre + QPoint(20, 0));
  // Dragging 20 pixels right lowers the minimum by 20 of those steps.
  QTest::mouseRelease(chart, Qt::LeftButton, {}, centre + QPoint(20, 0));
  EXPECT_NEAR(g.Axis(TAxisSide::Bottom).Minimum, before - 20 * perPixel, 1e-9);
  // Right drag down-right zooms to the rectangle.
  const QPoint a(plot.Left + 10, plot.Top + 10), b(plot.Left + 60, plot.Top + 80);
  const double xa = g.PixelToValue(TAxisSide::Bottom, a.x()), xb = g.PixelToValue(TAxisSide::Bottom, b.x());
  QTest::mousePress(chart, Qt::RightButton, {}, a);
  QTest::mouseMove(chart, b);
  QTest::mouseRelease(chart, Qt::RightButton, {}, b);
  EXPECT_NEAR(g.Axis(TAxisSide::Bottom).Minimum, xa, 1e-9);
  EXPECT_NEAR(g.Axis(TAxisSide::Bottom).Maximum, xb, 1e-9);
  // Right drag up-left: Show All.
  QTest::mousePress(chart, Qt::RightButton, {}, b);
  QTest::mouseMove(chart, a);
  QTest::mouseRelease(chart, Qt::RightButton, {}, a);
  EXPECT_EQ(g.Axis(TAxisSide::Bottom).Minimum, 0);
  EXPECT_EQ(g.Axis(TAxisSide::Bottom).Maximum, 10);
}

TEST(DensityOptions, FontsAreClampedAfterTheDialog) {
  NEED_FIXTURE("gamess/water_mp2.out");
  WindowHarness h;
  ASSERT_TRUE(h.Open());
  TDensityOptions& o = DO(*h.d.doc);
  TfrToolDensityOptions* dialog = h.w->OptionsDialog();
  ASSERT_TRUE(dialog->Open(h.d.doc.get()));
  int asked = 0;
  QFont answer("DejaVu Sans", 30);
  // A static hook replaces the font dialog, returning a 30-point font until it is changed.
  TfrToolDensityOptions::SetFontChooser([&](QWidget*, const QFont&) -> std::optional<QFont> {
    ++asked;
    return answer;
  });
  h.d.doc->FileSaved = true;
  dialog->LeftTwoD.TitleFont->click();
  EXPECT_EQ(asked, 1);
  // 30 points is stored as 22, while the title edit's own font stays 8 points.
  EXPECT_EQ(o.LeftAxisTwoD->TitleFont.Size(), 22);
  EXPECT_EQ(dialog->LeftTwoD.Title->font().pointSize(), 8);
  EXPECT_FALSE(h.d.doc->FileSaved);
  answer.setPointSize(2);
  // 2 points is raised to 4 for the isoline labels.
  dialog->Button9->click();
  EXPECT_EQ(o.IsolinesFont.Size(), 4);
  // Cancelled: nothing changes.
  TfrToolDensityOptions::SetFontChooser([](QWidget*, const QFont&) -> std::optional<QFont> { return std::nullopt; });
  dialog->Button8->click();
  EXPECT_EQ(o.AtomsOptions->Font.Size(), 6);
  // Removed because the hook is static and would otherwise outlive this test.
  TfrToolDensityOptions::SetFontChooser(nullptr);
}
