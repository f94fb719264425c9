// The "Analyze MO compositions" window (offscreen): the filter frame's labels and hints, the
// defaults, the lists and spin choices, the orbital-set row given by the opener, builds that are
// restarted or closed in the middle, the minus key, saving, and empty documents.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/analysis/compositionreport.h"
#include "app/bridge/dialogservice.h"
#include "app/docwindow/aofilterframe.h"
#include "app/docwindow/compositionwindow.h"
#include "core/saving.h"
#include "document/document.h"
#include "orbitals/aofilter.h"
#include "orbitals/calculation.h"
#include "orbitals/ntos.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/workmo.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gamessload.h"
#include "import/moUnitRead.h"
#endif

#include "chart_test_util.h"
#include "report_window_test_util.h"

using namespace zt;
using zt_report_test::AddCH;
using zt_report_test::CHOrbitals;

namespace {

// C (s, px, py, pz) and H (s), five orbitals, `occ` of them occupied.
std::unique_ptr<TMoUnit> HandBuilt(const std::string& name, int occ = 2) {
  // Both occupation counts get the same `occ`, and only alpha orbitals are set. The window
  // therefore treats the unit as restricted: the spin choice at 194 is disabled and both labels
  // show the five orbitals.
  auto u = TMoUnit::CreateEmpty();
  u->SetName(name);
  AddCH(*u);
  u->MoList()->SetAlphaOrbitals(CHOrbitals(false));
  u->MoList()->NumberOfAlphaOccOrbitals = occ;
  u->MoList()->NumberOfBetaOccOrbitals = occ;
  u->SetKindActiveOrb(0);
  return u;
}

// Owns the document. `units` keeps non-owning pointers in the order they were added, so a test can
// reach the first calculation as `units[0]` after the document's list has taken ownership.
struct TDoc {
  TDocument doc;
  std::vector<TMoUnit*> units;
  TMoUnit* Add(std::unique_ptr<TMoUnit> u) {
    // The raw pointer is taken before the move, because `u` is empty once it has been handed to
    // the document's list.
    TMoUnit* p = u.get();
    doc.WorkMo->ListOfMoUnit()->Add(std::move(u));
    units.push_back(p);
    return p;
  }
};

// The report the builder gives for the window's current inputs.
std::string Expected(TfrToolAOPopulationsInEachMO& w, TMoUnit& u, TCustomOrbitalsSet* set) {
  // Rebuilds the report outside the window from the window's own widget values. When the memo
  // equals this text, the window passed the builder the same inputs. A cut counts only when its
  // box is both checked and enabled: for a set without energies the boxes are disabled (300–301),
  // and a box left checked there must not cut.
  TCompositionCuts cuts;
  cuts.CutByNumbers = w.cbCutByNumbers()->isChecked() && w.cbCutByNumbers()->isEnabled();
  cuts.NumberOfHOMOs = w.eNumberOfHOMOs()->value();
  cuts.NumberOfLUMOs = w.eNumberOfLUMOs()->value();
  cuts.CutByEnergy = w.cbCutByEnergy()->isChecked() && w.cbCutByEnergy()->isEnabled();
  cuts.MinEnergy = w.eMinEnergy()->value();
  cuts.MaxEnergy = w.eMaxEnergy()->value();
  cuts.ThresholdText = w.eCutThreshold()->text().toStdString();
  // The beta button gives spin 2. Anything else, including a disabled spin choice, gives 1.
  const int spin = w.SpinButton(1)->isChecked() ? 2 : 1;
  auto lines = compositionReport(u, set, spin, w.ContributionType, w.Grouping(), *w.Filter(), cuts, {});
  // A null result from the builder becomes the text "<stopped>", so the comparison still has a
  // string to compare against.
  return lines ? compositionReportText(*lines) : std::string("<stopped>");
}

// Shows the window and lets its first report be built.
void Show(TfrToolAOPopulationsInEachMO& w) {
  w.show();
  // One pass of the event loop. The tests read the memo right after this call, so the first build
  // has to run during this pass.
  QApplication::processEvents();
}

// The memo's whole text, used for both exact comparisons and substring searches.
std::string Memo(const TfrToolAOPopulationsInEachMO& w) { return w.Memo1()->toPlainText().toStdString(); }

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened yields an empty array, so a missing file shows up as a failed
  // comparison of bytes rather than an error.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(AOFilterFrame, LabelsAndHintsByGrouping) {
  TfrmAOFilter frame;
  const QString atomsHint =
      "filter by atoms, e.g. type 'C N' to filter out only carbon and nitrogen atoms;\n"
      "or '1 4 2' to filter out only atoms with numbers 1,4,2";
  const QString aoHint = "filter by Atomic Orbitals (AOs), e.g. type 's p' to filter out only s and p-AOs";
  // Before any grouping has been applied, the labels are singular ("Atom:", "AO:"). Every grouping
  // below switches the first label to a plural form.
  EXPECT_EQ(frame.lbParam1()->text(), "Atom:");
  EXPECT_EQ(frame.lbParam2()->text(), "AO:");
  EXPECT_EQ(frame.eAtomsFilter()->toolTip(), atomsHint);
  EXPECT_EQ(frame.eAOsFilter()->toolTip(), aoHint);
  struct Row {
    int grouping;
    QString p1, p2, h1, h2;
  };
  // Rows 3 and 4 leave the second label blank and say the AO edit "Is not used here", yet the edit
  // stays enabled (147). Row 7 is not a known grouping, so both labels keep what row 4 set. Its
  // empty atoms hint means that hint is not checked.
  const Row rows[] = {
      {0, "Atoms:", "AOs:", atomsHint, aoHint},
      {1, "Atoms:", "Shells:", atomsHint,
       "filter by atomic orbitals Shells, e.g. type 's1 p1' to filter out only s1 and p1 - shells"},
      {2, "Atoms:", "L:", atomsHint,
       "filter by \"Spherical harmonics\" (L), e.g. type 's p' to filter out only orbitals with L=0 (s) or L=1 (p)"},
      {3, "Atoms:", "", atomsHint, "Is not used here"},
      {4, "Fragments:", "",
       "filter by fragments name, e.g. type 'frag1 frag3' to filter out only molecular fragments\n"
       " with names frag1 or frag2",
       "Is not used here"},
      {7, "Fragments:", "", "", "Is not used here"},  // unknown: nothing changes (after row 4)
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.grouping);
    frame.UpdateFromGroupElement(r.grouping);
    EXPECT_EQ(frame.lbParam1()->text(), r.p1);
    EXPECT_EQ(frame.lbParam2()->text(), r.p2);
    // An empty expected hint skips the check, because after an unknown grouping the atoms hint is
    // whatever the previous row left.
    if (!r.h1.isEmpty()) {
      EXPECT_EQ(frame.eAtomsFilter()->toolTip(), r.h1);
    }
    EXPECT_EQ(frame.eAOsFilter()->toolTip(), r.h2);
    EXPECT_TRUE(frame.eAOsFilter()->isEnabled());
  }
  // The edits feed the host's filter.
  TAOFilter filter;
  // The frame writes its edits into whichever filter this pointer names, so the pointer must be
  // set before the edits change.
  frame.AOFilter = &filter;
  int emitted = 0;
  QObject::connect(&frame, &TfrmAOFilter::filterChanged, [&] { ++emitted; });
  frame.eAtomsFilter()->setText("C1");
  frame.eAOsFilter()->setText("pz");
  EXPECT_EQ(filter.GetAtomsFilter(), "C1");
  EXPECT_EQ(filter.GetAOsFilter(), "pz");
  // Each of the two `setText` calls emits the signal once.
  EXPECT_EQ(emitted, 2);
}

