// Saving and loading a document's calculations: a container of 20 calculations with 1000 basis
// functions each (1000 orbitals of 1000 coefficients, the basis, a spectrum), written to its
// stored form and packed by the zlib container (level 9), then unpacked and read back with the
// unrestricted pairs relinked and every calculation finished.  Side by side: zlib's own
// one-shot compress2 (level 9) and uncompress on the same bytes, and the stored form alone
// (no packing).  Throughput is given in MB of the stored (unpacked) form per second.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_workmo_save_load --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/shellbasis.h"
#include "chem/atoms.h"
#include "chem/shells.h"
#include "core/iostream.h"
#include "core/streams.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"

namespace {

using namespace zt;

constexpr int kCalculations = 20;
constexpr int kAtoms = 100;  // 10 functions each: s s p p s s

// Coefficients as a program prints them (5 decimals), mostly small, a few large.
double Coefficient(uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  const double v = std::sin(1e-5 * static_cast<double>(x % 1000003)) * ((x & 7) == 0 ? 1.0 : 0.05);
  return std::round(v * 1e5) / 1e5;
}

std::unique_ptr<TMoUnit> Calculation(int index) {
  auto u = TMoUnit::CreateEmpty();
  TAtoms* atoms = u->LstOfAtoms();
  for (int i = 0; i < kAtoms; ++i) {
    auto a = std::make_unique<TAtom>(1.4 * i, (i % 2) * 1.2, 0.1 * (i % 5), i % 3 ? "C" : "N");
    a->Charge = i % 3 ? 6 : 7;
    a->Number = i + 1;
    atoms->Add(std::move(a));
  }
  atoms->SetSelfAsParentToAtoms();
  TShellBasis shells(atoms);
  for (int i = 0; i < kAtoms; ++i) {
    TAtom* a = atoms->Get(i);
    using P = std::vector<std::array<double, 2>>;
    shells.Add(0, P{{6665.0, 0.000692}, {1000.0, 0.005329}, {228.0, 0.027077}, {64.71, 0.101718}}, a, false);
    shells.Add(0, P{{21.06, 0.27474}, {7.495, 0.448564}}, a, false);
    shells.Add(1, P{{9.439, 0.038109}, {2.002, 0.20948}, {0.5456, 0.508557}}, a, false);
    shells.Add(1, P{{0.1517, 1.0}}, a, false);
    shells.Add(0, P{{0.5215, 1.0}}, a, false);
    shells.Add(0, P{{0.1596, 1.0}}, a, false);
  }
  auto basis = shells.GetBasisForAtoms(atoms, true, false, kOrderGaussian, true);
  basis->SetLastFirstBasisFunctionToParentAtoms();
  const int n = basis->Size();
  u->SetBasis(std::move(basis));

  uint64_t x = 88172645463325252ull + static_cast<uint64_t>(index);
  auto mos = std::make_unique<TMOs>();
  for (int k = 0; k < n; ++k) {
    auto mo = std::make_unique<TMO>(n);
    for (auto& c : mo->OccList) c = Coefficient(x);
    mo->Energy = -300.0 + 0.4 * k;
    mo->SetSymmetry("a");
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfAlphaOccOrbitals = 340;
  u->MoList()->NumberOfBetaOccOrbitals = 340;
  u->MoList()->NumberOfBasisFunctions = n;
  u->SetName("calc" + std::to_string(index) + ".log");
  u->SoftWareName = "Gaussian";
  auto s = NewObj<TCISCalculatedSpectr>();
  for (int k = 0; k < 30; ++k) {
    auto st = NewObj<TCISExcitedState>();
    st->SetEnergy(2.0 + 0.1 * k);
    st->OscillForce = 0.01 * k;
    s->ExcitedStates()->Add(st.release());
  }
  u->WorkExS()->CalculatedSpectrs->Add(s.release());
  u->SetKindActiveOrb(0);
  u->BuildAfterKindSet();
  return u;
}

const TWorkMo& Container() {
  static const std::unique_ptr<TWorkMo> w = [] {
    auto c = std::make_unique<TWorkMo>();
    for (int i = 0; i < kCalculations; ++i) c->ListOfMoUnit()->Add(Calculation(i));
    if (c->ListOfMoUnit()->Get(0)->Basis()->Size() != 1000) throw std::runtime_error("not 1000 functions");
    return c;
  }();
  return *w;
}

// The stored form of the container, as the document embeds it.
const std::vector<uint8_t>& Stored() {
  static const std::vector<uint8_t> bytes = Container().GetInStream()->Bytes();
  return bytes;
}

// The bytes the zlib container deflates: Int64 size, then the stored form.
const std::vector<uint8_t>& Inflated() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> v(8 + Stored().size());
    const int64_t n = static_cast<int64_t>(Stored().size());
    std::memcpy(v.data(), &n, 8);
    std::memcpy(v.data() + 8, Stored().data(), Stored().size());
    return v;
  }();
  return data;
}

