// Gaussian reader: the shared reading state, atoms from the MO listing, orientation tables and
// the SCF energy.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <immintrin.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <charconv>
#include <cmath>

#include "chem/aolabels.h"
#include "core/format.h"
#include "core/textutil.h"
#include "core/units.h"
#include "import/gaussian.h"
#include "import/gaussianinternal.h"

namespace zt {

namespace gaussian_text {
std::string MosNotFoundText() {
  return std::string("No molecular orbitals set was found.") + kCR +
         "It is recommended to use the following input line for gaussian files:" + kCR +
         "   #P [Method]/[Basis] GFINPUT POP=FULL  " + kCR +
         "It is also recommended to use SINGLE POINT outputs in any case";
}
}  // namespace gaussian_text

EGaussianReadError::EGaussianReadError(const std::string& fileName, int lineNum, const std::string& cause)
    : EErrorReading("Cannot read file '" + fileName + "'" + gaussian_text::kCR + "Error in line " +
                    IntToStr(lineNum) + " or next" + gaussian_text::kCR + cause),
      cause_(cause),
      lineNum_(lineNum) {}

namespace gaussian_internal {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

const char* MarkText(TMark mark) {
  switch (mark) {
    case TMark::Oniom: return gaussian_text::kOniomMark;
    // " orientation:" ends the titles "Z-Matrix orientation:", "Standard orientation:" and
    // "Input orientation:": its last line is at or after the last table's.
    case TMark::Orientation: return " orientation:";
    case TMark::Stationary: return "Stationary point found";
    case TMark::StepsExceeded: return "Number of steps exceeded";
    case TMark::ScfDone: return "SCF Done";
    case TMark::Excitation: return "Excitation energies and oscillator strengths";
    case TMark::EomTitle: return "EOM-CCSD transition properties";
    case TMark::CcConverged: return "CI/CC converged in  ";
    case TMark::Count: break;
  }
  return "";
}

TGaussFacts::TGaussFacts(std::string fileName) : fileName_(std::move(fileName)) {
  for (int& l : lines_) l = -2;  // not searched yet
}

TGaussFacts::~TGaussFacts() {
  if (data_ && run_.empty()) ::munmap(const_cast<char*>(data_), size_);
}

void TGaussFacts::Map() const {
  mapped_ = true;
  const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (TFileRunView::ReadViewText(fd, run_)) {
    if (!run_.empty()) {
      data_ = run_.data();
      size_ = run_.size();
    }
  } else if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p != MAP_FAILED) {
      data_ = static_cast<const char*>(p);
      size_ = static_cast<size_t>(st.st_size);
    }
  }
  ::close(fd);
}

