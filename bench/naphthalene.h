// Naphthalene C10H8 with cc-pVDZ and cc-pVTZ (the blocks of Psi4's basis-library files), the
// molecule the benchmarks of basis values and integral matrices share.
// Geometry in angstrom: C (0, ±0.714, 0), C (±1.243, ±1.404, 0), C (±2.432, ±0.7075, 0),
// H (±1.241, ±2.490, 0), H (±3.377, ±1.245, 0).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/shellbasis.h"
#include "chem/atoms.h"
#include "chem/shells.h"

namespace bench {

using namespace zt;

// cc-pVDZ for H and C, one "****"-ended block per element: an element line, then for each shell
// its letter and primitive count, followed by exponent and coefficient rows. In pure functions, C
// has 3s2p1d (3 + 6 + 5 = 14) and H has 2s1p (2 + 3 = 5), so the molecule has 10 × 14 + 8 × 5 =
// 180.
inline const char* kCcPvdz = R"(H     0
S   3   1.00
     13.0100000              0.0196850
      1.9620000              0.1379770
      0.4446000              0.4781480
S   1   1.00
      0.1220000              1.0000000
P   1   1.00
      0.7270000              1.0000000
****
C     0
S   8   1.00
   6665.0000000              0.0006920
   1000.0000000              0.0053290
    228.0000000              0.0270770
     64.7100000              0.1017180
     21.0600000              0.2747400
      7.4950000              0.4485640
      2.7970000              0.2850740
      0.5215000              0.0152040
S   8   1.00
   6665.0000000             -0.0001460
   1000.0000000             -0.0011540
    228.0000000             -0.0057250
     64.7100000             -0.0233120
     21.0600000             -0.0639550
      7.4950000             -0.1499810
      2.7970000             -0.1272620
      0.5215000              0.5445290
S   1   1.00
      0.1596000              1.0000000
P   3   1.00
      9.4390000              0.0381090
      2.0020000              0.2094800
      0.5456000              0.5085570
P   1   1.00
      0.1517000              1.0000000
D   1   1.00
      0.5500000              1.0000000
****
)";

// cc-pVTZ in the same layout: C has 4s3p2d1f (4 + 9 + 10 + 7 = 30) and H has 3s2p1d (3 + 6 + 5 =
// 14), so the molecule has 10 × 30 + 8 × 14 = 412 pure functions.
inline const char* kCcPvtz = R"(H     0
S   3   1.00
     33.8700000              0.0060680
      5.0950000              0.0453080
      1.1590000              0.2028220
S   1   1.00
      0.3258000              1.0000000
S   1   1.00
      0.1027000              1.0000000
P   1   1.00
      1.4070000              1.0000000
P   1   1.00
      0.3880000              1.0000000
D   1   1.00
      1.0570000              1.0000000
****
C     0
S   8   1.00
   8236.0000000              0.0005310
   1235.0000000              0.0041080
    280.8000000              0.0210870
     79.2700000              0.0818530
     25.5900000              0.2348170
      8.9970000              0.4344010
      3.3190000              0.3461290
      0.3643000             -0.0089830
S   8   1.00
   8236.0000000             -0.0001130
   1235.0000000             -0.0008780
    280.8000000             -0.0045400
     79.2700000             -0.0181330
     25.5900000             -0.0557600
      8.9970000             -0.1268950
      3.3190000             -0.1703520
      0.3643000              0.5986840
S   1   1.00
      0.9059000              1.0000000
S   1   1.00
      0.1285000              1.0000000
P   3   1.00
     18.7100000              0.0140310
      4.1330000              0.0868660
      1.2000000              0.2902160
P   1   1.00
      0.3827000              1.0000000
P   1   1.00
      0.1209000              1.0000000
D   1   1.00
      1.0970000              1.0000000
D   1   1.00
      0.3180000              1.0000000
F   1   1.00
      0.7610000              1.0000000
****
)";

// Splits text at each '\n' without trimming, so blank lines inside the text stay as empty strings;
// for example "a\n\nb" gives {"a", "", "b"}.
inline std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  // Keeps a last line that has no '\n' after it, while a text ending in '\n' (as both libraries
  // do) gets no empty last entry.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Coordinates are given in angstrom and divided by this to get bohr, so 0.714 Å becomes about
// 1.349 bohr.
constexpr double kBohr = 0.529177210818;  // angstrom per bohr

// Members are destroyed in reverse order, so basis and shells, which point at atoms, go before the
// atoms they point to.
struct Molecule {
  std::unique_ptr<TAtoms> atoms;
  std::unique_ptr<TShellBasis> shells;
  std::unique_ptr<TBasis> basis;
};

// Builds the 18 atoms in a fixed order (2 central C, the 4 C at ±1.243, the 4 C at ±2.432, then 8
// H), so the function order is the same on every call.
inline Molecule Naphthalene(const char* library) {
  Molecule m;
  m.atoms = std::make_unique<TAtoms>(true);
  auto add = [&](const char* name, double x, double y) {
    // Every atom lies in the z = 0 plane.
    m.atoms->Add(std::make_unique<TAtom>(x / kBohr, y / kBohr, 0.0, name));
  };
  for (double y : {0.714, -0.714}) add("C", 0, y);
  for (double x : {1.243, -1.243})
    for (double y : {1.404, -1.404}) add("C", x, y);
  for (double x : {2.432, -2.432})
    for (double y : {0.7075, -0.7075}) add("C", x, y);
  for (double x : {1.241, -1.241})
    for (double y : {2.490, -2.490}) add("H", x, y);
  for (double x : {3.377, -3.377})
    for (double y : {1.245, -1.245}) add("H", x, y);
  // Runs before the basis is built, whose functions report their atom through ParentAtom.
  m.atoms->SetSelfAsParentToAtoms();
  TShellBasis lib(m.atoms.get());
  lib.LoadFromLines(Lines(library), "basis");
  m.basis = lib.GetBasisForAtoms(m.atoms.get(), true, true, kOrderDefault, true);
  m.basis->SetLastFirstBasisFunctionToParentAtoms();
  // The molecule's shells, atom by atom, for the reference library.
  m.shells = lib.GetCopyForAtoms(m.atoms.get());
  // Molecule holds only unique_ptrs, so it is returned by moving.
  return m;
}

}  // namespace bench
