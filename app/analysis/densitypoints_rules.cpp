#include "app/analysis/densitypoints_rules.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>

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

bool CellNumber(std::string_view text, bool fortranD, double& value) {
  std::string s = Trim(text);
  if (fortranD) {
    s = UpperCase(s);
    std::replace(s.begin(), s.end(), 'D', 'E');
  }
  std::string_view v = s;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return false;
  // Digits, one sign, a point and an exponent only: from_chars alone would take "nan" and "inf".
  for (char c : v)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  double d = 0;
  const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  if (ec != std::errc() || ptr != v.data() + v.size() || !std::isfinite(d)) return false;
  value = d;
  return true;
}

bool IsCellNumber(std::string_view text, bool fortranD) {
  double v = 0;
  return CellNumber(text, fortranD, v);
}

std::string PointValueText(double value) { return Format("%17.10f", {value}); }

std::string PointFileLine(double x, double y, double z, double value) {
  return Format(" %14.7f %14.7f %14.7f  %17.10f", {x, y, z, value});
}

std::string QuickPointValueText(double value) {
  if (!std::isfinite(value)) return "0";
  // Eight significant digits first, then six decimals.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 7);
  double rounded = value;
  std::from_chars(buf, res.ptr, rounded);
  std::string s = FloatToStrFixed(rounded, 6);
  if (s == "-0.000000") s = "0.000000";
  return s;
}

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

std::vector<std::array<std::string, 3>> LoadedPoints(const std::string& fileText) {
  std::vector<std::array<std::string, 3>> rows;
  size_t pos = 0;
  while (pos < fileText.size()) {
    size_t end = fileText.find('\n', pos);
    if (end == std::string::npos) end = fileText.size();
    const std::vector<std::string> t = Tokens(std::string_view(fileText).substr(pos, end - pos));
    pos = end + 1;
    if (t.size() < 3) continue;
    if (IsCellNumber(t[0], false) && IsCellNumber(t[1], false) && IsCellNumber(t[2], false))
      rows.push_back({t[0], t[1], t[2]});
  }
  return rows;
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

std::string ProfileFileLine(const TCoords& p, double r, double value) {
  return Format("%15.10f   %15.10f   %15.10f   %15.10f    %15.10f", {p.X, p.Y, p.Z, r, value}) + "\n";
}

std::array<double, 2> CutAxisRange(double autoMin, double autoMax, bool minCut, double lower, bool maxCut,
                                   double upper) {
  const double lo = minCut ? lower : autoMin;
  const double hi = maxCut ? upper : autoMax;
  return {std::max(autoMin, lo), std::min(autoMax, hi)};
}

}  // namespace zt