TEST(CompositionWindow, DefaultsAndFirstReport) {
  TDoc d;
  TMoUnit* u = d.Add(HandBuilt("CH"));
  TfrToolAOPopulationsInEachMO w;
  EXPECT_EQ(w.windowTitle(), "Analyze MO compositions");
  EXPECT_EQ(w.eCutThreshold()->text(), "0.05");
  EXPECT_TRUE(w.cbCutByValue()->isChecked());
  EXPECT_TRUE(w.cbCutByNumbers()->isChecked());
  EXPECT_FALSE(w.cbCutByEnergy()->isChecked());
  EXPECT_EQ(w.eNumberOfHOMOs()->value(), 30);
  EXPECT_EQ(w.eNumberOfLUMOs()->value(), 10);
  EXPECT_EQ(w.eMinEnergy()->value(), -100.0);
  EXPECT_EQ(w.eMaxEnergy()->value(), 10.0);
  EXPECT_EQ(w.eMinEnergy()->decimals(), 3);
  EXPECT_EQ(w.eNumberOfHOMOs()->minimum(), 0);
  // The HOMO count accepts 0 up to the largest `int`, 2147483647. Nothing above 0 limits it.
  EXPECT_EQ(w.eNumberOfHOMOs()->maximum(), 2147483647);
  EXPECT_EQ(w.eNumberOfHOMOs()->buttonSymbols(), QAbstractSpinBox::NoButtons);
  // The C locale keeps the number format the same whatever locale the program runs under.
  EXPECT_EQ(w.eNumberOfHOMOs()->locale(), QLocale::c());
  EXPECT_TRUE(w.TypeButton(2)->isChecked());
  EXPECT_FALSE(w.rbGroupBy()->isEnabled());
  EXPECT_TRUE(w.Memo1()->isReadOnly());
  EXPECT_TRUE(w.Memo1()->font().fixedPitch());

  // The document is given before `show`, because the lists and the first report are filled when
  // the window is shown.
  w.ADocument = &d.doc;
  Show(w);
  // The value cut is checked by default but hidden once shown. Its threshold still applies through
  // `eCutThreshold`.
  EXPECT_FALSE(w.cbCutByValue()->isVisible());
  EXPECT_EQ(w.cbListOfMoUnits()->count(), 1);
  EXPECT_EQ(w.cbListOfMoUnits()->itemText(0), "CH");
  // A unit with no custom orbital sets still lists one row. Row 0 is its own MO set, which is what
  // `Expected` is given as `u->MOsSet()`.
  EXPECT_EQ(w.lbCustomOrbitalSets()->count(), 1);
  EXPECT_EQ(w.lbCustomOrbitalSets()->currentRow(), 0);
  // A restricted set: the same count twice, the choice disabled.
  EXPECT_EQ(w.SpinButton(0)->text(), "Alpha (5)");
  EXPECT_EQ(w.SpinButton(1)->text(), "Beta (5)");
  EXPECT_FALSE(w.rgSpin()->isEnabled());
  EXPECT_FALSE(Memo(w).empty());
  EXPECT_EQ(Memo(w), Expected(w, *u, u->MOsSet()));
  EXPECT_EQ(w.StatusText()->text(), "Done");
  EXPECT_FALSE(w.pb1()->isVisible());
  EXPECT_FALSE(w.Working);

  // Mulliken computes the overlap first; the grouping follows the type.
  ScriptedDialogService script;
  DialogMessageHook hook;
  ASSERT_EQ(u->OverlapMatrix(), nullptr);
  // Choosing Mulliken computes the unit's overlap matrix, which was null just before, and rebuilds
  // the memo with the type's name.
  w.TypeButton(1)->click();
  EXPECT_EQ(w.ContributionType, 1);
  EXPECT_NE(u->OverlapMatrix(), nullptr);
  EXPECT_NE(Memo(w).find("  Contribution type : \"Mulliken\""), std::string::npos);
  w.TypeButton(0)->click();
  EXPECT_EQ(w.ContributionType, 0);
  EXPECT_TRUE(w.rbGroupBy()->isEnabled());
  // Grouping 3 ("Atoms") blanks the filter frame's second label, as in the frame test's row 3, and
  // the report names the grouping.
  w.GroupButton(3)->click();
  EXPECT_EQ(w.frmfltr1()->lbParam2()->text(), "");
  EXPECT_NE(Memo(w).find("  Group by          : \"Atoms\""), std::string::npos);
  EXPECT_EQ(Memo(w), Expected(w, *u, u->MOsSet()));
  // Going back to type 2 resets the grouping to 0 and disables the choice.
  w.TypeButton(2)->click();
  EXPECT_EQ(w.ContributionType, 2);
  EXPECT_FALSE(w.rbGroupBy()->isEnabled());
  EXPECT_TRUE(w.GroupButton(0)->isChecked());
  // Energy cut switched on: its edits follow.
  EXPECT_FALSE(w.eMinEnergy()->isEnabled());
  w.cbCutByEnergy()->click();
  EXPECT_TRUE(w.eMinEnergy()->isEnabled());
  EXPECT_NE(Memo(w).find("   Min MO energy (eV)  = -100.000"), std::string::npos);
  w.close();
}

