// A load is checked against what the file says about itself: the damaged outputs that used to load
// as a different calculation (a doubled row of an orbital table, rows lost from a beta table, a
// job killed inside its eigenvectors, a Molden file that ends at an orbital's end) give a clear
// message; a listing that prints a window of orbitals on purpose keeps the file's numbers, and the
// analyses that need every occupied orbital refuse it, as they refuse a calculation without
// coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gaussian_test_util.h"
#include "import/loadcheck.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "load_test_util.h"
#include "mutation_util.h"
#include "orbitals/amplitudes.h"
#include "orbitals/calculation.h"
#include "orbitals/completeness.h"
#include "orbitals/ntos.h"
#include "orbitals/populations.h"
#include "orbitals/spectra.h"

namespace {

using namespace zt;
using zt_test::TTempDir;
using zt_test_gaussian::TMessageRecorder;

std::string Fixture(const std::string& name) { return std::string(ZT_FIXTURES_DIR) + "/" + name; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    e = e == std::string::npos ? text.size() : e + 1;
    lines.push_back(text.substr(b, e - b));
    b = e;
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l;
  return s;
}

// The 0-based index of the n-th line (1-based n) holding `marker`; -1 when there is none.
int LineWith(const std::vector<std::string>& lines, const std::string& marker, int n = 1) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(marker) != std::string::npos && --n == 0) return static_cast<int>(i);
  return -1;
}

using zt_test::Load;
using zt_test::TLoad;

// Each example of damage the readers used to load as another calculation.  The damage is made
// from the fixture the way a killed job or a broken copy makes it.
TEST(LoadCompleteness, DamagedListingsAreRefusedWithTheLineAndTheNumbers) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* what;
    const char* file;
    int code;
    std::function<std::string(std::vector<std::string>)> damage;
    std::vector<const char*> said;  // every text the error must hold
  };
  const std::vector<TCase> cases = {
      {"a doubled row inside the MO table", "gaussian/dvb_sp.out", 2,
       [](std::vector<std::string> l) {
         const int at = LineWith(l, "Molecular Orbital Coefficients") + 20;
         l.insert(l.begin() + at, l[static_cast<size_t>(at)]);
         return Join(l);
       },
       {"Cannot read file", "orbital table is damaged after 5 of 60 orbitals"}},
      {"the orbital numbers of a group of virtual orbitals damaged", "gaussian/dvb_sp.out", 2,
       [](std::vector<std::string> l) {
         // after the title, groups of five orbitals: their numbers, labels, eigenvalues and 60
         // rows; the ninth group holds orbitals 41 to 45, all of them empty
         std::string& numbers = l[static_cast<size_t>(LineWith(l, "Molecular Orbital Coefficients") + 1 + 8 * 63)];
         numbers[numbers.find_first_not_of(' ')] = 'Z';
         return Join(l);
       },
       {"Cannot read file", "the orbital numbers of this line cannot be read", "damaged after 40 of 60 orbitals"}},
      {"the alpha table's title lost", "gaussian/dvb_un_sp.log", 2,
       [](std::vector<std::string> l) {
         // the beta table alone used to load as a restricted set
         l.erase(l.begin() + LineWith(l, "Alpha Molecular Orbital Coefficients"));
         return Join(l);
       },
       {"Cannot read file", "a beta orbital table without the alpha table before it"}},
      {"rows deleted inside the beta table", "gaussian/dvb_un_sp.log", 2,
       [](std::vector<std::string> l) {
         const int at = LineWith(l, "Beta Molecular Orbital Coefficients") + 300;
         l.erase(l.begin() + at, l.begin() + at + 3);
         return Join(l);
       },
       {"Cannot read file", "Error in line"}},
      {"a job killed inside EIGENVECTORS", "gamess/firefly_dvb_td.out", 1,
       [](std::vector<std::string> l) {
         l.resize(static_cast<size_t>(LineWith(l, "EIGENVECTORS") + 200));
         return Join(l);
       },
       {"Cannot read file", "The file ends early, in line", "inside the orbital listing"}},
      {"a Gaussian job killed inside its coefficients", "gaussian/dvb_sp.out", 2,
       [](std::vector<std::string> l) {
         l.resize(static_cast<size_t>(LineWith(l, "Molecular Orbital Coefficients") + 400));
         return Join(l);
       },
       {"Cannot read file", "the file ends early, inside the orbital listing"}},
      {"occupied orbitals deleted from the NWChem analysis", "nwchem/dvb_sp_ks.out", 9,
       [](std::vector<std::string> l) {
         const int from = LineWith(l, "Vector   10  Occ=");
         const int to = LineWith(l, "Vector   15  Occ=");
         l.erase(l.begin() + from, l.begin() + to);
         return Join(l);
       },
       {"Cannot read file"}},
      {"the heading of an unrestricted run's alpha set moved away", "gamess/dvb_un_sp.out", 1,
       [](std::vector<std::string> l) {
         const int at = LineWith(l, "----- ALPHA SET -----");
         const std::string heading = l[static_cast<size_t>(at)];
         l.erase(l.begin() + at);
         l.insert(l.begin() + LineWith(l, "----- BETA SET -----") + 40, heading);
         return Join(l);
       },
       {"Cannot read file", "states SCFTYP=UHF", "has no alpha and beta sets"}},
      {"rows of a later block spliced in where a block's numbers begin", "gamess/C_bigbasis.out", 1,
       [](std::vector<std::string> l) {
         // the first block: its rows of 139 functions start 6 lines after the title; a blank
         // line, then the numbers of the second block
         const int rows = LineWith(l, "EIGENVECTORS") + 6;
         const std::vector<std::string> spliced(l.begin() + rows + 100, l.begin() + rows + 110);
         l.insert(l.begin() + rows + 140, spliced.begin(), spliced.end());
         return Join(l);
       },
       {"Cannot read file", "holds a row of coefficients where the next block of orbitals should begin"}},
  };
  TTempDir dir("zt_completeness");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = zt_mutation::ReadBytes(Fixture(c.file));
    ASSERT_FALSE(text.empty());
    const std::string path = dir.Write(std::string("damaged_") + std::to_string(&c - cases.data()) + ".out",
                                       c.damage(Lines(text)));
    const auto load = Load(path, c.code);
    EXPECT_FALSE(load->ok);
    ASSERT_EQ(load->errors.size(), 1u);
    for (const char* said : c.said) EXPECT_NE(load->errors[0].find(said), std::string::npos) << load->errors[0];
    // The undamaged file loads, so the check itself refuses nothing whole.
    const auto whole = Load(Fixture(c.file), c.code);
    EXPECT_TRUE(whole->ok) << (whole->errors.empty() ? "" : whole->errors[0]);
  }
}

