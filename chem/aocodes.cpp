/*
 * Answers questions about integer AO codes: angular momentum, cartesian powers, pure m, display
 * name, C2v class, sort keys, norms and sign conventions. Codes 0..53 are read from kLowCodes
 * indexed by code. Codes of L 5..8 are computed from kBlocks by their offset inside a block. Codes
 * from 1000 are read from kContaminants indexed by code minus 1000. Lookups try low codes first,
 * then blocks, then contaminants where they handle them, and fall back to -1, 0, false or "none".
 * Only GetCartSymmetry keeps state: a reverse table built once, on its first call, by running
 * GetCartPowers over codes 0..1500.
 */
#include "chem/aocodes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace zt {

namespace {

// 99 lies outside every |m| <= 8, so IsPureAO and GetPureM can compare against it to reject
// cartesian rows; code 0 carries it too.
constexpr int kNoM = 99;  // "no magnitude quantum number" (cartesian functions of L >= 2)

// The codes 0..53: everything that is not defined by a rule.  Powers are those of the
// cartesian codes (-1 for pure ones); m is the magnitude quantum number of the pure codes, of
// p (pz 0, px +1, py -1) and of s; the sort keys are -1 where a code has none.  The inverse
// norms of the pure d, f and g codes are fixed constants; cartesian codes compute theirs.
struct TLowCode {
  const char* name;
  int L;
  int lx, ly, lz;
  int m;
  int cartKey, pureKey;
  // Read only by GetInverseAONorm, and only for codes 5, 8, 23..29 and 45..53; every other row
  // holds 0.
  long double pureInvNorm;  // used for pure codes only
};

// kLowCodes reads these during its own dynamic initialisation, so they must stay defined above it
// in this file, since statics in one file initialise in order of definition.
const long double kS2 = std::sqrt(2.0L);
const long double kS3 = std::sqrt(3.0L);
const long double kS6 = std::sqrt(6.0L);
const long double kS7 = std::sqrt(7.0L);
const long double kS10 = std::sqrt(10.0L);
const long double kS14 = std::sqrt(14.0L);
const long double kS15 = std::sqrt(15.0L);
const long double kS35 = std::sqrt(35.0L);

// The row index equals the code, so rows must stay in code order, 54 of them. Codes 6, 7 and 9
// hold both cartesian powers and a pure m: dxz is (1, 0, 1) with m = +1, so one code serves a
// cartesian and a pure d shell.
const TLowCode kLowCodes[54] = {
    /*  0 */ {"none", -1, -1, -1, -1, kNoM, 1000, 1000, 0},
    /*  1 */ {"s", 0, 0, 0, 0, 0, 1, 1, 0},
    /*  2 */ {"px", 1, 1, 0, 0, +1, 15, 10, 0},
    /*  3 */ {"py", 1, 0, 1, 0, -1, 23, 16, 0},
    /*  4 */ {"pz", 1, 0, 0, 1, 0, 2, 2, 0},
    /*  5 */ {"d3z2-r2", 2, -1, -1, -1, 0, -1, 3, 1 / (2 * kS3)},
    /*  6 */ {"dxz", 2, 1, 0, 1, +1, 16, 11, 0},
    /*  7 */ {"dyz", 2, 0, 1, 1, -1, 24, 17, 0},
    /*  8 */ {"dx2-y2", 2, -1, -1, -1, +2, -1, 4, 0.5L},
    /*  9 */ {"dxy", 2, 1, 1, 0, -2, 31, 22, 0},
    /* 10 */ {"dxx", 2, 2, 0, 0, kNoM, 3, -1, 0},
    /* 11 */ {"dyy", 2, 0, 2, 0, kNoM, 4, -1, 0},
    /* 12 */ {"dzz", 2, 0, 0, 2, kNoM, 5, -1, 0},
    /* 13 */ {"fxxx", 3, 3, 0, 0, kNoM, 17, -1, 0},
    /* 14 */ {"fyyy", 3, 0, 3, 0, kNoM, 26, -1, 0},
    /* 15 */ {"fzzz", 3, 0, 0, 3, kNoM, 8, -1, 0},
    /* 16 */ {"fxxy", 3, 2, 1, 0, kNoM, 25, -1, 0},
    /* 17 */ {"fxxz", 3, 2, 0, 1, kNoM, 6, -1, 0},
    /* 18 */ {"fyyx", 3, 1, 2, 0, kNoM, 18, -1, 0},
    /* 19 */ {"fyyz", 3, 0, 2, 1, kNoM, 7, -1, 0},
    /* 20 */ {"fzzx", 3, 1, 0, 2, kNoM, 19, -1, 0},
    /* 21 */ {"fzzy", 3, 0, 1, 2, kNoM, 27, -1, 0},
    /* 22 */ {"fxyz", 3, 1, 1, 1, kNoM, 32, -1, 0},
    /* 23 */ {"f_0", 3, -1, -1, -1, 0, -1, 5, 1 / (2 * kS15)},
    /* 24 */ {"f+1", 3, -1, -1, -1, +1, -1, 12, 1 / (2 * kS10)},
    /* 25 */ {"f-1", 3, -1, -1, -1, -1, -1, 18, 1 / (2 * kS10)},
    /* 26 */ {"f+2", 3, -1, -1, -1, +2, -1, 6, 0.5L},
    /* 27 */ {"f-2", 3, -1, -1, -1, -2, -1, 23, 1},
    /* 28 */ {"f+3", 3, -1, -1, -1, +3, -1, 13, 1 / (2 * kS6)},
    /* 29 */ {"f-3", 3, -1, -1, -1, -3, -1, 19, 1 / (2 * kS6)},
    /* 30 */ {"gxxxx", 4, 4, 0, 0, kNoM, 9, -1, 0},
    /* 31 */ {"gyyyy", 4, 0, 4, 0, kNoM, 12, -1, 0},
    /* 32 */ {"gzzzz", 4, 0, 0, 4, kNoM, 14, -1, 0},
    /* 33 */ {"gxxxy", 4, 3, 1, 0, kNoM, 33, -1, 0},
    /* 34 */ {"gxxxz", 4, 3, 0, 1, kNoM, 20, -1, 0},
    /* 35 */ {"gyyyx", 4, 1, 3, 0, kNoM, 34, -1, 0},
    /* 36 */ {"gyyyz", 4, 0, 3, 1, kNoM, 29, -1, 0},
    /* 37 */ {"gzzzx", 4, 1, 0, 3, kNoM, 22, -1, 0},
    /* 38 */ {"gzzzy", 4, 0, 1, 3, kNoM, 30, -1, 0},
    /* 39 */ {"gxxyy", 4, 2, 2, 0, kNoM, 10, -1, 0},
    /* 40 */ {"gxxzz", 4, 2, 0, 2, kNoM, 11, -1, 0},
    /* 41 */ {"gyyzz", 4, 0, 2, 2, kNoM, 13, -1, 0},
    /* 42 */ {"gxxyz", 4, 2, 1, 1, kNoM, 28, -1, 0},
    /* 43 */ {"gyyxz", 4, 1, 2, 1, kNoM, 21, -1, 0},
    /* 44 */ {"gzzxy", 4, 1, 1, 2, kNoM, 35, -1, 0},
    /* 45 */ {"g+4", 4, -1, -1, -1, +4, -1, 9, 1 / (8 * kS3)},
    /* 46 */ {"g+3", 4, -1, -1, -1, +3, -1, 15, 1 / (2 * kS2 * kS3)},
    /* 47 */ {"g+2", 4, -1, -1, -1, +2, -1, 8, 1 / (4 * kS7 * kS3)},
    /* 48 */ {"g+1", 4, -1, -1, -1, +1, -1, 14, 1 / (2 * kS14 * kS3)},
    /* 49 */ {"g_0", 4, -1, -1, -1, 0, -1, 7, 1 / (8 * kS35 * kS3)},
    /* 50 */ {"g-1", 4, -1, -1, -1, -1, -1, 20, 1 / (2 * kS14 * kS3)},
    /* 51 */ {"g-2", 4, -1, -1, -1, -2, -1, 24, 1 / (2 * kS7 * kS3)},
    /* 52 */ {"g-3", 4, -1, -1, -1, -3, -1, 21, 1 / (2 * kS2 * kS3)},
    /* 53 */ {"g-4", 4, -1, -1, -1, -4, -1, 25, 1 / (2 * kS3)},
};

// Codes whose sign differs in the Columbus orbital convention.
constexpr int kColumbusNegative[] = {28, 45, 46, 47, 49, 51};

// The contaminant codes from 1000 on, grouped by the L of the holding shell: the name and the
// lower-l component r^(L-l) S(l, m) each one stands for.  The p components run px, pz, py in
// every shell; the j shell spells its negative-m f components "f_m1(J)" .. "f_m3(J)".
struct TContaminant {
  const char* name;
  int L;  // holding shell
  int l, m;
};

// Index i is code 1000 + i. The shells hold 1, 3, 6, 10, 15, 21 and 28 entries, 84 in all. Each
// shell lists its components by rising l and, within one l, by m falling from +l to -l.
const TContaminant kContaminants[84] = {
    {"s(d)", 2, 0, 0},
    // f shell
    {"px(f)", 3, 1, +1}, {"pz(f)", 3, 1, 0}, {"py(f)", 3, 1, -1},
    // g shell
    {"s(g)", 4, 0, 0}, {"dx2-y2(g)", 4, 2, +2}, {"dxz(g)", 4, 2, +1}, {"d3z2-r2(g)", 4, 2, 0},
    {"dyz(g)", 4, 2, -1}, {"dxy(g)", 4, 2, -2},
    // h shell
    {"px(h)", 5, 1, +1}, {"pz(h)", 5, 1, 0}, {"py(h)", 5, 1, -1},
    {"f+3(h)", 5, 3, +3}, {"f+2(h)", 5, 3, +2}, {"f+1(h)", 5, 3, +1}, {"f_0(h)", 5, 3, 0},
    {"f-1(h)", 5, 3, -1}, {"f-2(h)", 5, 3, -2}, {"f-3(h)", 5, 3, -3},
    // i shell
    {"s(I)", 6, 0, 0},
    {"d+2(I)", 6, 2, +2}, {"d+1(I)", 6, 2, +1}, {"d+0(I)", 6, 2, 0}, {"d-1(I)", 6, 2, -1}, {"d-2(I)", 6, 2, -2},
    {"g+4(I)", 6, 4, +4}, {"g+3(I)", 6, 4, +3}, {"g+2(I)", 6, 4, +2}, {"g+1(I)", 6, 4, +1}, {"g_0(I)", 6, 4, 0},
    {"g-1(I)", 6, 4, -1}, {"g-2(I)", 6, 4, -2}, {"g-3(I)", 6, 4, -3}, {"g-4(I)", 6, 4, -4},
    // j shell
    {"px(J)", 7, 1, +1}, {"pz(J)", 7, 1, 0}, {"py(J)", 7, 1, -1},
    {"f+3(J)", 7, 3, +3}, {"f+2(J)", 7, 3, +2}, {"f+1(J)", 7, 3, +1}, {"f_0(J)", 7, 3, 0},
    {"f_m1(J)", 7, 3, -1}, {"f_m2(J)", 7, 3, -2}, {"f_m3(J)", 7, 3, -3},
    {"h+5(J)", 7, 5, +5}, {"h+4(J)", 7, 5, +4}, {"h+3(J)", 7, 5, +3}, {"h+2(J)", 7, 5, +2}, {"h+1(J)", 7, 5, +1},
    {"h_0(J)", 7, 5, 0}, {"h-1(J)", 7, 5, -1}, {"h-2(J)", 7, 5, -2}, {"h-3(J)", 7, 5, -3}, {"h-4(J)", 7, 5, -4},
    {"h-5(J)", 7, 5, -5},
    // k shell
    {"s(K)", 8, 0, 0},
    {"d+2(K)", 8, 2, +2}, {"d+1(K)", 8, 2, +1}, {"d+0(K)", 8, 2, 0}, {"d-1(K)", 8, 2, -1}, {"d-2(K)", 8, 2, -2},
    {"g+4(K)", 8, 4, +4}, {"g+3(K)", 8, 4, +3}, {"g+2(K)", 8, 4, +2}, {"g+1(K)", 8, 4, +1}, {"g_0(K)", 8, 4, 0},
    {"g-1(K)", 8, 4, -1}, {"g-2(K)", 8, 4, -2}, {"g-3(K)", 8, 4, -3}, {"g-4(K)", 8, 4, -4},
    {"i+6(K)", 8, 6, +6}, {"i+5(K)", 8, 6, +5}, {"i+4(K)", 8, 6, +4}, {"i+3(K)", 8, 6, +3}, {"i+2(K)", 8, 6, +2},
    {"i+1(K)", 8, 6, +1}, {"i+0(K)", 8, 6, 0}, {"i-1(K)", 8, 6, -1}, {"i-2(K)", 8, 6, -2}, {"i-3(K)", 8, 6, -3},
    {"i-4(K)", 8, 6, -4}, {"i-5(K)", 8, 6, -5}, {"i-6(K)", 8, 6, -6},
};

constexpr int kFirstContaminant = 1000;
// Must equal 1000 plus the length of kContaminants minus one, because every range check indexes
// that table directly.
constexpr int kLastContaminant = 1083;

// ---- the blocks of L 5..8, defined by rule ----
struct TBlock {
  int L;
  int base;
  char letter;
};
// Each block spans Nc cartesian codes plus 2L+1 pure codes: h 100..131, I 150..190, J 200..250, K
// 300..361; the integers between blocks are not codes.
constexpr TBlock kBlocks[4] = {{5, 100, 'h'}, {6, 150, 'I'}, {7, 200, 'J'}, {8, 300, 'K'}};

// Linear search over the four blocks; null for codes below 100, above 361 or in a gap, which every
// caller reads as "not a block code".
const TBlock* BlockOfCode(int code) {
  for (const auto& b : kBlocks) {
    const int nc = (b.L + 1) * (b.L + 2) / 2;
    if (code >= b.base && code < b.base + nc + 2 * b.L + 1) return &b;
  }
  return nullptr;
}
int BlockCartCount(const TBlock& b) { return (b.L + 1) * (b.L + 2) / 2; }

// Powers of the k-th cartesian function of a block (lx = 0..L outer, ly = 0..L-lx inner).
void BlockPowers(int L, int k, int& lx, int& ly, int& lz) {
  // Walks the rows of fixed lx, each holding L-lx+1 functions, and subtracts row lengths from k
  // until k falls inside a row. For L = 5 and k = 6, the lx = 0 row holds 6 entries, so k becomes
  // 0 at lx = 1, giving (1, 0, 4). k = 0 gives (0, 0, 5) and k = 20 gives (5, 0, 0).
  for (lx = 0; lx <= L; ++lx) {
    const int inRow = L - lx + 1;
    if (k < inRow) {
      ly = k;
      lz = L - lx - ly;
      return;
    }
    k -= inRow;
  }
  lx = ly = lz = -1;  // not reached for valid k
}

// Pure names of the blocks: h uses "h_0", I marks m >= 0 with a trailing blank and "I+0",
// J uses "J+0", K uses "K_0".
std::string BlockPureName(const TBlock& b, int m) {
  std::string s(1, b.letter);
  if (m == 0) {
    switch (b.L) {
      case 5: return s + "_0";
      case 6: return s + "+0 ";
      case 7: return s + "+0";
      // Block K falls here, giving "K_0".
      default: return s + "_0";
    }
  }
  s += m > 0 ? "+" : "-";
  s += std::to_string(m > 0 ? m : -m);
  if (b.L == 6 && m > 0) s += " ";
  return s;
}

bool IsLowCode(int code) { return code >= 0 && code <= 53; }

}  // namespace

