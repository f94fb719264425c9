// The structure window's exports as the programs they are for read them: for water, divinylbenzene
// (closed shell, and the unrestricted cation doublet) and Mo4OCl4 with effective core potentials
// (from Gaussian and from GAMESS) every export is written; the NWChem inputs run in Debian's
// NWChem and give the source's energy; the Gaussian basis of the all-electron cases runs in
// Debian's Psi4; the GAMESS $ECP group has one card per atom.  NWChem and Psi4 are used when
// installed (the runs skip otherwise).
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/analysis/structureexports.h"
#include "basis/basis.h"
#include "chem/atoms.h"
#include "chem/ecp.h"
#include "chem/elements.h"
#include "core/format.h"
#include "core/textutil.h"
#include "import/nwchemload.h"
#include "import/writers.h"
#include "structure_window_test_util.h"

using namespace zt;
using namespace zt_test;

namespace {

// The functional as the source program defines it: Gaussian's B3LYP is NWChem's "b3lyp" and
// Psi4's "b3lyp"; GAMESS's takes VWN5.
enum class TMethod { HF, GaussianB3LYP, GamessB3LYP };

struct TExportCase {
  const char* file;
  int fileType;
  int rows;           // 2 for an unrestricted pair
  int charge;
  int multiplicity;
  TMethod method;
  double energy;      // the source's SCF energy, hartree
  bool potentials;    // the molecule has effective core potentials
  bool runNWChem;
};

const std::vector<TExportCase>& Cases() {
  static const std::vector<TExportCase> cases = {
      {"gamess/water_mp2.out", 1, 1, 0, 1, TMethod::HF, -74.9643287920, false, true},
      {"gaussian/dvb_sp.out", 2, 1, 0, 1, TMethod::GaussianB3LYP, -382.308266602, false, true},
      // The unrestricted cation doublet (NWChem's B3LYP is Gaussian's).
      {"nwchem/dvb_un_sp_ks.out", 9, 2, 1, 2, TMethod::GaussianB3LYP, -382.081439086907, false, true},
      // Its SCF did not converge (GAMESS prints 0 as its energy): exports only.
      {"gamess/dvb_un_sp.out", 1, 2, 1, 2, TMethod::GamessB3LYP, 0, false, false},
      {"gaussian/Mo4OCl4-sp.log", 2, 1, -2, 1, TMethod::GaussianB3LYP, -202.713633575, true, true},
      {"gamess/MoOCl4-sp.out", 1, 1, -2, 1, TMethod::GamessB3LYP, -202.6290983070, true, true},
  };
  return cases;
}

// Reads a case's output into the document (the harness knows GAMESS and Gaussian).
TMoUnit* LoadCase(DocHarness& h, const TExportCase& c) {
  RegisterNWChemLoader();
  return h.Load(c.file, c.fileType);
}

// GAMESS sources attach their potentials in a change of their own loader; until then such a
// calculation cannot be exported faithfully and its potential checks are left out.
bool PotentialsMissing(const TExportCase& c, TMoUnit& u) { return c.potentials && !u.ECP(); }

std::vector<std::string> Export(TStructureExport kind, TMoUnit& u) {
  const TGaussianWriter gaussian;
  const TNWChemWiter nwchem;
  const TWriter* w = kind == TStructureExport::Gaussian ? static_cast<const TWriter*>(&gaussian)
                     : kind == TStructureExport::NWChem ? static_cast<const TWriter*>(&nwchem)
                                                        : nullptr;
  return BuildStructureExport(kind, u, w);
}

std::string SafeName(const std::string& file) {
  std::string s = file;
  for (char& ch : s)
    if (ch == '/' || ch == '.') ch = '_';
  return s;
}

// The last number after `key` in `out`; NaN when there is none.
double LastNumberAfter(const std::string& out, const std::string& key) {
  const size_t at = out.rfind(key);
  if (at == std::string::npos) return std::nan("");
  std::istringstream in(out.substr(at + key.size()));
  double e = std::nan("");
  in >> e;
  return e;
}

// Runs `program` on `input` written as `name` in a fresh folder; the standard output.
std::string RunProgram(const QString& program, const QStringList& args, const std::string& name, const std::string& input,
                const std::string& logName) {
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  std::ofstream(dir.filePath(QString::fromStdString(name)).toStdString(), std::ios::binary) << input;
  std::ofstream(OutputDirPath() + "/" + logName + ".in") << input;
  QProcess p;
  p.setWorkingDirectory(dir.path());
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  // An ECP molecule on a fine DFT grid takes NWChem half an hour on a busy machine.
  if (!p.waitForFinished(3600000)) {
    p.kill();
    p.waitForFinished();
  }
  std::string out = p.readAll().toStdString();
  if (QFile::exists(dir.filePath(QStringLiteral("output.dat")))) {
    QFile f(dir.filePath(QStringLiteral("output.dat")));
    if (f.open(QIODevice::ReadOnly)) out += f.readAll().toStdString();
  }
  std::ofstream(OutputDirPath() + "/" + logName + ".log") << out;
  return out;
}

// The exported NWChem input with its SCF step replaced by the source's functional: the rest of
// the text (geometry, basis, potentials, charge) is what the test is about.
std::string WithMethod(const std::vector<std::string>& lines, TMethod method, int multiplicity) {
  if (method == TMethod::HF) return JoinExportLines(lines);
  std::vector<std::string> out;
  bool inScf = false;
  for (const std::string& l : lines) {
    if (Trim(l) == "scf") {
      inScf = true;
      out.push_back("dft");
      out.push_back(method == TMethod::GaussianB3LYP
                        ? "  xc b3lyp"
                        : "  xc HFexch 0.20 slater 0.80 becke88 nonlocal 0.72 vwn_5 0.19 lyp 0.81");
      out.push_back("  mult " + IntToStr(multiplicity));
      if (multiplicity > 1) out.push_back("  odft");
      out.push_back("  grid xfine");
      out.push_back("  convergence energy 1e-9");
      out.push_back("  iterations 200");
      out.push_back("end");
      continue;
    }
    if (inScf) {
      if (Trim(l) == "end") inScf = false;
      continue;
    }
    out.push_back(Trim(l) == "task scf" ? "task dft" : l);
  }
  return JoinExportLines(out);
}

// The $ECP cards of a GAMESS export: its lines that start in the first column, between " $ECP"
// and " $END".
std::vector<std::string> EcpCards(const std::vector<std::string>& lines) {
  std::vector<std::string> cards;
  bool in = false;
  for (const std::string& l : lines) {
    if (Trim(l) == "$ECP") {
      in = true;
      continue;
    }
    if (in && Trim(l) == "$END") break;
    if (in && !l.empty() && l[0] != ' ') cards.push_back(l);
  }
  return cards;
}

}  // namespace

