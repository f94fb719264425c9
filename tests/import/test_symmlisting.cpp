// Loaders of symmetry-blocked MO listings (file types 4 and 5), on two hand-made listings of
// the same orbitals: 4 species with 12, 2, 1 and 1 orbitals over 12, 3, 1 and 1 basis functions
// (type 5 has 3 orbitals in species 2: nothing is deleted there).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/errors.h"
#include "core/iostream.h"
#include "core/pascaltext.h"
#include "gaussian_test_util.h"
#include "import/gamessload.h"
#include "import/moUnitRead.h"
#include "import/symmlisting.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"

namespace {

using namespace zt;
using namespace zt_test;

constexpr double kH2eV = 27.211386245988;

std::string Data(const std::string& name) { return ImportDataPath("gamess/" + name); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TRecordingBar : public IProgressBar {
 public:
  void SetVisible(bool) override {}
  void SetMaximum(int) override {}
  int Minimum() const override { return 0; }
  void SetPosition(int p) override { positions.push_back(p); }
  std::vector<int> positions;
};

TEST(SymmListing, ClosedShellScfListing) {
  TAtoms atoms;
  int line = 0;
  TRecordingBar bar;
  TSymmListing r = ReadClosedShellScfListing(Data("symm_type4.out"), atoms, line, &bar);
  ASSERT_TRUE(r.Orbitals);
  EXPECT_EQ(r.NumberOfBasisFunctions, 17);
  EXPECT_EQ(r.NumberOfOccOrbitals, 5);
  EXPECT_EQ(r.TotalNumberOfElectrons, 10);
  const TMOs& orbs = *r.Orbitals;
  // 16 orbitals (12 + 2 + 1 + 1): symmetry 2 has one basis function more than orbitals
  ASSERT_EQ(orbs.Count(), 16);
  // sorted by energy, numbered 1..n; the tie at -0.55 keeps the order of the file
  const double energies[] = {-20.55, -1.35, -0.71, -0.55, -0.55, -0.49, 0.21, 0.30,
                             0.35,   0.62,  0.77,  0.88,  1.10,  1.45,  1.90, 2.40};
  const char* species[] = {"1", "1", "1", "1", "2", "3", "1", "2", "1", "1", "4", "1", "1", "1", "1", "1"};
  for (int i = 0; i < 16; ++i) {
    const TMO& mo = *orbs.Get(i);
    EXPECT_DOUBLE_EQ(mo.Energy, energies[i] * kH2eV) << i;
    EXPECT_EQ(mo.Symmetry(), species[i]) << i;
    EXPECT_EQ(mo.OrbitalID, i + 1);
    EXPECT_EQ(mo.Size(), 17);
  }
  // the second orbital of 12 in species 1 came from the second block (10 + 2)
  EXPECT_DOUBLE_EQ(orbs.Get(15)->OccList[10], -0.457452);
  EXPECT_DOUBLE_EQ(orbs.Get(15)->OccList[11], 0.642103);
  EXPECT_DOUBLE_EQ(orbs.Get(15)->OccList[12], 0.0);
  // species 2: rows 12..14 (the third has no orbital of its own), zero elsewhere
  const TMO& s2 = *orbs.Get(4);
  const double col[] = {0.162304, 0.930502, -0.065723};
  for (int k = 0; k < 17; ++k) EXPECT_DOUBLE_EQ(s2.OccList[static_cast<size_t>(k)], k >= 12 && k <= 14 ? col[k - 12] : 0.0) << k;
  EXPECT_DOUBLE_EQ(orbs.Get(10)->OccList[16], 0.9581);

  // atoms from the row labels, numbered from 0; the H of species 1 goes on in species 2, and the
  // O that ends species 2 goes on through species 3 and 4
  ASSERT_EQ(atoms.Count(), 3);
  const int first[] = {0, 8, 14}, last[] = {7, 13, 16};
  const char* names[] = {"O", "H", "O"};
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(atoms.Get(a)->Number, a);
    EXPECT_EQ(atoms.Get(a)->Name, names[a]);
    EXPECT_EQ(atoms.Get(a)->FirstPosInOccLst, first[a]);
    EXPECT_EQ(atoms.Get(a)->LastPosInOccLst, last[a]);
    EXPECT_EQ(atoms.Get(a)->AOs.Count(), last[a] - first[a] + 1);
    EXPECT_LT(atoms.Get(a)->Charge, 1);
  }
  EXPECT_EQ(atoms.Get(0)->AOs.Get(5)->CustomName, "XX");
  EXPECT_EQ(atoms.Get(0)->AOs.Get(5)->Symmetry, 10);
  // progress after every block: 10, 12, 14, 15, 16 orbitals of 17 basis functions
  EXPECT_EQ(bar.positions, (std::vector<int>{59, 71, 82, 88, 94}));
}

TEST(SymmListing, SymmetrySpeciesListing) {
  TAtoms atoms;
  int line = 0;
  TSymmListing r = ReadSymmetrySpeciesListing(Data("symm_type5.out"), atoms, line);
  EXPECT_EQ(r.NumberOfBasisFunctions, 17);
  EXPECT_EQ(r.NumberOfOccOrbitals, 17);
  EXPECT_EQ(r.TotalNumberOfElectrons, 17);
  ASSERT_EQ(r.Orbitals->Count(), 17);  // nothing deleted: 3 orbitals in species 2
  for (int i = 1; i < 17; ++i) EXPECT_LE(r.Orbitals->Get(i - 1)->Energy, r.Orbitals->Get(i)->Energy);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(r.Orbitals->Get(i)->OrbitalID, i + 1);
  // every species starts a new atom: O, H | H, O | O | O
  ASSERT_EQ(atoms.Count(), 6);
  const char* names[] = {"O", "H", "H", "O", "O", "O"};
  const int first[] = {0, 8, 12, 14, 15, 16};
  for (int a = 0; a < 6; ++a) {
    EXPECT_EQ(atoms.Get(a)->Name, names[a]);
    EXPECT_EQ(atoms.Get(a)->Number, a);
    EXPECT_EQ(atoms.Get(a)->FirstPosInOccLst, first[a]);
  }
  EXPECT_DOUBLE_EQ(r.Orbitals->Get(16)->OccList[11], 0.642103);
}

TEST(SymmListing, LoadersFillTheCalculationAndCoefficientsSurviveSaving) {
  for (int type : {4, 5}) {
    SCOPED_TRACE(type);
    auto unit = TMoUnit::CreateEmpty();
    const std::string path = Data(type == 4 ? "symm_type4.out" : "symm_type5.out");
    const TLoadResult res = type == 4 ? ReadClosedShellScfFile(*unit, path, nullptr) : ReadSymmetrySpeciesFile(*unit, path, nullptr);
    ASSERT_TRUE(res.IsOk());
    EXPECT_FALSE(unit->IsUHF);
    EXPECT_TRUE(unit->SoftWareName.empty());
    TMOList& mo = *unit->MoList();
    EXPECT_EQ(mo.KindActiveOrb(), 0);
    EXPECT_EQ(mo.FBetaOrbitals, mo.FAlphaOrbitals);
    EXPECT_EQ(mo.NumberOfBasisFunctions, 17);
    unit->BuildAfterKindSet();
    const int count = type == 4 ? 16 : 17;
    const int occ = type == 4 ? 5 : 17;
    ASSERT_EQ(mo.FAlphaOrbitals->Count(), count);
    for (int i = 0; i < count; ++i)
      EXPECT_DOUBLE_EQ(mo.FAlphaOrbitals->Get(i)->OccupationNum, i < occ ? 2.0 : 0.0) << i;

    // the orbitals are TMOs: their stored form keeps every coefficient
    auto* list = dynamic_cast<TMOs*>(mo.FAlphaOrbitals);
    ASSERT_TRUE(list);
    auto blob = list->GetInStream();
    TMOs back(true);
    back.GetFromStream(*blob);
    ASSERT_EQ(back.Count(), count);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(back.Get(i)->OccList, list->Get(i)->OccList);
      EXPECT_EQ(back.Get(i)->Symmetry(), list->Get(i)->Symmetry());
      EXPECT_EQ(back.Get(i)->OrbitalID, list->Get(i)->OrbitalID);
    }
  }
}

