// Packing and unpacking a 50 MB stream through the document container, side by side with
// zlib's own one-shot compress2 (level 9) and uncompress on the same bytes.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_bench_zlib --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/iostream.h"
#include "core/streams.h"

namespace {

constexpr size_t kSize = 50u * 1000u * 1000u;

// Document-like content: blocks of doubles (orbital coefficients: smooth values with noise)
// between blocks of text (names, labels), as a saved document holds them.
const std::vector<uint8_t>& Content() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> v;
    v.reserve(kSize);
    uint64_t x = 88172645463325252ull;
    auto next = [&x] {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      return x;
    };
    static const char* words[] = {"TMOsSet ", "C 2s ", "O 2p ", "alpha ", "beta ", "DejaVu Sans ", "1.5 ", "\r\n"};
    int block = 0;
    while (v.size() < kSize) {
      if (block++ % 3 != 2) {
        for (int i = 0; i < 512 && v.size() + 8 <= kSize; ++i) {
          // coefficients rounded to a few digits, like converged values, with many small ones
          const double c = std::round(std::sin(0.01 * static_cast<double>(next() % 100000)) * 1e4) / 1e4 *
                           ((next() & 7) == 0 ? 1.0 : 1e-3);
          uint8_t b[8];
          std::memcpy(b, &c, 8);
          v.insert(v.end(), b, b + 8);
        }
      } else {
        for (int i = 0; i < 400 && v.size() < kSize; ++i)
          for (const char* p = words[next() % 8]; *p && v.size() < kSize; ++p) v.push_back(static_cast<uint8_t>(*p));
      }
    }
    v.resize(kSize);
    return v;
  }();
  return data;
}

// The bytes the container deflates: Int64 size, then the content.
const std::vector<uint8_t>& Inflated() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> v(8 + kSize);
    const int64_t n = static_cast<int64_t>(kSize);
    std::memcpy(v.data(), &n, 8);
    std::memcpy(v.data() + 8, Content().data(), kSize);
    return v;
  }();
  return data;
}

const std::vector<uint8_t>& Packed() {
  static const std::vector<uint8_t> data = [] {
    zt::TMemoryStream src(Content());
    zt::TIOStream sw(src);
    return sw.GetZippedStream()->Bytes();
  }();
  return data;
}

void BM_Container_Pack(benchmark::State& state) {
  zt::TMemoryStream src(Content());
  size_t packedSize = 0;
  for (auto _ : state) {
    zt::TIOStream sw(src);
    auto packed = sw.GetZippedStream();
    packedSize = static_cast<size_t>(packed->Size());
    benchmark::DoNotOptimize(packed->Memory());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
  state.counters["packed_MB"] = static_cast<double>(packedSize) / 1e6;
}

void BM_Zlib_Compress2Level9(benchmark::State& state) {
  const auto& in = Inflated();
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(in.size())));
  uLongf len = 0;
  for (auto _ : state) {
    len = static_cast<uLongf>(out.size());
    if (compress2(out.data(), &len, in.data(), static_cast<uLong>(in.size()), 9) != Z_OK)
      throw std::runtime_error("compress2 failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
  state.counters["packed_MB"] = static_cast<double>(len) / 1e6;
}

// The same, with the output buffer allocated per run as a function that returns new memory
// must (the page faults of a fresh 50 MB buffer are a large part of the time on some machines).
void BM_Zlib_Compress2Level9_FreshBuffer(benchmark::State& state) {
  const auto& in = Inflated();
  for (auto _ : state) {
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(in.size())));
    uLongf len = static_cast<uLongf>(out.size());
    if (compress2(out.data(), &len, in.data(), static_cast<uLong>(in.size()), 9) != Z_OK)
      throw std::runtime_error("compress2 failed");
    out.resize(len);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_Container_Unpack(benchmark::State& state) {
  zt::TMemoryStream packed(Packed());
  for (auto _ : state) {
    auto body = zt::TIOStream::DecompressStream(packed);
    if (body->Size() != static_cast<int64_t>(kSize)) throw std::runtime_error("wrong size");
    benchmark::DoNotOptimize(body->Memory());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_Zlib_Uncompress(benchmark::State& state) {
  const auto& packed = Packed();
  std::vector<uint8_t> out(8 + kSize);
  for (auto _ : state) {
    uLongf len = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &len, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
      throw std::runtime_error("uncompress failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_Zlib_Uncompress_FreshBuffer(benchmark::State& state) {
  const auto& packed = Packed();
  for (auto _ : state) {
    std::vector<uint8_t> out(8 + kSize);
    uLongf len = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &len, packed.data(), static_cast<uLong>(packed.size())) != Z_OK)
      throw std::runtime_error("uncompress failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

}  // namespace

BENCHMARK(BM_Container_Pack)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_Zlib_Compress2Level9)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_Zlib_Compress2Level9_FreshBuffer)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_Container_Unpack)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Zlib_Uncompress)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Zlib_Uncompress_FreshBuffer)->Unit(benchmark::kMillisecond)->MinTime(2);