TEST(StructureExportsPrograms, EveryExportOfEveryRowIsWrittenWithTheMoleculesCharge) {
  for (const TExportCase& c : Cases()) {
    if (!HaveFixture(c.file)) continue;
    SCOPED_TRACE(c.file);
    QuietMessages quiet;
    DocHarness h;
    TMoUnit* u = LoadCase(h, c);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(h.List().Count(), c.rows);
    const bool missing = PotentialsMissing(c, *u);
    for (int r = 0; r < c.rows; ++r) {
      TMoUnit* row = h.List().Get(r);
      SCOPED_TRACE(row->FullName());
      ASSERT_NE(row->Basis(), nullptr);
      ASSERT_FALSE(row->Basis()->IsEmpty());
      if (missing) {
        // The loader does not attach its potentials (yet): the exports that carry them say so.
        std::cout << "[   NOTE   ] " << c.file << ": no potentials attached; the exports refuse\n";
        for (TStructureExport kind : {TStructureExport::Gaussian, TStructureExport::NWChem, TStructureExport::Gamess})
          EXPECT_THROW(Export(kind, *row), Exception) << StructureExportCaption(kind);
        EXPECT_NO_THROW(Export(TStructureExport::Qchem, *row));
        continue;
      }
      for (int k = 0; k < kStructureExportCount; ++k) {
        const auto kind = static_cast<TStructureExport>(k);
        std::vector<std::string> lines;
        EXPECT_NO_THROW(lines = Export(kind, *row)) << StructureExportCaption(kind);
        EXPECT_GT(lines.size(), 3u) << StructureExportCaption(kind);
      }
      TCalculationData data;
      FillCalculationData(*row, data);
      EXPECT_EQ(data.Charge, c.charge);
      EXPECT_EQ(data.Multiplicity(), c.multiplicity);
      const std::vector<std::string> g = Export(TStructureExport::Gaussian, *row);
      EXPECT_EQ(g.at(4), IntToStr(c.charge) + " " + IntToStr(c.multiplicity));
      const std::vector<std::string> nw = Export(TStructureExport::NWChem, *row);
      EXPECT_NE(std::find(nw.begin(), nw.end(), "charge " + IntToStr(c.charge)), nw.end());
      EXPECT_EQ(std::find(nw.begin(), nw.end(), "ECP") != nw.end(), c.potentials);
      // GAMESS reads one $ECP card per atom of $DATA, in order.
      const std::vector<std::string> cards = EcpCards(Export(TStructureExport::Gamess, *row));
      if (c.potentials) {
        ASSERT_EQ(static_cast<int>(cards.size()), row->LstOfAtoms()->Count());
        for (int i = 0; i < row->LstOfAtoms()->Count(); ++i) {
          const std::string symbol = GetAtomsData().GetAtomData(ElementNumberOfAtom(*row->LstOfAtoms()->Get(i))).Symbol;
          EXPECT_EQ(cards[static_cast<size_t>(i)].rfind(symbol + "-ECP", 0), 0u) << cards[static_cast<size_t>(i)];
        }
      } else {
        EXPECT_TRUE(cards.empty());
      }
      std::ofstream(OutputDirPath() + "/export_" + SafeName(c.file) + "_" + IntToStr(r) + ".nw") << JoinExportLines(nw);
    }
  }
}