// ---------------------------------------------------------------------------------------------

int GetLOfAO(int code) {
  if (IsLowCode(code)) return kLowCodes[code].L;
  if (const TBlock* b = BlockOfCode(code)) return b->L;
  // A contaminant reports the L of its holding shell, not the l of its component: 1004, "s(g)",
  // gives 4.
  if (code >= kFirstContaminant && code <= kLastContaminant) return kContaminants[code - kFirstContaminant].L;
  return -1;
}

void GetCartPowers(int& lx, int& ly, int& lz, int code) {
  // Preset so that every path that finds no cartesian function, block pure codes and contaminants
  // included, leaves (-1, -1, -1); IsCartesianAO and GetC2vSymmOfAO test lx >= 0 for that.
  lx = ly = lz = -1;
  if (IsLowCode(code)) {
    lx = kLowCodes[code].lx;
    ly = kLowCodes[code].ly;
    lz = kLowCodes[code].lz;
    return;
  }
  if (const TBlock* b = BlockOfCode(code)) {
    const int k = code - b->base;
    // Only the first Nc offsets are cartesian: 100 (k 0) gives (0, 0, 5), while 121 and up are
    // pure and keep -1.
    if (k < BlockCartCount(*b)) BlockPowers(b->L, k, lx, ly, lz);
  }
}

