// Molden files of Molpro, Turbomole, ORCA and CFOUR: the shared fixtures through the dispatch,
// the writers' conventions shown by orthonormality, and the rules of the format on small
// made-up files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>
#include <string>

#include "basis/basis.h"
#include "core/format.h"
#include "import/cfour.h"
#include "import/dialogs.h"
#include "import/filetype.h"
#include "import/molden.h"
#include "import/moldenload.h"
#include "orbitals/calculation.h"
#include "orbitals/puresets.h"
#include "test_molden_util.h"

namespace {

using namespace zt;
using namespace zt_test;
using namespace zt_test_molden;

// Hartree-to-eV factor. The loaders store orbital energies multiplied by it, so an "Ene= -0.6" in
// a file reads back as -0.6 * kEV, and the checks divide by it to compare with hartree values.
constexpr double kEV = 27.211386245988;

// ---- the fixtures -------------------------------------------------------------------------------

struct TFixtureCase {
  // Fixture path under the test data folder, passed through Fixture().
  const char* Path;
  int Code;           // file type the selector gives
  // Must equal both the basis size and the atoms' total AO count, so a conversion done on the
  // basis alone would show up as a mismatch.
  int Functions;      // of the calculation's basis after the import
  // Can be smaller than Functions. The zinc file lists 17 orbitals for 104 functions, and the
  // spherical CFOUR files list 2l+1 orbitals (5, 7, 9) on a cartesian basis of 6, 10 or 15.
  int AlphaOrbitals;
  // Expected SoftWareName after the load. "DEFAULT" is set when a cartesian set was turned into
  // pure functions.
  const char* Program;
  // Value GetAOsOrdering() returns; the same number is given for every file of one writer.
  int AOsOrdering;
  // An unrestricted row must also come back with a twin unit.
  bool UHF;
  // Their sum is checked against TotalNumberOfElectrons. The hydrogen CFOUR files carry no
  // occupied orbital, so both are 0.
  int AlphaOcc, BetaOcc;
};

// The codes follow the writer: 12 Molpro, 14 Turbomole, 13 ORCA, 8 CFOUR, as the detection test
// below confirms.
const TFixtureCase kFixtures[] = {
    {"molden/molpro/nh3_molpro2012.molden", 12, 50, 50, "DEFAULT", 100, false, 5, 5},
    {"molden/turbomole/nh3_turbomole.molden", 14, 50, 50, "DEFAULT", 100, false, 5, 5},
    {"molden/turbomole/neon_turbomole_def2-qzvp.molden", 14, 57, 57, "DEFAULT", 100, false, 5, 5},
    {"molden/orca/nh3_orca.molden", 13, 50, 50, "ORCA", 8, false, 5, 5},
    {"molden/orca/h2o.molden.input", 13, 19, 19, "ORCA", 8, false, 5, 5},
    {"molden/orca/li2.molden.input", 13, 110, 110, "ORCA", 8, true, 3, 2},
    {"molden/orca/orca_zn_cc_pvqz_pure.molden", 13, 104, 17, "ORCA", 8, false, 15, 15},
    {"molden/cfour/h2o_ccpvdz_cfour.molden", 8, 15, 15, "CFOUR", 4, false, 4, 4},
    {"molden/cfour/h_donly_cart_cfour.molden", 8, 6, 6, "CFOUR", 4, true, 0, 0},
    {"molden/cfour/h_donly_sph_cfour.molden", 8, 6, 5, "CFOUR", 4, true, 0, 0},
    {"molden/cfour/h_fonly_cart_cfour.molden", 8, 10, 10, "CFOUR", 4, true, 0, 0},
    {"molden/cfour/h_fonly_sph_cfour.molden", 8, 10, 7, "CFOUR", 4, true, 0, 0},
    {"molden/cfour/h_gonly_sph_cfour.molden", 8, 15, 9, "CFOUR", 4, true, 0, 0},
};

// Each row must load with at most the one expected message, and every count must match. The
// orbitals must also be orthonormal in the loaded basis to 1e-6.
TEST(MoldenFixtures, EachWriterLoadsOrthonormalOrbitalsWithTheirCounts) {
  ZT_REQUIRE_FIXTURES();
  for (const TFixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.Path);
    // Collects the messages given during the load, so the checks can require an empty log or
    // exactly one entry.
    TMessageLog log;
    // The loaded unit is reached through l->, and its unrestricted partner through l.Twin.
    TLoaded l = Load(Fixture(c.Path), c.Code);
    ASSERT_TRUE(l.Ok) << log.All();
    // No orthonormality warning.  The zinc file holds only the 17 lowest of 104 orbitals (cut by
    // the people who shared it): that, and only that, is said.
    if (std::string(c.Path).find("orca_zn") != std::string::npos)
      EXPECT_TRUE(log.Entries.size() == 1 &&
                  log.All().find("The file lists 17 orbitals for 104 basis functions") != std::string::npos)
          << log.All();
    else
      EXPECT_TRUE(log.Entries.empty()) << log.All();
    EXPECT_EQ(l->SoftWareName, c.Program);
    EXPECT_EQ(l->GetAOsOrdering(), c.AOsOrdering);
    EXPECT_EQ(l->Basis()->Size(), c.Functions);
    // The AO count on the atoms has to follow the basis, including after a cartesian-to-pure
    // conversion.
    EXPECT_EQ(l->LstOfAtoms()->TotalAOCount(), c.Functions);
    const TMOList& mo = *l->MoList();
    EXPECT_EQ(mo.NumberOfBasisFunctions, c.Functions);
    ASSERT_NE(mo.FAlphaOrbitals, nullptr);
    EXPECT_EQ(mo.FAlphaOrbitals->Count(), c.AlphaOrbitals);
    EXPECT_EQ(l->IsUHF, c.UHF);
    // A twin exists exactly when the file is unrestricted.
    EXPECT_EQ(l.Twin != nullptr, c.UHF);
    EXPECT_EQ(mo.NumberOfAlphaOccOrbitals, c.AlphaOcc);
    EXPECT_EQ(mo.NumberOfBetaOccOrbitals, c.BetaOcc);
    EXPECT_EQ(mo.TotalNumberOfElectrons, c.AlphaOcc + c.BetaOcc);
    // Deviation measures how far the loaded orbitals are from orthonormal in the loaded basis. A
    // wrong sign, scale or function order pushes it far above 1e-6.
    EXPECT_LT(Deviation(l), 1e-6);
  }
}

