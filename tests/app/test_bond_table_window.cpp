// "Analyze bonds" as the user drives it (offscreen): the shown table equals the headless one,
// the bond list and its commands (refusals as "Error" balloons at the second atom list, the
// fragment-bond dialog to add and to change), activation reruns, a change in the middle of a
// table starts it over, "Close" in the middle closes without a restart, failures and saving.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <filesystem>

#include "app/analysis/bondtable.h"
#include "app/analysis/populationreport.h"
#include "chart_test_util.h"
#include "app/bridge/dialogservice.h"
#include "app/docwindow/bondswindow.h"
#include "app/docwindow/fragmentdialogs.h"
#include "app/toolwnd/balloontip.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "numerics/qmatrix.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gamessload.h"
#include "import/moUnitRead.h"
#endif

#include "report_window_test_util.h"

using namespace zt;
using zt_report_test::MakeAtom;
using zt_report_test::TDoc;
using zt_report_test::TRecordingHelp;

namespace {

// Atoms C, H, H along z (2 bohr apart) with one s function each (GAMESS order), one doubly
// occupied orbital over all three; with `overlap`, a unit overlap matrix.
std::unique_ptr<TMoUnit> Three(bool overlap, int atomCount = 3) {
  // Builds one of three atoms C, H, H, each at z = 2 bohr times its index. The number of orbitals
  // is the atom count minus one, but at least one. Only orbital 1 is doubly occupied, matching the
  // occupied counts of 1 set below.
  auto u = TMoUnit::CreateEmpty();
  u->SoftWareName = "GAMESS";
  TAtoms* atoms = u->LstOfAtoms();
  const char* names[] = {"C", "H", "H"};
  int pos = 0;
  for (int i = 0; i < atomCount; ++i) atoms->Add(MakeAtom(names[i], i + 1, 2.0 * i, {1}, pos));
  atoms->SetSelfAsParentToAtoms();
  auto mos = std::make_unique<TMOs>();
  // The `|| k == 0` keeps one orbital when `atomCount` is 1, where `atomCount - 1` alone would
  // give none.
  for (int k = 0; k < atomCount - 1 || k == 0; ++k) {
    auto mo = std::make_unique<TMO>(atomCount);
    mo->OccList.assign(static_cast<size_t>(atomCount), 0.0);
    // Orbital 1 spreads over every atom as 0.5 + 0.1 i. For three atoms that is (0.5, 0.6, 0.7).
    // Each later orbital k is the unit vector on function k, so orbital 2 is (0, 1, 0).
    for (int i = 0; i < atomCount; ++i) mo->OccList[static_cast<size_t>(i)] = k == 0 ? 0.5 + 0.1 * i : (i == k ? 1.0 : 0.0);
    mo->Energy = -5.0 + k;
    mo->OccupationNum = k == 0 ? 2 : 0;
    mo->SetOrbitalID(k + 1);
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = 1;
  u->MoList()->NumberOfBetaOccOrbitals = 1;
  // With three atoms there are two orbitals for three functions. The no-overlap case in
  // FailuresAndEdges depends on this gap when no overlap matrix is set.
  u->MoList()->NumberOfBasisFunctions = atomCount;
  u->SetKindActiveOrb(0);
  u->SetName("three");
  if (overlap) {
    auto s = std::make_unique<TQMatrix>(atomCount);
    // The unit overlap matrix has zero off-diagonal elements. By P = D S, as traced in the
    // bond-table test, every population between different atoms is therefore 0.000.
    for (int i = 0; i < atomCount; ++i) (*s)(i, i) = 1.0;
    u->SetOverlapMatrix(std::move(s));
  }
  return u;
}

// Reads the memo's whole plain text, the only view these tests take of what the window shows.
std::string Shown(const TfrToolAnalyzeBonds& w) { return w.Memo1()->toPlainText().toStdString(); }

// Gives the headless reference text for the same unit and mode. It dereferences the result
// unchecked, which is fine here because no abandon callback is passed.
std::string Table(TMoUnit& u, bool selected) { return populationReportText(*bondTable(u, selected, {})); }

}  // namespace

TEST(BondsWindow, ListsCommandsAndBalloons) {
  TDoc d;
  d.Add(Three(true));
  TfrToolAnalyzeBonds w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Analyze bonds"));
  w.Open(d.doc.get());
  ASSERT_TRUE(w.isVisible());
  EXPECT_TRUE(w.rbAllBonds()->isChecked());
  EXPECT_EQ(Shown(w), Table(*d.unit, false));
  // Two heading lines plus one row for each of the 3 pairs among three atoms.
  EXPECT_EQ(w.Memo1()->document()->lineCount(), 2 + 3);
  // In all-pairs mode the bond list, the atom lists and all four commands start disabled.
  EXPECT_FALSE(w.lbBonds()->isEnabled());
  EXPECT_FALSE(w.cbAtom1()->isEnabled());
  for (QAction* a : {w.actAddBond(), w.actAddUniBond(), w.actDelUniBond(), w.actEditBond()}) EXPECT_FALSE(a->isEnabled());

  w.rbSelectedBonds()->click();
  EXPECT_TRUE(w.lbBonds()->isEnabled());
  // Each atom list item reads "number  name". The two lists default to the first and second atom,
  // so Add gives C1-H2.
  EXPECT_EQ(w.cbAtom1()->count(), 3);
  EXPECT_EQ(w.cbAtom1()->itemText(1), QStringLiteral("2  H"));
  EXPECT_EQ(w.cbAtom1()->currentIndex(), 0);
  EXPECT_EQ(w.cbAtom2()->currentIndex(), 1);
  EXPECT_TRUE(w.actAddBond()->isEnabled());
  EXPECT_TRUE(w.actAddUniBond()->isEnabled());
  EXPECT_FALSE(w.actDelUniBond()->isEnabled());
  EXPECT_FALSE(w.actEditBond()->isEnabled());
  // No bonds yet: the heading alone.
  EXPECT_EQ(Shown(w), std::string(kBondTableHeading) + "\n");

  // Adds the pair picked in the two atom lists and reruns the selected table with it.
  w.actAddBond()->trigger();
  ASSERT_EQ(w.lbBonds()->count(), 1);
  EXPECT_EQ(w.lbBonds()->item(0)->text(), QStringLiteral("C1-H2      "));
  EXPECT_EQ(Shown(w), Table(*d.unit, true));
  EXPECT_NE(Shown(w).find("C1-H2      1.058"), std::string::npos);

  // The same atom twice, and the pair again in the other order: refused at the second list.
  BalloonTip::ResetLastShown();
  // Choosing atom 1 in both lists triggers the "different atoms" refusal.
  w.cbAtom2()->setCurrentIndex(0);
  w.actAddBond()->trigger();
  EXPECT_EQ(BalloonTip::LastShown().text, QStringLiteral("Atoms must be different, please select another pair."));
  EXPECT_EQ(BalloonTip::LastShown().header, QStringLiteral("Error"));
  EXPECT_EQ(BalloonTip::LastShown().icon, BalloonTip::Icon::Error);
  EXPECT_EQ(BalloonTip::LastShown().timeout, 5000);
  EXPECT_EQ(BalloonTip::LastShown().anchor.data(), w.cbAtom2());
  // H2 then C1 is the existing pair reversed, so it is refused as a duplicate and not kept as a
  // new bond.
  w.cbAtom1()->setCurrentIndex(1);
  w.cbAtom2()->setCurrentIndex(0);
  w.actAddBond()->trigger();
  EXPECT_EQ(BalloonTip::LastShown().text, QStringLiteral("This pair is already in list."));
  EXPECT_EQ(w.lbBonds()->count(), 1);
  // Neither refusal reached the unit's bond list.
  EXPECT_EQ(d.unit->UniBonds()->Count(), 1);
  // Hides the balloon so none stays shown after this point.
  BalloonTip::CancelTip();

  // A bond between fragments through the dialog, then changed.
  w.RunBondDialog = [](TfrToolAddBondBetweenFragments& dialog, const TUniBond* bond) {
    if (bond) {
      dialog.PrepareToChange(bond->Frag1.get(), bond->Frag2.get());
      dialog.eName1()->setText(QStringLiteral("Carbon"));
    } else {
      dialog.PrepareToAdd();
      dialog.eNumbers1()->setText(QStringLiteral("1"));
      // The range "2-3" puts both hydrogens in the second fragment, which is why Frag2 later
      // counts 2 atoms.
      dialog.eNumbers2()->setText(QStringLiteral("2-3"));
    }
    dialog.OkClicked();
    return dialog.result();
  };
  w.actAddUniBond()->trigger();
  ASSERT_EQ(w.lbBonds()->count(), 2);
  // No names were typed, so the default fragment names appear.
  EXPECT_EQ(w.lbBonds()->item(1)->text(), QStringLiteral("Frag1-Frag2"));
  EXPECT_EQ(Shown(w), Table(*d.unit, true));
  EXPECT_NE(Shown(w).find("Frag1-Frag2     "), std::string::npos);
  w.lbBonds()->setCurrentRow(1);
  EXPECT_TRUE(w.actEditBond()->isEnabled());
  EXPECT_TRUE(w.actDelUniBond()->isEnabled());
  w.actEditBond()->trigger();
  // Only the first name changes; the second fragment keeps its two atoms.
  EXPECT_EQ(w.lbBonds()->item(1)->text(), QStringLiteral("Carbon-Frag2"));
  EXPECT_EQ(d.unit->UniBonds()->Get(1)->Frag2->Atoms.Count(), 2);
  // A cancelled dialog changes nothing.
  w.RunBondDialog = [](TfrToolAddBondBetweenFragments& dialog, const TUniBond*) {
    dialog.PrepareToAdd();
    return static_cast<int>(QDialog::Rejected);
  };
  w.actAddUniBond()->trigger();
  EXPECT_EQ(w.lbBonds()->count(), 2);

  // Deleting row 0 removes C1-H2 and leaves the changed fragment bond.
  w.lbBonds()->setCurrentRow(0);
  w.actDelUniBond()->trigger();
  ASSERT_EQ(w.lbBonds()->count(), 1);
  EXPECT_EQ(w.lbBonds()->item(0)->text(), QStringLiteral("Carbon-Frag2"));

  // Back to all pairs: the list is kept but disabled.
  w.rbAllBonds()->click();
  // Going back to all pairs keeps the bonds but disables their list and commands.
  EXPECT_FALSE(w.lbBonds()->isEnabled());
  EXPECT_FALSE(w.actDelUniBond()->isEnabled());
  EXPECT_EQ(Shown(w), Table(*d.unit, false));

  // Every activation runs the table again.
  const int runs = w.Runs;
  QEvent activate(QEvent::WindowActivate);
  // A WindowActivate event counts as a new run of the table.
  QApplication::sendEvent(&w, &activate);
  EXPECT_EQ(w.Runs, runs + 1);

  {
    TRecordingHelp help;
    QMenuBar* bar = w.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // The menu bar's first action is help, and it is expected to request context 230.
    bar->actions().first()->trigger();
    EXPECT_EQ(help.contexts, std::vector<int>{230});
  }

  // btn1 closes the window with an Accepted result.
  w.btn1()->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST(BondsWindow, FailuresAndEdges) {
  // One atom: the heading alone.
  {
    TDoc d;
    // One atom and one orbital: there are no pairs, so only the heading is shown.
    d.Add(Three(true, 1));
    TfrToolAnalyzeBonds w;
    w.Open(d.doc.get());
    EXPECT_EQ(Shown(w), std::string(kBondTableHeading) + "\n");
    w.btn1()->click();
  }
  // No overlap obtainable: the scripted warning, then the one text.
  {
    // The scripted service records message texts. The linear-dependence warning is expected to
    // come before the single no-overlap text.
    ScriptedDialogService script;
    DialogMessageHook hook;
    TDoc d;
    d.Add(Three(false));
    TfrToolAnalyzeBonds w;
    w.Open(d.doc.get());
    EXPECT_EQ(Shown(w), kNoOverlapTableText);
    ASSERT_FALSE(script.MessageTexts().isEmpty());
    EXPECT_TRUE(script.MessageTexts()[0].startsWith(QStringLiteral("MOLCAO matrix is linearly dependent!")));
    w.btn1()->click();
  }
  // An empty document: nothing listed, nothing shown.
  {
    // With no units added, the unit list stays empty and the memo is never filled.
    TDoc d;
    TfrToolAnalyzeBonds w;
    w.Open(d.doc.get());
    EXPECT_EQ(w.cbListOfMoUnits()->count(), 0);
    EXPECT_TRUE(Shown(w).empty());
    w.btn1()->click();
  }
}

TEST(BondsWindow, SavingTheTable) {
  TDoc d;
  d.Add(Three(true));
  TfrToolAnalyzeBonds w;
  w.Open(d.doc.get());
  QTemporaryDir dir;
  ScriptedDialogService script;
  // The answer has no extension, and the file is expected under "bonds.txt".
  script.PushSaveAnswer(dir.filePath(QStringLiteral("bonds")));
  w.btnSave()->click();
  QFile f(dir.filePath(QStringLiteral("bonds.txt")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_EQ(bytes.toStdString(), analysisReportFileBytes(kBondsFileLine, Shown(w)));
  // The saved bytes use CRLF line endings, and two banner lines come before the table heading.
  EXPECT_TRUE(bytes.startsWith("  This file was automatically generated by Zentoralis program\r\n"
                               "  and contains bonding analysis\r\n\r\n  bond     Length(A)"));
  w.btn1()->click();
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
TEST(BondsWindowGamess, ChangeInTheMiddleStartsOver) {
  TDoc d;
  if (!LoadGamess(d, "dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  TfrToolAnalyzeBonds w;
  w.Open(d.doc.get());
  EXPECT_EQ(Shown(w), Table(*d.unit, false));
  // 192 lines are the 2 heading lines plus the 190 pairs, the same count as the headless GAMESS
  // test.
  EXPECT_EQ(w.Memo1()->document()->lineCount(), 192);
  // One user bond, so that the selected table is not the heading alone.
  auto* atoms = d.unit->LstOfAtoms();
  // The bond is added to the unit directly, not through the window. The rerun still has to list
  // it, as checked below.
  d.unit->SetUniBonds(std::make_unique<TUniBonds>(atoms));
  d.unit->UniBonds()->Add(std::make_unique<TUniBond>(std::make_unique<TGroupOfAtoms>(atoms, atoms->Get(0)),
                                                     std::make_unique<TGroupOfAtoms>(atoms, atoms->Get(2))));
  const int runs = w.Runs;
  bool changed = false;
  std::string seenAtCheck;
  // Runs at each progress check. At the third check the radio click arrives while a table is being
  // built, so it is refused and counted. The window then starts over in selected mode.
  w.OnCheck = [&](int check) {
    if (check == 3 && !changed) {
      changed = true;
      seenAtCheck = Shown(w);
      const int refused = w.RefusedRequests;
      w.rbSelectedBonds()->click();  // returns at once: a table is being built
      EXPECT_EQ(w.RefusedRequests, refused + 1);
    }
  };
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&w, &activate);
  EXPECT_TRUE(changed);
  // While a table is being built, the memo holds only the waiting text.
  EXPECT_EQ(seenAtCheck, "Please wait...");
  // Two runs are counted: the one abandoned at check 3 and the restart in selected mode.
  EXPECT_EQ(w.Runs, runs + 2);
  EXPECT_FALSE(w.Working);
  EXPECT_EQ(Shown(w), Table(*d.unit, true));
  // Selected mode prints the population with seven decimals, compared with three in the all-pairs
  // table.
  EXPECT_NE(Shown(w).find("C1-C3      1.422       0.48896"), std::string::npos);
  EXPECT_EQ(w.lbBonds()->count(), 1);
  w.OnCheck = nullptr;
  // Saves a picture of the finished window to the test output folder.
  w.grab().save(zt_test::OutputDir() + "/bonds_window_dvb.png");
  w.btn1()->click();
}

TEST(BondsWindowGamess, CloseInTheMiddleClosesWithoutRestart) {
  TDoc d;
  if (!LoadGamess(d, "dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  TfrToolAnalyzeBonds w;
  w.Open(d.doc.get());
  const int runs = w.Runs;
  w.OnCheck = [&](int check) {
    // Closing at the third check abandons the table and leaves the window not visible and no
    // longer working.
    if (check == 3) w.btn1()->click();
  };
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&w, &activate);
  // Only the interrupted run is counted, because a close must not trigger a restart.
  EXPECT_EQ(w.Runs, runs + 1);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Working);
  w.OnCheck = nullptr;
}
#endif
