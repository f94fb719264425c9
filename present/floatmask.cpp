/*
 * Writes a double through a picture mask. The mask is split into sections at ';', the chosen
 * section is parsed into counts of digit placeholders, a digit body is built in fixed or
 * scientific form, and that body is wrapped in the section's prefix, suffix and sign.
 * FormatFloatMask picks the section by the value's sign. When the body has no nonzero digit, it
 * switches to the zero section, or to the first section if the negative one had been picked.
 */
#include "present/floatmask.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/format.h"

namespace zt {
namespace {

// One section of a mask, taken apart.
struct TMaskSection {
  std::string prefix, suffix;  // text before the first and after the last digit placeholder
  int intZeros = 0;            // '0' placeholders left of the point (least integer digits)
  int intPlaces = 0;           // all placeholders left of the point
  int fracMin = 0;             // decimals up to and including the last '0' right of the point
  int fracMax = 0;             // all placeholders right of the point
  bool grouping = false;
  bool scientific = false;
  bool expSignAlways = false;
  char expChar = 'E';
  int expDigits = 0;
};

// Splits at ';' outside quotes.
std::vector<std::string> SplitSections(std::string_view mask) {
  // Output starts with one empty section, so an empty mask still gives one section. The quote
  // characters stay in the section text for ParseSection to strip, and a ';' inside quotes does
  // not split.
  std::vector<std::string> out(1);
  char quote = 0;
  for (char c : mask) {
    if (quote) {
      if (c == quote) quote = 0;
      out.back() += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out.back() += c;
    } else if (c == ';') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Text before the first placeholder becomes the prefix; text after the last one becomes the
// suffix; literal text between placeholders is dropped. For example, "'$'#,##0.00' USD'" gives
// prefix "$", intPlaces 4, intZeros 1, grouping, fracMin and fracMax both 2, and suffix " USD".
TMaskSection ParseSection(const std::string& s) {
  TMaskSection m;
  bool seenDigit = false, afterPoint = false, done = false;
  std::string pending;  // literal text seen since the last placeholder
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      const size_t end = s.find(c, i + 1);
      const std::string text = s.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      (seenDigit ? pending : m.prefix) += text;
      // An unclosed quote takes the rest of the section as text.
      i = end == std::string::npos ? s.size() : end;
      continue;
    }
    if (!done && (c == '0' || c == '#')) {
      seenDigit = true;
      pending.clear();  // text between placeholders is not kept
      if (afterPoint) {
        ++m.fracMax;
        if (c == '0') m.fracMin = m.fracMax;
      } else {
        ++m.intPlaces;
        if (c == '0') ++m.intZeros;
      }
      continue;
    }
    // The point counts as seeing a digit, so text that follows it goes to the suffix even when no
    // placeholder comes after it.
    if (!done && c == '.' && !afterPoint) {
      afterPoint = true;
      seenDigit = true;
      pending.clear();
      continue;
    }
    // Only a comma left of the point sets grouping; after the point it falls through as literal
    // text. A lone trailing comma with no placeholder before it is dropped.
    if (!done && c == ',' && !afterPoint) {
      if (seenDigit || i + 1 < s.size()) m.grouping = true;
      continue;
    }
    // An exponent needs a placeholder before it, a sign, and at least one '0'. For example,
    // "0.00E+00" gives expDigits 2 and expSignAlways, and anything after the exponent is suffix
    // text.
    if (!done && seenDigit && (c == 'E' || c == 'e') && i + 2 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') &&
        s[i + 2] == '0') {
      m.scientific = true;
      m.expChar = c;
      m.expSignAlways = s[i + 1] == '+';
      size_t j = i + 2;
      while (j < s.size() && s[j] == '0') ++m.expDigits, ++j;
      i = j - 1;
      done = true;  // what follows is text
      pending.clear();
      continue;
    }
    (seenDigit ? pending : m.prefix) += c;
  }
  m.suffix = pending;
  return m;
}

// Inserts a comma before each group of three digits counted from the right, so "1234567" becomes
// "1,234,567".
std::string Group(const std::string& digits) {
  std::string out;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    out += digits[i];
    if ((n - 1 - i) % 3 == 0 && i != n - 1) out += ',';
  }
  return out;
}

// The decimal part, cut from fracMax down to fracMin digits by dropping trailing zeros.
std::string TrimFraction(std::string frac, int fracMin) {
  while (static_cast<int>(frac.size()) > fracMin && frac.back() == '0') frac.pop_back();
  return frac;
}

// Rounds to fracMax decimals, then trims trailing zeros down to fracMin. With "#,##0.0###" and
// 1234.5, the fraction "5000" trims to "5" and the result is "1,234.5".
std::string FixedBody(const TMaskSection& m, double mag) {
  const std::string text = FloatToStrFixed(mag, m.fracMax);
  const size_t point = text.find('.');
  std::string intDigits = text.substr(0, point);
  std::string frac = point == std::string::npos ? "" : text.substr(point + 1);
  frac = TrimFraction(frac, m.fracMin);
  // When the integer part has no '0' placeholder, a bare zero integer is dropped: "#.##" of 0.5
  // gives ".5".
  if (intDigits == "0" && m.intZeros == 0) intDigits.clear();
  if (static_cast<int>(intDigits.size()) < m.intZeros) intDigits.insert(0, m.intZeros - intDigits.size(), '0');
  std::string out = m.grouping ? Group(intDigits) : intDigits;
  if (!frac.empty()) {
    out.push_back('.');
    out += frac;
  }
  if (out.empty()) out.assign(1, '0');  // "#" of zero still writes a digit
  return out;
}

std::string ScientificBody(const TMaskSection& m, double mag) {
  const int intPlaces = std::max(1, m.intPlaces);
  const int precision = std::min(18, intPlaces + m.fracMax);
  // d.ddddE+eee with `precision` significant digits
  const std::string e = Format("%." + std::to_string(precision) + "e", {mag});
  const size_t epos = e.find('E');
  std::string digits;
  for (size_t i = 0; i < epos; ++i)
    if (e[i] != '.') digits += e[i];
  int exp10 = std::atoi(e.c_str() + epos + 1);
  if (mag == 0) exp10 = 0;
  // The mantissa keeps intPlaces digits before the point.
  const int intCount = intPlaces;
  // The point moves right to sit after intPlaces digits, so the exponent drops by intPlaces - 1;
  // for example, exponent 3 with two integer places becomes 2.
  exp10 -= intCount - 1;
  std::string intDigits = digits.substr(0, intCount);
  std::string frac = TrimFraction(digits.substr(intCount), m.fracMin);
  std::string out = intDigits;
  if (!frac.empty()) {
    out.push_back('.');
    out += frac;
  }
  // The exponent is padded with zeros to expDigits. '-' is written for a negative exponent; '+' is
  // written only when the mask used E+ or e+.
  std::string ed = std::to_string(std::abs(exp10));
  if (static_cast<int>(ed.size()) < m.expDigits) ed.insert(0, m.expDigits - ed.size(), '0');
  out += m.expChar;
  if (exp10 < 0)
    out += '-';
  else if (m.expSignAlways)
    out += '+';
  return out + ed;
}

// True when the mantissa has no digit 1 to 9, as in "0.00" or "0E+00"; the exponent digits are
// never looked at.
bool IsZeroText(const std::string& body) {
  for (char c : body) {
    if (c == 'E' || c == 'e') break;
    if (c >= '1' && c <= '9') return false;
  }
  return true;
}

}  // namespace

