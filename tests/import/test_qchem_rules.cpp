// The Q-Chem reader's rules on small hand-made outputs in Q-Chem's layout
// (tests/data/import/qchem/):
//   water_rules.out  restricted water with symmetry labels, a "$basis" listing with one block per
//                    element (the second H takes copies), a full coefficient listing and two CIS
//                    states; the variants below are made from it by replacing text.
//   rows_24.out      24 functions: 5 occupied energies on one row, 19 virtual ones on rows of
//                    8, 8 and 3, labels a1/b1/b2/a2; no coefficient listing.
//   h_doublet.out    one electron, energies without symmetries and without a "Beta MOs" part.
//   mutant_listing_row_lost.out  a mutant of water_rules.out kept from the mutation test: a
//                    coefficient row deleted and the orbital-number line damaged, so that the
//                    listing's rows make a fourth atom the geometry does not have.
//   rohf.out         5 alpha / 4 beta electrons, restricted open shell ("-- Singly Occupied --"),
//                    TDDFT states with D, S and V ranges and alpha/beta amplitudes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/codepage.h"
#include "core/energy.h"
#include "core/textutil.h"
#include "import/filetype.h"
#include "orbitals/spectra.h"
#include "test_qchem_util.h"

namespace {

using namespace zt;
using namespace zt_test_qchem;

std::string ReadAll(const std::string& path) {
  std::string s;
  for (const std::string& line : ReadTextFileLines(path)) s += line + "\n";
  return s;
}

// The text with the first `from` replaced by `to` (the test fails when `from` is absent).
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t p = text.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) text.replace(p, from.size(), to);
  return text;
}

std::unique_ptr<TLoaded> LoadText(const TTempDir& dir, const std::string& text, const std::string& name = "q.out") {
  return LoadQchem(dir.Write(name, text));
}

TEST(QchemRules, CountsRowsAndLabels) {
  TMessages messages;
  const auto r = LoadQchem(QchemData("rows_24.out"));
  ASSERT_TRUE(r->ok);
  const TMOList& mo = *r->U().MoList();
  EXPECT_EQ(mo.NumberOfAlphaOccOrbitals, 5);
  EXPECT_EQ(mo.NumberOfBetaOccOrbitals, 5);
  EXPECT_EQ(mo.TotalNumberOfElectrons, 10);
  EXPECT_EQ(mo.NumberOfBasisFunctions, 24);
  const TCustomOrbitals& orbs = *mo.FAlphaOrbitals;
  ASSERT_EQ(orbs.Count(), 24);
  for (int i = 0; i < 24; ++i) EXPECT_NEAR(orbs.Get(i)->Energy, (-10.0 + 0.5 * i) * kEVPerHartree, 1e-9) << i;
  EXPECT_EQ(orbs.Get(0)->Symmetry(), "a1");
  EXPECT_EQ(orbs.Get(1)->Symmetry(), "b2");
  EXPECT_EQ(orbs.Get(6)->Symmetry(), "a2");
  EXPECT_EQ(orbs.Get(23)->Symmetry(), "b1");
  // No listing: atoms from the geometry table, no coefficients, no basis.
  ASSERT_EQ(r->U().LstOfAtoms()->Count(), 2);
  EXPECT_EQ(r->U().LstOfAtoms()->Get(1)->Name, "O");
  EXPECT_EQ(orbs.Get(0)->Size(), 0);
  EXPECT_TRUE(r->U().Basis()->IsEmpty());
}

