// Texts of a calculation's basis in other programs' input formats.
//
// The water exports of tests/data/basis/export_* are checked against independent programs by
// tools/check_basis_export.py (NWChem and Psi4 compute the same SCF energy with them as with
// their own library basis); the numbers it found are in export_energies.txt.  Set
// ZT_REGENERATE_GOLDEN=1 to rewrite the export files after a deliberate change of the texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "basis/basisexport.h"
#include "basis/basislibrary.h"
#include "basis/shellbasis.h"
#include "basis_test_util.h"
#include "hand_basis_util.h"
#include "chem/shells.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "core/textutil.h"

namespace zt {
namespace {

using Lines = std::vector<std::string>;

std::unique_ptr<TAtoms> ChargedWater() {
  auto atoms = test::MakeWater();
  atoms->Get(0)->Charge = 8;
  atoms->Get(1)->Charge = 1;
  atoms->Get(2)->Charge = 1;
  return atoms;
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("zt_basisexport_" + name)).string();
}

bool HasInfOrNan(const Lines& lines) {
  for (const auto& l : lines) {
    const std::string u = UpperCase(l);
    if (u.find("INF") != std::string::npos || u.find("NAN") != std::string::npos) return true;
  }
  return false;
}

// Compares with a committed file, or rewrites it when ZT_REGENERATE_GOLDEN is set.
void ExpectGolden(const Lines& lines, const std::string& name) {
  const std::string path = test::DataPath(name);
  if (std::getenv("ZT_REGENERATE_GOLDEN")) {
    WriteTextFileLines(path, lines);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(ReadTextFileLines(path), lines) << name;
}

// ---------------------------------------------------------------------------------------------
// Round trips through the library reader.

struct RoundTripCase {
  const char* file;
  bool pure;
};

// The shells of one element of a library text.
std::vector<TLibraryShell> ShellsOf(const std::vector<TLibraryShell>& all, const std::string& element) {
  std::vector<TLibraryShell> r;
  for (const auto& s : all)
    if (SameText(s.AtomName, element)) r.push_back(s);
  return r;
}

void ExpectSameShellsUpToOneFactor(const std::vector<TLibraryShell>& a, const std::vector<TLibraryShell>& b,
                                   const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t s = 0; s < a.size(); ++s) {
    ASSERT_EQ(a[s].L, b[s].L) << what << " shell " << s;
    ASSERT_EQ(a[s].Exps.size(), b[s].Exps.size()) << what << " shell " << s;
    // One normalisation factor per shell: the ratio of the largest coefficients.
    size_t kMax = 0;
    for (size_t k = 0; k < a[s].Coefs.size(); ++k)
      if (std::fabs(a[s].Coefs[k]) > std::fabs(a[s].Coefs[kMax])) kMax = k;
    const double factor = b[s].Coefs[kMax] / a[s].Coefs[kMax];
    for (size_t k = 0; k < a[s].Exps.size(); ++k) {
      EXPECT_NEAR(b[s].Exps[k], a[s].Exps[k], 1e-12 * a[s].Exps[k]) << what << " shell " << s;
      EXPECT_NEAR(b[s].Coefs[k], a[s].Coefs[k] * factor, 1e-12 * std::max(1.0, std::fabs(b[s].Coefs[k])))
          << what << " shell " << s << " primitive " << k;
    }
  }
}

void CheckRoundTrip(const RoundTripCase& c, bool qchem) {
  auto atoms = ChargedWater();
  auto basis = test::LibraryBasis(*atoms, c.file, c.pure, qchem ? kOrderQChem : kOrderGaussian);
  Lines text = qchem ? PrintAsQchem(*basis, kOrderQChem) : PrintAsGaussian(*basis, kOrderGaussian);
  const std::string what = std::string(c.file) + (c.pure ? " pure" : " cart") + (qchem ? " Q-Chem" : " Gaussian");
  ASSERT_FALSE(HasInfOrNan(text)) << what;
  if (qchem) {
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.front(), "$basis");
    EXPECT_EQ(text.back(), "$end");
    text = Lines(text.begin() + 1, text.end() - 1);
  }
  // One block per element: water gives O and H.
  EXPECT_EQ(std::count(text.begin(), text.end(), "****"), 2) << what;
  const std::string file = TempPath("roundtrip.gbs");
  WriteTextFileLines(file, text);

