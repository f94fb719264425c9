#include "app/analysis/densitypoints_rules.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstring>

#include "app/analysis/densitywindow_rules.h"
#include "core/format.h"
#include "core/textutil.h"

namespace zt {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Blank- or tab-separated tokens of a line.
std::vector<std::string> Tokens(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (IsBlank(line[i]) || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i]) && line[i] != '\r') ++i;
    if (i > start) out.emplace_back(line.substr(start, i - start));
  }
  return out;
}

}  // namespace

namespace {

// Powers of ten as doubles, exact up to 10^22.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kPow10U[] = {1ull,
                                10ull,
                                100ull,
                                1000ull,
                                10000ull,
                                100000ull,
                                1000000ull,
                                10000000ull,
                                100000000ull,
                                1000000000ull,
                                10000000000ull,
                                100000000000ull,
                                1000000000000ull,
                                10000000000000ull,
                                100000000000000ull,
                                1000000000000000ull,
                                10000000000000000ull,
                                100000000000000000ull,
                                1000000000000000000ull};

// "00" "01" ... "99": two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the text Format's "%<width>.<decimals>f" gives for `v` at `out` and returns its end, for
// the common case, without allocating and in exact integer arithmetic: |v| < 10^(17 -
// decimals), so all shown digits lie within the 18-digit expansion.  |v| x 10^decimals = I + f
// exactly (v = m 2^-s, m < 2^53); Format rounds the expansion half away at the last decimal, which
// equals rounding f itself except when f lies just below one half, within one unit of the
// expansion's last digit, where the expansion may round f up to exactly one half.  Those few
// values, and everything outside the range, take the slow path.  Returns nullptr then.
char* WriteFixedFast(char* out, double v, int decimals, int width) {
  if (decimals < 0 || decimals > 16 || !std::isfinite(v)) return nullptr;
  const double x = std::fabs(v);
  if (!(x < kPow10[17 - decimals])) return nullptr;
  uint64_t units = 0;  // |v| x 10^decimals rounded as Format rounds it
  if (x != 0) {
    // x = m 2^-shift from the bits of the double (normal: the hidden bit set; subnormal: none).
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int biased = static_cast<int>(bits >> 52);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t m = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
    const int shift = biased == 0 ? 1074 : 1075 - biased;
    if (shift <= 0) {
      // A whole number (below 10^17 here).
      units = (m * kPow10U[decimals]) << -shift;
    } else if (shift >= 127) {
      // Far below one unit of the last decimal: 0 (I = 0, f < 2^-40).
      units = 0;
    } else {
      const unsigned __int128 p = static_cast<unsigned __int128>(m) * kPow10U[decimals];
      const unsigned __int128 one = static_cast<unsigned __int128>(1) << shift;
      const unsigned __int128 rest = p & (one - 1);
      const unsigned __int128 half = one >> 1;
      units = static_cast<uint64_t>(p >> shift);
      if (rest >= half) {
        ++units;
      } else {
        // One unit of the expansion's 18th digit in units of the last decimal is 10^(j - 18) for
        // 10^(j-1) <= |v| 10^decimals < 10^j (j >= 1; smaller values only make it smaller);
        // twenty of them cover a j found one too small by the rounded product.
        const double scaled = x * kPow10[decimals];
        int j = 1;
        while (j < 17 && !(scaled < kPow10[j])) ++j;
        const double gap = static_cast<double>(half - rest) / static_cast<double>(one);
        if (gap * kPow10[18 - j] <= 20) return nullptr;
      }
    }
  }
  const uint64_t scale = kPow10U[decimals];
  const uint64_t whole = units / scale, frac = units % scale;
  char text[48];
  char* end = text + sizeof text;
  char* t = end;
  if (decimals > 0) {
    uint64_t f = frac;
    int i = 0;
    for (; i + 2 <= decimals; i += 2) {
      t -= 2;
      std::memcpy(t, kDigitPairs + 2 * (f % 100), 2);
      f /= 100;
    }
    if (i < decimals) *--t = static_cast<char>('0' + f % 10);
    *--t = '.';
  }
  uint64_t w = whole;
  while (w >= 10) {
    t -= 2;
    std::memcpy(t, kDigitPairs + 2 * (w % 100), 2);
    w /= 100;
  }
  if (w != 0 || t == end || *t == '.') *--t = static_cast<char>('0' + w);
  if (std::signbit(v) && units != 0) *--t = '-';
  const int len = static_cast<int>(end - t);
  for (int i = len; i < width; ++i) *out++ = ' ';
  std::memcpy(out, t, static_cast<size_t>(len));
  return out + len;
}

