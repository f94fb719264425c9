// AO type codes: the code tables are checked against an independent copy of the printed
// tables (tests/data/chem/ao_codes_table.txt), and the rule-defined blocks against the rules.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chem/aocodes.h"
#include "core/linereader.h"

using namespace zt;

namespace {

std::string DataPath(const std::string& name) { return std::string(ZT_TEST_DATA_DIR) + "/chem/" + name; }

// Strips spaces, tabs and carriage returns at both ends. An empty or all-blank string gives an
// empty string, because find_first_not_of then returns npos. For example, " \t12 \r" becomes "12".
std::string TrimWS(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Splits a table row such as "| 4 | pz |" into the trimmed cells {"4", "pz"}. A cell is closed
// only by a '|', so text after the last bar is dropped. Index 1 is the start because callers pass
// only rows that begin with "| ".
std::vector<std::string> SplitCells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cur;
  for (size_t i = 1; i < row.size(); ++i) {  // skip the leading '|'
    if (row[i] == '|') {
      cells.push_back(TrimWS(cur));
      cur.clear();
    } else {
      cur += row[i];
    }
  }
  return cells;
}

// Removes one pair of surrounding quotes, and only when both are present. Trimming happens before
// this call, so a space inside the quotes survives, as in "I+6 ".
std::string Unquote(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// A tiny evaluator for the printed factors: numbers, sqrt(...), (...), unary signs,
// products written by juxtaposition ("2 sqrt(3)") and / and *.
class TFactorParser {
 public:
  explicit TFactorParser(std::string s) : s_(std::move(s)) {}
  // Evaluates the whole string and rejects any leftover text, so a factor the grammar cannot read
  // fails the test instead of being cut short.
  double Parse() {
    double v = Expr();
    Skip();
    if (p_ != s_.size()) throw std::runtime_error("trailing text in '" + s_ + "'");
    return v;
  }

 private:
  std::string s_;
  // Cursor into s_, shared by every recursive method and advanced as each one consumes text.
  size_t p_ = 0;
  void Skip() {
    while (p_ < s_.size() && s_[p_] == ' ') ++p_;
  }
  // Lowest precedence: '/' and '*' chain left to right over terms. Juxtaposition binds tighter, so
  // "1/2 sqrt(3)" traces to 1 / (2·√3).
  double Expr() {
    double v = Term();
    for (;;) {
      Skip();
      if (p_ < s_.size() && (s_[p_] == '/' || s_[p_] == '*')) {
        const char op = s_[p_++];
        const double r = Term();
        v = op == '/' ? v / r : v * r;
      } else {
        return v;
      }
    }
  }
  // A following digit, '(' or 's' starts another factor multiplied in, as in "2 sqrt(3)". A sign
  // does not continue a term, so "2 -3" ends the expression early and Parse reports trailing text.
  double Term() {
    double v = Unary();
    for (;;) {
      Skip();
      if (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == '(' || s_[p_] == 's'))
        v *= Unary();
      else
        return v;
    }
  }
  // Signs recurse, so "--2" gives 2. A number is a run of digits and dots only, so an exponent
  // form is not read. An 's' that does not begin "sqrt(" falls through to the number branch and
  // throws.
  double Unary() {
    Skip();
    if (p_ < s_.size() && s_[p_] == '+') return ++p_, Unary();
    if (p_ < s_.size() && s_[p_] == '-') return ++p_, -Unary();
    if (s_.compare(p_, 5, "sqrt(") == 0) {
      p_ += 5;
      const double v = Expr();
      Expect(')');
      return std::sqrt(v);
    }
    if (p_ < s_.size() && s_[p_] == '(') {
      ++p_;
      const double v = Expr();
      Expect(')');
      return v;
    }
    size_t q = p_;
    while (q < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[q])) || s_[q] == '.')) ++q;
    if (q == p_) throw std::runtime_error("bad factor '" + s_ + "'");
    const double v = std::stod(s_.substr(p_, q - p_));
    p_ = q;
    return v;
  }
  // Called only for closing parentheses, which is why the message always names ')'.
  void Expect(char c) {
    Skip();
    if (p_ >= s_.size() || s_[p_] != c) throw std::runtime_error("expected ')' in '" + s_ + "'");
    ++p_;
  }
};

double Factor(const std::string& s) { return TFactorParser(s).Parse(); }