namespace {

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// The pattern (lower-case ASCII) stands at p, letter case ignored.
inline bool MatchesAt(const char* p, const std::string& pattern) {
  for (size_t i = 0; i < pattern.size(); ++i)
    if (AsciiLower(p[i]) != pattern[i]) return false;
  return true;
}

// The patterns checked at every start position from `from` on (the end of the file).
void LastMatchesScalar(const char* d, size_t n, size_t from, const std::vector<std::string>& patterns,
                       std::vector<int64_t>& last) {
  for (size_t i = from; i < n; ++i)
    for (size_t k = 0; k < patterns.size(); ++k)
      if (i + patterns[k].size() <= n && MatchesAt(d + i, patterns[k])) last[k] = static_cast<int64_t>(i);
}

// Two positions of a pattern whose bytes filter the candidates: its first and its last letter
// (letters are rare in the long numeric parts of an output; blanks and punctuation are not).
struct TFilterBytes {
  size_t a = 0, b = 0;
};
TFilterBytes FilterBytesOf(const std::string& pattern) {
  TFilterBytes f;
  const auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
  size_t i = 0;
  while (i < pattern.size() && !letter(pattern[i])) ++i;
  size_t j = pattern.size();
  while (j > i + 1 && !letter(pattern[j - 1])) --j;
  if (i < pattern.size() && j > i + 1) {
    f.a = i;
    f.b = j - 1;
  } else {
    f.b = pattern.empty() ? 0 : pattern.size() - 1;
  }
  return f;
}

// All patterns in one pass: 32 start positions at a time; a position is a candidate of a
// pattern when its two filter bytes match with bit 5 set (a superset of the case-blind match);
// candidates are then compared in full.  Answers the position where the scalar tail goes on.
__attribute__((target("avx2"))) size_t LastMatchesAvx2(const char* d, size_t n, const std::vector<std::string>& patterns,
                                                      std::vector<int64_t>& last) {
  size_t maxLen = 0;
  for (const std::string& p : patterns) maxLen = std::max(maxLen, p.size());
  if (patterns.empty() || patterns.size() > 16 || n < maxLen + 32) return 0;
  const __m256i bit5 = _mm256_set1_epi8(0x20);
  __m256i byteA[16], byteB[16];
  TFilterBytes at[16];
  for (size_t k = 0; k < patterns.size(); ++k) {
    at[k] = FilterBytesOf(patterns[k]);
    byteA[k] = _mm256_set1_epi8(static_cast<char>(patterns[k][at[k].a] | 0x20));
    byteB[k] = _mm256_set1_epi8(static_cast<char>(patterns[k][at[k].b] | 0x20));
  }
  const size_t end = n - maxLen - 31;  // every load of a block stays inside the data
  // The file in pieces that stay in the cache while every pattern goes over them, so that the
  // memory is read once and each pattern's two constants stay in registers.
  constexpr size_t kPiece = 1 << 16;
  size_t i = 0;
  for (size_t piece = 0; piece < end; piece += kPiece) {
    const size_t pieceEnd = std::min(end, piece + kPiece);
    for (size_t k = 0; k < patterns.size(); ++k) {
      const __m256i a = byteA[k], b = byteB[k];
      const char* da = d + at[k].a;
      const char* db = d + at[k].b;
      for (i = piece; i < pieceEnd; i += 32) {
        const __m256i va = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(da + i)), bit5);
        const __m256i vb = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(db + i)), bit5);
        uint32_t m = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(va, a), _mm256_cmpeq_epi8(vb, b))));
        while (m) {
          const size_t pos = i + static_cast<size_t>(__builtin_ctz(m));
          if (MatchesAt(d + pos, patterns[k])) last[k] = std::max(last[k], static_cast<int64_t>(pos));
          m &= m - 1;
        }
      }
    }
  }
  return i;
}

}  // namespace

int TGaussFacts::LastLine(TMark mark) const {
  int& line = lines_[static_cast<int>(mark)];
  if (line != -2) return line;
  if (!mapped_) Map();
  if (!data_) {
    for (int& l : lines_) l = -1;
    return -1;
  }
  // Every mark at once: the loader needs nearly all of them, and one pass reads the file once.
  const int count = static_cast<int>(TMark::Count);
  std::vector<std::string> patterns;
  for (int k = 0; k < count; ++k) {
    std::string p = MarkText(static_cast<TMark>(k));
    for (char& c : p) c = AsciiLower(c);
    patterns.push_back(std::move(p));
  }
  std::vector<int64_t> last(patterns.size(), -1);
  size_t from = 0;
  if (__builtin_cpu_supports("avx2")) from = LastMatchesAvx2(data_, size_, patterns, last);
  LastMatchesScalar(data_, size_, from, patterns, last);
  // Line numbers: the line ends before each match, counted as the line reader ends lines (LF,
  // CR LF, or a lone CR), in one walk up to the last match.
  std::vector<std::pair<int64_t, int>> found;
  for (int k = 0; k < count; ++k) {
    if (last[k] >= 0)
      found.emplace_back(last[k], k);
    else
      lines_[k] = 0;
  }
  std::sort(found.begin(), found.end());
  int64_t ends = 0, at = 0;
  for (const auto& [offset, k] : found) {
    const char* b = data_ + at;
    const char* e = data_ + offset;
    ends += std::count(b, e, '\n');
    if (std::memchr(b, '\r', static_cast<size_t>(e - b)))
      for (const char* q = b; q < e; ++q)
        if (*q == '\r' && (q + 1 >= data_ + size_ || q[1] != '\n')) ++ends;
    at = offset;
    lines_[k] = ends >= INT_MAX ? -1 : static_cast<int>(ends) + 1;
  }
  return line;
}

TGaussFile::TGaussFile(const std::string& fileName, int& lineNum, const TGaussFacts* facts)
    : fileName_(fileName), lineNum_(lineNum), f_(fileName), facts_(facts) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0) fileSize_ = static_cast<int64_t>(st.st_size);
}