// The rare values the fast path leaves (huge or tiny magnitudes, values next to a rounding tie,
// NaN and infinities) are formatted by the core formatter itself, which the fast path mirrors.
// `out` needs room for max(width, 330 + decimals) characters.
char* WriteFixed(char* out, double v, int decimals, int width) {
  if (char* end = WriteFixedFast(out, v, decimals, width)) return end;
  const std::string text = FloatToStrFixed(v, decimals);
  const int len = static_cast<int>(text.size());
  for (int i = len; i < width; ++i) *out++ = ' ';
  std::memcpy(out, text.data(), text.size());
  return out + len;
}

}  // namespace

void AppendFixed(std::string& text, double v, int decimals, int width) {
  width = std::min(width, 400);
  char buf[400 + 64];
  if (const char* end = WriteFixedFast(buf, v, decimals, width)) {
    text.append(buf, static_cast<size_t>(end - buf));
    return;
  }
  const std::string fixed = FloatToStrFixed(v, decimals);
  if (static_cast<int>(fixed.size()) < width) text.append(static_cast<size_t>(width) - fixed.size(), ' ');
  text += fixed;
}

bool CellNumber(std::string_view text, bool fortranD, double& value) {
  std::string s = Trim(text);
  if (fortranD) {
    s = UpperCase(s);
    std::replace(s.begin(), s.end(), 'D', 'E');
  }
  return ParsePlainNumber(s, value);
}

bool IsCellNumber(std::string_view text, bool fortranD) {
  double v = 0;
  return CellNumber(text, fortranD, v);
}

std::string PointValueText(double value) { return Format("%17.10f", {value}); }

std::string PointFileLine(double x, double y, double z, double value) {
  return Format(" %14.7f %14.7f %14.7f  %17.10f", {x, y, z, value});
}

std::string QuickPointValueText(double value) { return SignificantFixedText(value, 8, 6); }

std::vector<std::array<std::string, 3>> PastedPoints(const std::string& clipboardText) {
  const auto lfs = std::count(clipboardText.begin(), clipboardText.end(), '\n');
  const auto crs = std::count(clipboardText.begin(), clipboardText.end(), '\r');
  const char sep = lfs > crs ? '\n' : '\r';
  // Trim, blank runs as one tab, upper case, D as E, one separator at the end.
  const std::string trimmed = Trim(clipboardText);
  std::string text;
  text.reserve(trimmed.size() + 1);
  for (size_t i = 0; i < trimmed.size();) {
    if (IsBlank(trimmed[i])) {
      while (i < trimmed.size() && IsBlank(trimmed[i])) ++i;
      text += '\t';
      continue;
    }
    char c = trimmed[i++];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'D') c = 'E';
    text += c;
  }
  text += sep;

  std::vector<std::array<std::string, 3>> rows;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(sep, pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (sep == '\r' && !line.empty() && line.front() == '\n') line.remove_prefix(1);
    while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
    std::array<std::string, 3> f;
    size_t from = 0;
    for (int k = 0; k < 3; ++k) {
      size_t tab = line.find('\t', from);
      if (k < 2 && tab == std::string_view::npos) {
        from = std::string_view::npos;
        break;
      }
      if (tab == std::string_view::npos) tab = line.size();
      f[k] = Trim(line.substr(from, tab - from));
      from = tab + 1;
    }
    if (from == std::string_view::npos) continue;
    if (IsCellNumber(f[0], false) && IsCellNumber(f[1], false) && IsCellNumber(f[2], false)) rows.push_back(f);
  }
  return rows;
}