// Mo4OCl4 from Gaussian: Mo and the four Cl carry potentials (28 and 10 core electrons), O none.
TEST(StructureExportsPrograms, GamessEcpCardsOfMo4OCl4) {
  if (!HaveFixture("gaussian/Mo4OCl4-sp.log")) GTEST_SKIP() << "fixtures absent";
  QuietMessages quiet;
  DocHarness h;
  TMoUnit* u = h.Load("gaussian/Mo4OCl4-sp.log", 2);
  ASSERT_NE(u, nullptr);
  const std::vector<std::string> lines = Export(TStructureExport::Gamess, *u);
  const std::vector<std::string> cards = EcpCards(lines);
  const std::vector<std::string> expected = {"Mo-ECP GEN       28      3", "O-ECP NONE", "Cl-ECP GEN       10      2",
                                             "Cl-ECP", "Cl-ECP", "Cl-ECP"};
  EXPECT_EQ(cards, expected);
  // The NWChem block: one potential per atom tag, the local part first.
  const std::vector<std::string> nw = Export(TStructureExport::NWChem, *u);
  const auto ecp = std::find(nw.begin(), nw.end(), "ECP");
  ASSERT_NE(ecp, nw.end());
  EXPECT_EQ(*(ecp + 1), "  Mo nelec 28");
  EXPECT_EQ(*(ecp + 2), "  Mo ul");
  EXPECT_EQ(Trim(*(ecp + 3)), Trim(Format("%d   %20.12f    %20.12f", {0, 537.9667807, -0.04694920})));
  EXPECT_EQ(std::count(nw.begin(), nw.end(), "  Cl nelec 10"), 1);
  EXPECT_EQ(std::count_if(nw.begin(), nw.end(), [](const std::string& l) { return l.find("O nelec") != std::string::npos; }),
            0);
}

