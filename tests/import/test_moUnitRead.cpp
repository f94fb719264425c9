// Reading a file into a real calculation object: the steps that act on the TMoUnit (file name,
// line counter of the messages, the beta twin of an unrestricted result, BuildAfterKindSet,
// reading time), the codes that read nothing, and the program's table filled by the built-in
// readers without any explicit registration call.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chem/atoms.h"
#include "core/errors.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "core/progress.h"
#include "import/filetype.h"
#include "import/moUnitRead.h"
#include "import/qcreader.h"
#include "import/readfile.h"
#include "import_test_util.h"
#include "orbitals/calculation.h"

namespace {

using namespace zt;

// Records the boxes and the progress window, and whether the window was up at each box.
class THooks : public IMessageHook, public IProgressHook {
 public:
  struct TBox {
    std::string text, caption;
    TMessageKind kind;
    bool progressShown;
  };
  std::vector<TBox> boxes;
  int shows = 0, hides = 0;

  THooks() : prevMsg_(SetMessageHook(this)), prevProg_(SetProgressHook(this)) {}
  ~THooks() override {
    SetMessageHook(prevMsg_);
    SetProgressHook(prevProg_);
  }
  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) override {
    boxes.push_back({text, caption, kind, IsProgressShown()});
  }
  void ShowWindow(const std::string&, bool) override { ++shows; }
  void HideWindow() override { ++hides; }

 private:
  IMessageHook* prevMsg_;
  IProgressHook* prevProg_;
};

// Frees the unit and the twin it may hold at the end of a test.
struct TUnitHolder {
  std::unique_ptr<TMoUnit> unit = TMoUnit::CreateEmpty();
  ~TUnitHolder() {
    std::unique_ptr<TMoUnit> twin = unit ? unit->ReleaseOwnedTwin() : nullptr;
    TMoUnit::ClearAndFree(std::move(unit), std::move(twin));
  }
};

std::unique_ptr<TMOs> MakeOrbitals(const std::vector<double>& energies, int nbf) {
  auto list = std::make_unique<TMOs>();
  for (double e : energies) {
    auto mo = std::make_unique<TMO>(nbf);
    mo->Energy = e;
    mo->OccupationNum = 7;  // whatever the file said: the counts decide
    list->AddOrb(std::move(mo));
  }
  return list;
}

// A loader that fills a small calculation: two atoms with one AO each, three orbitals per spin.
TLoadResult FillSmall(TMoUnit& u, bool unrestricted) {
  for (int i = 0; i < 2; ++i) {
    auto atom = std::make_unique<TAtom>(0.0, 0.0, 1.4 * i, i == 0 ? "H" : "F");
    atom->Charge = i == 0 ? 1 : 9;
    atom->AOs.Add(1, 0, "S");
    atom->FirstPosInOccLst = atom->LastPosInOccLst = i;
    u.LstOfAtoms()->Add(std::move(atom));
  }
  u.SoftWareName = "Gamess";
  u.LineNum = 12;
  TMOList& mo = *u.MoList();
  mo.NumberOfBasisFunctions = 2;
  mo.SetAlphaOrbitals(MakeOrbitals({-20, -1, 3}, 2));
  if (unrestricted) {
    u.IsUHF = true;
    mo.SetBetaOrbitals(MakeOrbitals({-19, -0.5, 4}, 2));
    mo.NumberOfAlphaOccOrbitals = 2;
    mo.NumberOfBetaOccOrbitals = 1;
  } else {
    mo.NumberOfAlphaOccOrbitals = mo.NumberOfBetaOccOrbitals = 1;
  }
  mo.TotalNumberOfElectrons = mo.NumberOfAlphaOccOrbitals + mo.NumberOfBetaOccOrbitals;
  return TLoadResult::Ok();
}

std::vector<double> Occupations(const TCustomOrbitals* list) {
  std::vector<double> r;
  for (int i = 0; list && i < list->Count(); ++i) r.push_back(list->Get(i)->OccupationNum);
  return r;
}

