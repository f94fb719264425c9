// Transition matrices, amplitudes in other orbitals, the transition dipole under each program's
// amplitude norm and spin layout, de-excitation amplitudes, and the density of a CIS state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "numerics/qmatrix.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/transitions.h"
#include "transition_test_util.h"

namespace zt {
namespace {

using trtest::TAmpRow;

// ---- transition matrices ----------------------------------------------------------------------

// Amplitudes 2->5 (0.6), 3->4 (0.3), 4->5 (0.1) with 3 of 6 orbitals occupied.
std::unique_ptr<TCISExAmplitudesVector> TableVector(int level = 1) {
  auto v = NewObj<TCISExAmplitudesVector>(level);
  v->Add({2}, {5}, {0}, {0}, 0.6);
  v->Add({3}, {4}, {0}, {0}, 0.3);
  v->Add({4}, {5}, {0}, {0}, 0.1);
  return v;
}

double Sum(const TQMatrix& m) {
  double s = 0;
  for (int i = 0; i < m.Size(); ++i)
    for (int j = 0; j < m.Size(); ++j) s += m.GetItem(i, j);
  return s;
}

TEST(TransitionMatrix, OccupiedByVirtualTable) {
  auto v = TableVector();
  auto t = v->BuildTransitionMatrix(3, 3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Size(), 3);
  EXPECT_DOUBLE_EQ(t->GetItem(1, 1), 0.6);
  EXPECT_DOUBLE_EQ(t->GetItem(2, 0), 0.3);
  EXPECT_DOUBLE_EQ(Sum(*t), 0.9);  // 4->5 is not an excitation

  // absolute virtual numbers: a matrix of max(3, 6); in max(3, 3) orbital 5 has no place
  auto t2 = v->BuildTransitionMatrix2(3, 6);
  EXPECT_DOUBLE_EQ(t2->GetItem(1, 4), 0.6);
  EXPECT_DOUBLE_EQ(t2->GetItem(2, 3), 0.3);
  EXPECT_DOUBLE_EQ(Sum(*t2), 0.9);
  EXPECT_DOUBLE_EQ(Sum(*v->BuildTransitionMatrix2(3, 3)), 0.0);

  auto abs = v->BuildTransitionMatrixAbsNum(6);
  EXPECT_DOUBLE_EQ(abs->GetItem(3, 4), 0.1);
  EXPECT_DOUBLE_EQ(Sum(*abs), 1.0);
  // amplitudes beyond the matrix are skipped, not written past it
  EXPECT_DOUBLE_EQ(Sum(*v->BuildTransitionMatrixAbsNum(4)), 0.3);
  auto far = TableVector();
  far->Add({1}, {9}, {0}, {0}, 0.5);  // virtual column 5 of a matrix of order 3
  EXPECT_DOUBLE_EQ(Sum(*far->BuildTransitionMatrix(3, 1)), 0.9);

  // later amplitudes of a pair replace earlier ones
  v->Add({2}, {5}, {0}, {0}, -0.2);
  EXPECT_DOUBLE_EQ(v->BuildTransitionMatrix(3, 3)->GetItem(1, 1), -0.2);

  auto doubles = TableVector(2);
  EXPECT_EQ(doubles->BuildTransitionMatrix(3, 3), nullptr);
  EXPECT_EQ(doubles->BuildTransitionMatrix2(3, 3), nullptr);
}

TEST(TransitionMatrix, MaxDeexcitationAmplitude) {
  auto c = trtest::MakeWaterCase(poptest::TShell::Closed, 3, 3);
  auto wf = NewObj<TCISWaveFunction>();
  auto* v = wf->ExAmplitudesVectors->GetOrAddInNilWithTitle(1, "");
  v->Add({2}, {5}, {0}, {0}, 0.6);
  v->Add({3}, {4}, {0}, {0}, 0.3);
  v->Add({4}, {5}, {0}, {0}, 0.1);
  EXPECT_DOUBLE_EQ(wf->GetMaxDeexcitationAmplitude(*c.set), 0.1);
  // the sign is kept; a beta vector counts too
  trtest::AddVector(*wf, "BB", 2, {{7, 1, -0.25}});
  EXPECT_DOUBLE_EQ(wf->GetMaxDeexcitationAmplitude(*c.set), -0.25);
  EXPECT_DOUBLE_EQ(trtest::MakeWF("XX", 0, {{3, 4, 0.9}})->GetMaxDeexcitationAmplitude(*c.set), 0.0);
}

// ---- amplitudes over other orbitals -----------------------------------------------------------

TEST(TransitionMatrix, InOtherBasis) {
  auto v = NewObj<TExAmplitudesVector>(1);
  v->Add({1}, {3}, {0}, {0}, 0.04);
  v->Add({2}, {4}, {0}, {0}, -0.3);
  v->Add({1}, {4}, {0}, {0}, 0.6);
  v->Add({2}, {3}, {1}, {1}, 0.5);  // another spin: left out of a restricted transform
  auto id = TQMatrix::CreateIdenty(4);
  auto r = v->GetInOtherBasis(id.get(), id.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Title, "");
  EXPECT_EQ(r->CommonExLevel, 1);
  ASSERT_EQ(r->Count(), 2);
  EXPECT_EQ(r->Get(0)->FromOrbs->Get(0)->MoNum, 1);
  EXPECT_EQ(r->Get(0)->ToOrbs->Get(0)->MoNum, 4);
  EXPECT_DOUBLE_EQ(r->Get(0)->Coef, 0.6);
  EXPECT_DOUBLE_EQ(r->Get(1)->Coef, -0.3);
  EXPECT_EQ(r->Get(1)->FromOrbs->Get(0)->Spin, 0);

  // unrestricted: a rotation of orbitals 1 and 2 (alpha) moves 1a -> 3a onto both
  TQMatrix a(3), b(3);
  const double cs = std::cos(0.3), sn = std::sin(0.3);
  a(0, 0) = cs, a(0, 1) = sn, a(1, 0) = -sn, a(1, 1) = cs, a(2, 2) = 1;
  b(0, 0) = b(1, 1) = b(2, 2) = 1;
  auto u = NewObj<TExAmplitudesVector>(1);
  u->Add({1}, {3}, {1}, {1}, 0.9);
  u->Add({2}, {3}, {2}, {2}, 0.2);
  u->Add({1}, {2}, {1}, {2}, 0.1);  // a spin flip: the (1, 2) block, A for i and B for a
  auto ru = u->GetInOtherBasis(&a, &b);
  // 0.1 sin(0.3) on 2a -> 2b falls below 0.05
  ASSERT_EQ(ru->Count(), 4);
  EXPECT_NEAR(ru->Get(0)->Coef, 0.9 * cs, 1e-15);
  EXPECT_EQ(ru->Get(0)->FromOrbs->Get(0)->MoNum, 1);
  EXPECT_NEAR(ru->Get(1)->Coef, 0.9 * sn, 1e-15);
  EXPECT_EQ(ru->Get(1)->FromOrbs->Get(0)->MoNum, 2);
  EXPECT_EQ(ru->Get(1)->ToOrbs->Get(0)->Spin, 1);
  EXPECT_DOUBLE_EQ(ru->Get(2)->Coef, 0.2);
  EXPECT_EQ(ru->Get(2)->FromOrbs->Get(0)->Spin, 2);
  EXPECT_NEAR(std::fabs(ru->Get(3)->Coef), 0.1 * cs, 1e-15);
  EXPECT_EQ(ru->Get(3)->FromOrbs->Get(0)->Spin, 1);
  EXPECT_EQ(ru->Get(3)->ToOrbs->Get(0)->Spin, 2);

  EXPECT_EQ(NewObj<TExAmplitudesVector>(2)->GetInOtherBasis(id.get(), id.get()), nullptr);
  EXPECT_EQ(v->GetInOtherBasis(nullptr, nullptr), nullptr);
  // orbital numbers beyond the matrices are skipped
  v->Add({9}, {12}, {0}, {0}, 0.9);
  EXPECT_EQ(v->GetInOtherBasis(id.get(), id.get())->Count(), 2);
}

// ---- transition dipole ------------------------------------------------------------------------

TEST(TransitionDipole, OneAmplitudeAndProgramNorms) {
  auto c = trtest::MakeWaterCase();
  const TCustomOrbitals& l = *c.set->FAlphaOrbitals;
  const auto mu56 = trtest::MOInt(*c.d, l.Get(4)->OccList, l.Get(5)->OccList);
  ASSERT_GT(trtest::Norm(mu56), 1e-3);

  // a normalised singlet 5 -> 6: mu = sqrt(2) <5|r|6> whatever the program's norm
  const auto nw = trtest::MakeWF("XX", 0, {{5, 6, 1.0}})->CalcTransDipole(*c.d, *c.set, 1.0);
  const auto gauss = trtest::MakeWF("", 0, {{5, 6, std::sqrt(0.5)}})->CalcTransDipole(*c.d, *c.set, 0.5);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(nw[k], std::sqrt(2.0) * mu56[k], 1e-12);
    EXPECT_NEAR(gauss[k], nw[k], 1e-12);
  }
  EXPECT_NEAR(trtest::MakeWF("XX", 0, {{5, 6, 1.0}})->CalcTransDipoleSqr(*c.d, *c.set, 1.0),
              2 * trtest::Norm(mu56) * trtest::Norm(mu56), 1e-12);
  // f = 2/3 dE |mu|^2 in atomic units
  EXPECT_NEAR(OscillatorStrength(27.211386245988, {1.0, 0.0, 0.0}), 2.0 / 3.0, 1e-15);

