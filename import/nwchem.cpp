#include "import/nwchem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <system_error>
#include <thread>

#include "basis/shellbasis.h"
#include "chem/aocodes.h"
#include "chem/ecp.h"
#include "chem/elements.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/messages.h"
#include "core/numlists.h"
#include "core/progress.h"
#include "core/textutil.h"
#include "import/gamesstext.h"
#include "import/gaussian.h"
#include "import/loadercommon.h"
#include "import/nwchemparse.h"

namespace zt {

using namespace gamesstext;
using namespace nwchemparse;

// ---- the text of an output -------------------------------------------------------------------

std::unique_ptr<TNWChemText> TNWChemText::FromFile(const std::string& fileName) {
  std::unique_ptr<TNWChemText> t(new TNWChemText());
  t->fileName_ = fileName;
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EInOutError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw EInOutError("Cannot read file \"" + fileName + "\": it is not a file");
  }
  // A regular file is mapped (no copy of a file of hundreds of megabytes); anything else, or a
  // mapping that fails, is read.  One run of a file of several is held as that run's text.
  if (TFileRunView::ReadViewText(fd, t->own_)) {
    t->runView_ = true;
    t->data_ = t->own_.data();
    t->size_ = t->own_.size();
  } else if (S_ISREG(st.st_mode) && st.st_size > 0) {
    const size_t len = static_cast<size_t>(st.st_size);
    void* m = ::mmap(nullptr, len, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (m != MAP_FAILED) {
      t->map_ = m;
      t->mapLen_ = len;
      t->data_ = static_cast<const char*>(m);
      t->size_ = len;
    }
  }
  if (!t->map_ && !t->data_) {
    char buf[65536];
    for (;;) {
      const ssize_t r = ::read(fd, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      t->own_.append(buf, static_cast<size_t>(r));
    }
    t->data_ = t->own_.data();
    t->size_ = t->own_.size();
  }
  ::close(fd);
  t->MaskStrayControlBytes();
  t->BuildLineTable();
  return t;
}

std::unique_ptr<TNWChemText> TNWChemText::FromString(std::string text) {
  std::unique_ptr<TNWChemText> t(new TNWChemText());
  t->own_ = std::move(text);
  t->data_ = t->own_.data();
  t->size_ = t->own_.size();
  t->MaskStrayControlBytes();
  t->BuildLineTable();
  return t;
}

TNWChemText::~TNWChemText() {
  if (map_) ::munmap(map_, mapLen_);
}

namespace {
bool IsStrayControlByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 && u != '\t' && u != '\n' && u != '\r';
}
}  // namespace

void TNWChemText::MaskStrayControlBytes() {
  // Branch-free over the whole text: the usual output has none, and is then left as mapped.
  unsigned any = 0;
  for (size_t i = 0; i < size_; ++i) any |= IsStrayControlByte(data_[i]) ? 1u : 0u;
  if (!any) return;
  if (map_) {
    own_.assign(data_, size_);
    ::munmap(map_, mapLen_);
    map_ = nullptr;
    mapLen_ = 0;
  }
  for (size_t i = 0; i < own_.size(); ++i)
    if (IsStrayControlByte(own_[i])) {
      own_[i] = '?';
      masked_.push_back(i);
    }
  data_ = own_.data();
  size_ = own_.size();
}

bool TNWChemText::IsDamaged(int line) const { return FirstDamaged(line, line) != 0; }

int TNWChemText::FirstDamaged(int from, int to) const {
  if (masked_.empty() || from < 1 || to < from) return 0;
  if (to > LineCount()) to = LineCount();
  if (from > to) return 0;
  const size_t b = starts_[static_cast<size_t>(from - 1)], e = ends_[static_cast<size_t>(to - 1)];
  const auto it = std::lower_bound(masked_.begin(), masked_.end(), b);
  return it != masked_.end() && *it < e ? LineOfOffset(*it) : 0;
}

void TNWChemText::BuildLineTable() {
  const char* base = data_;
  const size_t n = size_;
  // About one line per 60 bytes in outputs; the table grows on its own when that is short.
  starts_.reserve(n / 60 + 16);
  ends_.reserve(n / 60 + 16);
  size_t pos = 0;
  if (!std::memchr(base, '\r', n)) {
    // LF only (the usual case): one search per line
    while (pos < n) {
      const void* lf = std::memchr(base + pos, '\n', n - pos);
      const size_t stop = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : n;
      starts_.push_back(pos);
      ends_.push_back(stop);
      pos = stop + 1;
    }
    return;
  }
  AppendLineBounds(base, n, starts_, ends_);
}

std::string_view TNWChemText::Line(int n) const {
  if (n < 1 || n > LineCount()) return {};
  const size_t i = static_cast<size_t>(n - 1);
  return std::string_view(data_ + starts_[i], ends_[i] - starts_[i]);
}

int TNWChemText::LineOfOffset(size_t offset) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<int>(it - starts_.begin());  // 1-based: the line whose start is <= offset
}

void TNWChemText::SetNumericLines(int from, int to) {
  if (from < 1 || to < from || to > LineCount()) {
    skipFrom_ = skipTo_ = 0;
    return;
  }
  skipFrom_ = starts_[static_cast<size_t>(from - 1)];
  skipTo_ = ends_[static_cast<size_t>(to - 1)];
}

void TNWChemText::SetSearchLines(int from, int to) {
  if (from < 1) from = 1;
  if (to > LineCount()) to = LineCount();
  if (to < from) {
    searchFrom_ = 0;
    searchTo_ = SIZE_MAX;
    return;
  }
  searchFrom_ = starts_[static_cast<size_t>(from - 1)];
  searchTo_ = ends_[static_cast<size_t>(to - 1)];
}

template <class F>
void TNWChemText::Search(std::string_view pattern, size_t b, size_t e, F hit) const {
  b = std::max(b, searchFrom_);
  e = std::min(e, searchTo_);
  if (e <= b) return;
  TBaseSearch search;
  search.SetPattern(pattern);
  search.SetCaseSensitive(false);
  // At most two pieces: before and after the numeric lines (a pattern has no line end, so no
  // match can stand across a piece's border).
  std::pair<size_t, size_t> pieces[2] = {{b, e}, {e, e}};
  if (skipTo_ > skipFrom_ && skipFrom_ < e && skipTo_ > b) {
    pieces[0] = {b, std::max(b, skipFrom_)};
    pieces[1] = {std::min(e, skipTo_), e};
  }
  for (const auto& [pb, pe] : pieces) {
    if (pe <= pb) continue;
    search.SetSearchRange(reinterpret_cast<const uint8_t*>(data_ + pb), static_cast<int64_t>(pe - pb));
    for (int64_t h = search.FindFirst(); h >= 0; h = search.FindNext())
      if (!hit(pb + static_cast<size_t>(h))) return;
  }
}

int TNWChemText::FindFrom(int from, std::string_view pattern, int to) const {
  if (from < 1) from = 1;
  if (to > LineCount()) to = LineCount();
  if (from > to || pattern.empty()) return 0;
  int line = 0;
  Search(pattern, starts_[static_cast<size_t>(from - 1)], ends_[static_cast<size_t>(to - 1)], [&](size_t off) {
    line = LineOfOffset(off);
    return false;
  });
  return line;
}

int TNWChemText::FindLast(std::string_view pattern, int maxLine) const {
  if (maxLine > LineCount()) maxLine = LineCount();
  if (maxLine < 1 || pattern.empty()) return 0;
  size_t last = SIZE_MAX;
  Search(pattern, 0, ends_[static_cast<size_t>(maxLine - 1)], [&](size_t off) {
    last = off;
    return true;
  });
  return last == SIZE_MAX ? 0 : LineOfOffset(last);
}

std::vector<int> TNWChemText::FindAll(std::string_view pattern, int maxLine) const {
  std::vector<int> lines;
  if (maxLine > LineCount()) maxLine = LineCount();
  if (maxLine < 1 || pattern.empty()) return lines;
  Search(pattern, 0, ends_[static_cast<size_t>(maxLine - 1)], [&](size_t off) {
    const int line = LineOfOffset(off);
    if (lines.empty() || lines.back() != line) lines.push_back(line);
    return true;
  });
  return lines;
}