namespace {

// An element symbol as XYZ files write it: one or two letters, maybe followed by a label ("C",
// "Cl", "C12", "H_a").
bool IsElementToken(std::string_view t) {
  size_t letters = 0;
  while (letters < t.size() && std::isalpha(static_cast<unsigned char>(t[letters]))) ++letters;
  if (letters == 0 || letters > 2) return false;
  for (size_t i = letters; i < t.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(t[i])) && t[i] != '_') return false;
  return true;
}

bool IsCountToken(std::string_view t) {
  return !t.empty() && t.size() < 10 &&
         std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The point of one line: "El x y z" (or "Z x y z" when `numberedAtoms`), else "x y z ...".
bool LinePoint(const std::vector<std::string>& t, bool numberedAtoms, std::array<std::string, 3>& p) {
  if (t.size() >= 4 && (IsElementToken(t[0]) || (numberedAtoms && IsCountToken(t[0]))) &&
      IsCellNumber(t[1], false) && IsCellNumber(t[2], false) && IsCellNumber(t[3], false)) {
    p = {t[1], t[2], t[3]};
    return true;
  }
  if (t.size() >= 3 && IsCellNumber(t[0], false) && IsCellNumber(t[1], false) && IsCellNumber(t[2], false)) {
    p = {t[0], t[1], t[2]};
    return true;
  }
  return false;
}

}  // namespace

TPointsFile ReadPointsFile(const std::string& fileText) {
  std::vector<std::vector<std::string>> lines;
  size_t pos = 0;
  while (pos < fileText.size()) {
    size_t end = fileText.find('\n', pos);
    if (end == std::string::npos) end = fileText.size();
    lines.push_back(Tokens(std::string_view(fileText).substr(pos, end - pos)));
    pos = end + 1;
  }
  TPointsFile out;
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  // Standard XYZ: the count alone on the first line, then a comment line of any text.
  if (first < lines.size() && lines[first].size() == 1 && IsCountToken(lines[first][0])) {
    const long count = std::stol(lines[first][0]);
    long read = 0;
    for (size_t i = first + 2; i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      std::array<std::string, 3> p;
      if (read < count && LinePoint(lines[i], true, p)) {
        out.Points.push_back(p);
        ++read;
      } else {
        out.Skipped.push_back(static_cast<int>(i + 1));
      }
    }
    return out;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string>& t = lines[i];
    if (t.empty()) continue;
    std::array<std::string, 3> p;
    if (LinePoint(t, false, p))
      out.Points.push_back(p);
    else if (t[0] != "Function:")  // the heading of a file the program saved
      out.Skipped.push_back(static_cast<int>(i + 1));
  }
  return out;
}

std::vector<std::array<std::string, 3>> LoadedPoints(const std::string& fileText) {
  return ReadPointsFile(fileText).Points;
}

std::string LineRangesText(const std::vector<int>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size();) {
    size_t j = i;
    while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += IntToStr(lines[i]);
    if (j > i) out += "-" + IntToStr(lines[j]);
    i = j + 1;
  }
  return out;
}

bool LooksBinary(const std::string& fileText) { return fileText.find('\0') != std::string::npos; }

double StepFieldValue(double step) {
  if (!std::isfinite(step)) return kMaxStepField;
  const double rounded = std::nearbyint(step * 1000.0) / 1000.0;
  return std::clamp(rounded, kMinStepField, kMaxStepField);
}

