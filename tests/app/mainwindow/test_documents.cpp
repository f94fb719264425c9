// Document windows under the main window: opening calculations end to end, the status bar of the
// active orbital, closing with unsaved documents, tiling, help pages.
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QMimeData>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBrowser>

#include <clocale>
#include <cmath>

#include "app/docwindow/fragmentswindow.h"
#include "app/docwindow/structurewindow.h"
#include "app/mainwindow/helpwindow.h"
#include "core/energy.h"
#include "doc_test_util.h"
#include "mainwindow_test_util.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/options.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

TfrChild* SmallChild(TfrMain& m, const QString& caption, bool saved = true) {
  TfrChild* c = m.CreateChildForm(caption);
  c->Document()->AddToChart1(doctest::SmallUnit(6, -12), true);
  c->Document()->FileSaved = saved;
  return c;
}

// The energy range shown by the window's energy axis.
std::pair<double, double> AxisRange(TfrChild& c) {
  const auto& axis = c.Document()->MoGeometry().Axis(TAxisSide::Left);
  return {axis.Minimum, axis.Maximum};
}

void CheckStatusBar(TfrMain& m) {
  TfrChild* c = SmallChild(m, "status");
  TDocument* d = c->Document();
  TMoUnit* u = d->WorkMo->ListOfMoUnit()->Get(0);
  TMoSeries* bar = u->ListOfMoSeries()->Get(2);
  TCustomOrbital* mo = bar->ParentMo;
  mo->Energy = ConvertEnergy(euHartree, euEV, -0.4978823);
  mo->OccupationNum = 2;
  d->ActiveSer = bar;
  m.UnitsBox()->setCurrentIndex(0);
  m.UpdateStatusBarPanels(d);
  EXPECT_EQ(m.EnergyEdit()->text(), "-13.548");
  EXPECT_EQ(m.StatusPanel(0)->text(), QString(" Number = %1").arg(mo->OrbitalID > 0 ? mo->OrbitalID : 3));
  EXPECT_TRUE(m.StatusPanel(2)->text().startsWith(" Symmetry = "));
  m.UnitsBox()->setCurrentIndex(1);  // re-runs the panels
  EXPECT_EQ(m.EnergyEdit()->text(), "-0.49788");
  m.UnitsBox()->setCurrentIndex(0);

  const std::vector<std::pair<double, QString>> occupations = {
      {0, " Virtual"},       {0.5, " Virtual"},     {1, " Occupied(1)"}, {1.5, " Occupied(2)"},
      {2, " Occupied(2)"},   {2.5, " Occupied(2)"}, {3, " Occupied(2)"}};  // 3 leaves the panel as it was
  for (const auto& [occ, text] : occupations) {
    mo->OccupationNum = occ;
    m.UpdateStatusBarPanels(d);
    EXPECT_EQ(m.StatusPanel(3)->text(), text) << occ;
  }
  // No active orbital: the panels are emptied.
  d->ActiveSer = nullptr;
  m.UpdateStatusBarPanels(d);
  EXPECT_TRUE(m.StatusPanel(0)->text().isEmpty());
  EXPECT_TRUE(m.EnergyEdit()->text().isEmpty());
  EXPECT_TRUE(m.StatusPanel(3)->text().isEmpty());
  m.UpdateStatusBarPanels(nullptr);
  EXPECT_TRUE(m.StatusPanel(2)->text().isEmpty());
  m.FileClose1Execute();
}

}  // namespace

TEST(Documents, StatusBarTexts) {
  AppSession app;
  CheckStatusBar(app.Main());
  EXPECT_EQ(app.Main().StatusPanel(0)->width(), 100);
  EXPECT_EQ(app.Main().StatusPanel(2)->width(), 150);
  EXPECT_EQ(app.Main().StatusPanel(3)->width(), 80);
  EXPECT_EQ(app.Main().ProgressBar1()->width(), 150);
  EXPECT_FALSE(app.Main().ProgressBar1()->isVisible());
  EXPECT_EQ(app.Main().EnergyEdit()->toolTip(), "MO energy value");
  EXPECT_EQ(app.Main().UnitsBox()->toolTip(), "Energy units");
  const QWidget* units = app.Main().UnitsBox();
  EXPECT_EQ(app.Main().EnergyPanel()->width(), units->geometry().right() + 1 + 4);
}