// ---- AO labels and factors -----------------------------------------------------------------------

int NWChemLabelToSymmetry(std::string_view label) {
  const std::string_view s = TrimSV(label);
  if (s.empty()) return 0;
  const char letter = s[0];
  int L = -1;
  switch (letter) {
    case 's': L = 0; break;
    case 'p': L = 1; break;
    case 'd': L = 2; break;
    case 'f': L = 3; break;
    case 'g': L = 4; break;
    case 'h': L = 5; break;
    case 'i': L = 6; break;
    default: return 0;
  }
  const std::string_view rest = s.substr(1);
  if (L == 0) return rest.empty() ? 1 : 0;
  // pure: "d -2" ... "g  4" (a signed m after blanks)
  if (!rest.empty() && rest[0] == ' ') {
    int m = 0;
    if (!TryParseInt(rest, m) || m < -L || m > L) return 0;
    if (L == 1) return 0;  // NWChem labels p functions by their axes
    return GetPureSymmetry(L, m);
  }
  // cartesian: one axis letter per power
  if (static_cast<int>(rest.size()) != L) return 0;
  int a = 0, b = 0, c = 0;
  for (char ch : rest) {
    if (ch == 'x')
      ++a;
    else if (ch == 'y')
      ++b;
    else if (ch == 'z')
      ++c;
    else
      return 0;
  }
  return GetCartSymmetry(a, b, c);
}

double NWChemCoefficientFactor(int code, bool pure) {
  const int L = GetLOfAO(code);
  if (L < 2) return 1.0;
  if (pure) {
    int m = 0;
    if (!GetPureM(code, m)) return 1.0;
    return (m > 0 && m % 2 == 1) ? -1.0 : 1.0;
  }
  int a, b, c;
  GetCartPowers(a, b, c, code);
  if (a < 0) return 1.0;
  const long double num = OddDoubleFactorialL(2 * a - 1) * OddDoubleFactorialL(2 * b - 1) * OddDoubleFactorialL(2 * c - 1);
  return static_cast<double>(std::sqrt(num / OddDoubleFactorialL(2 * L - 1)));
}

namespace nwchemparse {

bool IsBlank(std::string_view s) { return TrimSV(s).empty(); }

std::string_view Token(std::string_view s, int n) {
  size_t p = 0;
  for (int k = 0;; ++k) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    if (p >= s.size()) return {};
    size_t e = p;
    while (e < s.size() && s[e] != ' ' && s[e] != '\t') ++e;
    if (k == n) return s.substr(p, e - p);
    p = e;
  }
}

int TokenCount(std::string_view s) {
  int n = 0;
  size_t p = 0;
  for (;;) {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    if (p >= s.size()) return n;
    ++n;
    while (p < s.size() && s[p] != ' ' && s[p] != '\t') ++p;
  }
}

bool IsHeaderOfNumbers(std::string_view s) {
  bool digit = false;
  for (char c : s) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != ' ' && c != '\t')
      return false;
  }
  return digit;
}

bool IsRule(std::string_view s) {
  s = TrimSV(s);
  if (s.empty()) return false;
  for (char c : s)
    if (c != '-' && c != ' ') return false;
  return true;
}

bool TryIntAfterMarker(std::string_view s, std::string_view marker, int& v) {
  const size_t p = FindCI(s, marker);
  if (p == std::string_view::npos) return false;
  return TryParseInt(FirstToken(s.substr(p + marker.size())), v);
}

bool StartsWithCI(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  return FindCI(s.substr(0, prefix.size()), prefix) == 0;
}

[[noreturn]] void Fail(int& lineNum, int line, const std::string& what) {
  lineNum = line;
  throw ENWChemReadError(what);
}

}  // namespace nwchemparse