std::string FormatFloatMask(std::string_view mask, double value) {
  // These values bypass the mask entirely and come back in FloatToStr's general form.
  if (!std::isfinite(value) || std::fabs(value) >= 1e18) return FloatToStr(value);
  const std::vector<std::string> sections = SplitSections(mask);
  // A missing or empty section falls back to the first one.
  auto sectionOr0 = [&](size_t i) -> const std::string& {
    return i < sections.size() && !sections[i].empty() ? sections[i] : sections[0];
  };
  const bool negative = value < 0;
  const double mag = std::fabs(value);
  // The sign is left to the mask only when a non-empty second section exists; otherwise a '-' is
  // added below.
  bool ownNegative = negative && sections.size() > 1 && !sections[1].empty();
  TMaskSection m = ParseSection(negative ? sectionOr0(1) : sections[0]);
  // A section with no placeholders writes only its literal text, whatever the value.
  if (m.intPlaces == 0 && m.fracMax == 0 && !m.scientific) return m.prefix + m.suffix;  // no digits at all
  std::string body = m.scientific ? ScientificBody(m, mag) : FixedBody(m, mag);
  // A value that rounds to zero never gets a '-'. For example, -0.0001 with "0.0;(0.0)" finds no
  // zero section and is rewritten by the first section, giving "0.0" rather than "(0.0)".
  if (IsZeroText(body)) {
    if (sections.size() > 2 && !sections[2].empty()) {
      m = ParseSection(sections[2]);
      if (m.intPlaces == 0 && m.fracMax == 0 && !m.scientific) return m.prefix + m.suffix;
      body = m.scientific ? ScientificBody(m, 0) : FixedBody(m, 0);
      return m.prefix + body + m.suffix;
    }
    if (negative && ownNegative) {  // rounds to zero: written by the first section, unsigned
      m = ParseSection(sections[0]);
      body = m.scientific ? ScientificBody(m, 0) : FixedBody(m, 0);
    }
    return m.prefix + body + m.suffix;
  }
  // The sign goes between the prefix and the digits.
  const std::string sign = negative && !ownNegative ? "-" : "";
  return m.prefix + sign + body + m.suffix;
}

}  // namespace zt
