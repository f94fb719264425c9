// "Fragments contributions" and the eigenvector window as the main window refreshes them: the
// states without a document, hidden, without groups and with a pie; the "create" link; switching
// to Mulliken contributions (the overlap matrix computed once, or the list back on "Simple" when
// it cannot be made); the eigenvector captions and texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <filesystem>

#include "app/analysis/fragments.h"
#include "app/chart/chartwidget.h"
#include "app/chart/pieseries.h"
#include "app/docwindow/eigenvectorwindow.h"
#include "app/docwindow/fragmentdialogs.h"
#include "app/docwindow/fragmentswindow.h"
#include "chart_test_util.h"
#include "core/messages.h"
#include "core/progress.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#endif

#include "report_window_test_util.h"

using namespace zt;
using zt_report_test::MakeAtom;

namespace {

// Records what long computations announce.
class TProgressRecorder : public IProgressHook {
 public:
  TProgressRecorder() { previous_ = SetProgressHook(this); }
  ~TProgressRecorder() override { SetProgressHook(previous_); }
  void ShowWindow(const std::string& text, bool) override { shown.push_back(text); }
  void SetStatusText(const std::string& text) override { status.push_back(text); }
  bool HasMainWindow() const override { return true; }
  std::vector<std::string> shown, status;

