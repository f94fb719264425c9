// Start-up in-process: the creation log follows the table, nothing is shown before the last row,
// the first showing sets the tool mode and opens the first argument; a raising row ends start-up
// with the error box and status 1; bad arguments leave no window.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>

#include "app/mainwindow/importdialogs.h"
#include "app/mainwindow/startup.h"
#include "mainwindow_test_util.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

const std::vector<std::string> kClasses = {
    "TfrMain", "TfrAbout", "TfrProperties", "TfrOrbitalsCount", "TfrAddNewGroupOfAtoms", "TfrMoChartOptions",
    "TfrDecomposition", "TfrContributions", "TfrAOContributions", "TfrSymbols", "TfrDrawTools", "TfrFTUpDownEl",
    "TfrDocumentProperties", "TfrZoom", "TfrStructure", "TfrStructureNewName", "TfrToolPopulations", "TfrToolSpectr",
    "TfrToolMOData", "TfrAddExperimentalSpectrum", "TfrSpectrumChartOptions", "TfrSetLineTyp", "TfrToolDensity",
    "TfrConfContr", "TfrToolDensityAddObj", "TfrToolDensityOptions", "TfrTToolWnd", "TfrToolSpectrSetEnergyRange",
    "TfrExperimentalSpectrumDrawOptions", "TfrToolAnalyzeBonds", "TfrToolAddBondBetweenFragments", "TdmData",
    "TfrSpartanVerboseLoad", "TfrProgress", "TfrOptions3D", "TfrMOLDENselector", "TfrToolSpectrTitle",
    "TfrEstimateNTOs"};

}  // namespace

TEST(Startup, LogFollowsTheTableAndNothingShowsEarly) {
  AppSession app({}, nullptr, /*splash=*/true);
  ASSERT_EQ(app.Status, 0);
  StartupSession* s = CurrentSession();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Log.size(), kClasses.size());
  for (size_t i = 0; i < kClasses.size(); ++i) {
    EXPECT_EQ(s->Log[i].Number, static_cast<int>(i) + 1);
    EXPECT_EQ(s->Log[i].ClassName, kClasses[i]);
    EXPECT_FALSE(s->Log[i].AnyWindowShown) << "row " << i + 1 << " ran with a window on screen";
    EXPECT_NE(s->Log[i].ClassName, "TfrToolAOPopulationsInEachMO");
  }
  // The main window, the data module, the questions of the loads, the progress window and the 3D
  // options always exist; the questions are installed where the import asks them.
  for (int n : {1, 32, 33, 34, 35, 36}) EXPECT_TRUE(s->Log[static_cast<size_t>(n - 1)].Built) << n;
  EXPECT_NE(dynamic_cast<TfrSpartanVerboseLoad*>(GetSpartanQuestion()), nullptr);
  EXPECT_NE(dynamic_cast<TfrMOLDENselector*>(GetMoldenSelector()), nullptr);

  TfrMain& m = app.Main();
  EXPECT_TRUE(m.isVisible());
  EXPECT_EQ(m.windowTitle(), "Zentoralis");
  EXPECT_TRUE(m.FirstShowDone());
  EXPECT_TRUE(m.Children().empty());
  EXPECT_EQ(m.Act(), SIMPLE_SELECTION);
  EXPECT_EQ(static_cast<int>(m.Act()), 8);
  EXPECT_EQ(m.ChartCur(), 100);
  // Built tool windows of the first show are visible, the zoom window hidden.
  for (ToolWindowId id : {ToolWindowId::DrawTools, ToolWindowId::Contributions, ToolWindowId::AOContributions,
                          ToolWindowId::Structure})
    if (m.HasToolWindow(id)) {
      EXPECT_TRUE(m.ToolWindowVisible(id)) << static_cast<int>(id);
    }
  if (m.HasToolWindow(ToolWindowId::Zoom)) {
    EXPECT_FALSE(m.ToolWindowVisible(ToolWindowId::Zoom));
  }
  EXPECT_TRUE(app.Dialogs.Calls().empty());
}

