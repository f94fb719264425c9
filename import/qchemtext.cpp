/*
 * Holds the reading state for one pass over an output, and the helpers that read fixed-column
 * fields. Most field helpers forward to the GAMESS text helpers, so both readers parse the same
 * way. TOutFile keeps the current line in s_, and Rewind, Next, TryNext and the finders all count
 * the lines they read into the caller's counter.
 */
#include "import/qchemtext.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/messages.h"
#include "core/numlists.h"
#include "import/gamesstext.h"
#include "orbitals/orbital.h"

namespace zt::qchemtext {

TOutFile::TOutFile(const std::string& fileName, int& lineNum) : fileName_(fileName), lineNum_(lineNum) {
  f_.Open(fileName);
  std::error_code ec;
  const auto size = std::filesystem::file_size(fileName, ec);
  // A size that cannot be read is stored as 0, which MayContain treats as not searchable, so the
  // line scan decides.
  fileSize_ = ec ? 0 : static_cast<int64_t>(size);
}

void TOutFile::Rewind() { ResetAndReadLine(lineNum_, f_, s_); }

void TOutFile::Next() { ReadLine(lineNum_, f_, s_); }

bool TOutFile::TryNext() {
  // Checked before reading, so at the end nothing is read and the current line and counter stay as
  // they were.
  if (f_.Eof()) return false;
  ReadLine(lineNum_, f_, s_);
  return true;
}

bool TOutFile::MayContain(std::string_view text) const {
  // The byte search maps files of up to 2 GiB; anything else is left to the line scan.
  constexpr int64_t kMappable = int64_t(2) * 1024 * 1024 * 1024;
  // Zero also covers an empty file. For example, a 3 GiB file returns true without any search.
  if (fileSize_ <= 0 || fileSize_ >= kMappable) return true;
  return FileContainsText(fileName_, text);
}

std::string_view Col(std::string_view s, int from, int count) { return gamesstext::Col(s, from, count); }

std::string_view ColFrom(std::string_view s, int from) {
  // A position below 1 is taken as 1. For "abc", from 3 gives "c" and from 4 gives an empty view.
  if (from < 1) from = 1;
  if (from > static_cast<int>(s.size())) return {};
  return s.substr(static_cast<size_t>(from - 1));
}

std::string_view TrimSV(std::string_view s) { return gamesstext::TrimSV(s); }

size_t FindCI(std::string_view s, std::string_view pattern) { return gamesstext::FindCI(s, pattern); }

bool ContainsCI(std::string_view s, std::string_view pattern) { return gamesstext::ContainsCI(s, pattern); }

bool DigitsAndBlanksOnly(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && (c < '0' || c > '9')) return false;
  return true;
}

int TokenCount(std::string_view s) {
  int n = 0;
  size_t i = 0;
  // Counts runs of non-blank characters between spaces or tabs. For example, "  1 2\t3 " gives 3.
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i == s.size()) break;
    ++n;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
  }
  return n;
}

bool TryNumber(std::string_view field, double& value) { return gamesstext::TryParseNumber(field, value); }

bool TryInt(std::string_view field, int& value) { return gamesstext::TryParseInt(field, value); }

bool TryCoefficientField(std::string_view field, double& value) {
  // Only a field of exactly ten characters tries the fast form, because TryQchemCoefficient reads
  // p[0..9] without checking the length. Any other width, or a failed fast parse, falls back to
  // TryNumber.
  if (field.size() == 10 && TryQchemCoefficient(field.data(), value)) return true;
  return TryNumber(field, value);
}

}  // namespace zt::qchemtext