// A Molden file states no counts: one that ends at an orbital's end loads, and says once that it
// lists fewer orbitals than the basis has functions.
TEST(LoadCompleteness, AMoldenFileCutBetweenOrbitalsIsLoadedWithOneWarning) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  std::vector<std::string> l = Lines(zt_mutation::ReadBytes(Fixture("molden/molpro/nh3_molpro2012.molden")));
  l.resize(static_cast<size_t>(LineWith(l, "Sym=", 14)));
  TTempDir dir("zt_completeness");
  const auto load = Load(dir.Write("cut.molden", Join(l)), 12);
  ASSERT_TRUE(load->ok);
  EXPECT_EQ(load->unit->MoList()->Count(), 13);
  ASSERT_EQ(load->warnings.size(), 1u);
  EXPECT_NE(load->warnings[0].find("The file lists 13 orbitals for 50 basis functions"), std::string::npos)
      << load->warnings[0];
  const auto whole = Load(Fixture("molden/molpro/nh3_molpro2012.molden"), 12);
  ASSERT_TRUE(whole->ok);
  EXPECT_TRUE(whole->warnings.empty()) << whole->warnings[0];
}

// Orbitals left without coefficients where the file prints them: the check sees them whichever
// reader lost them.  Q-Chem's print_orbitals lists coefficients for the occupied orbitals and five
// more of each spin (40 alpha and 39 beta of 60 in dvb_sp_un.out: 35 alpha and 34 beta electrons).
TEST(LoadCompleteness, OrbitalsLeftWithoutCoefficients) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  struct TCase {
    const char* what;
    bool beta;
    int from, to;  // the orbitals (1-based, inclusive) that lose their coefficients
    std::string said;
  };
  const std::vector<TCase> cases = {
      {"an alpha group from the highest occupied orbital on", false, 35, 40,
       "orbital 35 of the alpha set has no coefficients, though it is occupied (34 of 60 orbitals have them)."},
      {"a beta group from an occupied orbital on", true, 31, 40,
       "orbital 31 of the beta set has no coefficients, though it is occupied (30 of 60 orbitals have them)."},
      {"an alpha group inside the listing", false, 7, 12,
       "orbital 7 of the alpha set has no coefficients, but orbital 13 after it has."},
      {"the whole beta set", true, 1, 40,
       "orbital 1 of the beta set has no coefficients, though it is occupied (0 of 60 orbitals have them)."},
  };
  const std::string file = Fixture("qchem/dvb_sp_un.out");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto load = Load(file, 7);
    ASSERT_TRUE(load->ok);
    TMoUnit& u = *load->unit;
    ASSERT_EQ(FindIncompleteLoad(u), "");
    TCustomOrbitals& orbs = *(c.beta ? u.MoList()->FBetaOrbitals : u.MoList()->FAlphaOrbitals);
    for (int i = c.from; i <= c.to; ++i) orbs.Get(i - 1)->OccList.clear();
    const std::string problem = FindIncompleteLoad(u);
    EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
    EXPECT_EQ(problem.rfind("The orbital listing ended in line ", 0), 0u) << problem;
  }
}