// A listing that ends early keeps what was read, as the loaders' rule says, but the load says once,
// with both numbers, that orbitals are missing; a whole listing loads without a word.
TEST(SymmListing, AListingThatEndsEarlyLoadsWithAWarningOfBothCounts) {
  const std::string text = ReadAll(Data("symm_type4.out"));
  TTempDir dir("zt_symm_short");
  struct TCase {
    const char* what;
    std::string text;
    int orbitals;
    const char* warning;  // "" for none
  } cases[] = {{"whole", text, 16, ""},
               {"cut before species 3", text.substr(0, text.find(" SYMMETRY 3")), 14,
                "The listing announces 16 orbitals, 14 were read: the file may have been cut"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    zt_test_gaussian::TMessageRecorder messages;
    auto unit = TMoUnit::CreateEmpty();
    ASSERT_TRUE(ReadFile(*unit, dir.Write("listing.out", c.text), nullptr, 4));
    EXPECT_EQ(unit->MoList()->FAlphaOrbitals->Count(), c.orbitals);
    if (*c.warning) {
      ASSERT_EQ(messages.texts.size(), 1u);
      EXPECT_EQ(messages.kinds[0], TMessageKind::Warning);
      EXPECT_NE(messages.texts[0].find(c.warning), std::string::npos) << messages.texts[0];
    } else {
      EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];
    }
    TMoUnit::ClearAndFree(std::move(unit));
  }
}