  // restricted triplets carry no dipole; neither does a state without vectors
  EXPECT_EQ(trtest::Norm(trtest::MakeWF("XX", 0, {{5, 6, 1.0}}, "Triplet")->CalcTransDipole(*c.d, *c.set, 1.0)), 0.0);
  EXPECT_EQ(trtest::Norm(trtest::MakeWF("XX", 0, {{5, 6, 1.0}}, "Triplet-BU")->CalcTransDipole(*c.d, *c.set, 1.0)), 0.0);
  EXPECT_EQ(NewObj<TCISWaveFunction>()->CalcTransDipoleSqr(*c.d, *c.set, 1.0), 0.0);
  // orbital numbers beyond the list are skipped
  EXPECT_EQ(trtest::Norm(trtest::MakeWF("XX", 0, {{5, 60, 1.0}})->CalcTransDipole(*c.d, *c.set, 1.0)), 0.0);
}

TEST(TransitionDipole, SpinLayoutsOfOneSinglet) {
  auto c = trtest::MakeWaterCase();
  const std::vector<TAmpRow> rows = trtest::MixedRows();
  const auto spatial = trtest::MakeWF("XX", 0, rows)->CalcTransDipole(*c.d, *c.set, 1.0);
  ASSERT_GT(trtest::Norm(spatial), 1e-3);

  // the same singlet as alpha and beta vectors of c / sqrt(2) each (EOM outputs): the two
  // parts add as amplitudes
  std::vector<TAmpRow> half = rows;
  for (auto& r : half) std::get<2>(r) /= std::sqrt(2.0);
  auto ab = NewObj<TEOMWaveFuntion>();
  trtest::AddVector(*ab, "AA", 1, half);
  trtest::AddVector(*ab, "BB", 2, half);
  EXPECT_LT(trtest::MaxDiff(ab->CalcTransDipole(*c.d, *c.set, 1.0), spatial), 1e-12);

  // the triplet combination (beta part of the other sign) has none
  std::vector<TAmpRow> minus = half;
  for (auto& r : minus) std::get<2>(r) = -std::get<2>(r);
  auto trip = NewObj<TEOMWaveFuntion>();
  trtest::AddVector(*trip, "AA", 1, half);
  trtest::AddVector(*trip, "BB", 2, minus);
  EXPECT_LT(trtest::Norm(trip->CalcTransDipole(*c.d, *c.set, 1.0)), 1e-12);

  // an unrestricted set whose alpha and beta orbitals are the same: alpha and beta amplitudes
  // of c / sqrt(2) give the closed-shell dipole
  TCustomOrbitals* list = c.set->FAlphaOrbitals;
  auto uhf = std::make_unique<TMOsSet>(list, list, true, c.set->Atoms, "u", c.set->AOsOrdering);
  auto wu = NewObj<TCISWaveFunction>();
  trtest::AddVector(*wu, "AA", 1, half);
  trtest::AddVector(*wu, "BB", 2, half);
  EXPECT_LT(trtest::MaxDiff(wu->CalcTransDipole(*c.d, *uhf, 1.0), spatial), 1e-12);
  TMOsSet::ClearAndFreeButSaveObj(std::move(uhf));
}

TEST(TransitionDipole, DeexcitationsAddToTheExcitations) {
  auto c = trtest::MakeWaterCase();
  // X(5->6) = 0.9 and Y stored as the pair 6 -> 5 with -0.1, as the TDDFT readers store it
  auto wf = trtest::MakeWF("XX", 0, {{5, 6, 0.9}, {6, 5, -0.1}});
  const auto one = trtest::MakeWF("XX", 0, {{5, 6, 1.0}})->CalcTransDipole(*c.d, *c.set, 1.0);
  const auto withY = wf->CalcTransDipole(*c.d, *c.set, 1.0);
  const auto withoutY = wf->CalcTransDipole(*c.d, *c.set, 1.0, false);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(withY[k], 0.8 * one[k], 1e-12);
    EXPECT_NEAR(withoutY[k], 0.9 * one[k], 1e-12);
  }
  // occupied -> occupied and virtual -> virtual amplitudes take no part
  auto other = trtest::MakeWF("XX", 0, {{5, 6, 1.0}, {3, 4, 0.5}, {7, 9, 0.5}});
  EXPECT_LT(trtest::MaxDiff(other->CalcTransDipole(*c.d, *c.set, 1.0), one), 1e-12);
}