// The window fits a screen of 1280 x 800 with the frame a window manager puts around it (about
// 30 pixels of title bar and border): "Save...", "Close" and the status line stay on the screen.
// Stacked one above the other, its controls asked for 840 pixels.
TEST(CompositionWindow, FitsAScreenOf1280By800) {
  TDoc d;
  d.Add(HandBuilt("CH"));
  TfrToolAOPopulationsInEachMO w;
  w.ADocument = &d.doc;
  Show(w);
  const QSize least = w.minimumSizeHint();
  // 800 − 40 leaves the roughly 30 pixels of a window manager's frame plus some margin. 1280 − 20
  // does the same for the width.
  EXPECT_LE(least.height(), 800 - 40) << least.width() << "x" << least.height();
  EXPECT_LE(least.width(), 1280 - 20) << least.width() << "x" << least.height();
  EXPECT_LE(w.minimumHeight(), 800 - 40);
  // At that height every control is inside the window, none drawn over another.
  w.resize(std::max(least.width(), 1000), 800 - 40);
  QApplication::processEvents();
  for (QWidget* c : {static_cast<QWidget*>(w.btnSave()), static_cast<QWidget*>(w.btn1()),
                     static_cast<QWidget*>(w.StatusText()), static_cast<QWidget*>(w.eMaxEnergy()),
                     static_cast<QWidget*>(w.eCutThreshold())}) {
    // The control's rectangle in the window's coordinates. It must lie wholly inside the window's
    // rectangle.
    const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
    EXPECT_TRUE(w.rect().contains(r)) << c->objectName().toStdString();
    // A control squeezed below its own minimum height would be drawn over its neighbours.
    EXPECT_GE(c->height(), c->minimumSizeHint().height()) << c->objectName().toStdString();
  }
  // A picture saved in the test output folder, for a person to look at. Nothing checks it.
  w.grab().save(QString::fromStdString(std::string(ZT_TEST_OUTPUT_DIR) + "/composition_report_760.png"));
  w.close();
}

