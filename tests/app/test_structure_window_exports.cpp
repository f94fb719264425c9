// The headless side of the structure window and the calculation summary: the summary's values
// and symmetry table, the export texts (checked against the printers, the output's own basis
// listing and, for the NWChem input, an NWChem run), the Gaussian loader's potentials, and the
// spin natural orbitals.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>

#include "app/analysis/structureexports.h"
#include "basis/basis.h"
#include "basis/basisexport.h"
#include "basis/generalbasis.h"
#include "chem/ecp.h"
#include "core/textutil.h"
#include "import/writers.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "structure_window_test_util.h"

using namespace zt;
using namespace zt_test;

// Each expected line is two blanks, the label, 24 blanks, the occupied count, 14 blanks and the
// virtual count, so the occupied count lands at column 2 + label length + 24. For "BU" that is 2 +
// 2 + 24 = 28, and for the empty label it is 26.
TEST(StructureExportsText, SymmetryLinesCutAndAlign) {
  struct Case {
    std::string label;
    int occ, virt;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"BU", 15, 10, "  BU" + std::string(24, ' ') + "15" + std::string(14, ' ') + "10"},
      {"A1G", 2, 0, "  A1G" + std::string(24, ' ') + "2" + std::string(14, ' ') + "0"},
      // Nine characters and more: cut to 9, then the 35-column cut takes 2 of the 24 blanks.
      {"ABCDEFGHIJKL", 1, 2, "  ABCDEFGHI" + std::string(24, ' ') + "1" + std::string(14, ' ') + "2"},
      {"", 0, 7, std::string(26, ' ') + "0" + std::string(14, ' ') + "7"},
  };
  for (const Case& c : cases) {
    const std::string line = SymmetryLine(c.label, c.occ, c.virt);
    // The label is streamed into the failure message so that a mismatch names its case.
    EXPECT_EQ(line, c.expected) << c.label;
  }
  // The count of a two-letter label stands at column 28, of a three-letter one at 29.
  EXPECT_EQ(SymmetryLine("AG", 15, 10).find("15"), 28u);
  EXPECT_EQ(SymmetryLine("A1G", 4, 1).find('4'), 29u);
  // A twelve-letter label counts as nine, so its count sits at 2 + 9 + 24 = 35.
  EXPECT_EQ(SymmetryLine("ABCDEFGHIJKL", 4, 1).find('4'), 35u);
  // The header is compared as fixed text, trailing blanks included.
  EXPECT_EQ(std::string(kSymmetryHeader), "Symmetry         Occupied     Virtual  ");
}

