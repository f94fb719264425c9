// Density terms and jobs: values, texts, stored forms, deleted and freed references.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "densjob_test_util.h"
#include "density3d/densjob.h"
#include "orbitals/atomgroups.h"
#include "orbitals/pointvalues.h"

namespace zt {
namespace {

using namespace djtest;

// Six scattered points. Each kind must give a non-zero reference at each of them, so a term that
// returned 0 everywhere would fail.
std::vector<TCoords> SomePoints() {
  return {{0, 0, 0}, {0.3, -0.7, 0.2}, {-1.1, 0.4, -0.9}, {0.05, 1.43, -0.9}, {2.0, 2.0, 2.0}, {-0.4, -1.2, 0.6}};
}

// Indices are zero-based, while the texts below number orbitals from 1 (index 4 appears as "5").
TCustomOrbital* Alpha(TMoUnit* u, int i) { return u->AlphaOrbitals()->Get(i); }
TCustomOrbital* Beta(TMoUnit* u, int i) { return u->BetaOrbitals()->Get(i); }

// The job is read into the container w, which resolves the calculations and orbitals the stored
// bytes refer to.
std::unique_ptr<TDensJob> ReadJob(TWorkMo* w, const std::vector<uint8_t>& bytes) {
  TMemoryStream ms(bytes);
  auto job = std::make_unique<TDensJob>(w);
  job->GetFromStream(ms);
  return job;
}

// The stored fixture depends on this exact title, term order and orbital order.
std::unique_ptr<TDensJob> TwoTermJob(TDoc& d) {
  auto job = std::make_unique<TDensJob>(d.workMo.get());
  job->Title = "rho and orbital 5";
  job->AddTerm(Term(d.workMo.get(), 0, d.rhf));
  auto t = Term(d.workMo.get(), 2, d.alpha);
  t->ParentMOs->Add(Alpha(d.alpha, 4));
  t->ParentMOs->Add(Beta(d.alpha, 4));
  job->AddTerm(std::move(t));
  return job;
}

// ---- texts ------------------------------------------------------------------------------------

TEST(DensJob, Texts) {
  TDoc d = TDoc::Standard();
  TWorkMo* w = d.workMo.get();

  auto mo5 = TDensJob::CreateMoJob(w, d.rhf, Alpha(d.rhf, 4));
  // An unsquared single orbital shows only its factor and one-based number.
  EXPECT_EQ(mo5->AsString(), "1.00*Orb(5 from \"water\")");
  EXPECT_FALSE(mo5->DensObjs()->Get(0)->SquareOrbs);

  auto pair = Term(w, 2, d.alpha);
  pair->ParentMOs->Add(Alpha(d.alpha, 4));
  pair->ParentMOs->Add(Beta(d.alpha, 4));
  EXPECT_EQ(pair->AsString(), "1.00*Sqr(Orb(5alph,5beta from \"water\"))");
  // Switching ParentMoUnit between the alpha and beta units leaves the text unchanged.
  pair->ParentMoUnit = d.beta;  // either unit of the pair names the same orbitals
  EXPECT_EQ(pair->AsString(), "1.00*Sqr(Orb(5alph,5beta from \"water\"))");

  TDensJob rho(w);
  rho.AddTerm(Term(w, 0, d.rhf));
  rho.AddTerm(Term(w, 0, d.rhf, -1.0));
  // A negative factor supplies its own minus sign; no extra "+" is written before it.
  EXPECT_EQ(rho.AsString(), "1.00*Rho(water)-1.00*Rho(water)");
  rho.AddTerm(Term(w, 1, d.alpha, 0.5));
  EXPECT_EQ(rho.AsString(), "1.00*Rho(water)-1.00*Rho(water)+0.50*SpinRho(water)");

  TNaturalOrbitalsSet* nat = AddNaturalSet(*d.rhf, " Natural orbitals ", 3, 5);
  auto no = TDensJob::CreateCustOrbJob(w, d.rhf, nat->GetOrb(1, 0), nat);
  // The set name loses its surrounding spaces, and orbital index 1 is shown as 2.
  EXPECT_EQ(no->AsString(), "1.00*Natural orbitals(2)");
  no->DensObjs()->Get(0)->SquareOrbs = true;
  no->DensObjs()->Get(0)->Factor = 12.345;
  // Factor 12.345 is shown as "12.30".
  EXPECT_EQ(no->AsString(), "12.30*Sqr(Natural orbitals(2))");

  TDensJob empty(w);
  // Defaults of a fresh job: title "NewJob", empty text, no main unit, value 0, and not deleted.
  EXPECT_EQ(empty.Title, "NewJob");
  EXPECT_EQ(empty.AsString(), "");
  EXPECT_EQ(empty.GetMainMoUnit(), nullptr);
  EXPECT_EQ(empty.CalcDensInPoint(TCoords{0, 0, 0}), 0.0);
  EXPECT_FALSE(empty.IsDeleted());
  TDensObj blank(w);
  // A fresh term defaults to squared, factor 1, kind 0.
  EXPECT_TRUE(blank.SquareOrbs);
  EXPECT_EQ(blank.Factor, 1.0);
  EXPECT_EQ(blank.KindOfDens, 0);
}

TEST(DensJob, AtomsAndNames) {
  TDoc d = TDoc::Standard();
  TWorkMo* w = d.workMo.get();
  TDensJob job(w);
  job.AddTerm(Term(w, 0, d.rhf));
  job.AddTerm(Term(w, 1, d.alpha));
  auto atoms = job.GetAtoms();
  // The atom list concatenates each term's atoms, three per calculation here, without removing
  // duplicates. It does not own them.
  ASSERT_EQ(atoms->Count(), 6);  // duplicates kept
  EXPECT_FALSE(atoms->OwnsItems());
  EXPECT_EQ(atoms->Get(0), d.rhf->LstOfAtoms()->Get(0));
  EXPECT_EQ(atoms->Get(3), d.alpha->LstOfAtoms()->Get(0));
  // The main unit is the first term's unit.
  EXPECT_EQ(job.GetMainMoUnit(), d.rhf);

  // A set with atoms of its own names the term by the set.
  TNaturalOrbitalsSet* nat = AddNaturalSet(*d.rhf, "  NOs  ", 2, 3);
  auto t = Term(w, 3, d.rhf);
  t->SetCustomOrbital(nat, nat->GetOrb(0, 0));
  // While the set has no atoms of its own, the term is named after the calculation.
  EXPECT_EQ(t->GetAtomsName(), "water");
  auto own = std::make_unique<TAtoms>(true);
  AddAtom(*own, "H", 1, 0, 0, 0);
  nat->Atoms = own.release();
  nat->OwnAtoms = true;
  // Once the set owns atoms, the term takes the set's trimmed name and the set's atoms.
  EXPECT_EQ(t->GetAtomsName(), "NOs");
  auto setAtoms = t->GetAtoms();
  ASSERT_EQ(setAtoms->Count(), 1);
  EXPECT_EQ(setAtoms->Get(0), nat->Atoms->Get(0));
}

// ---- values -----------------------------------------------------------------------------------

// The prepared evaluators and the point functions of every kind against the calculation's own
// point functions: the error handling around them must hide no fault.
TEST(DensJob, ValuesOfEveryKind) {
  TDoc d = TDoc::Standard();
  TWorkMo* w = d.workMo.get();
  TNaturalOrbitalsSet* nat = AddNaturalSet(*d.rhf, "NOs", 3, 9);
  // The reference point functions need the basis prepared with each unit's AO ordering.
  d.rhf->Basis()->PrepareToCals(d.rhf->GetAOsOrdering());
  d.alpha->Basis()->PrepareToCals(d.alpha->GetAOsOrdering());

  std::vector<std::unique_ptr<TDensObj>> terms;
  terms.push_back(Term(w, 0, d.rhf, 2.5));
  terms.push_back(Term(w, 0, d.alpha, 1.0));
  terms.push_back(Term(w, 1, d.alpha, -0.75));
  // Kinds 2 and 3 are each tried squared and signed, giving 7 terms with the three above.
  for (bool sq : {true, false}) {
    auto t = Term(w, 2, d.alpha, 1.5, sq);
    t->ParentMOs->Add(Alpha(d.alpha, 2));
    t->ParentMOs->Add(Beta(d.alpha, 6));
    terms.push_back(std::move(t));
    auto c = Term(w, 3, d.rhf, -2.0, sq);
    c->SetCustomOrbital(nat, nat->GetOrb(2, 0));
    terms.push_back(std::move(c));
  }
  for (const auto& t : terms) {
    auto ev = t->CreateEvaluator();
    const auto pts = SomePoints();
    std::vector<double> raw(pts.size());
    ev->Evaluate(pts.data(), pts.size(), raw.data());
    for (size_t p = 0; p < pts.size(); ++p) {
      double ref = 0;
      TMoUnit& u = *t->ParentMoUnit;
      switch (t->KindOfDens) {
        case 0: ref = u.CalcDensInPoint(pts[p], nullptr); break;
        case 1: ref = u.CalcSpinDensInPoint(pts[p], nullptr); break;
        case 2: ref = u.CalcMOsInPoint(*t->ParentMOs, pts[p], t->SquareOrbs, nullptr); break;
        case 3: ref = u.CalcMOInPoint(pts[p], t->SquareOrbs, t->CustomOrbital(), nullptr, nat->Basis); break;
      }
      SCOPED_TRACE(t->AsString());
      EXPECT_NE(ref, 0.0);
      // The batch evaluator and RawValueAt must both agree with the calculation's own functions to
      // 1e-12 relative.
      EXPECT_NEAR(raw[p], ref, 1e-12 * (1 + std::fabs(ref)));
      EXPECT_NEAR(t->RawValueAt(pts[p]), ref, 1e-12 * (1 + std::fabs(ref)));
      // CalcDensInPoint is exactly the raw value times Factor, with no other scaling.
      EXPECT_EQ(t->CalcDensInPoint(pts[p]), t->RawValueAt(pts[p]) * t->Factor);
    }
  }

  // The job sums its terms in order, in both ways of evaluating it.
  TDensJob job(w);
  // The terms are moved into the job, leaving the vector's pointers empty; only the job is used
  // from here on.
  for (auto& t : terms) job.AddTerm(std::move(t));
  TDensJobEvaluator ev(job);
  EXPECT_EQ(ev.TermCount(), 7);
  const auto pts = SomePoints();
  std::vector<double> out(pts.size()), scratch;
  ev.Evaluate(pts.data(), pts.size(), out.data(), scratch);
  for (size_t p = 0; p < pts.size(); ++p) {
    double s = 0;
    for (int t = 0; t < job.DensObjs()->Count(); ++t) s += job.DensObjs()->Get(t)->CalcDensInPoint(pts[p]);
    // CalcDensInPoint sums the terms in order and matches that sum exactly. The batch evaluator is
    // only held to 1e-11.
    EXPECT_EQ(job.CalcDensInPoint(pts[p]), s);
    EXPECT_NEAR(out[p], s, 1e-11 * (1 + std::fabs(s)));
  }
}

TEST(DensJob, ARaisingTermGivesZeroWhereItRaises) {
  TDoc d = TDoc::Standard();
  TWorkMo* w = d.workMo.get();
  TDensJob job(w);
  job.AddTerm(Term(w, 0, d.rhf, 1.0));
  auto raising = std::make_unique<TRaisingTerm>(w);
  raising->Factor = 10.0;
  raising->ParentMoUnit = d.rhf;
  job.AddTerm(std::move(raising));
  const std::vector<TCoords> pts = {{-1, 0, 0}, {1, 0, 0}, {-0.5, 0.2, 0}, {0.5, 0.2, 0}};
  TDensJobEvaluator ev(job);
  std::vector<double> out(pts.size()), scratch;
  ev.Evaluate(pts.data(), pts.size(), out.data(), scratch);
  for (size_t p = 0; p < pts.size(); ++p) {
    const double rho = job.DensObjs()->Get(0)->CalcDensInPoint(pts[p]);
    // The factor of 10 is added where x ≤ 0 and omitted where x > 0, in both ways of evaluating.
    const double expected = rho + (pts[p].X > 0 ? 0.0 : 10.0);
    EXPECT_NEAR(out[p], expected, 1e-12 * (1 + expected));
    EXPECT_NEAR(job.CalcDensInPoint(pts[p]), expected, 1e-12 * (1 + expected));
  }
}

// A one-atom group keeps only the functions on that atom; the group is not stored.
TEST(DensJob, AtomGroupRestrictsAndIsNotStored) {
  TDoc d = TDoc::Standard();
  TWorkMo* w = d.workMo.get();
  TGroupOfAtoms oxygen(d.rhf->LstOfAtoms(), d.rhf->LstOfAtoms()->Get(0));
  TDensJob job(w);
  TDensObj* t = job.AddTerm(Term(w, 0, d.rhf));
  t->ParentGroupOfAtoms = &oxygen;

  // Reference: the occupied orbitals with every coefficient off the oxygen set to 0.
  TBasis& basis = *d.rhf->Basis();
  basis.PrepareToCals(d.rhf->GetAOsOrdering());
  // One flag per basis function, non-zero for functions on the oxygen atom.
  const std::vector<char> onO = BasisFunctionsOfGroup(basis, &oxygen);
  int nO = 0;
  for (char c : onO) nO += c;
  // Both bounds matter. They make the restriction really drop some functions while keeping some.
  ASSERT_GT(nO, 0);
  ASSERT_LT(nO, basis.Size());
  TDensJobEvaluator ev(job);
  for (const TCoords& p : SomePoints()) {
    const TDoubleArray v = basis.CalcBasisValuesVector(p, nullptr);
    double ref = 0, all = 0;
    // Five occupied orbitals, each counted twice (the restricted occupancy). ref keeps only oxygen
    // functions; all keeps every function.
    for (int k = 0; k < 5; ++k) {
      const TRealArray& c = Alpha(d.rhf, k)->OccList;
      double phi = 0, phiAll = 0;
      for (size_t i = 0; i < v.size(); ++i) {
        phiAll += c[i] * v[i];
        if (onO[i]) phi += c[i] * v[i];
      }
      ref += 2 * phi * phi;
      all += 2 * phiAll * phiAll;
    }
    double grid = 0;
    std::vector<double> scratch;
    ev.Evaluate(&p, 1, &grid, scratch);
    EXPECT_NEAR(job.CalcDensInPoint(p), ref, 1e-12 * (1 + ref));
    EXPECT_NEAR(grid, ref, 1e-12 * (1 + ref));
    auto back = ReadJob(w, Bytes(job));
    ASSERT_EQ(back->DensObjs()->Count(), 1);
    EXPECT_EQ(back->DensObjs()->Get(0)->ParentGroupOfAtoms, nullptr);
    // The group is not written, so the job read back gives the unrestricted density.
    EXPECT_NEAR(back->CalcDensInPoint(p), all, 1e-12 * (1 + all));
    EXPECT_FALSE(back->IsEqualTo2(&job));  // the group is part of a term's identity
  }
}

TEST(DensJob, EqualityIsExact) {
  TDoc d = TDoc::Standard();
  TWorkMo* w = d.workMo.get();
  auto a = TDensJob::CreateMoJob(w, d.rhf, Alpha(d.rhf, 4));
  auto b = TDensJob::CreateMoJob(w, d.rhf, Alpha(d.rhf, 4));
  EXPECT_TRUE(a->IsEqualTo2(b.get()));
  // The smallest possible change of factor breaks equality: factors are compared exactly.
  b->DensObjs()->Get(0)->Factor = std::nextafter(1.0, 2.0);
  EXPECT_FALSE(a->IsEqualTo2(b.get()));
  b->DensObjs()->Get(0)->Factor = 1.0;
  b->DensObjs()->Get(0)->SquareOrbs = true;
  EXPECT_FALSE(a->IsEqualTo2(b.get()));
  auto c = TDensJob::CreateMoJob(w, d.rhf, Alpha(d.rhf, 5));
  EXPECT_FALSE(a->IsEqualTo2(c.get()));
  auto e = TDensJob::CreateMoJob(w, d.alpha, Alpha(d.alpha, 4));
  EXPECT_FALSE(a->IsEqualTo2(e.get()));
  // Orbital order counts.
  auto p = Term(w, 2, d.alpha), q = Term(w, 2, d.alpha);
  p->ParentMOs->Add(Alpha(d.alpha, 1));
  p->ParentMOs->Add(Beta(d.alpha, 1));
  q->ParentMOs->Add(Beta(d.alpha, 1));
  q->ParentMOs->Add(Alpha(d.alpha, 1));
  // The same two orbitals in the opposite order make an unequal term.
  EXPECT_FALSE(p->IsEqualTo(q.get()));
  EXPECT_TRUE(p->IsEqualTo(p.get()));
}

// ---- stored forms -----------------------------------------------------------------------------

std::string ReadHexFixture(const std::string& rel) {
  // Reads only the first whitespace-delimited token of the fixture.
  std::ifstream in(DataPath(rel));
  std::string s;
  in >> s;
  return s;
}

TEST(DensJobStream, TwoTermJobMatchesTheFixtureAndReadsBack) {
  TDoc d = TDoc::Standard();
  auto job = TwoTermJob(d);
  const std::vector<uint8_t> bytes = Bytes(*job);
  // Byte-for-byte layout check against the stored hex text.
  EXPECT_EQ(Hex(bytes), ReadHexFixture("density3d/densjob_two_terms.hex"));

  auto back = ReadJob(d.workMo.get(), bytes);
  EXPECT_EQ(back->Title, "rho and orbital 5");
  EXPECT_TRUE(back->IsEqualTo2(job.get()));
  const TDensObj* t = back->DensObjs()->Get(1);
  ASSERT_EQ(t->ParentMOs->Count(), 2);
  EXPECT_EQ(t->ParentMOs->Get(0), Alpha(d.alpha, 4));
  EXPECT_EQ(t->ParentMOs->Get(1), Beta(d.alpha, 4));
  EXPECT_EQ(back->AsString(), "1.00*Rho(water)+1.00*Sqr(Orb(5alph,5beta from \"water\"))");
  auto copy = FullCopy(*job);
  EXPECT_TRUE(copy->IsEqualTo2(job.get()));
  // FullCopy keeps the job on the same container.
  EXPECT_EQ(copy->WorkMo, d.workMo.get());
}

TEST(DensJobStream, KindThreeOfVersion14KeepsNoSet) {
  TDoc d = TDoc::Standard();
  TNaturalOrbitalsSet* nat = AddNaturalSet(*d.rhf, "NOs", 3, 2);
  // The 1.4 layout: no set and orbital fields, even for kind 3.
  TBlob term(1.4, 1.4);
  term.I32(3).Dbl(1.0).Bool(false).I32(0).I32(0);
  TDensObj t(d.workMo.get());
  t.GetFromStream(term.Stream());
  EXPECT_EQ(t.KindOfDens, 3);
  EXPECT_EQ(t.ParentMoUnit, d.rhf);
  EXPECT_EQ(t.ParentCustomOrbitalsSet(), nullptr);
  EXPECT_EQ(t.CustomOrbital(), nullptr);
  EXPECT_TRUE(t.IsDeleted());
  EXPECT_EQ(t.CalcDensInPoint(TCoords{0, 0, 0}), 0.0);

  // The same term in 1.5 finds its set and orbital.
  TBlob term15(1.5, 1.5);
  // The 1.5 layout adds two fields, which here resolve to the natural set and its orbital 2.
  term15.I32(3).Dbl(1.0).Bool(false).I32(0).I32(0).I32(0).I32(2);
  TDensObj t15(d.workMo.get());
  t15.GetFromStream(term15.Stream());
  EXPECT_EQ(t15.ParentCustomOrbitalsSet(), nat);
  EXPECT_EQ(t15.CustomOrbital(), nat->GetOrb(2, 0));
  EXPECT_FALSE(t15.IsDeleted());
}

TEST(DensJobStream, OrbitalIndexBeyondItsListGivesNoOrbital) {
  TDoc d = TDoc::Standard();
  TBlob term(1.5, 1.5);
  // Of the three stored orbital references only the in-range one resolves. The out-of-range ones
  // are dropped without deleting the term.
  term.I32(2).Dbl(1.0).Bool(true).I32(0).I32(3).I32(0).I32(2).I32(0).I32(100000).I32(0).I32(-1);
  TDensObj t(d.workMo.get());
  t.GetFromStream(term.Stream());
  ASSERT_EQ(t.ParentMOs->Count(), 1);
  EXPECT_EQ(t.ParentMOs->Get(0), Alpha(d.rhf, 2));
  EXPECT_FALSE(t.IsDeleted());
}

TEST(DensJobStream, JobsOnDeletedCalculationsAreNotWritten) {
  TDoc d = TDoc::Standard();
  TWorkMo* w = d.workMo.get();
  TDensJobs jobs(w);
  jobs.Add(TDensJob::CreateMoJob(w, d.rhf, Alpha(d.rhf, 0)).release());
  jobs.Add(TDensJob::CreateMoJob(w, d.alpha, Alpha(d.alpha, 0)).release());
  auto storedCount = [&] {
    const auto b = Bytes(jobs);
    // Reads the little-endian 32-bit job count at bytes 16 to 19 of the written list.
    return static_cast<int>(b[16] | b[17] << 8 | b[18] << 16 | b[19] << 24);
  };
  EXPECT_EQ(storedCount(), 2);
  d.rhf->SetDeleted(true);
  // Jobs on a deleted calculation are left out of what is written.
  EXPECT_EQ(storedCount(), 1);
  EXPECT_EQ(jobs.GetNotDeletedCount(), 1);
  EXPECT_EQ(jobs.GetNotDeleted(0), jobs.Get(1));
  // An index past the not-deleted jobs gives null.
  EXPECT_EQ(jobs.GetNotDeleted(1), nullptr);
  auto nd = jobs.GetNotDeletedList();
  EXPECT_FALSE(nd->OwnsItems());
  ASSERT_EQ(nd->Count(), 1);
  EXPECT_EQ(nd->Get(0), jobs.Get(1));
  // The job written refers to the alpha unit, now the first calculation not deleted.
  {
    TDensJobs back(w);
    auto ms = jobs.GetInStream();
    back.GetFromStream(*ms);
    ASSERT_EQ(back.Count(), 1);
    // The written job refers to its calculation by position among those not deleted, so on reading
    // it resolves to the alpha unit.
    EXPECT_EQ(back.Get(0)->GetMainMoUnit(), d.alpha);
  }
  d.rhf->SetDeleted(false);  // undo
  EXPECT_EQ(storedCount(), 2);
  EXPECT_EQ(jobs.GetNotDeletedCount(), 2);
}

TEST(DensJobStream, FullCopyFindsTheCalculationAmongThoseNotDeleted) {
  TDoc d;
  // The first calculation is deleted, so positions counted among those not deleted differ from raw
  // list positions.
  TMoUnit* first = d.Add(Restricted("first"));
  d.Add(Restricted("second"));
  TMoUnit* third = d.Add(Restricted("third"));
  first->SetDeleted(true);
  auto job = TDensJob::CreateMoJob(d.workMo.get(), third, Alpha(third, 3));
  auto copy = FullCopy(*job);
  // The copy must still land on the third calculation and its orbital 4.
  EXPECT_EQ(copy->GetMainMoUnit(), third);
  EXPECT_EQ(copy->DensObjs()->Get(0)->ParentMOs->Get(0), Alpha(third, 3));
  EXPECT_TRUE(copy->IsEqualTo2(job.get()));
}

// Damaged streams load without a crash; the job is skipped and not written again.
TEST(DensJobStream, DamagedTermsAreSkipped) {
  TDoc d = TDoc::Standard();
  TWorkMo* w = d.workMo.get();
  struct TCase {
    const char* name;
    int32_t savingNum;
    int32_t orbitalCount;
  };
  // Three damages: an orbital count of 2^31-1, an unknown saving number, and a negative count.
  for (const TCase& c : {TCase{"count 2^31-1", 0, std::numeric_limits<int32_t>::max()}, TCase{"saving number 99", 99, 0},
                         TCase{"negative count", 0, -5}}) {
    SCOPED_TRACE(c.name);
    TBlob term(1.5, 1.5);
    term.I32(2).Dbl(1.0).Bool(false).I32(c.savingNum).I32(c.orbitalCount).I32(0).I32(1);
    TBlob objs(1.4, 1.4);
    objs.I32(1).Child(term);
    TBlob job(1.4, 1.4);
    job.Str("damaged").Child(objs);
    TBlob good(1.4, 1.4);
    TBlob goodObjs(1.4, 1.4);
    TBlob goodTerm(1.5, 1.5);
    goodTerm.I32(0).Dbl(1.0).Bool(true).I32(0).I32(0);
    goodObjs.I32(1).Child(goodTerm);
    good.Str("good").Child(goodObjs);
    TBlob list(1.4, 1.4);
    list.I32(2).Child(job).Child(good);

    TDensJobs jobs(w);
    jobs.GetFromStream(list.Stream());
    ASSERT_EQ(jobs.Count(), 2);
    // The damaged job is loaded but marked deleted together with its term. The good job after it
    // is still read.
    EXPECT_TRUE(jobs.Get(0)->IsDeleted());
    EXPECT_TRUE(jobs.Get(0)->DensObjs()->Get(0)->IsDeleted());
    EXPECT_EQ(jobs.GetNotDeletedCount(), 1);
    EXPECT_EQ(jobs.GetNotDeleted(0)->Title, "good");
    TDensJobs again(w);
    auto ms = jobs.GetInStream();
    again.GetFromStream(*ms);
    // Writing again drops the damaged job, so only the good one comes back.
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(again.Get(0)->Title, "good");
  }
}

// A kind-3 term stores its set's position among the sets saved with the calculation (natural
// transition orbital sets are not): after a reload of the document it names the same set.
TEST(DensJobStream, CustomSetPositionSurvivesAReload) {
  // Listed by the calculation but owned by its excited state (here: the test), as NTO sets are.
  auto ntoOwner = std::make_unique<TFakeNTOSet>();
  // The set is listed by the calculation but freed by this test's unique_ptr, as an excited state
  // frees its NTO sets.
  TFakeNTOSet* nto = ntoOwner.get();
  TDoc d;
  TMoUnit* u = d.Add(Restricted());
  AddNaturalSet(*u, "first", 2, 1);
  nto->Name = "NTO";
  nto->Atoms = u->LstOfAtoms();
  nto->Basis = u->Basis();
  {
    auto o = nto->CreateChildOrb(u->Basis()->Size());
    o->OccList[0] = 1;
    nto->AddOrb(std::move(o), 0);
  }
  u->CustomOrbitalsSets()->Add(nto);
  TNaturalOrbitalsSet* last = AddNaturalSet(*u, "last", 3, 2);
  // Reloading the sets of the calculation requires this set class to be registered.
  ASSERT_TRUE(TCustomOrbitalsSets::IsRegisteredSetClass("TNaturalOrbitalsSet"));

  TWorkMo* w = d.workMo.get();
  TDensJobs jobs(w);
  TDensJob* onLast = jobs.Get(jobs.Add(TDensJob::CreateCustOrbJob(w, u, last->GetOrb(1, 0), last).release()));
  TDensJob* onNTO = jobs.Get(jobs.Add(TDensJob::CreateCustOrbJob(w, u, nto->GetOrb(0, 0), nto).release()));
  EXPECT_FALSE(onLast->IsDeleted());
  // A job on the NTO set stays live in the open document but is not savable.
  EXPECT_FALSE(onNTO->IsDeleted());  // shown while the document is open, never written
  EXPECT_FALSE(onNTO->IsSavable());
  const std::string text = onLast->AsString();

  // Save the calculations and the jobs, then read both into a new container.
  auto calcs = d.workMo->GetInStream();
  auto stored = jobs.GetInStream();
  TWorkMo w2;
  w2.GetFromStream(*calcs);
  ASSERT_EQ(w2.ListOfMoUnit()->Count(), 1);
  TMoUnit* u2 = w2.ListOfMoUnit()->Get(0);
  // Only the two natural sets are written; the NTO set is not.
  ASSERT_EQ(u2->CustomOrbitalsSets()->Count(), 2);  // the NTO set is not saved
  TDensJobs back(&w2);
  back.GetFromStream(*stored);
  ASSERT_EQ(back.Count(), 1);
  const TDensObj* t = back.Get(0)->DensObjs()->Get(0);
  ASSERT_NE(t->ParentCustomOrbitalsSet(), nullptr);
  // The stored position counts only saved sets, so "last" is found although it was third in the
  // original list.
  EXPECT_EQ(t->ParentCustomOrbitalsSet()->Name, "last");
  EXPECT_EQ(t->CustomOrbital(), t->ParentCustomOrbitalsSet()->GetOrb(1, 0));
  EXPECT_EQ(back.Get(0)->AsString(), text);
}

// A freed custom set: the term is deleted, gives 0, is not written, and a set made afterwards
// (even at the same address) does not bring it back.
TEST(DensJob, FreedCustomSetIsGoneForGood) {
  TDoc d = TDoc::Standard();
  TWorkMo* w = d.workMo.get();
  TNaturalOrbitalsSet* nat = AddNaturalSet(*d.rhf, "NOs", 3, 4);
  TDensJobs jobs(w);
  TDensJob* job = jobs.Get(jobs.Add(TDensJob::CreateCustOrbJob(w, d.rhf, nat->GetOrb(0, 0), nat).release()));
  const TCoords p{0.1, 0.2, 0.3};
  EXPECT_NE(job->CalcDensInPoint(p), 0.0);
  const void* oldAddress = nat;

  // The structure window's "Delete": out of the list, then freed.
  d.rhf->CustomOrbitalsSets()->Remove(nat);
  // Removal from the calculation's list alone already marks the job deleted.
  EXPECT_TRUE(job->IsDeleted());  // not among the calculation's sets
  delete nat;
  const TDensObj* t = job->DensObjs()->Get(0);
  // After the set is freed, the term drops both of its references and evaluates to 0.
  EXPECT_TRUE(t->IsDeleted());
  EXPECT_EQ(t->ParentCustomOrbitalsSet(), nullptr);
  EXPECT_EQ(t->CustomOrbital(), nullptr);
  EXPECT_EQ(job->CalcDensInPoint(p), 0.0);
  EXPECT_EQ(jobs.GetNotDeletedCount(), 0);
  {
    TDensJobEvaluator ev(*job);
    double v = 1;
    std::vector<double> scratch;
    ev.Evaluate(&p, 1, &v, scratch);
    // The evaluator overwrites the 1 with 0 for the freed set.
    EXPECT_EQ(v, 0.0);
  }

  // A new set, listed by the calculation; it may well sit where the old one was.
  TNaturalOrbitalsSet* fresh = AddNaturalSet(*d.rhf, "NOs", 3, 4);
  (void)oldAddress;
  // A set made afterwards, even at the freed address, does not bring the term back.
  EXPECT_TRUE(t->IsDeleted());
  EXPECT_EQ(t->ParentCustomOrbitalsSet(), nullptr);
  EXPECT_EQ(job->CalcDensInPoint(p), 0.0);
  auto live = TDensJob::CreateCustOrbJob(w, d.rhf, fresh->GetOrb(0, 0), fresh);
  // Equality fails in both directions between the dead job and a live one on the new set.
  EXPECT_FALSE(job->IsEqualTo2(live.get()));
  EXPECT_FALSE(live->IsEqualTo2(job));
  auto stored = jobs.GetInStream();
  TDensJobs back(w);
  back.GetFromStream(*stored);
  // The dead job is not written.
  EXPECT_EQ(back.Count(), 0);
  // The job still produces a non-empty text after its set is gone.
  EXPECT_FALSE(job->AsString().empty());
}

}  // namespace
}  // namespace zt