TEST(QchemRules, WaterListingAndBasisCopies) {
  TMessages messages;
  const auto r = LoadQchem(QchemData("water_rules.out"));
  ASSERT_TRUE(r->ok);
  EXPECT_TRUE(messages.texts.empty());
  const TMoUnit& u = r->U();
  const TAtoms& atoms = *u.LstOfAtoms();
  ASSERT_EQ(atoms.Count(), 3);
  // The basis listing prints O and H once; the second H takes a copy of the first H's shells.
  ASSERT_EQ(u.Basis()->Size(), 7);
  EXPECT_EQ(atoms.Get(2)->FirstPosInOccLst, 6);
  EXPECT_EQ(atoms.Get(2)->LastPosInOccLst, 6);
  const TBasisFunction& h1 = *u.Basis()->Get(5);
  const TBasisFunction& h2 = *u.Basis()->Get(6);
  EXPECT_EQ(h1.ParentAtom(), atoms.Get(1));
  EXPECT_EQ(h2.ParentAtom(), atoms.Get(2));
  // Coefficients from fields 19 + 10k of the rows; the seventh orbital from the second group.
  const TCustomOrbitals& orbs = *u.MoList()->FAlphaOrbitals;
  ASSERT_EQ(orbs.Count(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(orbs.Get(i)->Size(), 7);
  // The spectrum: CIS, reference energy from the first state, amplitudes not sorted.
  ASSERT_EQ(u.WorkExS()->CalculatedSpectrs->Count(), 1);
  const TCalculatedSpectr& sp = *u.WorkExS()->CalculatedSpectrs->Get(0);
  EXPECT_EQ(Utf16ToUtf8(sp.Title), "CIS");
  const TExAmplitudesVector& v = *sp.ExcitedStates()->Get(1)->ExAmplitudesVectors()->Get(0);
  ASSERT_EQ(v.Count(), 2);
  EXPECT_DOUBLE_EQ(v.Get(0)->Coef, 0.9);
  EXPECT_DOUBLE_EQ(v.Get(1)->Coef, -0.4);
  EXPECT_EQ(v.Get(1)->FromOrbs->Get(0)->MoNum, 4);
  EXPECT_EQ(v.Get(1)->ToOrbs->Get(0)->MoNum, 7);
}

// A one-electron doublet printed without "Beta MOs" is an unrestricted result; the beta half
// has no orbitals and still forms its levels.
TEST(QchemRules, OneElectronDoubletIsUnrestricted) {
  TMessages messages;
  const auto r = LoadQchem(QchemData("h_doublet.out"));
  ASSERT_TRUE(r->ok);
  EXPECT_TRUE(r->U().IsUHF);
  ASSERT_NE(r->beta, nullptr);
  EXPECT_EQ(r->beta->KindActiveOrb(), 2);
  EXPECT_EQ(r->U().MoList()->FAlphaOrbitals->Count(), 2);
  EXPECT_EQ(r->U().MoList()->FBetaOrbitals->Count(), 0);
  EXPECT_EQ(r->U().MoList()->NumberOfAlphaOccOrbitals, 1);
  EXPECT_DOUBLE_EQ(r->U().MoList()->FAlphaOrbitals->Get(0)->OccupationNum, 1.0);
  EXPECT_NEAR(r->U().MoList()->FAlphaOrbitals->Get(1)->OccList[1], 1.3, 1e-12);
  EXPECT_EQ(r->beta->HOMO(), nullptr);
}

TEST(QchemRules, RestrictedOpenShell) {
  TMessages messages;
  const auto r = LoadQchem(QchemData("rohf.out"));
  ASSERT_TRUE(r->ok);
  const TMoUnit& u = r->U();
  EXPECT_FALSE(u.IsUHF);
  EXPECT_TRUE(u.IsROHF());
  const TCustomOrbitals& orbs = *u.MoList()->FAlphaOrbitals;
  ASSERT_EQ(orbs.Count(), 8);
  EXPECT_NEAR(orbs.Get(4)->Energy, -0.3 * kEVPerHartree, 1e-9);
  EXPECT_EQ(orbs.Get(4)->Symmetry(), "a1");
  EXPECT_DOUBLE_EQ(orbs.Get(3)->OccupationNum, 2.0);
  EXPECT_DOUBLE_EQ(orbs.Get(4)->OccupationNum, 1.0);
  EXPECT_DOUBLE_EQ(orbs.Get(5)->OccupationNum, 0.0);
  // Amplitudes: S(1) is orbital nBeta + 1 = 5, V(2) nAlpha + 2 = 7; a line ending in "beta"
  // gives spin 2 to both orbitals and the vector "BB"; a line without a spin word "XX".
  ASSERT_EQ(u.WorkExS()->CalculatedSpectrs->Count(), 1);
  const TCalculatedSpectr& sp = *u.WorkExS()->CalculatedSpectrs->Get(0);
  EXPECT_EQ(Utf16ToUtf8(sp.Title), "TDDFT");
  EXPECT_NEAR(sp.RefEnergy, -38.4 * kEVPerHartree - 1.25, 1e-9);  // the older form of the line
  const TExcitedState& s1 = *sp.ExcitedStates()->Get(0);
  EXPECT_EQ(s1.SpinSymm(), "  0.7700");
  EXPECT_DOUBLE_EQ(s1.OscillForce, 0.0123);
  const TExAmplitudesVectors& vs = *s1.ExAmplitudesVectors();
  ASSERT_EQ(vs.Count(), 3);
  EXPECT_EQ(vs.Get(0)->Title, "AA");
  EXPECT_EQ(vs.Get(0)->Get(0)->FromOrbs->Get(0)->MoNum, 5);
  EXPECT_EQ(vs.Get(0)->Get(0)->ToOrbs->Get(0)->MoNum, 7);
  EXPECT_EQ(vs.Get(0)->Get(0)->ToOrbs->Get(0)->Spin, 1);
  EXPECT_EQ(vs.Get(1)->Title, "BB");
  EXPECT_EQ(vs.Get(1)->Get(0)->FromOrbs->Get(0)->MoNum, 4);
  EXPECT_EQ(vs.Get(1)->Get(0)->ToOrbs->Get(0)->MoNum, 5);
  EXPECT_EQ(vs.Get(1)->Get(0)->FromOrbs->Get(0)->Spin, 2);
  EXPECT_EQ(vs.Get(2)->Title, "XX");
  EXPECT_EQ(vs.Get(2)->Get(0)->ToOrbs->Get(0)->MoNum, 6);
  // A state without amplitudes joins with one empty singles vector.
  const TExcitedState& s2 = *sp.ExcitedStates()->Get(1);
  ASSERT_EQ(s2.ExAmplitudesVectors()->Count(), 1);
  EXPECT_EQ(s2.ExAmplitudesVectors()->Get(0)->Count(), 0);
  EXPECT_EQ(s2.ExAmplitudesVectors()->Get(0)->Title, "");
}

// An eigenvalue of asterisks in the listing: the orbital keeps the energy of the section, and
// one warning names it.  Unreadable energies at the ends of the list take the lowest / highest.
TEST(QchemRules, AsteriskEnergies) {
  TTempDir dir;
  const std::string base = ReadAll(QchemData("water_rules.out"));
  {
    TMessages messages;
    const auto r = LoadText(dir, Replace(base, "eigenvalues:        -20.244", "eigenvalues:        *******"));
    ASSERT_TRUE(r->ok);
    EXPECT_NEAR(r->U().MoList()->Get(0)->Energy, -20.244 * kEVPerHartree, 1e-9);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Energies of the following orbitals were not correctly read:\r1");
    EXPECT_EQ(messages.captions[0], "Warning");
  }
  {
    // Both the section and the listing print asterisks for the last orbital: it takes the
    // highest energy of the list.
    std::string text = Replace(base, "   0.571   0.709", "   0.571********");
    text = Replace(text, "   0.571   0.709", "   0.571********");
    text = Replace(text, "eigenvalues:          0.709", "eigenvalues:       ********");
    TMessages messages;
    const auto r = LoadText(dir, text);
    ASSERT_TRUE(r->ok);
    EXPECT_NEAR(r->U().MoList()->Get(6)->Energy, 0.571 * kEVPerHartree, 1e-9);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Energies of the following orbitals were not correctly read:\r7");
  }
}

// Energies printed without a blank between them (wide negative values) are still told apart.
TEST(QchemRules, GluedEnergyFields) {
  TTempDir dir;
  const std::string text =
      Replace(ReadAll(QchemData("rows_24.out")), "-10.000  -9.500  -9.000  -8.500  -8.000",
              "-100.000-99.500  -9.000  -8.500  -8.000");
  TMessages messages;
  const auto r = LoadText(dir, text);
  ASSERT_TRUE(r->ok);
  EXPECT_NEAR(r->U().MoList()->Get(0)->Energy, -100.0 * kEVPerHartree, 1e-9);
  EXPECT_NEAR(r->U().MoList()->Get(1)->Energy, -99.5 * kEVPerHartree, 1e-9);
}

TEST(QchemRules, BasisProblemsLeaveAnEmptyBasis) {
  TTempDir dir;
  const std::string base = ReadAll(QchemData("water_rules.out"));
  struct TCase {
    std::string text;
    std::string warning;
  };
  const std::vector<TCase> cases = {
      // A P shell on H: 13 functions for 7 coefficients.
      {Replace(base, "   1.68855400E-01    4.44634540E-01 \n****",
               "   1.68855400E-01    4.44634540E-01 \nP    1    1.000000\n   1.00000000E+00    1.00000000E+00 \n****"),
       "Error reading basis set"},
      // A block for an element no atom has.
      {Replace(base, "H    0\nS    3", "N    0\nS    3"), "Error reading basis set"},
      // A shell letter the program does not know.
      {Replace(base, "H    0\nS    3", "H    0\nK    3"), "Only s-, p-, d-, f- ang g- types of basis function are supported"},
      // A listing without its end.
      {Replace(base, "****\n$end\n", "****\n"), "Error reading basis set"},
  };
  for (const TCase& c : cases) {
    TMessages messages;
    const auto r = LoadText(dir, c.text);
    ASSERT_TRUE(r->ok) << c.warning;
    EXPECT_TRUE(r->U().Basis()->IsEmpty());
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts[0].substr(0, c.warning.size()), c.warning);
    EXPECT_EQ(messages.captions[0], "Warning");
    // The orbitals and the atoms' AOs from the listing stay.
    EXPECT_EQ(r->U().MoList()->FAlphaOrbitals->Count(), 7);
    EXPECT_EQ(r->U().LstOfAtoms()->TotalAOCount(), 7);
  }
}

// D shells: pure unless the listing's labels are cartesian; SP gives an S and a P shell.
TEST(QchemRules, ReadBasisShellKinds) {
  TTempDir dir;
  std::string text = ReadAll(QchemData("water_rules.out"));
  text = Replace(text, "   3.80389000E-01    7.00115470E-01    3.91957390E-01 \n****",
                 "   3.80389000E-01    7.00115470E-01    3.91957390E-01 \nD    1    1.000000\n"
                 "   8.00000000E-01    1.00000000E+00 \n****");
  const std::string path = dir.Write("d.out", text);
  for (bool is6D : {false, true}) {
    TAtoms atoms;
    const auto basis = TQchemReader::ReadBasis(path, atoms, is6D, false, false);
    ASSERT_EQ(atoms.Count(), 3);
    EXPECT_EQ(basis->Size(), is6D ? 13 : 12);
    EXPECT_EQ(atoms.Get(0)->AOs.Count(), is6D ? 11 : 10);
    EXPECT_EQ(atoms.Get(0)->AOs.Is6d(), is6D);
  }
  // No "$basis" listing: an empty basis.
  TAtoms atoms;
  const auto none = TQchemReader::ReadBasis(QchemData("h_doublet.out"), atoms, false, false, false);
  EXPECT_TRUE(none->IsEmpty());
}

TEST(QchemRules, FailuresAndTheirMessages) {
  TTempDir dir;
  const std::string base = ReadAll(QchemData("water_rules.out"));
  {
    // No orbital energies: false with the standard message and the cause; no spectrum read.
    TMessages messages;
    const auto r = LoadText(dir, Replace(base, "Orbital Energies (a.u.) and Symmetries", "Orbital list"));
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0].rfind("Cannot read file '", 0), 0u);
    EXPECT_NE(messages.texts[0].find("Orbital Energies (a.u.)"), std::string::npos);
    EXPECT_EQ(r->U().WorkExS()->CalculatedSpectrs->Count(), 0);
  }
  {
    // The file ends inside the coefficient listing: it says so, once, with the file's last line,
    // instead of advising another print option.
    TMessages messages;
    const std::string cut = base.substr(0, base.find("   6  H 2"));
    const auto r = LoadText(dir, cut);
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0].find("No molecular orbitals set was found."), std::string::npos) << messages.texts[0];
    EXPECT_NE(messages.texts[0].find("The file ends early, in line " +
                                     std::to_string(std::count(cut.begin(), cut.end(), '\n')) + "."),
              std::string::npos)
        << messages.texts[0];
  }
  {
    // An eigenvalue that is no number: "can not read energy".
    TMessages messages;
    const auto r = LoadText(dir, Replace(base, "eigenvalues:        -20.244", "eigenvalues:           x.yz"));
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("can not read energy"), std::string::npos);
  }
  {
    // A listing that claims more orbitals than basis functions.
    TMessages messages;
    const auto r = LoadText(dir, Replace(base, "There are 4 shells and 7 basis functions", "There are 4 shells and 5 basis functions"));
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0].rfind("Cannot read file '", 0), 0u);
  }
  {
    // A huge basis size: refused before any allocation.
    TMessages messages;
    const auto r = LoadText(dir, Replace(base, "There are 4 shells and 7 basis functions",
                                         "There are 4 shells and 2000000000 basis functions"));
    EXPECT_FALSE(r->ok);
    ASSERT_EQ(messages.texts.size(), 1u);
  }
  {
    // A failure inside a state: the spectrum is left out with the line where reading stopped;
    // the calculation loads.
    TMessages messages;
    const auto r = LoadText(dir, Replace(base, "    Strength   :     0.0033537495", "    Strength   :     strong"));
    EXPECT_TRUE(r->ok);
    ASSERT_EQ(messages.texts.size(), 1u);
    const int line = [&] {
      const std::string text = Replace(base, "    Strength   :     0.0033537495", "    Strength   :     strong");
      int n = 1;
      for (size_t i = 0; i < text.find("strong"); ++i) n += text[i] == '\n';
      return n;
    }();
    EXPECT_EQ(messages.texts[0], "Error reading spectrum.\rCheck line #" + std::to_string(line) + " or next.");
    EXPECT_EQ(r->U().WorkExS()->CalculatedSpectrs->Count(), 0);
  }
  {
    // An amplitude naming an orbital beyond the basis: the spectrum is left out.
    TMessages messages;
    const auto r = LoadText(dir, Replace(base, "D(    4) --> V(    2)", "D(    4) --> V(   99)"));
    EXPECT_TRUE(r->ok);
    EXPECT_TRUE(messages.Any("Error reading spectrum."));
    EXPECT_EQ(r->U().WorkExS()->CalculatedSpectrs->Count(), 0);
  }
}

