// Gaussian calculations in a document's calculation container: saved, loaded and saved again
// they give the same bytes.
#include <gtest/gtest.h>

#include "core/streams.h"
#include "gaussian_test_util.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"

namespace {

using namespace zt;
using namespace zt_test_gaussian;

TEST(GaussianContainer, SaveLoadSaveIsByteIdentical) {
  ZT_NEED_FIXTURES();
  TMessageRecorder messages;
  TWorkMo work;
  for (const char* name : {"dvb_sp.out", "dvb_un_sp.log"}) {
    auto calc = LoadGaussian(GaussianFixture(name), true);
    ASSERT_TRUE(calc->ok) << name;
    work.ListOfMoUnit()->AddWithTwin(std::move(calc->unit));
  }
  ASSERT_EQ(work.ListOfMoUnit()->Count(), 3);  // dvb_sp, and the alpha and beta of dvb_un_sp
  const std::unique_ptr<TMemoryStream> first = work.GetInStream();

  TWorkMo loaded;
  first->SetPosition(0);
  loaded.GetFromStream(*first);
  ASSERT_EQ(loaded.ListOfMoUnit()->Count(), 3);
  const std::unique_ptr<TMemoryStream> second = loaded.GetInStream();
  EXPECT_EQ(first->Size(), second->Size());
  EXPECT_TRUE(first->Bytes() == second->Bytes());
  for (size_t i = 0, shown = 0; i < std::min(first->Bytes().size(), second->Bytes().size()) && shown < 8; ++i)
    if (first->Bytes()[i] != second->Bytes()[i]) {
      ADD_FAILURE() << "byte " << i << ": " << int(first->Bytes()[i]) << " vs " << int(second->Bytes()[i]);
      ++shown;
    }

  // What was read: the pair is linked again and shares the alpha unit's objects.
  TMoUnit& a = *loaded.ListOfMoUnit()->Get(1);
  TMoUnit& b = *loaded.ListOfMoUnit()->Get(2);
  EXPECT_EQ(a.OtherSpinMoUnit, &b);
  EXPECT_EQ(b.LstOfAtoms(), a.LstOfAtoms());
  EXPECT_EQ(a.MoList()->NumberOfBetaOccOrbitals, 34);
  const TMoUnit& r = *loaded.ListOfMoUnit()->Get(0);
  EXPECT_EQ(r.SoftWareName, "Gaussian");
  EXPECT_EQ(r.Basis()->Size(), 60);
  EXPECT_EQ(r.MoList()->Get(59)->OccList, work.ListOfMoUnit()->Get(0)->MoList()->Get(59)->OccList);
  EXPECT_DOUBLE_EQ(r.MolEnergy, -382.308266602);
  EXPECT_FALSE(loaded.LoadWasDamaged());
}

}  // namespace