// Molden files state no counts.  What the listing itself shows is refused naming the line (alpha
// orbitals lost before the beta ones); what it cannot tell is said once with both numbers: a
// CFOUR listing of cartesian orbitals one short (14 is also the count of the spherical set), and
// an ORCA unrestricted file cut right after its alpha set, which reads as a restricted set whose
// occupations hold 3 of Li2+'s 5 electrons.  (CFOUR's restricted listings look the same as an
// alpha set, so its cut files are told by the populations of its main output: test_cfour.cpp.)
TEST(LoadCompleteness, MoldenListingsShortOfOrbitals) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  // The lines of the orbital `k` (0-based) of a Molden file: from its "Sym=" line to the next
  // orbital's, or to the blank line or end after the last.
  const auto orbitalLines = [](const std::vector<std::string>& l, int k) {
    std::vector<int> starts;
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i].find("Sym=") != std::string::npos) starts.push_back(static_cast<int>(i));
    const int b = starts[static_cast<size_t>(k)];
    int e = k + 1 < static_cast<int>(starts.size()) ? starts[static_cast<size_t>(k) + 1] : static_cast<int>(l.size());
    return std::pair<int, int>(b, e);
  };
  const auto deleteOrbital = [&](int k) {
    return [=](std::vector<std::string> l) {
      const auto [b, e] = orbitalLines(l, k);
      l.erase(l.begin() + b, l.begin() + e);
      return Join(l);
    };
  };
  struct TCase {
    const char* what;
    const char* file;
    int code;
    std::function<std::string(std::vector<std::string>)> damage;
    bool loads;
    std::string said;  // the start of the one message
  };
  const std::vector<TCase> cases = {
      {"a cartesian CFOUR listing without its last orbital", "molden/cfour/h2o_ccpvdz_cfour.molden", 8,
       deleteOrbital(14), true, "The file lists 14 orbitals for 15 basis functions: the listing may have been cut"},
      {"a cartesian CFOUR listing without an occupied orbital", "molden/cfour/h2o_ccpvdz_cfour.molden", 8,
       deleteOrbital(2), true, "The file lists 14 orbitals for 15 basis functions: the listing may have been cut"},
      {"an alpha orbital lost before the beta ones", "molden/cfour/h_donly_cart_cfour.molden", 8, deleteOrbital(0),
       false,
       "Error in line 62 or next\rLine 62: the [MO] section lists 6 beta orbitals, but only 5 alpha orbitals before "
       "them."},
      {"an ORCA unrestricted file cut after its alpha set", "molden/orca/li2.molden.input", 13,
       [&](std::vector<std::string> l) {
         l.resize(static_cast<size_t>(orbitalLines(l, 110).first));
         return Join(l);
       },
       true,
       "The file lists 110 orbitals of one spin, whose occupations hold 3 electrons, the nuclear charges of the "
       "atoms 6: the orbitals of the other spin may have been cut (the listing ended in line 12651)."},
  };
  TTempDir dir("zt_completeness");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("damaged.molden", c.damage(Lines(zt_mutation::ReadBytes(Fixture(c.file)))));
    const auto load = Load(path, c.code);
    EXPECT_EQ(load->ok, c.loads);
    const std::vector<std::string>& said = c.loads ? load->warnings : load->errors;
    ASSERT_EQ(load->errors.size() + load->warnings.size(), 1u);
    ASSERT_EQ(said.size(), 1u);
    const std::string text = c.loads ? said[0] : said[0].substr(said[0].find('\r') + 1);
    EXPECT_EQ(text.rfind(c.said, 0), 0u) << text;
  }
}