namespace {

constexpr const char* kVectorsTitle = "Final MO vectors";
constexpr const char* kCoordinatesTitle = "Output coordinates in";
constexpr const char* kBasisTitle = "Basis \"ao basis\" ->";
constexpr const char* kEcpTitle = "\"ecp basis\" ->";
// Far above any basis an NWChem run can use; a listing that expands beyond is not an output.
constexpr int64_t kMaxBasisFunctions = 200000;
constexpr int64_t kMaxPrimitives = 20000000;

// The element symbol of a tag: its leading letters, at most two ("Cl1" -> "Cl"); the first two
// characters of a tag that does not start with a letter.
std::string ElementOfTag(std::string_view tag) {
  size_t n = 0;
  while (n < tag.size() && n < 2 && ((tag[n] >= 'A' && tag[n] <= 'Z') || (tag[n] >= 'a' && tag[n] <= 'z'))) ++n;
  if (n == 0) return std::string(tag.substr(0, std::min<size_t>(2, tag.size())));
  return std::string(tag.substr(0, n));
}

// A line of from..to that held a control byte is damage wherever the reader takes text from it.
void RequireText(const TNWChemText& t, int from, int to, int& lineNum) {
  if (const int bad = t.FirstDamaged(from, to))
    Fail(lineNum, bad, "The line holds a byte that is no text (a NUL or another control byte)");
}

// ---- atoms ----------------------------------------------------------------------------------

// One row of the geometry table: the printed columns, or the tokens when the columns do not
// hold numbers.
bool ParseAtomRow(std::string_view s, int& index, std::string& tag, double& charge, double xyz[3]) {
  if (TokenCount(s) < 6) return false;
  if (!TryParseInt(Token(s, 0), index)) return false;
  tag = std::string(Token(s, 1));
  if (TryParseNumber(Col(s, 24, 10), charge) && TryParseNumber(Col(s, 34, 15), xyz[0]) &&
      TryParseNumber(Col(s, 49, 15), xyz[1]) && TryParseNumber(Col(s, 64, 15), xyz[2]))
    return true;
  const int n = TokenCount(s);
  return TryParseNumber(Token(s, n - 4), charge) && TryParseNumber(Token(s, n - 3), xyz[0]) &&
         TryParseNumber(Token(s, n - 2), xyz[1]) && TryParseNumber(Token(s, n - 1), xyz[2]);
}

// ---- basis ----------------------------------------------------------------------------------

struct TRawShell {
  int L = 0;
  std::vector<std::array<double, 2>> expsCoefs;
};

struct TRawElement {
  std::string name;
  std::vector<TRawShell> shells;
};

int ShellLetterToL(std::string_view letter) {
  if (letter.size() != 1) return -1;
  switch (letter[0]) {
    case 'S': case 's': return 0;
    case 'P': case 'p': return 1;
    case 'D': case 'd': return 2;
    case 'F': case 'f': return 3;
    case 'G': case 'g': return 4;
    case 'H': case 'h': return 5;
    case 'I': case 'i': return 6;
    case 'L': case 'l': return 100;  // an sp shell: s and p coefficients side by side
    default: return -1;
  }
}

// One primitive line: shell number, letter, exponent and the first (two, for sp) coefficients.
bool ParseShellRow(std::string_view s, int& shellNo, std::string& letter, double& e, double& c, double& c2) {
  c2 = 0;
  if (!TryParseInt(Col(s, 1, 3), shellNo) && !TryParseInt(Token(s, 0), shellNo)) return false;
  letter = std::string(TrimSV(Col(s, 4, 2)));
  if (TryParseNumber(Col(s, 6, 16), e) && TryParseNumber(Col(s, 22, 10), c)) {
    TryParseNumber(Col(s, 32, 10), c2);
    return true;
  }
  // the tokens: number, letter, exponent, coefficients
  if (TokenCount(s) < 4) return false;
  letter = std::string(Token(s, 1));
  if (!TryParseNumber(Token(s, 2), e) || !TryParseNumber(Token(s, 3), c)) return false;
  TryParseNumber(Token(s, 4), c2);
  return true;
}

// The entry of a listing per tag (basis shells, potentials) that belongs to an atom: the one of
// its full tag, else of the element part of the tag, else of its name; nullptr when none.
template <class T>
const T* FindOfTag(const std::vector<T>& entries, const TAtom& atom) {
  const std::string symbol = ElementOfTag(atom.Name1);
  for (const std::string* name : {&atom.Name1, &symbol, &atom.Name})
    for (const auto& e : entries)
      if (SameText(e.name, *name)) return &e;
  return nullptr;
}

// ---- orbitals -------------------------------------------------------------------------------

// The energies of one "Final ... eigenvalues" list.
struct TEigenList {
  bool present = false;
  std::vector<double> values;  // hartree
  std::vector<char> readable;
};

// What the orbital analysis prints for one orbital.
struct TAnalysisItem {
  bool present = false;
  bool readable = true;  // false: printed as asterisks
  double energy = 0;     // hartree
  std::string symmetry;
  int line = 0;  // where the analysis prints the orbital
};

// The value of "Name=value" on an analysis line (the value may stand after blanks).
std::string_view ValueAfter(std::string_view s, std::string_view name) {
  const size_t p = FindCI(s, name);
  if (p == std::string_view::npos) return {};
  return FirstToken(s.substr(p + name.size()));
}

void ReadEigenList(const TNWChemText& t, int title, int limit, int n, TEigenList& list, int& lineNum) {
  list.present = true;
  int k = title + 1;
  // the rule under the title, blank lines and the column header "1"
  while (k <= limit && (IsBlank(t.Line(k)) || IsRule(t.Line(k)) || TokenCount(t.Line(k)) == 1)) ++k;
  for (; k <= limit; ++k) {
    const std::string_view s = t.Line(k);
    if (IsBlank(s)) break;
    RequireText(t, k, k, lineNum);
    int index = 0;
    if (!TryParseInt(Col(s, 1, 5), index) && !TryParseInt(Token(s, 0), index)) break;
    lineNum = k;
    if (index != static_cast<int>(list.values.size()) + 1)
      Fail(lineNum, k, "Eigenvalue " + IntToStr(index) + " where " + IntToStr(list.values.size() + 1) + " was expected");
    if (index > n) Fail(lineNum, k, "Eigenvalue " + IntToStr(index) + " of only " + IntToStr(n) + " basis functions");
    const std::string_view field = Col(s, 6, 10);
    double v = 0;
    bool ok = field.find("**") == std::string_view::npos && TryParseNumber(field, v);
    if (!ok && field.find("**") == std::string_view::npos) {
      ok = TryParseNumber(Token(s, 1), v);
      if (!ok) Fail(lineNum, k, "The eigenvalue '" + std::string(TrimSV(Col(s, 6, 60))) + "' cannot be read");
    }
    list.values.push_back(ok ? v : 0.0);
    list.readable.push_back(ok ? 1 : 0);
  }
}

// The "Vector n Occ=... E=... Symmetry=..." lines of one analysis block; answers the line that
// ended it.
int ReadAnalysis(const TNWChemText& t, int title, int limit, int n, std::vector<TAnalysisItem>& items, int& lineNum) {
  int previous = 0;
  int k = title + 1;
  for (; k <= limit; ++k) {
    const std::string_view s = t.Line(k);
    const std::string_view tr = TrimSV(s);
    if (tr.empty() || IsRule(tr)) continue;
    const char c0 = tr[0];
    if (c0 >= '0' && c0 <= '9') continue;  // coefficient lines
    if (StartsWithCI(tr, "Vector")) {
      lineNum = k;
      RequireText(t, k, k, lineNum);
      int num = 0;
      if (!TryParseInt(Token(tr, 1), num)) Fail(lineNum, k, "An orbital number cannot be read");
      if (num < 1 || num > n) Fail(lineNum, k, "Orbital " + IntToStr(num) + " of only " + IntToStr(n) + " basis functions");
      // the orbitals come in rising order; a number that does not rise is a damaged line, or the
      // next spin's analysis whose title was lost
      if (num <= previous) Fail(lineNum, k, "Orbital " + IntToStr(num) + " after orbital " + IntToStr(previous));
      previous = num;
      TAnalysisItem item;
      item.line = k;
      double e = 0;
      // Every orbital of the analysis prints its energy: one that cannot be read is a damaged
      // line (taking the orbital as unprinted would load the orbitals before it alone).  A field
      // of asterisks is NWChem's overflow, repaired and named as the eigenvalues' are.
      const std::string_view ev = ValueAfter(tr, "E=");
      item.present = true;
      if (TryParseNumber(ev, e)) {
        item.energy = e;
      } else if (IsOverflowField(ev)) {
        item.readable = false;
      } else {
        Fail(lineNum, k, "The energy of orbital " + IntToStr(num) + " cannot be read ('" + std::string(ev) + "')");
      }
      item.symmetry = std::string(ValueAfter(tr, "Symmetry="));
      if (static_cast<int>(items.size()) < num) items.resize(static_cast<size_t>(num));
      if (item.present) items[static_cast<size_t>(num - 1)] = std::move(item);
      continue;
    }
    if (StartsWithCI(tr, "MO Center") || StartsWithCI(tr, "Bfn.")) continue;
    // NWChem closes every orbital of the analysis with a blank line, so the text after the block
    // follows one.  A line that breaks into an orbital's lines, or one that still reads like the
    // analysis, is a damaged line of it: taking it as the end would lose the orbitals after it.
    if (!IsBlank(t.Line(k - 1)) || FindCI(tr, "Occ=") != std::string_view::npos ||
        FindCI(tr, "MO Center") != std::string_view::npos)
      Fail(lineNum, k, "The orbital analysis cannot be read here");
    break;  // the block has ended
  }
  return k;
}

// An orbital's line of the analysis ("Vector 14  Occ=...") between `from` and `to` (exclusive)
// that no analysis block read: its block lost its title.  0 when there is none.
int StrayAnalysisLine(const TNWChemText& t, int from, int to, const std::vector<std::pair<int, int>>& blocks) {
  for (int k : t.FindAll("Occ=", to - 1)) {
    if (k <= from || !StartsWithCI(TrimSV(t.Line(k)), "Vector")) continue;
    bool read = false;
    for (const auto& [b, e] : blocks) read = read || (k > b && k < e);
    if (!read) return k;
  }
  return 0;
}

// The column header of the first block of a set of vectors at or after line `from`: blank
// lines, rules and the "global array" line are passed over.  The set is announced before `from`
// and is there, so its absence is damage: a file that ends first is cut (EFileEnded at its last
// line), other text is named with its line.
int RequireBlockHeader(const TNWChemText& t, int from, const char* set, int& lineNum) {
  const int last = t.LineCount();
  for (int k = from; k <= last; ++k) {
    const std::string_view s = t.Line(k);
    if (IsBlank(s) || IsRule(s) || FindCI(s, "global array") != std::string_view::npos) continue;
    if (IsHeaderOfNumbers(s)) return k;
    Fail(lineNum, k, std::string("The columns of the ") + set + " were expected here (a line of orbital numbers)");
  }
  lineNum = last;
  throw EFileEnded();
}

// The fixed-point numbers of the vectors ("   -0.70148"): digits read straight into an integer
// and divided by a power of ten.  Both are exact below 2^53, so the one rounding of the division
// gives the same double as a full conversion of the text.  Anything else (exponents, more than
// 15 digits) is left to the general reader.  The field is read from its right end, where the
// layout is fixed, so that the loops run the same way for every number.
bool ParseFixedPoint(std::string_view f, double& v) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
  const char* const b = f.data();
  const char* e = b + f.size();
  while (e > b && e[-1] == ' ') --e;
  const char* p = e;
  while (p > b && isDigit(p[-1])) --p;
  const char* fracStart = p;
  const char* intEnd = e;
  if (p > b && p[-1] == '.') {
    intEnd = p - 1;
    p = intEnd;
    while (p > b && isDigit(p[-1])) --p;
  } else {
    fracStart = e;  // no decimal point: an integer
  }
  const char* const intStart = p;
  const int frac = static_cast<int>(e - fracStart);
  const int digits = static_cast<int>(intEnd - intStart) + frac;
  if (digits == 0 || digits > 15) return false;
  const char sign = p > b ? p[-1] : ' ';
  const bool neg = sign == '-';
  p -= (sign == '-' || sign == '+') ? 1 : 0;
  for (const char* q = b; q < p; ++q)
    if (*q != ' ') return false;
  uint64_t m = 0;
  for (const char* q = intStart; q < intEnd; ++q) m = m * 10 + static_cast<uint64_t>(*q - '0');
  for (const char* q = fracStart; q < e; ++q) m = m * 10 + static_cast<uint64_t>(*q - '0');
  v = std::copysign(static_cast<double>(static_cast<int64_t>(m)) / kPow10[frac], neg ? -1.0 : 1.0);
  return true;
}

