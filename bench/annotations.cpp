// Annotations of a busy MO diagram: what one mouse move costs (the connectors made ready, then the
// object under the mouse searched among 1000 marks, 1000 connectors, 500 electrons and 50
// pictures; goal 1 ms), and decoding a 2048 x 2048 run-length TGA picture, side by side with
// Pillow (Debian python3-pil) decoding the same bytes in the same run (goal: not slower).
//
// Run (from the source folder, Release build with ZT_BUILD_BENCH=ON; the minimum time is plain
// seconds, as Debian's Google Benchmark 1.7 wants it):
//   build-rel/bench/bench_annotations --benchmark_min_time=0.5 --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "orbitals/calculation.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"
#include "present/chartgeometry.h"

using namespace zt;

namespace {

struct TBusyDiagram {
  TChartGeometry axes;
  std::unique_ptr<TDocument> doc;

  TBusyDiagram() {
    axes.SetClientSize(1600, 1000);
    axes.SetMinMax(TAxisSide::Bottom, 0, 10000);
    axes.SetMinMax(TAxisSide::Left, -40, 10);
    doc = std::make_unique<TDocument>(&axes);
    // 10 calculations of 100 orbitals with their bars.
    std::vector<TMoSeries*> bars;
    for (int u = 0; u < 10; ++u) {
      auto unit = TMoUnit::CreateEmpty();
      auto mos = std::make_unique<TMOs>();
      for (int k = 0; k < 100; ++k) {
        auto mo = std::make_unique<TMO>();
        mo->Energy = -38 + 0.45 * k;
        mos->AddOrb(std::move(mo));
      }
      unit->MoList()->SetAlphaOrbitals(std::move(mos));
      unit->SetKindActiveOrb(0);
      TMoUnit* p = unit.get();
      doc->WorkMo->ListOfMoUnit()->Add(std::move(unit));
      for (int k = 0; k < 100; ++k) {
        auto bar = std::make_unique<TMoSeries>(p->ListOfMoSeries(), p);
        bar->ParentMo = p->MoList()->Get(k);
        bar->SetAbsoluteFirstPoint(u * 1000 + 100, p->MoList()->Get(k)->Energy);
        bar->SetAbsoluteLastPoint(u * 1000 + 500, p->MoList()->Get(k)->Energy);
        bar->SetParentChart(&axes);
        bars.push_back(bar.get());
        p->ListOfMoSeries()->Add(std::move(bar));
      }
    }
    std::vector<std::shared_ptr<TMoMark>> marks;
    for (int i = 0; i < 1000; ++i) {
      auto m = TMoMark::CreateForLoad(doc->WorkMo.get(), doc->AllGraphicTools.get(), &axes);
      m->SetMetaFile(std::make_unique<TStoredChartPicture>(40 + i % 30, 16 + i % 9));
      m->FLeft = (i % 10) * 1000 + 550;
      m->FCenterY = -38 + 0.045 * i;
      m->RotationAngle = i % 7 == 0 ? 0.3 : 0;
      doc->MoMarks->Add(m);
      marks.push_back(m);
    }
    for (int i = 0; i < 1000; ++i) {
      auto c = TMoConnector::Create(bars[i], marks[(i * 7) % 1000].get(), &axes, doc->WorkMo.get(),
                                    doc->AllGraphicTools.get());
      doc->MoConnectors->Add(c);
    }
    for (int i = 0; i < 500; ++i) {
      auto e = TMoElectr::Create(&axes, bars[i * 2], doc->WorkMo.get(), doc->AllGraphicTools.get());
      e->ElectronType = i % 3;
      doc->MoElectrs->Add(e);
    }
    TRgbaImage img;
    img.Width = 64;
    img.Height = 48;
    img.Pixels.assign(64 * 48, 0xFF808080u);
    const auto tga = TTgaCodec::Encode(img);
    for (int i = 0; i < 50; ++i) {
      auto p = TMoImage::CreateForLoad(doc->WorkMo.get(), doc->AllGraphicTools.get(), &axes);
      p->SetPictureBytes(tga);
      p->FLeft = (i % 10) * 1000 + 700;
      p->FCenterY = -35 + i;
      doc->MoImages->Add(p);
    }
  }
};

void BM_MouseMoveOverBusyDiagram(benchmark::State& state) {
  TBusyDiagram d;
  int k = 0;
  for (auto _ : state) {
    const int x = 40 + (k * 37) % 1500, y = 30 + (k * 53) % 900;
    ++k;
    d.doc->MoConnectors->UpdateMoConnectors();
    benchmark::DoNotOptimize(d.doc->AllGraphicTools->GetMoComponentUnderMouse(x, y));
  }
  state.counters["objects"] = 2550;
}
BENCHMARK(BM_MouseMoveOverBusyDiagram)->Unit(benchmark::kMicrosecond);

// The two halves of a mouse move.
void BM_UpdateMoConnectors(benchmark::State& state) {
  TBusyDiagram d;
  for (auto _ : state) d.doc->MoConnectors->UpdateMoConnectors();
}
BENCHMARK(BM_UpdateMoConnectors)->Unit(benchmark::kMicrosecond);

void BM_ObjectUnderMouse(benchmark::State& state) {
  TBusyDiagram d;
  d.doc->MoConnectors->UpdateMoConnectors();
  int k = 0;
  for (auto _ : state) {
    const int x = 40 + (k * 37) % 1500, y = 30 + (k * 53) % 900;
    ++k;
    benchmark::DoNotOptimize(d.doc->AllGraphicTools->GetMoComponentUnderMouse(x, y));
  }
}
BENCHMARK(BM_ObjectUnderMouse)->Unit(benchmark::kMicrosecond);

// A 2048 x 2048 picture of flat blocks (runs) and gradients (raw packets), run-length encoded.
const std::vector<uint8_t>& BigTga() {
  static const std::vector<uint8_t> bytes = [] {
    TRgbaImage img;
    img.Width = img.Height = 2048;
    img.Pixels.resize(size_t(2048) * 2048);
    for (int y = 0; y < 2048; ++y)
      for (int x = 0; x < 2048; ++x) {
        const bool flat = ((x / 64) + (y / 64)) % 2 == 0;
        img.Pixels[size_t(y) * 2048 + x] =
            flat ? 0xFF2040C0u : (0xFF000000u | uint32_t((x * 3) & 255) << 16 | uint32_t((y * 5) & 255) << 8 | uint32_t((x + y) & 255));
      }
    return TTgaCodec::Encode(img);
  }();
  return bytes;
}

void BM_TgaDecode2048Rle(benchmark::State& state) {
  const auto& bytes = BigTga();
  for (auto _ : state) {
    TRgbaImage img;
    benchmark::DoNotOptimize(TTgaCodec::Decode(bytes, img));
  }
  state.counters["MB"] = bytes.size() / 1e6;
}
BENCHMARK(BM_TgaDecode2048Rle)->Unit(benchmark::kMillisecond);

// Pillow decoding the same file: timed once by a Python process (best of 10), reported as manual
// time.  Skipped when the system Python has no Pillow.
void BM_TgaDecode2048RlePillow(benchmark::State& state) {
  static double seconds = -1;
  if (seconds < 0) {
    const std::string path = "/tmp/zt_bench_tga_2048.tga";
    {
      std::ofstream f(path, std::ios::binary);
      const auto& bytes = BigTga();
      f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string cmd =
        "/usr/bin/python3 -c \"import time\nfrom PIL import Image\nbest=1e9\nfor i in range(10):\n"
        " t=time.perf_counter(); im=Image.open('" + path + "'); im.load(); best=min(best, time.perf_counter()-t)\n"
        "print(best)\" 2>/dev/null";
    seconds = 0;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[64] = {0};
      if (fgets(buf, sizeof buf, p)) std::from_chars(buf, buf + std::strlen(buf), seconds);
      pclose(p);
    }
    std::remove(path.c_str());
  }
  if (!(seconds > 0)) {
    state.SkipWithError("no Pillow in /usr/bin/python3");
    return;
  }
  for (auto _ : state) state.SetIterationTime(seconds);
}
BENCHMARK(BM_TgaDecode2048RlePillow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
