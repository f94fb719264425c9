// Overlap and dipole matrices over a basis, beside libint2 on the same shells (one thread).
//
// Naphthalene C10H8 with cc-pVDZ (180 pure functions) and cc-pVTZ (412), the blocks of Psi4's
// basis-library files.  The program's builders (CalcOverlap and the three multipole matrices
// of TDipoleInts) run the shell-pair engine; libint2 (Debian libint2-dev, when the build finds
// it) computes its overlap and its first multipoles (emultipole1) shell pair by shell pair into
// full matrices.  Before timing, each side's normalised matrices are compared (mapped onto the
// program's function order, signs of libint2's solid harmonics matched); the largest
// difference is shown as the counter "maxdiff".
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_intmatrices --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/basislibrary.h"
#include "basis/dipole.h"
#include "basis/overlap.h"
#include "basis/shellbasis.h"
#include "chem/aocodes.h"
#include "chem/atoms.h"
#include "chem/shells.h"
#include "naphthalene.h"
#include "core/progress.h"

#ifdef ZT_HAVE_LIBINT2
#include <libint2.hpp>
#endif

namespace {

using namespace zt;

using bench::Lines;
using bench::Molecule;
using bench::Naphthalene;
using bench::kCcPvdz;
using bench::kCcPvtz;

Molecule& Get(int which) {
  static Molecule dz = Naphthalene(kCcPvdz), tz = Naphthalene(kCcPvtz);
  return which == 0 ? dz : tz;
}

void BM_Overlap(benchmark::State& state) {
  Molecule& m = Get(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto s = CalcOverlap(*m.basis);
    benchmark::DoNotOptimize(s);
  }
  state.counters["functions"] = m.basis->Size();
}

void BM_Dipole(benchmark::State& state) {
  Molecule& m = Get(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TDipoleInts d(m.basis.get(), 0, 0, 0);
    benchmark::DoNotOptimize(d.Z);
  }
  SetProgressRange(0, 1);
  state.counters["functions"] = m.basis->Size();
}

BENCHMARK(BM_Overlap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dipole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef ZT_HAVE_LIBINT2

struct LibintSet {
  std::vector<libint2::Shell> shells;
  std::vector<int> toOurs;  // libint2 function index -> program function index
  std::vector<double> sign;
  size_t nbf = 0;
};

std::vector<double> Compute(const LibintSet& L, libint2::Operator op, int components) {
  const size_t n = L.nbf;
  std::vector<double> out(static_cast<size_t>(components) * n * n, 0.0);
  size_t maxPrim = 0;
  int maxL = 0;
  for (const auto& s : L.shells) {
    maxPrim = std::max(maxPrim, s.nprim());
    maxL = std::max(maxL, s.contr[0].l);
  }
  libint2::Engine engine(op, maxPrim, maxL);
  if (op == libint2::Operator::emultipole1) engine.set_params(std::array<double, 3>{0, 0, 0});
  std::vector<size_t> first;
  size_t f = 0;
  for (const auto& s : L.shells) {
    first.push_back(f);
    f += s.size();
  }
  const auto& buf = engine.results();
  for (size_t a = 0; a < L.shells.size(); ++a)
    for (size_t b = 0; b <= a; ++b) {
      engine.compute(L.shells[a], L.shells[b]);
      const size_t na = L.shells[a].size(), nb = L.shells[b].size();
      for (int c = 0; c < components; ++c) {
        const double* r = buf[static_cast<size_t>(c)];
        if (!r) continue;
        double* M = out.data() + static_cast<size_t>(c) * n * n;
        for (size_t i = 0; i < na; ++i)
          for (size_t j = 0; j < nb; ++j) {
            M[(first[a] + i) * n + first[b] + j] = r[i * nb + j];
            M[(first[b] + j) * n + first[a] + i] = r[i * nb + j];
          }
      }
    }
  return out;
}

LibintSet& GetLibint(int which) {
  static LibintSet sets[2];
  static bool built[2] = {false, false};
  LibintSet& L = sets[which];
  if (built[which]) return L;
  built[which] = true;
  libint2::initialize();
  Molecule& m = Get(which);
  // libint2 orders pure functions m = -l..l; the program's default order is 0, +1, -1, ...
  std::map<std::pair<const TAtom*, int>, std::vector<int>> ours;  // (atom, code) -> indices in order
  for (int i = 0; i < m.basis->Size(); ++i) ours[{m.basis->Get(i)->ParentAtom(), m.basis->Get(i)->m}].push_back(i);
  std::map<std::pair<const TAtom*, int>, size_t> used;
  for (int k = 0; k < m.shells->Count(); ++k) {
    const TShellBasisFunction& s = *m.shells->Get(k);
    libint2::svector<double> exps, coefs;
    for (int p = 0; p < s.Exps->Count(); ++p) {
      exps.push_back(s.Exps->GetItems(p));
      coefs.push_back(s.Coefs->GetItems(p));
    }
    L.shells.push_back(libint2::Shell{exps, {{s.L, s.L > 1, coefs}}, {{s.Atom->X, s.Atom->Y, s.Atom->Z}}});
    for (int mm = -s.L; mm <= s.L; ++mm) {
      int code;
      if (s.L == 1) code = mm == -1 ? 2 : (mm == 0 ? 3 : 4);  // libint2's p order is x, y, z
      else code = GetPureSymmetry(s.L, mm);
      auto key = std::make_pair(static_cast<const TAtom*>(s.Atom), code);
      L.toOurs.push_back(ours[key][used[key]++]);
    }
  }
  L.nbf = L.toOurs.size();
  // Signs of libint2's functions against ours, from the overlap with the s functions.
  auto S = Compute(L, libint2::Operator::overlap, 1);
  auto ourS = CalcOverlap(*m.basis);
  const size_t n = L.nbf;
  L.sign.assign(n, 1.0);
  for (size_t i = 0; i < n; ++i) {
    double best = 0;
    for (size_t j = 0; j < n; ++j) {
      if (m.basis->Get(L.toOurs[j])->m != 1) continue;
      const double v = S[i * n + j] / std::sqrt(S[i * n + i] * S[j * n + j]);
      if (std::fabs(v) > std::fabs(best)) {
        best = v;
        L.sign[i] = (v * (*ourS)(L.toOurs[i], L.toOurs[j]) < 0) ? -1.0 : 1.0;
      }
    }
  }
  return L;
}

double MaxDiff(const LibintSet& L, const std::vector<double>& lib, size_t component, const TQMatrix& ours,
               const std::vector<double>& S) {
  const size_t n = L.nbf;
  double w = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const double v = lib[component * n * n + i * n + j] / std::sqrt(S[i * n + i] * S[j * n + j]) * L.sign[i] * L.sign[j];
      w = std::max(w, std::fabs(v - ours(L.toOurs[i], L.toOurs[j])));
    }
  return w;
}

void BM_Overlap_libint2(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  LibintSet& L = GetLibint(which);
  const auto S = Compute(L, libint2::Operator::overlap, 1);
  state.counters["maxdiff"] = MaxDiff(L, S, 0, *CalcOverlap(*Get(which).basis), S);
  for (auto _ : state) {
    auto s = Compute(L, libint2::Operator::overlap, 1);
    benchmark::DoNotOptimize(s);
  }
  state.counters["functions"] = static_cast<double>(L.nbf);
}

void BM_Dipole_libint2(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  LibintSet& L = GetLibint(which);
  const auto M = Compute(L, libint2::Operator::emultipole1, 4);
  // emultipole1 gives the overlap, then <i|x|j>, <i|y|j>, <i|z|j> about the origin (no charge).
  const std::vector<double>& D = M;
  const std::vector<double> S(M.begin(), M.begin() + static_cast<std::ptrdiff_t>(L.nbf * L.nbf));
  TDipoleInts d(Get(which).basis.get(), 0, 0, 0);
  SetProgressRange(0, 1);
  state.counters["maxdiff"] = std::max({MaxDiff(L, D, 1, *d.X->FMatrix, S), MaxDiff(L, D, 2, *d.Y->FMatrix, S),
                                        MaxDiff(L, D, 3, *d.Z->FMatrix, S)});
  for (auto _ : state) {
    auto r = Compute(L, libint2::Operator::emultipole1, 4);
    benchmark::DoNotOptimize(r);
  }
  state.counters["functions"] = static_cast<double>(L.nbf);
}

BENCHMARK(BM_Overlap_libint2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dipole_libint2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#endif  // ZT_HAVE_LIBINT2

}  // namespace
