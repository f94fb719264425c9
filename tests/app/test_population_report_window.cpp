// "Calculate populations and valences" as the user drives it (offscreen): the shown text equals
// the headless report, the spin and type controls follow the calculation and the mode, the
// choice of "Mulliken" survives closing and reopening, a change in the middle of a computation
// starts it over (a second request returns at once), "Close" in the middle closes without a
// restart, an exception keeps the previous text, saving, help and the fragmentation command.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <filesystem>

#include "app/analysis/populationreport.h"
#include "chart_test_util.h"
#include "app/bridge/dialogservice.h"
#include "app/docwindow/populationswindow.h"
#include "core/messages.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gamessload.h"
#include "import/moUnitRead.h"
#endif

#include "report_window_test_util.h"

using namespace zt;
using zt_report_test::TDoc;
using zt_report_test::TQuiet;
using zt_report_test::TRecordingHelp;

namespace {

// C (s, s, px, py, pz) and H (s) of GAMESS order; no basis.
std::unique_ptr<TMoUnit> Tiny(const std::string& name) { return zt_report_test::TinyCH(name, 2, 2, false); }

// The report the window should show for its controls.
std::string Expected(TMoUnit& u, const TPopulationOptions& o) {
  auto lists = calcPopulationLists(u, o, {});
  return populationReportText(populationReport(u, *lists, o, {}).Lines);
}

std::string Shown(const TfrToolPopulations& w) { return w.Memo1()->toPlainText().toStdString(); }

}  // namespace

TEST(PopulationsWindow, ClosedShellDefaultsAndControls) {
  TDoc d;
  d.Add(Tiny("tiny"));
  TfrToolPopulations w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Calculate populations and valences"));
  w.Open(d.doc.get());
  ASSERT_TRUE(w.isVisible());
  EXPECT_EQ(w.cbListOfMoUnits()->count(), 1);
  EXPECT_EQ(w.cbListOfMoUnits()->currentText(), QString::fromStdString(d.unit->Name()));
  EXPECT_EQ(Shown(w), Expected(*d.unit, w.Options()));
  EXPECT_NE(Shown(w).find("  --- Total(a+b) ---"), std::string::npos);
  EXPECT_TRUE(w.cbTotal()->isEnabled());
  EXPECT_FALSE(w.cbAlpha()->isEnabled());
  EXPECT_FALSE(w.cbBeta()->isEnabled());
  EXPECT_FALSE(w.cbSpin()->isEnabled());
  EXPECT_TRUE(w.rgContributionType()->isEnabled());
  EXPECT_EQ(w.StatusText()->text(), QStringLiteral("Done"));
  EXPECT_FALSE(w.Working);

  // Shells and spherical harmonics exclude each other; every tick reprints.
  w.cbAngularMomentum()->setChecked(true);
  EXPECT_FALSE(w.cbShells()->isChecked());
  EXPECT_NE(Shown(w).find("\"Spherical harmonics\""), std::string::npos);
  w.cbShells()->setChecked(true);
  EXPECT_FALSE(w.cbAngularMomentum()->isChecked());
  w.cbTotal()->setChecked(false);
  EXPECT_NE(Shown(w).find("    condensed to atom            \n"), std::string::npos);
  EXPECT_EQ(Shown(w), Expected(*d.unit, w.Options()));

  TRecordingHelp help;
  QMenuBar* bar = w.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->actions().isEmpty());
  bar->actions().first()->trigger();
  EXPECT_EQ(help.contexts, std::vector<int>{160});

  w.btn1()->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(w.MoUnit, nullptr);
}

TEST(PopulationsWindow, EmptyDocumentGivesAnEmptyListAndReport) {
  TDoc d;
  TfrToolPopulations w;
  w.Open(d.doc.get());
  EXPECT_EQ(w.cbListOfMoUnits()->count(), 0);
  EXPECT_TRUE(Shown(w).empty());
  w.Open(nullptr);
  EXPECT_TRUE(Shown(w).empty());
  w.btn1()->click();
}