TEST(Documents, StatusBarTextsUnderAGermanLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not generated";
  const QLocale qBefore;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  {
    AppSession app;  // start-up puts back "." for numbers
    CheckStatusBar(app.Main());
  }
  QLocale::setDefault(qBefore);
  std::setlocale(LC_ALL, before.c_str());
  std::setlocale(LC_NUMERIC, "C");
}

TEST(Documents, OpenCalculationEndToEnd) {
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  ASSERT_TRUE(m.OpenCalculation(Fixture("gaussian/dvb_sp.out"), kFileTypeGaussian, false));
  ASSERT_EQ(m.Children().size(), 1u);
  TfrChild* c = m.Children()[0];
  EXPECT_EQ(c->windowTitle(), "dvb_sp.out");
  TDocument* d = c->Document();
  ASSERT_EQ(d->WorkMo->ListOfMoUnit()->Count(), 1);
  TMoUnit* u = d->WorkMo->ListOfMoUnit()->Get(0);
  EXPECT_EQ(d->Options()->GeneralOptions->Name, "dvb_sp.out");
  EXPECT_EQ(u->KindActiveOrb(), 0);
  const auto [lo, hi] = AxisRange(*c);
  ASSERT_NE(u->HOMO(), nullptr);
  ASSERT_NE(u->LUMO(), nullptr);
  EXPECT_LT(lo, u->HOMO()->Energy);
  EXPECT_GT(hi, u->HOMO()->Energy);
  EXPECT_LT(lo, u->LUMO()->Energy);
  EXPECT_GT(hi, u->LUMO()->Energy);
  EXPECT_TRUE(m.StatusPanel(4)->text().isEmpty());  // "Loading file" cleared
  EXPECT_TRUE(app.Dialogs.Calls().empty());

  // The window's picture: level bars on the white plot area.
  QMdiSubWindow* sub = m.SubWindowOf(c);
  ASSERT_NE(sub, nullptr);
  QApplication::processEvents();
  const QImage shot = c->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  shot.save(QString::fromStdString(OutputDir() + "/mainwindow_dvb_sp.png"));
  const QImage whole = m.grab().toImage();
  whole.save(QString::fromStdString(OutputDir() + "/mainwindow_dvb_sp_main.png"));
  int white = 0, dark = 0;
  const QImage chart = c->MoChart()->grab().toImage();
  for (int y = 0; y < chart.height(); ++y)
    for (int x = chart.width() / 4; x < chart.width() * 3 / 4; ++x) {
      const QColor px = chart.pixelColor(x, y);
      if (px == Qt::white) ++white;
      if (px.lightness() < 100) ++dark;
    }
  EXPECT_GT(white, chart.width() * chart.height() / 4);  // a white plot area
  EXPECT_GT(dark, 40);                                   // with bars on it

  // An unrestricted output: the pair in a new window, then a restricted one added to it.
  if (HaveFixture("nwchem/dvb_un_sp_ks.out")) {
    ASSERT_TRUE(m.OpenCalculation(Fixture("nwchem/dvb_un_sp_ks.out"), kFileTypeNWChem, false));
    ASSERT_EQ(m.Children().size(), 2u);
    TfrChild* pair = m.ActiveChild();
    EXPECT_EQ(pair->windowTitle(), "dvb_un_sp_ks.out (Alpha&Beta)");
    EXPECT_EQ(pair->Document()->WorkMo->ListOfMoUnit()->Count(), 2);
    EXPECT_EQ(pair->Document()->WorkMo->ListOfMoUnit()->Get(0)->KindActiveOrb(), 1);
    EXPECT_EQ(pair->Document()->WorkMo->ListOfMoUnit()->Get(1)->KindActiveOrb(), 2);
    ASSERT_TRUE(m.OpenCalculation(Fixture("gaussian/dvb_sp.out"), kFileTypeGaussian, true));
    EXPECT_EQ(m.Children().size(), 2u);
    EXPECT_EQ(pair->windowTitle(), "dvb_un_sp_ks.out (Alpha&Beta)");
    EXPECT_EQ(pair->Document()->WorkMo->ListOfMoUnit()->Count(), 3);
    EXPECT_EQ(pair->Document()->Options()->GeneralOptions->Name, "dvb_un_sp_ks.out (Alpha&Beta)");
  }

  // A GAMESS output read as Gaussian: the reader's message, no window, nothing changed.
  if (HaveFixture("gamess/dvb_sp.out")) {
    const size_t before = m.Children().size();
    EXPECT_FALSE(m.OpenCalculation(Fixture("gamess/dvb_sp.out"), kFileTypeGaussian, false));
    EXPECT_EQ(m.Children().size(), before);
    const QStringList texts = app.Dialogs.MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("Cannot read file")) << texts[0].toStdString();
    EXPECT_TRUE(m.StatusPanel(4)->text().isEmpty());
  }
  for (TfrChild* w : m.Children()) w->Document()->FileSaved = true;
}