  // The exported shells are the library's, up to one factor per shell.
  const auto original = ReadBasisLibrary(ReadTextFileLines(test::DataPath(c.file)), c.file);
  const auto exported = ReadBasisLibrary(ReadTextFileLines(file), file);
  for (const char* el : {"O", "H"}) ExpectSameShellsUpToOneFactor(ShellsOf(original, el), ShellsOf(exported, el), what + " " + el);

  // Read back by the basis reader onto a second molecule, the basis is the same.
  auto atoms2 = ChargedWater();
  TShellBasis shells(atoms2.get());
  shells.LoadFromFile(file);
  auto basis2 = shells.GetBasisForAtoms(atoms2.get(), true, c.pure, qchem ? kOrderQChem : kOrderGaussian, true);
  ASSERT_EQ(basis2->Size(), basis->Size()) << what;
  for (int i = 0; i < basis->Size(); ++i) {
    const auto& t1 = *basis->Get(i)->ContractedGaussFunctionTerm;
    const auto& t2 = *basis2->Get(i)->ContractedGaussFunctionTerm;
    ASSERT_EQ(basis->Get(i)->m, basis2->Get(i)->m);
    ASSERT_EQ(t1.Count(), t2.Count());
    for (int p = 0; p < t1.Count(); ++p) {
      EXPECT_NEAR(t2.Get(p)->Alpha, t1.Get(p)->Alpha, 1e-12 * t1.Get(p)->Alpha);
      EXPECT_NEAR(t2.Get(p)->ContractedFactor, t1.Get(p)->ContractedFactor,
                  1e-12 * std::max(1.0, std::fabs(t1.Get(p)->ContractedFactor)))
          << what << " function " << i;
    }
  }
  std::filesystem::remove(file);
}

TEST(BasisExport, GaussianAndQChemTextsReadBackAsTheSameBasis) {
  for (const RoundTripCase& c : {RoundTripCase{"6-31gs.gbs", false}, RoundTripCase{"6-31gs.gbs", true},
                                 RoundTripCase{"cc-pvdz.gbs", false}, RoundTripCase{"cc-pvdz.gbs", true}})
    for (bool qchem : {false, true}) CheckRoundTrip(c, qchem);
}

// ---------------------------------------------------------------------------------------------
// The water exports that NWChem and Psi4 were run with.

struct ExportCase {
  const char* file;
  bool pure;
  const char* stem;
};
const ExportCase kExportCases[] = {{"6-31gs.gbs", false, "water_631gs_cart"},
                                   {"6-31gs.gbs", true, "water_631gs_pure"},
                                   {"cc-pvdz.gbs", false, "water_ccpvdz_cart"},
                                   {"cc-pvdz.gbs", true, "water_ccpvdz_pure"}};

TEST(BasisExport, WaterExportsEqualTheTextsCheckedByNWChemAndPsi4) {
  for (const auto& c : kExportCases) {
    auto atoms = ChargedWater();
    auto g = test::LibraryBasis(*atoms, c.file, c.pure, kOrderGaussian);
    ExpectGolden(PrintAsGaussian(*g, kOrderGaussian), std::string("export_") + c.stem + ".gbs");
    auto atomsN = ChargedWater();
    auto n = test::LibraryBasis(*atomsN, c.file, c.pure, kOrderNWChem);
    const Lines nw = PrintAsNWChem(*n, kOrderNWChem);
    ASSERT_FALSE(nw.empty());
    EXPECT_EQ(nw.front(), c.pure ? "BASIS \"ao basis\" spherical" : "BASIS \"ao basis\"");
    ExpectGolden(nw, std::string("export_") + c.stem + ".nw");
  }
}

