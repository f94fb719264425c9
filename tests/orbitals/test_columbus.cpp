// Columbus "mocoef" orbital sets: the 20-character numbers, hand-made files with one and three
// title lines, the header checks, and the written blocks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "chem/aocodes.h"
#include "chem/shells.h"
#include "core/errors.h"
#include "core/linereader.h"
#include "core/textutil.h"
#include "orbitals/columbus.h"

namespace {

using namespace zt;
namespace fs = std::filesystem;

// Hartree-to-electronvolt factor. The file gives an energy of -1.0 for the first orbital and the
// test expects -kH2eV back, so energies that are read are held in eV.
constexpr double kH2eV = 27.211386245988;

// A scratch directory per test, deleted together with its contents when the object is destroyed.
// The process id plus a counter keeps names apart across processes and across several scratches in
// one process.
struct TScratch {
  fs::path dir;
  TScratch() {
    // The static counter is shared by every TScratch in the process, so each new directory gets
    // the next number.
    static int n = 0;
    dir = fs::temp_directory_path() / ("zt_columbus_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::create_directories(dir);
  }
  ~TScratch() {
    std::error_code ec;
    // The error_code overload reports a failed removal in ec instead of throwing, so the
    // destructor never throws.
    fs::remove_all(dir, ec);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    // The temporary stream is destroyed at the end of this statement, which closes and flushes the
    // file before its path is returned. Binary mode writes each "\n" unchanged.
    std::ofstream((dir / name).string(), std::ios::binary) << text;
    return (dir / name).string();
  }
  // Only builds the path and creates no file, for outputs that the code under test is expected to
  // write or to refuse.
  std::string Path(const std::string& name) const { return (dir / name).string(); }
};

// One atom with the shells of the given L in Gaussian order (pure when `pure`).
std::unique_ptr<TAtoms> OneAtom(std::initializer_list<int> ls, bool pure = false) {
  // Adds the codes of each shell in order to a single carbon at the origin. The two parent-link
  // calls run only after all AOs and the atom are in place.
  auto atoms = std::make_unique<TAtoms>();
  auto a = std::make_unique<TAtom>(0, 0, 0, "C");
  // Only shells with L >= 2 take the pure form, so `pure` leaves s and p cartesian.
  for (int L : ls)
    for (int code : std::vector<int>(GetShellAOCodes(L, pure && L >= 2, kOrderGaussian, true).value())) a->AOs.Add(0, code);
  atoms->Add(std::move(a));
  atoms->SetSelfAsParentToAtoms();
  atoms->SetParentAtomsToAOs();
  return atoms;
}

// s and p: A1 s, pz; B1 px; B2 py.  Gaussian order s px py pz.
std::string Mocoef(int titles, int nsym = 4, bool withCounts2 = true) {
  // Layout: a first line, the "header" keyword, the title count and that many titles, the symmetry
  // count, per-symmetry function counts (A1 2, A2 0, B1 1, B2 1, total 4 = s + p), the labels,
  // then the blocks.
  std::string t = "  2,  1,  0, -1\nheader\n  " + std::to_string(titles) + "\n";
  for (int i = 0; i < titles; ++i) t += " title " + std::to_string(i + 1) + "\n";
  // nsym is taken as a parameter so a test can write a count that does not fit the four labels.
  t += "  " + std::to_string(nsym) + "\n    2    0    1    1\n";
  // The second count line is optional; the reading test expects the same set with or without it.
  if (withCounts2) t += "    2    0    1    1\n";
  // The A1 block is 2x2 (1.0, 0.5 / -0.5, 1.0), then B1 2.0 and B2 3.0. These are spread unevenly
  // over lines, with a D exponent and a lowercase e, so the reader must take values free-form
  // across lines.
  t += " a1  a2  b1  b2\nmocoef\n(1p4e20.12)\n"
       "  1.000000000000E+00  5.000000000000E-01\n -5.000000000000D-01\n  1.0e+00\n"
       "  2.000000000000E+00\n  3.000000000000E+00\n"
       "orbocc\n(1p4e20.12)\n  2.0  2.0  1.0\n  0.0\n"
       "energy\n(1p4e20.12)\n -1.0 -0.5 0.1 0.2\n";
  return t;
}

// Each number takes 20 characters: sign column, one digit before the point, 12 decimals, and an E
// exponent of at least two digits.
TEST(ColumbusNumbers, TwentyCharacterForm) {
  const std::pair<double, const char*> cases[] = {{1.5, "  1.500000000000E+00"},
                                                   {-1.5, " -1.500000000000E+00"},
                                                   {0.0, "  0.000000000000E+00"},
                                                   {1e-5, "  1.000000000000E-05"},
                                                   {-123.456, " -1.234560000000E+02"}};
  // Streaming v names the failing case in the test output.
  for (const auto& [v, text] : cases) EXPECT_EQ(TColumbusOrbitalsSet::FormatNumber(v), text) << v;
}

// Runs one and three title lines, each with and without the repeated count line; all four files
// must give the same set.
TEST(Columbus, FilesWithOneAndThreeTitleLinesRead) {
  TScratch tmp;
  auto atoms = OneAtom({0, 1});
  for (int titles : {1, 3}) {
    for (bool counts2 : {true, false}) {
      auto set = NewObj<TColumbusOrbitalsSet>();
      ASSERT_TRUE(set->ReadFromFile(tmp.Write("mocoef", Mocoef(titles, 4, counts2)), *atoms, 0)) << titles;
      EXPECT_EQ(set->Name, "Columbus MCSCF");
      EXPECT_EQ(set->AOsOrdering, kOrderGaussian);
      ASSERT_EQ(set->Count(), 4);
      // Orbitals follow block order: two A1, none for A2 (count 0), one B1, one B2.
      const char* labels[] = {"a1", "a1", "b1", "b2"};
      for (int i = 0; i < 4; ++i) EXPECT_EQ(set->FAlphaOrbitals->Get(i)->Symmetry(), labels[i]);
      // back in the atoms' order s px py pz
      EXPECT_EQ(set->FAlphaOrbitals->Get(0)->OccList, (TRealArray{1.0, 0, 0, 0.5}));
      // The A1 functions in the file are s then pz, so the second A1 orbital (-0.5, 1.0) lands at
      // indices 0 and 3. The lone B1 and B2 values go to px and py.
      EXPECT_EQ(set->FAlphaOrbitals->Get(1)->OccList, (TRealArray{-0.5, 0, 0, 1.0}));
      EXPECT_EQ(set->FAlphaOrbitals->Get(2)->OccList, (TRealArray{0, 2.0, 0, 0}));
      EXPECT_EQ(set->FAlphaOrbitals->Get(3)->OccList, (TRealArray{0, 0, 3.0, 0}));
      // The third orbocc value, 1.0, belongs to orbital 2.
      EXPECT_EQ(set->FAlphaOrbitals->Get(2)->OccupationNum, 1.0);
      EXPECT_TRUE(set->HasEnergy());
      // The file energy of -1.0 hartree becomes -27.211... eV.
      EXPECT_NEAR(set->FAlphaOrbitals->Get(0)->Energy, -kH2eV, 1e-12);
      ASSERT_NE(set->Atoms, nullptr);
      EXPECT_NE(set->Atoms, atoms.get());  // its own copy
      EXPECT_TRUE(set->OwnAtoms);
      // Energy 0.1 hartree is shown as 2.721 eV with three decimals, followed by the symmetry
      // label.
      EXPECT_EQ(set->FAlphaOrbitals->Get(2)->AsString(true), "occ=1.0 E=2.721    symm=b1 ");
    }
  }
}

TEST(Columbus, HeadersThatDoNotFitAreRefused) {
  TScratch tmp;
  auto atoms = OneAtom({0, 1});
  // A symmetry count of 8 does not fit a file with four labels and four counts per line.
  EXPECT_THROW(NewObj<TColumbusOrbitalsSet>()->ReadFromFile(tmp.Write("a", Mocoef(1, 8)), *atoms, 0), EErrorReading);
  std::string noHeader = Mocoef(1);
  // Same-length replacement, so only the keyword check can fail.
  noHeader.replace(noHeader.find("header"), 6, "HEADEX");
  EXPECT_THROW(NewObj<TColumbusOrbitalsSet>()->ReadFromFile(tmp.Write("b", noHeader), *atoms, 0), EErrorReading);
  // counts that do not add up to the atoms' functions
  std::string wrong = Mocoef(1);
  // Changes only the first count line: 3+0+1+1 = 5 functions against the atom's 4 AOs. 21 is the
  // pattern length (four 5-wide fields plus the newline).
  wrong.replace(wrong.find("    2    0    1    1\n"), 21, "    3    0    1    1\n");
  EXPECT_THROW(NewObj<TColumbusOrbitalsSet>()->ReadFromFile(tmp.Write("c", wrong), *atoms, 0), EErrorReading);
  // a huge title count
  std::string huge = Mocoef(1);
  // "\n  1\n" is the one-title count line; a count of a million must be refused as a reading
  // error.
  huge.replace(huge.find("\n  1\n"), 5, "\n  1000000\n");
  EXPECT_THROW(NewObj<TColumbusOrbitalsSet>()->ReadFromFile(tmp.Write("d", huge), *atoms, 0), EErrorReading);
  // the file ends inside the coefficients
  const std::string full = Mocoef(1);
  // Cutting just before the B2 value must raise EFileEnded, which is distinct from the header
  // errors above.
  EXPECT_THROW(NewObj<TColumbusOrbitalsSet>()->ReadFromFile(tmp.Write("e", full.substr(0, full.find("  3.000000000000E+00"))), *atoms, 0),
               EFileEnded);
}

TEST(Columbus, WithoutMocoefOrOrboccBlocks) {
  TScratch tmp;
  auto atoms = OneAtom({0, 1});
  std::string t = Mocoef(1);
  auto set = NewObj<TColumbusOrbitalsSet>();
  // A file cut before "mocoef" still reads, but gives no orbitals.
  ASSERT_TRUE(set->ReadFromFile(tmp.Write("a", t.substr(0, t.find("mocoef"))), *atoms, 0));
  EXPECT_EQ(set->Count(), 0);
  auto set2 = NewObj<TColumbusOrbitalsSet>();
  // Cut before "orbocc": the coefficients are kept, occupations stay 0 and no energies are set.
  ASSERT_TRUE(set2->ReadFromFile(tmp.Write("b", t.substr(0, t.find("orbocc"))), *atoms, 0));
  ASSERT_EQ(set2->Count(), 4);
  EXPECT_EQ(set2->FAlphaOrbitals->Get(0)->OccupationNum, 0.0);
  EXPECT_FALSE(set2->HasEnergy());
}

TEST(Columbus, WrittenBlocksHoldEachRepresentationOnlyAndTheConvention) {
  TScratch tmp;
  // s, p and a pure f shell: the f+3 function changes sign in the file.
  auto atoms = OneAtom({0, 1, 3}, true);
  auto set = NewObj<TMOsSet>();
  set->AOsOrdering = kOrderGaussian;
  set->Atoms = atoms.get();
  const TAOs* aos = set->AOs();
  const int n = aos->Count();
  // s (1) + p (3) + pure f (7) = 11 functions.
  ASSERT_EQ(n, 11);
  int f3 = -1;
  // Finds a function whose Columbus sign is negative; the last such index is kept.
  for (int j = 0; j < n; ++j)
    if (GetColumbusAOSign(aos->Get(j)->Symmetry) < 0) f3 = j;
  ASSERT_GE(f3, 0);
  const int f3Class = GetC2vSymmOfAO(aos->Get(f3)->Symmetry);
  // Class numbers map 1 → a1, 2 → b1, 3 → b2, otherwise a2, the same numbering as the counts in
  // ReadingUndoesTheConvention.
  const char* label = f3Class == 1 ? "a1" : f3Class == 2 ? "b1" : f3Class == 3 ? "b2" : "a2";
  auto list = set->CreateChildOrbs();
  auto o = std::make_unique<TMO>(n);
  for (int j = 0; j < n; ++j) o->OccList[static_cast<size_t>(j)] = 1.5;  // also outside its class
  o->SetSymmetry(label);
  o->OccupationNum = 2;
  list->AddOrb(std::move(o));
  // SetLists takes raw pointers, so the list leaves the unique_ptr, and the same list is passed as
  // alpha and beta.
  TCustomOrbitals* l = list.release();
  set->SetLists(l, l);

  const std::vector<std::string> lines = TColumbusOrbitalsSet::GetFileLines(*set, *set->FAlphaOrbitals);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "mocoef");
  // The second line is checked to be 80 characters wide.
  EXPECT_EQ(lines[1].size(), 80u);
  std::string values;
  size_t k = 2;
  // Coefficient lines are gathered until the "orbocc" keyword.
  for (; lines[k] != "orbocc"; ++k) values += lines[k];
  const int inClass = GetNumberOfAOsWithC2VSymm(*aos, f3Class);
  // Only the coefficients of the orbital's own class are written (20 characters each), so the 1.5
  // set outside it is dropped.
  ASSERT_EQ(values.size(), 20u * inClass);
  const double f = GetInverseAONorm(aos->Get(f3)->Symmetry);
  bool sawNegative = false;
  for (int v = 0; v < inClass; ++v) {
    const double x = ParseFloat(values.substr(20 * static_cast<size_t>(v), 20));
    if (x < 0) {
      sawNegative = true;
      // The negative value written is -f * 1.5: the sign is flipped and the coefficient is
      // multiplied by GetInverseAONorm of that function.
      EXPECT_NEAR(x, -f * 1.5, 1e-11);
    }
  }
  EXPECT_TRUE(sawNegative);
  EXPECT_EQ(lines[k + 1], "(1p4e20.12)");
  // The occupation of 2 appears in the 20-character form.
  EXPECT_EQ(lines[k + 2], "  2.000000000000E+00");
  // The last line must be empty.
  EXPECT_EQ(lines.back(), "");