TEST(Documents, DocumentRoundTripThroughOpenOrbsFile) {
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  ASSERT_TRUE(m.OpenCalculation(Fixture("gaussian/dvb_sp.out"), kFileTypeGaussian, false));
  const std::string path = OutputDir() + "/mainwindow_roundtrip.orbs";
  QFile::remove(QString::fromStdString(path));  // else the replace question comes first
  app.Dialogs.PushSaveAnswer(QString::fromStdString(OutputDir() + "/mainwindow_roundtrip"));
  m.FileSave1Execute(nullptr);  // a new document: the save-as dialog, ".orbs" appended
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
  EXPECT_TRUE(m.ActiveDocument()->FileSaved);
  ASSERT_TRUE(m.OpenOrbsFile(path));
  ASSERT_EQ(m.Children().size(), 2u);
  // The load applies the stored options, whose name becomes the caption.
  EXPECT_EQ(m.ActiveChild()->windowTitle(), "dvb_sp.out");
  EXPECT_EQ(m.ActiveDocument()->FileName, path);
  EXPECT_EQ(m.ActiveDocument()->WorkMo->ListOfMoUnit()->Count(), 1);
  // A document stored without a caption is shown under its path.
  {
    TDocument headless;
    headless.AddToChart1(doctest::SmallUnit(4), true);
    headless.Options()->GeneralOptions->Name.clear();
    const std::string unnamed = OutputDir() + "/mainwindow_unnamed.orbs";
    headless.SaveToOrbsFile(unnamed);
    ASSERT_TRUE(m.OpenOrbsFile(unnamed));
    EXPECT_EQ(m.ActiveChild()->windowTitle(), QString::fromStdString(unnamed));
    EXPECT_EQ(m.SubWindowOf(m.ActiveChild())->windowTitle(), QString::fromStdString(unnamed));
  }
  for (TfrChild* w : m.Children()) w->Document()->FileSaved = true;
}