int GetCartSymmetry(int lx, int ly, int lz) {
  // The first code (searching upwards from 0) with these powers.  Codes 0..1500 are scanned
  // once; afterwards the answer is a table look-up.
  static const std::vector<std::array<int, 4>> table = [] {
    std::vector<std::array<int, 4>> t;
    // All non-cartesian codes share the powers (-1, -1, -1), first met at code 0, so that triple
    // maps to 0. Every cartesian code has distinct powers, so (0, 0, 5) is stored with 100 and (1,
    // 0, 1) with 6.
    for (int c = 0; c <= 1500; ++c) {
      int a, b, d;
      GetCartPowers(a, b, d, c);
      bool seen = false;
      for (const auto& e : t)
        if (e[0] == a && e[1] == b && e[2] == d) seen = true;
      if (!seen) t.push_back({a, b, d, c});
    }
    return t;
  }();
  for (const auto& e : table)
    if (e[0] == lx && e[1] == ly && e[2] == lz) return e[3];
  return 0;
}

int GetZeroMSymmetry(int L) {
  // The block entries are base + Nc + L, the m = 0 position: 100 + 21 + 5 = 126 for h, then 184,
  // 243 and 353.
  static constexpr int codes[9] = {1, 4, 5, 23, 49, 126, 184, 243, 353};
  return L >= 0 && L <= 8 ? codes[L] : 0;
}

