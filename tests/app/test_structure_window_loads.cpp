// The structure window's "Load" commands driven as a user does: the command's action, Qt's own
// file dialog (a timer plays the user and picks the file) and Qt's own message box for a refusal.
// Natural orbitals from a Gaussian output, the EOM-CCSD spectrum of a CFOUR output (also from the
// spectrum window's menu) and an NBO orbital file; a file of another program, molecule or basis
// size is refused with a message and changes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <array>
#include <cmath>
#include <functional>
#include <sstream>

#include "app/analysis/structureexports.h"
#include "app/bridge/dialogservice.h"
#include "app/docwindow/structureloads.h"
#include "app/docwindow/structuremodel.h"
#include "app/docwindow/structurewindow.h"
#include "chem/atoms.h"
#include "chem/elements.h"
#include "core/linereader.h"
#include "import/nwchemload.h"
#include "import/writers.h"
#include "orbitals/nbo.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"
#include "dialog_player.h"
#include "hand_made_calculation.h"
#include "structure_window_test_util.h"

using namespace zt;
using namespace zt_test;

namespace {

// The structure window over a document, with Qt's own dialogs whatever a test installed before.
struct Window {
  QuietMessages quiet;
  DocHarness h;
  std::unique_ptr<TfrStructure> w;
  DialogService* previous = nullptr;
  Window() {
    previous = SetDialogService(nullptr);
    // Other tests of this program leave timers that close whatever modal dialog is open after a
    // few seconds (their guard against a hang): let them go off before a dialog of ours is shown.
    static bool settled = false;
    if (!settled) {
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < 5500) QApplication::processEvents(QEventLoop::AllEvents, 50);
      settled = true;
    }
  }
  ~Window() { SetDialogService(previous); }
  void Show() {
    w = std::make_unique<TfrStructure>();
    w->show();
    w->UpdateFromDocument(h.doc.get(), true);
  }
  void Select(TMoUnit* unit) {
    w->UpdateFromDocument(h.doc.get(), true);
    w->Tree()->selectionModel()->setCurrentIndex(w->Model()->IndexOfMoUnit(unit), QItemSelectionModel::ClearAndSelect);
    w->UpdateActions();
  }
  // Runs the command as the menu does; the message box's text, empty when none was shown.
  QString Trigger(const char* caption, const std::string& file, QString* dialogCaption = nullptr) {
    QAction* a = w->Action(QString::fromLatin1(caption));
    EXPECT_NE(a, nullptr) << caption;
    if (!a) return {};
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(w->LoadButton()->defaultAction()->menu()->actions().contains(a));
    QString shownCaption;
    const QString message = TriggerWithFile(a, file, &shownCaption);
    EXPECT_FALSE(shownCaption.isEmpty()) << "no file dialog was shown";
    if (dialogCaption) *dialogCaption = shownCaption;
    return message;
  }
};

int SetCount(TMoUnit* u) { return u->AlphaMoUnit()->CustomOrbitalsSets()->Count(); }
int SpectrumCount(TMoUnit* u) { return u->AlphaMoUnit()->WorkExS()->CalculatedSpectrs->Count(); }

TMoUnit* AddCalculation(DocHarness& h, const std::vector<std::pair<std::string, std::array<double, 3>>>& atoms, int n,
                        int occupied, const std::string& program) {
  return AddHandMadeCalculation(*h.doc, atoms, n, occupied, program);
}

TMoUnit* CfourWater(DocHarness& h) { return AddCfourWater(*h.doc); }

// The molecule of the NBO files: the atoms of FILE.31 (element, ångström) and the number of
// functions of its shells.
TMoUnit* NboMolecule(DocHarness& h) {
  const std::vector<std::string> lines = ReadTextFileLines(Fixture("nbo/FILE.31"));
  std::istringstream counts(lines.at(3));
  int nAtoms = 0, nShells = 0;
  counts >> nAtoms >> nShells;
  std::vector<std::pair<std::string, std::array<double, 3>>> atoms;
  for (int i = 0; i < nAtoms; ++i) {
    std::istringstream row(lines.at(5 + static_cast<size_t>(i)));
    int z = 0;
    double x = 0, y = 0, zz = 0;
    row >> z >> x >> y >> zz;
    atoms.push_back({GetAtomsData().GetAtomData(z).Symbol, {x / 0.529177210903, y / 0.529177210903, zz / 0.529177210903}});
  }
  std::string rest;
  for (size_t i = 5 + static_cast<size_t>(nAtoms) + 1; i < lines.size(); ++i) rest += lines[i] + " ";
  std::istringstream in(rest);
  int n = 0;
  for (int s = 0; s < nShells; ++s) {
    int atom = 0, nf = 0, first = 0, nprim = 0;
    in >> atom >> nf >> first >> nprim;
    n += nf;
    for (int k = 0; k < nf; ++k) {
      int label = 0;
      in >> label;
    }
  }
  return AddCalculation(h, atoms, n, 7, "Gaussian");
}

}  // namespace