TEST(Documents, ClosingAsksEachUnsavedDocumentAndStopsAtCancel) {
  AppSession app;
  TfrMain& m = app.Main();
  TfrChild* first = SmallChild(m, "first", false);
  TfrChild* second = SmallChild(m, "second", false);
  // A document with a file of its own is asked about under that file; a fresh one ("Untitled1")
  // under the caption its window shows.
  const std::string firstFile = OutputDir() + "/mainwindow_first_unsaved.orbs";
  QFile::remove(QString::fromStdString(firstFile));
  first->Document()->FileName = firstFile;
  ASSERT_EQ(second->Document()->FileName, "Untitled1");
  app.Dialogs.PushMessageAnswer(QMessageBox::Cancel);
  EXPECT_FALSE(m.close());
  EXPECT_EQ(m.Children().size(), 2u);  // both stay
  EXPECT_TRUE(m.isVisible());
  QStringList texts = app.Dialogs.MessageTexts();
  ASSERT_EQ(texts.size(), 1);  // the second was never asked
  EXPECT_EQ(texts[0].toStdString(), "Do you want to save changes in \"" + firstFile + "\"?");

  // Ctrl+F4 closes the active one (it asks itself; "No" lets it go).
  app.Dialogs.ClearCalls();
  m.MdiArea()->setActiveSubWindow(m.SubWindowOf(second));
  app.Dialogs.PushMessageAnswer(QMessageBox::No);
  m.Action("FileClose1")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(m.Children().size(), 1u);
  EXPECT_EQ(m.Children()[0], first);
  texts = app.Dialogs.MessageTexts();
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts[0], "Do you want to save changes in \"second\"?");

  // "Yes" with the save dialog cancelled keeps the program open; "Yes" with a name saves the
  // document and closes the main window, nothing asked twice.
  app.Dialogs.ClearCalls();
  app.Dialogs.PushMessageAnswer(QMessageBox::Yes);
  EXPECT_FALSE(m.close());
  EXPECT_EQ(m.Children().size(), 1u);
  app.Dialogs.ClearCalls();
  const QString target = QString::fromStdString(OutputDir() + "/mainwindow_closing.orbs");
  QFile::remove(target);
  app.Dialogs.PushMessageAnswer(QMessageBox::Yes);
  app.Dialogs.PushSaveAnswer(target);
  EXPECT_TRUE(m.close());
  QApplication::processEvents();
  EXPECT_EQ(app.Dialogs.MessageTexts().size(), 1);
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_TRUE(m.Children().empty());
}