// A Molpro file is recognised from its own text, so the selector is never called. The other
// writers' files are told apart only by the answer the selector gives.
TEST(MoldenFixtures, DetectionAsksTheSelectorUnlessMolproNamesItself) {
  ZT_REQUIRE_FIXTURES();
  TScriptedMoldenSelector selector;
  // The selector's call list is still empty after this.
  EXPECT_EQ(GetFileType(Fixture("molden/molpro/nh3_molpro2012.molden"), &selector), 12);
  EXPECT_TRUE(selector.Calls.empty());
  // Each file is paired with the answer the scripted selector will give for it.
  const std::pair<const char*, int> asked[] = {{"molden/turbomole/nh3_turbomole.molden", kMoldenTurbomole},
                                               {"molden/orca/nh3_orca.molden", kMoldenORCA},
                                               {"molden/cfour/h2o_ccpvdz_cfour.molden", kMoldenCFOUR}};
  // Codes the detection returns for those three answers, in the same order.
  const int expected[] = {14, 13, 8};
  for (int i = 0; i < 3; ++i) {
    selector.Item = asked[i].second;
    EXPECT_EQ(GetFileType(Fixture(asked[i].first), &selector), expected[i]) << asked[i].first;
  }
  // One call per file that does not name its writer.
  EXPECT_EQ(selector.Calls.size(), 3u);
}

// Coordinates in the Molpro file are given in angstrom. Each one comes back multiplied by
// 1.8897261249293107 bohr per angstrom: x = -0.0074552142 Å becomes about -0.014088 bohr.
TEST(MoldenFixtures, MolproAngstromsAndPureConversion) {
  ZT_REQUIRE_FIXTURES();
  const std::string path = Fixture("molden/molpro/nh3_molpro2012.molden");
  // the cartesian basis as written: 52 functions, two d shells on N
  TAtoms atoms;
  int lineNum = 0;
  // Reading by path returns true and moves lineNum past the atom section.
  ASSERT_TRUE(TMolproReader::ReadAtoms(path, atoms, lineNum));
  EXPECT_NEAR(atoms.Get(0)->X, -0.0074552142 * 1.8897261249293107, 1e-13);
  EXPECT_NEAR(atoms.Get(3)->Z, -1.0696916719 * 1.8897261249293107, 1e-13);
  EXPECT_EQ(atoms.Get(0)->Charge, 7);
  // The raw reader keeps the file's cartesian shells: six d functions each, 52 in all.
  auto cart = TMolproReader::ReadBasis(path, atoms, lineNum);
  EXPECT_EQ(cart->Size(), 52);
  EXPECT_EQ(cart->GetNumberOsShellWithL(2), 2);

  // Loading through code 12 goes on to the conversion: 52 - 2 = 50 functions.
  TLoaded l = Load(path, 12);
  ASSERT_TRUE(l.Ok);
  EXPECT_EQ(l->Basis()->Size(), 52 - 2);  // one function less per d shell
  EXPECT_EQ(l->SoftWareName, "DEFAULT");
  EXPECT_NEAR(l->LstOfAtoms()->Get(0)->X, -0.0074552142 * 1.8897261249293107, 1e-13);
  // After the load, the basis points at the unit's own atom list and not at a separate copy.
  EXPECT_EQ(l->Basis()->ParentAtoms, l->LstOfAtoms());
}

// The same atoms and basis are read twice: once with the coefficients as printed, and once with
// the Turbomole reader's scaling. Only the scaled set passes the orthonormality check.
TEST(MoldenFixtures, TurbomoleScalingIsWhatMakesTheOrbitalsOrthonormal) {
  ZT_REQUIRE_FIXTURES();
  for (const char* f : {"molden/turbomole/nh3_turbomole.molden", "molden/turbomole/neon_turbomole_def2-qzvp.molden"}) {
    SCOPED_TRACE(f);
    // The file is parsed once into text that every reader below then reads from the start.
    auto t = TMoldenText::FromFile(Fixture(f));
    TAtoms atoms;
    int lineNum = 0;
    // lineNum is carried from one reader to the next, so a message can name the line where reading
    // stopped.
    TMolproReader::ReadAtoms(*t, atoms, lineNum);
    auto basis = TMolproReader::ReadBasis(*t, atoms, lineNum);
    auto asPrinted = TMolproReader::LoadFromMoldenFile(*t, atoms, basis.get(), lineNum);
    auto scaled = TTurbomoleReader::LoadFromMoldenFile(*t, atoms, basis.get(), lineNum);
    // A deviation above 1e-2 shows that the printed coefficients, taken as they stand, are not
    // normalised for this basis.
    EXPECT_GT(MaxOrthonormalityDeviation(*basis, asPrinted->FAlphaOrbitals, nullptr), 1e-2);
    EXPECT_LT(MaxOrthonormalityDeviation(*basis, scaled->FAlphaOrbitals, nullptr), 1e-6);
  }
}

// Li2 gives f and g functions on two centres. Their printed signs spoil orthonormality until
// ApplyORCASigns flips them.
TEST(MoldenFixtures, ORCASignsOfFAndGFunctionsShowOnTwoCentres) {
  ZT_REQUIRE_FIXTURES();
  auto t = TMoldenText::FromFile(Fixture("molden/orca/li2.molden.input"));
  TAtoms atoms;
  int lineNum = 0;
  TMolproReader::ReadAtoms(*t, atoms, lineNum);
  // The ORCA variant of the basis reader gives pure shells for this file.
  auto basis = TMolproReader::ReadBasisORCAnorm(*t, atoms, lineNum);
  EXPECT_TRUE(basis->IsPure);
  // AsPrinted leaves the coefficients untouched, so the deviation before the sign step can be
  // measured.
  auto set = molden::LoadMOSet(*t, atoms, basis.get(), lineNum, TMoldenCoefficients::AsPrinted);
  ASSERT_TRUE(set->IsUHF);
  // The set name is the file's base name followed by " - Molecular orbitals".
  EXPECT_EQ(set->Name, "li2.molden.input - Molecular orbitals");
  // The beta list is passed as well, so both spins of this unrestricted set are checked.
  const double before = MaxOrthonormalityDeviation(*basis, set->FAlphaOrbitals, set->OwnBetaList());
  molden::ApplyORCASigns(*set);
  const double after = MaxOrthonormalityDeviation(*basis, set->FAlphaOrbitals, set->OwnBetaList());
  EXPECT_GT(before, 1e-3);
  EXPECT_LT(after, 1e-6);
}