TEST(CompositionWindow, MinusKeyIsSwallowed) {
  TDoc d;
  d.Add(HandBuilt("CH"));
  TfrToolAOPopulationsInEachMO w;
  w.ADocument = &d.doc;
  Show(w);
  for (QSpinBox* e : {w.eNumberOfHOMOs(), w.eNumberOfLUMOs()}) {
    e->setFocus();
    // Everything is selected so the keys replace the text. The minimum is 0, so the minus is
    // dropped and "5" alone gives 5.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Minus);
    QTest::keyClick(e, Qt::Key_5);
    EXPECT_EQ(e->value(), 5);
    EXPECT_FALSE(e->text().contains('-'));
  }
}

TEST(CompositionWindow, OpenerChoosesCalculationAndSetRow) {
  TDoc d;
  d.Add(HandBuilt("first"));
  TMoUnit* second = d.Add(HandBuilt("second"));
  // A custom set of two orbitals, labelled H1 and L1, each copying the coefficients of the unit's
  // first orbital. It has no energies, which disables both cuts at 300.
  auto set = NewObj<TNaturalTransitionOrbitalsSet>();
  set->Name = "NTO 1";
  set->Atoms = second->LstOfAtoms();
  for (const char* label : {"H1", "L1"}) {
    auto orb = set->CreateChildOrb(5);
    orb->OccList = second->MoList()->Get(0)->OccList;
    orb->SetText(label);
    set->AddOrb(std::move(orb), 1);
  }
  // The list is given a raw pointer while `set` keeps the object. The set is removed at 315 before
  // `set` goes out of scope.
  second->CustomOrbitalsSets()->Add(static_cast<TSavingObj*>(set.get()));
  // Only 1 names an existing row, since there are two rows. Both 5 and −1 fall back to row 0.
  for (int index : {1, 5, -1}) {
    SCOPED_TRACE(index);
    TfrToolAOPopulationsInEachMO w;
    w.ADocument = &d.doc;
    w.AMoUnit = second;
    w.ASelItemIndex = index;
    Show(w);
    // `AMoUnit` preselects the second calculation, index 1 in the list.
    EXPECT_EQ(w.cbListOfMoUnits()->currentIndex(), 1);
    ASSERT_EQ(w.lbCustomOrbitalSets()->count(), 2);
    EXPECT_EQ(w.lbCustomOrbitalSets()->item(1)->text(), "NTO 1");
    EXPECT_EQ(w.lbCustomOrbitalSets()->currentRow(), index == 1 ? 1 : 0);
    if (index == 1) {
      // Orbitals of the custom set are numbered from 1 in the report and followed by their labels.
      EXPECT_NE(Memo(w).find("\n   1 H1 "), std::string::npos) << Memo(w);
      EXPECT_NE(Memo(w).find("\n   2 L1 "), std::string::npos);
      // No energies: both cuts off.
      EXPECT_FALSE(w.cbCutByNumbers()->isEnabled());
      EXPECT_FALSE(w.cbCutByEnergy()->isEnabled());
      EXPECT_FALSE(w.eNumberOfHOMOs()->isEnabled());
    }
    w.close();
  }
  // Choosing the first calculation lists its one set.
  TfrToolAOPopulationsInEachMO w;
  w.ADocument = &d.doc;
  Show(w);
  w.cbListOfMoUnits()->setCurrentIndex(0);
  EXPECT_EQ(w.FMoUnit, d.units[0]);
  EXPECT_EQ(w.lbCustomOrbitalSets()->count(), 1);
  EXPECT_EQ(Memo(w), Expected(w, *d.units[0], d.units[0]->MOsSet()));
  w.close();
  second->CustomOrbitalsSets()->Remove(set.get());
}