 private:
  IProgressHook* previous_ = nullptr;
};

using TQuietMessages = zt_report_test::TQuiet;

class TCountingHost : public IDocumentHost {
 public:
  void UpdateToolWinds(TDocument&, bool) override { ++refreshes; }
  int refreshes = 0;
};

// Four atoms (C: s px, H: s, He: none, O: s pz) and three orbitals; no basis.
std::unique_ptr<TMoUnit> FourAtomUnit() {
  auto u = TMoUnit::CreateEmpty();
  TAtoms* atoms = u->LstOfAtoms();
  const std::vector<std::pair<const char*, std::vector<int>>> rows = {{"C", {1, 2}}, {"H", {1}}, {"He", {}}, {"O", {1, 4}}};
  int pos = 0;
  for (const auto& [name, codes] : rows)
    atoms->Add(MakeAtom(name, atoms->Count() + 1, 1.5 * atoms->Count(), codes, pos));
  atoms->SetSelfAsParentToAtoms();
  auto mos = std::make_unique<TMOs>();
  const TRealArray coefs[] = {{0.9, 0.1, 0.3, 0.2, 0.2}, {0.6, 0.0, 0.0, 0.8, 0.0}, {0.1, 0.7, 0.1, 0.1, 0.7}};
  for (int k = 0; k < 3; ++k) {
    auto mo = std::make_unique<TMO>(5);
    mo->OccList = coefs[k];
    mo->Energy = -15 + 3 * k;
    mo->SetOrbitalID(k + 1);
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = 1;
  u->MoList()->NumberOfBetaOccOrbitals = 1;
  u->SetKindActiveOrb(0);
  u->SetName("four");
  return u;
}

struct TDoc : zt_report_test::TDoc {
  void AddFour() { Add(FourAtomUnit()); }
  void Activate(int mo) { doc->ActiveSer = unit->ListOfMoSeries()->Get(mo - 1); }
  void AddGroup(const std::string& name, const std::vector<int>& positions, TColor color) {
    TIntegerList l;
    for (int p : positions) l.Add(p);
    auto g = std::make_unique<TGroupOfAtoms>(unit->LstOfAtoms(), l);
    g->Name = name;
    g->Color = color;
    unit->AtomsGroups()->Add(std::move(g));
  }
};

void ExpectCentred(const TfrContributions& w) {
  EXPECT_EQ(w.InfoLabel()->x(), (w.Chart()->width() - w.InfoLabel()->width()) / 2);
}

}  // namespace

TEST(FragmentsWindow, States) {
  TfrContributions w;
  EXPECT_EQ(w.caption(), QStringLiteral("Fragments contributions"));
  EXPECT_EQ(w.InfoLabel()->text(), QStringLiteral("Load molecular orbital\n output file first"));
  EXPECT_FALSE(w.ContributionTypeList()->isEnabled());
  EXPECT_FALSE(w.ContributionTypeLabel()->isEnabled());
  EXPECT_EQ(w.ContributionTypeList()->toolTip(), QStringLiteral("Please select type of contributions"));
  EXPECT_EQ(w.ContributionTypeLabel()->text(), QStringLiteral("Contribution type:"));

  TDoc d;
  d.AddFour();
  d.Activate(2);
  // Hidden: no pie, whatever the document holds.
  w.UpdateContributions(d.doc.get());
  EXPECT_TRUE(w.ContributionTypeList()->isEnabled());
  EXPECT_EQ(w.ContributionTypeList()->currentText(), QStringLiteral("Simple"));
  EXPECT_EQ(w.InfoLabel()->text(), QStringLiteral("No orbital selected"));
  EXPECT_EQ(w.Pie(), nullptr);

  w.show();
  EXPECT_EQ(w.ClientArea()->width(), TfrContributions::kClientWidth);
  EXPECT_EQ(w.property("helpContext").toInt(), 120);
  // No group yet: the link to create one.
  w.UpdateContributions(d.doc.get());
  EXPECT_EQ(w.InfoLabel()->text(), QStringLiteral("There are no created groups"));
  EXPECT_TRUE(w.CreateLink()->isVisible());
  EXPECT_TRUE(w.CreateLink()->text().contains(QStringLiteral(">create<")));
  EXPECT_EQ(w.caption(), QStringLiteral("Fragments contributions"));
  ExpectCentred(w);

  // Groups: the pie, the caption names the orbital.
  d.AddGroup("CH", {0, 1}, 0x0000FF);
  w.UpdateContributions(d.doc.get());
  EXPECT_EQ(w.caption(), QStringLiteral("Fragments contributions in 2 MO"));
  EXPECT_FALSE(w.InfoLabel()->isVisible());
  EXPECT_FALSE(w.CreateLink()->isVisible());
  ASSERT_NE(w.Pie(), nullptr);
  ASSERT_EQ(w.Pie()->Count(), 2);
  EXPECT_EQ(w.Pie()->Slices[0].Label, QStringLiteral("CH (36%)"));
  EXPECT_EQ(w.Pie()->Slices[1].Label, QStringLiteral("Other (64%)"));
  EXPECT_EQ(w.Pie()->Slices[1].Color, kRestGroupColor);
  w.Chart()->RenderImage(1).save(zt_test::OutputDir() + "/fragments_window_pie.png");
  w.grab().save(zt_test::OutputDir() + "/fragments_window.png");

  // A group of no orbital: the caption goes back, the text asks for one.
  d.doc->ActiveSer = nullptr;
  w.UpdateContributions(d.doc.get());
  EXPECT_EQ(w.InfoLabel()->text(), QStringLiteral("No orbital selected"));
  EXPECT_EQ(w.caption(), QStringLiteral("Fragments contributions"));
  EXPECT_EQ(w.Pie(), nullptr);
  ExpectCentred(w);

  // The document goes: back to the first text, the list disabled no more matters.
  w.UpdateContributions(nullptr);
  EXPECT_EQ(w.InfoLabel()->text(), QStringLiteral("Load molecular orbital\n output file first"));
  EXPECT_FALSE(w.CreateLink()->isVisible());
  ExpectCentred(w);
}

TEST(FragmentsWindow, PlacedAgainstTheMainWindowsRightEdge) {
  QWidget main;
  main.setGeometry(100, 80, 900, 700);
  TfrContributions w(&main);
  EXPECT_EQ(w.x(), 100 + 900 - w.width() - 30);
}

TEST(FragmentsWindow, HiddenThenShownRefills) {
  TDoc d;
  d.AddFour();
  d.Activate(1);
  d.AddGroup("A", {0, 1, 2, 3}, 0x00FF00);
  TfrContributions w;
  w.UpdateContributions(d.doc.get());
  EXPECT_EQ(w.InfoLabel()->text(), QStringLiteral("No orbital selected"));
  // What "Fragments contributions" (Ctrl+E) does: show, then refresh.
  w.show();
  w.UpdateContributions(d.doc.get());
  ASSERT_NE(w.Pie(), nullptr);
  EXPECT_EQ(w.Pie()->Count(), 1);
  EXPECT_EQ(w.Pie()->Slices[0].Label, QStringLiteral("A (100%)"));
}

TEST(FragmentsWindow, CreateLinkOpensConfigureFragmentation) {
  TDoc d;
  d.AddFour();
  d.Activate(1);
  TfrConfContr conf;
  TfrContributions w;
  int emitted = 0;
  QObject::connect(&w, &TfrContributions::ConfigureFragmentation, [&] { ++emitted; });
  w.OnConfigureFragmentation = [&] { conf.Open(d.doc.get(), d.unit); };
  w.show();
  w.UpdateContributions(d.doc.get());
  ASSERT_TRUE(w.CreateLink()->isVisible());
  emit w.CreateLink()->linkActivated(QStringLiteral("create"));
  EXPECT_EQ(emitted, 1);
  EXPECT_TRUE(conf.isVisible());
  EXPECT_EQ(conf.windowTitle(), QStringLiteral("Configure fragmentation"));
  EXPECT_EQ(conf.MoUnit, d.unit);
  conf.reject();
  // The toolbar button runs the same command.
  w.ConfigureButton()->click();
  EXPECT_EQ(emitted, 2);
  conf.reject();
}

TEST(FragmentsWindow, MullikenWithoutOverlapFallsBackToSimple) {
  TQuietMessages quiet;
  TProgressRecorder progress;
  TDoc d;
  d.AddFour();  // no basis: no overlap matrix can be made
  d.Activate(1);
  d.AddGroup("A", {0}, 0x00FF00);
  TCountingHost host;
  d.doc->Host = &host;
  TfrContributions w;
  w.show();
  w.UpdateContributions(d.doc.get());
  w.ContributionTypeList()->setCurrentIndex(1);
  EXPECT_EQ(d.doc->ContributionType(), 0);
  EXPECT_EQ(w.ContributionTypeList()->currentText(), QStringLiteral("Simple"));
  EXPECT_EQ(host.refreshes, 1);
  ASSERT_FALSE(progress.status.empty());
  EXPECT_EQ(progress.status.front(), "Calculating overlap matrix...");
  // Without an active document window the list changes nothing.
  TfrContributions idle;
  idle.ContributionTypeList()->setEnabled(true);
  idle.ContributionTypeList()->setCurrentIndex(1);
  EXPECT_EQ(idle.Document(), nullptr);
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
TEST(FragmentsWindow, MullikenComputesTheOverlapOnce) {
  const std::string file = std::string(ZT_FIXTURES_DIR) + "/gaussian/dvb_sp.out";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures absent";
  TDoc d;
  RegisterGaussianLoader();
  auto u = TMoUnit::CreateEmpty();
  ASSERT_TRUE(ReadFile(Loaders(), *u, file, nullptr, 2));
  d.unit = d.doc->AddCalculation(std::move(u));
  d.doc->ApplyOptions();
  d.Activate(d.unit->HOMONumber());
  for (int a = 0; a < 10; ++a) d.AddGroup("R" + std::to_string(a + 1), {a}, 0x0000FF + 0x1500 * a);
  TfrContributions w;
  w.show();
  w.UpdateContributions(d.doc.get());
  ASSERT_NE(w.Pie(), nullptr);
  EXPECT_EQ(w.Pie()->Count(), 11);
  EXPECT_EQ(w.caption(), QStringLiteral("Fragments contributions in 35 MO"));

  TProgressRecorder progress;
  w.ContributionTypeList()->setCurrentIndex(1);
  EXPECT_EQ(d.doc->ContributionType(), 1);
  EXPECT_EQ(w.ContributionTypeList()->currentText(), QStringLiteral("Mulliken"));
  EXPECT_EQ(std::count(progress.shown.begin(), progress.shown.end(), "Calculating overlap matrix..."), 1);
  double sum = 0;
  for (const auto& s : w.Pie()->Slices) sum += s.Value;
  EXPECT_NEAR(sum, 100.0, 0.01);
  w.Chart()->RenderImage(2).save(zt_test::OutputDir() + "/fragments_window_dvb_mulliken_x2.png");
  // Back and forth: nothing computed again.
  w.ContributionTypeList()->setCurrentIndex(0);
  EXPECT_EQ(d.doc->ContributionType(), 0);
  w.ContributionTypeList()->setCurrentIndex(1);
  EXPECT_EQ(std::count(progress.shown.begin(), progress.shown.end(), "Calculating overlap matrix..."), 1);
  EXPECT_EQ(d.doc->ContributionType(), 1);
}
#endif

TEST(EigenvectorWindowText, StatesAndListing) {
  TfrDecomposition w;
  // Without a document there is no orbital to ask for: plain caption, empty text, shown or not,
  // and also after a listing was shown.
  UpdateDecomposition(w, nullptr);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Eigenvector"));
  EXPECT_EQ(w.Text(), QString());

  TDoc d;
  d.AddFour();
  // Hidden: a document leaves the window as it is.
  w.SetText(QStringLiteral("kept"));
  UpdateDecomposition(w, d.doc.get());
  EXPECT_EQ(w.Text(), QStringLiteral("kept"));

  w.show();
  d.doc->ActiveSer = nullptr;
  UpdateDecomposition(w, d.doc.get());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("No orbital selected"));
  EXPECT_EQ(w.Text(), QStringLiteral("Please select orbital"));

  d.Activate(2);
  UpdateDecomposition(w, d.doc.get());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Eigenvector #2"));
  const QStringList lines = w.Text().split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 17);
  EXPECT_EQ(lines[0], QStringLiteral("Molecular orbital number 2:"));
  EXPECT_EQ(lines[3], QStringLiteral("  Energy =    -12 eV"));
  EXPECT_EQ(lines[7], QStringLiteral("  1  C  s        0.600000"));
  EXPECT_EQ(lines[12], QStringLiteral("  3  He"));
  EXPECT_EQ(lines[13], QString());