// Molpro, Turbomole and ORCA files of one ammonia calculation must agree on atoms, basis size,
// HOMO energy and HOMO number once each writer's conventions are applied.
TEST(MoldenFixtures, ThreeWritersOfAmmoniaAgree) {
  ZT_REQUIRE_FIXTURES();
  const std::pair<const char*, int> files[] = {{"molden/molpro/nh3_molpro2012.molden", 12},
                                               {"molden/turbomole/nh3_turbomole.molden", 14},
                                               {"molden/orca/nh3_orca.molden", 13}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.first);
    TLoaded l = Load(Fixture(f.first), f.second);
    ASSERT_TRUE(l.Ok);
    EXPECT_EQ(l->LstOfAtoms()->Count(), 4);
    EXPECT_EQ(l->Basis()->Size(), 50);
    ASSERT_NE(l->HOMO(), nullptr);
    // -0.4332 hartree within 1e-4; dividing by kEV undoes the stored eV scale.
    EXPECT_NEAR(l->HOMO()->Energy / kEV, -0.4332, 1e-4);
    EXPECT_EQ(l->HOMONumber(), 5);
  }
}

// One CFOUR file is read by both CFOUR kinds. Ordering 4 reads the functions in Molden's order and
// gives orthonormal orbitals. Ordering 26, the LS order, reads the same coefficients against a
// different function order and fails badly.
TEST(MoldenFixtures, CFOURFilesAreReadInTheirOwnOrderByBothKinds) {
  ZT_REQUIRE_FIXTURES();
  const std::string path = Fixture("molden/cfour/h_fonly_cart_cfour.molden");
  int lineNum = 0;
  TAtoms atoms;
  EXPECT_TRUE(CFOURReaderKind().ReadAtoms(path, atoms, lineNum));
  auto basis = CFOURReaderKind().ReadBasis(path, atoms, lineNum);
  // Natural orbitals read this way share the caller's basis (OwnBasis false) and carry the file's
  // ordering.
  auto nos = CFOURReaderKind().ReadNOs(path, atoms, basis.get(), lineNum);
  EXPECT_EQ(nos->AOsOrdering, 4);
  EXPECT_EQ(nos->Basis, basis.get());
  EXPECT_FALSE(nos->OwnBasis);
  // HasEnergy is true even though every occupation is 0.0.
  EXPECT_TRUE(nos->HasEnergy());  // occupations 0.0
  auto mos = CFOURReader2Kind().ReadMOs(path, atoms, basis.get(), lineNum);
  EXPECT_EQ(mos->AOsOrdering, 26);
  // The file writes its functions in Molden's order: the LS order does not fit it.
  EXPECT_LT(MaxOrthonormalityDeviation(*basis, nos->FAlphaOrbitals, nullptr), 1e-6);
  // A fresh atom list is used, since the atoms list filled for the first kind must not be read
  // into a second time.
  TAtoms atoms2;
  CFOURReader2Kind().ReadAtoms(path, atoms2, lineNum);
  auto basis26 = CFOURReader2Kind().ReadBasis(path, atoms2, lineNum);
  auto mos26 = CFOURReader2Kind().ReadMOs(path, atoms2, basis26.get(), lineNum);
  // A deviation above 1.0 rather than a small one shows the order mismatch, not a rounding issue.
  EXPECT_GT(MaxOrthonormalityDeviation(*basis26, mos26->FAlphaOrbitals, nullptr), 1.0);

  // ReadMOsData reads atoms, basis and orbitals from the path by itself, so the set owns its atoms
  // and basis. It is saved as a natural-orbitals set.
  TMOsData data = CFOURReaderKind().ReadMOsData(path, lineNum);
  ASSERT_NE(data.MOsSet, nullptr);
  EXPECT_TRUE(data.MOsSet->OwnAtoms);
  EXPECT_TRUE(data.MOsSet->OwnBasis);
  EXPECT_EQ(data.MOsSet->GetSavingClassName(), "TNaturalOrbitalsSet");
  EXPECT_EQ(data.Basis->Size(), 10);
}

// RegisterMoldenLoaders adds loader rows for codes 8, 12, 13 and 14 to the program's table. Code
// 19, the LS-ordered CFOUR kind, gets no loader row.
TEST(MoldenFixtures, RegistrationAddsTheFourRows) {
  RegisterMoldenLoaders();
  for (int code : {8, 12, 13, 14}) EXPECT_NE(Loaders().Find(code), nullptr) << code;
  EXPECT_EQ(Loaders().Find(19), nullptr);
  // A local reader list, so the count of exactly one is not affected by the program's own
  // registry.
  TQCReaders readers;
  RegisterCFOURReaderKind(readers);
  ASSERT_EQ(readers.Count(), 1);
  EXPECT_EQ(readers.Get(0)->GetFileType(), 8);
  EXPECT_EQ(readers.Get(0)->GetFileTypeAsString(), "Cfour");
  EXPECT_EQ(readers.Get(0)->GetAOsOrdering(), 4);
  EXPECT_EQ(CFOURReader2Kind().GetFileType(), 19);
  EXPECT_EQ(CFOURReader2Kind().GetFileTypeAsString(), "Cfour with LS ordering");
}