TEST(StructureWindowLoads, NaturalOrbitalsFromAGaussianOutput) {
  if (!HaveFixture("gaussian/dvb_sp.out") || !HaveFixture("gaussian/dvb_sp_no.out") ||
      !HaveFixture("cfour/water_eomccsd.c4"))
    GTEST_SKIP() << "fixtures absent";
  Window t;
  TMoUnit* dvb = t.h.Load("gaussian/dvb_sp.out", 2);
  ASSERT_NE(dvb, nullptr);
  TMoUnit* water = CfourWater(t.h);
  t.Show();

  // Another program's output, another molecule: refused, nothing added.
  t.Select(dvb);
  QString caption;
  QString text = t.Trigger(kLoadNaturalOrbitalsCaption, Fixture("cfour/water_eomccsd.c4"), &caption);
  EXPECT_EQ(caption, QString::fromLatin1(kLoadNaturalOrbitalsCaption));
  EXPECT_EQ(text.toStdString(), "\"water_eomccsd.c4\" is not a Gaussian output.");
  EXPECT_EQ(SetCount(dvb), 0);
  t.Select(water);
  text = t.Trigger(kLoadNaturalOrbitalsCaption, Fixture("gaussian/dvb_sp_no.out"));
  EXPECT_TRUE(text.startsWith("\"dvb_sp_no.out\" is of another molecule: the file has 20 atoms")) << text.toStdString();
  EXPECT_EQ(SetCount(water), 0);

  // The right one: the set is added and shown in the tree.
  t.Select(dvb);
  text = t.Trigger(kLoadNaturalOrbitalsCaption, Fixture("gaussian/dvb_sp_no.out"));
  EXPECT_TRUE(text.isEmpty()) << text.toStdString();
  ASSERT_EQ(SetCount(dvb), 1);
  TCustomOrbitalsSet* set = dvb->CustomOrbitalsSets()->Get(0);
  EXPECT_NE(dynamic_cast<TNaturalOrbitalsSet*>(set), nullptr);
  EXPECT_EQ(set->Name, "dvb_sp_no.out - Natural orbitals");
  ASSERT_EQ(set->Count(), 60);
  double electrons = 0;
  for (int i = 0; i < set->Count(); ++i) electrons += set->GetOrb(i, 0)->OccupationNum;
  EXPECT_NEAR(electrons, 70.0, 1e-3);
  const QModelIndex custom = t.w->Model()->index(0, 0, t.w->Model()->IndexOfMoUnit(dvb));
  ASSERT_EQ(t.w->Model()->rowCount(custom), 1);
  EXPECT_EQ(t.w->Model()->index(0, 0, custom).data().toString(), "dvb_sp_no.out - Natural orbitals");
}