// Maps class names to 1..4 in the order A1, B1, B2, A2, the numbering that GetC2vSymmOfAO is
// checked against. The "-" cell and any other text give -1.
int C2vIndex(const std::string& s) {
  if (s == "A1") return 1;
  if (s == "B1") return 2;
  if (s == "B2") return 3;
  if (s == "A2") return 4;
  return -1;  // "-"
}

// "-" marks a code without a sort key. Other text that is not a number makes stoi throw, failing
// the test.
int KeyOrMinus(const std::string& s) { return s == "-" ? -1 : std::stoi(s); }

// For 5 this gives 5·3 = 15. A zero power enters the norm formulas as n = -1 and yields 1, which
// keeps those products well defined.
long long Dfact(int n) {  // (n)!! of odd n, 1 for n <= 0
  long long r = 1;
  for (int k = n; k > 1; k -= 2) r *= k;
  return r;
}

}  // namespace

// Only rows that start with "| ", have ten cells and begin with a digit are read. The final count
// requires 54 distinct codes, so a skipped or duplicated row fails.
TEST(AOCodes, TableOfCodes0To53MatchesPrintedTable) {
  const auto lines = ReadTextFileLines(DataPath("ao_codes_table.txt"));
  ASSERT_FALSE(lines.empty()) << "fixture missing";
  std::map<int, bool> seen;
  for (const auto& line : lines) {
    if (line.rfind("| ", 0) != 0) continue;
    const auto c = SplitCells(line);
    if (c.size() != 10) continue;  // the contaminant rows have three cells
    if (!std::isdigit(static_cast<unsigned char>(c[0][0]))) continue;  // header
    const int code = std::stoi(c[0]);
    SCOPED_TRACE("code " + std::to_string(code));
    seen[code] = true;
    EXPECT_EQ(SymmetryToStr(code), Unquote(c[1]));
    EXPECT_EQ(GetLOfAO(code), std::stoi(c[2]));
    int lx, ly, lz;
    // Codes without cartesian powers must report -1 for all three, matching the "-" cell.
    GetCartPowers(lx, ly, lz, code);
    if (c[3] == "-") {
      EXPECT_EQ(lx, -1);
      EXPECT_EQ(ly, -1);
      EXPECT_EQ(lz, -1);
      EXPECT_FALSE(IsCartesianAO(code));
    } else {
      int a, b, d;
      // The spaces in the format match any whitespace, so powers printed as "1, 0, 0" are read.
      // Anything that yields fewer than three numbers aborts this code's checks.
      ASSERT_EQ(std::sscanf(c[3].c_str(), "%d, %d, %d", &a, &b, &d), 3);
      EXPECT_EQ(lx, a);
      EXPECT_EQ(ly, b);
      EXPECT_EQ(lz, d);
    }
    EXPECT_EQ(GetC2vSymmOfAO(code), C2vIndex(c[4]));
    EXPECT_EQ(GetCartC2vSortKey(code), KeyOrMinus(c[5]));
    EXPECT_EQ(GetPureC2vSortKey(code), KeyOrMinus(c[6]));
    // The printed factors are expressions evaluated by TFactorParser and compared to 1e-15.
    EXPECT_NEAR(GetRelativeAONorm(code), Factor(c[7]), 1e-15);
    EXPECT_NEAR(GetInverseAONorm(code), Factor(c[8]), 1e-15);
    // Compared exactly, so the printed sign must evaluate to the very double returned.
    EXPECT_EQ(GetColumbusAOSign(code), Factor(c[9]));
  }
  EXPECT_EQ(seen.size(), 54u);
}