double AutomaticSampleCount(int64_t elapsedMs) {
  const double elapsed = elapsedMs <= 1 ? 1.0 : static_cast<double>(elapsedMs);
  const double n = 1000.0 / elapsed * kTimingEvaluations;
  return n <= kMinAutomaticSamples ? static_cast<double>(kMinAutomaticSamples) : n;
}

bool BuildProfileLine(const TCoords& first, const TCoords& last, double extensionBohr, TProfileLine& line) {
  const double dx = last.X - first.X, dy = last.Y - first.Y, dz = last.Z - first.Z;
  const double leng = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(std::fabs(leng) >= kCoincidentLength)) return false;
  const TCoords v{dx / leng, dy / leng, dz / leng};
  line.Direction = v;
  line.First = {first.X - extensionBohr * v.X, first.Y - extensionBohr * v.Y, first.Z - extensionBohr * v.Z};
  line.Last = {last.X + extensionBohr * v.X, last.Y + extensionBohr * v.Y, last.Z + extensionBohr * v.Z};
  const double ex = line.Last.X - line.First.X, ey = line.Last.Y - line.First.Y, ez = line.Last.Z - line.First.Z;
  line.Leng = std::sqrt(ex * ex + ey * ey + ez * ez);
  return true;
}

int64_t ProfileSampleCount(double leng, double h) {
  assert(h > 0);
  if (!(h > 0) || !std::isfinite(leng) || leng < 0) return 0;
  const double n = std::ceil(leng / h) + 1;
  if (n > 9.0e18) return INT64_MAX;
  return static_cast<int64_t>(n);
}

bool ProfileFitsMemory(int64_t count, int64_t availableMB) {
  const double needMB = static_cast<double>(count) * kBytesPerSample / (1024.0 * 1024.0);
  return needMB < static_cast<double>(availableMB);
}

int ProfileProgress(double t, double h, double leng) {
  if (!(leng > 0)) return 100;
  return std::min(100, RoundToInt((t + h) / leng * 100));
}

std::string TooManyPointsMessage(int64_t count) {
  return "Too many points (" + IntToStr(count) + ").\nPlease, increase the step.";
}

std::string ProfileFileHeader(const std::string& jobText, const TProfileLine& line, double h) {
  std::string s = "1D data for " + jobText + "\n";
  s += Format(" First point [a.u.]:  %15.10f   %15.10f   %15.10f   ", {line.First.X, line.First.Y, line.First.Z}) +
       "\n";
  s += Format(" Last point [a.u.] :  %15.10f   %15.10f   %15.10f   ", {line.Last.X, line.Last.Y, line.Last.Z}) + "\n";
  s += Format(" Step [a.u.] :  %15.10f ", {h}) + "\n";
  s += "\n";
  s += "      X[a.u.]           Y[a.u.]           Z[a.u.]           R[a.u.]            Value\n";
  return s;
}

void AppendProfileFileLine(std::string& text, const TCoords& p, double r, double value) {
  // "%15.10f   %15.10f   %15.10f   %15.10f    %15.10f" and a line feed, written in place.
  char line[5 * 400 + 32];
  char* o = line;
  const double v[5] = {p.X, p.Y, p.Z, r, value};
  for (int k = 0; k < 5; ++k) {
    if (k > 0) {
      const int gap = k == 4 ? 4 : 3;
      for (int g = 0; g < gap; ++g) *o++ = ' ';
    }
    o = WriteFixed(o, v[k], 10, 15);
  }
  *o++ = '\n';
  text.append(line, static_cast<size_t>(o - line));
}

std::string ProfileFileLine(const TCoords& p, double r, double value) {
  std::string s;
  AppendProfileFileLine(s, p, r, value);
  return s;
}

std::array<double, 2> CutAxisRange(double autoMin, double autoMax, bool minCut, double lower, bool maxCut,
                                   double upper) {
  const double lo = minCut ? lower : autoMin;
  const double hi = maxCut ? upper : autoMax;
  return {std::max(autoMin, lo), std::min(autoMax, hi)};
}

}  // namespace zt