// The layout NWChem prints the vectors in (F12.5, "    -0.70148"): the decimal point in the
// seventh place and five digits after it.  The integer digits and the sign are read from the
// point leftwards, the blanks before them checked in one compare of eight bytes, so that no
// branch depends on the digits.  False for any other layout (the caller then reads the field the
// general way).
bool ParseF12_5(const char* f, int64_t& mantissa, double& sign) {
  if (f[6] != '.') return false;
  uint64_t frac = 0;
  unsigned bad = 0;
  for (int i = 7; i < 12; ++i) {
    const unsigned d = static_cast<unsigned>(f[i] - '0');
    bad |= d > 9u ? 1u : 0u;
    frac = frac * 10 + d;
  }
  if (bad) return false;
  uint64_t ip = 0, scale = 1;
  int k = 5;
  while (k >= 0 && static_cast<unsigned>(f[k] - '0') < 10u) {
    ip += static_cast<uint64_t>(f[k] - '0') * scale;
    scale *= 10;
    --k;
  }
  if (k == 5) return false;  // no digit before the point
  const char s = k >= 0 ? f[k] : ' ';
  k -= (s == '-' || s == '+') ? 1 : 0;
  // f[0..k] must be blanks
  uint64_t word;
  std::memcpy(&word, f, 8);
  const uint64_t mask = k < 0 ? 0 : (k >= 7 ? ~uint64_t{0} : (uint64_t{1} << (8 * (k + 1))) - 1);
  if (((word ^ 0x2020202020202020ULL) & mask) != 0) return false;
  mantissa = static_cast<int64_t>(ip * 100000 + frac);
  sign = s == '-' ? -1.0 : 1.0;
  return true;
}

// The row number in the first six columns of a row of the vectors.
bool ParseRowIndex(std::string_view s, int& index) {
  const size_t n = std::min<size_t>(6, s.size());
  size_t p = 0;
  while (p < n && s[p] == ' ') ++p;
  if (p == n) return false;
  int v = 0;
  const size_t first = p;
  while (p < n && static_cast<unsigned>(s[p] - '0') < 10u && p - first < 9) v = v * 10 + (s[p++] - '0');
  if (p == first) return false;
  while (p < n)
    if (s[p++] != ' ') return false;
  index = v;
  return true;
}

struct TVectorColumns {
  std::vector<std::unique_ptr<TMO>> orbitals;
  int nextLine = 0;  // the line after the last block
  int stopLine = 0;  // the first line after the set that is not blank: where it was seen to end
};

// A block of columns of the vectors: its header line, its first column (0-based) and width.
struct TBlockPlan {
  int header = 0;
  int first = 0;
  int cols = 0;
};

// The first fault met in a block (line 0: none).
struct TBlockFault {
  int line = 0;
  std::string message;
};

// The rows of one block into its orbitals' coefficients.  Faults are answered, not raised, so
// that blocks can be read side by side.
TBlockFault ReadBlockRows(const TNWChemText& t, const TBlockPlan& b, int n, double* const* orbs) {
  for (int i = 1; i <= n; ++i) {
    const int r = b.header + 1 + i;
    const std::string_view s = t.Line(r);
    int index = 0;
    if (!ParseRowIndex(s, index)) return {r, "The vectors have " + IntToStr(i - 1) + " rows, the basis listing " + IntToStr(n) + " functions"};
    if (index != i) return {r, "Row " + IntToStr(index) + " where " + IntToStr(i) + " was expected"};
    // NWChem's own layout: the integers of a whole row first, then their divisions together
    constexpr int kFast = 16;
    int64_t mantissa[kFast];
    double sign[kFast];
    bool fast = b.cols <= kFast && s.size() >= static_cast<size_t>(6 + 12 * b.cols);
    for (int c = 0; fast && c < b.cols; ++c) fast = ParseF12_5(s.data() + 6 + 12 * c, mantissa[c], sign[c]);
    if (fast) {
      for (int c = 0; c < b.cols; ++c) orbs[c][i - 1] = std::copysign(static_cast<double>(mantissa[c]) / 1e5, sign[c]);
      continue;
    }
    for (int c = 0; c < b.cols; ++c) {
      double v;
      const std::string_view field = Col(s, 7 + 12 * c, 12);
      if (!ParseFixedPoint(field, v) && !TryParseNumber(field, v))
        return {r, "The coefficient '" + std::string(TrimSV(field)) + "' cannot be read"};
      orbs[c][i - 1] = v;
    }
  }
  return {};
}