TEST(AOCodes, ContaminantNamesAndHoldingShellMatchPrintedTable) {
  const auto lines = ReadTextFileLines(DataPath("ao_codes_table.txt"));
  int count = 0;
  for (const auto& line : lines) {
    if (line.rfind("| ", 0) != 0) continue;
    const auto c = SplitCells(line);
    if (c.size() != 3) continue;  // rows of the code table
    int first = 0, last = 0;
    // A cell is either a range "first-last" or a single code. For a single code, sscanf stops at
    // the missing '-' and returns 1, so stoi supplies both ends. A range such as "1000-1005" then
    // needs six names.
    if (std::sscanf(c[0].c_str(), "%d-%d", &first, &last) != 2) last = first = std::stoi(c[0]);
    const int L = std::stoi(c[1]);
    std::vector<std::string> names;
    std::stringstream ss(c[2]);
    std::string item;
    while (std::getline(ss, item, ',')) names.push_back(Unquote(TrimWS(item)));
    ASSERT_EQ(static_cast<int>(names.size()), last - first + 1) << line;
    for (int code = first; code <= last; ++code) {
      SCOPED_TRACE("code " + std::to_string(code));
      EXPECT_EQ(SymmetryToStr(code), names[code - first]);
      EXPECT_EQ(GetLOfAO(code), L);
      EXPECT_TRUE(IsContaminantAO(code));
      EXPECT_EQ(GetC2vSymmOfAO(code), -1);
      int a, b, d;
      GetCartPowers(a, b, d, code);
      EXPECT_EQ(a, -1);
      ++count;
    }
  }
  // The rows must cover 84 contaminant codes in all, the same span 1000..1083 that the next test
  // walks.
  EXPECT_EQ(count, 84);
}

// The component that each contaminant stands for agrees with its name: the letter gives l, the
// sign and digit give m ("_0", "+0", "_m1" forms included), and p components are px +1, pz 0, py -1.
TEST(AOCodes, ContaminantComponentsAgreeWithTheirNames) {
  for (int code = 1000; code <= 1083; ++code) {
    SCOPED_TRACE(code);
    int l = -9, m = -99;
    ASSERT_TRUE(GetContaminantComponent(code, l, m));
    const std::string name = SymmetryToStr(code);
    // Only the part of the name before '(' is checked here; the text in parentheses is ignored.
    const std::string head = name.substr(0, name.find('('));
    const std::string letters = "spdfghi";
    // The first letter's position in "spdfghi" must equal l. A letter not in the string gives
    // npos, which casts to -1 and fails.
    EXPECT_EQ(static_cast<int>(letters.find(head[0])), l);
    int mm = 0;
    if (head == "px") mm = 1;
    else if (head == "py") mm = -1;
    else if (head == "pz" || head == "s" || head == "d3z2-r2") mm = 0;
    else if (head == "dxz") mm = 1;
    else if (head == "dyz") mm = -1;
    else if (head == "dx2-y2") mm = 2;
    else if (head == "dxy") mm = -2;
    else if (head.size() >= 3 && head[1] == '_' && head[2] == 'm') mm = -std::stoi(head.substr(3));
    else if (head[1] == '_') mm = std::stoi(head.substr(2));
    else mm = std::stoi(head.substr(1));  // "+3", "-2", "+0"
    EXPECT_EQ(m, mm);
    // A contaminant's l sits below the shell's L by a positive even amount.
    EXPECT_EQ((GetLOfAO(code) - l) % 2, 0);
    EXPECT_GT(GetLOfAO(code), l);
    EXPECT_EQ(GetContaminantSymmetry(GetLOfAO(code), l, m), code);
  }
  int l = 0, m = 0;
  EXPECT_FALSE(GetContaminantComponent(999, l, m));
  EXPECT_FALSE(GetContaminantComponent(1084, l, m));
  // l = 1 under a d shell differs by an odd amount, so no code exists and 0 is returned.
  EXPECT_EQ(GetContaminantSymmetry(2, 1, 0), 0);
}