TEST(StructureWindowLoads, EomSpectrumFromACfourOutput) {
  if (!HaveFixture("cfour/water_eomccsd.c4") || !HaveFixture("gaussian/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  Window t;
  TMoUnit* dvb = t.h.Load("gaussian/dvb_sp.out", 2);
  ASSERT_NE(dvb, nullptr);
  TMoUnit* water = CfourWater(t.h);
  TMoUnit* bigger = AddCalculation(t.h,
                                   {{"O", {0.0, 0.0, 0.12600419}}, {"H", {0.0, -1.49411068, -0.99988896}},
                                    {"H", {0.0, 1.49411068, -0.99988896}}},
                                   41, 5, "CFOUR");
  t.Show();
  const int dvbSpectra = SpectrumCount(dvb);

  t.Select(water);
  QString caption;
  QString text = t.Trigger(kLoadCfourEomCaption, Fixture("gaussian/dvb_sp.out"), &caption);
  EXPECT_EQ(caption, QString::fromLatin1(kLoadCfourEomCaption));
  EXPECT_EQ(text.toStdString(), "\"dvb_sp.out\" is not a CFOUR output.");
  t.Select(dvb);
  text = t.Trigger(kLoadCfourEomCaption, Fixture("cfour/water_eomccsd.c4"));
  EXPECT_EQ(text.toStdString(), "\"water_eomccsd.c4\" is of another molecule: the file has 3 atoms, the calculation 20.");
  EXPECT_EQ(SpectrumCount(dvb), dvbSpectra);
  t.Select(bigger);
  text = t.Trigger(kLoadCfourEomCaption, Fixture("cfour/water_eomccsd.c4"));
  EXPECT_EQ(text.toStdString(), "\"water_eomccsd.c4\" is a calculation with 24 basis functions; this one has 41.");
  EXPECT_EQ(SpectrumCount(bigger), 0);
  EXPECT_EQ(SpectrumCount(water), 0);

  t.Select(water);
  text = t.Trigger(kLoadCfourEomCaption, Fixture("cfour/water_eomccsd.c4"));
  EXPECT_TRUE(text.isEmpty()) << text.toStdString();
  ASSERT_EQ(SpectrumCount(water), 1);
  const TCalculatedSpectr* s = water->WorkExS()->CalculatedSpectrs->Get(0);
  ASSERT_NE(s->ExcitedStates(), nullptr);
  EXPECT_GT(s->ExcitedStates()->Count(), 0);
}

TEST(StructureWindowLoads, NboFileOfTheCalculationsBasis) {
  if (!HaveFixture("nbo/FILE.31") || !HaveFixture("nbo/FILE.37") || !HaveFixture("gaussian/dvb_sp.out"))
    GTEST_SKIP() << "fixtures absent";
  Window t;
  TMoUnit* dvb = t.h.Load("gaussian/dvb_sp.out", 2);
  ASSERT_NE(dvb, nullptr);
  TMoUnit* nbo = NboMolecule(t.h);
  ASSERT_EQ(nbo->MoList()->NumberOfBasisFunctions, 74);
  t.Show();

  // Another basis size, another kind of file: refused.
  t.Select(dvb);
  QString caption;
  QString text = t.Trigger(kLoadNboCaption, Fixture("nbo/FILE.37"), &caption);
  EXPECT_EQ(caption, QString::fromLatin1(kLoadNboCaption));
  EXPECT_EQ(text.toStdString(), "\"FILE.37\" holds orbitals over 74 basis functions; the calculation has 60.");
  EXPECT_EQ(SetCount(dvb), 0);
  t.Select(nbo);
  text = t.Trigger(kLoadNboCaption, Fixture("nbo/FILE.31"));
  EXPECT_TRUE(text.startsWith("\"FILE.31\" is not an NBO orbital file")) << text.toStdString();
  EXPECT_EQ(SetCount(nbo), 0);

  text = t.Trigger(kLoadNboCaption, Fixture("nbo/FILE.37"));
  EXPECT_TRUE(text.isEmpty()) << text.toStdString();
  ASSERT_EQ(SetCount(nbo), 1);
  auto* set = dynamic_cast<TXNBOsSet*>(nbo->CustomOrbitalsSets()->Get(0));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Name, "NBOs");
  EXPECT_TRUE(set->IsNBO);
  ASSERT_EQ(set->Count(), 74);
  const auto* nbos = dynamic_cast<TXNBOs*>(set->FAlphaOrbitals);
  ASSERT_NE(nbos, nullptr);
  // As the file gives them: orbital 1 "BD" between atoms 1 and 3, occupation 1.999912379; the
  // last one "BD*", 0.040455946.
  EXPECT_EQ(nbos->Get(0)->Characteristic, "BD");
  EXPECT_EQ(nbos->Get(0)->At1, 1);
  EXPECT_EQ(nbos->Get(0)->At2, 3);
  EXPECT_DOUBLE_EQ(nbos->Get(0)->OccupationNum, 1.999912379);
  EXPECT_EQ(nbos->Get(73)->Characteristic, "BD*");
  EXPECT_DOUBLE_EQ(nbos->Get(73)->OccupationNum, 0.040455946);
  EXPECT_DOUBLE_EQ(nbos->Get(0)->OccList[0], 0.961860283);
}

TEST(StructureWindowLoads, CommandsNeedASelectedCalculation) {
  Window t;
  t.Show();
  for (const char* c : {kLoadNaturalOrbitalsCaption, kLoadCfourEomCaption, kLoadNboCaption})
    EXPECT_FALSE(t.w->Action(QString::fromLatin1(c))->isEnabled()) << c;
  EXPECT_FALSE(t.w->LoadButton()->isEnabled());
}

TEST(StructureWindowLoads, MoleculesComparedByElementsAndDistances) {
  auto make = [](const std::vector<std::pair<const char*, std::array<double, 3>>>& rows) {
    auto atoms = std::make_unique<TAtoms>();
    for (const auto& [s, p] : rows) atoms->Add(std::make_unique<TAtom>(p[0], p[1], p[2], s));
    return atoms;
  };
  auto a = make({{"O", {0, 0, 0}}, {"H", {0, 1.4, 1.1}}, {"H", {0, -1.4, 1.1}}});
  // The same molecule turned and moved.
  auto b = make({{"O", {5, 5, 5}}, {"H", {5 + 1.4, 5 + 1.1, 5}}, {"H", {5 - 1.4, 5 + 1.1, 5}}});
  EXPECT_EQ(CompareMolecules(*a, *b), "");
  auto c = make({{"O", {0, 0, 0}}, {"H", {0, 1.4, 1.2}}, {"H", {0, -1.4, 1.1}}});
  EXPECT_EQ(CompareMolecules(*a, *c).rfind("atoms 1 and 2 are", 0), 0u) << CompareMolecules(*a, *c);
  auto d = make({{"S", {0, 0, 0}}, {"H", {0, 1.4, 1.1}}, {"H", {0, -1.4, 1.1}}});
  EXPECT_EQ(CompareMolecules(*a, *d), "atom 1 is S in the file and O in the calculation");
  auto e = make({{"O", {0, 0, 0}}, {"H", {0, 1.4, 1.1}}});
  EXPECT_EQ(CompareMolecules(*a, *e), "the file has 2 atoms, the calculation 3");
}

// A calculation that lost its potentials (documents do not keep them): the exports that would
// carry them say so in a message before any file is named, and write nothing.
TEST(StructureWindowLoads, ExportOfACalculationThatLostItsPotentialsIsRefused) {
  if (!HaveFixture("gaussian/Mo4OCl4-sp.log")) GTEST_SKIP() << "fixtures absent";
  Window t;
  TMoUnit* u = t.h.Load("gaussian/Mo4OCl4-sp.log", 2);
  ASSERT_NE(u, nullptr);
  // As read back from a document: Mo and Cl with their valence charges, no potentials.
  u->SetECP(nullptr);
  t.Show();
  t.Select(u);
  QAction* a = t.w->Action(QString::fromLatin1(StructureExportCaption(TStructureExport::NWChem)));
  ASSERT_TRUE(a->isEnabled());
  QString caption;
  const QString text = TriggerWithFile(a, "/nonexistent/never-written.nw", &caption);
  EXPECT_TRUE(caption.isEmpty()) << "a file dialog was shown";
  EXPECT_EQ(text.toStdString(),
            "The calculation was read with effective core potentials on Mo1, Cl3, Cl4, Cl5, Cl6, which it no longer has (a document does "
            "not keep them); open the original output to export it.");
}

// An unrestricted pair with a basis: the five exports on the alpha and on the beta row; a
// Gaussian output without a basis listing (no GFINPUT: AO labels only) has none to export.
TEST(StructureWindowLoads, ExportsOnBothRowsOfAnUnrestrictedPair) {
  if (!HaveFixture("nwchem/dvb_un_sp_ks.out") || !HaveFixture("gaussian/dvb_un_sp.log")) GTEST_SKIP() << "fixtures absent";
  Window t;
  RegisterNWChemLoader();
  TMoUnit* alpha = t.h.Load("nwchem/dvb_un_sp_ks.out", 9);
  ASSERT_NE(alpha, nullptr);
  TMoUnit* g = t.h.Load("gaussian/dvb_un_sp.log", 2);
  ASSERT_NE(g, nullptr);
  t.Show();
  for (TMoUnit* row : {alpha, alpha->OtherSpinMoUnit, g, g->OtherSpinMoUnit}) {
    ASSERT_NE(row, nullptr);
    t.Select(row);
    const bool basis = !row->Basis()->IsEmpty();
    EXPECT_EQ(basis, row == alpha || row == alpha->OtherSpinMoUnit) << row->FullName();
    EXPECT_EQ(t.w->ExportButton()->isEnabled(), basis) << row->FullName();
    for (int k = 0; k < kStructureExportCount; ++k)
      EXPECT_EQ(t.w->Action(QString::fromLatin1(StructureExportCaption(static_cast<TStructureExport>(k))))->isEnabled(),
                basis)
          << row->FullName();
  }
  // The beta row's NWChem input is the pair's: the cation doublet.
  const TNWChemWiter writer;
  const std::vector<std::string> lines = BuildStructureExport(TStructureExport::NWChem, *alpha->OtherSpinMoUnit, &writer);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "charge 1"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  nopen 1"), lines.end());
}