TEST(CompositionWindow, ChangeInTheMiddleRestartsWithTheNewInputs) {
  TDoc d;
  TMoUnit* u = d.Add(HandBuilt("CH"));
  TfrToolAOPopulationsInEachMO w;
  w.ADocument = &d.doc;
  Show(w);
  int starts = 0, restartsSeen = 0;
  bool changed = false;
  // `OnOrbital` is called with each orbital's index while a report is built. Index 0 marks the
  // start of a build. At index 3, the first time only, the threshold is changed from inside the
  // running build.
  w.OnOrbital = [&](int k) {
    if (k == 0) ++starts;
    if (k == 3 && !changed) {
      changed = true;
      w.eCutThreshold()->setText("0.3");  // nested change: only asks for a new start
      restartsSeen += w.NewTask ? 1 : 0;
    }
  };
  // This change starts the first build (starts = 1). The nested change at orbital 3 only sets
  // `NewTask`, and the build then restarts once (starts = 2), so the final memo reflects both 0.3
  // and 2.
  w.eNumberOfLUMOs()->setValue(2);
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(restartsSeen, 1);
  EXPECT_FALSE(w.Working);
  EXPECT_EQ(Memo(w), Expected(w, *u, u->MOsSet()));
  EXPECT_NE(Memo(w).find("   Min value =  0.3"), std::string::npos);
  EXPECT_NE(Memo(w).find("   Number of virtual orbitals =     2"), std::string::npos);
}

TEST(CompositionWindow, CloseInTheMiddleKeepsTheOldText) {
  TDoc d;
  d.Add(HandBuilt("CH"));
  TfrToolAOPopulationsInEachMO w;
  w.ADocument = &d.doc;
  Show(w);
  const std::string old = Memo(w);
  ASSERT_FALSE(old.empty());
  int calls = 0;
  w.OnOrbital = [&](int k) {
    ++calls;
    // Closing at index 3 stops the build after four calls (indices 0–3). The memo keeps the report
    // that was there before, the result is Rejected and `WantToClose` is reset.
    if (k == 3) w.btn1()->click();
  };
  w.eCutThreshold()->setText("0.3");
  EXPECT_EQ(calls, 4);  // stopped at the fourth orbital, not started again
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Rejected);
  EXPECT_EQ(Memo(w), old);
  EXPECT_FALSE(w.Working);
  EXPECT_FALSE(w.WantToClose);
}