// Codes of L 5..8 are defined by rule; this rebuilds the rule independently.
TEST(AOCodes, BlocksOfL5To8FollowTheirRule) {
  // base is the block's first code. The (L+1)(L+2)/2 cartesian codes come first, then 2L+1 pure
  // codes from m = +L down to -L. Some printed names end in a space and are compared exactly.
  struct B {
    int L, base;
    const char* letter;
    std::vector<std::string> pure;  // +L .. -L, as printed
  };
  const std::vector<B> blocks = {
      {5, 100, "h", {"h+5", "h+4", "h+3", "h+2", "h+1", "h_0", "h-1", "h-2", "h-3", "h-4", "h-5"}},
      {6, 150, "I", {"I+6 ", "I+5 ", "I+4 ", "I+3 ", "I+2 ", "I+1 ", "I+0 ", "I-1", "I-2", "I-3", "I-4", "I-5", "I-6"}},
      {7, 200, "J",
       {"J+7", "J+6", "J+5", "J+4", "J+3", "J+2", "J+1", "J+0", "J-1", "J-2", "J-3", "J-4", "J-5", "J-6", "J-7"}},
      {8, 300, "K",
       {"K+8", "K+7", "K+6", "K+5", "K+4", "K+3", "K+2", "K+1", "K_0", "K-1", "K-2", "K-3", "K-4", "K-5", "K-6", "K-7",
        "K-8"}},
  };
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.L);
    int code = b.base;
    // lx runs outer and ly inner, both ascending, so L = 5 starts 100 = zzzzz and 101 = yzzzz, and
    // lx = 1 first appears at 106 = xzzzz, as the printed examples below require.
    for (int lx = 0; lx <= b.L; ++lx)
      for (int ly = 0; ly <= b.L - lx; ++ly, ++code) {
        const int lz = b.L - lx - ly;
        int a, c, d;
        GetCartPowers(a, c, d, code);
        EXPECT_EQ(a, lx);
        EXPECT_EQ(c, ly);
        EXPECT_EQ(d, lz);
        EXPECT_EQ(GetCartSymmetry(lx, ly, lz), code);
        EXPECT_EQ(SymmetryToStr(code), b.letter + std::string(lx, 'x') + std::string(ly, 'y') + std::string(lz, 'z'));
        EXPECT_EQ(GetLOfAO(code), b.L);
      }
    // The cartesian part has (L+1)(L+2)/2 codes, 21 for L = 5, so the pure codes start at 121.
    EXPECT_EQ(code, b.base + (b.L + 1) * (b.L + 2) / 2);
    for (int k = 0; k < 2 * b.L + 1; ++k, ++code) {
      EXPECT_EQ(SymmetryToStr(code), b.pure[k]);
      EXPECT_EQ(GetLOfAO(code), b.L);
      int m = 99;
      EXPECT_TRUE(GetPureM(code, m));
      EXPECT_EQ(m, b.L - k);
      EXPECT_EQ(GetPureSymmetry(b.L, m), code);
      int a, c, d;
      GetCartPowers(a, c, d, code);
      EXPECT_EQ(a, -1);
    }
    // For L = 5 the code after 121 + 11 pure codes is 132, which must lie outside every block.
    EXPECT_EQ(GetLOfAO(code), -1) << "first code after the block";
  }
  // the printed examples of the rule
  EXPECT_EQ(SymmetryToStr(100), "hzzzzz");
  EXPECT_EQ(SymmetryToStr(101), "hyzzzz");
  EXPECT_EQ(SymmetryToStr(106), "hxzzzz");
  EXPECT_EQ(SymmetryToStr(107), "hxyzzz");
  EXPECT_EQ(SymmetryToStr(120), "hxxxxx");
  EXPECT_EQ(SymmetryToStr(177), "Ixxxxxx");
  EXPECT_EQ(SymmetryToStr(200), "Jzzzzzzz");
  EXPECT_EQ(SymmetryToStr(344), "Kxxxxxxxx");
  EXPECT_EQ(SymmetryToStr(121), "h+5");
  EXPECT_EQ(SymmetryToStr(126), "h_0");
  EXPECT_EQ(SymmetryToStr(131), "h-5");
  EXPECT_EQ(SymmetryToStr(178), "I+6 ");
  EXPECT_EQ(SymmetryToStr(184), "I+0 ");
  EXPECT_EQ(SymmetryToStr(190), "I-6");
  EXPECT_EQ(SymmetryToStr(236), "J+7");
  EXPECT_EQ(SymmetryToStr(243), "J+0");
  EXPECT_EQ(SymmetryToStr(250), "J-7");
  EXPECT_EQ(SymmetryToStr(345), "K+8");
  EXPECT_EQ(SymmetryToStr(353), "K_0");
  EXPECT_EQ(SymmetryToStr(361), "K-8");
}

