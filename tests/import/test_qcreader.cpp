/*
 * Tests the reader base class and its registry with two stub reader kinds. TKeyReader supplies
 * only an identification key word; TTinyReader supplies atoms, a basis and an MO set. The
 * detection tests write small files and check that IsValidOutput and GetQCReader search for the
 * key word on every line, ignoring case and line-end style. The ReadMOsData tests check that the
 * set receives and owns the atoms and basis it was built from, and that a failing step throws with
 * lineNum showing where reading stopped.
 */
#include <gtest/gtest.h>

#include <string>

#include "basis/basis.h"
#include "chem/atoms.h"
#include "core/errors.h"
#include "import/qcreader.h"
#include "import_test_util.h"
#include "orbitals/orbitalsets.h"

namespace {

using namespace zt;
using zt_test::TTempDir;

// Reader kinds that answer only what the registry and the interface's own operations need.
class TKeyReader : public TQCReader {
 public:
  // The key is the only thing the detection tests vary; every other operation falls through to the
  // base class.
  explicit TKeyReader(std::string key) : key_(std::move(key)) {}
  std::string GetIdentificationKeyWord() const override { return key_; }

 private:
  std::string key_;
};

// Reads one atom, an empty basis and an empty MO set; counts the lines it "reads".
class TTinyReader : public TQCReader {
 public:
  bool noOrbitals = false;
  bool failBasis = false;
  bool ReadAtoms(const std::string&, TAtoms& atoms, int& lineNum) const override {
    atoms.Add(std::make_unique<TAtom>(0.0, 0.0, 0.0, "He"));
    // Each step leaves a different line number (3, 7, 11), so a test can tell from lineNum which
    // step ran last.
    lineNum = 3;
    return true;
  }
  std::unique_ptr<TBasis> ReadBasis(const std::string&, TAtoms& atoms, int& lineNum) const override {
    lineNum = 7;
    // lineNum is set before the throw, so a basis failure leaves 7 behind.
    if (failBasis) throw EBasisReadError("Error reading basis set");
    auto b = std::make_unique<TBasis>();
    b->ParentAtoms = &atoms;
    return b;
  }
  std::unique_ptr<TMOsSet> ReadMOs(const std::string&, TAtoms& atoms, TBasis*, int& lineNum) const override {
    lineNum = 11;
    // A null set is how this stub reports "no orbitals"; ReadMOsData turns it into EErrorReading.
    if (noOrbitals) return nullptr;
    auto set = NewObj<TMOsSet>();
    set->Atoms = &atoms;  // a reader's set refers to the atoms it was given
    return set;
  }
};

TEST(QCReader, IsValidOutputSearchesEveryLineIgnoringCase) {
  TTempDir dir;
  const TKeyReader gamess("GAMESS");
  EXPECT_TRUE(gamess.IsValidOutput(dir.Write("first.out", "gamess version 2018\nrest\n")));
  // The three line-end styles and the missing final line end are mixed in one file; the key, in
  // mixed case, sits only on its last line.
  EXPECT_TRUE(gamess.IsValidOutput(dir.Write("last.out", "a\nb\r\nc\rrun by GaMeSs")));
  // The inserted blank splits the key word, so no line contains it.
  EXPECT_FALSE(gamess.IsValidOutput(dir.Write("none.out", "a\nGAMES S\n")));
  // An empty file throws EFileEnded instead of returning false.
  EXPECT_THROW(gamess.IsValidOutput(dir.Write("empty.out", "")), EFileEnded);
  EXPECT_THROW(gamess.IsValidOutput(dir.path() + "/missing.out"), EInOutError);
  const TQCReader bare;
  EXPECT_THROW(bare.IsValidOutput(dir.path() + "/first.out"), EAbstractError);
}

TEST(QCReader, OperationsAKindLeavesOutAreAbstract) {
  const TQCReader bare;
  TAtoms atoms;
  int lineNum = 0;
  EXPECT_THROW(bare.GetFileType(), EAbstractError);
  EXPECT_THROW(bare.GetFileTypeAsString(), EAbstractError);
  EXPECT_THROW(bare.GetAOsOrdering(), EAbstractError);
  EXPECT_THROW(bare.ReadAtoms("x", atoms, lineNum), EAbstractError);
  EXPECT_THROW(bare.ReadBasis("x", atoms, lineNum), EAbstractError);
  EXPECT_THROW(bare.ReadMOs("x", atoms, nullptr, lineNum), EAbstractError);
  EXPECT_THROW(bare.ReadNOs("x", atoms, nullptr, lineNum), EAbstractError);
  EXPECT_THROW(bare.GetScfEnergy("x"), EAbstractError);
  EXPECT_THROW(bare.ReadPseudoPetential("x", atoms), EAbstractError);
  EXPECT_THROW(bare.ReadCISSpectrum("x", lineNum), EAbstractError);
  EXPECT_THROW(bare.ReadEOMSpectrum("x"), EAbstractError);
  EXPECT_THROW(bare.ReadMOsData("x", lineNum), EAbstractError);
}

TEST(QCReader, RegistryAnswersTheFirstKindInItsOrder) {
  TTempDir dir;
  const TKeyReader gamess("GAMESS"), nwchem("Northwest Computational Chemistry Package"), cfour("Molden Format");
  TQCReaders registry;
  registry.Add(&gamess);
  registry.Add(&nwchem);
  registry.Add(&cfour);
  EXPECT_EQ(registry.Count(), 3);
  EXPECT_EQ(registry.Get(2), &cfour);
  // Valid indices are 0 to 2, so index 3 is out of range.
  EXPECT_THROW(registry.Get(3), EListError);
  // A CFOUR Molden file that mentions GAMESS belongs to the first kind registered.
  EXPECT_EQ(registry.GetQCReader(dir.Write("c.molden", "[Molden Format]\n made with gamess basis\n")), &gamess);
  // Only the third reader's key appears here, so matching has to ignore case to find it.
  EXPECT_EQ(registry.GetQCReader(dir.Write("d.molden", "[MOLDEN FORMAT]\n")), &cfour);
  EXPECT_EQ(registry.GetQCReader(dir.Write("e.txt", "nothing\n")), nullptr);
  EXPECT_THROW(registry.GetQCReader(dir.Write("f.txt", "")), EFileEnded);
}

TEST(QCReader, ReadMOsDataHandsAtomsAndBasisToTheSet) {
  const TTinyReader reader;
  int lineNum = 0;
  TMOsData data = reader.ReadMOsData("any", lineNum);
  EXPECT_EQ(lineNum, 11);
  ASSERT_NE(data.MOsSet, nullptr);
  ASSERT_NE(data.Atoms, nullptr);
  ASSERT_NE(data.Basis, nullptr);
  EXPECT_EQ(data.MOsSet->Atoms, data.Atoms);
  EXPECT_EQ(data.MOsSet->Basis, data.Basis);
  EXPECT_TRUE(data.MOsSet->OwnAtoms);
  EXPECT_TRUE(data.MOsSet->OwnBasis);
  EXPECT_EQ(data.Atoms->Count(), 1);
  // OwnAtoms and OwnBasis are true, so resetting the set also frees the atoms and the basis.
  data.MOsSet.reset();  // frees all three (the leak checker would see anything left)
}

TEST(QCReader, ReadMOsDataLeavesNothingBehindOnFailure) {
  TTinyReader noOrbitals;
  noOrbitals.noOrbitals = true;
  int lineNum = 0;
  EXPECT_THROW(noOrbitals.ReadMOsData("any", lineNum), EErrorReading);
  EXPECT_EQ(lineNum, 11);
  TTinyReader badBasis;
  badBasis.failBasis = true;
  // lineNum 7 shows reading stopped at the basis step, before ReadMOs ran.
  EXPECT_THROW(badBasis.ReadMOsData("any", lineNum), EBasisReadError);
  EXPECT_EQ(lineNum, 7);
}

TEST(QCReader, TheProgramRegistryExists) {
  // Filled by the readers as they are built in; every entry has a key word.
  const TQCReaders& r = QCReaders();
  // The registry may be empty, in which case the loop checks nothing.
  for (int i = 0; i < r.Count(); ++i) EXPECT_FALSE(r.Get(i)->GetIdentificationKeyWord().empty());
}

}  // namespace
