// The Q-Chem reader on the real outputs of the shared fixtures (Q-Chem 5.4).  cclib 1.6 cannot
// read these files, so the references are the numbers the outputs print, collected by
// tools/gen_qchem_refs.py with plain regular expressions (tests/data/import/qchem/refs.txt), and
// the invariant C^T S C = I over the basis the reader builds.
#include <gtest/gtest.h>

#include <cmath>

#include "chem/elements.h"
#include "core/codepage.h"
#include "core/energy.h"
#include "core/streams.h"
#include "core/textutil.h"
#include "orbitals/populations.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"
#include "test_qchem_util.h"

namespace {

using namespace zt;
using namespace zt_test_qchem;

// Energies of a list (eV) against printed hartree values, to the printed precision.
void ExpectEnergies(const TCustomOrbitals& orbs, const std::vector<double>& hartree, double tol, const char* what) {
  ASSERT_GE(orbs.Count(), static_cast<int>(hartree.size())) << what;
  for (size_t i = 0; i < hartree.size(); ++i)
    EXPECT_NEAR(orbs.Get(static_cast<int>(i))->Energy, hartree[i] * kEVPerHartree, tol * kEVPerHartree)
        << what << " orbital " << i + 1;
}

// C^T S C = I within the printed precision over the orbitals that have coefficients.
void ExpectOrthonormal(const TCustomOrbitals& orbs, const TBasis& basis, double tol = 5e-4) {
  const double err = MaxOrthonormalityError(orbs, basis);
  EXPECT_GE(err, 0) << "no orbital has coefficients";
  EXPECT_LT(err, tol);
}

TEST(QchemFixtures, RestrictedDvb) {
  ZT_QCHEM_NEED_FIXTURES();
  TMessages messages;
  const auto r = LoadQchem(QchemFixture("dvb_sp.out"));
  ASSERT_TRUE(r->ok);
  EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
  const TMoUnit& u = r->U();
  const TRefs& refs = TRefs::Get();
  EXPECT_EQ(u.SoftWareName, "Qchem");
  EXPECT_EQ(u.GetAOsOrdering(), 3);
  EXPECT_FALSE(u.IsUHF);
  EXPECT_EQ(u.KindActiveOrb(), 0);
  const TMOList& mo = *u.MoList();
  EXPECT_EQ(mo.NumberOfAlphaOccOrbitals, 35);
  EXPECT_EQ(mo.NumberOfBetaOccOrbitals, 35);
  EXPECT_EQ(mo.TotalNumberOfElectrons, 70);
  EXPECT_EQ(mo.NumberOfBasisFunctions, 60);
  const TCustomOrbitals& orbs = *mo.FAlphaOrbitals;
  ASSERT_EQ(orbs.Count(), 60);
  // Orbitals are molecular orbitals (their coefficients are stored), in file order, labels
  // normalised.
  EXPECT_NE(dynamic_cast<const TMO*>(orbs.Get(0)), nullptr);
  const auto& syms = refs.Texts("dvb_sp.out", "sym_a");
  for (int i = 0; i < 60; ++i) EXPECT_EQ(orbs.Get(i)->Symmetry(), LowerCase(syms[static_cast<size_t>(i)])) << i;
  EXPECT_EQ(orbs.Get(0)->Symmetry(), "bu");
  EXPECT_EQ(orbs.Get(1)->Symmetry(), "ag");
  // Energies: the listing's eigenvalues for its 60 orbitals (×27.2114).
  ExpectEnergies(orbs, refs.Numbers("dvb_sp.out", "eigen_a"), 5e-4, "listing");
  ExpectEnergies(orbs, refs.Numbers("dvb_sp.out", "section_a"), 5e-4, "section");
  // Occupations follow the counts.
  EXPECT_DOUBLE_EQ(orbs.Get(34)->OccupationNum, 2.0);
  EXPECT_DOUBLE_EQ(orbs.Get(35)->OccupationNum, 0.0);
  // Atoms: 20, from the listing's labels, named and placed by the geometry table.
  const TAtoms& atoms = *u.LstOfAtoms();
  ASSERT_EQ(atoms.Count(), refs.Number("dvb_sp.out", "natom"));
  EXPECT_EQ(atoms.Get(0)->Name, "C");
  EXPECT_EQ(atoms.Get(6)->Name, "H");
  EXPECT_EQ(atoms.Get(0)->Name1, "C 1   ");
  EXPECT_NEAR(atoms.Get(0)->X, 1.3668132833 / 0.529177210818, 1e-9);
  EXPECT_NEAR(atoms.Get(19)->Y, -1.4331541504 / 0.529177210818, 1e-9);
  EXPECT_EQ(atoms.Get(0)->FirstPosInOccLst, 0);
  EXPECT_EQ(atoms.Get(0)->LastPosInOccLst, 4);
  // Basis from "$basis": 60 functions; the coefficients are orthonormal in its metric.
  ASSERT_EQ(u.Basis()->Size(), 60);
  EXPECT_EQ(orbs.Get(39)->Size(), 60);  // the listing prints 40 orbitals
  EXPECT_EQ(orbs.Get(40)->Size(), 0);
  ExpectOrthonormal(orbs, *u.Basis());
  // No spectrum in a single point.
  EXPECT_EQ(u.WorkExS()->CalculatedSpectrs->Count(), 0);
}

TEST(QchemFixtures, UnrestrictedDvbCation) {
  ZT_QCHEM_NEED_FIXTURES();
  TMessages messages;
  const auto r = LoadQchem(QchemFixture("dvb_sp_un.out"));
  ASSERT_TRUE(r->ok);
  EXPECT_TRUE(messages.texts.empty());
  const TRefs& refs = TRefs::Get();
  const TMoUnit& a = r->U();
  ASSERT_NE(r->beta, nullptr);
  const TMoUnit& b = *r->beta;
  EXPECT_TRUE(a.IsUHF);
  EXPECT_EQ(a.KindActiveOrb(), 1);
  EXPECT_EQ(b.KindActiveOrb(), 2);
  EXPECT_EQ(a.OtherSpinMoUnit, &b);
  EXPECT_EQ(b.OtherSpinMoUnit, &a);
  const TMOList& mo = *a.MoList();
  EXPECT_EQ(mo.NumberOfAlphaOccOrbitals, 35);
  EXPECT_EQ(mo.NumberOfBetaOccOrbitals, 34);
  const TCustomOrbitals& alpha = *mo.FAlphaOrbitals;
  const TCustomOrbitals& beta = *mo.FBetaOrbitals;
  ASSERT_EQ(alpha.Count(), 60);
  ASSERT_EQ(beta.Count(), 60);
  ExpectEnergies(alpha, refs.Numbers("dvb_sp_un.out", "eigen_a"), 5e-4, "alpha listing");
  ExpectEnergies(beta, refs.Numbers("dvb_sp_un.out", "eigen_b"), 5e-4, "beta listing");
  ExpectEnergies(beta, refs.Numbers("dvb_sp_un.out", "section_b"), 5e-4, "beta section");
  // The listing prints the occupied orbitals and five virtual ones of each spin: those have
  // coefficients, the others none.
  EXPECT_EQ(alpha.Get(39)->Size(), 60);
  EXPECT_EQ(alpha.Get(40)->Size(), 0);
  EXPECT_EQ(beta.Get(38)->Size(), 60);
  EXPECT_EQ(beta.Get(39)->Size(), 0);
  // The beta coefficients are the beta listing's, not the alpha ones.
  EXPECT_NEAR(alpha.Get(0)->OccList[0], -0.70024, 1e-12);
  EXPECT_NEAR(beta.Get(0)->OccList[0], -0.70028, 1e-12);
  ExpectOrthonormal(alpha, *a.Basis());
  ExpectOrthonormal(beta, *a.Basis());
  // Occupations: 35 alpha and 34 beta orbitals of one electron.
  EXPECT_DOUBLE_EQ(beta.Get(33)->OccupationNum, 1.0);
  EXPECT_DOUBLE_EQ(beta.Get(34)->OccupationNum, 0.0);
}

// The spectra of a TDDFT/TDA and a CIS run: 5 triplet and 5 singlet states each.
TEST(QchemFixtures, ExcitedStates) {
  ZT_QCHEM_NEED_FIXTURES();
  const TRefs& refs = TRefs::Get();
  struct TCase {
    const char* file;
    const char* title;
  };
  for (const TCase& c : {TCase{"dvb_td.out", "TDDFT/TDA"}, TCase{"water_cis.out", "CIS"}}) {
    SCOPED_TRACE(c.file);
    TMessages messages;
    const auto r = LoadQchem(QchemFixture(c.file));
    ASSERT_TRUE(r->ok);
    EXPECT_TRUE(messages.texts.empty());
    const TMoUnit& u = r->U();
    ASSERT_EQ(u.WorkExS()->CalculatedSpectrs->Count(), 1);
    const TCalculatedSpectr& sp = *u.WorkExS()->CalculatedSpectrs->Get(0);
    EXPECT_EQ(Utf16ToUtf8(sp.Title), c.title);
    EXPECT_DOUBLE_EQ(sp.AmplitudeNorm, 1.0);
    const std::vector<double> energies = refs.Numbers(c.file, "st_energy");
    const std::vector<double> strengths = refs.Numbers(c.file, "st_strength");
    const auto& mults = refs.Texts(c.file, "st_mult");
    const std::vector<double> totals = refs.Numbers(c.file, "st_total");
    const auto& amps = refs.Texts(c.file, "st_first_amp");
    ASSERT_EQ(sp.CountPeaks(), 10);
    int triplets = 0;
    for (int i = 0; i < 10; ++i) {
      const TExcitedState& st = *sp.ExcitedStates()->Get(i);
      EXPECT_EQ(st.Number, i + 1);
      EXPECT_DOUBLE_EQ(st.Energy(), energies[static_cast<size_t>(i)]);
      EXPECT_DOUBLE_EQ(st.OscillForce, strengths[static_cast<size_t>(i)]);
      // The label as printed after the colon, its leading blank kept.
      EXPECT_EQ(st.SpinSymm(), " " + mults[static_cast<size_t>(i)]);
      triplets += st.SpinSymm() == " Triplet";
      // One vector of restricted amplitudes ("XX"); the first amplitude as printed.
      const TExAmplitudesVectors& vs = *st.ExAmplitudesVectors();
      ASSERT_EQ(vs.Count(), 1);
      EXPECT_EQ(vs.Get(0)->Title, "XX");
      EXPECT_FALSE(static_cast<const TCISWaveFunction*>(st.WaveFunction.get())->IsOpenShell());
      const TExAmplitude& a0 = *vs.Get(0)->Get(0);
      const size_t k = 5 * static_cast<size_t>(i);
      ASSERT_EQ(amps[k], "D");
      ASSERT_EQ(amps[k + 2], "V");
      EXPECT_EQ(a0.FromOrbs->Get(0)->MoNum, std::stoi(amps[k + 1]));
      EXPECT_EQ(a0.ToOrbs->Get(0)->MoNum, u.MoList()->NumberOfAlphaOccOrbitals + std::stoi(amps[k + 3]));
      EXPECT_EQ(a0.FromOrbs->Get(0)->Spin, 0);
      EXPECT_DOUBLE_EQ(a0.Coef, std::stod(amps[k + 4]));
    }
    EXPECT_EQ(triplets, 5);
    // The reference energy: the first state's total energy less its excitation energy, which
    // is the SCF energy the output prints (to the printed digits).
    EXPECT_NE(sp.RefEnergy, 0.0);
    EXPECT_NEAR(sp.RefEnergy, totals[0] * kEVPerHartree - energies[0], 1e-9);
    EXPECT_NEAR(sp.RefEnergy, refs.Number(c.file, "scf_energy") * kEVPerHartree, 2e-3);
  }
  // water: D(5) -> V(1) is orbital 5 -> 6.
  const auto r = LoadQchem(QchemFixture("water_cis.out"));
  const TExAmplitude& a = *r->U().WorkExS()->CalculatedSpectrs->Get(0)->ExcitedStates()->Get(0)->ExAmplitudesVectors()->Get(0)->Get(0);
  EXPECT_EQ(a.FromOrbs->Get(0)->MoNum, 5);
  EXPECT_EQ(a.ToOrbs->Get(0)->MoNum, 6);
}

// Pure d, f and g functions: the basis built from "$basis" in Q-Chem's order makes the printed
// coefficients orthonormal.
TEST(QchemFixtures, PureBigBasis) {
  ZT_QCHEM_NEED_FIXTURES();
  TMessages messages;
  const auto r = LoadQchem(QchemFixture("C_bigbasis.out"));
  ASSERT_TRUE(r->ok);
  EXPECT_TRUE(messages.texts.empty());
  const TMoUnit& u = r->U();
  const TRefs& refs = TRefs::Get();
  ASSERT_EQ(u.Basis()->Size(), 80);
  EXPECT_FALSE(u.Basis()->BasisFunctions->Count() == 0);
  const TCustomOrbitals& orbs = *u.MoList()->FAlphaOrbitals;
  ASSERT_EQ(orbs.Count(), 80);
  // The section prints four decimals in fields wider than eight characters.
  ExpectEnergies(orbs, refs.Numbers("C_bigbasis.out", "eigen_a"), 5e-4, "listing");
  const std::vector<double> section = refs.Numbers("C_bigbasis.out", "section_a");
  for (size_t i = 8; i < section.size(); ++i)
    EXPECT_NEAR(orbs.Get(static_cast<int>(i))->Energy, section[i] * kEVPerHartree, 1e-9) << i;
  ExpectOrthonormal(orbs, *u.Basis());
  EXPECT_FALSE(u.LstOfAtoms()->Get(0)->AOs.IsCart());
}

// No coefficient listing: 68 orbitals with energies and no coefficients; the basis still comes
// from the listing (pure d, effective core potentials not read).
TEST(QchemFixtures, OrbitalsWithoutCoefficients) {
  ZT_QCHEM_NEED_FIXTURES();
  TMessages messages;
  const auto r = LoadQchem(QchemFixture("MoOCl4_sp.out"));
  ASSERT_TRUE(r->ok);
  EXPECT_TRUE(messages.texts.empty());
  TMoUnit& u = r->U();
  const TRefs& refs = TRefs::Get();
  const TCustomOrbitals& orbs = *u.MoList()->FAlphaOrbitals;
  ASSERT_EQ(orbs.Count(), 68);
  ExpectEnergies(orbs, refs.Numbers("MoOCl4_sp.out", "section_a"), 5e-4, "section");
  // cclib reads this one: its energies (eV, cclib's factor) and HOMO agree.
  const std::vector<double> cc = refs.Numbers("MoOCl4_sp.out", "cclib_moenergies0");
  for (size_t i = 0; i < cc.size(); ++i) EXPECT_NEAR(orbs.Get(static_cast<int>(i))->Energy, cc[i], 1e-3) << i;
  EXPECT_EQ(u.HOMONumber() - 1, static_cast<int>(refs.Number("MoOCl4_sp.out", "cclib_homos")));
  EXPECT_EQ(orbs.Get(0)->Symmetry(), "a'");
  EXPECT_EQ(orbs.Get(3)->Symmetry(), "a\"");
  for (int i = 0; i < orbs.Count(); ++i) {
    EXPECT_EQ(orbs.Get(i)->Size(), 0);
    EXPECT_FALSE(orbs.Get(i)->HaveOccLst());
  }
  ASSERT_EQ(u.LstOfAtoms()->Count(), 6);
  EXPECT_EQ(u.LstOfAtoms()->Get(0)->Name, "Mo");
  EXPECT_EQ(u.Basis()->Size(), 68);
  EXPECT_EQ(u.LstOfAtoms()->Get(0)->FirstPosInOccLst, 0);
  // What needs coefficients answers "none" instead of failing: no LCAO inverse, no largest
  // coefficient, no AO contributions, no atom-based note; the overlap comes from the basis.
  EXPECT_FALSE(orbs.HasLCAOMatrix());
  EXPECT_EQ(orbs.GetInverseLCAOMatrix(), nullptr);
  EXPECT_EQ(orbs.Get(0)->GetIndexOfMaxCoeff(), -1);
  const auto contributions = orbs.Get(0)->GetAOsContributionList(nullptr, 0);
  EXPECT_EQ(contributions ? contributions->Count() : 0, 0);
  TMOsSet* set = u.MOsSet();
  ASSERT_NE(set, nullptr);
  const std::string note = orbs.Get(0)->GetTextIfHave();
  set->SetAutoText();
  EXPECT_EQ(orbs.Get(0)->GetTextIfHave(), note);
  EXPECT_EQ(u.PureMOsSet(), nullptr);
  // Populations: the overlap comes from the basis, the density cannot be formed: the analysis
  // answers false with its warning instead of failing.
  messages.texts.clear();
  EXPECT_TRUE(u.CalcOverlapMatrix());
  EXPECT_EQ(u.OverlapMatrix()->Size(), 68);
  EXPECT_FALSE(u.CalcGrossList());
  EXPECT_FALSE(u.CalcBOVAL());
  EXPECT_TRUE(messages.Any("population analysis (Mulliken populations, bond orders, valences, etc) is impossible"));
  EXPECT_EQ(MakeAtomPopulationReport(u), nullptr);
  // Values at points: the basis evaluates; an orbital without coefficients has nothing to
  // combine the values with (its HaveOccLst, which the windows consult, is false).
  u.Basis()->PrepareToCals(3);
  const TDoubleArray values = u.Basis()->CalcBasisValuesVector(TCoords{0.1, 0.2, 0.3});
  EXPECT_EQ(values.size(), 68u);
  EXPECT_EQ(u.CalcMOInPoint(TCoords{0.1, 0.2, 0.3}, false, orbs.Get(25), nullptr, u.Basis()), 0.0);
  EXPECT_EQ(u.CalcDensInPoint(TCoords{0.1, 0.2, 0.3}, nullptr), 0.0);
}

// Mulliken charges of the loaded calculation (basis, coefficients, occupations together) against
// the table the output prints; the coefficients have five decimals.  The partly printed listings
// (40 of 60 orbitals, 8 of 80) hold every occupied orbital.
TEST(QchemFixtures, MullikenChargesAsPrinted) {
  ZT_QCHEM_NEED_FIXTURES();
  for (const char* name : {"dvb_sp.out", "dvb_sp_un.out", "C_bigbasis.out"}) {
    SCOPED_TRACE(name);
    TMessages messages;
    const auto r = LoadQchem(QchemFixture(name));
    ASSERT_TRUE(r->ok);
    const auto report = MakeAtomPopulationReport(r->U());
    ASSERT_NE(report, nullptr) << (messages.texts.empty() ? "" : messages.texts[0]);
    const std::vector<double> printed = TRefs::Get().Numbers(name, "mulliken");
    ASSERT_EQ(report->Gross.size(), printed.size());
    // The reader leaves the nuclear charge unknown (the element goes by name): charge = Z of
    // the element named - gross population.
    for (size_t a = 0; a < printed.size(); ++a) {
      const int z = GetAtomsData().GetAtomData(r->U().LstOfAtoms()->Get(static_cast<int>(a))->Name).Number;
      EXPECT_NEAR(z - report->Gross[a], printed[a], 2e-3) << "atom " << a + 1;
    }
  }
}

// A document with the restricted and the unrestricted load: saved, loaded and saved again gives
// the same bytes, and the coefficients come back.
TEST(QchemFixtures, SaveAndLoad) {
  ZT_QCHEM_NEED_FIXTURES();
  TMessages messages;
  TWorkMo work;
  for (const char* name : {"dvb_sp.out", "dvb_sp_un.out", "dvb_td.out"}) {
    auto r = LoadQchem(QchemFixture(name), true);
    ASSERT_TRUE(r->ok) << name;
    work.ListOfMoUnit()->AddWithTwin(std::move(r->unit));
  }
  ASSERT_EQ(work.ListOfMoUnit()->Count(), 4);
  const auto first = work.GetInStream();
  TWorkMo back;
  first->SetPosition(0);
  back.GetFromStream(*first);
  ASSERT_EQ(back.ListOfMoUnit()->Count(), 4);
  EXPECT_FALSE(back.LoadWasDamaged());
  const auto second = back.GetInStream();
  EXPECT_TRUE(first->Bytes() == second->Bytes());
  const TMoUnit& r0 = *back.ListOfMoUnit()->Get(0);
  EXPECT_EQ(r0.SoftWareName, "Qchem");
  EXPECT_EQ(r0.Basis()->Size(), 60);
  // The listing prints 40 orbitals: those keep their coefficients, the others have none.
  EXPECT_EQ(r0.MoList()->Get(39)->OccList, work.ListOfMoUnit()->Get(0)->MoList()->Get(39)->OccList);
  EXPECT_EQ(r0.MoList()->Get(39)->OccList.size(), 60u);
  EXPECT_EQ(r0.MoList()->Get(59)->OccList.size(), 0u);
  const TMoUnit& beta = *back.ListOfMoUnit()->Get(2);
  EXPECT_EQ(beta.KindActiveOrb(), 2);
  EXPECT_EQ(beta.MoList()->NumberOfBetaOccOrbitals, 34);
  const TMoUnit& td = *back.ListOfMoUnit()->Get(3);
  ASSERT_EQ(td.WorkExS()->CalculatedSpectrs->Count(), 1);
  EXPECT_EQ(td.WorkExS()->CalculatedSpectrs->Get(0)->CountPeaks(), 10);
}

}  // namespace