// Molden files NWChem wrote, with the numbers NWChem printed (tools/gen_molden_refs.py).
TEST(MoldenNWChem, CountsAndOrbitalEnergiesAsNWChemPrintedThem) {
  // Each line holds a file name, the basis size, alpha and beta occupied counts and one more
  // field, followed by alpha energies, then "B" and beta energies. That fifth field is read into
  // tag and then overwritten, so the energies start at the sixth field.
  std::ifstream refs(ImportDataPath("molden/nwchem_refs.txt"));
  std::string line;
  int files = 0;
  while (std::getline(refs, line)) {
    std::istringstream in(line);
    std::string name, tag;
    int nbf = 0, occA = 0, occB = 0;
    in >> name >> nbf >> occA >> occB >> tag;
    std::vector<double> ea, eb;
    std::vector<double>* into = &ea;
    while (in >> tag) {
      // "B" only switches the target list; it is not a number.
      if (tag == "B") {
        into = &eb;
        continue;
      }
      into->push_back(std::stod(tag));
    }
    SCOPED_TRACE(name);
    ++files;
    TMessageLog log;
    // Read through the Molpro code 12 path, like a Molpro file.
    TLoaded l = Load(ImportDataPath("molden/" + name), 12);
    ASSERT_TRUE(l.Ok) << log.All();
    EXPECT_TRUE(log.Entries.empty()) << log.All();
    // a cartesian SCF uses the s-like part of its d shells: no conversion
    EXPECT_EQ(l->SoftWareName, "MOLPRO");
    EXPECT_EQ(l->Basis()->Size(), nbf);
    // The file counts as unrestricted exactly when the reference line lists beta energies.
    const bool uhf = !eb.empty();
    EXPECT_EQ(l->IsUHF, uhf);
    const TMOList& mo = *l->MoList();
    EXPECT_EQ(mo.NumberOfAlphaOccOrbitals, occA);
    EXPECT_EQ(mo.NumberOfBetaOccOrbitals, occB);
    // The file may hold more orbitals than the reference lists; only the listed ones are compared,
    // in order.
    ASSERT_GE(mo.FAlphaOrbitals->Count(), static_cast<int>(ea.size()));
    for (size_t i = 0; i < ea.size(); ++i)
      EXPECT_NEAR(mo.FAlphaOrbitals->Get(static_cast<int>(i))->Energy / kEV, ea[i], 5.1e-5) << i;
    if (uhf) {
      ASSERT_GE(mo.FBetaOrbitals->Count(), static_cast<int>(eb.size()));
      for (size_t i = 0; i < eb.size(); ++i)
        EXPECT_NEAR(mo.FBetaOrbitals->Get(static_cast<int>(i))->Energy / kEV, eb[i], 5.1e-5) << i;
    }
    // Tighter than the fixtures' 1e-6 bound.
    EXPECT_LT(Deviation(l), 1e-8);
  }
  // Guards against an empty or missing reference file, which would otherwise pass with no checks
  // at all.
  EXPECT_EQ(files, 2);
}

// ---- the format's rules on made-up files ------------------------------------------------------

// Two hydrogen atoms 1.4 bohr apart, one s function each (exponent 1), bonding and antibonding
// orbitals normalised exactly.
struct TH2 {
  // Columns: name, atom number, atomic number, x, y, z, in bohr because of AU. The atom number
  // column is not what Number ends up as; atoms are numbered by position.
  std::string Atoms = "[Atoms] AU\nH 1 1 0.0 0.0 0.0\nH 2 1 0.0 0.0 1.4\n";
  // For each atom: its number and 0, one s shell with 1 primitive and scale 1.00, then exponent
  // 1.0 and coefficient 1.0. A blank line closes the atom.
  std::string GTO = "[GTO]\n  1 0\n s 1 1.00\n  1.0 1.0\n\n  2 0\n s 1 1.00\n  1.0 1.0\n\n";
  // The two orbitals' occupations and spins, kept as strings so a test can write any text, such as
  // "1.9" or "Beta", into the file.
  std::string Occ1 = "2.0", Occ2 = "0.0", Spin1 = "Alpha", Spin2 = "Alpha";
  std::string After;  // text right after the last orbital

  // One [MO] entry: the four key lines, then coefficient lines for functions 1 and 2. The
  // coefficients are printed with 17 digits so the exact normalisation survives the text.
  std::string Orbital(const std::string& sym, double e, const std::string& spin, const std::string& occ, double c1,
                      double c2) const {
    return " Sym= " + sym + "\n Ene= " + FloatToStr(e) + "\n Spin= " + spin + "\n Occup= " + occ + "\n 1 " +
           FloatToStr(c1, 17) + "\n 2 " + FloatToStr(c2, 17) + "\n";
  }
  std::string Text() const {
    // For normalised s Gaussians with exponents a and b at distance R, the overlap is
    // exp(-ab/(a+b)·R²). With a = b = 1 and R = 1.4 this is exp(-0.98) ≈ 0.375.
    const double s = std::exp(-0.5 * 1.4 * 1.4);  // overlap of the two functions
    // Normalising (φ1 ± φ2) gives b = 1/√(2·1.375) ≈ 0.603 and a = 1/√(2·0.625) ≈ 0.894, so the
    // pair is orthonormal to machine precision.
    const double b = 1 / std::sqrt(2 * (1 + s)), a = 1 / std::sqrt(2 * (1 - s));
    return "[Molden Format]\n" + Atoms + GTO + "[MO]\n" + Orbital("1a", -0.6, Spin1, Occ1, b, b) +
           Orbital("2a", 0.7, Spin2, Occ2, a, -a) + After;
  }
};

// Covers unit headers, "ANGS" or "(AU)"; names cut to two characters; charges from the third
// column; numbers from position; and how a bad row stops the section.
TEST(MoldenRules, AtomSectionUnitsNamesAndNumbers) {
  const auto ang = TMoldenText::FromString("[ATOMS] ANGS\nCarbon 7 6 1.0 -2.0 0.5\nO 8 8 0 0 0\n[GTO]\n");
  TAtoms atoms;
  int lineNum = 0;
  EXPECT_TRUE(TMolproReader::ReadAtoms(*ang, atoms, lineNum));
  ASSERT_EQ(atoms.Count(), 2);
  EXPECT_EQ(atoms.Get(0)->Name, "Ca");  // the first two characters
  EXPECT_EQ(atoms.Get(0)->Charge, 6);
  // The file says 8, but Number is the position in the list.
  EXPECT_EQ(atoms.Get(1)->Number, 2);
  EXPECT_DOUBLE_EQ(atoms.Get(0)->Y, -2.0 * 1.8897261249293107);
  const auto au = TMoldenText::FromString("[Atoms] (AU)\nC 1 6 1.0 -2.0 0.5\n");
  TAtoms atoms2;
  EXPECT_TRUE(TMolproReader::ReadAtoms(*au, atoms2, lineNum));
  EXPECT_DOUBLE_EQ(atoms2.Get(0)->Y, -2.0);
  // a bad line ends the section: false, with the atoms read before it kept
  const auto bad = TMoldenText::FromString("[Atoms] AU\nC 1 6 1.0 -2.0 0.5\nN 2 x 0 0 0\nO 3 8 0 0 0\n");
  TAtoms atoms3;
  EXPECT_FALSE(TMolproReader::ReadAtoms(*bad, atoms3, lineNum));
  EXPECT_EQ(atoms3.Count(), 1);
  TAtoms none;
  // With no atom section at all, ReadAtoms returns false and leaves the list empty.
  EXPECT_FALSE(TMolproReader::ReadAtoms(*TMoldenText::FromString("[GTO]\n"), none, lineNum));
}