TEST(MoUnitReadFile, CodesThatReadNothingAnswerFalseSilently) {
  zt_test::TTempDir dir;
  const std::string path = dir.Write("doc.zt", "Orbs and more");
  for (int code : {kFileTypeDocument, kFileTypeAnyFile, kFileTypeCFOURLS}) {
    THooks hooks;
    TUnitHolder h;
    EXPECT_FALSE(ReadFile(*h.unit, path, nullptr, code)) << code;
    EXPECT_TRUE(hooks.boxes.empty()) << code;
    EXPECT_EQ(h.unit->FileName, path);
    EXPECT_EQ(hooks.shows, 1);
    EXPECT_EQ(hooks.hides, 1);
    EXPECT_FALSE(IsProgressShown());
    EXPECT_EQ(h.unit->OtherSpinMoUnit, nullptr);
  }
}

// Every loader of the program, asked to read a file that was deleted after detection, gives one
// message naming the file and line 0, with the progress window already closed.
TEST(MoUnitReadFile, FileDeletedBetweenDetectionAndReading) {
  zt_test::TTempDir dir;
  const std::string path = dir.Write("run.out", " GAMESS VERSION = 1 MAY 2013 (R1)\n");
  ASSERT_EQ(GetFileType(path, nullptr), kFileTypeGamess);
  std::filesystem::remove(path);
  const std::vector<int> codes = Loaders().Codes();
  ASSERT_FALSE(codes.empty());
  for (int code : codes) {
    THooks hooks;
    TUnitHolder h;
    bool ok = true;
    EXPECT_NO_THROW(ok = ReadFile(*h.unit, path, nullptr, code)) << code;
    EXPECT_FALSE(ok) << code;
    ASSERT_EQ(hooks.boxes.size(), 1u) << code;
    EXPECT_EQ(hooks.boxes[0].text, "Cannot read file '" + path + "'\rError in line 0 or next") << code;
    EXPECT_EQ(hooks.boxes[0].caption, "Error");
    EXPECT_EQ(hooks.boxes[0].kind, TMessageKind::Error);
    EXPECT_FALSE(hooks.boxes[0].progressShown) << code;
    EXPECT_FALSE(IsProgressShown()) << code;
    EXPECT_EQ(hooks.shows, 1);
    EXPECT_EQ(hooks.hides, 1);
  }
}

