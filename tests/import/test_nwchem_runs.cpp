// NWChem jobs that hold several runs: one input with several tasks (each prints its own electron
// counts, charge and energy, the SCF and DFT modules in their own words) and an optimisation
// whose SCF prints the vectors at every geometry.  The outputs are NWChem's own
// (tools/run_nwchem_refs.sh); the numbers checked are the ones they print.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "import/nwchem.h"
#include "import_test_util.h"
#include "load_test_util.h"
#include "test_dirac_util.h"
#include "orbitals/calculation.h"

namespace {

using namespace zt;

std::string Data(const std::string& name) { return std::string(ZT_TEST_DATA_DIR) + "/import/nwchem/" + name; }

std::string Text(const std::string& path) { return zt_test::ReadFileText(path); }

using zt_test::FirstLines;

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The nuclear repulsion of the loaded atoms, hartree (the charges as loaded: no potentials here).
double NuclearRepulsion(const TMoUnit& unit) {
  const TAtoms& atoms = *const_cast<TMoUnit&>(unit).LstOfAtoms();
  double e = 0;
  for (int i = 0; i < atoms.Count(); ++i)
    for (int j = 0; j < i; ++j) {
      const TAtom& a = *atoms.Get(i);
      const TAtom& b = *atoms.Get(j);
      e += a.Charge * b.Charge / std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
    }
  return e;
}

int NuclearCharge(const TMoUnit& unit) {
  const TAtoms& atoms = *const_cast<TMoUnit&>(unit).LstOfAtoms();
  int z = 0;
  for (int i = 0; i < atoms.Count(); ++i) z += atoms.Get(i)->Charge;
  return z;
}

// The loaded atoms are in this program's bohr, 7e-8 of themselves from NWChem's (whose factor the
// geometry title names): their repulsion is within 1e-6 of the printed one, while the
// geometries of the optimisation below differ by 8e-5 and more.
constexpr double kRepulsionTolerance = 2e-6;

struct TRunCase {
  const char* name;
  int cutAfter;  // 0: the whole output; else the job killed after this line
  // what the output prints for the run read
  int alpha, beta;
  bool uhf;
  int charge;
  double energy, repulsion;
  const char* note;  // the runs note, once
};

// One job, two tasks: the load reads the last finished one whole (the counts, charge and energy
// of its own module) and says once that the file holds two.  Killed in the second task, the job
// is read as its first one.
TEST(NWChemJobRuns, AJobOfSeveralTasksIsReadAsItsLastFinishedTask) {
  const TRunCase cases[] = {
      // water RKS (Alpha/Beta electrons : 5), then the cation UHF (alpha 5, beta  electrons = 4)
      {"h2o_neutral_cation.out", 0, 5, 4, true, 1, -75.610498226730, 9.189534424216,
       "The file holds 2 runs: the last one (lines 693 to 1305) was read."},
      // ammonia RHF (closed shells = 5), then the triplet UHF (alpha 6, beta 4)
      {"nh3_singlet_triplet.out", 0, 6, 4, true, 0, -54.979029759838, 11.906916836312,
       "The file holds 2 runs: the last one (lines 551 to 1049) was read."},
      // the cation UHF, then water RKS
      {"h2o_cation_neutral.out", 0, 5, 5, false, 0, -76.406808936619, 9.189534424216,
       "The file holds 2 runs: the last one (lines 854 to 1314) was read."},
      // killed in the cation's SCF after its energy (line 809) and before its vectors
      {"h2o_neutral_cation.out", 840, 5, 5, false, 0, -76.406808936619, 9.189534424216,
       "The file holds 2 runs: the last finished one (lines 1 to 692) was read; the run after it (from line 693) "
       "was cut."},
  };
  for (const TRunCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " cut after " + std::to_string(c.cutAfter));
    zt_test::TTempDir dir("zt_nwchem_runs");
    const std::string path =
        c.cutAfter == 0 ? Data(c.name) : dir.Write(c.name, FirstLines(Text(Data(c.name)), c.cutAfter));
    const auto r = zt_test::Load(path, TNWChemReader::GetFileType());
    EXPECT_TRUE(r->ok);
    EXPECT_TRUE(r->errors.empty()) << (r->errors.empty() ? "" : r->errors[0]);
    if (!r->ok) continue;
    EXPECT_EQ(r->unit->IsUHF, c.uhf);
    EXPECT_EQ(r->AlphaElectrons(), c.alpha);
    EXPECT_EQ(r->BetaElectrons(), c.beta);
    EXPECT_EQ(NuclearCharge(*r->unit) - c.alpha - c.beta, c.charge);
    EXPECT_EQ(r->unit->ListingFacts.StatedCharge, c.charge);
    EXPECT_DOUBLE_EQ(r->unit->MolEnergy, c.energy);
    EXPECT_NEAR(NuclearRepulsion(*r->unit), c.repulsion, kRepulsionTolerance);
    EXPECT_EQ(Occurrences(r->AllWarnings(), c.note), 1) << r->AllWarnings();
    EXPECT_EQ(Occurrences(r->AllWarnings(), "runs"), 1) << r->AllWarnings();
  }
}

