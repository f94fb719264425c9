/*
 * Builds, for each quantum-chemistry program's ordering code, the list of AO codes that make up a
 * shell of a given L, cartesian or pure. Orders() fills a static table once; each row gives the
 * cartesian, pure and contaminant lists for a range of L, either as explicit codes or as a named
 * order generated from L. Expand turns one list into TShellAO entries, and GetShellAOList selects
 * the row and joins the lists. GetShellAOCodes and GetShellAOs only reshape that result.
 * GetShellFirstCodes and IsShellFirstCode read the per-order sets of codes that begin a shell.
 */
#include "chem/shells.h"

#include <algorithm>
#include <map>

#include "chem/aocodes.h"
#include "chem/atoms.h"

namespace zt {

// ---- named orders ----------------------------------------------------------------------------

std::vector<int> GetZFirstCodes(int L) {
  std::vector<int> r;
  if (L < 0) return r;
  // lx is the outer loop and ly the inner one, so z takes the remainder and leads. For L = 1 the
  // powers come out as (0,0,1), (0,1,0), (1,0,0), with (L+1)(L+2)/2 codes in all.
  for (int lx = 0; lx <= L; ++lx)
    for (int ly = 0; ly <= L - lx; ++ly) r.push_back(GetCartSymmetry(lx, ly, L - lx - ly));
  return r;
}

std::vector<int> GetXFirstCodes(int L) {
  // The exact reverse of the z-first list, so for L = 1 the order becomes x, y, z.
  std::vector<int> r = GetZFirstCodes(L);
  std::reverse(r.begin(), r.end());
  return r;
}

std::vector<int> GetMPairedCodes(int L) {
  std::vector<int> r;
  if (L < 0 || L > kMaxAOL) return r;
  r.push_back(GetPureSymmetry(L, 0));
  // After m = 0 the codes pair +m with -m. For L = 2 this gives m = 0, 1, -1, 2, -2, which is five
  // codes.
  for (int m = 1; m <= L; ++m) {
    r.push_back(GetPureSymmetry(L, m));
    r.push_back(GetPureSymmetry(L, -m));
  }
  return r;
}

std::vector<int> GetMAscendingCodes(int L) {
  std::vector<int> r;
  if (L < 0 || L > kMaxAOL) return r;
  // Plain ascending m from -L to L, giving 2L+1 codes.
  for (int m = -L; m <= L; ++m) r.push_back(GetPureSymmetry(L, m));
  return r;
}

std::vector<int> GetDefaultContaminantCodes(int L) {
  std::vector<int> r;
  if (L < 2 || L > kMaxAOL) return r;
  // Each lower l has the same parity as L, from L-2 down to 0 or 1, and each is m-paired. For L =
  // 4 that is l = 2 (five codes) and then l = 0 (one code), six in all. Below L 2 the list is
  // empty.
  for (int l = L - 2; l >= 0; l -= 2) {
    r.push_back(GetContaminantSymmetry(L, l, 0));
    for (int m = 1; m <= l; ++m) {
      r.push_back(GetContaminantSymmetry(L, l, m));
      r.push_back(GetContaminantSymmetry(L, l, -m));
    }
  }
  return r;
}

namespace {

// The contaminant codes of a shell of L in ascending code order.
std::vector<int> CodeOrderContaminants(int L) {
  std::vector<int> r;
  // Scans the contaminant code range and keeps the codes whose L equals the shell's L, so the
  // result is in ascending code order.
  for (int c = 1000; c <= 1083; ++c)
    if (GetLOfAO(c) == L) r.push_back(c);
  return r;
}

// Inclusive at both ends. When from is greater than to, it counts down, so Range(1019, 1013)
// yields seven codes starting at 1019.
std::vector<int> Range(int from, int to) {  // inclusive, either direction
  std::vector<int> r;
  if (from <= to)
    for (int c = from; c <= to; ++c) r.push_back(c);
  else
    for (int c = from; c >= to; --c) r.push_back(c);
  return r;
}

std::vector<int> Concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> r;
  for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// One list of a table row: either a named order or explicit codes (with optional labels).
enum class K { None, List, ZFirst, XFirst, MPaired, MAsc, CodeOrder, DefaultCont };
// kind K::None expands to an empty list. For K::List, codes holds the explicit list. For every
// other kind the list is generated from L in Expand.
struct TSpec {
  K kind = K::None;
  std::vector<int> codes;
  std::vector<std::string> labels;  // parallel to codes when the program has labels of its own
};
TSpec S(K k) { return TSpec{k, {}, {}}; }
TSpec L(std::vector<int> codes) { return TSpec{K::List, std::move(codes), {}}; }
TSpec LL(std::vector<int> codes, std::vector<std::string> labels) {
  return TSpec{K::List, std::move(codes), std::move(labels)};
}
// An empty spec that expands to nothing, used for lists a row leaves out.
const TSpec kNone{};

// Covers every L from lFrom to lTo inclusive, so a named order in a row spanning several L serves
// each of them.
struct TRow {
  int lFrom, lTo;
  TSpec cart, pure, cont;
};

struct TOrder {
  std::string name;
  // When false, GetShellAOList returns nullopt for every L; only the name is usable.
  bool hasLists = false;
  bool cartZerosAboveMax = false;  // cartesian lists above L 8 hold code-0 entries
  bool noL0Cart = false;           // the cartesian L 0 list is empty
  std::vector<TRow> rows;          // L 0 is the single code 1 unless a row says otherwise
  // The codes whose appearance starts a new cartesian or pure shell, returned by
  // GetShellFirstCodes.
  std::vector<int> firstCart, firstPure;
};

// The orders of every ordering code.  Lists not named in a row are empty.
const std::map<int, TOrder>& Orders() {
  // The lambda runs once, on first use, and the map is then shared read-only.
  static const std::map<int, TOrder> orders = [] {
    std::map<int, TOrder> o;
    const auto cartD = L({10, 11, 12, 9, 6, 7});
    const auto cartF = L({13, 14, 15, 18, 16, 17, 20, 21, 19, 22});
    const auto contF_213 = L({1002, 1003, 1001});
    const auto contF_132 = L({1001, 1003, 1002});
    const auto contG_mp = L({1007, 1006, 1008, 1005, 1009, 1004});
    const auto contG_asc = L(Range(1004, 1009));
    const auto spartanG = L({40, 42, 39, 34, 33, 30});

    // 1 GAMESS
    o[kOrderGamess] = TOrder{
        "GAMESS", true, false, false,
        {
            {1, 1, L({2, 3, 4}), L({4, 3, 2}), kNone},
            {2, 2, cartD, S(K::MPaired), L({1000})},
            {3, 3, L(Range(13, 22)), S(K::MPaired), contF_213},
            {4, 4, L(Range(30, 44)), S(K::MPaired), contG_mp},
            {5, 5, kNone, S(K::MPaired), S(K::CodeOrder)},
        },
        {1, 2, 10, 13, 30, 100},
        // pz starts the GAMESS pure p list (4 3 2), so it starts a shell too
        {0, 4, 5, 23, 49, 126},
    };

    // 2 Gaussian, 11 Turbomole and 20 differ in a few lists only
    auto gaussianLike = [&](const char* name, int which) {
      TOrder t{name, true, false, false, {}, {10, 13, 32, 100, 150, 200, 300}, {0, 1, 2, 5, 23, 49, 126, 184, 243, 353}};
      // which picks the variant. Turbomole gets explicit pure lists for L 2 to 5; the other two
      // use m-paired order.
      const bool tm = which == kOrderTurbomole;
      t.rows = {
          {1, 1, which == kOrderUnnamed ? L({4, 2, 3}) : L({2, 3, 4}), L({2, 3, 4}), kNone},
          {2, 2, cartD, tm ? L({5, 6, 7, 9, 8}) : S(K::MPaired), L({1000})},
          {3, 3, cartF, tm ? L({23, 24, 25, 27, 26, 28, 29}) : S(K::MPaired), contF_132},
          {4, 4, S(K::ZFirst), tm ? L({49, 48, 50, 51, 47, 46, 52, 53, 45}) : S(K::MPaired), contG_asc},
          {5, 5, S(K::ZFirst), tm ? L({126, 125, 127, 128, 124, 123, 129, 122, 130, 121, 131}) : S(K::MPaired),
           S(K::CodeOrder)},
          {6, 8, S(K::ZFirst), S(K::MPaired), S(K::CodeOrder)},
      };
      // the cartesian p list of code 20 starts with pz
      if (which == kOrderUnnamed) t.firstCart.insert(t.firstCart.begin(), 4);
      return t;
    };
    o[kOrderGaussian] = gaussianLike("Gaussian", kOrderGaussian);
    o[kOrderTurbomole] = gaussianLike("TURBOMOLE", kOrderTurbomole);
    o[kOrderUnnamed] = gaussianLike("unknown", kOrderUnnamed);

    // 3 Q-Chem
    o[kOrderQChem] = TOrder{
        "Q-Chem", true, false, false,
        {
            {1, 1, L({2, 3, 4}), L({2, 3, 4}), kNone},
            {2, 2, L({10, 9, 11, 6, 7, 12}), S(K::MAsc), L({1000})},
            {3, 3, L({13, 16, 18, 14, 17, 22, 19, 20, 21, 15}), S(K::MAsc), contF_132},
            {4, 4, L({30, 33, 39, 35, 31, 34, 42, 43, 36, 40, 44, 41, 37, 38, 32}), S(K::MAsc), contG_asc},
            {5, 8, kNone, S(K::MPaired), S(K::CodeOrder)},
        },
        {10, 13, 30},
        // the pure lists of L 5..8 are m-paired: their m = 0 codes start shells
        {0, 1, 2, 9, 29, 53, 126, 184, 243, 353},
    };

    // 4 CFOUR Molden and 26 its second order
    auto cfour = [&](const char* name, bool second) {
      // second switches the cartesian d and f lists from the explicit ones to x-first. Everything
      // else is shared by both orders.
      return TOrder{
          name, true, true, false,
          {
              {1, 1, L({2, 3, 4}), L({2, 3, 4}), kNone},
              {2, 2, second ? S(K::XFirst) : cartD, S(K::MPaired), L({1000})},
              {3, 3, second ? S(K::XFirst) : cartF, S(K::MPaired), contF_213},
              {4, 4, S(K::XFirst), S(K::MPaired), contG_mp},
              {5, 8, S(K::XFirst), S(K::MPaired), S(K::CodeOrder)},
          },
          {10, 13, 30, 120, 177, 235, 344},
          {0, 1, 2, 5, 23, 49, 126, 184, 243, 353},
      };
    };
    o[kOrderCFourMolden] = cfour("CFOUR-MOLDEN", false);
    o[kOrderCFourMolden2] = cfour("CFOUR-MOLDEN_2", true);

    // 5 Columbus: a name, no lists
    o[kOrderColumbus] = TOrder{"Columbus", false, false, false, {}, {}, {}};

    // 7 Spartan: some functions carry Spartan's own labels
    o[kOrderSpartan] = TOrder{
        "Spartan", true, false, false,
        {
            {0, 0, LL({1}, {"S"}), L({1}), kNone},
            {1, 1, L({2, 3, 4}), L({2, 3, 4}), kNone},
            {2, 2, cartD, L({5, 8, 9, 6, 7}), LL({1000}, {"DS        "})},
            {3, 3, cartF, S(K::MPaired), LL({1001, 1003, 1002}, {"FPX", "FPY", "FPZ"})},
            {4, 4, S(K::ZFirst), S(K::MPaired), spartanG},
        },
        {10, 13, 32},
        {0, 1, 2, 5, 23, 49},
    };

    // 8 Molden from Molpro, ORCA or Turbomole
    o[kOrderMolden] = TOrder{
        "MOLDEN (MOLPRO/ORCA/TURBOMOLE)", true, false, false,
        {
            {1, 1, L({2, 3, 4}), L({2, 3, 4}), kNone},
            {2, 2, cartD, S(K::MPaired), L({1000})},
            {3, 3, cartF, S(K::MPaired), contF_213},
            {4, 4, L(Range(30, 44)), S(K::MPaired), contG_mp},
            {5, 5, S(K::ZFirst), S(K::MPaired), S(K::CodeOrder)},
            {6, 6, kNone, S(K::MPaired), kNone},
        },
        {10, 13, 30, 100},
        {0, 1, 2, 5, 23, 49, 126, 184},
    };

    // 9 NWChem
    o[kOrderNWChem] = TOrder{
        "NWChem", true, true, false,
        {
            {1, 1, L({2, 3, 4}), L({2, 3, 4}), kNone},
            {2, 2, S(K::XFirst), S(K::MAsc), L({1000})},
            {3, 3, S(K::XFirst), S(K::MAsc), contF_132},
            {4, 4, S(K::XFirst), S(K::MAsc), contG_asc},
            {5, 5, S(K::XFirst), S(K::MAsc), L(Concat({Range(1010, 1012), Range(1019, 1013)}))},
            {6, 6, S(K::XFirst), S(K::MAsc), L(Concat({{1020}, Range(1025, 1021), Range(1034, 1026)}))},
            {7, 7, S(K::XFirst), S(K::MAsc), L(Concat({Range(1035, 1037), Range(1044, 1038), Range(1055, 1045)}))},
            {8, 8, S(K::XFirst), S(K::MAsc),
             L(Concat({{1056}, Range(1061, 1057), Range(1070, 1062), Range(1083, 1071)}))},
        },
        {10, 13, 30, 120, 177, 235, 344},
        {0, 1, 2, 9, 29, 53, 131, 190, 250, 361},
    };

    // 10 DIRAC
    o[kOrderDirac] = TOrder{
        "Dirac", true, true, false,
        {
            {1, 1, L({2, 3, 4}), L({4, 3, 2}), kNone},
            {2, 2, S(K::XFirst), S(K::MPaired), L({1000})},
            {3, 3, S(K::XFirst), S(K::MPaired), contF_213},
            {4, 4, S(K::XFirst), S(K::MPaired), contG_mp},
            {5, 5, S(K::XFirst), S(K::MPaired), S(K::CodeOrder)},
            {6, 8, S(K::XFirst), kNone, kNone},
        },
        {0, 1, 2, 10, 13, 30, 120, 177, 235, 344},
        // without a pure-kind set no pure shell would ever be cut; these are the first codes of
        // the pure p, d, f, g and h lists
        {4, 5, 23, 49, 126},
    };

    // 25 OpenMX: pure lists only
    o[kOrderOpenMX] = TOrder{
        "OPENMX", true, false, true,
        {
            {0, 0, kNone, L({1}), kNone},
            {1, 1, kNone, L({2, 3, 4}), kNone},
            {2, 2, kNone, L({5, 8, 9, 6, 7}), L({1000})},
            {3, 3, kNone, S(K::MPaired), contF_132},
            {4, 4, kNone, S(K::MPaired), spartanG},
        },
        {},
        {0, 1, 2, 5, 23, 49, 126, 184, 243, 353},
    };

    // 100 the program's own order
    o[kOrderDefault] = TOrder{
        "Cdefault", true, true, false,
        {{1, 8, S(K::ZFirst), S(K::MPaired), S(K::DefaultCont)}},
        {12, 15, 32, 100, 150, 200, 300},
        {0, 1, 4, 5, 23, 49, 126, 184, 243, 353},
    };
    return o;
  }();
  return orders;
}

// The named orders depend on L; explicit lists ignore it.
std::vector<TShellAO> Expand(const TSpec& spec, int L) {
  std::vector<int> codes;
  switch (spec.kind) {
    case K::None: break;
    case K::List: codes = spec.codes; break;
    case K::ZFirst: codes = GetZFirstCodes(L); break;
    case K::XFirst: codes = GetXFirstCodes(L); break;
    case K::MPaired: codes = GetMPairedCodes(L); break;
    case K::MAsc: codes = GetMAscendingCodes(L); break;
    case K::CodeOrder: codes = CodeOrderContaminants(L); break;
    case K::DefaultCont: codes = GetDefaultContaminantCodes(L); break;
  }
  std::vector<TShellAO> r;
  r.reserve(codes.size());
  // A code past the end of labels gets an empty label, which GetShellAOs replaces with the code's
  // symmetry name.
  for (size_t i = 0; i < codes.size(); ++i)
    r.push_back(TShellAO{codes[i], i < spec.labels.size() ? spec.labels[i] : std::string()});
  return r;
}

}  // namespace

std::string AOsOrderingToStr(int code) {
  const auto& o = Orders();
  auto it = o.find(code);
  return it == o.end() ? "unknown" : it->second.name;
}

std::optional<std::vector<TShellAO>> GetShellAOList(int L, bool IsPure, int QCSoftware, bool SPDel) {
  const auto& orders = Orders();
  auto it = orders.find(QCSoftware);
  // An unknown ordering code and an order without lists are both reported as nullopt, not as an
  // empty list.
  if (it == orders.end() || !it->second.hasLists) return std::nullopt;
  const TOrder& o = it->second;
  std::vector<TShellAO> r;
  // A negative L yields an empty list, not nullopt.
  if (L < 0) return r;
  if (L > kMaxAOL) {
    // Above kMaxAOL only cartesian shells of orders with cartZerosAboveMax get entries,
    // GetCartShellSize(L) of them, all with code 0. Every other case returns empty.
    if (!IsPure && o.cartZerosAboveMax) r.assign(GetCartShellSize(L), TShellAO{0, {}});
    return r;
  }
  const TRow* row = nullptr;
  for (const auto& rw : o.rows)
    if (L >= rw.lFrom && L <= rw.lTo) row = &rw;
  if (L == 0 && !row) {
    // With no row for L 0, the shell is the single code 1. The exception is a cartesian shell of
    // an order with noL0Cart, such as OpenMX, which stays empty.
    if (IsPure || !o.noL0Cart) r.push_back(TShellAO{1, {}});
    return r;
  }
  // An L inside the limit but covered by no row gives an empty list. For example, the Molden order
  // has rows up to L 6, so L 7 is empty.
  if (!row) return r;
  if (!IsPure) return Expand(row->cart, L);
  r = Expand(row->pure, L);
  // Without SPDel, the contaminants follow the pure functions. For example, a Gaussian pure d
  // shell gets five m-paired codes and then code 1000, six entries in all.
  if (!SPDel) {
    auto cont = Expand(row->cont, L);
    r.insert(r.end(), cont.begin(), cont.end());
  }
  return r;
}

std::optional<std::vector<int>> GetShellAOCodes(int L, bool IsPure, int QCSoftware, bool SPDel) {
  // Same lists as GetShellAOList with the labels dropped; nullopt passes through.
  auto list = GetShellAOList(L, IsPure, QCSoftware, SPDel);
  if (!list) return std::nullopt;
  std::vector<int> r;
  r.reserve(list->size());
  for (const auto& a : *list) r.push_back(a.code);
  return r;
}

std::unique_ptr<TAOs> GetShellAOs(int L, bool IsPure, int QCSoftware, bool SPDel) {
  auto list = GetShellAOList(L, IsPure, QCSoftware, SPDel);
  // nullptr stands for the same cases in which GetShellAOList gives nullopt.
  if (!list) return nullptr;
  auto aos = std::make_unique<TAOs>(true);
  for (const auto& a : *list) aos->Add(0, a.code, a.label.empty() ? SymmetryToStr(a.code) : a.label);
  return aos;
}

std::span<const int> GetShellFirstCodes(int QCSoftware, int kind) {
  const auto& orders = Orders();
  auto it = orders.find(QCSoftware);
  // The span points into the static table, so it stays valid for the life of the program.
  if (it == orders.end()) return {};
  if (kind == kShellKindCart) return std::span<const int>(it->second.firstCart);
  if (kind == kShellKindPure) return std::span<const int>(it->second.firstPure);
  // A kind other than cartesian or pure yields an empty span.
  return {};
}

bool IsShellFirstCode(int QCSoftware, int code, int& kind) {
  // The cartesian set is checked first, so a code found in both sets reports kShellKindCart. When
  // neither set holds the code, kind is left unchanged.
  if (IsIntInArray(GetShellFirstCodes(QCSoftware, kShellKindCart), code)) {
    kind = kShellKindCart;
    return true;
  }
  if (IsIntInArray(GetShellFirstCodes(QCSoftware, kShellKindPure), code)) {
    kind = kShellKindPure;
    return true;
  }
  return false;
}

}  // namespace zt