// The CFOUR reader takes fields by column, so the "ANGS" header is not applied and x stays 1.5.
TEST(MoldenRules, CFOURAtomsStandInFixedColumns) {
  // columns: name 1-5, atomic number 12-15, x 16-35, y 36-55, z 56-75; no unit factor
  const std::string line = "Cl       1   17        1.5000000000       -0.2500000000        0.0000000000";
  const auto t = TMoldenText::FromString("[ATOMS] ANGS\n" + line + "\n[GTO]\n");
  TAtoms atoms;
  int lineNum = 0;
  EXPECT_TRUE(TMoldenReader::ReadAtoms(*t, atoms, lineNum));
  ASSERT_EQ(atoms.Count(), 1);
  EXPECT_EQ(atoms.Get(0)->Name, "Cl");
  EXPECT_EQ(atoms.Get(0)->Charge, 17);
  EXPECT_DOUBLE_EQ(atoms.Get(0)->X, 1.5);
  EXPECT_DOUBLE_EQ(atoms.Get(0)->Y, -0.25);
}

// The [GTO] section lists atom 2 before atom 1, and the atoms are reordered to match. The sp shell
// with two primitives becomes an s function and three p functions, so the size is 1 (H s) + 1 (O
// s) + 3 (O p).
TEST(MoldenRules, BasisOrderReordersTheAtomsAndSPShellsSplit) {
  const std::string text =
      "[Atoms] AU\nO 1 8 0 0 0\nH 2 1 0 0 1.8\n[GTO]\n  2 0\n s 1 1.0\n  1.0 1.0\n\n  1 0\n sp 2 1.0\n"
      "  5.0 0.6 0.4\n  1.0D0 0.5 0.7\n\n";
  const auto t = TMoldenText::FromString(text);
  TAtoms atoms;
  int lineNum = 0;
  TMolproReader::ReadAtoms(*t, atoms, lineNum);
  auto basis = TMolproReader::ReadBasis(*t, atoms, lineNum);
  EXPECT_EQ(atoms.Get(0)->Name, "H");  // the basis section's order
  EXPECT_EQ(atoms.Get(0)->Number, 1);
  EXPECT_EQ(atoms.Get(1)->Name, "O");
  ASSERT_EQ(basis->Size(), 1 + 1 + 3);
  EXPECT_EQ(basis->Get(0)->ParentAtom(), atoms.Get(0));
  // m numbers the functions of an atom: 1 for the s part of the SP pair, 2 for px.
  EXPECT_EQ(basis->Get(1)->m, 1);  // the s shell of the SP pair
  EXPECT_EQ(basis->Get(2)->m, 2);  // then px
  // Both primitives of the sp line stay in the s function's contraction.
  EXPECT_EQ(basis->Get(1)->ContractedGaussFunctionTerm->Count(), 2);
  // an atom left out of the basis section: the order stays
  const auto partial = TMoldenText::FromString(
      "[Atoms] AU\nO 1 8 0 0 0\nH 2 1 0 0 1.8\n[GTO]\n  2 0\n s 1 1.0\n  1.0 1.0\n\n");
  TAtoms atoms2;
  TMolproReader::ReadAtoms(*partial, atoms2, lineNum);
  TMolproReader::ReadBasis(*partial, atoms2, lineNum);
  EXPECT_EQ(atoms2.Get(0)->Name, "O");
}

// The occupations decide the counts, restricted versus unrestricted, and the set's name. Each
// block copies the base TH2, so the blocks do not affect one another.
TEST(MoldenRules, SpinsOccupationsAndSetNames) {
  TH2 h2;
  {  // 2, 2, 1, 0 on four orbitals of a restricted file: 3 alpha, 2 beta, 5 electrons
    TH2 four = h2;
    // The added orbitals have zero coefficients. Only the counts are checked in this block, never
    // orthonormality.
    four.After = four.Orbital("3a", 0.8, "Alpha", "1.0", 0, 0) + four.Orbital("4a", 0.9, "Alpha", "0.0", 0, 0);
    four.Occ2 = "2.0";
    TTempDir dir;
    TMessageLog log;
    TLoaded l = Load(dir.Write("four.molden", four.Text()), 12);
    ASSERT_TRUE(l.Ok);
    // Orbitals with occupation 2, 2 and 1 give 3 alpha; those with 2 and 2 give 2 beta; 3 + 2 = 5
    // electrons.
    EXPECT_EQ(l->MoList()->NumberOfAlphaOccOrbitals, 3);
    EXPECT_EQ(l->MoList()->NumberOfBetaOccOrbitals, 2);
    EXPECT_EQ(l->MoList()->TotalNumberOfElectrons, 5);
  }
  {  // one electron in a restricted listing of every orbital: no half of an unrestricted one
    TH2 one = h2;
    one.Occ1 = "1.0";
    TTempDir dir;
    TMessageLog log;
    TLoaded l = Load(dir.Write("one.molden", one.Text()), 12);
    ASSERT_TRUE(l.Ok) << log.All();
    EXPECT_FALSE(l->IsUHF);
    EXPECT_EQ(l->MoList()->FAlphaOrbitals->Count(), 2);
    EXPECT_TRUE(log.Entries.empty()) << log.All();
  }
  {  // CFOUR writes 1 for every occupied orbital of a restricted listing: a short one is kept,
     // with the warning that names both numbers
    TH2 one = h2;
    one.Occ1 = "1.0";
    // The CFOUR reader needs the fixed-column rows.
    one.Atoms = "[ATOMS] AU\nH        1    1        0.0000000000        0.0000000000        0.0000000000\n"
                "H        2    1        0.0000000000        0.0000000000        1.4000000000\n";
    TTempDir dir;
    TMessageLog log;
    // The text is cut just before the second orbital, so one orbital is left for two functions.
    // CFOUR's code 8 keeps it and warns.
    TLoaded l = Load(dir.Write("one.molden", one.Text().substr(0, one.Text().find(" Sym= 2a"))), 8);
    ASSERT_TRUE(l.Ok) << log.All();
    EXPECT_EQ(l->MoList()->FAlphaOrbitals->Count(), 1);
    ASSERT_EQ(log.Entries.size(), 1u) << log.All();
    EXPECT_NE(log.Entries[0].Text.find("The file lists 1 orbitals for 2 basis functions"), std::string::npos)
        << log.All();
  }
  {  // "Spin=Beta" without a blank makes an unrestricted set
    TH2 u = h2;
    u.Spin2 = "Beta";
    u.Occ1 = "1.0";
    // The name given here supplies the set name. The folder part is dropped and only "h2.molden"
    // is used.
    const auto t = TMoldenText::FromString(u.Text(), "/some/folder/h2.molden");
    TAtoms atoms;
    int lineNum = 0;
    TMolproReader::ReadAtoms(*t, atoms, lineNum);
    auto basis = TMolproReader::ReadBasis(*t, atoms, lineNum);
    auto set = TMolproReader::LoadFromMoldenFile(*t, atoms, basis.get(), lineNum);
    EXPECT_TRUE(set->IsUHF);
    // With the second orbital marked Beta, each spin holds one orbital.
    EXPECT_EQ(set->GetOrbCount(kSpinAlpha), 1);
    EXPECT_EQ(set->GetOrbCount(kSpinBeta), 1);
    EXPECT_EQ(set->Name, "h2.molden - Molecular orbitals");
    EXPECT_NEAR(set->GetOrb(0, kSpinAlpha)->Energy, -0.6 * kEV, 1e-12);
    // Symmetry() returns the text after "Sym=" as written.
    EXPECT_EQ(set->GetOrb(0, kSpinAlpha)->Symmetry(), "1a");
  }
  {  // fractional occupations: natural orbitals
    // With occupations 1.9 and 0.1, neither 0 nor 2, the set is taken as natural orbitals.
    TH2 n = h2;
    n.Occ1 = "1.9";
    n.Occ2 = "0.1";
    const auto t = TMoldenText::FromString(n.Text(), "h2.molden");
    TAtoms atoms;
    int lineNum = 0;
    TMolproReader::ReadAtoms(*t, atoms, lineNum);
    auto basis = TMolproReader::ReadBasis(*t, atoms, lineNum);
    auto set = TMolproReader::LoadFromMoldenFile(*t, atoms, basis.get(), lineNum);
    EXPECT_FALSE(set->IsUHF);
    EXPECT_EQ(set->Name, "h2.molden - Natural orbitals");
    // HasEnergy is false even though the text still has Ene= lines.
    EXPECT_FALSE(set->HasEnergy());
  }
}