// The DFT module states the multiplicity; the run read is the one whose multiplicity is taken.
TEST(NWChemJobRuns, TheMultiplicityIsTheRunRead) {
  const auto r = zt_test::Load(Data("h2o_cation_neutral.out"), TNWChemReader::GetFileType());
  ASSERT_TRUE(r->ok);
  EXPECT_EQ(r->unit->ListingFacts.StatedMultiplicity, 1);
  EXPECT_EQ(r->unit->ListingFacts.StatedElectrons, 10);
}

// An optimisation prints the geometry of a line-search step after that step's SCF, and the
// converged geometry after "Optimization converged": the atoms are the geometry the loaded
// vectors were computed at (the vectors of line 2590, whose SCF printed the nuclear repulsion
// 9.285977754444 in line 2442; the converged geometry of line 2867), without a word.  A job killed
// after a line-search SCF holds vectors of a geometry it never printed: the last geometry before
// them is taken, and the load says so with both repulsions.
TEST(NWChemJobRuns, AnOptimisationLoadsTheGeometryOfItsVectors) {
  {
    const auto r = zt_test::Load(Data("h2o_opt.out"), TNWChemReader::GetFileType());
    ASSERT_TRUE(r->ok);
    EXPECT_TRUE(r->errors.empty());
    EXPECT_NEAR(NuclearRepulsion(*r->unit), 9.285977754444, kRepulsionTolerance);
    EXPECT_DOUBLE_EQ(r->unit->MolEnergy, -76.009341330629);
    EXPECT_EQ(r->AlphaElectrons(), 5);
    EXPECT_EQ(r->BetaElectrons(), 5);
    EXPECT_EQ(r->AllWarnings().find("geometr"), std::string::npos) << r->AllWarnings();
    EXPECT_EQ(r->AllWarnings().find("runs"), std::string::npos) << r->AllWarnings();
  }
  {
    // killed in the SCF of step 1 (line 1143), after the step's geometry (line 1108)
    zt_test::TTempDir dir("zt_nwchem_runs");
    const auto r = zt_test::Load(dir.Write("h2o_opt.out", FirstLines(Text(Data("h2o_opt.out")), 1142)),
                                 TNWChemReader::GetFileType());
    ASSERT_TRUE(r->ok);
    EXPECT_NEAR(NuclearRepulsion(*r->unit), 9.189534424216, kRepulsionTolerance);
    EXPECT_DOUBLE_EQ(r->unit->MolEnergy, -76.009273707367);
    EXPECT_EQ(Occurrences(r->AllWarnings(),
                          "The file prints 2 different geometries, none of them the one the orbitals (line 983) were "
                          "computed at (nuclear repulsion 9.339669 in line 835): the last one before the orbitals (line "
                          "244, nuclear repulsion 9.189534) was taken."),
              1)
        << r->AllWarnings();
  }
}

}  // namespace