// The side panels show the active document window's document whenever that changes: another
// window activated or maximised, the active one closed (the one left fills them, no "Load
// molecular orbital output file first" beside it), the last one closed (they empty).
TEST(Documents, SidePanelsFollowTheActiveDocumentWindow) {
  if (!HaveFixture("gaussian/dvb_sp.out") || !HaveFixture("gamess/water_mp2.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  auto* structure = dynamic_cast<TfrStructure*>(m.ToolWindow(ToolWindowId::Structure)->Widget());
  auto* fragments = dynamic_cast<TfrContributions*>(m.ToolWindow(ToolWindowId::Contributions)->Widget());
  ASSERT_TRUE(structure && fragments);
  if (!structure->isVisible()) m.Action("WindowStructure1")->trigger();
  if (!fragments->isVisible()) m.Action("WindowContributions1")->trigger();
  ASSERT_TRUE(structure->isVisible() && fragments->isVisible());
  for (const char* f : {"gaussian/dvb_sp.out", "gamess/water_mp2.out"}) {
    app.Dialogs.PushOpenAnswer({QString::fromStdString(Fixture(f))}, kOpenDialogFirstRow);
    m.Action("FileOpen1")->trigger();
  }
  QApplication::processEvents();
  ASSERT_EQ(m.Children().size(), 2u);
  TfrChild* dvb = m.Children()[0];
  TfrChild* water = m.Children()[1];
  auto shows = [&](TfrChild* c, const char* when) {
    QApplication::processEvents();
    TDocument* d = c ? c->Document() : nullptr;
    EXPECT_EQ(structure->Document(), d) << when;
    EXPECT_EQ(fragments->Document(), d) << when;
    EXPECT_EQ(fragments->InfoLabel()->text().contains("output file first"), d == nullptr) << when;
  };
  shows(water, "after opening");
  m.MdiArea()->setActiveSubWindow(m.SubWindowOf(dvb));
  shows(dvb, "dvb activated");
  m.MdiArea()->setActiveSubWindow(m.SubWindowOf(water));
  m.SubWindowOf(water)->showMaximized();
  shows(water, "water maximised");
  water->Document()->FileSaved = true;
  m.Action("FileClose1")->trigger();
  shows(dvb, "water closed");
  ASSERT_EQ(m.Children().size(), 1u);
  dvb->Document()->FileSaved = true;
  m.Action("FileClose1")->trigger();
  shows(nullptr, "all closed");
}

TEST(Documents, TilingHorizontallyAndVertically) {
  AppSession app;
  TfrMain& m = app.Main();
  for (const char* n : {"a", "b", "c"}) SmallChild(m, n);
  QApplication::processEvents();
  const QRect area = m.MdiArea()->viewport()->rect();
  m.Action("WindowTileHorizontal1")->trigger();
  std::vector<QRect> g;
  for (QMdiSubWindow* s : m.MdiArea()->subWindowList(QMdiArea::CreationOrder)) g.push_back(s->geometry());
  ASSERT_EQ(g.size(), 3u);
  for (size_t i = 0; i < g.size(); ++i) {
    EXPECT_EQ(g[i].left(), 0);
    EXPECT_EQ(g[i].width(), area.width());
    if (i) {
      EXPECT_EQ(g[i].top(), g[i - 1].bottom() + 1);  // stacked, no overlap
    }
  }
  EXPECT_EQ(g.back().bottom(), area.bottom());
  m.Action("WindowTileVertical1")->trigger();
  g.clear();
  for (QMdiSubWindow* s : m.MdiArea()->subWindowList(QMdiArea::CreationOrder)) g.push_back(s->geometry());
  for (size_t i = 0; i < g.size(); ++i) {
    EXPECT_EQ(g[i].top(), 0);
    EXPECT_EQ(g[i].height(), area.height());
    if (i) {
      EXPECT_EQ(g[i].left(), g[i - 1].right() + 1);  // side by side
    }
  }
  EXPECT_EQ(g.back().right(), area.right());
}

TEST(Documents, NewWindowsSit50PixelsRightOfTheAreaPlacement) {
  AppSession app;
  TfrMain& m = app.Main();
  TfrChild* c = SmallChild(m, "first");
  // The MDI area puts its first window at the origin.
  EXPECT_EQ(m.SubWindowOf(c)->pos().x(), 50);
}

TEST(Documents, HelpPages) {
  AppSession app;
  TfrMain& m = app.Main();
  HelpWindow* help = m.HelpViewer();
  ASSERT_NE(help, nullptr);
  const QString source = QString::fromUtf8(ZT_SOURCE_DIR) + "/help";
  help->SetFolders({"/nonexistent/zt-help", source});
  m.Action("HelpContents1")->trigger();
  EXPECT_EQ(help->CurrentPage(), QDir(source).absoluteFilePath("index.html"));
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(help->Browser()->toPlainText().isEmpty());
  for (int ctx : kHelpContexts) {
    const QString page = QDir(source).absoluteFilePath(QString("ctx-%1.html").arg(ctx));
    EXPECT_TRUE(QFileInfo::exists(page)) << ctx;
    help->ShowContext(ctx);
    EXPECT_EQ(help->CurrentPage(), page);
  }
  help->ShowContext(9999);  // no page: the contents
  EXPECT_EQ(help->CurrentPage(), QDir(source).absoluteFilePath("index.html"));
  EXPECT_TRUE(app.Dialogs.Calls().empty());

  help->SetFolders({"/nonexistent/a", "/nonexistent/b"});
  help->ShowContents();
  const QStringList texts = app.Dialogs.MessageTexts();
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].contains("/nonexistent/a"));
  EXPECT_TRUE(texts[0].contains("/nonexistent/b"));
  // The default folders are next to the program.
  const QStringList def = HelpWindow::DefaultFolders();
  ASSERT_EQ(def.size(), 2);
  EXPECT_TRUE(def[0].endsWith("/share/zentoralis/help"));
  EXPECT_TRUE(def[1].endsWith("/help"));
}