  // Written files have no header: they are not read back on their own.
  const std::string file = tmp.Path("mocoef_out");
  ASSERT_TRUE(TColumbusOrbitalsSet::SaveToFile(*set, file));
  EXPECT_THROW(NewObj<TColumbusOrbitalsSet>()->ReadFromFile(file, *atoms, 0), EErrorReading);
  // Only Gaussian AO order is written.
  set->AOsOrdering = kOrderGamess;
  EXPECT_FALSE(TColumbusOrbitalsSet::SaveToFile(*set, tmp.Path("other")));
  // A refused save leaves no file behind.
  EXPECT_FALSE(fs::exists(tmp.Path("other")));
  EXPECT_EQ(TColumbusOrbitalsSet::CreateFromCustomOrbitalsSet(*set), nullptr);
  set->AOsOrdering = kOrderGaussian;
  // For a UHF set, conversion still gives an empty Columbus set that keeps IsUHF and has its own
  // beta list.
  set->IsUHF = true;
  auto empty = TColumbusOrbitalsSet::CreateFromCustomOrbitalsSet(*set);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->IsUHF);
  EXPECT_EQ(empty->Count(), 0);
  ASSERT_NE(empty->OwnBetaList(), nullptr);
  // Restores the flag on the shared set.
  set->IsUHF = false;
}