std::string SymmetryToStr(int code) {
  if (IsLowCode(code)) return kLowCodes[code].name;
  if (const TBlock* b = BlockOfCode(code)) {
    const int nc = BlockCartCount(*b);
    const int k = code - b->base;
    if (k < nc) {
      int lx, ly, lz;
      BlockPowers(b->L, k, lx, ly, lz);
      // The block letter, then x, y and z repeated by power: 100 gives "hzzzzz" and 120 gives
      // "hxxxxx".
      return std::string(1, b->letter) + std::string(lx, 'x') + std::string(ly, 'y') + std::string(lz, 'z');
    }
    // Offsets past Nc count down from m = +L: 121 (k 21, Nc 21) gives m = 5, and 126 gives m = 0,
    // "h_0".
    return BlockPureName(*b, b->L - (k - nc));
  }
  if (code >= kFirstContaminant && code <= kLastContaminant) return kContaminants[code - kFirstContaminant].name;
  return "none";
}

bool IsContaminantAO(int code) { return code > 999; }

bool IsCartesianAO(int code) {
  int lx, ly, lz;
  GetCartPowers(lx, ly, lz, code);
  return lx >= 0;
}

bool IsPureAO(int code) {
  // Low rows qualify only with L >= 2 and a real m, which is 5..9, 23..29 and 45..53; s and p rows
  // carry an m but fail the L test.
  if (IsLowCode(code)) return kLowCodes[code].L >= 2 && kLowCodes[code].m != kNoM;
  if (const TBlock* b = BlockOfCode(code)) return code - b->base >= BlockCartCount(*b);
  return false;
}