TEST(SymmListing, ShortAndBadListings) {
  const std::string text = ReadAll(Data("symm_type4.out"));
  // a listing that ends inside species 3 keeps what was read
  {
    auto t = TPascalText::FromString(text.substr(0, text.find(" SYMMETRY 3")));
    TAtoms atoms;
    int line = 0;
    TSymmListing r = ReadClosedShellScfListing(*t, atoms, text.size(), line);
    EXPECT_EQ(r.Orbitals->Count(), 14);
    EXPECT_EQ(r.NumberOfBasisFunctions, 17);
  }
  // nothing but the counts: no orbitals is an error, not an empty success
  {
    auto t = TPascalText::FromString(text.substr(0, text.find(" SYMMETRY 1")));
    TAtoms atoms;
    int line = 0;
    EXPECT_THROW(ReadClosedShellScfListing(*t, atoms, text.size(), line), ESymmListingError);
  }
  // a letter in a coefficient: the input error with the line
  {
    std::string bad = text;
    bad.replace(bad.find("0.930502"), 8, "0.93x502");
    auto t = TPascalText::FromString(bad);
    TAtoms atoms;
    int line = 0;
    EXPECT_THROW(ReadClosedShellScfListing(*t, atoms, bad.size(), line), EInOutError);
    EXPECT_EQ(line, 56);
  }
  // counts the file cannot hold are refused before anything is allocated
  {
    std::string big = text;
    big.replace(big.find("   12    2    1    1"), 20, "99999    2    1    1");
    big.replace(big.find("   12    3    1    1"), 20, "99999    3    1    1");
    auto t = TPascalText::FromString(big);
    TAtoms atoms;
    int line = 0;
    try {
      ReadClosedShellScfListing(*t, atoms, big.size(), line);
      FAIL() << "no error";
    } catch (const ESymmListingError& e) {
      EXPECT_NE(std::string(e.what()).find("MB"), std::string::npos) << e.what();
    }
  }
  // negative counts
  {
    std::string neg = text;
    neg.replace(neg.find("   12    3    1    1"), 20, "   12   -3    1    1");
    auto t = TPascalText::FromString(neg);
    TAtoms atoms;
    int line = 0;
    EXPECT_THROW(ReadClosedShellScfListing(*t, atoms, neg.size(), line), ESymmListingError);
  }
  // more orbitals than basis functions in a species (3 over 1 in species 3): 18 orbitals over
  // 17 functions, every vector within the basis
  {
    std::string many = text;
    many.replace(many.find("   12    2    1    1"), 20, "   12    2    3    1");
    many.replace(many.find("   Energy         -0.4900"), 25, "   Energy         -0.4900    -0.3000    -0.2000");
    many.replace(many.find("    16O   XY    -0.703658"), 25, "    16O   XY    -0.703658   0.5   0.25");
    auto t = TPascalText::FromString(many);
    TAtoms atoms;
    int line = 0;
    TSymmListing r = ReadClosedShellScfListing(*t, atoms, many.size(), line);
    ASSERT_EQ(r.Orbitals->Count(), 18);
    for (int i = 0; i < r.Orbitals->Count(); ++i) EXPECT_EQ(r.Orbitals->Get(i)->Size(), 17);
  }
}

}  // namespace