// ---- density of a CIS state -------------------------------------------------------------------

double TraceOfProduct(const TQMatrix& p, const TQMatrix& s) {
  double t = 0;
  for (int i = 0; i < p.Size(); ++i)
    for (int j = 0; j < p.Size(); ++j) t += p.GetItem(i, j) * s.GetItem(j, i);
  return t;
}

TEST(ExcitedStateDensity, KeepsTheElectronCount) {
  auto c = trtest::MakeWaterCase();
  // Gaussian's norm (sum c^2 = 1/2) and the other programs' (1) give the same density
  std::vector<TAmpRow> half = trtest::MixedRows();
  for (auto& r : half) std::get<2>(r) /= std::sqrt(2.0);
  auto dg = trtest::MakeWF("", 0, half)->CalcExDensity(*c.set, 0.5);
  auto dn = trtest::MakeWF("XX", 0, trtest::MixedRows())->CalcExDensity(*c.set, 1.0);
  ASSERT_NE(dg, nullptr);
  ASSERT_NE(dn, nullptr);
  ASSERT_EQ(dg->AlphaMatrix()->Size(), 19);
  EXPECT_NEAR(TraceOfProduct(*dg->AlphaMatrix(), *c.w.s), 10.0, 1e-9);
  EXPECT_LT(poptest::MaxDiff(*dg->AlphaMatrix(), poptest::Dense(*dn->AlphaMatrix())), 1e-12);

  // one pair 5 -> 6: orbital 5 loses one electron, orbital 6 gains it
  auto d1 = trtest::MakeWF("XX", 0, {{5, 6, 1.0}})->CalcExDensity(*c.set, 1.0);
  const TCustomOrbitals& l = *c.set->FAlphaOrbitals;
  poptest::TDense ref = poptest::Add(poptest::DensityOf(l, 0, 4, 2.0, 19),
                                     poptest::Add(poptest::DensityOf(l, 4, 1, 1.0, 19), poptest::DensityOf(l, 5, 1, 1.0, 19)));
  EXPECT_LT(poptest::MaxDiff(*d1->AlphaMatrix(), ref), 1e-12);

  auto two = trtest::MakeWF("AA", 1, {{5, 6, 1.0}});
  trtest::AddVector(*two, "BB", 2, {{5, 6, 1.0}});
  EXPECT_EQ(two->CalcExDensity(*c.set, 1.0), nullptr);
}