// The help pages are the program's only manual: every page must be reachable from the contents,
// every ctx page must belong to a help context some window opens, and every link and picture a
// page names must be in the folder that is installed.
TEST(Documents, HelpPagesAreLinkedAndTheirPicturesExist) {
  const QDir help(QString::fromUtf8(ZT_SOURCE_DIR) + "/help");
  ASSERT_TRUE(help.exists());
  auto read = [&](const QString& name) {
    QFile f(help.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
  };
  // Relative targets of href and src, without a #fragment; external addresses are not ours.
  static const QRegularExpression kTarget(QStringLiteral(R"re((href|src)\s*=\s*"([^"]*)")re"),
                                          QRegularExpression::CaseInsensitiveOption);
  auto targets = [](const QString& html, const QString& attribute) {
    QStringList out;
    for (auto it = kTarget.globalMatch(html); it.hasNext();) {
      const QRegularExpressionMatch mt = it.next();
      if (mt.captured(1).compare(attribute, Qt::CaseInsensitive) != 0) continue;
      QString t = mt.captured(2);
      if (t.contains(QStringLiteral("://")) || t.startsWith(QStringLiteral("mailto:"))) continue;
      t = t.section(QLatin1Char('#'), 0, 0);
      if (!t.isEmpty()) out << t;
    }
    return out;
  };

  const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
  ASSERT_TRUE(pages.contains(QStringLiteral("index.html")));
  const QStringList fromIndex = targets(read(QStringLiteral("index.html")), QStringLiteral("href"));
  QSet<QString> contexts;
  for (int ctx : kHelpContexts) contexts.insert(QStringLiteral("ctx-%1.html").arg(ctx));
  static const QRegularExpression kContextPage(QStringLiteral(R"(^ctx-\d+\.html$)"));

  QSet<QString> pictures;
  for (const QString& page : pages) {
    const QString html = read(page);
    if (page != QStringLiteral("index.html")) {
      EXPECT_TRUE(fromIndex.contains(page)) << page.toStdString() << " is not in the contents";
      if (kContextPage.match(page).hasMatch()) {
        EXPECT_TRUE(contexts.contains(page)) << page.toStdString() << " belongs to no help context";
      }
    }
    for (const QString& link : targets(html, QStringLiteral("href"))) {
      EXPECT_TRUE(QFileInfo(help.filePath(link)).isFile()) << page.toStdString() << " links to " << link.toStdString();
    }
    for (const QString& src : targets(html, QStringLiteral("src"))) {
      const QString path = help.filePath(src);
      EXPECT_TRUE(QFileInfo(path).isFile()) << page.toStdString() << " shows " << src.toStdString();
      EXPECT_FALSE(QImage(path).isNull()) << src.toStdString() << " is not a picture";
      pictures.insert(QFileInfo(path).canonicalFilePath());
    }
  }
  // A picture no page shows is a leftover that would be installed for nothing.
  const QDir img(help.filePath(QStringLiteral("img")));
  for (const QFileInfo& f : img.entryInfoList(QDir::Files)) {
    EXPECT_TRUE(pictures.contains(f.canonicalFilePath())) << f.fileName().toStdString() << " is shown by no page";
  }
}

TEST(Documents, OpenAndAddDialogsAndTheClipboard) {
  if (!HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  const QString out = QString::fromStdString(Fixture("gaussian/dvb_sp.out"));
  // "Any file" detects a Gaussian output.
  app.Dialogs.PushOpenAnswer({out}, 11);
  m.Action("FileOpen1")->trigger();
  ASSERT_EQ(m.Children().size(), 1u);
  EXPECT_EQ(m.ActiveChild()->windowTitle(), "dvb_sp.out");
  auto opens = app.Dialogs.CallsOf(ScriptedDialogService::Kind::Open);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].File.FilterIndex, 11);
  EXPECT_EQ(opens[0].File.Filters.size(), 11);
  EXPECT_EQ(opens[0].File.Filters[0], "Zentoralis document file (*.orbs) (*.orbs)");

  // A file of no known kind.
  const QString text = QString::fromStdString(OutputDir() + "/mainwindow_plain.txt");
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("nothing a chemistry program writes\n");
  }
  app.Dialogs.PushOpenAnswer({text}, 11);
  m.Action("FileOpen1")->trigger();
  EXPECT_EQ(m.Children().size(), 1u);
  ASSERT_EQ(app.Dialogs.MessageTexts().size(), 1);
  EXPECT_EQ(app.Dialogs.MessageTexts()[0], "This file type is not supported by Zentoralis program");
  app.Dialogs.ClearCalls();

  // "Add new diagram": a document is refused, the output after it is still added.
  const std::string doc = OutputDir() + "/mainwindow_add.orbs";
  m.ActiveDocument()->SaveToOrbsFile(doc);
  app.Dialogs.PushOpenAnswer({QString::fromStdString(doc), out}, 10);
  m.Action("FileAddToChart1")->trigger();
  auto adds = app.Dialogs.CallsOf(ScriptedDialogService::Kind::Open);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].File.Caption, "Add new diagram");
  EXPECT_TRUE(adds[0].File.Multiple);
  EXPECT_EQ(adds[0].File.FilterIndex, 10);  // after "Any file" in the open dialog
  EXPECT_EQ(adds[0].File.Filters[2], "Q-Chem output file(*.dat, *.out, *.ref) (*.dat *.out *.ref)");
  ASSERT_EQ(app.Dialogs.MessageTexts().size(), 1);
  EXPECT_EQ(app.Dialogs.MessageTexts()[0], "Cannot add one Zentoralis document to another");
  EXPECT_EQ(m.Children().size(), 1u);
  EXPECT_EQ(m.ActiveDocument()->WorkMo->ListOfMoUnit()->Count(), 2);

  // "Copy image to clipboard": SVG and a bitmap.
  QApplication::clipboard()->clear();
  m.Action("FileCopyToClipboard1")->trigger();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasImage());
  EXPECT_TRUE(mime->data("image/svg+xml").startsWith("<?xml"));
  for (TfrChild* w : m.Children()) w->Document()->FileSaved = true;
}

