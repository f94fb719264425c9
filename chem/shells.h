// The AO order of every supported source program.
//
// Orbital coefficients, bases and integral matrices keep the AO order of the program they came
// from, named by an AO-ordering code.  This header fixes, for every ordering code, the sequence
// of AO type codes (chem/aocodes.h) of one shell of angular momentum L, pure or cartesian, with
// or without the contaminant functions, and the codes at which that program's shells begin.
//
// The program's own order (code 100, "Cdefault"), in which the pure/cartesian transformation is
// defined:
//   cartesian  lx = 0..L outer, ly = 0..L-lx inner: z^L first, x^L last ("z-first");
//   pure       m = 0, +1, -1, +2, -2, ..., +L, -L ("m-paired"; p is pz px py);
//   contaminants r^2 S(L-2, m) in m-paired order, then r^4 S(L-4, m), ... down to l 0 or 1.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zt {

class TAOs;

// AO-ordering codes.
enum : int {
  kOrderGamess = 1,
  kOrderGaussian = 2,
  kOrderQChem = 3,
  kOrderCFourMolden = 4,
  kOrderColumbus = 5,
  kOrderSpartan = 7,
  kOrderMolden = 8,  // Molden files written by Molpro, ORCA or Turbomole
  kOrderNWChem = 9,
  kOrderDirac = 10,
  kOrderTurbomole = 11,
  kOrderUnnamed = 20,
  kOrderOpenMX = 25,
  kOrderCFourMolden2 = 26,
  kOrderDefault = 100,
};

// "GAMESS", "Gaussian", ... "Cdefault"; "unknown" for 20 and every code not in the table.
std::string AOsOrderingToStr(int code);

// One function of a shell list: its AO type code and, where the program labels it in its own
// way, that label (empty: the canonical name of the code).
struct TShellAO {
  int code = 0;
  std::string label;
};

// The functions of one shell of angular momentum L in the order of ordering code QCSoftware:
// the cartesian list when IsPure is false; the pure list, followed by the contaminants unless
// SPDel is true, when IsPure is true.  An empty list where the program has none for that L;
// std::nullopt for ordering codes without lists (5 Columbus, and every code not in the table).
// Above L 8 the cartesian lists of codes 4, 9, 10, 26 and 100 hold (L+1)(L+2)/2 entries of
// code 0; every other list is empty there.
std::optional<std::vector<TShellAO>> GetShellAOList(int L, bool IsPure, int QCSoftware, bool SPDel);
// The same as bare codes.
std::optional<std::vector<int>> GetShellAOCodes(int L, bool IsPure, int QCSoftware, bool SPDel);
// The same as a new AO list that owns its AOs (n 0, CustomName the label or the canonical
// name); nullptr for ordering codes without lists.
std::unique_ptr<TAOs> GetShellAOs(int L, bool IsPure, int QCSoftware, bool SPDel);

// Named orders (codes of one shell), for any L 0..8.
std::vector<int> GetZFirstCodes(int L);      // cartesian, z^L first
std::vector<int> GetXFirstCodes(int L);      // cartesian, x^L first
std::vector<int> GetMPairedCodes(int L);     // pure, m = 0, +1, -1, ...
std::vector<int> GetMAscendingCodes(int L);  // pure, m = -L .. +L
// The contaminant codes of a cartesian shell of L in the program's own order (see above).
std::vector<int> GetDefaultContaminantCodes(int L);

// Shell kinds: 1 cartesian, 2 pure.
enum : int { kShellKindCart = 1, kShellKindPure = 2 };

// The codes that start a shell in ordering code QCSoftware's lists, for one kind; empty for
// codes without sets.  Every code with sets starts a shell of one AO at code 0.
std::span<const int> GetShellFirstCodes(int QCSoftware, int kind);
// True when `code` starts a shell in QCSoftware's order; `kind` is then set (1 or 2).
bool IsShellFirstCode(int QCSoftware, int code, int& kind);

}  // namespace zt