TEST(PopulationsWindow, MullikenWithoutOverlapFallsBackQuietlyAtShow) {
  TDoc d;
  d.Add(Tiny("tiny"));
  TfrToolPopulations w;
  std::vector<QString> statuses;
  w.OnStatus = [&](const QString& s) { statuses.push_back(s); };
  w.TypeButton(1)->setChecked(true);  // left from an earlier use
  TQuiet quiet;
  w.Open(d.doc.get());
  EXPECT_TRUE(w.TypeButton(0)->isChecked());
  EXPECT_EQ(w.ContributionType, 0);
  EXPECT_TRUE(quiet.texts.empty());
  for (const QString& s : statuses) EXPECT_FALSE(s.contains(QStringLiteral("overlap"))) << s.toStdString();
  EXPECT_NE(Shown(w).find("\"Simple\""), std::string::npos);
  // Asking for it now tries once: the calculation warns, the type goes back to "Simple".
  w.TypeButton(1)->click();
  EXPECT_TRUE(w.TypeButton(0)->isChecked());
  EXPECT_FALSE(quiet.texts.empty());
  w.btn1()->click();
}

TEST(PopulationsWindow, ExceptionKeepsThePreviousText) {
  TDoc d;
  d.Add(Tiny("tiny"));
  TfrToolPopulations w;
  w.Open(d.doc.get());
  const std::string before = Shown(w);
  ASSERT_FALSE(before.empty());
  // C's p shell loses its last function: the AO list no longer fits GAMESS's order.
  TAtom* c = d.unit->LstOfAtoms()->Get(0);
  c->AOs.DeleteAndFree(4);
  w.cbAOs()->setChecked(true);
  EXPECT_EQ(Shown(w), before);
  EXPECT_FALSE(w.Working);
  EXPECT_FALSE(w.StatusText()->text().isEmpty());
  EXPECT_NE(w.StatusText()->text(), QStringLiteral("Working..."));
  EXPECT_NE(w.StatusText()->text(), QStringLiteral("Done"));
  w.btn1()->click();
}