// The energies tools/check_basis_export.py found: each program gives the same SCF energy with the
// exported basis as with its own library basis.
TEST(BasisExport, ExternalProgramsGaveTheLibraryEnergyWithTheExports) {
  const auto lines = ReadTextFileLines(test::DataPath("export_energies.txt"));
  std::map<std::string, int> seen;
  for (const auto& l : lines) {
    if (l.empty() || l[0] == '#') continue;
    ASSERT_EQ(CountTokens(l), 4) << l;
    const std::string program = GetToken(l, 1), stem = GetToken(l, 2);
    const double eExport = ParseFloat(GetToken(l, 3)), eLibrary = ParseFloat(GetToken(l, 4));
    EXPECT_LT(eExport, -75.0) << l;  // a converged water SCF
    EXPECT_NEAR(eExport, eLibrary, 1e-8) << l;
    ++seen[program + " " + stem];
  }
  for (const auto& c : kExportCases)
    for (const char* p : {"nwchem", "psi4"}) EXPECT_EQ(seen[std::string(p) + " " + c.stem], 1) << p << " " << c.stem;
}

// Runs the check itself where the programs are installed (a few seconds; CI has neither).
TEST(BasisExport, ExternalProgramsAcceptTheExports) {
  if (!std::filesystem::exists("/usr/bin/nwchem") || !std::filesystem::exists("/usr/bin/psi4") ||
      !std::filesystem::exists("/usr/bin/python3"))
    GTEST_SKIP() << "NWChem or Psi4 is not installed";
  const std::string script = std::string(ZT_TEST_DATA_DIR) + "/../../tools/check_basis_export.py";
  const std::string out = TempPath("energies.txt");
  const std::string cmd = "/usr/bin/python3 " + script + " --out " + out + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const auto lines = ReadTextFileLines(out);
  int n = 0;
  for (const auto& l : lines) {
    if (l.empty() || l[0] == '#') continue;
    EXPECT_NEAR(ParseFloat(GetToken(l, 3)), ParseFloat(GetToken(l, 4)), 1e-8) << l;
    ++n;
  }
  EXPECT_EQ(n, 8);
  std::filesystem::remove(out);
}

// ---------------------------------------------------------------------------------------------
// Fixed layouts.

TEST(BasisExport, GamessGroupOfAHandBasis) {
  // One primitive per shell: the exported coefficient is exactly the source's 1.
  auto hb = test::MakeHandBasis({{"C", 6, 0, 0, 0}, {"H", 1, 0, 0, 2.05}},
                          {{0, 0, {{71.6168370, 1.0}}}, {0, 1, {{2.9412494, 1.0}}}, {0, 2, {{0.8, 1.0}}},
                           {1, 0, {{0.5, 1.0}}}});
  const Lines expected{" $DATA",
                       " Name",
                       " C1",
                       " C  6.0     0.000000    0.000000    0.000000",
                       "S  1",
                       "     1       71.6168370000           1.0000000000",
                       "P  1",
                       "     1        2.9412494000           1.0000000000",
                       "D  1",
                       "     1        0.8000000000           1.0000000000",
                       "",
                       " H  1.0     0.000000    0.000000    2.050000",
                       "S  1",
                       "     1        0.5000000000           1.0000000000",
                       "",
                       " $END"};
  EXPECT_EQ(PrintAsGamess(*hb.basis, kOrderGaussian), expected);
}

TEST(BasisExport, GamessGroupOfWaterAgainstGoldenText) {
  auto atoms = ChargedWater();
  auto basis = test::LibraryBasis(*atoms, "6-31gs.gbs", false, kOrderGamess);
  const Lines text = PrintAsGamess(*basis, kOrderGamess);
  EXPECT_EQ(text[3], " O  8.0     0.000000    0.000000    0.200000");
  ExpectGolden(text, "export_water_631gs_cart.gamess");
}