bool GetPureM(int code, int& m) {
  if (IsLowCode(code)) {
    if (code == 0 || kLowCodes[code].m == kNoM) return false;
    m = kLowCodes[code].m;
    return true;
  }
  if (const TBlock* b = BlockOfCode(code)) {
    // Subtracting Nc leaves the pure offset, which is negative for a cartesian block code. m
    // counts down from +L, so 131 gives k 10 and m = 5 - 10 = -5. m is left untouched whenever
    // false is returned.
    const int k = code - b->base - BlockCartCount(*b);
    if (k < 0) return false;
    m = b->L - k;
    return true;
  }
  return false;
}

int GetPureSymmetry(int L, int m) {
  if (L < 0 || L > kMaxAOL || m < -L || m > L) return 0;
  if (L <= 4) {
    // Returns the first row in code order with this L and m. For L 2 that is 5, 6, 7, 8 or 9 for m
    // = 0, +1, -1, +2, -2. Cartesian f and g rows never match because their m is kNoM.
    for (int c = 1; c <= 53; ++c) {
      const TLowCode& r = kLowCodes[c];
      if (r.L != L || r.m != m) continue;
      // among the shared d codes and the p codes the pure reading is the one wanted
      return c;
    }
    return 0;
  }
  for (const auto& b : kBlocks)
    if (b.L == L) return b.base + BlockCartCount(b) + (L - m);
  return 0;
}