TGaussFile::~TGaussFile() = default;

const TGaussFacts& TGaussFile::Facts() {
  if (facts_) return *facts_;
  if (!ownFacts_) ownFacts_ = std::make_unique<TGaussFacts>(fileName_);
  return *ownFacts_;
}

bool TGaussFile::Anywhere(TMark mark) {
  const int line = LastLine(mark);
  return line < 0 ? FileContainsText(fileName_, MarkText(mark)) : line > 0;
}

void TGaussFile::ApplyOniomRule() { oniom_ = Anywhere(TMark::Oniom); }

void TGaussFile::Rewind() { ResetAndReadLine(lineNum_, f_, s_); }

void TGaussFile::RewindOniom() {
  Rewind();
  if (oniom_) FindLine(lineNum_, f_, s_, gaussian_text::kOniomMark);
}

void TGaussFile::Next() { ReadLine(lineNum_, f_, s_); }

bool TGaussFile::GoToMarkLine(int line, std::string_view text) {
  ResetAndReadLine(lineNum_, f_, s_);
  while (lineNum_ < line) ReadLine(lineNum_, f_, s_);
  return ContainsText(s_, text);
}

bool TGaussFile::FindLast(TMark mark) {
  const char* text = MarkText(mark);
  const int line = LastLine(mark);
  if (line < 0) return FindLastLine(lineNum_, f_, s_, text);
  if (line == 0) {
    ResetAndReadLine(lineNum_, f_, s_);
    return false;
  }
  if (GoToMarkLine(line, text)) return true;
  return FindLastLine(lineNum_, f_, s_, text);  // the byte search and the lines disagree
}

bool ParseNumberFieldSlow(std::string_view field, double& value) {
  size_t b = 0, e = field.size();
  while (b < e && static_cast<unsigned char>(field[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(field[e - 1]) <= ' ') --e;
  if (b == e) return false;
  const char* first = field.data() + b;
  const char* last = field.data() + e;
  if (*first == '+') ++first;  // from_chars takes no plus sign
  if (first == last) return false;
  // Digits, a point, a sign and an exponent only: no "inf", "nan" or hexadecimal text.
  const char c0 = *first;
  if (!(c0 == '-' || c0 == '.' || (c0 >= '0' && c0 <= '9'))) return false;
  double v = 0;
  auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != last) {
    // Fortran exponents: the same text with "D" read as "E" (a field is short; copy it).
    const size_t n = static_cast<size_t>(last - first);
    if (n > 64) return false;
    char buf[64];
    bool changed = false;
    for (size_t i = 0; i < n; ++i) {
      char c = first[i];
      if (c == 'D' || c == 'd') {
        c = 'E';
        changed = true;
      }
      buf[i] = c;
    }
    if (!changed) return false;
    r = std::from_chars(buf, buf + n, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != buf + n) return false;
  }
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

double NumberField(std::string_view field) {
  double v = 0;
  if (!ParseNumberField(field, v))
    throw EConvertError("'" + Trim(field) + "' is not a valid floating point value");
  return v;
}

std::string_view Columns(std::string_view s, int from, int count) {
  if (from < 1) from = 1;
  if (count <= 0 || static_cast<size_t>(from) > s.size()) return {};
  return s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(count));
}

std::string_view ColumnsFrom(std::string_view s, int from) {
  if (from < 1) from = 1;
  if (static_cast<size_t>(from) > s.size()) return {};
  return s.substr(static_cast<size_t>(from - 1));
}

bool DigitsAndBlanksOnly(std::string_view s) {
  for (char c : s)
    if (c != ' ' && !(c >= '0' && c <= '9')) return false;
  return true;
}

int TokenCount(std::string_view s) {
  int n = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i == s.size()) break;
    ++n;
    while (i < s.size() && !IsBlank(s[i])) ++i;
  }
  return n;
}

std::string LineCause(int lineNum, const std::string& cause) { return "Line " + IntToStr(lineNum) + ": " + cause; }

void RaiseGaussianReadError(const std::string& fileName, int lineNum, const std::string& cause) {
  throw EGaussianReadError(fileName, lineNum, cause);
}