// A calculation that lost its potentials (as in a document, which does not keep them) refuses
// the exports that would carry them, naming the atoms; the basis-only exports stay.
TEST(StructureExportsPrograms, LostPotentialsAreSaidNotWrittenAsAllElectron) {
  if (!HaveFixture("gaussian/Mo4OCl4-sp.log")) GTEST_SKIP() << "fixtures absent";
  QuietMessages quiet;
  DocHarness h;
  TMoUnit* u = h.Load("gaussian/Mo4OCl4-sp.log", 2);
  ASSERT_NE(u, nullptr);
  // The reader gives every atom with a potential its valence charge (Mo 14, Cl 7).
  EXPECT_EQ(u->LstOfAtoms()->Get(0)->Charge, 14);
  EXPECT_EQ(AtomsWithoutTheirPotentials(*u), "");
  u->SetECP(nullptr);
  EXPECT_EQ(AtomsWithoutTheirPotentials(*u), "Mo1, Cl3, Cl4, Cl5, Cl6");
  for (TStructureExport kind : {TStructureExport::Gaussian, TStructureExport::NWChem, TStructureExport::Gamess}) {
    try {
      Export(kind, *u);
      ADD_FAILURE() << StructureExportCaption(kind) << " was written";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("effective core potentials on Mo1"), std::string::npos) << e.what();
    }
  }
  EXPECT_NO_THROW(Export(TStructureExport::Qchem, *u));
  // The same atoms as a Molden file of ORCA gives them: the file never held the potentials, and
  // the advice to open "the original output" would point at the file already open.
  const std::string program = u->SoftWareName;
  u->SoftWareName = "ORCA";
  EXPECT_EQ(StructureExportRefusal(TStructureExport::Gaussian, *u),
            "The calculation has effective core potentials on Mo1, Cl3, Cl4, Cl5, Cl6, which a Molden file does not hold; "
            "export it from the output of the program that ran it.");
  u->SoftWareName = program;
  // With full nuclear charges on every atom the electron count tells: 52 electrons for 118.
  for (int i = 0; i < u->LstOfAtoms()->Count(); ++i)
    u->LstOfAtoms()->Get(i)->Charge = ElementNumberOfAtom(*u->LstOfAtoms()->Get(i));
  EXPECT_EQ(AtomsWithoutTheirPotentials(*u), "");
  EXPECT_EQ(StructureExportRefusal(TStructureExport::NWChem, *u).rfind("The calculation has 52 electrons, 66 fewer", 0), 0u)
      << StructureExportRefusal(TStructureExport::NWChem, *u);
  EXPECT_THROW(Export(TStructureExport::Gaussian, *u), Exception);
  EXPECT_EQ(StructureExportRefusal(TStructureExport::CFour, *u), "");
}

TEST(StructureExportsPrograms, MolecularChargeOfIons) {
  TAtoms atoms;
  for (const char* s : {"O", "H", "H"}) atoms.Add(std::make_unique<TAtom>(0, 0, 0, s));
  EXPECT_EQ(MolecularCharge(atoms, nullptr, 10), 0);
  EXPECT_EQ(MolecularCharge(atoms, nullptr, 9), 1);
  EXPECT_EQ(MolecularCharge(atoms, nullptr, 11), -1);
  // A potential replacing 2 electrons of O: 8 valence electrons make the molecule neutral.
  TECP ecp;
  TRLPseudoPetential* p = new TRLPseudoPetential(8, 2);
  p->AddBlock(1, true)->AddTerm(2, 1.0, 0.0);
  ecp.RLPseudoPetentials->Add(p);
  EXPECT_EQ(MolecularCharge(atoms, &ecp, 8), 0);
  EXPECT_EQ(MolecularCharge(atoms, &ecp, 7), 1);
}