bool GetContaminantComponent(int code, int& l, int& m) {
  if (code < kFirstContaminant || code > kLastContaminant) return false;
  l = kContaminants[code - kFirstContaminant].l;
  m = kContaminants[code - kFirstContaminant].m;
  return true;
}

int GetContaminantSymmetry(int L, int l, int m) {
  // Linear search of the whole table: (4, 2, 0) matches index 7, giving 1007, "d3z2-r2(g)". A
  // triple that no shell holds gives 0.
  for (int i = 0; i <= kLastContaminant - kFirstContaminant; ++i) {
    const TContaminant& c = kContaminants[i];
    if (c.L == L && c.l == l && c.m == m) return kFirstContaminant + i;
  }
  return 0;
}

int GetC2vSymmOfAO(int code) {
  // 1..53 and 100..131 are exactly the codes of L 0..5; blocks I, J and K and all contaminants
  // give -1.
  const bool inRange = (code >= 1 && code <= 53) || (code >= 100 && code <= 131);
  if (!inRange) return -1;
  int lx, ly, lz;
  GetCartPowers(lx, ly, lz, code);
  if (lx >= 0) {
    // Cartesian codes are classed by the parity of the x and y powers alone: dxy (1, 1, 0) gives
    // 4, dxz (1, 0, 1) gives 2, s gives 1.
    const bool xOdd = lx % 2 == 1, yOdd = ly % 2 == 1;
    if (!xOdd && !yOdd) return 1;
    if (xOdd && !yOdd) return 2;
    if (!xOdd && yOdd) return 3;
    return 4;
  }
  int m = 0;
  if (!GetPureM(code, m)) return -1;
  // Pure codes use the sign of m and the parity of |m|: f-2 gives 4, g+3 gives 2, d3z2-r2 gives 1.
  // Codes 6, 7 and 9 never reach here because their powers are set.
  const bool odd = (m > 0 ? m : -m) % 2 == 1;
  if (m >= 0) return odd ? 2 : 1;
  return odd ? 3 : 4;
}

std::string C2vSymmToStr(int index) {
  switch (index) {
    case 1: return "A1";
    case 2: return "B1";
    case 3: return "B2";
    case 4: return "A2";
    default: return "??";
  }
}

int GetPureNumberWithC2VSymm(int L, int index) {
  // Row L counts the pure functions of A1, B1, B2 and A2 and sums to 2L+1. For L 3, m 0 and +2
  // give A1 2, -2 gives A2 1, and +1, +3 and -1, -3 give B1 2 and B2 2, matching GetC2vSymmOfAO.
  static constexpr int counts[5][4] = {{1, 0, 0, 0}, {1, 1, 1, 0}, {2, 1, 1, 1}, {2, 2, 2, 1}, {3, 2, 2, 2}};
  if (L < 0 || L > 4 || index < 1 || index > 4) return 0;
  return counts[L][index - 1];
}

