// Excitation amplitudes and wave functions: the amplitude text, spin-case look-ups, sorting,
// appending, the stored layouts (current and the older single-pair amplitude) and labels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/iostream.h"
#include "orbitals/amplitudes.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

using namespace zt;

namespace {

std::unique_ptr<TCISExAmplitude> Single(int from, int to, int spin, double coef) {
  auto a = NewObj<TCISExAmplitude>();
  a->FromOrbs->Add(from, spin);
  a->ToOrbs->Add(to, spin);
  a->Coef = coef;
  return a;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// An orbital that names itself by its atoms, as natural bond orbitals do.
class TAtomNamedMO : public TMO, public IAtomNamedOrbital {
 public:
  ZT_SAVING_CLASS(TAtomNamedMO)
  std::string Label;
  std::string AsStringAtom(const TAtoms*) const override { return Label; }
};

// Blob bytes of an object.
std::vector<uint8_t> BlobOf(const TSavingObj& obj) { return obj.GetInStream()->Bytes(); }

}  // namespace

// ---- text of an amplitude ---------------------------------------------------------------------

TEST(ExAmplitudeText, ValueAndWeightWithoutSet) {
  struct Case {
    int from, to;
    double coef;
    int factor, view;
    std::string expected;
  } cases[] = {
      {5, 7, 0.7, 2, 0, "5 -> 7   0.99"},
      {5, 7, 0.7, 2, 1, "5 -> 7   0.99 (98%)"},
      {12, 15, -0.123, 1, 1, "12 -> 15  -0.12 ( 2%)"},
      {12, 15, -0.123, 1, 2, "12 -> 15  -0.12"},  // any view but 1 is the plain view
      {1, 2, 1.0, 1, 1, "1 -> 2   1.00 (100%)"},
  };
  for (const auto& c : cases) {
    auto a = Single(c.from, c.to, 0, c.coef);
    EXPECT_EQ(a->AsString(nullptr, c.view, true, c.factor), c.expected) << c.coef << " view " << c.view;
  }
  auto a = Single(12, 15, 0, -0.123);
  EXPECT_TRUE(EndsWith(a->AsString(nullptr, 1, false, 1), "-0.12 ( 2%)"));
}

TEST(ExAmplitudeText, NamesFromTheSetAndTheirFallbacks) {
  TMOsSet set;
  set.IsUHF = true;
  // alpha 1..4; beta 1..3
  for (int i = 0; i < 4; ++i) set.AddOrb(NewObj<TMO>(), 1);
  for (int i = 0; i < 3; ++i) set.AddOrb(NewObj<TMO>(), 2);
  set.GetOrbByOriginalNum(2, 1)->SetText(std::u16string(u"sigma CO"));
  set.GetOrbByOriginalNum(3, 1)->SetText(std::u16string(u"MO#3a"));    // generated name
  set.GetOrbByOriginalNum(4, 1)->SetText(std::u16string(u"my mo#4"));  // contains "MO#" in other case
  set.GetOrbByOriginalNum(1, 2)->SetText(std::u16string(u"pi*"));
  auto nbo = std::make_unique<TAtomNamedMO>();
  nbo->Label = "BD (C1-O2)^2.0";
  auto emptyNbo = std::make_unique<TAtomNamedMO>();
  set.AddOrb(std::move(nbo), 2);       // beta 4
  set.AddOrb(std::move(emptyNbo), 2);  // beta 5

  struct Case {
    int from, fromSpin, to, toSpin;
    bool replace;
    std::string prefix;
  } cases[] = {
      {2, 1, 1, 2, true, "sigma CO_a -> pi*_b  "},
      {2, 1, 1, 2, false, "2a -> 1b  "},   // without names the numbers, with the spin letter
      {3, 1, 4, 1, true, "3a -> 4a  "},    // "MO#" names fall back to the number
      {1, 1, 9, 1, true, "1a -> 9  "},     // absent from the set: the bare number
      {4, 2, 2, 2, false, "BD (C1-O2)^2.0_b -> 2b  "},  // NBOs always by their atoms
      {5, 2, 3, 2, true, "5b -> 3b  "},    // an NBO without a label: the number
  };
  for (const auto& c : cases) {
    TExAmplitude a;
    a.FromOrbs->Add(c.from, c.fromSpin);
    a.ToOrbs->Add(c.to, c.toSpin);
    a.Coef = 0.5;
    EXPECT_EQ(a.AsString(&set, 0, c.replace, 1), c.prefix + " 0.50") << c.prefix;
  }

  // A restricted reference (spin 0) keeps a name without "_".
  TMOsSet rset;
  rset.AddOrb(NewObj<TMO>(), 0);
  rset.GetOrbByOriginalNum(1, 0)->SetText(std::u16string(u"lone pair"));
  auto r = Single(1, 2, 0, 0.5);
  EXPECT_EQ(r->AsString(&rset, 0, true, 1), "lone pair -> 2   0.50");
}

TEST(ExAmplitudeText, DoubleExcitationsAreSeparated) {
  TMOsSet set;
  for (int i = 0; i < 8; ++i) set.AddOrb(NewObj<TMO>(), 0);
  set.GetOrbByOriginalNum(5, 0)->SetText(std::u16string(u"n"));
  set.GetOrbByOriginalNum(6, 0)->SetText(std::u16string(u"pi"));
  TExAmplitudesVector v(2);
  TExAmplitude* a = v.Add({5, 6}, {7, 8}, {0, 0}, {0, 0}, 0.3);
  EXPECT_EQ(a->ExLevel(), 2);
  EXPECT_EQ(a->AsString(&set, 0, true, 1), "n, pi -> 7, 8   0.30");
  // Without a set the numbers keep their separator too: "5, 6" is not orbital 56.
  EXPECT_EQ(a->AsString(nullptr, 0, true, 1), "5, 6 -> 7, 8   0.30");
}

// ---- vectors ----------------------------------------------------------------------------------

TEST(ExAmplitudesVectors, SpinCaseLookups) {
  auto titled = [](std::initializer_list<const char*> titles) {
    auto list = std::make_unique<TExAmplitudesVectors>();
    for (const char* t : titles) list->Add(1)->Title = t;
    return list;
  };
  auto l1 = titled({"BB", "AA", "CC"});
  EXPECT_EQ(l1->GetAlphaAlpha(), l1->Get(2));
  EXPECT_EQ(l1->GetBetaBeta(), l1->Get(0));
  auto l2 = titled({""});
  EXPECT_EQ(l2->GetAlphaAlpha(), l2->Get(0));
  auto l3 = titled({"AB", "BA"});
  EXPECT_EQ(l3->GetAlphaAlpha(), nullptr);
  EXPECT_EQ(l3->GetBetaBeta(), nullptr);
  auto l4 = titled({"XX", "Largest T1 amplitudes for spin case AA", "BB", "BB"});
  EXPECT_EQ(l4->GetAlphaAlpha(), l4->Get(0));
  EXPECT_EQ(l4->GetBetaBeta(), l4->Get(3));  // the last match
}

TEST(ExAmplitudesVectors, GetOrAddMatchesTitleAndLevel) {
  TCISExAmplitudesVectors list;
  EXPECT_FALSE(list.HaveTransistionsData());
  TExAmplitudesVector* a = list.GetOrAddInNilWithTitle(1, "AA");
  EXPECT_EQ(list.GetOrAddInNilWithTitle(1, "AA"), a);
  EXPECT_EQ(list.Count(), 1);
  TExAmplitudesVector* b = list.GetOrAddInNilWithTitle(2, "AA");
  EXPECT_NE(a, b);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(b->CommonExLevel, 2);
  EXPECT_EQ(b->Title, "AA");
  // Vectors of a CIS list are CIS vectors, and hold CIS amplitudes.
  EXPECT_NE(dynamic_cast<TCISExAmplitudesVector*>(a), nullptr);
  EXPECT_FALSE(list.HaveTransistionsData());  // vectors, but no amplitude
  TExAmplitude* amp = a->Add({3}, {9}, {1}, {1}, 0.4);
  EXPECT_NE(dynamic_cast<TCISExAmplitude*>(amp), nullptr);
  EXPECT_TRUE(list.HaveTransistionsData());
}

TEST(ExAmplitudesVector, SortAndAppend) {
  TExAmplitudesVector v(1);
  for (double c : {0.1, -0.6, 0.3, -0.3}) v.Add({1}, {2}, {0}, {0}, c);
  v.SortFHTL();
  std::vector<double> got;
  for (int i = 0; i < v.Count(); ++i) got.push_back(v.Get(i)->Coef);
  EXPECT_EQ(got, (std::vector<double>{-0.6, 0.3, -0.3, 0.1}));  // equal magnitudes keep their order
  EXPECT_EQ(dynamic_cast<TCISExAmplitude*>(v.Get(0)), nullptr);  // a plain vector makes plain amplitudes

  EXPECT_THROW(v.Add({1, 2}, {3}, {0, 0}, {0, 0}, 0.1), EConvertError);
  EXPECT_EQ(v.Count(), 4);
}

TEST(CISExAmplitude, OrbitalsOfTheFirstReferences) {
  TMOsSet set;
  set.IsUHF = true;
  for (int i = 0; i < 3; ++i) set.AddOrb(NewObj<TMO>(), 1);
  for (int i = 0; i < 3; ++i) set.AddOrb(NewObj<TMO>(), 2);
  auto a = Single(2, 3, 2, 0.1);
  EXPECT_EQ(a->GetFromMO(&set), set.GetOrb(1, 2));
  EXPECT_EQ(a->GetTOMO(&set), set.GetOrb(2, 2));
  auto far = Single(2, 7, 1, 0.1);
  EXPECT_EQ(far->GetTOMO(&set), nullptr);
  EXPECT_EQ(far->GetFromMO(nullptr), nullptr);
  TCISExAmplitude empty;
  EXPECT_EQ(empty.GetFromMO(&set), nullptr);
}

// ---- stored layouts ---------------------------------------------------------------------------

TEST(ExAmplitudeStore, OlderSinglePairLayout) {
  TMemoryStream ms;
  TIOStream sw(ms);
  sw.Write(1.4);
  sw.Write(1.4);
  sw.Write(int32_t{1});  // spin from
  sw.Write(int32_t{1});  // spin to
  sw.Write(int32_t{5});  // number from
  sw.Write(int32_t{9});  // number to
  sw.Write(0.5);
  TCISExAmplitude a;
  a.GetFromStream(ms);
  ASSERT_EQ(a.FromOrbs->Count(), 1);
  ASSERT_EQ(a.ToOrbs->Count(), 1);
  EXPECT_EQ(a.FromOrbs->Get(0)->MoNum, 5);
  EXPECT_EQ(a.FromOrbs->Get(0)->Spin, 1);
  EXPECT_EQ(a.ToOrbs->Get(0)->MoNum, 9);
  EXPECT_EQ(a.ToOrbs->Get(0)->Spin, 1);
  EXPECT_DOUBLE_EQ(a.Coef, 0.5);
  // Written back in the current layout, it reads the same.
  auto copy = FullCopy(a);
  EXPECT_EQ(copy->AsString(nullptr, 0, false, 1), "5 -> 9   0.50");
}

TEST(WaveFunctionStore, RoundTripAndLayout) {
  TCISWaveFunction wf;
  wf.SetSymm("?Sym");
  wf.SetSpinSymm("Triplet");
  wf.SetEnergy(3.25);
  TExAmplitudesVector* aa = wf.ExAmplitudesVectors->GetOrAddInNilWithTitle(1, "AA");
  aa->Add({4}, {6}, {1}, {1}, -0.25);
  aa->Add({5}, {6}, {1}, {1}, 0.75);
  TExAmplitudesVector* bb = wf.ExAmplitudesVectors->GetOrAddInNilWithTitle(1, "BB");
  bb->Add({5}, {7}, {2}, {2}, 0.5);
  bb->Norm = 0.9;
  EXPECT_TRUE(wf.IsOpenShell());
  EXPECT_EQ(wf.Symm(), "?");
  EXPECT_EQ(wf.StoredSymm(), "?Sym");

  auto blob = wf.GetInStream();
  {
    // Payload: header, the label as held, spin label, energy, then the vectors.
    blob->SetPosition(0);
    TIOStream sw(*blob);
    double v = 0, m = 0, e = 0;
    std::string s, spin;
    sw.Read(v);
    sw.Read(m);
    sw.Read(s);
    sw.Read(spin);
    sw.Read(e);
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_DOUBLE_EQ(m, 1.5);
    EXPECT_EQ(s, "?Sym");
    EXPECT_EQ(spin, "Triplet");
    EXPECT_DOUBLE_EQ(e, 3.25);
  }

  auto copy = FullCopy(wf);
  EXPECT_EQ(copy->Symm(), "?");
  EXPECT_EQ(copy->StoredSymm(), "?Sym");
  EXPECT_EQ(copy->SpinSymm(), "Triplet");
  ASSERT_EQ(copy->ExAmplitudesVectors->Count(), 2);
  TExAmplitudesVector* bbCopy = copy->ExAmplitudesVectors->GetBetaBeta();
  ASSERT_NE(bbCopy, nullptr);
  EXPECT_DOUBLE_EQ(bbCopy->Norm, 0.9);
  EXPECT_EQ(bbCopy->CommonExLevel, 1);
  EXPECT_NE(dynamic_cast<TCISExAmplitude*>(bbCopy->Get(0)), nullptr);
  EXPECT_EQ(BlobOf(*copy), BlobOf(wf));

  copy->SortAmplitudes();
  EXPECT_DOUBLE_EQ(copy->ExAmplitudesVectors->GetAlphaAlpha()->Get(0)->Coef, 0.75);
}

TEST(WaveFunctionStore, ReadingAppendsToTheVectorsHeld) {
  TEOMWaveFuntion wf;
  wf.ExAmplitudesVectors->Add(2)->Title = "AB";
  TEOMWaveFuntion other;
  other.ExAmplitudesVectors->Add(1)->Title = "AA";
  wf.GetFromStreamAndFreeStream(other.GetInStream());
  ASSERT_EQ(wf.ExAmplitudesVectors->Count(), 2);
  EXPECT_EQ(wf.ExAmplitudesVectors->Get(0)->Title, "AB");
  EXPECT_EQ(wf.ExAmplitudesVectors->Get(1)->Title, "AA");
  EXPECT_FALSE(wf.TriedToCalcNTOs);
}

TEST(WaveFunctionStore, DamagedVectorCountsAreRefused) {
  // A vector list claiming 2^31-1 vectors (and one claiming a negative count) holds one block:
  // the reader takes what is there and allocates nothing for the claim.
  for (int32_t claimed : {INT32_MAX, -5}) {
    TMemoryStream ms;
    TIOStream sw(ms);
    sw.Write(0.0);
    sw.Write(0.0);
    sw.Write(claimed);
    TExAmplitudesVector v(1);
    v.Title = "AA";
    TSavingObj::WriteChild(sw, v);
    TExAmplitudesVectors list;
    list.GetFromStream(ms);
    EXPECT_EQ(list.Count(), claimed > 0 ? 1 : 0);
  }
}
