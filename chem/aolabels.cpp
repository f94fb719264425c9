/*
 * Turns the AO labels of several output formats into the AO codes of chem/aocodes. Each format has
 * its own hash table from label to code, built on first use inside a function-local static and
 * shared by all later calls. Each public function first normalises the label in its own way: Trim,
 * then RemoveLeadingNumber, LowerCase or dropping a trailing apostrophe depending on the format.
 * It then looks the result up exactly, and an unknown label gives 0. LabelToSymmetry tries
 * GaussianTable first and GamessTable second.
 */
#include "chem/aolabels.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chem/aocodes.h"
#include "core/textutil.h"

namespace zt {

namespace {

using TLabelTable = std::unordered_map<std::string, int>;
using TLabelRows = std::vector<std::pair<const char*, int>>;

// emplace keeps the first row for a repeated label. Different labels may share a code: "XY" and
// "D-2" both give 9.
TLabelTable MakeTable(const TLabelRows& rows) {
  TLabelTable t;
  for (const auto& [label, code] : rows) t.emplace(label, code);
  return t;
}

const TLabelTable& GaussianTable() {
  static const TLabelTable table = [] {
    TLabelTable t = MakeTable({
        {"S", 1}, {"PX", 2}, {"PY", 3}, {"PZ", 4},
        {"D 0", 5}, {"D+1", 6}, {"D-1", 7}, {"D+2", 8}, {"D-2", 9},
        {"XX", 10}, {"YY", 11}, {"ZZ", 12}, {"XY", 9}, {"XZ", 6}, {"YZ", 7},
        {"XXX", 13}, {"YYY", 14}, {"ZZZ", 15}, {"XXY", 16}, {"XXZ", 17},
        {"XYY", 18}, {"YYZ", 19}, {"XZZ", 20}, {"YZZ", 21}, {"XYZ", 22},
        {"F 0", 23}, {"F+1", 24}, {"F-1", 25}, {"F+2", 26}, {"F-2", 27}, {"F+3", 28}, {"F-3", 29},
        {"G 0", 49}, {"G+1", 48}, {"G-1", 50}, {"G+2", 47}, {"G-2", 51},
        {"G+3", 46}, {"G-3", 52}, {"G+4", 45}, {"G-4", 53},
        {"XXXX", 30}, {"YYYY", 31}, {"ZZZZ", 32}, {"XXXY", 33}, {"XXXZ", 34},
        {"XYYY", 35}, {"YYYZ", 36}, {"XZZZ", 37}, {"YZZZ", 38}, {"XXYY", 39},
        {"XXZZ", 40}, {"YYZZ", 41}, {"XXYZ", 42}, {"XYYZ", 43}, {"XYZZ", 44},
    });
    // Cartesian functions of L 5..8: X repeated lx times, then Y ly times, then Z lz times.
    for (int L = 5; L <= kMaxAOL; ++L)
      for (int lx = 0; lx <= L; ++lx)
        for (int ly = 0; ly <= L - lx; ++ly) {
          const int lz = L - lx - ly;
          // These keys have five or more letters, so they never collide with the literal rows.
          // GetCartSymmetry supplies the block code: "ZZZZZ" gives 100 and "XXXXX" gives 120.
          t.emplace(std::string(lx, 'X') + std::string(ly, 'Y') + std::string(lz, 'Z'), GetCartSymmetry(lx, ly, lz));
        }
    return t;
  }();
  return table;
}

const TLabelTable& QchemTable() {
  // Keys are lower case because QchemLabelToSymmetry lower-cases its input, so "D 3" reaches "d 3"
  // and gives 5.
  static const TLabelTable table = MakeTable({
      {"s", 1}, {"px", 2}, {"py", 3}, {"pz", 4},
      // pure d "d 1".."d 5" are m = -2..+2
      {"d 1", 9}, {"d 2", 7}, {"d 3", 5}, {"d 4", 6}, {"d 5", 8},
      {"dxx", 10}, {"dyy", 11}, {"dzz", 12}, {"dxy", 9}, {"dxz", 6}, {"dyz", 7},
      {"fxxx", 13}, {"fyyy", 14}, {"fzzz", 15}, {"fxxy", 16}, {"fxxz", 17},
      {"fxyy", 18}, {"fyyz", 19}, {"fxzz", 20}, {"fyzz", 21}, {"fxyz", 22},
      // pure f "f 1".."f 7" are m = -3..+3
      {"f 1", 29}, {"f 2", 27}, {"f 3", 25}, {"f 4", 23}, {"f 5", 24}, {"f 6", 26}, {"f 7", 28},
      // pure g "g 1".."g 9" are m = -4..+4
      {"g 1", 53}, {"g 2", 52}, {"g 3", 51}, {"g 4", 50}, {"g 5", 49},
      {"g 6", 48}, {"g 7", 47}, {"g 8", 46}, {"g 9", 45},
      {"gxxxx", 30}, {"gyyyy", 31}, {"gzzzz", 32}, {"gxxxy", 33}, {"gxxxz", 34},
      {"gxyyy", 35}, {"gyyyz", 36}, {"gxzzz", 37}, {"gyzzz", 38}, {"gxxyy", 39},
      {"gxxzz", 40}, {"gyyzz", 41}, {"gxxyz", 42}, {"gxyyz", 43}, {"gxyzz", 44},
  });
  return table;
}

const TLabelTable& GamessTable() {
  // Holds only s, p and cartesian d, f, g with no pure labels. p is a bare axis letter, and mixed
  // powers put the repeated letter first ("YYX", "ZZXY").
  static const TLabelTable table = MakeTable({
      {"S", 1}, {"X", 2}, {"Y", 3}, {"Z", 4},
      {"XX", 10}, {"YY", 11}, {"ZZ", 12}, {"XY", 9}, {"XZ", 6}, {"YZ", 7},
      {"XXX", 13}, {"YYY", 14}, {"ZZZ", 15}, {"XXY", 16}, {"XXZ", 17},
      {"YYX", 18}, {"YYZ", 19}, {"ZZX", 20}, {"ZZY", 21}, {"XYZ", 22},
      {"XXXX", 30}, {"YYYY", 31}, {"ZZZZ", 32}, {"XXXY", 33}, {"XXXZ", 34},
      {"YYYX", 35}, {"YYYZ", 36}, {"ZZZX", 37}, {"ZZZY", 38}, {"XXYY", 39},
      {"XXZZ", 40}, {"YYZZ", 41}, {"XXYZ", 42}, {"YYXZ", 43}, {"ZZXY", 44},
  });
  return table;
}

const TLabelTable& SpartanTable() {
  // "S" and "S1" both give s; the only pure d labels are "DZ**2" (5) and "DXX-YY" (8).
  static const TLabelTable table = MakeTable({
      {"S", 1}, {"S1", 1}, {"PX", 2}, {"PY", 3}, {"PZ", 4},
      {"DZ**2", 5}, {"DXX-YY", 8},
      {"DXX", 10}, {"DYY", 11}, {"DZZ", 12}, {"DXY", 9}, {"DXZ", 6}, {"DYZ", 7},
      {"FXXX", 13}, {"FYYY", 14}, {"FZZZ", 15}, {"FXXY", 16}, {"FXXZ", 17},
      {"FXYY", 18}, {"FYYZ", 19}, {"FXZZ", 20}, {"FYZZ", 21}, {"FXYZ", 22},
      {"F0", 23}, {"F+1", 24}, {"F-1", 25}, {"F+2", 26}, {"F-2", 27}, {"F+3", 28}, {"F-3", 29},
      {"G0", 49}, {"G+1", 48}, {"G-1", 50}, {"G+2", 47}, {"G-2", 51},
      {"G+3", 46}, {"G-3", 52}, {"G+4", 45}, {"G-4", 53},
      {"GXXXX", 30}, {"GYYYY", 31}, {"GZZZZ", 32}, {"GXXXY", 33}, {"GXXXZ", 34},
      {"GXYYY", 35}, {"GYYYZ", 36}, {"GXZZZ", 37}, {"GYZZZ", 38}, {"GXXYY", 39},
      {"GXXZZ", 40}, {"GYYZZ", 41}, {"GXXYZ", 42}, {"GXYYZ", 43}, {"GXYZZ", 44},
  });
  return table;
}

int Find(const TLabelTable& table, const std::string& key) {
  auto it = table.find(key);
  // Missing keys give 0, the code of an unrecognised label, and no table row maps to 0.
  return it == table.end() ? 0 : it->second;
}

}  // namespace

int GaussianLabelToSymmetry(std::string_view label) {
  // Case is kept, so lower-case labels find nothing here.
  return Find(GaussianTable(), RemoveLeadingNumber(Trim(label)));
}

int QchemLabelToSymmetry(std::string_view label) { return Find(QchemTable(), LowerCase(Trim(label))); }

// No leading-number removal and no case folding: the label must match after Trim alone.
int GamessLabelToSymmetry(std::string_view label) { return Find(GamessTable(), Trim(label)); }

int SpartanLabelToSymmetry(std::string_view label) {
  std::string s = RemoveLeadingNumber(Trim(label));
  // One trailing apostrophe is dropped before the lookup, so "PX'" and "PX" give the same code.
  if (!s.empty() && s.back() == '\'') s.pop_back();
  return s.empty() ? 0 : Find(SpartanTable(), s);
}

int LabelToSymmetry(std::string_view label) {
  // Labels in both tables, such as "S", "XX" or "XXYZ", give the same code from either.
  // Gamess-only spellings such as "X" or "YYX" come from the second lookup. Unlike
  // GamessLabelToSymmetry, the leading number is removed here for both tables.
  const std::string s = RemoveLeadingNumber(Trim(label));
  const int code = Find(GaussianTable(), s);
  return code != 0 ? code : Find(GamessTable(), s);
}

}  // namespace zt