// Files copied or edited by hand often lose the line end of their last line: every Molden file
// loads without it as it does with it (the same calculation, the same messages).
TEST(LoadCompleteness, MoldenFilesWithoutTheirLastLineEnd) {
  std::vector<std::pair<std::string, int>> files = {
      {zt_test::ImportDataPath("molden/nwchem_water_cart.molden"), 12},
      {zt_test::ImportDataPath("molden/nwchem_water_cation.molden"), 13},
      {zt_test::ImportDataPath("orca/dvb_sto3g_orca.molden"), 13},
  };
  for (const char* psi4 : {"hf_ccpvqz_cart", "hf_ccpvqz_pure", "nh3_ccpvtz_cart", "nh3_ccpvtz_pure",
                           "water_ccpvdz_cart", "water_ccpvdz_pure"})
    files.emplace_back(zt_test::ImportDataPath(std::string("psi4/") + psi4 + ".molden"), 13);
  if (zt_test::FixturesPresent()) {
    const std::pair<const char*, int> fixtures[] = {
        {"molden/cfour/h2o_ccpvdz_cfour.molden", 8},      {"molden/cfour/h_donly_cart_cfour.molden", 8},
        {"molden/cfour/h_donly_sph_cfour.molden", 8},     {"molden/cfour/h_fonly_cart_cfour.molden", 8},
        {"molden/cfour/h_fonly_sph_cfour.molden", 8},     {"molden/cfour/h_gonly_sph_cfour.molden", 8},
        {"molden/molpro/nh3_molpro2012.molden", 12},      {"molden/orca/h2o.molden.input", 13},
        {"molden/orca/li2.molden.input", 13},             {"molden/orca/nh3_orca.molden", 13},
        {"molden/orca/orca_zn_cc_pvqz_pure.molden", 13},  {"molden/turbomole/neon_turbomole_def2-qzvp.molden", 14},
        {"molden/turbomole/nh3_turbomole.molden", 14},
    };
    for (const auto& [file, code] : fixtures) files.emplace_back(Fixture(file), code);
  }
  TTempDir dir("zt_completeness");
  for (const auto& [file, code] : files) {
    SCOPED_TRACE(file);
    std::string text = zt_mutation::ReadBytes(file);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n');
    const std::string path = dir.Write("m.molden", text);
    zt_mutation::ResetLoadRandomness();
    const auto whole = Load(path, code);
    ASSERT_TRUE(whole->ok) << (whole->errors.empty() ? "" : whole->errors[0]);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    dir.Write("m.molden", text);
    zt_mutation::ResetLoadRandomness();
    const auto cut = Load(path, code);
    ASSERT_TRUE(cut->ok) << (cut->errors.empty() ? "" : cut->errors[0]);
    EXPECT_EQ(cut->warnings, whole->warnings);
    EXPECT_TRUE(zt_mutation::CalculationBytes(*cut->unit) == zt_mutation::CalculationBytes(*whole->unit));
  }
}