const std::vector<uint8_t>& Packed() {
  static const std::vector<uint8_t> data = [] {
    TMemoryStream src(Stored());
    TIOStream sw(src);
    return sw.GetZippedStream()->Bytes();
  }();
  return data;
}

void Report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Stored().size()));
  state.counters["stored_MB"] = static_cast<double>(Stored().size()) / 1e6;
  state.counters["packed_MB"] = static_cast<double>(Packed().size()) / 1e6;
}

// Save: the stored form of the container, packed.
void BM_WorkMo_Save(benchmark::State& state) {
  const TWorkMo& w = Container();
  Packed();
  for (auto _ : state) {
    auto body = w.GetInStream();
    TIOStream sw(*body);
    auto packed = sw.GetZippedStream();
    benchmark::DoNotOptimize(packed->Memory());
  }
  Report(state);
}

// Load: unpacked, read into a new container (pairs relinked, every calculation finished).
void BM_WorkMo_Load(benchmark::State& state) {
  TMemoryStream packed(Packed());
  for (auto _ : state) {
    auto body = TIOStream::DecompressStream(packed);
    TWorkMo w;
    w.GetFromStream(*body);
    if (w.ListOfMoUnit()->Count() != kCalculations || w.LoadWasDamaged()) throw std::runtime_error("load failed");
    benchmark::DoNotOptimize(w.ListOfMoUnit());
  }
  Report(state);
}

// The stored form alone, without packing.
void BM_WorkMo_Write(benchmark::State& state) {
  const TWorkMo& w = Container();
  Packed();
  for (auto _ : state) {
    auto body = w.GetInStream();
    benchmark::DoNotOptimize(body->Memory());
  }
  Report(state);
}

void BM_WorkMo_Read(benchmark::State& state) {
  TMemoryStream body(Stored());
  Packed();
  for (auto _ : state) {
    TWorkMo w;
    w.GetFromStream(body);
    benchmark::DoNotOptimize(w.ListOfMoUnit());
  }
  Report(state);
}

// zlib's own one-shot calls on the same bytes.
void BM_Zlib_Compress2Level9(benchmark::State& state) {
  const auto& in = Inflated();
  for (auto _ : state) {
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(in.size())));
    uLongf len = static_cast<uLongf>(out.size());
    if (compress2(out.data(), &len, in.data(), static_cast<uLong>(in.size()), 9) != Z_OK)
      throw std::runtime_error("compress2 failed");
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}

void BM_Zlib_Uncompress(benchmark::State& state) {
  const auto& packed = Packed();
  for (auto _ : state) {
    std::vector<uint8_t> out(Inflated().size());
    uLongf len = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &len, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
      throw std::runtime_error("uncompress failed");
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}

}  // namespace

BENCHMARK(BM_WorkMo_Save)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Zlib_Compress2Level9)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WorkMo_Load)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Zlib_Uncompress)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WorkMo_Write)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WorkMo_Read)->Unit(benchmark::kMillisecond)->Iterations(5);