TEST(Columbus, ReadingUndoesTheConvention) {
  // A pure f atom: the file value of f+3 is -f c, the set holds c.
  TScratch tmp;
  auto atoms = OneAtom({3}, true);
  std::unique_ptr<TAOs> aos = atoms->GetListOfAOs();
  // Indexed by C2v class 1..4; index 0 stays unused.
  int count[5] = {0, 0, 0, 0, 0};
  for (int j = 0; j < aos->Count(); ++j) ++count[GetC2vSymmOfAO(aos->Get(j)->Symmetry)];
  // A1 A2 B1 B2 counts
  const int nA1 = count[1], nA2 = count[4], nB1 = count[2], nB2 = count[3];
  // A minimal file: one title, four symmetries, one count line, and a format line whose text the
  // reader does not check. There are no orbocc or energy blocks.
  std::string t = " 2\nheader\n 1\n t\n 4\n " + std::to_string(nA1) + " " + std::to_string(nA2) + " " + std::to_string(nB1) +
                  " " + std::to_string(nB2) + "\nmocoef\n(fmt)\n";
  const int total = nA1 + nA2 + nB1 + nB2;
  // every orbital of every block: all coefficients 1 in the file
  for (int k : {nA1, nA2, nB1, nB2})
    for (int m = 0; m < k; ++m)
      for (int q = 0; q < k; ++q) t += " 1.0";
  t += "\n";
  auto set = NewObj<TColumbusOrbitalsSet>();
  ASSERT_TRUE(set->ReadFromFile(tmp.Write("m", t), *atoms, 0));
  ASSERT_EQ(set->Count(), total);
  for (int i = 0; i < set->Count(); ++i) {
    const TCustomOrbital* o = set->FAlphaOrbitals->Get(i);
    for (int j = 0; j < aos->Count(); ++j) {
      const double c = o->OccList[static_cast<size_t>(j)];
      // Zeros are coefficients outside the orbital's class.
      if (c == 0) continue;
      const int code = aos->Get(j)->Symmetry;
      // A file value of 1 must come back as sign / inverse norm, undoing the write convention.
      EXPECT_NEAR(c, GetColumbusAOSign(code) / GetInverseAONorm(code), 1e-12);
    }
  }
}

}  // namespace