TEST(MoldenRules, AnotherSectionAfterTheOrbitalsEndsThem) {
  // Molpro writes nothing after [MO], but other writers add sections; a section title right
  // after the last orbital must not be taken for a further orbital.
  TH2 h2;
  // The "[Molden variables]" title comes right after the second orbital's last coefficient.
  h2.After = "[Molden variables]\nX= 1\n";
  TH2 tight = h2;  // and [MO] right after the last primitive
  // GTO ends with a blank line; removing its last newline puts "[MO]" right under the last
  // primitive.
  tight.GTO.pop_back();
  TH2 blanks = h2;  // blank lines between the orbitals and the next section
  blanks.After = "\n  \n" + h2.After;
  // The plain text is run through the Molpro, Turbomole and ORCA codes, and the two variants
  // through one or two of them. Every case must give both orbitals and no message.
  const std::pair<int, std::string> cases[] = {
      {12, h2.Text()}, {14, h2.Text()}, {13, h2.Text()}, {12, tight.Text()}, {12, blanks.Text()}, {13, blanks.Text()}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto& [code, text] = cases[i];
    TTempDir dir;
    TMessageLog log;
    TLoaded l = Load(dir.Write("h2.molden", text), code);
    ASSERT_TRUE(l.Ok) << log.All();
    EXPECT_EQ(l->MoList()->FAlphaOrbitals->Count(), 2);
    EXPECT_LT(Deviation(l), 1e-12);
    EXPECT_TRUE(log.Entries.empty()) << log.All();
  }
}

// The ORCA variant reads a d shell as 5 pure functions when the title names orca_2mkl or the file
// has a [5D] line. Without either it keeps 6, and Molpro's reader keeps 6 even with [5D].
TEST(MoldenRules, ORCAShellsArePureWhenTheFileSaysSo) {
  const std::string gto = "[Atoms] AU\nC 1 6 0 0 0\n[GTO]\n  1 0\n d 1 1.0\n  1.0 1.0\n\n";
  // One counter is reused by every read below; nothing here checks its value.
  int lineNum = 0;
  for (const std::string& marker : {std::string("[Title]\n created by orca_2mkl\n"), std::string("[5D]\n")}) {
    TAtoms atoms;
    const auto t = TMoldenText::FromString("[Molden Format]\n" + marker + gto);
    TMolproReader::ReadAtoms(*t, atoms, lineNum);
    EXPECT_EQ(TMolproReader::ReadBasisORCAnorm(*t, atoms, lineNum)->Size(), 5) << marker;
  }
  TAtoms atoms;
  const auto plain = TMoldenText::FromString("[Molden Format]\n" + gto);
  TMolproReader::ReadAtoms(*plain, atoms, lineNum);
  EXPECT_EQ(TMolproReader::ReadBasisORCAnorm(*plain, atoms, lineNum)->Size(), 6);
  TAtoms atoms2;
  const auto molpro = TMoldenText::FromString("[Molden Format]\n[5D]\n" + gto);
  TMolproReader::ReadAtoms(*molpro, atoms2, lineNum);
  EXPECT_EQ(TMolproReader::ReadBasis(*molpro, atoms2, lineNum)->Size(), 6);  // Molpro's reader: cartesian
}

TEST(MoldenRules, ACartesianSetThatUsesItsLowerLPartIsNotConverted) {
  // one d shell whose only orbital is the s-like combination x² + y² + z²
  const double n = 1 / std::sqrt(3 + 6 * (1.0 / 3));  // norm of dxx + dyy + dzz (<xx|yy> = 1/3)
  // Functions 1 to 3 get n; functions 4 to 6 are 0.
  const std::string text = "[Atoms] AU\nC 1 6 0 0 0\n[GTO]\n  1 0\n d 1 1.0\n  1.0 1.0\n\n[MO]\n Ene= 1.0\n Occup= 0\n"
                           " 1 " + FloatToStr(n, 17) + "\n 2 " + FloatToStr(n, 17) + "\n 3 " + FloatToStr(n, 17) +
                           "\n 4 0\n 5 0\n 6 0\n";
  TTempDir dir;
  TMessageLog log;
  TLoaded l = Load(dir.Write("d.molden", text), 12);
  ASSERT_TRUE(l.Ok) << log.All();
  // The orbital uses only the s-like part of the d shell, which pure functions cannot hold. The
  // set stays cartesian, marked "MOLPRO", with 6 functions.
  EXPECT_EQ(l->SoftWareName, "MOLPRO");
  EXPECT_EQ(l->Basis()->Size(), 6);
  EXPECT_LT(Deviation(l), 1e-12);
}