double ScfEnergyOfLine(const std::string& s) {
  const size_t eq = s.find('=');
  if (eq == std::string::npos) return 0;
  int pos = static_cast<int>(eq) + 2;
  std::string token;
  ReadToken(s, pos, token);
  double v = 0;
  return ParseNumberField(token, v) ? v : 0;
}

void ReadOrientationTable(TGaussFile& g, TAtoms& atoms) {
  g.Skip(5);  // dashes, two heads, dashes; the fifth line is the first atom row
  int k = 0;
  while (!ContainsText(g.S(), "-----")) {
    TAtom* atom;
    if (atoms.Count() <= k) {
      auto fresh = std::make_unique<TAtom>();
      atom = fresh.get();
      atoms.Add(std::move(fresh));  // the owning list becomes the atom's parent
    } else {
      atom = atoms.Get(k);
    }
    atom->Charge = RoundToInt(NumberField(Columns(g.S(), 8, 14)));
    atom->X = NumberField(Columns(g.S(), 35, 12)) / kBohrToAngstrom;
    atom->Y = NumberField(Columns(g.S(), 47, 12)) / kBohrToAngstrom;
    atom->Z = NumberField(Columns(g.S(), 59, 12)) / kBohrToAngstrom;
    ++k;
    g.Next();
  }
}

}  // namespace gaussian_internal

using namespace gaussian_internal;

bool TGaussianReader::ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) {
  return ReadAtomsEx(fileName, atoms, lineNum, nullptr);
}

bool gaussian_internal::ReadAtomsEx(const std::string& fileName, TAtoms& atoms, int& lineNum,
                                    const TGaussFacts* facts) {
  TGaussFile g(fileName, lineNum, facts);
  g.ApplyOniomRule();
  g.RewindOniom();
  int nbf = 0;
  if (FindLineWithAll(g.LineNum(), g.F(), g.S(), "cartesian basis functions", "primitive gaussians",
                      "basis functions"))
    nbf = GetIntAt(g.S(), 1);
  if (!g.Find("Molecular Orbital Coefficients")) return true;
  g.Skip(3);  // orbital numbers, labels and eigenvalues of the first group of columns
  int j = 0;            // atoms begun so far
  int p = 0;            // position of the AO in the coefficient vectors
  std::string name;     // element symbol of the atom begun last
  TAtom* last = nullptr;
  std::string token;
  for (int row = 0; row < nbf; ++row) {
    g.Next();
    const std::string& s = g.S();
    int pos = 1;
    if (TokenCount(Columns(s, 1, 9)) == 2) {
      // AO number and atom number: the first AO of an atom.
      ++j;
      ReadToken(s, pos, token);
      ReadToken(s, pos, token);
      ReadToken(s, pos, token);
      name = Trim(token).substr(0, 2);
    } else {
      ReadToken(s, pos, token);
    }
    const int number = ReadInt(s, pos);
    std::string label = Trim(IntToStr(number) + std::string(Columns(s, pos, 4)));
    if (label.size() > 10) label.resize(10);
    const std::string digits = GetFirstDigits(label);
    int n = 0;
    if (!digits.empty() && !TryStrToInt(digits, n)) n = 0;
    const int code = GaussianLabelToSymmetry(label);
    if (!last || last->Number != j) {
      auto atom = std::make_unique<TAtom>();
      atom->SetName(name);
      atom->Number = j;
      atom->FirstPosInOccLst = p;
      atom->LastPosInOccLst = p;
      atom->AOs.Add(n, code, label);
      last = atom.get();
      atoms.Add(std::move(atom));
    } else {
      last->AOs.Add(n, code, label);
      ++last->LastPosInOccLst;
    }
    ++p;
  }
  return true;
}

std::unique_ptr<TAtoms> TGaussianReader::ReadAtoms1(const std::string& fileName) {
  auto atoms = std::make_unique<TAtoms>();
  int lineNum = 0;
  ReadAtoms(fileName, *atoms, lineNum);
  return atoms;
}

double TGaussianReader::GetScfEnergy(const std::string& fileName) {
  int lineNum = 0;
  TGaussFile g(fileName, lineNum);
  return g.FindLast(TMark::ScfDone) ? ScfEnergyOfLine(g.S()) : 0;
}

}  // namespace zt