TEST(BasisExport, ColumbusLatexAndListingLayouts) {
  auto hb = test::MakeHandBasis({{"H", 1, 0, 0, 0}}, {{0, 0, {{0.5, 1.0}}}, {0, 1, {{1.25, 1.0}}}});
  const Lines columbus{"Basis for H",
                       "    2",
                       " 1  1   1",
                       "     0.50000000000000000000     1.00000000000000000000",
                       " 1  2   1",
                       "     1.25000000000000000000     1.00000000000000000000",
                       "****"};
  EXPECT_EQ(PrintAsColumbus(*hb.basis, kOrderGaussian), columbus);
  // 0.5 in a "%25.20f" field: three blanks and 22 characters.
  EXPECT_EQ(columbus[3].substr(2, 25), "   0.50000000000000000000");

  const Lines latex{"H  0", "    1 &     0 &      0.500000000000000000 &       1.000000000000000000 \\\\",
                    "    2 &     1 &      1.250000000000000000 &       1.000000000000000000 \\\\", "****"};
  EXPECT_EQ(PrintAsLatex(*hb.basis, kOrderGaussian), latex);

  // The listing prints the stored coefficient: N(0, 0.5) = (1/π)^(3/4) = 0.423777.
  const std::string listing = BasisListing(*hb.basis);
  EXPECT_EQ(listing.substr(0, listing.find('\n')), "Number of Basis Functions = 4");
  EXPECT_NE(listing.find("1: H1  m=s exp=  0.500000 coef=  0.423777 \n\n2: H1  m=px exp="), std::string::npos) << listing;
}

TEST(BasisExport, OneBlockPerElementAndItsKeys) {
  // Charges unknown: "H" and "h " are one element for Gaussian, Q-Chem and LaTeX.
  auto hb = test::MakeHandBasis({{"H", -1, 0, 0, 0}, {"h ", -1, 0, 0, 1.4}, {"He", -1, 0, 0, 3}},
                          {{0, 0, {{0.5, 1.0}}}, {1, 0, {{0.5, 1.0}}}, {2, 0, {{2.0, 1.0}}}});
  const Lines g = PrintAsGaussian(*hb.basis, kOrderGaussian);
  EXPECT_EQ(std::count(g.begin(), g.end(), "****"), 2);
  EXPECT_EQ(g[0], "H  0");
  EXPECT_EQ(g[4], "HE  0");
  // NWChem groups the same way: He is not H because both charges are unknown (it would get no
  // basis at all, its tag having no lines).
  ClearLastMessage();
  const Lines nw = PrintAsNWChem(*hb.basis, kOrderGaussian);
  EXPECT_EQ(std::count_if(nw.begin(), nw.end(), [](const std::string& l) { return l.rfind("#BASIS SET for", 0) == 0; }), 2);
  EXPECT_EQ(LastMessageText(), "");

  // Known equal charges are one element whatever the names.
  auto hb2 = test::MakeHandBasis({{"O", 8, 0, 0, 0}, {"O1", 8, 0, 0, 2}}, {{0, 0, {{0.5, 1.0}}}, {1, 0, {{0.5, 1.0}}}});
  EXPECT_EQ(PrintAsGaussian(*hb2.basis, kOrderGaussian), (Lines{"O  0", "S  1 1.00",
                                                                "       0.500000000000000000       1.000000000000000000",
                                                                "****"}));
}