// The analyses write nothing into the working folder; the debug dumps go to the cache folder
// only when asked for.
TEST(ExcitedStateDensity, DumpsOnlyIntoTheCacheFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("zt_t25_" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path work = root / "work", cache = root / "cache";
  fs::create_directories(work);
  fs::create_directories(cache);
  const fs::path old = fs::current_path();
  fs::current_path(work);
  fs::permissions(work, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  const char* oldXdg = std::getenv("XDG_CACHE_HOME");
  const std::string savedXdg = oldXdg ? oldXdg : "";
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);

  auto c = trtest::MakeWaterCase();
  auto wf = trtest::MakeWF("XX", 0, trtest::MixedRows());
  ::unsetenv("ZT_DEBUG_MATRIX_DUMPS");
  EXPECT_NE(wf->CalcExDensity(*c.set, 1.0), nullptr);
  EXPECT_NE(wf->CalcNTOs(*c.set, 1.0), nullptr);
  wf->CalcTransDipole(*c.d, *c.set, 1.0);
  EXPECT_TRUE(fs::is_empty(cache));
  ::setenv("ZT_DEBUG_MATRIX_DUMPS", "1", 1);
  EXPECT_NE(wf->CalcExDensity(*c.set, 1.0), nullptr);
  ::unsetenv("ZT_DEBUG_MATRIX_DUMPS");
  EXPECT_TRUE(fs::exists(cache / "zentoralis" / "!ReadyMO.mtx"));
  EXPECT_TRUE(fs::exists(cache / "zentoralis" / "!ReadyAO.mtx"));
  EXPECT_TRUE(fs::exists(cache / "zentoralis" / "!Ready_Tr.mtx"));
  EXPECT_TRUE(fs::is_empty(work));

  if (oldXdg)
    ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
  fs::permissions(work, fs::perms::owner_all, fs::perm_options::replace);
  fs::current_path(old);
  fs::remove_all(root);
}

}  // namespace
}  // namespace zt