TEST(PopulationsWindow, SavingTheReport) {
  TDoc d;
  d.Add(Tiny("x"));
  d.unit->SetName("\xC3\x84tzkalk");
  TfrToolPopulations w;
  w.Open(d.doc.get());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ScriptedDialogService script;
  script.PushSaveAnswer(dir.filePath(QStringLiteral("pop")));
  w.btnSave()->click();
  ASSERT_EQ(script.CallsOf(ScriptedDialogService::Kind::Save).size(), 1u);
  EXPECT_TRUE(script.CallsOf(ScriptedDialogService::Kind::Save)[0].File.FileName.isEmpty());
  QFile f(dir.filePath(QStringLiteral("pop.txt")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  f.close();
  const std::string expected = analysisReportFileBytes(kPopulationFileLine, Shown(w));
  EXPECT_EQ(bytes.toStdString(), expected);
  EXPECT_TRUE(bytes.startsWith("  This file was automatically generated by Zentoralis program\r\n"
                               "  and contains population/valence analysis\r\n\r\n"));
  EXPECT_TRUE(bytes.contains("  Populations for   : \xC3\x84tzkalk\r\n"));
  EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
  // Its own extension in upper case is kept.
  script.PushSaveAnswer(dir.filePath(QStringLiteral("pop.TXT")));
  w.btnSave()->click();
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("pop.TXT"))));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pop.TXT.txt"))));
  // A folder that cannot be: the error with its cause.
  QFile blocker(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  script.PushSaveAnswer(dir.filePath(QStringLiteral("plain/pop")));
  w.btnSave()->click();
  ASSERT_EQ(script.MessageTexts().size(), 1);
  EXPECT_TRUE(script.MessageTexts()[0].startsWith(QStringLiteral("Cannot write file")));
  // A read-only folder keeps the old file (not testable where the user may write anywhere).
  const QString ro = dir.filePath(QStringLiteral("ro"));
  ASSERT_TRUE(QDir().mkpath(ro));
  QFile old(ro + QStringLiteral("/pop.txt"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
  QFile probe(ro + QStringLiteral("/probe"));
  const bool writable = probe.open(QIODevice::WriteOnly);
  if (writable) probe.remove();
  if (!writable) {
    script.PushSaveAnswer(ro + QStringLiteral("/pop"));
    EXPECT_FALSE(w.SaveReportTo(ro + QStringLiteral("/pop")));
    QFile back(ro + QStringLiteral("/pop.txt"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("old"));
  }
  QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  w.btn1()->click();
}

TEST(PopulationsWindow, FragmentationCommand) {
  TDoc d;
  d.Add(Tiny("tiny"));
  TfrToolPopulations w;
  w.ConfigureFragmentation = [](TDocument*, TMoUnit* u, QWidget*) {
    TIntegerList l;
    l.Add(1);
    auto g = std::make_unique<TGroupOfAtoms>(u->LstOfAtoms(), l);
    g->Name = "Hyd";
    u->AtomsGroups()->Add(std::move(g));
  };
  w.Open(d.doc.get());
  EXPECT_EQ(Shown(w).find("Hyd       :"), std::string::npos);
  w.btnInfo()->click();
  EXPECT_NE(Shown(w).find("Hyd       :     1.280"), std::string::npos);
  w.btn1()->click();
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
TEST(PopulationsWindowGamess, MullikenSurvivesCloseAndReopen) {
  TDoc d;
  if (!LoadGamess(d, "dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  TfrToolPopulations w;
  std::vector<QString> statuses;
  w.OnStatus = [&](const QString& s) { statuses.push_back(s); };
  w.Open(d.doc.get());
  w.TypeButton(1)->click();
  EXPECT_EQ(w.ContributionType, 1);
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), QStringLiteral("Working... Calculating overlap matrix...")),
            statuses.end());
  EXPECT_NE(Shown(w).find("  Population type : \"Mulliken\""), std::string::npos);
  w.btn1()->click();
  statuses.clear();
  w.Open(d.doc.get());
  EXPECT_TRUE(w.TypeButton(1)->isChecked());
  EXPECT_EQ(w.ContributionType, 1);
  EXPECT_NE(Shown(w).find("  Population type : \"Mulliken\""), std::string::npos);
  EXPECT_EQ(Shown(w), Expected(*d.unit, w.Options()));
  for (const QString& s : statuses) EXPECT_FALSE(s.startsWith(QStringLiteral("Working... Calculating")));
  w.btn1()->click();
}

TEST(PopulationsWindowGamess, UhfValencesDisableSpinAndType) {
  TDoc d;
  if (!LoadGamess(d, "dvb_un_sp.out")) GTEST_SKIP() << "fixtures absent";
  TfrToolPopulations w;
  w.Open(d.doc.get());
  // One entry for the unrestricted pair; all four spin boxes in population mode.
  EXPECT_EQ(w.cbListOfMoUnits()->count(), 1);
  EXPECT_TRUE(w.cbAlpha()->isEnabled());
  EXPECT_TRUE(w.cbSpin()->isEnabled());
  w.cbValPop()->setCurrentIndex(1);
  EXPECT_EQ(w.CalcJob, 1);
  EXPECT_FALSE(w.rgContributionType()->isEnabled());
  for (QCheckBox* b : {w.cbTotal(), w.cbAlpha(), w.cbBeta(), w.cbSpin()}) EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(Shown(w).rfind("  Valences for   : ", 0), 0u);
  EXPECT_EQ(Shown(w), Expected(*d.unit, w.Options()));
  // Reopened: valences stay chosen, as the bond orders are there now.
  w.btn1()->click();
  w.Open(d.doc.get());
  EXPECT_EQ(w.cbValPop()->currentIndex(), 1);
  w.btn1()->click();
}

TEST(PopulationsWindowGamess, ChangeInTheMiddleStartsOver) {
  TDoc d;
  if (!LoadGamess(d, "dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  TfrToolPopulations w;
  w.Open(d.doc.get());
  ASSERT_EQ(w.ContributionType, 0);
  const int runs = w.Runs;
  bool changed = false;
  w.OnCheck = [&](int check) {
    if (check == 3 && !changed) {
      changed = true;
      w.cbAOs()->setChecked(true);  // returns at once: a computation is running
      EXPECT_EQ(w.RefusedRequests, 1);
    }
  };
  w.cbValPopChange();  // a full cycle: simple populations, one check per occupied orbital
  EXPECT_TRUE(changed);
  EXPECT_EQ(w.RefusedRequests, 1);
  EXPECT_EQ(w.Runs, runs + 2);
  EXPECT_FALSE(w.Working);
  EXPECT_EQ(Shown(w), Expected(*d.unit, w.Options()));
  EXPECT_NE(Shown(w).find("    1  C   1     (  1)       s"), std::string::npos);
  w.OnCheck = nullptr;
  w.grab().save(zt_test::OutputDir() + "/populations_window_dvb.png");
  w.btn1()->click();
}

TEST(PopulationsWindowGamess, CloseInTheMiddleClosesWithoutRestart) {
  TDoc d;
  if (!LoadGamess(d, "dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  TfrToolPopulations w;
  w.Open(d.doc.get());
  const std::string before = Shown(w);
  const int runs = w.Runs;
  w.OnCheck = [&](int check) {
    if (check == 3) w.btn1()->click();
  };
  w.cbValPopChange();
  EXPECT_EQ(w.Runs, runs + 1);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Working);
  EXPECT_EQ(Shown(w), before);
  w.OnCheck = nullptr;
}
#endif