TEST(Startup, TheTableHasNoRowForTheCompositionAnalysis) {
  const std::vector<StartupRow> rows = StartupTable();
  ASSERT_EQ(rows.size(), 38u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Number, static_cast<int>(i) + 1);
    EXPECT_EQ(rows[i].ClassName, kClasses[i]);
  }
  EXPECT_EQ(rows[17].Caption, "Analyze spectrum");
  EXPECT_EQ(rows[18].Caption, "Set MO text");
}

TEST(Startup, ARaisingFactoryEndsWithTheErrorBoxAndStatusOne) {
  std::vector<int> ran;
  AppSession app({}, [&ran](std::vector<StartupRow>& rows) {
    for (StartupRow& r : rows) {
      auto old = r.Factory;
      const int n = r.Number;
      r.Factory = [&ran, old, n](StartupSession& s) {
        ran.push_back(n);
        if (n == 20) throw std::runtime_error("window 20 cannot be made");
        if (old) old(s);
      };
    }
  });
  EXPECT_EQ(app.Status, 1);
  ASSERT_EQ(ran.size(), 20u);  // rows after the raising one never run
  EXPECT_EQ(frMain(), nullptr);
  EXPECT_EQ(CurrentSession(), nullptr);
  const auto boxes = app.Dialogs.CallsOf(ScriptedDialogService::Kind::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Zentoralis");
  EXPECT_EQ(boxes[0].Text, "window 20 cannot be made");
  EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
}

TEST(Startup, BadArgumentsLeaveNoWindow) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  const std::string empty = folder + "/empty.orbs";
  { std::ofstream(empty).flush(); }
  const std::string garbage = folder + "/garbage.orbs";
  { std::ofstream(garbage) << "Orbs but nothing a document holds"; }
  struct Case {
    std::string arg;
    int messages;        // 0: ignored silently
    QString reason = {};  // the second line of the message, when it is known before the unpacking
  };
  for (const Case& c : {Case{folder, 0}, Case{folder + "/missing.orbs", 0}, Case{"", 0},
                        Case{empty, 1, "The file is empty (0 bytes)"}, Case{garbage, 1}}) {
    AppSession app({c.arg});
    ASSERT_EQ(app.Status, 0) << c.arg;
    // The file is opened once the shown window has been placed, from the event loop.
    QApplication::processEvents();
    EXPECT_TRUE(app.Main().Children().empty()) << c.arg;
    const QStringList texts = app.Dialogs.MessageTexts();
    ASSERT_EQ(texts.size(), c.messages) << c.arg;
    if (c.messages) {
      EXPECT_EQ(texts[0].section('\n', 0, 0), QStringLiteral("Cannot read file '") +
                              QFileInfo(QString::fromStdString(c.arg)).absoluteFilePath() + "'");
      if (!c.reason.isEmpty()) EXPECT_EQ(texts[0].section('\n', 1), c.reason);
    }
  }
}

TEST(Startup, AnOutputAsArgumentIsReadAsADocumentAndOnlyTheFirstCounts) {
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  const std::string out = Fixture("gaussian/dvb_sp.out");
  AppSession app({out, Fixture("nwchem/dvb_un_sp_ks.out")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app.Dialogs.MessageTexts().isEmpty(); }, 120000));
  EXPECT_TRUE(app.Main().Children().empty());
  const QStringList texts = app.Dialogs.MessageTexts();
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts[0].section('\n', 0, 0), "Cannot read file '" + QFileInfo(QString::fromStdString(out)).absoluteFilePath() + "'");
  // Why, in words a chemist reads: not a document of this program, and where outputs are opened.
  EXPECT_EQ(texts[0].section('\n', 1),
            "The file is not a Zentoralis document. Outputs of quantum-chemistry programs are opened with File > Open.");
}
