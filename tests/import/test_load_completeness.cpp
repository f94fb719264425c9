// A load is checked against what the file says about itself: the damaged outputs that used to load
// as a different calculation (a doubled row of an orbital table, rows lost from a beta table, a
// job killed inside its eigenvectors, a Molden file that ends at an orbital's end) give a clear
// message; a listing that prints a window of orbitals on purpose keeps the file's numbers, and the
// analyses that need every occupied orbital refuse it, as they refuse a calculation without
// coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gaussian_test_util.h"
#include "import/loadcheck.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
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

struct TLoad {
  std::unique_ptr<TMoUnit> unit, beta;
  bool ok = false;
  std::vector<std::string> errors, warnings;
  ~TLoad() { TMoUnit::ClearAndFree(std::move(unit), std::move(beta)); }
};

std::unique_ptr<TLoad> Load(const std::string& path, int code) {
  auto r = std::make_unique<TLoad>();
  TMessageRecorder messages;
  r->unit = TMoUnit::CreateEmpty();
  r->ok = ReadFile(*r->unit, path, nullptr, code);
  r->beta = r->unit->ReleaseOwnedTwin();
  for (size_t i = 0; i < messages.texts.size(); ++i)
    (messages.kinds[i] == TMessageKind::Warning ? r->warnings : r->errors).push_back(messages.texts[i]);
  return r;
}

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