// An atom with a potential carries its valence charge, which is the nuclear charge of a lighter
// element (S with a 10-electron core has 6, as C).  Every text that writes one block per element
// must still give each element its own block, and no atom a block of another element.
TEST(BasisExport, AtomsWithPotentialsAreNotTakenForTheElementOfTheirValenceCharge) {
  struct Case {
    const char* heavy;
    int valence;  // the heavy atom's charge after its core went into the potential
    const char* light;
    int z;
  };
  const Case cases[] = {{"S", 6, "C", 6}, {"Cl", 7, "N", 7}, {"P", 5, "B", 5}, {"Mo", 14, "Si", 14}, {"I", 7, "N", 7}};
  using Export = Lines (*)(const TBasis&, int);
  const std::pair<const char*, Export> exports[] = {
      {"Gaussian", &PrintAsGaussian}, {"Q-Chem", &PrintAsQchem}, {"NWChem", &PrintAsNWChem}, {"LaTeX", &PrintAsLatex}};
  for (const Case& c : cases) {
    // The light atom first: the export meets its charge before the heavy atom's.
    auto hb = test::MakeHandBasis({{c.light, c.z, 0, 0, 0}, {c.heavy, c.valence, 0, 0, 2.5}, {c.heavy, c.valence, 0, 0, -2.5}},
                                  {{0, 0, {{0.5, 1.0}}}, {1, 0, {{0.25, 1.0}}}, {2, 0, {{0.25, 1.0}}}});
    for (const auto& [name, writer] : exports) {
      ClearLastMessage();
      const Lines t = writer(*hb.basis, kOrderGaussian);
      const std::string where = std::string(c.heavy) + "+" + c.light + " in " + name;
      EXPECT_EQ(LastMessageText(), "") << where;
      // The heavy atom's exponent is written once (one block for its two atoms), the light one's once.
      int heavy = 0, light = 0;
      for (const auto& l : t) {
        heavy += l.find("0.250000000") != std::string::npos;
        light += l.find("0.500000000") != std::string::npos;
      }
      EXPECT_EQ(heavy, 1) << where;
      EXPECT_EQ(light, 1) << where;
    }
  }
}

TEST(BasisExport, LaterAtomOfAnElementWithAnotherBasisIsReported) {
  auto hb = test::MakeHandBasis({{"H", 1, 0, 0, 0}, {"H", 1, 0, 0, 1.4}}, {{0, 0, {{0.5, 1.0}}}, {1, 0, {{0.9, 1.0}}}});
  for (auto writer : {&PrintAsGaussian, &PrintAsQchem, &PrintAsLatex, &PrintAsNWChem}) {
    ClearLastMessage();
    const Lines t = writer(*hb.basis, kOrderGaussian);
    EXPECT_NE(LastMessageText().find("atom 2 (H)"), std::string::npos);
    // Only the first atom's exponent is written.
    bool has09 = false;
    for (const auto& l : t) has09 = has09 || l.find("0.9000") != std::string::npos;
    EXPECT_FALSE(has09);
  }
  // GAMESS and Columbus hold every atom: nothing to report.
  ClearLastMessage();
  const Lines gms = PrintAsGamess(*hb.basis, kOrderGaussian);
  EXPECT_EQ(LastMessageText(), "");
  EXPECT_EQ(std::count(gms.begin(), gms.end(), "S  1"), 2);
}

TEST(BasisExport, AtomWithoutShellsAndZeroCoefficients) {
  // The second atom has no AOs; the 2-primitive shell has a coefficient of exactly 0.
  auto hb = test::MakeHandBasis({{"O", 8, 0, 0, 0}, {"He", 2, 0, 0, 3}}, {{0, 0, {{5.0, 1.0}, {0.5, 0.0}}}});
  const Lines g = PrintAsGaussian(*hb.basis, kOrderGaussian);
  ASSERT_EQ(g.size(), 7u);
  EXPECT_EQ(g[3], "       0.500000000000000000       0.000000000000000000");
  EXPECT_EQ(g[5], "HE  0");
  EXPECT_EQ(g[6], "****");
  const Lines nw = PrintAsNWChem(*hb.basis, kOrderGaussian);
  EXPECT_EQ(nw, (Lines{"BASIS \"ao basis\" spherical", "#BASIS SET for O", "O  S",
                       "       5.000000000000000000       1.000000000000000000", "#BASIS SET for HE", "END"}));
  const Lines col = PrintAsColumbus(*hb.basis, kOrderGaussian);
  EXPECT_EQ(Lines(col.end() - 3, col.end()), (Lines{"Basis for HE", "    0", "****"}));
  const Lines gms = PrintAsGamess(*hb.basis, kOrderGaussian);
  EXPECT_EQ(Lines(gms.end() - 3, gms.end()), (Lines{" He  2.0     0.000000    0.000000    3.000000", "", " $END"}));
}

