// Runs a Psi4 reference script beside our own benchmarks: the script prints "POINTS n" and
// "BEST seconds"; the best time becomes the iteration's manual time.  Debian's Psi4 lives in
// /usr/bin/python3; without it the benchmark is skipped, not failed.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

// Naphthalene with cc-pVDZ through Psi4's SCF on two threads: the start of every density
// reference script (the same geometry as naphthalene.h, in angstrom, not moved or turned).
inline const char* kPsi4NaphthaleneScf = R"(import sys, time
sys.path.insert(0, "/usr/lib/x86_64-linux-gnu")
import psi4
psi4.core.be_quiet()
psi4.set_num_threads(2)
mol = psi4.geometry("""
units angstrom
symmetry c1
no_reorient
no_com
C  0.0     0.714   0.0
C  0.0    -0.714   0.0
C  1.243   1.404   0.0
C -1.243   1.404   0.0
C  1.243  -1.404   0.0
C -1.243  -1.404   0.0
C  2.432   0.7075  0.0
C -2.432   0.7075  0.0
C  2.432  -0.7075  0.0
C -2.432  -0.7075  0.0
H  1.241   2.490   0.0
H -1.241   2.490   0.0
H  1.241  -2.490   0.0
H -1.241  -2.490   0.0
H  3.377   1.245   0.0
H -3.377   1.245   0.0
H  3.377  -1.245   0.0
H -3.377  -1.245   0.0
""")
psi4.set_options({"basis": "cc-pvdz", "puream": True, "scf_type": "pk", "e_convergence": 1e-8})
e, wfn = psi4.energy("scf", return_wfn=True)
)";

// The end of a cubeprop reference script: the best of three runs and the points of the cube it
// wrote, in the lines RunPsi4Script reads.
inline const char* kPsi4CubepropBestOfThree = R"(best = 1e9
for _ in range(3):
    t0 = time.perf_counter()
    psi4.cubeprop(wfn)
    best = min(best, time.perf_counter() - t0)
with open("Dt.cube") as f:
    lines = [next(f) for _ in range(6)]
print("POINTS", int(lines[3].split()[0]) * int(lines[4].split()[0]) * int(lines[5].split()[0]))
print("BEST", best)
)";

inline void RunPsi4Script(benchmark::State& state, const std::string& script, const std::string& tag) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zt_psi4_" + tag + "_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  { std::ofstream(dir / "run.py") << script; }
  double best = -1, points = 0;
  for (auto _ : state) {
    const std::string cmd = "cd '" + dir.string() + "' && /usr/bin/python3 run.py > out.txt 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) break;
    std::ifstream in(dir / "out.txt");
    std::string key;
    double v = 0;
    while (in >> key >> v) {
      if (key == "BEST") best = v;
      if (key == "POINTS") points = v;
    }
    state.SetIterationTime(best > 0 ? best : 0);
  }
  fs::remove_all(dir);
  if (best < 0) {
    state.SkipWithError("psi4 is not available to /usr/bin/python3");
    return;
  }
  state.counters["points"] = points;
  state.counters["threads"] = 2;
}

}  // namespace bench
