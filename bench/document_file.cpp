// Saving and loading a whole ".orbs" document: five copies of a cadmium complex output
// (gamess/CdtetraM1B3LYP.log, read through the import) with 200 marks and 100 connectors.
// Saving builds the payload, packs it at level 9 and writes it through the atomic save; loading
// reads, unpacks and rebuilds the document with its layout.  Side by side: zlib's own one-shot
// compress2 (level 9) and uncompress on the same payload bytes.  Throughput is given in MB of the
// payload per second.
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_document_file --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/orbsfile.h"
#include "import/filetype.h"
#include "import/moUnitRead.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "tests/document/orbs_bomb.h"

namespace {

using namespace zt;

std::string FixturePath() {
  const char* env = std::getenv("ZT_FIXTURES_DIR");
  return std::string(env ? env : "../shared/fixtures") + "/gamess/CdtetraM1B3LYP.log";
}

struct TBenchDoc {
  std::unique_ptr<TDocument> Doc;
  std::string Path;
  std::vector<uint8_t> Payload;
  bool Ok = false;
  ~TBenchDoc() {
    if (!Path.empty()) unlink(Path.c_str());
  }
};

void Build(TBenchDoc& d) {
  {
    const std::string input = FixturePath();
    struct stat st{};
    if (stat(input.c_str(), &st) != 0) return;
    d.Doc = std::make_unique<TDocument>();
    TDocument& doc = *d.Doc;
    doc.Options()->GeneralOptions->Widt = 1200;
    doc.Options()->GeneralOptions->Heigh = 800;
    for (int i = 0; i < 5; ++i) {
      auto u = TMoUnit::CreateEmpty();
      if (!ReadFile(*u, input, nullptr, GetFileType(input))) return;
      doc.AddCalculation(std::move(u));
    }
    doc.ApplyOptions();
    doc.ShowAll(false);
    const TListOfMoUnit& list = *doc.WorkMo->ListOfMoUnit();
    for (int i = 0; i < 200; ++i) {
      TMoUnit* u = list.Get(i % list.Count());
      const TRealRect col = doc.GetMoUnitRect(u);
      auto m = TMoMark::CreateForLoad(doc.WorkMo.get(), doc.AllGraphicTools.get(), doc.MoChart);
      const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 level " + std::to_string(i) + "\\par}";
      m->TextData.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
      m->FLeft = col.Left + (col.Right - col.Left) * (i % 10) / 10.0;
      m->FCenterY = u->MoList()->Get(i % u->MoList()->Count())->Energy;
      doc.MoMarks->Add(m);
    }
    for (int i = 0; i < 100; ++i) {
      TMoUnit* a = list.Get(i % list.Count());
      TMoUnit* b = list.Get((i + 1) % list.Count());
      TMoSeries* from = a->ListOfMoSeries()->Get(i % a->ListOfMoSeries()->Count());
      TMoSeries* to = b->ListOfMoSeries()->Get((3 * i) % b->ListOfMoSeries()->Count());
      doc.MoConnectors->Add(TMoConnector::Create(from, to, doc.MoChart, doc.WorkMo.get(), doc.AllGraphicTools.get()));
    }
    char tmpl[] = "/tmp/zt_bench_orbs_XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) return;
    close(fd);
    d.Path = tmpl;
    d.Payload = doc.BuildPayload()->Bytes();
    doc.SaveToOrbsFile(d.Path);
    d.Ok = true;
  }
}

TBenchDoc& Shared() {
  static TBenchDoc b;
  static const bool built = (Build(b), true);
  (void)built;
  return b;
}

void Report(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["payload_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_SaveDocument(benchmark::State& state) {
  TBenchDoc& b = Shared();
  if (!b.Ok) {
    state.SkipWithError("fixture absent (set ZT_FIXTURES_DIR)");
    return;
  }
  for (auto _ : state) b.Doc->SaveToOrbsFile(b.Path);
  Report(state, b.Payload.size());
}

void BM_Zlib9Compress(benchmark::State& state) {
  TBenchDoc& b = Shared();
  if (!b.Ok) {
    state.SkipWithError("fixture absent (set ZT_FIXTURES_DIR)");
    return;
  }
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(b.Payload.size())));
  for (auto _ : state) {
    uLongf n = static_cast<uLongf>(out.size());
    compress2(out.data(), &n, b.Payload.data(), static_cast<uLong>(b.Payload.size()), 9);
    benchmark::DoNotOptimize(n);
  }
  Report(state, b.Payload.size());
}

void BM_LoadDocument(benchmark::State& state) {
  TBenchDoc& b = Shared();
  if (!b.Ok) {
    state.SkipWithError("fixture absent (set ZT_FIXTURES_DIR)");
    return;
  }
  for (auto _ : state) {
    TDocument doc;
    doc.Options()->GeneralOptions->Widt = 1200;
    if (!doc.LoadFromOrbsFile(b.Path)) state.SkipWithError("load failed");
  }
  Report(state, b.Payload.size());
}

void BM_ZlibUncompress(benchmark::State& state) {
  TBenchDoc& b = Shared();
  if (!b.Ok) {
    state.SkipWithError("fixture absent (set ZT_FIXTURES_DIR)");
    return;
  }
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(b.Payload.size())));
  uLongf pn = static_cast<uLongf>(packed.size());
  compress2(packed.data(), &pn, b.Payload.data(), static_cast<uLong>(b.Payload.size()), 9);
  std::vector<uint8_t> out(b.Payload.size());
  for (auto _ : state) {
    uLongf n = static_cast<uLongf>(out.size());
    uncompress(out.data(), &n, packed.data(), pn);
    benchmark::DoNotOptimize(n);
  }
  Report(state, b.Payload.size());
}

// A decompression bomb: a 2 MB document file whose body states and holds 2 GiB of zeros.  The
// load refuses it from its stated size before inflating; counters give the file's size and the
// growth of the process's peak memory during the refusals.  Side by side: zlib inflating the
// same stream into a 1 MiB buffer until it ends (what reading it whole would cost, without the
// memory).
std::vector<uint8_t> BombBytes() {
  static const std::vector<uint8_t> bytes = zt_test::OrbsBombFile(int64_t{2} << 30, 1.5, (int64_t{2} << 30) - 16);
  return bytes;
}

long PeakRssKB() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_maxrss;
}

void BM_RefuseBombDocument(benchmark::State& state) {
  const std::vector<uint8_t> bytes = BombBytes();
  const std::string path = "/tmp/zt_bench_bomb_" + std::to_string(getpid()) + ".orbs";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const long before = PeakRssKB();
  for (auto _ : state) {
    TDocument doc;
    const bool loaded = doc.LoadFromOrbsFile(path);
    if (loaded) state.SkipWithError("the bomb was loaded");
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["peak_growth_MB"] = static_cast<double>(PeakRssKB() - before) / 1024.0;
  unlink(path.c_str());
}

void BM_ZlibInflateBomb(benchmark::State& state) {
  const std::vector<uint8_t> bytes = BombBytes();
  std::vector<uint8_t> buf(1 << 20);
  for (auto _ : state) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(bytes.data() + 4);
    z.avail_in = static_cast<uInt>(bytes.size() - 4);
    int rc = Z_OK;
    while (rc == Z_OK) {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      rc = inflate(&z, Z_NO_FLUSH);
    }
    benchmark::DoNotOptimize(z.total_out);
    inflateEnd(&z);
  }
}

BENCHMARK(BM_RefuseBombDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateBomb)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib9Compress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

}  // namespace