// Factors, C2v classes and names that a rule defines, over every code.
TEST(AOCodes, RuleDefinedPropertiesOverAllCodes) {
  // The sweep takes in negative codes, the gaps between blocks and the whole contaminant range.
  for (int code = -5; code <= 1600; ++code) {
    SCOPED_TRACE(code);
    int lx, ly, lz;
    GetCartPowers(lx, ly, lz, code);
    const int L = GetLOfAO(code);
    if (lx >= 0) {
      EXPECT_EQ(lx + ly + lz, L);
      // the powers are the counts of x, y and z in the name
      const std::string name = SymmetryToStr(code);
      int nx = 0, ny = 0, nz = 0;
      // The first character is the shell letter and is skipped. An L of 0 has no powers to count,
      // so its name is not checked.
      for (size_t i = 1; i < name.size(); ++i) {
        nx += name[i] == 'x';
        ny += name[i] == 'y';
        nz += name[i] == 'z';
      }
      if (L >= 1) {
        EXPECT_EQ(nx, lx);
        EXPECT_EQ(ny, ly);
        EXPECT_EQ(nz, lz);
      }
      // rel = √((2L−1)!! / ((2lx−1)!!(2ly−1)!!(2lz−1)!!)). For xx this is √(3/3) = 1; for xy it is
      // √(3/1) = √3.
      const double rel = std::sqrt(double(Dfact(2 * L - 1)) / (Dfact(2 * lx - 1) * Dfact(2 * ly - 1) * Dfact(2 * lz - 1)));
      const double inv = 1 / std::sqrt(double(Dfact(2 * lx - 1) * Dfact(2 * ly - 1) * Dfact(2 * lz - 1)));
      EXPECT_NEAR(GetRelativeAONorm(code), rel, 1e-14 * rel);
      EXPECT_NEAR(GetInverseAONorm(code), inv, 1e-15);
      // The class holds only up to L = 5 and comes from the parity of the x and y powers. Both
      // even gives 1, x odd gives 2, y odd gives 3, and both odd gives 4.
      const bool inC2v = L <= 5;
      const bool xo = lx % 2 == 1, yo = ly % 2 == 1;
      if (inC2v)
        EXPECT_EQ(GetC2vSymmOfAO(code), !xo && !yo ? 1 : xo && !yo ? 2 : !xo && yo ? 3 : 4);
      else
        EXPECT_EQ(GetC2vSymmOfAO(code), -1);
    } else if (code != 0) {
      // The listed codes are left out of the factor checks.
      if (code != 5 && code != 8) {
        EXPECT_EQ(GetRelativeAONorm(code), 1.0);
      }
      if (!(code == 5 || code == 8 || (code >= 23 && code <= 29) || (code >= 45 && code <= 53))) {
        EXPECT_EQ(GetInverseAONorm(code), 1.0);
      }
    }
    int m = 0;
    // For pure codes of L 2..5 the class follows from the sign and parity of m. For example, m =
    // -2 is negative and even, so its class is 4.
    if (lx < 0 && GetPureM(code, m) && L <= 5 && L >= 2) {
      const int am = m < 0 ? -m : m;
      const int cls = m >= 0 ? (am % 2 ? 2 : 1) : (am % 2 ? 3 : 4);
      EXPECT_EQ(GetC2vSymmOfAO(code), cls);
    }
    if (L < 0 && code != 0) {
      EXPECT_EQ(SymmetryToStr(code), "none");
      EXPECT_EQ(GetC2vSymmOfAO(code), -1);
    }
    // Exactly these six codes carry sign -1, code 0 has 0, and every other code in the sweep has
    // +1.
    const bool negative = code == 28 || code == 45 || code == 46 || code == 47 || code == 49 || code == 51;
    EXPECT_EQ(GetColumbusAOSign(code), code == 0 ? 0.0 : negative ? -1.0 : 1.0);
  }
}