// One set of columns (the orbitals of one spin) from the header at `header` on.  First the
// layout of every block is checked and its orbitals made (only for rows that are there, each long
// enough for its columns: the size of what is made follows the text that fills it); then the
// rows are read, in several threads for large outputs.  A fault is raised for the first line
// that has one, whichever pass met it.
void ReadVectorColumns(const TNWChemText& t, int header, int n, TVectorColumns& out, int& lineNum, double progressFrom,
                       double progressSpan) {
  const int last = t.LineCount();
  std::vector<TBlockPlan> plan;
  TBlockFault layout;
  bool ended = false;
  for (int k = header; k != 0;) {
    const std::string_view h = t.Line(k);
    const int cols = TokenCount(h);
    const int w = static_cast<int>(out.orbitals.size());
    for (int c = 0; c < cols && layout.line == 0; ++c) {
      int num = 0;
      if (!TryParseInt(Token(h, c), num) || num != w + c + 1)
        layout = {k, "Orbital " + std::string(Token(h, c)) + " where " + IntToStr(w + c + 1) + " was expected"};
    }
    if (layout.line == 0 && w + cols > n)
      layout = {k, "Orbital " + IntToStr(w + cols) + " of a basis of only " + IntToStr(n) + " functions"};
    if (layout.line == 0 && k + 1 > last) {
      layout = {last, "File corrupted"};
      ended = true;
    }
    if (layout.line == 0 && !IsRule(t.Line(k + 1)))
      layout = {k + 1, "The vectors are not laid out as NWChem prints them"};
    if (layout.line == 0 && k + 1 + n > last) {
      layout = {last, "File corrupted"};
      ended = true;
    }
    const size_t minRow = static_cast<size_t>(6 + 12 * (cols - 1) + 2);
    for (int i = 1; i <= n && layout.line == 0; ++i) {
      const std::string_view s = t.Line(k + 1 + i);
      if (s.size() >= minRow) continue;
      int index = 0;
      if (!ParseRowIndex(s, index))
        layout = {k + 1 + i, "The vectors have " + IntToStr(i - 1) + " rows, the basis listing " + IntToStr(n) + " functions"};
      else
        layout = {k + 1 + i, "Row " + IntToStr(index) + " is shorter than its " + IntToStr(cols) + " columns"};
    }
    if (layout.line != 0) break;
    plan.push_back({k, w, cols});
    for (int c = 0; c < cols; ++c) out.orbitals.push_back(std::make_unique<TMO>(n));
    const int after = k + 2 + n;
    int index = 0;
    const std::string_view s = t.Line(after);
    if (!IsBlank(s) && !IsHeaderOfNumbers(s) && ParseRowIndex(s, index) && index == n + 1) {
      layout = {after, "The vectors have more rows than the " + IntToStr(n) + " functions of the basis listing"};
      break;
    }
    out.nextLine = after;
    // the next block follows after blank lines; anything else ends the set.  NWChem prints more
    // after its vectors, so a file that ends here was cut between two blocks.
    int next = after;
    while (next <= last && IsBlank(t.Line(next))) ++next;
    if (next > last && static_cast<int>(out.orbitals.size()) < n) {
      layout = {last, "File corrupted"};
      ended = true;
      break;
    }
    k = (next <= last && IsHeaderOfNumbers(t.Line(next))) ? next : 0;
    if (k == 0) out.stopLine = std::min(next, last);
  }

  // the rows
  std::vector<double*> columns(out.orbitals.size());
  for (size_t c = 0; c < columns.size(); ++c) columns[c] = out.orbitals[c]->OccList.data();
  std::vector<TBlockFault> faults(plan.size());
  std::atomic<size_t> nextBlock{0};
  std::atomic<size_t> blocksDone{0};
  const auto work = [&]() {
    for (size_t b = nextBlock++; b < plan.size(); b = nextBlock++) {
      try {
        faults[b] = ReadBlockRows(t, plan[b], n, columns.data() + plan[b].first);
      } catch (...) {
        faults[b] = {plan[b].header, "The vectors cannot be read"};
      }
      ++blocksDone;
    }
  };
  // Large sets are read by a few threads; this thread reads too and reports the progress.
  const int64_t numbers = static_cast<int64_t>(columns.size()) * n;
  unsigned helpers = 0;
  if (numbers >= 200000 && plan.size() >= 8) helpers = std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1);
  std::vector<std::thread> threads;
  try {
    for (unsigned i = 0; i < helpers; ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // no thread to be had: this one reads everything
  }
  size_t reported = 0;
  for (size_t b = nextBlock++; b < plan.size(); b = nextBlock++) {
    try {
      faults[b] = ReadBlockRows(t, plan[b], n, columns.data() + plan[b].first);
    } catch (...) {
      faults[b] = {plan[b].header, "The vectors cannot be read"};
    }
    ++blocksDone;
    const size_t done = blocksDone.load();
    if (done - reported >= 5) {
      SetProgress(progressFrom + progressSpan * static_cast<double>(done) / static_cast<double>(plan.size()));
      reported = done;
    }
  }
  for (auto& th : threads) th.join();

  const TBlockFault* first = layout.line != 0 ? &layout : nullptr;
  for (const auto& f : faults)
    if (f.line != 0 && (!first || f.line < first->line)) first = &f;
  if (first) {
    lineNum = first->line;
    if (first == &layout && ended) throw EFileEnded();
    throw ENWChemReadError(first->message);
  }
}

// The energy of orbital j (1-based) of one spin: the eigenvalue list first, the analysis for
// orbitals that list leaves out or prints as asterisks.
enum class TEnergySource { None, Eigen, Analysis, Unreadable };

TEnergySource EnergyOf(const TEigenList& eig, const std::vector<TAnalysisItem>& an, int j, double& e) {
  const size_t i = static_cast<size_t>(j - 1);
  if (eig.present && i < eig.values.size() && eig.readable[i]) {
    e = eig.values[i];
    return TEnergySource::Eigen;
  }
  if (i < an.size() && an[i].present) {
    e = an[i].energy;
    return an[i].readable ? TEnergySource::Analysis : TEnergySource::Unreadable;
  }
  if (eig.present && i < eig.values.size()) return TEnergySource::Unreadable;
  return TEnergySource::None;
}

// The orbitals of one spin with their energies, as many as have one.  Unreadable energies are
// noted (0-based) in `unreadable`.  Vectors whose energies the output does not give are damage
// (the listings were printed, so lines of them were lost): ENWChemReadError naming the line after
// which the first missing orbital was expected (`titleLine` when none is printed).
void BuildSpin(TMOsSet& set, int spin, TVectorColumns& cols, const TEigenList& eig,
               const std::vector<TAnalysisItem>& an, std::vector<int>& unreadable, int titleLine, int& lineNum) {
  const int nmo = static_cast<int>(cols.orbitals.size());
  int count = 0;
  std::vector<double> energies;
  for (int j = 1; j <= nmo; ++j) {
    double e = 0;
    const TEnergySource src = EnergyOf(eig, an, j, e);
    if (src == TEnergySource::None) break;
    if (src == TEnergySource::Unreadable) unreadable.push_back(j - 1);
    energies.push_back(src == TEnergySource::Unreadable ? 0.0 : e * kEVPerHartree);
    ++count;
  }
  // Energies named past the first gap, or for more orbitals than the vectors hold, mean that lines
  // of one listing or the other were lost.
  int named = static_cast<int>(eig.present ? eig.values.size() : 0);
  for (size_t i = 0; i < an.size(); ++i)
    if (an[i].present) named = std::max(named, static_cast<int>(i) + 1);
  if (named > nmo) {
    Fail(lineNum, cols.stopLine > 0 ? cols.stopLine : titleLine,
         "The orbital energies name " + IntToStr(named) + " orbitals; the vectors end after " + IntToStr(nmo) +
             ", at this line");
  }
  // (the eigenvalue list names no orbital past `count`, so an analysis line does)
  if (count < named) {
    int line = titleLine;
    for (size_t i = static_cast<size_t>(count); i < an.size(); ++i)
      if (an[i].present) {
        line = an[i].line;
        break;
      }
    Fail(lineNum, line,
         "The orbital analysis leaves out orbital " + IntToStr(count + 1) + " but prints later ones, like this one");
  }
  // Without an eigenvalue list the analysis is the only source: it must name every orbital.
  if (count == 0 || (!eig.present && count < nmo)) {
    int line = titleLine;
    for (int j = 0; j < count && static_cast<size_t>(j) < an.size(); ++j)
      if (an[static_cast<size_t>(j)].line > 0) line = an[static_cast<size_t>(j)].line;
    Fail(lineNum, line,
         "The energies of the orbitals (the eigenvalue list or the orbital analysis) name " + IntToStr(count) +
             " of the " + IntToStr(nmo) + " orbitals of the vectors; orbital " + IntToStr(count + 1) +
             " was expected after this line");
  }
  for (int j = 0; j < count; ++j) {
    std::unique_ptr<TMO> mo = std::move(cols.orbitals[static_cast<size_t>(j)]);
    mo->Energy = energies[static_cast<size_t>(j)];
    const size_t i = static_cast<size_t>(j);
    if (i < an.size() && !an[i].symmetry.empty()) mo->SetSymmetry(an[i].symmetry);
    set.AddOrb(std::move(mo), spin);
  }
  cols.orbitals.clear();
}


std::string RangeText(const std::vector<int>& zeroBased) {
  TIntegerList l(zeroBased);
  return l.GetStringWithOptNums();
}

// The integer after "=" (or, without one, after ":") of an electron-count line.
bool CountOnLine(std::string_view s, int& v) {
  size_t p = s.find('=');
  if (p == std::string_view::npos) p = s.find(':');
  if (p == std::string_view::npos) return false;
  return TryParseInt(FirstToken(s.substr(p + 1)), v);
}

// The last line in 1..limit holding both texts.
int FindLastWithAll(const TNWChemText& t, std::string_view a, std::string_view b, int limit) {
  const std::vector<int> lines = t.FindAll(a, limit);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (FindCI(t.Line(*it), b) != std::string_view::npos) return *it;
  return 0;
}

}  // namespace

// ---- reader -----------------------------------------------------------------------------------

int TNWChemReader::FindVectorsLine(const TNWChemText& t) { return t.FindLast(kVectorsTitle); }

bool TNWChemReader::ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) {
  const auto t = TNWChemText::FromFile(fileName);
  return ReadAtoms(*t, atoms, lineNum);
}

