// Atom charges of real outputs: every atom carries its element's nuclear charge less the core
// electrons that an effective core potential replaces, and the Mulliken charges computed from the
// loaded orbitals equal the ones the program printed.  The element numbers, the core counts and
// the printed charges come from tests/data/orbitals/charge_refs.txt (tools/gen_charge_refs.py:
// cclib's atomnos and coreelectrons, the first printed Mulliken table of each output).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basis/basisexport.h"
#include "chem/ecp.h"
#include "chem/elements.h"
#include "import/filetype.h"
#include "import/moUnitRead.h"
#include "import_test_util.h"
#include "test_molden_util.h"
#include "orbitals/calculation.h"
#include "orbitals/populations.h"

namespace zt {
namespace {

struct TChargeRef {
  std::vector<int> z, core;
  std::vector<std::string> mulliken;  // as printed
};

std::map<std::string, TChargeRef> ChargeRefs() {
  std::map<std::string, TChargeRef> r;
  for (const auto& [file, keys] : zt_test::ReadSectionedRefs(std::string(ZT_TEST_DATA_DIR) + "/orbitals/charge_refs.txt")) {
    TChargeRef& ref = r[file];
    for (const auto& [key, values] : keys)
      for (const std::string& v : values) {
        if (key == "z") ref.z.push_back(std::stoi(v));
        if (key == "core") ref.core.push_back(std::stoi(v));
        if (key == "mulliken") ref.mulliken.push_back(v);
      }
  }
  return r;
}

// Half a unit of the last printed digit.
double PrintedPrecision(const std::string& number) {
  const size_t dot = number.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(number.size() - dot - 1);
  return 0.5 * std::pow(10.0, -decimals);
}

struct TLoaded {
  std::unique_ptr<TMoUnit> unit, beta;
  ~TLoaded() {
    if (unit) TMoUnit::ClearAndFree(std::move(unit), std::move(beta));
  }
};

bool Load(const std::string& path, TLoaded& l) {
  l.unit = TMoUnit::CreateEmpty();
  if (!ReadFile(*l.unit, path, nullptr, GetFileType(path))) return false;
  l.beta = l.unit->ReleaseOwnedTwin();
  return true;
}

// Every file of the references.  The Mulliken charges computed from the loaded orbitals must
// equal the printed ones within what the printed coefficients allow: GAMESS prints them with six
// decimals (charges within 1e-5), Gaussian's and Q-Chem's listings with five (5e-5); NWChem's
// shell populations carry five decimals (charge within 5e-5).  Files without coefficients or
// without a basis listing (Q-Chem's MoOCl4 and water CIS, Gaussian's unrestricted dvb printed
// without its basis) only have their nuclear charges checked.
struct TChargeCase {
  const char* file;
  double tolerance;  // 0: nuclear charges only
};

const TChargeCase kCases[] = {
    {"gamess/dvb_sp.out", 1e-5},      {"gamess/dvb_un_sp.out", 1e-5},   {"gamess/water_mp2.out", 1e-5},
    {"gamess/MoOCl4-sp.out", 1e-5},   {"gamess/CdtetraM1B3LYP.log", 1e-5}, {"gaussian/dvb_sp.out", 5e-5},
    {"gaussian/dvb_un_sp.log", 0},    {"gaussian/Mo4OCl4-sp.log", 5e-5},   {"gaussian/C_bigbasis.out", 5e-5},
    {"qchem/dvb_sp.out", 5e-5},       {"qchem/dvb_sp_un.out", 5e-5},       {"qchem/C_bigbasis.out", 5e-5},
    {"qchem/MoOCl4_sp.out", 0},       {"qchem/water_cis.out", 0},          {"nwchem/dvb_sp_hf.out", 5e-5},
    {"nwchem/dvb_sp_ks.out", 5e-5},   {"nwchem/dvb_un_sp_ks.out", 5e-5},
};

TEST(ChargeFixtures, NuclearAndMullikenChargesAgreeWithTheOutputs) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  const auto refs = ChargeRefs();
  ASSERT_FALSE(refs.empty());
  for (const TChargeCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const auto it = refs.find(c.file);
    ASSERT_NE(it, refs.end());
    const TChargeRef& ref = it->second;
    TLoaded l;
    ASSERT_TRUE(Load(std::string(ZT_FIXTURES_DIR) + "/" + c.file, l));
    const TAtoms& atoms = *l.unit->LstOfAtoms();
    ASSERT_EQ(atoms.Count(), static_cast<int>(ref.z.size()));
    for (int a = 0; a < atoms.Count(); ++a) {
      const TAtom& atom = *atoms.Get(a);
      const size_t i = static_cast<size_t>(a);
      // The charge the valence electrons see; the element stays the element of the table and
      // of the 3D scene.
      EXPECT_EQ(atom.Charge, ref.z[i] - ref.core[i]) << "atom " << a + 1;
      EXPECT_EQ(ElementNumberOfAtom(atom.Charge, atom.Name), ref.z[i]) << "atom " << a + 1;
      EXPECT_EQ(GetAtomDataOfAtom(atom.Charge, atom.Name).Number, ref.z[i]) << "atom " << a + 1;
    }
    if (l.beta) {
      EXPECT_EQ(l.beta->LstOfAtoms()->Get(0)->Charge, atoms.Get(0)->Charge);
    }

    if (c.tolerance == 0) continue;
    ASSERT_FALSE(ref.mulliken.empty());
    auto report = MakeAtomPopulationReport(*l.unit);
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->Charges.size(), ref.mulliken.size());
    double dev = 0, sum = 0, printedSum = 0;
    for (size_t a = 0; a < ref.mulliken.size(); ++a) {
      const double printed = std::stod(ref.mulliken[a]);
      EXPECT_NEAR(report->Charges[a], printed, c.tolerance + PrintedPrecision(ref.mulliken[a])) << "atom " << a + 1;
      dev = std::max(dev, std::fabs(report->Charges[a] - printed));
      sum += report->Charges[a];
      printedSum += printed;
    }
    // The charges add up to the molecule's charge, as the printed ones do.
    EXPECT_NEAR(sum, std::nearbyint(printedSum), c.tolerance * static_cast<double>(ref.mulliken.size()));
    std::printf("%s: largest deviation from the printed Mulliken charges %.1e\n", c.file, dev);
  }
}