// Only codes 0..53 have keys; block codes and contaminants give -1, as do pure-only rows for the
// cartesian key and cartesian-only rows for the pure key.
int GetCartC2vSortKey(int code) { return IsLowCode(code) ? kLowCodes[code].cartKey : -1; }
int GetPureC2vSortKey(int code) { return IsLowCode(code) ? kLowCodes[code].pureKey : -1; }

double GetRelativeAONorm(int code) {
  if (code == 0) return 0;
  // Codes 5 and 8 are fixed before the powers lookup because their rows hold no powers and would
  // otherwise give 1.
  if (code == 5) return static_cast<double>(0.5L);
  if (code == 8) return static_cast<double>(kS3 / 2);
  // Cartesian codes get sqrt((2L-1)!! / prod (2li-1)!!), since OddDoubleFactorialL(2n) is
  // (2n-1)!!. dxy is sqrt(3 / 1), dxx is sqrt(3 / 3) = 1 and fxyz is sqrt(15). Other pure codes
  // and contaminants give 1.
  int lx, ly, lz;
  GetCartPowers(lx, ly, lz, code);
  if (lx < 0) return 1;
  const int L = lx + ly + lz;
  const long double parts = OddDoubleFactorialL(2 * lx) * OddDoubleFactorialL(2 * ly) * OddDoubleFactorialL(2 * lz);
  return static_cast<double>(std::sqrt(OddDoubleFactorialL(2 * L) / parts));
}

double GetInverseAONorm(int code) {
  if (code == 0) return 0;
  int lx, ly, lz;
  GetCartPowers(lx, ly, lz, code);
  // The cartesian branch runs first, so 6, 7 and 9 take the cartesian value, 1 since all powers
  // are <= 1, instead of a table constant; dxx gives 1/sqrt(3).
  if (lx >= 0)
    return static_cast<double>(
        1 / std::sqrt(OddDoubleFactorialL(2 * lx) * OddDoubleFactorialL(2 * ly) * OddDoubleFactorialL(2 * lz)));
  // These ranges are the pure rows with a nonzero pureInvNorm; codes of blocks h..K and
  // contaminants fall through to 1.
  if (code == 5 || code == 8 || (code >= 23 && code <= 29) || (code >= 45 && code <= 53))
    return static_cast<double>(kLowCodes[code].pureInvNorm);
  return 1;
}

double GetColumbusAOSign(int code) {
  // Code 0 is checked first so it gets 0 instead of +1.
  if (code == 0) return 0;
  for (int c : kColumbusNegative)
    if (c == code) return -1;
  return 1;
}

int64_t OddDoubleFactorial(int N) {
  int64_t r = 1;
  // Starts at 3, so any N below 3 returns 1; N = 6 multiplies 3 and 5 to give 15.
  for (int k = 3; k <= N; k += 2) {
    // Tested before multiplying, so the product itself never overflows; the first factor that
    // would overflow returns INT64_MAX at once.
    if (r > INT64_MAX / k) return INT64_MAX;
    r *= k;
  }
  return r;
}

long double OddDoubleFactorialL(int N) {
  long double r = 1;
  for (int k = 3; k <= N; k += 2) r *= k;
  return r;
}

int GetPureShellSize(int L) { return 2 * L + 1; }
// Neither size checks its range; L = 0 gives 1 in both.
int GetCartShellSize(int L) { return (L + 1) * (L + 2) / 2; }

namespace {
constexpr const char* kShellLetters[13] = {"S", "P", "D", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O"};
}

std::string LToStr(int L) { return L >= 0 && L <= 12 ? kShellLetters[L] : "?"; }

// Exact, case-sensitive comparison: "s" or any unknown string gives 0, the same as "S".
int StrToL(std::string_view s) {
  for (int L = 0; L <= 12; ++L)
    if (s == kShellLetters[L]) return L;
  return 0;
}

int ShellTypeToL(int t) {
  // Every non-negative t passes through, even beyond kMaxAOL.
  if (t >= 0) return t;
  if (t == -4) return 1;
  if (t == -3) return 0;
  return -1;
}

// Linear scan; an empty span gives false.
bool IsIntInArray(std::span<const int> values, int v) {
  return std::find(values.begin(), values.end(), v) != values.end();
}

}  // namespace zt