bool TNWChemReader::ReadAtoms(const TNWChemText& t, TAtoms& atoms, int& lineNum, int beforeLine) {
  if (beforeLine < 0) beforeLine = FindVectorsLine(t);
  int n = beforeLine > 0 ? t.FindLast(kCoordinatesTitle, beforeLine) : t.FindLast(kCoordinatesTitle);
  if (n == 0) n = t.FindFrom(1, kCoordinatesTitle);
  if (n == 0) return false;
  lineNum = n;
  // NWChem's title names its own factor ("scale by  1.889725989"), 7e-8 smaller than the program's:
  // the atoms keep the program's bohr, as every other reader's do.
  const double unit = FindCI(t.Line(n), "angstroms") != std::string_view::npos ? kAngstromToBohr : 1.0;
  // the title, a blank line, the column names and a rule; then one line per atom
  int count = 0;
  for (int k = n + 4; k <= t.LineCount(); ++k) {
    const std::string_view s = t.Line(k);
    if (IsBlank(s)) break;
    lineNum = k;
    int index = 0;
    std::string tag;
    double charge = 0, xyz[3];
    RequireText(t, k, k, lineNum);
    if (!ParseAtomRow(s, index, tag, charge, xyz)) Fail(lineNum, k, "The geometry line cannot be read");
    if (index != count + 1) Fail(lineNum, k, "Atom " + IntToStr(index) + " where " + IntToStr(count + 1) + " was expected");
    if (std::fabs(charge) > 1000) Fail(lineNum, k, "The charge of atom " + IntToStr(index) + " cannot be used");
    auto atom = std::make_unique<TAtom>(xyz[0] * unit, xyz[1] * unit, xyz[2] * unit, ElementOfTag(tag));
    atom->Name1 = tag;
    atom->Number = atoms.Count() + 1;
    atom->Charge = RoundToInt(charge);
    atoms.Add(std::move(atom));
    ++count;
  }
  atoms.SetSelfAsParentToAtoms();
  return true;
}

std::unique_ptr<TBasis> TNWChemReader::ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) {
  const auto t = TNWChemText::FromFile(fileName);
  return ReadBasis(*t, atoms, lineNum);
}

std::unique_ptr<TBasis> TNWChemReader::ReadBasis(const TNWChemText& t, TAtoms& atoms, int& lineNum, int beforeLine) {
  if (beforeLine < 0) beforeLine = FindVectorsLine(t);
  int title = beforeLine > 0 ? t.FindLast(kBasisTitle, beforeLine) : 0;
  if (title == 0) title = t.FindFrom(1, kBasisTitle);
  if (title == 0) return nullptr;
  lineNum = title;
  const bool pure = FindCI(t.Line(title), "spherical") != std::string_view::npos;
  const int last = t.LineCount();
  const auto need = [&](int k) {
    if (k > last) {
      lineNum = last;
      throw EFileEnded();
    }
  };

  std::vector<TRawElement> elements;
  int k = title + 2;
  need(k);
  while (!IsBlank(t.Line(k))) {
    lineNum = k;
    TRawElement el;
    el.name = std::string(FirstToken(t.Line(k)));
    k += 4;  // the rule, the column names, their rule; then the first shell line
    need(k);
    for (;;) {
      const std::string_view first = TrimSV(t.Line(k));
      if (first.empty() || first[0] < '0' || first[0] > '9') break;
      int shellNo = 0, no = 0;
      std::string letter, l2;
      TRawShell shell, pShell;
      bool sp = false;
      for (bool firstLine = true; !IsBlank(t.Line(k)); ++k, firstLine = false) {
        lineNum = k;
        double e, c, c2;
        if (!ParseShellRow(t.Line(k), no, l2, e, c, c2)) Fail(lineNum, k, "The basis line cannot be read");
        if (firstLine) {
          shellNo = no;
          letter = l2;
          const int L = ShellLetterToL(letter);
          if (L < 0) Fail(lineNum, k, "Shells of type '" + letter + "' are not supported");
          sp = L == 100;
          shell.L = sp ? 0 : L;
          pShell.L = 1;
        } else if (no != shellNo || l2 != letter) {
          Fail(lineNum, k, "A shell line of shell " + IntToStr(no) + " inside shell " + IntToStr(shellNo));
        }
        if (!(e > 0)) Fail(lineNum, k, "The exponent cannot be used");
        shell.expsCoefs.push_back({e, c});
        if (sp) pShell.expsCoefs.push_back({e, c2});
        need(k + 1);
      }
      el.shells.push_back(std::move(shell));
      if (sp) el.shells.push_back(std::move(pShell));
      ++k;  // past the blank line
      need(k);
    }
    elements.push_back(std::move(el));
  }

  RequireText(t, title, k, lineNum);
  // How much the listing expands to over the atoms, before anything is made.
  int64_t functions = 0, primitives = 0;
  std::vector<const TRawElement*> ofAtom(static_cast<size_t>(atoms.Count()), nullptr);
  for (int i = 0; i < atoms.Count(); ++i) {
    const TRawElement* el = FindOfTag(elements, *atoms.Get(i));
    ofAtom[static_cast<size_t>(i)] = el;
    if (!el) continue;
    for (const auto& sh : el->shells) {
      const int size = pure ? GetPureShellSize(sh.L) : GetCartShellSize(sh.L);
      functions += size;
      primitives += static_cast<int64_t>(size) * static_cast<int64_t>(sh.expsCoefs.size());
    }
    if (functions > kMaxBasisFunctions || primitives > kMaxPrimitives)
      Fail(lineNum, title, "The basis listing gives more than " + IntToStr(functions) + " basis functions (" +
                               IntToStr(primitives) + " primitives): too many to load");
  }

  TShellBasis shells(&atoms);
  for (int i = 0; i < atoms.Count(); ++i) {
    const TRawElement* el = ofAtom[static_cast<size_t>(i)];
    if (!el) continue;
    for (const auto& sh : el->shells) shells.Add(sh.L, sh.expsCoefs, atoms.Get(i), pure);
  }
  std::unique_ptr<TBasis> basis = shells.GetBasis(true, pure, kNWChemAOsOrdering, true);
  basis->SetLastFirstBasisFunctionToParentAtoms();
  return basis;
}

// ---- effective core potentials ----------------------------------------------------------------

namespace {

// One channel of a potential as printed: the local part ("U L") or a projection ("U-d").
struct TRawChannel {
  int shell = 0;     // NWChem's number of the channel
  int L = -1;        // the projection's angular momentum; -1 for the local part
  std::vector<std::array<double, 3>> terms;  // r-power, exponent, coefficient
};

struct TRawPotential {
  std::string name;  // the tag
  int core = 0;
  int line = 0;  // the "Replaces" line
  std::vector<TRawChannel> channels;
};

// One term line: "  1 U L       Both         0.00        1.071570      -0.074762" or
// "  2 U-s       Both  ...": channel number, channel name, the part of the potential (scalar, or
// both), r-power, exponent, coefficient.  False for any other text.
bool ParseEcpTerm(std::string_view s, int& shell, int& L, double term[3]) {
  const int n = TokenCount(s);
  if (n != 6 && n != 7) return false;
  if (!TryParseInt(Token(s, 0), shell) || shell < 1) return false;
  const std::string_view name = Token(s, 1);
  std::string_view part;
  if (n == 7) {  // "U L": the local part
    if (!SameText(name, "U") || !SameText(Token(s, 2), "L")) return false;
    L = -1;
    part = Token(s, 3);
  } else {  // "U-s", "U-p", ...
    if (name.size() != 3 || (name[0] != 'U' && name[0] != 'u') || name[1] != '-') return false;
    L = ShellLetterToL(name.substr(2));
    if (L < 0 || L > 6) return false;
    part = Token(s, 2);
  }
  // The spin-orbit part of a potential is not kept; a line of it is no scalar term.
  if (!SameText(part, "Both") && !SameText(part, "Scalar")) return false;
  for (int i = 0; i < 3; ++i)
    if (!TryParseNumber(Token(s, n - 3 + i), term[i])) return false;
  return true;
}

}  // namespace