// The potentials the GAMESS reader attaches are those the Gaussian reader reads for the same
// LANL2DZ potentials of MoOCl4(2-) (and Q-Chem's), one per atom in atom order: the same element,
// core, blocks (angular momentum, local block) and terms.
TEST(ChargeFixtures, GamessAndQchemPotentialsEqualGaussiansOfTheSameMolecule) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  TLoaded g;
  ASSERT_TRUE(Load(std::string(ZT_FIXTURES_DIR) + "/gaussian/Mo4OCl4-sp.log", g));
  const TECP* ref = g.unit->ECP();
  ASSERT_NE(ref, nullptr);
  const TRLPseudoPetentials& want = *ref->RLPseudoPetentials;
  ASSERT_EQ(want.Count(), 6);
  for (const char* file : {"gamess/MoOCl4-sp.out", "qchem/MoOCl4_sp.out"}) {
    SCOPED_TRACE(file);
    TLoaded l;
    ASSERT_TRUE(Load(std::string(ZT_FIXTURES_DIR) + "/" + file, l));
    ASSERT_NE(l.unit->ECP(), nullptr);
    const TRLPseudoPetentials& got = *l.unit->ECP()->RLPseudoPetentials;
    ASSERT_EQ(got.Count(), want.Count());
    for (int p = 0; p < got.Count(); ++p) {
      SCOPED_TRACE(p);
      const TRLPseudoPetential& a = *got.Get(p);
      const TRLPseudoPetential& b = *want.Get(p);
      EXPECT_EQ(a.ElementZ, b.ElementZ);
      EXPECT_EQ(a.NumberOfCoreElectrons, b.NumberOfCoreElectrons);
      EXPECT_EQ(a.GetMaxL(), b.GetMaxL());
      ASSERT_EQ(a.RLItems->Count(), b.RLItems->Count());
      for (int k = 0; k < a.RLItems->Count(); ++k) {
        const TRLItem& x = *a.RLItems->Get(k);
        const TRLItem& y = *b.RLItems->Get(k);
        EXPECT_EQ(x.ShellType, y.ShellType);
        EXPECT_EQ(x.IsLocal, y.IsLocal);
        ASSERT_EQ(x.PseudoItems->Count(), y.PseudoItems->Count());
        for (int t = 0; t < x.PseudoItems->Count(); ++t) {
          const TPseudoItem& u = *x.PseudoItems->Get(t);
          const TPseudoItem& v = *y.PseudoItems->Get(t);
          EXPECT_EQ(u.RPowerAREP, v.RPowerAREP);
          // GAMESS prints five decimals, Q-Chem six: relative agreement to their last digits.
          EXPECT_NEAR(u.ExpAREP, v.ExpAREP, 1e-5 * std::max(1.0, std::fabs(v.ExpAREP)));
          EXPECT_NEAR(u.CoefAREP, v.CoefAREP, 1e-5 * std::max(1.0, std::fabs(v.CoefAREP)));
        }
      }
    }
    // The Gaussian and GAMESS texts of the exports carry the potentials; GAMESS's $DATA names the
    // elements by their own charge (the $ECP group takes the core off).
    EXPECT_FALSE(got.PrintAsGaussian().empty());
    if (!l.unit->Basis()->IsEmpty()) {
      const auto data = PrintAsGamess(*l.unit->Basis(), l.unit->GetAOsOrdering());
      ASSERT_GT(data.size(), 3u);
      EXPECT_NE(data[3].find("42.0"), std::string::npos) << data[3];
    }
  }
}