TEST(MoldenRules, OrbitalsThatAreNotOrthonormalGetOneWarning) {
  TH2 h2;
  std::string text = h2.Text();
  const size_t at = text.find("\n 1 ");
  // The first orbital's first coefficient line is replaced up to its newline with 1.5, breaking
  // its normalisation.
  text.replace(at, text.find('\n', at + 1) - at, "\n 1 1.50000000000000");  // spoils the first coefficient
  TTempDir dir;
  TMessageLog log;
  TLoaded l = Load(dir.Write("bad.molden", text), 12);
  // The file still loads; the fault gives one warning, not a failure.
  ASSERT_TRUE(l.Ok);
  ASSERT_EQ(log.Entries.size(), 1u) << log.All();
  EXPECT_EQ(log.Entries[0].Kind, TMessageKind::Warning);
  EXPECT_NE(log.Entries[0].Text.find("not orthonormal"), std::string::npos);
}

TEST(MoldenRules, ToleranceFollowsThePrintedPrecision) {
  // With 0 or a tiny first argument the result is floored at 1e-6. With 5e-7 and 100 it is
  // 50·5e-7·10 = 2.5e-4.
  EXPECT_DOUBLE_EQ(OrthonormalityTolerance(0, 100), 1e-6);
  EXPECT_DOUBLE_EQ(OrthonormalityTolerance(5e-13, 100), 1e-6);
  EXPECT_NEAR(OrthonormalityTolerance(5e-7, 100), 50 * 5e-7 * 10, 1e-15);  // six printed decimals
}

// ---- bad input ------------------------------------------------------------------------------------