// gaussian/dvb_eomccsd.log prints MOs 31-40 only (the default population print).
TEST(LoadCompleteness, AWindowOfOrbitalsKeepsTheFilesNumbers) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  const auto load = Load(Fixture("gaussian/dvb_eomccsd.log"), 2);
  ASSERT_TRUE(load->ok) << (load->errors.empty() ? "" : load->errors[0]);
  TMoUnit& u = *load->unit;
  const TCustomOrbitals& orbs = *u.MoList()->ActiveOrbitals();
  ASSERT_EQ(orbs.Count(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(orbs.Get(i)->OrbitalID, 31 + i);
  EXPECT_TRUE(HasMissingOrbitals(&orbs));
  ASSERT_NE(u.HOMO(), nullptr);
  EXPECT_EQ(u.HOMO()->OrbitalID, 35);
  ASSERT_NE(u.LUMO(), nullptr);
  EXPECT_EQ(u.LUMO()->OrbitalID, 36);
  EXPECT_EQ(u.MoList()->TotalNumberOfElectrons, 70);
  EXPECT_TRUE(FindIncompleteLoad(u).empty());

  // The EOM amplitudes name the file's orbitals, and the NTOs are built from them: the hole of
  // a state led by 35 -> 36 is mostly MO 35.
  const TCalculatedSpectrs& spectra = *u.WorkExS()->CalculatedSpectrs;
  bool checked = false;
  for (int s = 0; s < spectra.Count() && !checked; ++s) {
    TCalculatedSpectr& sp = *spectra.Get(s);
    for (int k = 0; k < sp.CountPeaks() && !checked; ++k) {
      TExcitedState* st = sp.ExcitedStates()->Get(k);
      const TExAmplitudesVector* v = st->WaveFunction->ExAmplitudesVectors->GetAlphaAlpha();
      if (!v || v->Count() == 0 || v->CommonExLevel != 1) continue;
      int lead = 0;
      for (int a = 1; a < v->Count(); ++a)
        if (std::fabs(v->Get(a)->Coef) > std::fabs(v->Get(lead)->Coef)) lead = a;
      if (v->Get(lead)->FromOrbs->Get(0)->MoNum != 35 || v->Get(lead)->ToOrbs->Get(0)->MoNum != 36) continue;
      EXPECT_NE(u.MOsSet()->GetOrbByOriginalNum(35, kSpinRestricted), nullptr);
      TNTOs* ntos = st->WaveFunction->CalcNTOs(*u.MOsSet(), sp.AmplitudeNorm);
      ASSERT_NE(ntos, nullptr);
      ASSERT_GT(ntos->NTOPairs->Count(), 0);
      const TRealArray& hole = ntos->NTOPairs->Get(0)->FromOrb->OccList;
      int best = 0;
      double bestDot = -1;
      for (int i = 0; i < orbs.Count(); ++i) {
        if (!orbs.Get(i)->IsOccupied()) continue;
        double dot = 0;
        for (size_t p = 0; p < hole.size(); ++p) dot += hole[p] * orbs.Get(i)->OccList[p];
        if (std::fabs(dot) > bestDot) bestDot = std::fabs(dot), best = orbs.Get(i)->OrbitalID;
      }
      EXPECT_EQ(best, 35);
      checked = true;
    }
  }
  EXPECT_TRUE(checked) << "no state led by 35 -> 36";

  // Populations need every occupied orbital.
  EXPECT_EQ(OrbitalAnalysisProblem(u), "only 10 of 60 orbitals were printed");
  EXPECT_THROW(RequireOrbitalAnalysisData(u, "populations"), EOrbitalDataMissing);
}

// Q-Chem's dvb_td.out prints orbital energies only: no coefficients to analyse.
TEST(LoadCompleteness, AnalysesRefuseACalculationWithoutCoefficients) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "no fixtures";
  const auto load = Load(Fixture("qchem/dvb_td.out"), 7);
  ASSERT_TRUE(load->ok) << (load->errors.empty() ? "" : load->errors[0]);
  EXPECT_EQ(OrbitalAnalysisProblem(*load->unit), "this calculation has no MO coefficients");
  try {
    RequireOrbitalAnalysisData(*load->unit, "populations");
    ADD_FAILURE() << "populations not refused";
  } catch (const EOrbitalDataMissing& e) {
    EXPECT_STREQ(e.what(), "Cannot compute populations: this calculation has no MO coefficients.");
  }
  // A whole calculation gives its analyses.
  const auto whole = Load(Fixture("gaussian/dvb_sp.out"), 2);
  ASSERT_TRUE(whole->ok);
  EXPECT_EQ(OrbitalAnalysisProblem(*whole->unit), "");
}

}  // namespace