// A GAMESS potential that copies an atom the section has not given one: the load goes on without
// potentials after a warning that names the line, instead of inventing a core.
TEST(ChargeFixtures, GamessPotentialOfAnUnknownAtomIsReported) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  std::ifstream in(std::string(ZT_FIXTURES_DIR) + "/gamess/MoOCl4-sp.out");
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  const std::string same = "ON ATOM    4 ARE THE SAME AS ATOM   3";
  const size_t at = s.find(same);
  ASSERT_NE(at, std::string::npos);
  s.replace(at, same.size(), "ON ATOM    4 ARE THE SAME AS ATOM   5");
  const std::string path = testing::TempDir() + "MoOCl4-bad-ecp.out";
  std::ofstream(path) << s;
  zt_test_molden::TMessageLog messages;
  TLoaded l;
  ASSERT_TRUE(Load(path, l));
  EXPECT_EQ(l.unit->ECP(), nullptr);
  EXPECT_NE(messages.All().find("Effective core potentials"), std::string::npos) << messages.All();
  EXPECT_NE(messages.All().find("line"), std::string::npos) << messages.All();
  EXPECT_EQ(l.unit->LstOfAtoms()->Get(0)->Charge, 42);
  std::remove(path.c_str());
}

// Q-Chem's atoms used to carry no charge (-1): the NWChem basis export, which tells elements
// apart by charge, took every atom for the first one's element and wrote carbon's basis alone.
TEST(ChargeFixtures, QchemExportKeepsTheElementsApart) {
  if (!zt_test::FixturesPresent()) GTEST_SKIP() << "fixtures absent";
  TLoaded l;
  ASSERT_TRUE(Load(std::string(ZT_FIXTURES_DIR) + "/qchem/dvb_sp.out", l));
  ASSERT_FALSE(l.unit->Basis()->IsEmpty());
  const auto text = PrintAsNWChem(*l.unit->Basis(), l.unit->GetAOsOrdering());
  int carbon = 0, hydrogen = 0;
  for (const std::string& line : text) {
    carbon += line == "#BASIS SET for C";
    hydrogen += line == "#BASIS SET for H";
  }
  EXPECT_EQ(carbon, 1);
  EXPECT_EQ(hydrogen, 1);
}

// Applying the potentials is the loaders' one step; doing it twice, or to charges that are
// already the valence ones (Gaussian's checkpoint files and ORCA's Molden files write those),
// changes nothing.
TEST(ChargeFixtures, CoreElectronsComeOffOnce) {
  TAtoms atoms;
  for (auto [name, z] : {std::pair{"Mo", 42}, {"O", 8}, {"Cl", 17}, {"Cl", 7}}) {
    auto a = std::make_unique<TAtom>(0, 0, 0, name);
    a->Charge = z;
    atoms.Add(std::move(a));
  }
  TECP ecp;
  ecp.RLPseudoPetentials->Add(new TRLPseudoPetential(42, 28));
  ecp.RLPseudoPetentials->Add(new TRLPseudoPetential(17, 10));
  ApplyCoreElectronsToCharges(&ecp, atoms);
  EXPECT_EQ(atoms.Get(0)->Charge, 14);
  EXPECT_EQ(atoms.Get(1)->Charge, 8);
  EXPECT_EQ(atoms.Get(2)->Charge, 7);
  EXPECT_EQ(atoms.Get(3)->Charge, 7);  // already the valence charge
  ApplyCoreElectronsToCharges(&ecp, atoms);
  EXPECT_EQ(atoms.Get(0)->Charge, 14);
  EXPECT_EQ(atoms.Get(2)->Charge, 7);
  ApplyCoreElectronsToCharges(std::vector<int>{28, 0, 10, 10}, atoms);
  EXPECT_EQ(atoms.Get(0)->Charge, 14);
  EXPECT_EQ(atoms.Get(2)->Charge, 7);
  for (int a = 0; a < 4; ++a) EXPECT_EQ(ElementNumberOfAtom(atoms.Get(a)->Charge, atoms.Get(a)->Name), a == 0 ? 42 : a == 1 ? 8 : 17);
}

// The element of an atom: a valence charge names the element of the symbol only when the
// difference is a core that potentials replace; labels that only look like another element
// (GAMESS's "CARBON", "NITROGEN" cut to "CA", "NI") keep the element of their charge.
TEST(ChargeFixtures, ElementOfAnAtom) {
  struct {
    int charge;
    const char* name;
    int element;
  } const rows[] = {
      {14, "MO", 42}, {7, "Cl", 17}, {12, "CD", 48}, {6, "CA", 6},  {7, "NI", 7},  {6, "C", 6},
      {-1, "Fe", 26}, {-1, "Xx", -1}, {4, "Si", 14}, {11, "Ce", 58}, {1, "H", 1}, {29, "CO", 29},
  };
  for (const auto& r : rows) EXPECT_EQ(ElementNumberOfAtom(r.charge, r.name), r.element) << r.charge << " " << r.name;
  EXPECT_TRUE(IsEcpCoreSize(42, 28));
  EXPECT_FALSE(IsEcpCoreSize(20, 14));
  EXPECT_FALSE(IsEcpCoreSize(10, 10));  // no valence electron left
}

}  // namespace
}  // namespace zt