std::unique_ptr<TECP> TNWChemReader::ReadPseudoPotentials(const std::string& fileName, const TAtoms& atoms,
                                                          int& lineNum) {
  const auto t = TNWChemText::FromFile(fileName);
  return ReadPseudoPotentials(*t, atoms, lineNum);
}

std::unique_ptr<TECP> TNWChemReader::ReadPseudoPotentials(const TNWChemText& t, const TAtoms& atoms, int& lineNum,
                                                          int beforeLine) {
  if (beforeLine < 0) beforeLine = FindVectorsLine(t);
  int title = beforeLine > 0 ? t.FindLast(kEcpTitle, beforeLine) : 0;
  if (title == 0) title = t.FindFrom(1, kEcpTitle);
  if (title == 0) return nullptr;
  lineNum = title;
  const int last = t.LineCount();
  const auto skip = [&](int k, auto&& passOver) {
    while (k <= last && passOver(t.Line(k))) ++k;
    if (k > last) {
      lineNum = last;
      throw EFileEnded();
    }
    return k;
  };
  std::vector<TRawPotential> raw;
  // the rule under the title, then per tag: "I (Iodine) Replaces 46 electrons", a rule, the
  // column names and their rule, the terms with a blank line after each channel
  int k = skip(title + 1, [](std::string_view s) { return IsBlank(s) || IsRule(s); });
  for (;;) {
    const std::string_view s = t.Line(k);
    lineNum = k;
    const size_t at = FindCI(s, "Replaces");
    if (at == std::string_view::npos || FindCI(s, "electrons") == std::string_view::npos) {
      // The listing has ended, unless the line is a term whose tag line was lost.
      int shell = 0, L = 0;
      double term[3];
      if (raw.empty() || ParseEcpTerm(s, shell, L, term))
        Fail(lineNum, k, "The line naming the element of an effective core potential was expected here");
      break;
    }
    TRawPotential p;
    p.name = std::string(FirstToken(s));
    p.line = k;
    if (!TryIntAfterMarker(s, "Replaces", p.core) || p.core < 0 || p.core > 200)
      Fail(lineNum, k, "The core electrons of the effective core potential cannot be read");
    k = skip(k + 1, [](std::string_view l) { return IsBlank(l) || IsRule(l) || FindCI(l, "Channel") != std::string_view::npos; });
    for (;;) {
      const std::string_view l = t.Line(k);
      lineNum = k;
      int shell = 0, L = 0;
      double term[3];
      if (!ParseEcpTerm(l, shell, L, term)) {
        const std::string_view first = TrimSV(l);
        if (!first.empty() && first[0] >= '0' && first[0] <= '9')
          Fail(lineNum, k, "The term of the effective core potential cannot be read");
        break;  // the next tag, or the end of the listing
      }
      if (term[0] != std::nearbyint(term[0]) || std::fabs(term[0]) > 10 || !(term[1] > 0))
        Fail(lineNum, k, "The term of the effective core potential cannot be used");
      if (p.channels.empty() || p.channels.back().shell != shell) {
        // channels are numbered from 1 up, each once, the local part at most once
        const int expected = p.channels.empty() ? 1 : p.channels.back().shell + 1;
        bool twice = false;
        for (const auto& c : p.channels) twice = twice || c.L == L;
        if (shell != expected || twice)
          Fail(lineNum, k, "Channel " + IntToStr(shell) + " of the effective core potential where " + IntToStr(expected) +
                               " was expected");
        p.channels.push_back({shell, L, {}});
      } else if (p.channels.back().L != L) {
        Fail(lineNum, k, "A term of another channel inside channel " + IntToStr(shell));
      }
      p.channels.back().terms.push_back({term[0], term[1], term[2]});
      k = skip(k + 1, [](std::string_view b) { return IsBlank(b); });
    }
    if (p.channels.empty()) Fail(lineNum, p.line, "The effective core potential has no terms");
    raw.push_back(std::move(p));
  }
  RequireText(t, title, k, lineNum);

  // One potential per atom in atom order (the form the other readers give); the local part first.
  auto ecp = std::make_unique<TECP>();
  for (int i = 0; i < atoms.Count(); ++i) {
    const TAtom& a = *atoms.Get(i);
    const TRawPotential* of = FindOfTag(raw, a);
    const int z = std::max(ElementNumberOfAtom(a), 0);
    if (of && of->core > z) Fail(lineNum, of->line, "The potential replaces more electrons than atom " + IntToStr(i + 1) + " has");
    auto potential = std::make_unique<TRLPseudoPetential>(z, of ? of->core : 0);
    if (of) {
      potential->ElementCustomName = of->name;
      int maxL = -1;
      const TRawChannel* local = nullptr;
      for (const auto& c : of->channels) {
        maxL = std::max(maxL, c.L);
        if (c.L < 0) local = &c;
      }
      TRLItem* block = potential->AddBlock(maxL + 1, true);
      if (local) {
        for (const auto& term : local->terms) block->AddTerm(static_cast<int>(term[0]), term[1], term[2]);
      } else {
        block->AddTerm(2, 1.0, 0.0);  // the zero local part NWChem does not print
      }
      for (const auto& c : of->channels) {
        if (c.L < 0) continue;
        block = potential->AddBlock(c.L, false);
        for (const auto& term : c.terms) block->AddTerm(static_cast<int>(term[0]), term[1], term[2]);
      }
    }
    ecp->RLPseudoPetentials->Add(potential.release());
  }
  return ecp;
}

double TNWChemReader::GetScfEnergy(const std::string& fileName) {
  const auto t = TNWChemText::FromFile(fileName);
  return GetScfEnergy(*t);
}

double TNWChemReader::GetScfEnergy(const TNWChemText& t, int* energyLine) {
  // "Total SCF energy =", "Total DFT energy =": one word between "Total" and "energy".
  int found = 0;
  for (int k : t.FindAll(" energy =")) {
    const std::string_view s = t.Line(k);
    const size_t e = s.find(" energy =");
    const size_t b = s.find("Total ");
    if (b == std::string_view::npos || e == std::string_view::npos || b > e) continue;
    const std::string_view word = TrimSV(s.substr(b + 6, e - b - 6));
    if (word.empty() || word.find(' ') != std::string_view::npos) continue;
    found = k;
  }
  if (energyLine) *energyLine = found;
  if (found == 0) return 0;
  const std::string_view s = t.Line(found);
  return ParseNumber(FirstToken(s.substr(s.find(" energy =") + 9)));
}

std::unique_ptr<TMOsSet> TNWChemReader::ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                                int& lineNum) {
  const auto t = TNWChemText::FromFile(fileName);
  return ReadMOs(*t, atoms, basis, lineNum);
}