TEST(CompositionWindow, SavingWritesCrLfUtf8AndKeepsOldFilesOnFailure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TDoc d;
  // A name outside ASCII. "é" must reach the file as the UTF-8 bytes C3 A9 (387).
  d.Add(HandBuilt("Méthane"));
  TfrToolAOPopulationsInEachMO w;
  w.ADocument = &d.doc;
  Show(w);
  ScriptedDialogService script;

  // An answer without an extension is saved with ".txt" appended. No file named "report" appears
  // (390).
  script.PushSaveAnswer(dir.filePath("report"));
  w.btnSave()->click();
  ASSERT_EQ(script.CallsOf(ScriptedDialogService::Kind::Save).size(), 1u);
  const auto request = script.CallsOf(ScriptedDialogService::Kind::Save)[0].File;
  // The save request has no default name, the single text-file filter, and asks before
  // overwriting.
  EXPECT_TRUE(request.FileName.isEmpty());
  EXPECT_EQ(request.Filters, QStringList{"Text files (*.txt)"});
  EXPECT_TRUE(request.OverwritePrompt);
  const QByteArray bytes = ReadAll(dir.filePath("report.txt"));
  // The file's bytes are the memo converted by `compositionReportFileBytes`: CRLF line ends and a
  // final CRLF.
  const std::string expected = compositionReportFileBytes(Memo(w));
  EXPECT_EQ(bytes.toStdString(), expected);
  EXPECT_TRUE(bytes.startsWith("  This file was automatically generated by Zentoralis program\r\n"
                               "  and contains AO contributions to each MO\r\n\r\n"
                               "  Contributions for   : M\xC3\xA9thane\r\n"));
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  // Equal counts of "\n" and "\r\n" mean no line ends in a bare LF.
  EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
  EXPECT_FALSE(QFile::exists(dir.filePath("report")));

  // The extension is compared without regard to case, so "report.Txt" is kept as given and nothing
  // is appended.
  script.PushSaveAnswer(dir.filePath("report.Txt"));
  w.btnSave()->click();
  EXPECT_TRUE(QFile::exists(dir.filePath("report.Txt")));
  EXPECT_FALSE(QFile::exists(dir.filePath("report.Txt.txt")));
  EXPECT_TRUE(script.MessageTexts().isEmpty());

  // A name that cannot be written (a folder stands there): an error with its cause.
  ASSERT_TRUE(QDir(dir.path()).mkdir("busy.txt"));
  script.PushSaveAnswer(dir.filePath("busy.txt"));
  w.btnSave()->click();
  ASSERT_EQ(script.MessageTexts().size(), 1);
  EXPECT_TRUE(script.MessageTexts()[0].contains("busy.txt")) << script.MessageTexts()[0].toStdString();

  // A folder that cannot be written to: the old file stays as it was.
  if (geteuid() != 0) {
    const QString old = dir.filePath("ro/report.txt");
    ASSERT_TRUE(QDir(dir.path()).mkdir("ro"));
    {
      QFile f(old);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old bytes\r\n");
    }
    // Removing the folder's write permission makes writing into it fail.
    QFile::setPermissions(dir.filePath("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    script.PushSaveAnswer(old);
    w.btnSave()->click();
    // A second message appears, and the existing file keeps its old bytes.
    EXPECT_EQ(script.MessageTexts().size(), 2);
    EXPECT_EQ(ReadAll(old), QByteArray("old bytes\r\n"));
    // Write permission is restored so the temporary folder can be deleted at the end.
    QFile::setPermissions(dir.filePath("ro"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // Cancelled: nothing written, no message.
  const int before = script.MessageTexts().size();
  // No answer is queued, so the save dialog comes back cancelled: no file is written and no
  // message is shown.
  w.btnSave()->click();
  EXPECT_EQ(script.MessageTexts().size(), before);
}

TEST(CompositionWindow, EmptyDocumentsGiveEmptyWindows) {
  ScriptedDialogService script;
  {
    // A window with no document at all. Changing the type and pressing the info button leave the
    // memo empty and raise no message (450).
    TfrToolAOPopulationsInEachMO w;
    Show(w);
    EXPECT_EQ(w.cbListOfMoUnits()->count(), 0);
    EXPECT_EQ(w.lbCustomOrbitalSets()->count(), 0);
    EXPECT_TRUE(Memo(w).empty());
    w.TypeButton(1)->click();
    w.btnInfo()->click();
    EXPECT_TRUE(Memo(w).empty());
  }
  {
    TDocument doc;
    TfrToolAOPopulationsInEachMO w;
    w.ADocument = &doc;
    Show(w);
    EXPECT_EQ(w.cbListOfMoUnits()->count(), 0);
    EXPECT_EQ(w.lbCustomOrbitalSets()->count(), 0);
    EXPECT_TRUE(Memo(w).empty());
    // A threshold that is not a number still leaves an empty document's memo empty, without a
    // message.
    w.eCutThreshold()->setText("abc");
    EXPECT_TRUE(Memo(w).empty());
  }
  EXPECT_TRUE(script.MessageTexts().isEmpty());
}

TEST(CompositionWindow, FragmentationButtonRebuilds) {
  TDoc d;
  TMoUnit* u = d.Add(HandBuilt("CH"));
  TfrToolAOPopulationsInEachMO w;
  w.ADocument = &d.doc;
  int opened = 0;
  // Stands in for the fragmentation dialog. It checks the arguments it is given and adds a group
  // named "Carbon" holding atom 0, which the rebuilt report then names.
  w.ConfigureFragmentation = [&](TDocument* doc, TMoUnit* unit, QWidget* parent) {
    ++opened;
    EXPECT_EQ(doc, &d.doc);
    EXPECT_EQ(unit, u);
    EXPECT_EQ(parent, &w);
    TIntegerList ring;
    ring.Add(0);
    auto g = std::make_unique<TGroupOfAtoms>(unit->LstOfAtoms(), ring);
    g->Name = "Carbon";
    unit->AtomsGroups()->Add(std::move(g));
  };
  Show(w);
  // The "Simple" type enables grouping. Grouping 4 reports by fragments, and the info button opens
  // the callback and rebuilds.
  w.TypeButton(0)->click();
  w.GroupButton(4)->click();
  w.btnInfo()->click();
  EXPECT_EQ(opened, 1);
  EXPECT_NE(Memo(w).find("(Carbon)"), std::string::npos) << Memo(w);
  EXPECT_EQ(w.btnInfo()->toolTip(), "Click here to configure molecule fragmentation");
  EXPECT_EQ(w.btnInfo()->shortcut(), QKeySequence("Ctrl+Shift+G"));
}

// "Mulliken" without an obtainable overlap (no basis, fewer orbitals than functions): "Simple"
// after the calculation's own message.  And "Help" opens topic 170.
TEST(CompositionWindow, MullikenFallsBackAndHelpOpensItsTopic) {
  TDoc d;
  auto unit = HandBuilt("CH");
  while (unit->MoList()->Count() > 3) unit->MoList()->ActiveOrbitals()->DeleteAndFree(unit->MoList()->Count() - 1);
  TMoUnit* u = d.Add(std::move(unit));
  ScriptedDialogService script;
  DialogMessageHook hook;
  TfrToolAOPopulationsInEachMO w;
  w.ADocument = &d.doc;
  Show(w);
  // Mulliken fails here. The window falls back to type 0, "Simple", with grouping enabled, and
  // exactly one message ("linearly dependent") is shown.
  w.TypeButton(1)->click();
  EXPECT_EQ(u->OverlapMatrix(), nullptr);
  EXPECT_EQ(w.ContributionType, 0);
  EXPECT_TRUE(w.TypeButton(0)->isChecked());
  EXPECT_TRUE(w.rbGroupBy()->isEnabled());
  EXPECT_NE(Memo(w).find("  Contribution type : \"Simple\""), std::string::npos);
  ASSERT_EQ(script.MessageTexts().size(), 1);  // the calculation's own warning, once
  EXPECT_TRUE(script.MessageTexts()[0].contains("linearly dependent"));

  // Installed for this test only, also when an assertion below ends it early.
  struct TRecordingHelp : HelpService {
    int context = 0;
    HelpService* previous = SetHelpService(this);
    ~TRecordingHelp() override { SetHelpService(previous); }
    void ShowContext(int c) override { context = c; }
  } help;
  // The window has one menu bar with one action, "Help". Triggering it asks the help service for
  // context 170.
  auto* bar = w.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  EXPECT_EQ(bar->actions()[0]->text(), "Help");
  bar->actions()[0]->trigger();
  EXPECT_EQ(help.context, 170);
}

// The entry function: modal, built on showing, gone when closed.
TEST(CompositionWindow, ShowCompositionReportRunsModally) {
  TDoc d;
  // Three occupied orbitals this time.
  TMoUnit* u = d.Add(HandBuilt("CH", 3));
  std::string seen;
  QPointer<QWidget> window;
  // A zero-delay timer fires only once `ShowCompositionReport`'s modal loop is running, so the
  // window can be found as the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<TfrToolAOPopulationsInEachMO*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    window = w;
    EXPECT_TRUE(w->isModal());
    EXPECT_EQ(w->FMoUnit, u);
    // The first report is built from the modal loop, so events are processed once before the memo
    // is read.
    QApplication::processEvents();  // the first report is built from the modal loop
    seen = Memo(*w);
    // "Close" ends the modal loop. The window is then deleted, which is why the `QPointer` is null
    // at 534.
    w->btn1()->click();
  });
  // Blocks until the window is closed from the timer above.
  ShowCompositionReport(&d.doc, nullptr, u, 0);
  EXPECT_NE(seen.find("  Contributions for   : CH"), std::string::npos);
  EXPECT_TRUE(window.isNull());
}

// "Close" during the first build of a modal window ends the modal loop (the build must not run
// before the loop does, or the request to end it would be lost and the window would hang).
TEST(CompositionWindow, CloseDuringTheFirstModalBuildEndsTheLoop) {
  TDoc d;
  d.Add(HandBuilt("CH"));
  TfrToolAOPopulationsInEachMO w;
  w.ADocument = &d.doc;
  w.OnOrbital = [&](int k) {
    // "Close" at the third orbital of the first build, which runs inside `exec`.
    if (k == 2) w.btn1()->click();
  };
  bool watchdog = false;
  // A guard against a hang. If the loop has not ended after 3 seconds, `done(Accepted)` ends it,
  // and both expectations below then fail instead of the test hanging.
  QTimer::singleShot(3000, &w, [&] {
    watchdog = true;
    w.done(QDialog::Accepted);
  });
  EXPECT_EQ(w.exec(), QDialog::Rejected);
  EXPECT_FALSE(watchdog);
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
TEST(CompositionWindow, UnrestrictedDvbSpinChoices) {
  const std::string file = std::string(ZT_FIXTURES_DIR) + "/gamess/dvb_un_sp.out";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures absent";
  RegisterGamessLoaders();
  auto u = TMoUnit::CreateEmpty();
  ASSERT_TRUE(ReadFile(Loaders(), *u, file, nullptr, 1));
  TDocument doc;
  TMoUnit* alpha = u.get();
  // The unrestricted calculation is added as an alpha/beta pair. The list shows one entry for the
  // pair (569), and the spin choice is enabled with 60 orbitals per spin.
  doc.WorkMo->ListOfMoUnit()->AddWithTwin(std::move(u));
  TfrToolAOPopulationsInEachMO w;
  w.ADocument = &doc;
  Show(w);
  EXPECT_EQ(w.cbListOfMoUnits()->count(), 1);  // one entry per pair
  EXPECT_TRUE(w.rgSpin()->isEnabled());
  EXPECT_EQ(w.SpinButton(0)->text(), "Alpha (60)");
  EXPECT_EQ(w.SpinButton(1)->text(), "Beta (60)");
  // Orbital 35 comes before the separator line for alpha. For beta, 34 is before it and 35 after.
  const std::string sep = "\n" + compositionSeparator() + "\n";
  EXPECT_NE(Memo(w).find("  35 "), std::string::npos);
  EXPECT_LT(Memo(w).find("  35 "), Memo(w).find(sep));
  w.SpinButton(1)->click();
  // The comparison uses the alpha unit with spin 2, because `Expected` reads the spin from the
  // window's beta button.
  EXPECT_EQ(Memo(w), Expected(w, *alpha, alpha->MOsSet()));
  EXPECT_LT(Memo(w).find("  34 "), Memo(w).find(sep));
  EXPECT_GT(Memo(w).find("  35 "), Memo(w).find(sep));
  // Mulliken: the overlap is computed on the way.
  w.TypeButton(1)->click();
  EXPECT_EQ(w.ContributionType, 1);
  // Mulliken computes the overlap on the alpha unit.
  EXPECT_NE(alpha->OverlapMatrix(), nullptr);
  EXPECT_NE(Memo(w).find("  Contribution type : \"Mulliken\""), std::string::npos);
  w.GroupButton(3)->click();
  // A size for the saved picture only.
  w.resize(1100, 700);
  w.grab().save(zt_test::OutputDir() + "/composition_window_dvb_un.png");
  w.close();
}
#endif

}  // namespace