// ---------------------------------------------------------------------------------------------
// Bad input.

TEST(BasisExport, UnrecognisedAoIsLeftOutWithAWarning) {
  auto atoms = ChargedWater();
  auto basis = test::LibraryBasis(*atoms, "6-31gs.gbs", true, kOrderGaussian);
  // The outer s function of the first H becomes an AO the source did not name.
  TAtom* h = atoms->Get(1);
  const int pos = h->FirstPosInOccLst + 1;
  ASSERT_EQ(h->AOs.Get(1)->Symmetry, 1);
  h->AOs.Get(1)->Symmetry = 0;
  basis->Get(pos)->m = 0;
  for (auto writer : {&PrintAsGaussian, &PrintAsQchem, &PrintAsNWChem, &PrintAsGamess, &PrintAsColumbus, &PrintAsLatex}) {
    ClearLastMessage();
    const Lines t = writer(*basis, kOrderGaussian);
    EXPECT_FALSE(HasInfOrNan(t));
    EXPECT_NE(LastMessageText().find("unrecognised AO"), std::string::npos);
  }
  // Columbus counts only the shells it writes: H keeps one s shell.
  const Lines col = PrintAsColumbus(*basis, kOrderGaussian);
  const auto it = std::find(col.begin(), col.end(), "Basis for H");
  ASSERT_NE(it, col.end());
  EXPECT_EQ(*(it + 1), "    1");
}

TEST(BasisExport, ClearErrorsForEmptyBasisNamelessAtomAndShortBasis) {
  auto atoms = ChargedWater();
  TBasis empty(atoms.get());
  EXPECT_THROW(PrintAsGaussian(empty, kOrderGaussian), EBasisExportError);
  EXPECT_THROW(PrintAsNWChem(empty, kOrderGaussian), EBasisExportError);

  auto hb = test::MakeHandBasis({{"", 1, 0, 0, 0}}, {{0, 0, {{0.5, 1.0}}}});
  try {
    PrintAsGaussian(*hb.basis, kOrderGaussian);
    FAIL() << "no error";
  } catch (const EBasisExportError& e) {
    EXPECT_STREQ(e.what(), "Atom 1 has no name: its basis cannot be exported");
  }
  EXPECT_NO_THROW(BasisListing(*hb.basis));

  // A basis with fewer functions than the atoms have AOs.
  auto basis = test::LibraryBasis(*atoms, "6-31gs.gbs", true, kOrderGaussian);
  basis->BasisFunctions->DeleteAndFree(basis->Size() - 1);
  EXPECT_THROW(PrintAsGamess(*basis, kOrderGaussian), EBasisExportError);

  // An exponent of 0 has no normalisation: an error, not ∞ in the text.
  auto hb0 = test::MakeHandBasis({{"H", 1, 0, 0, 0}}, {{0, 0, {{0.5, 1.0}}}});
  hb0.basis->Get(0)->ContractedGaussFunctionTerm->Get(0)->Alpha = 0;
  EXPECT_THROW(PrintAsGaussian(*hb0.basis, kOrderGaussian), EBasisExportError);
}

TEST(BasisExport, GamessWarnsOfAnAtomWithoutCharge) {
  auto hb = test::MakeHandBasis({{"H", -1, 0, 0, 0}}, {{0, 0, {{0.5, 1.0}}}});
  ClearLastMessage();
  const Lines t = PrintAsGamess(*hb.basis, kOrderGaussian);
  EXPECT_EQ(t[3], " H  -1.0     0.000000    0.000000    0.000000");
  EXPECT_NE(LastMessageText().find("no nuclear charge"), std::string::npos);
}

}  // namespace
}  // namespace zt