// Line ends: CR LF, lone CR, and no final line end read the same.
TEST(QchemRules, LineEnds) {
  TTempDir dir;
  const std::string base = ReadAll(QchemData("water_rules.out"));
  std::string crlf, cr;
  for (char c : base) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  for (const std::string& text : {crlf, cr, base.substr(0, base.size() - 1)}) {
    TMessages messages;
    const auto r = LoadText(dir, text);
    ASSERT_TRUE(r->ok);
    EXPECT_EQ(r->U().Basis()->Size(), 7);
    EXPECT_EQ(r->U().MoList()->FAlphaOrbitals->Get(6)->Size(), 7);
    EXPECT_EQ(r->U().WorkExS()->CalculatedSpectrs->Get(0)->CountPeaks(), 2);
  }
}

// A listing whose first line of orbital numbers is asterisks and whose rows lost one: it used to
// load (the atoms made from the damaged rows, the orbitals without coefficients); the damaged
// numbers are named now, and no calculation comes of it.
TEST(QchemRules, DamagedListingRowsLeaveNoStrayAOs) {
  TMessages messages;
  const std::string path = QchemData("mutant_listing_row_lost.out");
  const auto r = LoadQchem(path);
  EXPECT_FALSE(r->ok);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0], "Cannot read file '" + path +
                                   "'\rError in line 86 or next\rthe numbers of the orbitals from 1 on cannot be read");
}

TEST(QchemRules, LoaderIsRegisteredAndFilesDetected) {
  RegisterQChemLoader();
  EXPECT_NE(Loaders().Find(7), nullptr);
  for (const char* name : {"water_rules.out", "rows_24.out", "h_doublet.out", "rohf.out"})
    EXPECT_EQ(GetFileType(QchemData(name)), 7) << name;
  if (FixturesPresent()) {
    for (const char* name : {"dvb_sp.out", "dvb_sp_un.out", "dvb_td.out", "water_cis.out", "C_bigbasis.out", "MoOCl4_sp.out"})
      EXPECT_EQ(GetFileType(QchemFixture(name)), 7) << name;
  }
}

}  // namespace