// The keyboard goes away from the program and comes back (a file dialog closed, the window system
// handing the keyboard on late on a busy machine): the area lets its active document window go
// while the program is inactive, and the document's commands must find it again once the main
// window is active, or the first key after a load does nothing.
TEST(Documents, ADocumentWindowIsActiveWheneverTheMainWindowIs) {
  if (!HaveFixture("gamess/water_mp2.out")) GTEST_SKIP() << "fixtures absent";
  AppSession app;
  TfrMain& m = app.Main();
  app.Dialogs.PushOpenAnswer({QString::fromStdString(Fixture("gamess/water_mp2.out"))}, kOpenDialogFirstRow);
  m.Action("FileOpen1")->trigger();
  m.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m.isActiveWindow(); }, 30000));
  ASSERT_EQ(m.Children().size(), 1u);
  ASSERT_NE(m.MdiArea()->activeSubWindow(), nullptr);
  // The application loses the keyboard before its main window hears of it: the area deactivates
  // its document window then, and nothing activates the main window again afterwards.
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QCoreApplication::sendEvent(qApp, &deactivate);
  QEvent activate(QEvent::ApplicationActivate);
  QCoreApplication::sendEvent(qApp, &activate);
  EXPECT_TRUE(QTest::qWaitFor([&] { return m.MdiArea()->activeSubWindow() != nullptr; }, 30000));
  EXPECT_EQ(m.ActiveChild(), m.Children()[0]);
  EXPECT_TRUE(m.Action("FileProperties1")->isEnabled());
}