std::unique_ptr<TMOsSet> TNWChemReader::ReadMOs(const TNWChemText& t, TAtoms& atoms, TBasis* basis, int& lineNum,
                                                int vectorsLine, int* vectorsEnd, int* listedVectors) {
  const int vec = vectorsLine >= 0 ? vectorsLine : FindVectorsLine(t);
  if (vec == 0) {
    lineNum = t.LineCount();
    throw EMosNotFoundNWChem();
  }
  if (!basis || basis->Size() == 0) Fail(lineNum, vec, "The output holds no basis set for the vectors");
  const int n = basis->Size();

  // 1. electron counts: the last ones printed before the vectors
  const int closed = t.FindLast("closed shells  ", vec);
  const int alpha = t.FindLast("Alpha electrons", vec);
  const int cl = std::max(closed, alpha);
  if (cl == 0) Fail(lineNum, vec, "The output holds no electron counts (\"closed shells\" or \"Alpha electrons\")");
  lineNum = cl;
  int nA = 0, nB = 0, v = 0;
  if (!CountOnLine(t.Line(cl), v) || v < 0) Fail(lineNum, cl, "The electron count cannot be read");
  nA = v;
  if (cl == closed) nB = v;
  if (cl + 1 > t.LineCount()) {
    lineNum = cl;
    throw EFileEnded();
  }
  RequireText(t, cl, cl + 1, lineNum);
  const std::string_view next = t.Line(cl + 1);
  if (FindCI(next, "beta") != std::string_view::npos) {
    if (!CountOnLine(next, v) || v < 0) Fail(lineNum, cl + 1, "The electron count cannot be read");
    nB = v;
  } else if (FindCI(next, "open shells  ") != std::string_view::npos) {
    if (!CountOnLine(next, v) || v < 0) Fail(lineNum, cl + 1, "The electron count cannot be read");
    nA += v;
  }
  SetProgress(0.25);

  // 2. energies: the eigenvalue lists and the orbital analysis printed with the vectors (after
  // the vectors of an earlier run, whose energies would belong to other orbitals)
  const int earlier = t.FindLast(kVectorsTitle, vec - 1);
  bool uhf = false;
  TEigenList eigA, eigB;
  int eTitle = FindLastWithAll(t, "eigenvalues", "Final", vec);
  if (eTitle <= earlier) eTitle = 0;
  if (eTitle > 0) {
    int aTitle = eTitle, bTitle = 0;
    if (FindCI(t.Line(eTitle), "beta") != std::string_view::npos) {
      bTitle = eTitle;
      aTitle = FindLastWithAll(t, "alpha eigenvalues", "Final", eTitle - 1);
      if (aTitle <= earlier) aTitle = 0;
      uhf = true;
    } else if (FindCI(t.Line(eTitle), "alpha") != std::string_view::npos) {
      uhf = true;
    }
    if (aTitle > 0) ReadEigenList(t, aTitle, vec, n, eigA, lineNum);
    if (bTitle > 0) ReadEigenList(t, bTitle, vec, n, eigB, lineNum);
  }
  std::vector<TAnalysisItem> anA, anB;
  int anTitle = FindLastWithAll(t, "Molecular Orbital Analysis", "Final", vec);
  if (anTitle <= earlier) anTitle = 0;
  int anTitleA = 0, anTitleB = 0;
  std::vector<std::pair<int, int>> analysisBlocks;  // title, the line that ended the block
  if (anTitle > 0) {
    const std::string_view s = t.Line(anTitle);
    if (FindCI(s, "Beta Molecular") != std::string_view::npos) {
      uhf = true;
      anTitleB = anTitle;
      analysisBlocks.push_back({anTitle, ReadAnalysis(t, anTitle, vec, n, anB, lineNum)});
      const int a = FindLastWithAll(t, "Alpha Molecular Orbital Analysis", "Final", anTitle - 1);
      if (a > earlier) {
        anTitleA = a;
        analysisBlocks.push_back({a, ReadAnalysis(t, a, vec, n, anA, lineNum)});
      }
    } else {
      if (FindCI(s, "Alpha Molecular") != std::string_view::npos) uhf = true;
      anTitleA = anTitle;
      analysisBlocks.push_back({anTitle, ReadAnalysis(t, anTitle, vec, n, anA, lineNum)});
    }
  }
  // Orbitals of an analysis whose title was lost would leave the energies they give unread.
  if (const int stray = StrayAnalysisLine(t, std::max(earlier, eTitle), vec, analysisBlocks))
    Fail(lineNum, stray, "This orbital of the analysis is outside any analysis block (its title is missing)");
  SetProgress(0.5);

  // 3. vectors: one set of columns, a second (beta) one for unrestricted results
  auto set = NewObj<TMOsSet>();
  set->AOsOrdering = kNWChemAOsOrdering;
  set->SetHasEnergy(true);
  set->Atoms = &atoms;
  set->Basis = basis;
  const int passes = uhf ? 2 : 1;
  TVectorColumns colsA, colsB;
  int header = RequireBlockHeader(t, vec + 1, uhf ? "alpha vectors" : "vectors", lineNum);
  ReadVectorColumns(t, header, n, colsA, lineNum, 0.5, 0.5 / passes);
  if (uhf) {
    header = RequireBlockHeader(t, colsA.nextLine, "beta vectors", lineNum);
    ReadVectorColumns(t, header, n, colsB, lineNum, 0.75, 0.25);
  }

  if (vectorsEnd) *vectorsEnd = (uhf ? colsB : colsA).nextLine - 1;
  if (listedVectors) *listedVectors = static_cast<int>(std::max(colsA.orbitals.size(), colsB.orbitals.size()));

  // 4. orbitals
  set->IsUHF = uhf;
  std::vector<int> badA, badB;
  BuildSpin(*set, uhf ? kSpinAlpha : kSpinRestricted, colsA, eigA, anA, badA, anTitleA > 0 ? anTitleA : vec, lineNum);
  if (uhf) BuildSpin(*set, kSpinBeta, colsB, eigB, anB, badB, anTitleB > 0 ? anTitleB : vec, lineNum);
  if (!badA.empty() || !badB.empty()) {
    if (!badA.empty()) RepairEnergies(*set->GetOrbsSet(uhf ? kSpinAlpha : kSpinRestricted));
    if (uhf && !badB.empty()) RepairEnergies(*set->GetOrbsSet(kSpinBeta));
    ShowMessageBox("Energies of the following orbitals were not correctly read:\n" + RangeText(badA) +
                       " from alpha MOs and \n" + RangeText(badB) + " from beta MOs",
                   "Warning", TMessageKind::Warning);
  }
  set->SetOccs(nA, nB);

  // 5. the coefficients in the program's normalisation and signs
  bool pure = false;
  for (int i = 0; i < n && !pure; ++i) {
    const int code = basis->Get(i)->m;
    pure = IsPureAO(code) && !IsCartesianAO(code);
  }
  std::vector<double> factor(static_cast<size_t>(n));
  bool anyFactor = false;
  for (int i = 0; i < n; ++i) {
    factor[static_cast<size_t>(i)] = NWChemCoefficientFactor(basis->Get(i)->m, pure);
    anyFactor = anyFactor || factor[static_cast<size_t>(i)] != 1.0;
  }
  if (anyFactor)
    for (TCustomOrbitals* orbs : {set->FAlphaOrbitals, set->OwnBetaList()}) {
      if (!orbs) continue;
      for (int j = 0; j < orbs->Count(); ++j) {
        double* c = orbs->Get(j)->OccList.data();
        for (int i = 0; i < n; ++i) c[i] *= factor[static_cast<size_t>(i)];
      }
    }
  SetProgress(1.0);
  return set;
}

// ---- reader kind ---------------------------------------------------------------------------

bool TNWChemReaderKind::ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) const {
  return TNWChemReader::ReadAtoms(fileName, atoms, lineNum);
}
std::unique_ptr<TBasis> TNWChemReaderKind::ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) const {
  return TNWChemReader::ReadBasis(fileName, atoms, lineNum);
}
std::unique_ptr<TMOsSet> TNWChemReaderKind::ReadMOs(const std::string& fileName, TAtoms& atoms, TBasis* basis,
                                                    int& lineNum) const {
  return TNWChemReader::ReadMOs(fileName, atoms, basis, lineNum);
}
double TNWChemReaderKind::GetScfEnergy(const std::string& fileName) const {
  return TNWChemReader::GetScfEnergy(fileName);
}
std::unique_ptr<TECP> TNWChemReaderKind::ReadPseudoPetential(const std::string& fileName, TAtoms& atoms) const {
  int lineNum = 0;
  return TNWChemReader::ReadPseudoPotentials(fileName, atoms, lineNum);
}
std::unique_ptr<TCISCalculatedSpectr> TNWChemReaderKind::ReadCISSpectrum(const std::string& fileName,
                                                                         int& lineNum) const {
  return TNWChemReader::ReadCISSpectrum(fileName, lineNum);
}
std::unique_ptr<TEOMCalculatedSpectr> TNWChemReaderKind::ReadEOMSpectrum(const std::string& fileName) const {
  return TNWChemReader::ReadEOMSpectrum(fileName);
}

const TNWChemReaderKind& NWChemReaderKind() {
  static const TNWChemReaderKind kind;
  return kind;
}

}  // namespace zt
