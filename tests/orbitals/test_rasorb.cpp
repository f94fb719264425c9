// RASORB / PROORB orbital sets: the 18-character numbers, sets made from C2v-labelled orbitals,
// the files written and read back, fillers, and the conversion to natural orbitals.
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
#include "orbitals/rasorb.h"

namespace {

using namespace zt;
namespace fs = std::filesystem;

// A folder under the temporary folder, removed afterwards.
struct TScratch {
  // The folder name joins the process id with a counter kept across all TScratch objects in the
  // process, so parallel test processes and several scratches in one test never share a folder.
  fs::path dir;
  TScratch() {
    static int n = 0;
    dir = fs::temp_directory_path() / ("zt_rasorb_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::create_directories(dir);
  }
  // The error_code overload of remove_all reports failure through ec instead of throwing, so a
  // folder that cannot be removed never throws out of the destructor.
  ~TScratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Binary mode writes the text's \n line ends byte for byte. The temporary stream is closed at
  // the end of the statement, so the file is complete before its path is returned.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
};

// O (s, p, cartesian d) at the origin and H (s) on the z axis, AOs in Gaussian order.
void AddShells(TAtom& atom, std::initializer_list<int> ls) {
  // Appends, for each listed L, the AO codes of one shell in the order GetShellAOCodes gives for
  // Gaussian ordering.
  for (int L : ls)
    for (int code : std::vector<int>(GetShellAOCodes(L, false, kOrderGaussian, true).value())) atom.AOs.Add(0, code);
}

// With d the oxygen has 1 + 3 + 6 functions and hydrogen one, 11 in all; without d there are 5.
// The C2v block counts checked below follow from these numbers.
std::unique_ptr<TAtoms> MakeAtoms(bool withD) {
  auto atoms = std::make_unique<TAtoms>();
  auto o = std::make_unique<TAtom>(0, 0, 0, "O");
  if (withD)
    AddShells(*o, {0, 1, 2});
  else
    AddShells(*o, {0, 1});
  auto h = std::make_unique<TAtom>(0, 0, 1.8, "H");
  AddShells(*h, {0});
  atoms->Add(std::move(o));
  atoms->Add(std::move(h));
  // Parent links are set only after both atoms are added. The natural-orbital test relies on the
  // AO-to-atom link when it matches AOs by atom name.
  atoms->SetSelfAsParentToAtoms();
  atoms->SetParentAtomsToAOs();
  return atoms;
}

// Orbitals whose coefficients lie in their own representation only (Gaussian AO order).
std::unique_ptr<TMOsSet> MakeSource(TAtoms& atoms) {
  // Each of the six orbitals gets nonzero coefficients only on AOs of its own C2v class (1 a1, 2
  // b1, 3 b2, 4 a2 in the classes array), so the RASORB conversion can file it under a single
  // representation.
  auto set = NewObj<TMOsSet>();
  set->AOsOrdering = kOrderGaussian;
  set->Atoms = &atoms;
  set->Name = "src";
  const TAOs* aos = set->AOs();
  const int n = aos->Count();
  auto list = set->CreateChildOrbs();
  const char* labels[] = {"a1", "b1", "a1", "b2", "a2", "b1"};
  const int classes[] = {1, 2, 1, 3, 4, 2};
  int m = 0;
  for (int i = 0; i < 6; ++i) {
    // Without d functions there is no class-4 AO, so the a2 orbital is left out and the set holds
    // five orbitals instead of six.
    if (GetNumberOfAOsWithC2VSymm(*aos, classes[i]) == 0) continue;  // no function of that kind
    auto o = std::make_unique<TMO>(n);
    // m counts every coefficient written so far across all orbitals, so the -0.5 * (m % 3) term
    // varies the values. For example, i = 1, j = 2 and m = 4 give 0.3 + 1 - 0.5 = 0.8.
    for (int j = 0; j < n; ++j)
      if (GetC2vSymmOfAO(aos->Get(j)->Symmetry) == classes[i]) o->OccList[static_cast<size_t>(j)] = 0.1 * (j + 1) + i - 0.5 * (m++ % 3);
    o->SetSymmetry(labels[i]);
    // The first three orbitals get 2, the b2 orbital 1 and the rest 0, so read-back tests see
    // three distinct occupations.
    o->OccupationNum = i < 3 ? 2.0 : (i == 3 ? 1.0 : 0.0);
    list->AddOrb(std::move(o));
  }
  // The list is released from its owner and handed to SetLists as both the alpha and the beta
  // list, so both spins show the same orbitals.
  TCustomOrbitals* l = list.release();
  set->SetLists(l, l);
  return set;
}

// Each number is a mantissa 0.d…d with 12 digits plus an exponent, and a minus sign takes the
// place of the leading 0. 5e-11 comes out as zero while -2e-10 keeps its value. 1e100 needs a
// three-digit exponent, one character beyond 18.
TEST(RasorbNumbers, EighteenCharacterForm) {
  const std::pair<double, const char*> cases[] = {{5e-11, "0.000000000000E+00"},
                                                   {-1.5, "-.150000000000E+01"},
                                                   {1.5, "0.150000000000E+01"},
                                                   {0.0, "0.000000000000E+00"},
                                                   {-2e-10, "-.200000000000E-09"},
                                                   {0.001234, "0.123400000000E-02"},
                                                   {123456.7, "0.123456700000E+06"},
                                                   {1e100, "0.100000000000E+101"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(TRASORBOrbitalsSet::FormatNumber(v), text) << v;
  // -0.5 becomes "-.500000000000E+00": sign, point, 12 digits and four exponent characters.
  EXPECT_EQ(TRASORBOrbitalsSet::FormatNumber(-0.5).size(), 18u);
}

TEST(Rasorb, CreateFromLabelledOrbitalsAndFillers) {
  auto atoms = MakeAtoms(true);
  auto src = MakeSource(*atoms);
  // Without fillers the orbitals are only regrouped by representation, and the AOs are reordered
  // into the RASORB layout.
  auto set = TRASORBOrbitalsSet::CreateFromOrbs(*src, false, false, false);
  EXPECT_EQ(set->Name, "RASORB from src");
  ASSERT_EQ(set->Count(), 6);
  // Order by representation a1, b1, b2, a2; within it the source order.
  const char* want[] = {"a1", "a1", "b1", "b1", "b2", "a2"};
  // The source order is a1, b1, a1, b2, a2, b1, so each representation keeps its orbitals in that
  // relative order.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(set->FAlphaOrbitals->Get(i)->Symmetry(), want[i]);
  // The AO view is in RASORB order: the A1 block first.
  const TAOs* aos = set->AOs();
  for (int j = 1; j < aos->Count(); ++j)
    EXPECT_LE(GetC2vSymmOfAO(aos->Get(j - 1)->Symmetry), GetC2vSymmOfAO(aos->Get(j)->Symmetry));
  // coefficient * f(AO): the dxx coefficient times 1/sqrt(3)
  const TAOs* srcAOs = src->AOs();
  // H has only an s function, so each list holds exactly one AO with code 10. The loops find it by
  // code because its position differs between the Gaussian and the RASORB order.
  int dxx = -1, dxxR = -1;
  for (int j = 0; j < srcAOs->Count(); ++j) if (srcAOs->Get(j)->Symmetry == 10) dxx = j;
  for (int j = 0; j < aos->Count(); ++j) if (aos->Get(j)->Symmetry == 10) dxxR = j;
  EXPECT_NEAR(set->FAlphaOrbitals->Get(0)->OccList[static_cast<size_t>(dxxR)],
              src->FAlphaOrbitals->Get(0)->OccList[static_cast<size_t>(dxx)] / std::sqrt(3.0), 1e-15);

  // Fillers up to the cartesian (pure) counts: A1 has 1+1+3+1 = 6 cartesian, 1+1+2+1 = 5 pure.
  auto cart = TRASORBOrbitalsSet::CreateFromOrbs(*src, true, false, true);
  auto pure = TRASORBOrbitalsSet::CreateFromOrbs(*src, true, true, false);
  // Adding the bool comparison counts the orbitals that carry a given label.
  auto count = [](const TRASORBOrbitalsSet& s, const char* lab) {
    int n = 0;
    for (int i = 0; i < s.Count(); ++i) n += s.FAlphaOrbitals->Get(i)->Symmetry() == lab;
    return n;
  };
  EXPECT_EQ(count(*cart, "a1"), 6);
  EXPECT_EQ(count(*pure, "a1"), 5);
  EXPECT_EQ(count(*pure, "a2"), 1);  // one orbital already: no filler
  // inserted in front, numbered from 1 again
  const TCustomOrbital* first = cart->FAlphaOrbitals->Get(0);
  // A filler is unoccupied and has coefficient 1 in its first position. Numbering restarts at 1
  // after the insertion, so the last ID equals the count.
  EXPECT_EQ(first->OccupationNum, 0.0);
  EXPECT_EQ(first->OccList[0], 1.0);
  EXPECT_EQ(first->OrbitalID, 1);
  EXPECT_EQ(cart->FAlphaOrbitals->Get(cart->Count() - 1)->OrbitalID, cart->Count());
}

TEST(Rasorb, WrittenFileReadsBackWithLabelsOccupationsAndCoefficients) {
  TScratch tmp;
  auto atoms = MakeAtoms(true);
  auto src = MakeSource(*atoms);
  auto set = TRASORBOrbitalsSet::CreateFromOrbs(*src, false, false, false);
  const std::string file = tmp.Path("RasOrb");
  // false writes the RASORB layout with occupation numbers; the PROORB test passes true.
  set->SaveToRASORB(file, false);
  const std::vector<std::string> lines = ReadTextFileLines(file);
  ASSERT_GE(lines.size(), 3u);
  // On reading, this first line becomes the set's Name.
  EXPECT_EQ(lines[0], "* RASSCF My");
  EXPECT_EQ(lines[1], "* ORBITAL    1    1");
  // each coefficient line holds at most four 18-character numbers
  EXPECT_EQ(lines[2].size() % 18, 0u);

  auto back = NewObj<TRASORBOrbitalsSet>();
  // The read set reports kOrderDefault, although the atoms' AOs were given in Gaussian order.
  ASSERT_TRUE(back->ReadRASORB(file, *atoms, kOrderGaussian));
  EXPECT_EQ(back->Name, "* RASSCF My");
  EXPECT_EQ(back->AOsOrdering, kOrderDefault);
  ASSERT_EQ(back->Count(), set->Count());
  for (int i = 0; i < set->Count(); ++i) {
    const TCustomOrbital* a = set->FAlphaOrbitals->Get(i);
    const TCustomOrbital* b = back->FAlphaOrbitals->Get(i);
    EXPECT_EQ(b->Symmetry(), a->Symmetry());
    EXPECT_EQ(b->OccupationNum, a->OccupationNum);
    ASSERT_EQ(b->Size(), a->Size());
    // 12 mantissa digits give a relative error near 5e-13. The bound is relative for coefficients
    // above 1 in size and absolute below.
    for (int k = 0; k < a->Size(); ++k) EXPECT_NEAR(b->OccList[k], a->OccList[k], 5e-12 * std::max(1.0, std::fabs(a->OccList[k])));
  }
}

TEST(Rasorb, ProorbWithoutOccupationsAndWithAnEmptyRepresentation) {
  // No d functions: there is no A2 function and no a2 orbital; the PROORB comment lines after
  // the orbitals ("* Frozen orbitals ...") are not orbital headers.
  TScratch tmp;
  auto atoms = MakeAtoms(false);
  auto src = MakeSource(*atoms);
  auto set = TRASORBOrbitalsSet::CreateFromOrbs(*src, false, false, false);
  const std::string file = tmp.Path("ProOrb");
  set->SaveToRASORB(file, true);
  const std::vector<std::string> lines = ReadTextFileLines(file);
  EXPECT_EQ(lines[0], "* MONSTR : for calculation of properties");
  // NBAS lists the functions per representation: A1 holds O s, pz and H s, B1 holds px, B2 holds
  // py, and A2 holds none.
  EXPECT_EQ(lines[2], " NBAS:     3    1    1    0");
  EXPECT_EQ(lines.back(), "* End");
  auto back = NewObj<TRASORBOrbitalsSet>();
  ASSERT_TRUE(back->ReadRASORB(file, *atoms, kOrderGaussian));
  ASSERT_EQ(back->Count(), set->Count());
  // No occupation numbers are read from a PROORB file, so every orbital comes back with 0.
  for (int i = 0; i < back->Count(); ++i) EXPECT_EQ(back->FAlphaOrbitals->Get(i)->OccupationNum, 0.0);
}

TEST(Rasorb, BadFilesAreRefused) {
  TScratch tmp;
  auto atoms = MakeAtoms(false);
  // One 18-character 1.0. With the d-less atoms the files below need 3, 1 and 1 numbers for A1, B1
  // and B2.
  const std::string num = TRASORBOrbitalsSet::FormatNumber(1.0);
  // symmetry 5
  const std::string bad5 = tmp.Write("a", "t\n* ORBITAL    1    1\n" + num + num + num + "\n* ORBITAL    2    1\n" + num +
                                              "\n* ORBITAL    3    1\n" + num + "\n* ORBITAL    5    1\n" + num +
                                              "\n* OCCUPATION NUMBERS\n");
  // Representation 5 lies outside the four C2v representations.
  EXPECT_THROW(NewObj<TRASORBOrbitalsSet>()->ReadRASORB(bad5, *atoms, kOrderGaussian), EErrorReading);
  // more numbers than the representation has functions
  const std::string wide = tmp.Write("b", "t\n* ORBITAL    1    1\n" + num + num + num + "\n* ORBITAL    2    1\n" + num +
                                              "\n* ORBITAL    3    1\n" + num + "\n* ORBITAL    1    2\n" + num + num + num +
                                              num + "\n* OCCUPATION NUMBERS\n");
  // The second A1 orbital carries four numbers, but A1 has three functions.
  EXPECT_THROW(NewObj<TRASORBOrbitalsSet>()->ReadRASORB(wide, *atoms, kOrderGaussian), EErrorReading);
  // a file that ends inside an orbital
  const std::string cut = tmp.Write("c", "t\n* ORBITAL    1    1\n" + num);
  // A text that stops inside an orbital gives EFileEnded rather than EErrorReading.
  EXPECT_THROW(NewObj<TRASORBOrbitalsSet>()->ReadRASORB(cut, *atoms, kOrderGaussian), EFileEnded);
  // an unreadable number
  const std::string text = tmp.Write("d", "t\n* ORBITAL    1    1\n" + num + "   0.1x0000000E+00" + num +
                                              "\n* ORBITAL    2    1\n" + num + "\n* ORBITAL    3    1\n" + num + "\n*\n");
  // The middle 18 characters hold an x, so the conversion fails with EConvertError.
  EXPECT_THROW(NewObj<TRASORBOrbitalsSet>()->ReadRASORB(text, *atoms, kOrderGaussian), EConvertError);
  // counts that do not fit the atoms
  const std::string small = tmp.Write("e", "t\n* ORBITAL    1    1\n" + num + "\n* ORBITAL    2    1\n" + num +
                                               "\n* ORBITAL    3    1\n" + num + "\n*\n");
  // Only one number is given for A1, which has three functions.
  EXPECT_THROW(NewObj<TRASORBOrbitalsSet>()->ReadRASORB(small, *atoms, kOrderGaussian), EErrorReading);
  // Fortran D exponents are read
  const std::string d = "  0.50000000000D+00";
  // d.substr(1) drops the leading space and keeps 18 characters with a Fortran D exponent, which
  // reads as 0.5 exactly.
  const std::string good = tmp.Write("f", "t\n* ORBITAL    1    1\n" + d.substr(1) + num + num + "\n* ORBITAL    2    1\n" +
                                              num + "\n* ORBITAL    3    1\n" + num + "\n*\n");
  auto set = NewObj<TRASORBOrbitalsSet>();
  ASSERT_TRUE(set->ReadRASORB(good, *atoms, kOrderGaussian));
  EXPECT_EQ(set->FAlphaOrbitals->Get(0)->OccList[0], 0.5);
}

TEST(Rasorb, NaturalOrbitalsInTheOwnOrder) {
  auto atoms = MakeAtoms(true);
  auto src = MakeSource(*atoms);
  auto set = TRASORBOrbitalsSet::CreateFromOrbs(*src, false, false, false);
  // The natural orbitals are named after the RASORB set and are kept in the own cartesian order.
  auto nos = set->ConvertToNaturalOrbitalsSet();
  ASSERT_NE(nos, nullptr);
  EXPECT_EQ(nos->Name, "NOs from RASORB from src");
  EXPECT_EQ(nos->AOsOrdering, kOrderDefault);
  ASSERT_EQ(nos->Count(), 6);
  EXPECT_NE(dynamic_cast<TNaturalOrbital*>(nos->FAlphaOrbitals->Get(0)), nullptr);
  // The source's orbitals come back, reordered into the own cartesian order: compare by code.
  const TAOs* srcAOs = src->AOs();
  const TAOs* own = nos->AOs();
  // For each NO the first source orbital with the same label and occupation is taken. Both a1
  // orbitals of occupation 2 map to source orbital 0, so coefficients are compared only for i ==
  // 0, whose match really is its source.
  for (int i = 0; i < 6; ++i) {
    const TCustomOrbital* n = nos->FAlphaOrbitals->Get(i);
    const TCustomOrbital* s = nullptr;
    for (int k = 0; k < src->Count(); ++k)
      if (src->FAlphaOrbitals->Get(k)->Symmetry() == n->Symmetry() &&
          std::fabs(src->FAlphaOrbitals->Get(k)->OccupationNum - n->OccupationNum) < 1e-12 && !s)
        s = src->FAlphaOrbitals->Get(k);
    ASSERT_NE(s, nullptr);
    if (i == 0)
      for (int j = 0; j < own->Count(); ++j) {
        const TAO* ao = own->Get(j);
        for (int k = 0; k < srcAOs->Count(); ++k)
          if (srcAOs->Get(k)->Symmetry == ao->Symmetry && srcAOs->Get(k)->ParentAtom->Name == ao->ParentAtom->Name) {
            EXPECT_NEAR(n->OccList[static_cast<size_t>(j)], s->OccList[static_cast<size_t>(k)], 1e-14);
          }
      }
  }
  // The RASORB set also yields a pure set.
  EXPECT_NE(set->GenPureMOsSet(true), nullptr);
}

}  // namespace