TEST(MoUnitReadFile, UnrestrictedResultBecomesALinkedPair) {
  TLoaderTable table;
  table.Register(kFileTypeGamess, [](TMoUnit& u, const std::string& name, IProgressBar*) {
    EXPECT_EQ(u.FileName, name);  // stored before the loader runs
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    return FillSmall(u, true);
  });
  THooks hooks;
  TUnitHolder h;
  TMoUnit& alpha = *h.unit;
  ASSERT_TRUE(ReadFile(table, alpha, "/data/uhf.out", nullptr, kFileTypeGamess));
  EXPECT_TRUE(hooks.boxes.empty());
  EXPECT_FALSE(IsProgressShown());
  EXPECT_EQ(alpha.FileName, "/data/uhf.out");
  EXPECT_GE(alpha.ReadingTime, 15u);

  // the twin: kind 2, linked both ways, held by the alpha unit until the caller takes it
  EXPECT_EQ(alpha.KindActiveOrb(), 1);
  TMoUnit* beta = alpha.OtherSpinMoUnit;
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->KindActiveOrb(), 2);
  EXPECT_EQ(beta->OtherSpinMoUnit, &alpha);
  EXPECT_EQ(beta->LstOfAtoms(), alpha.LstOfAtoms());
  EXPECT_EQ(beta->MoList()->ActiveOrbitals(), alpha.MoList()->FBetaOrbitals);
  EXPECT_EQ(beta->FileName, alpha.FileName);

  // BuildAfterKindSet: occupations from the counts, main set over both lists, AO parents
  EXPECT_EQ(Occupations(alpha.MoList()->FAlphaOrbitals), (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(Occupations(alpha.MoList()->FBetaOrbitals), (std::vector<double>{1, 0, 0}));
  ASSERT_NE(alpha.MOsSet(), nullptr);
  EXPECT_TRUE(alpha.MOsSet()->IsUHF);
  EXPECT_NE(alpha.UniBonds(), nullptr);
  EXPECT_EQ(alpha.LstOfAtoms()->Get(1)->AOs.Get(0)->ParentAtom, alpha.LstOfAtoms()->Get(1));

  std::unique_ptr<TMoUnit> taken = alpha.ReleaseOwnedTwin();
  EXPECT_EQ(taken.get(), beta);
  TMoUnit::ClearAndFree(std::move(h.unit), std::move(taken));
}

TEST(MoUnitReadFile, RestrictedResultStaysOneUnit) {
  TLoaderTable table;
  table.Register(kFileTypeGaussian, [](TMoUnit& u, const std::string&, IProgressBar*) { return FillSmall(u, false); });
  THooks hooks;
  TUnitHolder h;
  ASSERT_TRUE(ReadFile(table, *h.unit, "rhf.log", nullptr, kFileTypeGaussian));
  EXPECT_EQ(h.unit->KindActiveOrb(), 0);
  EXPECT_EQ(h.unit->OtherSpinMoUnit, nullptr);
  EXPECT_EQ(Occupations(h.unit->MoList()->ActiveOrbitals()), (std::vector<double>{2, 0, 0}));
  EXPECT_TRUE(hooks.boxes.empty());
}

// A failing loader leaves an unrestricted unit without a twin; the unit's own line counter goes
// into the message.
TEST(MoUnitReadFile, FailureUsesTheUnitsLineCounterAndMakesNoTwin) {
  struct TCase {
    const char* name;
    std::function<TLoadResult(TMoUnit&)> load;
    std::string message;
  };
  const std::string standard = "Cannot read file 'x.out'\rError in line 12 or next";
  const std::vector<TCase> cases = {
      {"raises",
       [](TMoUnit& u) -> TLoadResult {
         FillSmall(u, true);
         throw ECantReadEnergy();
       },
       standard + "\rcan not read energy"},
      {"gives up with a cause",
       [](TMoUnit& u) {
         FillSmall(u, true);
         return TLoadResult::Failure("No orbitals.");
       },
       standard + "\rNo orbitals."},
  };
  for (const auto& c : cases) {
    TLoaderTable table;
    table.Register(kFileTypeNWChem, [&](TMoUnit& u, const std::string&, IProgressBar*) { return c.load(u); });
    THooks hooks;
    TUnitHolder h;
    EXPECT_FALSE(ReadFile(table, *h.unit, "x.out", nullptr, kFileTypeNWChem)) << c.name;
    ASSERT_EQ(hooks.boxes.size(), 1u) << c.name;
    EXPECT_EQ(hooks.boxes[0].text, c.message) << c.name;
    EXPECT_EQ(h.unit->OtherSpinMoUnit, nullptr) << c.name;
    EXPECT_EQ(h.unit->ReleaseOwnedTwin(), nullptr) << c.name;
    EXPECT_FALSE(IsProgressShown());
  }
}

// The built-in readers join the table and the reader registry on first use, through the one
// registration list; the codes that never load have no row.
TEST(MoUnitReadFile, BuiltInReadersAreRegistered) {
  const TLoaderTable& t = Loaders();
  for (int code : {kFileTypeGamess, kFileTypeGaussian, kFileTypeClosedShellScf, kFileTypeSymmetrySpecies,
                   kFileTypeNWChem, kFileTypeCFOUR, kFileTypeMolpro, kFileTypeORCA, kFileTypeTurbomole, kFileTypeQchem,
                   kFileTypeSpartan, kFileTypeDirac})
    EXPECT_NE(t.Find(code), nullptr) << code;
  for (int code : {kFileTypeDocument, kFileTypeAnyFile, kFileTypeCFOURLS}) EXPECT_EQ(t.Find(code), nullptr) << code;
  const TQCReaders& readers = QCReaders();
  ASSERT_GE(readers.Count(), 3);
  EXPECT_EQ(readers.Get(0)->GetFileType(), kFileTypeGamess);  // GAMESS, NWChem, then CFOUR
  EXPECT_EQ(readers.Get(1)->GetFileType(), kFileTypeNWChem);
  EXPECT_EQ(readers.Get(2)->GetFileType(), kFileTypeCFOUR);
}

}  // namespace