// The NWChem input of every case runs and gives the source's energy: geometry, basis, charge,
// multiplicity and potentials came through.  DFT sources get their functional in place of the
// input's SCF step.
TEST(StructureExportsPrograms, NWChemInputsGiveTheSourceEnergy) {
  // Minutes of quantum chemistry: run on request (ZT_RUN_REFERENCE_PROGRAMS=1), never by CI.
  if (qEnvironmentVariableIntValue("ZT_RUN_REFERENCE_PROGRAMS") != 1) GTEST_SKIP() << "ZT_RUN_REFERENCE_PROGRAMS is not 1";
  const QString nwchem = QStandardPaths::findExecutable(QStringLiteral("nwchem"));
  if (nwchem.isEmpty()) GTEST_SKIP() << "nwchem not installed";
  int ran = 0;
  for (const TExportCase& c : Cases()) {
    if (!c.runNWChem || !HaveFixture(c.file)) continue;
    SCOPED_TRACE(c.file);
    QuietMessages quiet;
    DocHarness h;
    TMoUnit* u = LoadCase(h, c);
    ASSERT_NE(u, nullptr);
    if (PotentialsMissing(c, *u)) continue;  // (GAMESS potentials not attached yet)
    TCalculationData data;
    FillCalculationData(*u, data);
    const std::string input = WithMethod(Export(TStructureExport::NWChem, *u), c.method, data.Multiplicity());
    const std::string out = RunProgram(nwchem, {QStringLiteral("run.nw")}, "run.nw", input, "nwchem_" + SafeName(c.file));
    const double e = LastNumberAfter(out, c.method == TMethod::HF ? "Total SCF energy =" : "Total DFT energy =");
    ASSERT_FALSE(std::isnan(e)) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    // Integration grids of DFT differ between programs.
    EXPECT_NEAR(e, c.energy, c.method == TMethod::HF ? 1e-6 : 5e-5);
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "fixtures absent";
}

// The Gaussian export's basis, read by Psi4 as a Gaussian basis over the exported geometry, gives
// the source's energy for the all-electron cases.
TEST(StructureExportsPrograms, GaussianBasisRunsInPsi4) {
  if (qEnvironmentVariableIntValue("ZT_RUN_REFERENCE_PROGRAMS") != 1) GTEST_SKIP() << "ZT_RUN_REFERENCE_PROGRAMS is not 1";
  const QString psi4 = QStandardPaths::findExecutable(QStringLiteral("psi4"));
  if (psi4.isEmpty()) GTEST_SKIP() << "psi4 not installed";
  int ran = 0;
  for (const TExportCase& c : Cases()) {
    if (c.potentials || !c.runNWChem || !HaveFixture(c.file)) continue;
    SCOPED_TRACE(c.file);
    QuietMessages quiet;
    DocHarness h;
    TMoUnit* u = LoadCase(h, c);
    ASSERT_NE(u, nullptr);
    const std::vector<std::string> g = Export(TStructureExport::Gaussian, *u);
    // Route, blank, title, blank, charge and multiplicity, the atoms up to a blank line, then the
    // basis up to the next blank line.
    size_t i = 5;
    std::string geometry;
    for (; i < g.size() && !Trim(g[i]).empty(); ++i) geometry += g[i] + "\n";
    std::string basis;
    for (++i; i < g.size() && !Trim(g[i]).empty(); ++i) basis += g[i] + "\n";
    ASSERT_FALSE(basis.empty());
    const bool cart = u->Basis()->ParentAtoms->GetListOfAOs()->IsCart();
    // Psi4 takes a Gaussian basis as a named block: "[name]", the harmonic kind, then "****"
    // before the first element.
    const std::string input =
        "memory 1 gb\nmolecule {\n" + g[4] + "\n" + geometry + "units angstrom\nno_com\nno_reorient\nsymmetry c1\n}\n" +
        "basis {\nassign gen\n[gen]\n" + (cart ? "cartesian\n" : "spherical\n") + "****\n" + basis + "}\n" +
        "set {\n  scf_type pk\n  reference " + (c.multiplicity > 1 ? "uks" : (c.method == TMethod::HF ? "rhf" : "rks")) +
        "\n  e_convergence 1e-9\n  d_convergence 1e-7\n  dft_radial_points 99\n  dft_spherical_points 590\n"
        "  maxiter 200\n}\n" +
        "e = energy('" + (c.method == TMethod::HF ? "scf" : "b3lyp") + "')\nprint_out('ZT-ENERGY %.10f\\n' % e)\n";
    const std::string out = RunProgram(psi4, {QStringLiteral("input.dat")}, "input.dat", input, "psi4_" + SafeName(c.file));
    const double e = LastNumberAfter(out, "ZT-ENERGY");
    ASSERT_FALSE(std::isnan(e)) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    EXPECT_NEAR(e, c.energy, c.method == TMethod::HF ? 1e-6 : 5e-5);
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "fixtures absent";
}