// Every expected text has nine decimal places, after the value has been rounded to 15 significant
// digits. For example, 123456789.123456789 becomes 123456789.123457 and is then padded to
// "123456789.123457000", while 0.1234567894999 rounds down at the ninth place to "0.123456789".
TEST(StructureExportsText, EnergyFixedWithFifteenDigits) {
  const std::vector<std::pair<double, std::string>> cases = {
      {-382.0506353330, "-382.050635333"},
      {-74.9643287920, "-74.964328792"},
      {0.0, "0.000000000"},
      {-1.5, "-1.500000000"},
      {0.1234567894999, "0.123456789"},
      // Past 15 significant digits the places are zeros.
      {123456789.123456789, "123456789.123457000"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(SummaryEnergyText(v), text) << v;
  // Every line, the empty one included, is followed by a single LF, and an empty list joins to an
  // empty string.
  EXPECT_EQ(JoinExportLines({"a", "", "b"}), "a\n\nb\n");
  EXPECT_EQ(JoinExportLines({}), "");
}

TEST(StructureExportsFixture, SummaryOfDvb) {
  if (!HaveFixture("gamess/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  QuietMessages quiet;
  DocHarness h;
  TMoUnit* u = h.Load("gamess/dvb_sp.out", 1);
  ASSERT_NE(u, nullptr);
  // The summary is built from the unit alone.
  const TCalculationSummary s = BuildCalculationSummary(*u);
  EXPECT_EQ(s.FileName, "dvb_sp.out");
  EXPECT_EQ(s.NumberOfMOs, 60);
  EXPECT_EQ(s.OccupiedAlpha, 35);
  EXPECT_EQ(s.OccupiedBeta, 35);
  EXPECT_EQ(s.BasisFunctions, 60);
  // HOMO and LUMO follow the 35 occupied orbitals: the HOMO is orbital 35 and the LUMO is the next
  // one, 36.
  EXPECT_EQ(s.HOMONumber, 35);
  EXPECT_EQ(s.LUMONumber, 36);
  EXPECT_EQ(s.Atoms, 20);
  EXPECT_EQ(s.Energy, "-382.050635333");
  EXPECT_FALSE(s.LargestCoefficient.empty());
  // Labels as the reader stored them, in order of first appearance.
  const std::vector<std::string> expected = {kSymmetryHeader, SymmetryLine("bu", 15, 10), SymmetryLine("ag", 15, 10),
                                             SymmetryLine("au", 2, 3), SymmetryLine("bg", 3, 2)};
  // The occupied counts 15 + 15 + 2 + 3 add up to the 35 occupied orbitals, and the rows' totals
  // 25 + 25 + 5 + 5 add up to the 60 MOs.
  EXPECT_EQ(s.Symmetry, expected);
}

TEST(StructureExportsFixture, EveryExportIsThePrintersLinesJoinedWithLF) {
  if (!HaveFixture("gamess/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  QuietMessages quiet;
  DocHarness h;
  TMoUnit* u = h.Load("gamess/dvb_sp.out", 1);
  ASSERT_NE(u, nullptr);
  // The AO ordering code of this unit is passed to all three basis printers below, so the expected
  // texts use the same ordering as the export.
  const int code = u->GetAOsOrdering();
  ASSERT_EQ(code, 1);
  const TGaussianWriter gaussian;
  const TNWChemWiter nwchem;
  TCalculationData data;
  // The filled data takes its atoms, basis and potentials from the unit itself, which is compared
  // by identity, so the writers see the unit's own objects.
  FillCalculationData(*u, data);
  EXPECT_EQ(data.nAlphaEl, 35);
  EXPECT_EQ(data.nBetaEl, 35);
  EXPECT_EQ(data.Atoms, u->LstOfAtoms());
  EXPECT_EQ(data.Basis, u->Basis());
  EXPECT_EQ(data.ECP, nullptr);
  EXPECT_EQ(data.AOsOrdering, 1);
  EXPECT_EQ(data.Multiplicity(), 1);
  EXPECT_EQ(data.CalcName, "Zentoralis generated input");

  // Each writer is given its own freshly filled data, so each expected text starts from a fresh
  // fill and not from a structure another writer has already used.
  TCalculationData d1, d2;
  FillCalculationData(*u, d1);
  FillCalculationData(*u, d2);
  const std::vector<std::pair<TStructureExport, std::vector<std::string>>> cases = {
      {TStructureExport::Gaussian, gaussian.WriteInput(d1)},
      {TStructureExport::NWChem, nwchem.WriteInput(d2)},
      {TStructureExport::Gamess, PrintAsGamess(*u->Basis(), code)},
      {TStructureExport::Qchem, PrintAsQchem(*u->Basis(), code)},
      {TStructureExport::CFour, GenGeneralContractedBasis(*u->Basis(), code)->PrintAsCFOUR(false)},
  };
  for (const auto& [kind, lines] : cases) {
    // Only the two input-file formats take a writer; the three basis listings are built with a
    // null writer.
    const TWriter* w = kind == TStructureExport::Gaussian ? static_cast<const TWriter*>(&gaussian)
                       : kind == TStructureExport::NWChem ? static_cast<const TWriter*>(&nwchem)
                                                          : nullptr;
    const std::vector<std::string> built = BuildStructureExport(kind, *u, w);
    EXPECT_EQ(built, lines) << StructureExportCaption(kind);
    ASSERT_FALSE(lines.empty());
    std::string bytes;
    // The expected bytes are assembled independently of JoinExportLines, so the last line must end
    // with an LF too.
    for (const auto& l : lines) bytes += l + "\n";
    EXPECT_EQ(JoinExportLines(built), bytes);
    // No CR may appear anywhere in the output.
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
  }
  // The input files need their writer.
  EXPECT_THROW(BuildStructureExport(TStructureExport::Gaussian, *u, nullptr), Exception);
}

// The GAMESS export of STO-3G divinylbenzene carries the exponents and contraction coefficients
// that GAMESS printed in its basis listing.
TEST(StructureExportsFixture, GamessExportMatchesThePrintedBasis) {
  if (!HaveFixture("gamess/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  QuietMessages quiet;
  DocHarness h;
  TMoUnit* u = h.Load("gamess/dvb_sp.out", 1);
  ASSERT_NE(u, nullptr);
  // The GAMESS export needs no writer, so a null writer is passed.
  const std::vector<std::string> lines = BuildStructureExport(TStructureExport::Gamess, *u, nullptr);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), " $DATA");
  EXPECT_EQ(Trim(lines.back()), "$END");
  // Every primitive line of the export: "index exponent coefficient".
  std::vector<std::pair<double, double>> exported;
  // Only lines that parse as an integer followed by two numbers are collected; lines such as "
  // $DATA" fail the extraction and are skipped.
  for (const std::string& l : lines) {
    std::istringstream in(l);
    int index = 0;
    double e = 0, c = 0;
    if (in >> index >> e >> c) exported.emplace_back(e, c);
  }
  // Carbon's S shell and hydrogen's S shell, as printed by GAMESS.
  const std::vector<std::pair<double, double>> printed = {{71.6168373, 0.154328967295},
                                                          {13.0450963, 0.535328142282},
                                                          {3.5305122, 0.444634542185},
                                                          {3.4252509, 0.154328967295},
                                                          {0.6239137, 0.535328142282}};
  // Each printed pair must match some exported primitive to within 1e-6 in both the exponent and
  // the coefficient; the order of lines does not matter.
  for (const auto& [e, c] : printed) {
    bool found = false;
    for (const auto& [ee, cc] : exported)
      if (std::fabs(ee - e) < 1e-6 && std::fabs(cc - c) < 1e-6) found = true;
    EXPECT_TRUE(found) << e << " " << c;
  }
  // The export is also written to the output directory so it can be inspected by hand.
  std::ofstream(OutputDirPath() + "/structure_dvb_gamess_export.txt") << JoinExportLines(lines);
}

TEST(StructureExportsFixture, GaussianLoaderAttachesItsPotentials) {
  if (!HaveFixture("gaussian/Mo4OCl4-sp.log")) GTEST_SKIP() << "fixtures absent";
  QuietMessages quiet;
  DocHarness h;
  // This fixture is loaded with loader code 2, where the GAMESS fixtures above use code 1.
  TMoUnit* u = h.Load("gaussian/Mo4OCl4-sp.log", 2);
  ASSERT_NE(u, nullptr);
  ASSERT_NE(u->ECP(), nullptr);
  // The first potential read from the log must be element 42 with 28 core electrons.
  const TRLPseudoPetentials& pp = *u->ECP()->RLPseudoPetentials;
  ASSERT_GE(pp.Count(), 1);
  EXPECT_EQ(pp.Get(0)->ElementZ, 42);
  EXPECT_EQ(pp.Get(0)->NumberOfCoreElectrons, 28);
  const std::vector<std::string> lines = BuildStructureExport(TStructureExport::Gamess, *u, nullptr);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), " $DATA");
  // rfind at position 0 acts as a starts-with test, finding the first line that opens the $ECP
  // group.
  const auto ecpStart = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind(" $ECP", 0) == 0; });
  ASSERT_NE(ecpStart, lines.end());
  // One card per atom of the $DATA group.
  const std::vector<std::string> ecp = pp.PrintAsGamess(*u->LstOfAtoms());
  ASSERT_FALSE(ecp.empty());
  EXPECT_EQ(lines.back(), ecp.back());
  // Everything from $ECP to the end is exactly the printer's listing for the unit's atoms, so the
  // ECP group comes last, after the $DATA group.
  EXPECT_EQ(std::vector<std::string>(ecpStart, lines.end()), ecp);
  // The input files refer to them too.
  TCalculationData data;
  FillCalculationData(*u, data);
  // The input data shares the unit's potential object rather than holding a copy.
  EXPECT_EQ(data.ECP, u->ECP());
  std::ofstream(OutputDirPath() + "/structure_mo4ocl4_gamess_export.txt") << JoinExportLines(lines);
}

TEST(StructureExportsFixture, SpinNaturalOrbitalsOfAnUnrestrictedResult) {
  if (!HaveFixture("gamess/dvb_un_sp.out")) GTEST_SKIP() << "fixtures absent";
  QuietMessages quiet;
  DocHarness h;
  TMoUnit* alpha = h.Load("gamess/dvb_un_sp.out", 1);
  ASSERT_NE(alpha, nullptr);
  // The unrestricted output loads as two units, the alpha one returned by Load and the beta one
  // second in the list.
  ASSERT_EQ(h.List().Count(), 2);
  TMoUnit* beta = h.List().Get(1);
  ASSERT_TRUE(beta->IsBeta());
  ProgressRecorder progress;
  // From the beta row too: the alpha calculation gets the set.
  EXPECT_TRUE(CanGenerateSpinNaturalOrbitals(beta));
  TCustomOrbitalsSet* set = GenerateSpinNaturalOrbitals(beta);
  ASSERT_NE(set, nullptr);
  // The progress window is shown once, with its fixed caption and without a cancel button, and is
  // closed again once the work is done.
  EXPECT_EQ(progress.shown, std::vector<std::string>{kSpinNaturalOrbitalsProgress});
  EXPECT_EQ(progress.cancelButtons, std::vector<bool>{false});
  EXPECT_EQ(progress.open, 0);
  ASSERT_EQ(alpha->CustomOrbitalsSets()->Count(), 1);
  EXPECT_EQ(alpha->CustomOrbitalsSets()->Get(0), set);
  EXPECT_EQ(set->Name, kSpinNaturalOrbitalsName);
  EXPECT_NE(dynamic_cast<TNaturalOrbitalsSet*>(set), nullptr);
  // There is one natural orbital per MO of the 60-function basis.
  ASSERT_EQ(set->Count(), 60);
  double sum = 0;
  for (int i = 0; i < set->Count(); ++i) sum += set->GetOrb(i, 0)->OccupationNum;
  // n(alpha) - n(beta) = 35 - 34.
  EXPECT_NEAR(sum, 1.0, 1e-4);
  // A second use adds nothing and shows nothing.
  EXPECT_FALSE(CanGenerateSpinNaturalOrbitals(alpha));
  // Because the set already exists, the call returns null, adds no set and shows no progress
  // window.
  EXPECT_EQ(GenerateSpinNaturalOrbitals(alpha), nullptr);
  EXPECT_EQ(alpha->CustomOrbitalsSets()->Count(), 1);
  EXPECT_EQ(progress.shown.size(), 1u);
}

TEST(StructureExportsFixture, SpinNaturalOrbitalsNeedOpenShells) {
  if (!HaveFixture("gamess/dvb_sp.out")) GTEST_SKIP() << "fixtures absent";
  QuietMessages quiet;
  DocHarness h;
  TMoUnit* u = h.Load("gamess/dvb_sp.out", 1);
  ASSERT_NE(u, nullptr);
  ProgressRecorder progress;
  // With 35 alpha and 35 beta electrons there is no open shell, so nothing is offered or
  // generated.
  EXPECT_FALSE(CanGenerateSpinNaturalOrbitals(u));
  EXPECT_EQ(GenerateSpinNaturalOrbitals(u), nullptr);
  // A null unit also returns null.
  EXPECT_EQ(GenerateSpinNaturalOrbitals(nullptr), nullptr);
  EXPECT_TRUE(u->CustomOrbitalsSets()->IsEmpty());
  EXPECT_TRUE(progress.shown.empty());
}

// An open shell whose orbitals have no coefficients: the density cannot be made; the progress
// window closes and nothing is added.
TEST(StructureExportsText, SpinNaturalOrbitalsWithoutDensityAddNothing) {
  // The unit has three orbitals with energies −10, −9 and −8 and IDs 1 to 3, and is built directly
  // without any loader.
  auto u = TMoUnit::CreateEmpty();
  auto mos = std::make_unique<TMOs>();
  for (int k = 0; k < 3; ++k) {
    auto mo = std::make_unique<TMO>(0);
    mo->Energy = -10 + k;
    mo->SetOrbitalID(k + 1);
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  // Two occupied alpha orbitals against one beta orbital make the shell open, so the generator
  // goes past its open-shell check before failing on the density.
  u->MoList()->NumberOfAlphaOccOrbitals = 2;
  u->MoList()->NumberOfBetaOccOrbitals = 1;
  // The kind of active orbitals is set before BuildAfterKindSet is called.
  u->SetKindActiveOrb(0);
  u->BuildAfterKindSet();
  ProgressRecorder progress;
  TCustomOrbitalsSet* set = nullptr;
  // Either a null result or an exception is accepted, and the same checks below must hold after
  // either one.
  try {
    set = GenerateSpinNaturalOrbitals(u.get());
  } catch (const std::exception&) {
    // A failure may surface to the command's error box; the window must be closed anyway.
  }
  EXPECT_EQ(set, nullptr);
  EXPECT_EQ(progress.open, 0);
  EXPECT_TRUE(u->CustomOrbitalsSets()->IsEmpty());
}

// "Export to NWChem" of water, run through Debian's NWChem: the SCF energy is GAMESS's, so the
// geometry and the basis came through.
TEST(StructureExportsFixture, NWChemInputRunsToTheSameEnergy) {
  if (!HaveFixture("gamess/water_mp2.out")) GTEST_SKIP() << "fixtures absent";
  const QString nwchem = QStandardPaths::findExecutable(QStringLiteral("nwchem"));
  // The test only runs where an nwchem executable is found on the PATH.
  if (nwchem.isEmpty()) GTEST_SKIP() << "nwchem not installed";
  QuietMessages quiet;
  DocHarness h;
  TMoUnit* u = h.Load("gamess/water_mp2.out", 1);
  ASSERT_NE(u, nullptr);
  const TNWChemWiter writer;
  const std::string text = JoinExportLines(BuildStructureExport(TStructureExport::NWChem, *u, &writer));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    // Binary mode keeps the LF-only text byte for byte as it was joined.
    std::ofstream f(dir.filePath(QStringLiteral("water.nw")).toStdString(), std::ios::binary);
    f << text;
  }
  QProcess p;
  p.setWorkingDirectory(dir.path());
  p.start(nwchem, {QStringLiteral("water.nw")});
  // The run is given up to 300000 ms, five minutes, and the test fails if NWChem has not finished
  // by then.
  ASSERT_TRUE(p.waitForFinished(300000));
  const std::string out = p.readAllStandardOutput().toStdString();
  // The full NWChem log is kept in the output directory.
  std::ofstream(OutputDirPath() + "/structure_water_nwchem.log") << out;
  const size_t at = out.find("Total SCF energy =");
  ASSERT_NE(at, std::string::npos) << out.substr(0, 2000);
  // The energy is read as the first number after the label.
  std::istringstream in(out.substr(at + std::string("Total SCF energy =").size()));
  double e = 0;
  in >> e;
  // This is the same SCF energy the summary test prints for the water fixture, required to agree
  // within 1e-6.
  EXPECT_NEAR(e, -74.9643287920, 1e-6);
}

// A table of potentials that cannot be read is reported; the calculation comes without them.
TEST(StructureExportsFixture, UnreadablePotentialsAreReportedAndLeftOut) {
  if (!HaveFixture("gaussian/Mo4OCl4-sp.log")) GTEST_SKIP() << "fixtures absent";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::ifstream in(Fixture("gaussian/Mo4OCl4-sp.log"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This row of the potentials table is changed so that its last field no longer reads as a
  // number.
  const std::string row = "    1         42           14";
  const size_t at = text.find(row);
  ASSERT_NE(at, std::string::npos);
  // The replacement has the same length as the original, so every other offset in the file stays
  // where it was.
  text.replace(at, row.size(), "    1         42           1x");
  const std::string path = dir.filePath("broken_ecp.log").toStdString();
  std::ofstream(path, std::ios::binary) << text;

  QuietMessages quiet;
  // The Gaussian loader must be registered before ReadFile searches Loaders().
  RegisterGaussianLoader();
  auto unit = TMoUnit::CreateEmpty();
  // The read still succeeds despite the broken table.
  ASSERT_TRUE(ReadFile(Loaders(), *unit, path, nullptr, 2));
  EXPECT_EQ(unit->ECP(), nullptr);
  // The quiet message hook captured exactly one message, and it names the bad field.
  ASSERT_EQ(quiet.texts.size(), 1u);
  EXPECT_NE(quiet.texts[0].find("1x"), std::string::npos) << quiet.texts[0];
  // The orbitals were still read, so only the potentials were left out.
  EXPECT_FALSE(unit->MoList()->ActiveOrbitals() == nullptr);
  // The unit is handed to ClearAndFree, which takes ownership of it.
  TMoUnit::ClearAndFree(std::move(unit));
}