  UpdateDecomposition(w, nullptr);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Eigenvector"));
  EXPECT_EQ(w.Text(), QString());
}

// The pie grows with the window: in a 450-pixel window it takes most of the chart's width, with
// room for its labels, and it is never smaller than the designed 40 by 30 pixels.
TEST(FragmentsWindow, PieFillsTheWindow) {
  TDoc d;
  d.AddFour();
  d.Activate(1);
  d.AddGroup("A", {0, 1}, 0x00FF00);
  TfrContributions w;
  w.show();
  w.resize(450, 450);
  w.UpdateContributions(d.doc.get());
  QApplication::processEvents();
  ASSERT_NE(w.Pie(), nullptr);
  const QImage img = w.Chart()->grab().toImage();
  const auto layout = w.Pie()->Layout(w.Chart()->width(), w.Chart()->height());
  EXPECT_GE(2 * layout.RadiusX, w.Chart()->width() / 2);
  EXPECT_LE(2 * layout.RadiusX, w.Chart()->width() - 150);
  EXPECT_LE(2.5 * layout.RadiusY, w.Chart()->height());
  // Drawn that large: the pie's colour at a third of the way out along its left half.
  int coloured = 0;
  for (int x = 0; x < img.width(); ++x) coloured += img.pixelColor(x, img.height() / 2 - 10).saturation() > 100;
  EXPECT_GT(coloured, w.Chart()->width() / 3);
  w.resize(200, 150);
  QApplication::processEvents();
  (void)w.Chart()->grab();
  EXPECT_GE(w.Pie()->CustomXRadius, 40);
  EXPECT_GE(w.Pie()->CustomYRadius, 30);
}