TEST(AOCodes, EdgeCases) {
  int lx, ly, lz;
  // code 0
  EXPECT_EQ(SymmetryToStr(0), "none");
  EXPECT_EQ(GetLOfAO(0), -1);
  GetCartPowers(lx, ly, lz, 0);
  EXPECT_EQ(lx, -1);
  EXPECT_EQ(GetC2vSymmOfAO(0), -1);
  // Code 0 sorts with key 1000, unlike the unused code 54, whose keys are -1.
  EXPECT_EQ(GetCartC2vSortKey(0), 1000);
  EXPECT_EQ(GetPureC2vSortKey(0), 1000);
  EXPECT_EQ(GetRelativeAONorm(0), 0.0);
  EXPECT_EQ(GetInverseAONorm(0), 0.0);
  EXPECT_EQ(GetColumbusAOSign(0), 0.0);
  // code 54 is no code
  EXPECT_EQ(SymmetryToStr(54), "none");
  EXPECT_EQ(GetLOfAO(54), -1);
  EXPECT_EQ(GetC2vSymmOfAO(54), -1);
  EXPECT_EQ(GetCartC2vSortKey(54), -1);
  EXPECT_EQ(GetPureC2vSortKey(54), -1);
  EXPECT_EQ(GetRelativeAONorm(54), 1.0);
  EXPECT_EQ(GetInverseAONorm(54), 1.0);
  EXPECT_EQ(GetColumbusAOSign(54), 1.0);
  // a contaminant
  EXPECT_EQ(GetLOfAO(1000), 2);
  EXPECT_EQ(SymmetryToStr(1000), "s(d)");
  GetCartPowers(lx, ly, lz, 1000);
  EXPECT_EQ(lz, -1);
  EXPECT_EQ(GetC2vSymmOfAO(1000), -1);
  EXPECT_TRUE(IsContaminantAO(1000));
  EXPECT_FALSE(IsContaminantAO(999));
  // IsContaminantAO accepts codes past 1083, such as 5000, while GetLOfAO gives -1 from 1084 on.
  EXPECT_TRUE(IsContaminantAO(5000));
  // reverse look-up
  EXPECT_EQ(GetCartSymmetry(1, 1, 0), 9);
  EXPECT_EQ(GetCartSymmetry(1, 0, 1), 6);
  EXPECT_EQ(GetCartSymmetry(0, 1, 1), 7);
  EXPECT_EQ(GetCartSymmetry(0, 0, 5), 100);
  // Powers outside every block, or negative powers, give code 0.
  EXPECT_EQ(GetCartSymmetry(9, 0, 0), 0);
  EXPECT_EQ(GetCartSymmetry(0, 0, 0), 1);
  EXPECT_EQ(GetCartSymmetry(-1, -1, -1), 0);
  // block edges
  for (auto [code, L] : std::vector<std::pair<int, int>>{{53, 4},   {54, -1},  {99, -1},  {100, 5},  {131, 5},
                                                         {132, -1}, {149, -1}, {150, 6},  {190, 6},  {191, -1},
                                                         {199, -1}, {200, 7},  {250, 7},  {251, -1}, {299, -1},
                                                         {300, 8},  {361, 8},  {362, -1}, {999, -1}, {1000, 2},
                                                         {1083, 8}, {1084, -1}, {-1, -1}, {-100, -1}})
    EXPECT_EQ(GetLOfAO(code), L) << code;
  // one code per L
  const int zeroM[] = {1, 4, 5, 23, 49, 126, 184, 243, 353};
  for (int L = 0; L <= 8; ++L) EXPECT_EQ(GetZeroMSymmetry(L), zeroM[L]);
  EXPECT_EQ(GetZeroMSymmetry(9), 0);
  EXPECT_EQ(GetZeroMSymmetry(-1), 0);
  // shell letters
  const char* letters[] = {"S", "P", "D", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O"};
  for (int L = 0; L <= 12; ++L) {
    EXPECT_EQ(LToStr(L), letters[L]);
    EXPECT_EQ(StrToL(letters[L]), L);
  }
  EXPECT_EQ(LToStr(13), "?");
  EXPECT_EQ(LToStr(-1), "?");
  // StrToL returns 0 for lowercase, padded and empty input alike, so 0 also means "not read", not
  // only S.
  EXPECT_EQ(StrToL("s"), 0);
  EXPECT_EQ(StrToL(" D"), 0);
  EXPECT_EQ(StrToL("D "), 0);
  EXPECT_EQ(StrToL(""), 0);
  // classes and counts
  EXPECT_EQ(C2vSymmToStr(1), "A1");
  EXPECT_EQ(C2vSymmToStr(2), "B1");
  EXPECT_EQ(C2vSymmToStr(3), "B2");
  EXPECT_EQ(C2vSymmToStr(4), "A2");
  EXPECT_EQ(C2vSymmToStr(0), "??");
  EXPECT_EQ(C2vSymmToStr(5), "??");
  // Number of pure functions in each of the four classes for L 0..4; each row must sum to 2L+1.
  const int counts[5][4] = {{1, 0, 0, 0}, {1, 1, 1, 0}, {2, 1, 1, 1}, {2, 2, 2, 1}, {3, 2, 2, 2}};
  for (int L = 0; L <= 4; ++L) {
    int sum = 0;
    for (int c = 1; c <= 4; ++c) {
      EXPECT_EQ(GetPureNumberWithC2VSymm(L, c), counts[L][c - 1]);
      sum += counts[L][c - 1];
    }
    EXPECT_EQ(sum, 2 * L + 1);
  }
  EXPECT_EQ(GetPureNumberWithC2VSymm(5, 1), 0);
  EXPECT_EQ(GetPureNumberWithC2VSymm(2, 0), 0);
  EXPECT_EQ(GetPureNumberWithC2VSymm(2, 5), 0);
  // sizes, double factorial, ECP shell types
  EXPECT_EQ(GetPureShellSize(3), 7);
  EXPECT_EQ(GetCartShellSize(3), 10);
  // The product of the odd numbers up to n: 6 gives 5·3 = 15 and 16 gives 15!! = 2027025. 33!!
  // still fits in 64 bits, while 35 saturates at INT64_MAX.
  EXPECT_EQ(OddDoubleFactorial(0), 1);
  EXPECT_EQ(OddDoubleFactorial(-3), 1);
  EXPECT_EQ(OddDoubleFactorial(1), 1);
  EXPECT_EQ(OddDoubleFactorial(2), 1);
  EXPECT_EQ(OddDoubleFactorial(6), 15);
  EXPECT_EQ(OddDoubleFactorial(7), 105);
  EXPECT_EQ(OddDoubleFactorial(16), 2027025);
  EXPECT_EQ(OddDoubleFactorial(33), 6332659870762850625LL);
  EXPECT_EQ(OddDoubleFactorial(35), INT64_MAX);
  // Negative shell types map to L: -4 gives 1 and -3 gives 0, and other negatives such as -2 and
  // -7 give -1. Non-negative types are their own L.
  EXPECT_EQ(ShellTypeToL(-4), 1);
  EXPECT_EQ(ShellTypeToL(-3), 0);
  EXPECT_EQ(ShellTypeToL(-2), -1);
  EXPECT_EQ(ShellTypeToL(-7), -1);
  EXPECT_EQ(ShellTypeToL(0), 0);
  EXPECT_EQ(ShellTypeToL(5), 5);
  EXPECT_TRUE(IsIntInArray({1, 2, 10}, 10));
  EXPECT_FALSE(IsIntInArray({1, 2, 10}, 3));
  // IsIntInArray is a plain membership test, and an empty list holds nothing, not even 0.
  EXPECT_FALSE(IsIntInArray({}, 0));
}

TEST(AOCodes, SortKeysGroupByClass) {
  // Cartesian keys: class 1 -> 1..14, 2 -> 15..22, 3 -> 23..30, 4 -> 31..35; pure keys:
  // 1 -> 1..9, 2 -> 10..15, 3 -> 16..21, 4 -> 22..25; each key used once.
  std::map<int, int> cartSeen, pureSeen;
  for (int code = 1; code <= 53; ++code) {
    const int cls = GetC2vSymmOfAO(code);
    // Codes whose key is not positive are skipped. Keyed codes must have classes 1..4, because the
    // class indexes the lo and hi arrays.
    if (int k = GetCartC2vSortKey(code); k > 0) {
      const int lo[] = {0, 1, 15, 23, 31}, hi[] = {0, 14, 22, 30, 35};
      EXPECT_GE(k, lo[cls]) << code;
      EXPECT_LE(k, hi[cls]) << code;
      EXPECT_EQ(cartSeen[k]++, 0) << "cart key " << k;
    }
    if (int k = GetPureC2vSortKey(code); k > 0) {
      const int lo[] = {0, 1, 10, 16, 22}, hi[] = {0, 9, 15, 21, 25};
      EXPECT_GE(k, lo[cls]) << code;
      EXPECT_LE(k, hi[cls]) << code;
      EXPECT_EQ(pureSeen[k]++, 0) << "pure key " << k;
    }
  }
  // Each key is used once, and the final sizes require every key in 1..35 and 1..25 to appear.
  EXPECT_EQ(cartSeen.size(), 35u);
  EXPECT_EQ(pureSeen.size(), 25u);
  EXPECT_EQ(GetCartC2vSortKey(100), -1);
  EXPECT_EQ(GetPureC2vSortKey(126), -1);
  EXPECT_EQ(GetPureC2vSortKey(1000), -1);
}