TEST(MoldenBadInput, EachFaultGivesTheReadersMessage) {
  // Each broken text is derived from the good H2 file by one edit. It must fail under every code
  // listed for it, giving exactly one message that starts "Cannot read file" and contains the
  // cause.
  TH2 h2;
  const std::string good = h2.Text();
  struct TCase {
    const char* Name;
    std::string Text;
    const char* Cause;  // a part of the cause line; "" for the standard message alone
    // By default a case runs under all four Molden codes.
    std::vector<int> Codes = {12, 13, 14, 8};
  };
  std::string beyond = good;
  // The second coefficient line of the first orbital is renumbered 3, although that orbital has
  // only functions 1 and 2.
  beyond.replace(beyond.find("\n 2 "), 4, "\n 3 ");
  // The text keeps the newline before the last function 2 line and drops that line, so the last
  // orbital lacks a coefficient.
  std::string fewer = good.substr(0, good.rfind("\n 2 ") + 1);
  std::string noGto = good;
  // Removes everything from [GTO] up to [MO].
  noGto.erase(noGto.find("[GTO]"), noGto.find("[MO]") - noGto.find("[GTO]"));
  std::string atomBeyond = good;
  // The second atom's header names atom 9, but only two atoms exist.
  atomBeyond.replace(atomBeyond.find("  2 0"), 5, "  9 0");
  std::string hugePrims = good;
  // A primitive count no file could hold.
  hugePrims.replace(hugePrims.find(" s 1 1.00"), 9, " s 999999999 1.00");
  std::string badExponent = good;
  // A negative exponent.
  badExponent.replace(badExponent.find("  1.0 1.0"), 9, "  -1.0 1.0");
  std::string badShell = good;
  // An unknown shell letter.
  badShell.replace(badShell.find(" s 1 1.00"), 9, " x 1 1.00");
  // The text ends just before [MO].
  std::string noMO = good.substr(0, good.find("[MO]"));
  std::string noAtoms = good;
  // Removes everything from [Atoms] up to [GTO].
  noAtoms.erase(noAtoms.find("[Atoms]"), noAtoms.find("[GTO]") - noAtoms.find("[Atoms]"));
  // Damage that used to end the [MO] listing early without a word.  The orbitals run from line
  // 15 (Sym= 1a) to 20 and from 21 (Sym= 2a) to 26.
  const size_t second = good.find(" Sym= 2a");
  // second - 1 is the newline ending the first orbital. Four characters back, the text ends inside
  // its last coefficient, with no newline.
  std::string cutInCoefficient = good.substr(0, second - 4);  // the file ends inside line 20's number
  std::string blankBetween = good;
  // Puts an empty line just before the second orbital.
  blankBetween.insert(second, "\n");
  std::string badKey = good;
  badKey.replace(second, 5, " Sxm=");
  std::string badSpin = good;
  // The first "Alpha" after the second orbital's start is that orbital's spin.
  badSpin.replace(badSpin.find("Alpha", second), 5, "Alphx");
  std::string splitNumber = good;
  // Puts a blank three characters before the end of the first coefficient line.
  splitNumber.insert(splitNumber.find('\n', splitNumber.find("\n 1 ") + 1) - 3, " ");
  std::string noKeys = good;
  // Removes the second orbital's four key lines, so its coefficient lines follow directly after
  // the first orbital.
  noKeys.erase(second, good.find("\n 1 ", second) + 1 - second);
  TH2 uhf = h2;  // two alpha orbitals, then one beta (lines 27 to 32)
  uhf.Occ1 = "1.0";
  uhf.After = h2.Orbital("1b", -0.5, "Beta", "1.0", 0.5, 0.5);
  // A lone alpha orbital holding 1, cut before the second orbital, looks like half of an
  // unrestricted file. It runs only under codes 12, 13 and 14, because CFOUR keeps a short
  // listing, as the spins test shows.
  TH2 oneElectron = h2;  // an alpha orbital holding 1, as unrestricted listings write them
  oneElectron.Occ1 = "1.0";
  const std::string alphaHalf = oneElectron.Text().substr(0, oneElectron.Text().find(" Sym= 2a"));
  // a row of [Atoms] repeated: a third nucleus on the spot of the second, with no functions
  TH2 repeatedRow = h2;
  repeatedRow.Atoms = "[Atoms] AU\nH 1 1 0.0 0.0 0.0\nH 2 1 0.0 0.0 1.4\nH 2 1 0.0 0.0 1.4\n";
  // The same fault in fixed columns, for code 8 only.
  std::string repeatedCfourRow = h2.Text();
  repeatedCfourRow.replace(repeatedCfourRow.find(h2.Atoms), h2.Atoms.size(),
                           "[ATOMS] AU\nH        1    1        0.0000000000        0.0000000000        0.0000000000\n"
                           "H        2    1        0.0000000000        0.0000000000        1.4000000000\n"
                           "H        2    1        0.0000000000        0.0000000000        1.4000000000\n");
  // The same short beta listing, now closed by a section title instead of the end of the file,
  // gives a different message.
  TH2 uhfThenSection = uhf;
  uhfThenSection.After += "[Molden variables]\nX= 1\n";
  const TCase cases[] = {
      {"cut inside the last coefficient of an orbital", cutInCoefficient, "The file ends early, in line 20."},
      {"cut inside the file's last number", good.substr(0, good.size() - 4), "The file ends early, in line 26."},
      {"cut in the blanks that open a line", good + " ", "The file ends early, in line 27."},
      // (CFOUR writes 1 for an occupied orbital of a restricted listing too)
      {"the alpha half of an unrestricted listing", alphaHalf, "The file ends early, in line 20.", {12, 13, 14}},
      {"beta orbitals fewer than alpha at the end of the file", uhf.Text(), "The file ends early, in line 32."},
      {"beta orbitals fewer than alpha before another section", uhfThenSection.Text(),
       "Line 33: the [MO] section lists 2 alpha orbitals, but its beta listing ends here after 1."},
      {"a blank line between orbitals", blankBetween,
       "Line 22: orbital text after the blank line 21, which ends the [MO] section."},
      {"an unknown key", badKey, "Line 21: 'Sxm' is not a key of an orbital"},
      {"a damaged spin", badSpin, "Line 23: 'Alphx' is not a spin (Alpha or Beta)."},
      {"a coefficient split by a blank", splitNumber, "Line 19: a line with a function number and a coefficient was expected."},
      {"an orbital without its key lines", noKeys, "Line 21: the Sym=, Ene=, Spin= and Occup= lines of an orbital were expected."},
      {"index beyond the basis", beyond, "function 3 where function 2"},
      {"fewer coefficients", fewer, ""},
      {"no [GTO]", noGto, "No basis set"},
      {"atom beyond the list", atomBeyond, "names atom 9"},
      {"primitive count", hugePrims, "primitives"},
      {"negative exponent", badExponent, "exponent"},
      {"unknown shell letter", badShell, "shell type"},
      {"no [MO]", noMO, "No orbitals"},
      {"a repeated atom row", repeatedRow.Text(), "In the [Atoms] section atoms 2 and 3 stand on the same spot: a row is "
       "repeated or damaged.", {12, 13, 14}},
      {"a repeated atom row of CFOUR", repeatedCfourRow, "In the [Atoms] section atoms 2 and 3 stand on the same spot: a "
       "row is repeated or damaged.", {8}},
      {"no atoms", noAtoms, "No atoms"},
      {"empty file", "", "No atoms"},
      {"binary", std::string("\x01\x02\xff[GTO]\x00\x80", 10), "No atoms"},
  };
  // CFOUR's atom lines stand in fixed columns
  const auto forCode = [&](const std::string& text, int code) {
    std::string t = text;
    const size_t at = t.find(h2.Atoms);
    if (code == 8 && at != std::string::npos)
      t.replace(at, h2.Atoms.size(),
                "[ATOMS] AU\nH        1    1        0.0000000000        0.0000000000        0.0000000000\n"
                "H        2    1        0.0000000000        0.0000000000        1.4000000000\n");
    return t;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int code : c.Codes) {
      TTempDir dir;
      TMessageLog log;
      TLoaded l = Load(dir.Write("bad.molden", forCode(c.Text, code)), code);
      EXPECT_FALSE(l.Ok) << code;
      ASSERT_EQ(log.Entries.size(), 1u) << code << log.All();
      // An rfind at position 0 that returns 0 means the text starts with that phrase.
      EXPECT_EQ(log.Entries[0].Text.rfind("Cannot read file", 0), 0u) << log.All();
      // An empty Cause is found at position 0, so those cases check only the standard opening.
      EXPECT_NE(log.Entries[0].Text.find(c.Cause), std::string::npos) << code << log.All();
    }
  }
}

// Every fixture cut at half its length must fail with one message. Cuts that land in the atoms,
// the basis or the orbitals are all covered across the files.
TEST(MoldenBadInput, EveryFixtureCutInHalf) {
  ZT_REQUIRE_FIXTURES();
  for (const TFixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.Path);
    // The file is opened in binary so its line ends reach the half-file unchanged.
    std::ifstream in(Fixture(c.Path), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TTempDir dir;
    TMessageLog log;
    TLoaded l = Load(dir.Write("half.molden", text.substr(0, text.size() / 2)), c.Code);
    EXPECT_FALSE(l.Ok);
    ASSERT_EQ(log.Entries.size(), 1u) << log.All();
    EXPECT_EQ(log.Entries[0].Text.rfind("Cannot read file", 0), 0u);
  }
}

// Fortran "D"/"d" exponents, CRLF and lone CR line ends, and a missing final newline must all read
// the same two orthonormal orbitals.
TEST(MoldenBadInput, LineEndsAndFortranExponentsAreAllRead) {
  TH2 h2;
  std::string text = h2.Text();
  std::string dExp = text;
  // "0.1D+01" and "0.1d1" both equal 1.0, so the basis is unchanged.
  dExp.replace(dExp.find("  1.0 1.0"), 9, "  0.1D+01 0.1d1");
  std::string crlf, cr;
  // Builds the two line-end variants in one pass over the text.
  for (char ch : text) {
    crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    cr += ch == '\n' ? '\r' : ch;
  }
  // Drops the newline after the last coefficient.
  std::string noFinal = text.substr(0, text.size() - 1);
  for (const std::string& t : {dExp, crlf, cr, noFinal}) {
    TTempDir dir;
    TMessageLog log;
    TLoaded l = Load(dir.Write("h2.molden", t), 12);
    ASSERT_TRUE(l.Ok) << log.All();
    EXPECT_EQ(l->MoList()->FAlphaOrbitals->Count(), 2);
    EXPECT_LT(Deviation(l), 1e-12);
  }
}

}  // namespace
