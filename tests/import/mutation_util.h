// What the readers' damaged-input tests share: the seeded mutant generators, a watchdog that ends
// the process when one load hangs, a message hook that keeps message boxes quiet, the loop that
// loads mutant after mutant and reports (and keeps) the ones that fail, and the judgement of a
// mutant that loaded: it holds what its text states, and where the damage lies only in lines the
// reader does not use, it is the undamaged calculation.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "core/random.h"
#include "core/streams.h"
#include "import/loadcheck.h"
#include "import/moUnitRead.h"
#include "orbitals/calculation.h"
#include "orbitals/completeness.h"
#include "orbitals/spectra.h"

namespace zt_mutation {

// The bytes of a file as they are.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Ends the process when one load runs longer than the limit (a hang).  Start/Done bracket a load;
// Tick marks the next step of a run and keeps the clock running until the next Tick or Done.
class TWatchdog {
 public:
  explicit TWatchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { Run(); }) {}
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Start(const std::string& what) {
    std::lock_guard<std::mutex> g(m_);
    what_ = what;
    start_ = std::chrono::steady_clock::now();
    busy_ = true;
  }
  void Tick(const std::string& what) { Start(what); }
  void Done() {
    std::lock_guard<std::mutex> g(m_);
    busy_ = false;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> l(m_);
    while (!stop_) {
      cv_.wait_for(l, std::chrono::milliseconds(200));
      if (busy_ && std::chrono::steady_clock::now() - start_ > limit_) {
        std::fprintf(stderr, "watchdog: the load of %s did not end within %lld s\n", what_.c_str(),
                     static_cast<long long>(limit_.count()));
        std::abort();
      }
    }
  }
  std::chrono::seconds limit_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false, busy_ = false;
  std::string what_;
  std::chrono::steady_clock::time_point start_;
  std::thread thread_;
};

// The texts of the message boxes shown since the last clear (by TSilentMessages).
inline std::vector<std::string>& ShownMessages() {
  static std::vector<std::string> texts;
  return texts;
}

// Message boxes go nowhere while it lives; their texts are kept in ShownMessages.
class TSilentMessages : public zt::IMessageHook {
 public:
  TSilentMessages() { prev_ = zt::SetMessageHook(this); }
  ~TSilentMessages() override { zt::SetMessageHook(prev_); }
  void ShowMessageBox(const std::string& text, const std::string&, zt::TMessageKind kind) override {
    ShownMessages().push_back(text);
    if (kind == zt::TMessageKind::Warning) ++Warnings;
  }
  int Warnings = 0;

 private:
  zt::IMessageHook* prev_ = nullptr;
};

// Runs one load: "" when it ended normally or with one of the program's own errors (which the
// import reports), else what escaped.
template <class F>
std::string ReadersErrorOr(F&& load) {
  try {
    load();
  } catch (const zt::Exception&) {
    // the reader's own error
  } catch (const std::exception& e) {
    return std::string("foreign exception: ") + e.what();
  }
  return {};
}

namespace detail {
inline void LineAround(const std::string& s, size_t at, size_t& b, size_t& e) {
  b = s.rfind('\n', at == 0 ? 0 : at - 1);
  b = b == std::string::npos ? 0 : b + 1;
  e = s.find('\n', at);
  e = e == std::string::npos ? s.size() : e + 1;
}
}  // namespace detail

// One fault per mutant: a cut at a random offset, a line deleted or repeated, bytes flipped,
// digits turned into letters, a number made huge or negative, or the line ends changed (LF to CR
// or to CR LF).  With moveBlocks a ninth kind moves a block of lines elsewhere (sections out of
// order); that changes the series, so a test keeps the setting it was written with.
inline std::string MutateOnce(const std::string& src, std::mt19937_64& rng, bool moveBlocks = false) {
  std::string s = src;
  const auto pick = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(rng() % n); };
  switch (rng() % (moveBlocks ? 9 : 8)) {
    case 0:  // a cut at a random offset
      s.resize(pick(s.size()));
      break;
    case 1: {  // a line deleted
      size_t b, e;
      detail::LineAround(s, pick(s.size()), b, e);
      s.erase(b, e - b);
      break;
    }
    case 2: {  // a line repeated
      size_t b, e;
      detail::LineAround(s, pick(s.size()), b, e);
      s.insert(b, s.substr(b, e - b));
      break;
    }
    case 3:  // bytes flipped
      for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n && !s.empty(); ++i)
        s[pick(s.size())] = static_cast<char>(rng() % 256);
      break;
    case 4:  // digits turned into letters
      for (int i = 0, n = 1 + static_cast<int>(rng() % 6); i < n && !s.empty(); ++i) {
        const size_t p = s.find_first_of("0123456789", pick(s.size()));
        if (p != std::string::npos) s[p] = "xOlDE*"[rng() % 6];
      }
      break;
    case 5: {  // a number made huge
      const size_t p = s.find_first_of("0123456789", pick(s.size()));
      if (p != std::string::npos) s.insert(p, rng() % 2 ? "99999999" : "2147483647");
      break;
    }
    case 6: {  // a number made negative
      const size_t p = s.find_first_of("0123456789", pick(s.size()));
      if (p != std::string::npos) s.insert(p, "-");
      break;
    }
    case 7: {  // line ends: LF to CR, or LF to CR LF
      std::string t;
      const bool toCR = rng() % 2;
      t.reserve(s.size() + s.size() / 40);
      for (char c : s) {
        if (c == '\n')
          t += toCR ? "\r" : "\r\n";
        else
          t += c;
      }
      s = std::move(t);
      break;
    }
    default: {  // a whole block of lines moved away
      size_t b, e;
      detail::LineAround(s, pick(s.size()), b, e);
      const size_t len = std::min(s.size() - b, static_cast<size_t>(rng() % 4000));
      const std::string block = s.substr(b, len);
      s.erase(b, len);
      s.insert(pick(s.size() + 1), block);
      break;
    }
  }
  return s;
}

// One to three faults per mutant: a cut, a line deleted, repeated or emptied, a byte flipped, a
// digit made a letter, a number replaced by one of `numbers` (huge, negative, zero...), or the
// line ends of a region of `crRegion` bytes made CR.
inline std::string MutateSeveral(const std::string& text, std::mt19937_64& rnd, const std::vector<std::string>& numbers,
                                 size_t crRegion) {
  std::string s = text;
  const auto at = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(rnd() % n); };
  const int ops = 1 + static_cast<int>(rnd() % 3);
  for (int k = 0; k < ops && !s.empty(); ++k) {
    const size_t pos = at(s.size());
    size_t b = 0, e = 0;
    switch (rnd() % 8) {
      case 0:  // cut
        s.resize(pos);
        break;
      case 1:  // a line deleted
        detail::LineAround(s, pos, b, e);
        s.erase(b, e - b);
        break;
      case 2:  // a line repeated
        detail::LineAround(s, pos, b, e);
        s.insert(b, s.substr(b, e - b));
        break;
      case 3:  // a byte flipped
        s[pos] = static_cast<char>(rnd() % 256);
        break;
      case 4: {  // a digit replaced by a letter
        const size_t d = s.find_first_of("0123456789", pos);
        if (d != std::string::npos) s[d] = static_cast<char>('A' + rnd() % 26);
        break;
      }
      case 5: {  // a number replaced
        const size_t d = s.find_first_of("0123456789", pos);
        if (d == std::string::npos) break;
        size_t end = d;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
        s.replace(d, end - d, numbers[rnd() % numbers.size()]);
        break;
      }
      case 6:  // line ends of a region changed to CR
        for (size_t i = pos; i < std::min(s.size(), pos + crRegion); ++i)
          if (s[i] == '\n') s[i] = '\r';
        break;
      default:  // a line emptied
        detail::LineAround(s, pos, b, e);
        s.replace(b, e - b, "\n");
        break;
    }
  }
  return s;
}

// One fault inside the bytes [begin, end) of the text (an orbital table): a line repeated or
// deleted, or a block of 2 to 8 lines repeated or deleted.  The damage a broken copy or a
// doubled buffer leaves inside a table, where the counts of the rest of the file stay right.
inline std::string MutateInsideRegion(const std::string& src, size_t begin, size_t end, std::mt19937_64& rng) {
  std::string s = src;
  end = std::min(end, s.size());
  if (begin >= end) return s;
  size_t b, e;
  detail::LineAround(s, begin + static_cast<size_t>(rng() % (end - begin)), b, e);
  const int kind = static_cast<int>(rng() % 4);
  if (kind >= 2) {  // a block: extend to 2..8 lines
    for (int n = 1 + static_cast<int>(rng() % 7); n > 0 && e < s.size(); --n) {
      const size_t next = s.find('\n', e);
      e = next == std::string::npos ? s.size() : next + 1;
    }
  }
  if (kind % 2 == 0)
    s.insert(b, s.substr(b, e - b));
  else
    s.erase(b, e - b);
  return s;
}

namespace detail {
// The lines of a text as [begin, end) byte ranges, each with its line end.
inline std::vector<std::pair<size_t, size_t>> LineRanges(const std::string& s) {
  std::vector<std::pair<size_t, size_t>> lines;
  for (size_t b = 0; b < s.size();) {
    const size_t lf = s.find('\n', b);
    const size_t e = lf == std::string::npos ? s.size() : lf + 1;
    lines.emplace_back(b, e);
    b = e;
  }
  return lines;
}

inline bool HasMarker(std::string_view line, const std::vector<std::string>& markers) {
  for (const std::string& m : markers)
    if (line.find(m) != std::string_view::npos) return true;
  return false;
}

// The whole numbers of a line of orbital numbers ("   31   32   33", or "MO:   6   7" after a
// marker ending in ':'): their [begin, end) byte ranges within the line; empty when the line
// holds other text or fewer than two numbers.
inline std::vector<std::pair<size_t, size_t>> OrbitalNumberFields(std::string_view line) {
  size_t from = 0;
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos) from = colon + 1;
  std::vector<std::pair<size_t, size_t>> fields;
  for (size_t i = from; i < line.size();) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c < '0' || c > '9') return {};
    const size_t b = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    fields.emplace_back(b, i);
  }
  if (fields.size() < 2) fields.clear();
  return fields;
}
}  // namespace detail

// One fault in the frame of an orbital listing, where the numbers of the rest stay right: a number
// of a line of orbital numbers replaced (by letters, asterisks, a sign, another number), a header
// line deleted (one holding one of `headers`: "MO:", a table's title, an orbital's "Sym="), or a
// whole block deleted, from one block's first line to the next one's (blocks open with a header
// line, or with a line of orbital numbers when `headers` is empty; the last block ends at a blank
// line).  The text is unchanged when it has no line of the kind drawn.
inline std::string MutateListingFrame(const std::string& src, const std::vector<std::string>& headers,
                                      std::mt19937_64& rng) {
  const auto lines = detail::LineRanges(src);
  const auto text = [&](size_t i) {
    return std::string_view(src).substr(lines[i].first, lines[i].second - lines[i].first);
  };
  std::vector<size_t> numberLines, headerLines;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!detail::OrbitalNumberFields(text(i)).empty()) numberLines.push_back(i);
    if (!headers.empty() && detail::HasMarker(text(i), headers)) headerLines.push_back(i);
  }
  const std::vector<size_t>& starts = headers.empty() ? numberLines : headerLines;
  std::string s = src;
  switch (rng() % 3) {
    case 0: {  // a number of a line of orbital numbers replaced
      if (numberLines.empty()) break;
      const size_t i = numberLines[rng() % numberLines.size()];
      const auto fields = detail::OrbitalNumberFields(text(i));
      const auto [b, e] = fields[rng() % fields.size()];
      static const char* const junk[] = {"3l", "**", "-7", "0", "9999", "1O"};
      s.replace(lines[i].first + b, e - b, junk[rng() % 6]);
      break;
    }
    case 1: {  // a header line deleted
      if (headerLines.empty()) break;
      const size_t i = headerLines[rng() % headerLines.size()];
      s.erase(lines[i].first, lines[i].second - lines[i].first);
      break;
    }
    default: {  // a whole block deleted
      if (starts.empty()) break;
      const size_t k = rng() % starts.size();
      size_t end = k + 1 < starts.size() ? starts[k + 1] : lines.size();
      if (k + 1 == starts.size())
        for (size_t i = starts[k] + 1; i < lines.size(); ++i)
          if (text(i).find_first_not_of(" \t\r\n") == std::string_view::npos) {
            end = i;
            break;
          }
      const size_t b = lines[starts[k]].first;
      const size_t e = end < lines.size() ? lines[end].first : src.size();
      s.erase(b, e - b);
      break;
    }
  }
  return s;
}

// A mutant whose damage lies in one line holding `marker` (one of them, at random): the line
// deleted, a digit in it made a letter, a number in it replaced by one of `numbers`, or the file
// cut just before or just after it.  Unchanged when no line holds the marker.
inline std::string MutateLineWith(const std::string& src, const std::string& marker, std::mt19937_64& rng,
                                  const std::vector<std::string>& numbers = {"0", "1", "40", "99999999"}) {
  std::vector<size_t> hits;
  for (size_t at = src.find(marker); at != std::string::npos; at = src.find(marker, at + 1)) hits.push_back(at);
  if (hits.empty()) return src;
  std::string s = src;
  size_t b, e;
  detail::LineAround(s, hits[rng() % hits.size()], b, e);
  const auto digitIn = [&]() {
    std::vector<size_t> d;
    for (size_t i = b; i < e; ++i)
      if (s[i] >= '0' && s[i] <= '9') d.push_back(i);
    return d.empty() ? std::string::npos : d[rng() % d.size()];
  };
  switch (rng() % 5) {
    case 0:  // deleted
      s.erase(b, e - b);
      break;
    case 1: {  // a digit made a letter
      const size_t d = digitIn();
      if (d != std::string::npos) s[d] = "xOlS"[rng() % 4];
      break;
    }
    case 2: {  // a number replaced
      size_t d = digitIn();
      if (d == std::string::npos) break;
      while (d > b && s[d - 1] >= '0' && s[d - 1] <= '9') --d;
      size_t end = d;
      while (end < e && s[end] >= '0' && s[end] <= '9') ++end;
      s.replace(d, end - d, numbers[rng() % numbers.size()]);
      break;
    }
    case 3:  // cut before the line
      s.resize(b);
      break;
    default:  // cut after the line
      s.resize(e);
      break;
  }
  return s;
}

// A mutant of a table's rows [begin, end): two neighbouring lines swapped, a line repeated, or a
// line replaced by text of the same length.
inline std::string MutateRows(const std::string& src, size_t begin, size_t end, std::mt19937_64& rng) {
  std::string s = src;
  end = std::min(end, s.size());
  if (begin >= end) return s;
  size_t b, e;
  detail::LineAround(s, begin + static_cast<size_t>(rng() % (end - begin)), b, e);
  switch (rng() % 3) {
    case 0: {  // swapped with the next line
      if (e >= s.size()) break;
      size_t b2, e2;
      detail::LineAround(s, e, b2, e2);
      const std::string first = s.substr(b, e - b), second = s.substr(b2, e2 - b2);
      s.replace(b, e2 - b, second + first);
      break;
    }
    case 1:  // repeated
      s.insert(b, s.substr(b, e - b));
      break;
    default:  // junk of the same length
      for (size_t i = b; i + 1 < e; ++i) s[i] = "#aZ 9.-"[rng() % 7];
      break;
  }
  return s;
}

// The value after one occurrence of `marker` (the last one with half the draws, else any) made
// unreadable: "NaN", a field of asterisks, or the value with a letter at its end.  The damage
// a broken copy leaves in a printed energy ("E= 1.1x").
inline std::string DamageValueAfter(const std::string& src, const std::string& marker, std::mt19937_64& rng) {
  std::vector<size_t> at;
  for (size_t p = src.find(marker); p != std::string::npos; p = src.find(marker, p + 1)) at.push_back(p);
  if (at.empty()) return src;
  const size_t p = (rng() % 2 ? at.back() : at[static_cast<size_t>(rng() % at.size())]) + marker.size();
  size_t b = p;
  while (b < src.size() && src[b] == ' ') ++b;
  size_t e = b;
  while (e < src.size() && src[e] != ' ' && src[e] != '\n' && src[e] != '\r') ++e;
  std::string s = src;
  switch (rng() % 3) {
    case 0: s.replace(b, e - b, "NaN"); break;
    case 1: s.replace(p, e - p, "**********"); break;
    default: if (e > b) s[e - 1] = 'x'; break;
  }
  return s;
}

// The number of excited states of all spectra of a calculation.
inline int StateCount(const zt::TMoUnit& u) {
  int n = 0;
  for (int i = 0; i < u.WorkExS()->CalculatedSpectrs->Count(); ++i)
    n += u.WorkExS()->CalculatedSpectrs->Get(i)->ExcitedStates()->Count();
  return n;
}

// A load that holds other excited states than the undamaged file's without a message that says
// so (a spectrum refused, a cut file, fewer states than the run asks for): "" or what is wrong.
inline std::string StatesFault(const zt::TMoUnit* loaded, const zt::TMoUnit& undamaged,
                               const std::vector<std::string>& messages) {
  if (!loaded) return {};
  const int got = StateCount(*loaded), want = StateCount(undamaged);
  if (got == want) return {};
  for (const std::string& m : messages)
    if (m.find("spectrum") != std::string::npos || m.find("excited states") != std::string::npos ||
        m.find("has been cut") != std::string::npos || m.find("ended abnormally") != std::string::npos)
      return {};
  return "loaded " + std::to_string(got) + " excited states, the undamaged file " + std::to_string(want) +
         ", without a word";
}

// A control byte (a NUL with half the draws) in place of the last digit of a number that starts in
// the bytes [begin, end): what trimming used to take for a blank, cutting the number short.
inline std::string ControlByteInNumber(const std::string& src, size_t begin, size_t end, std::mt19937_64& rng) {
  end = std::min(end, src.size());
  if (begin >= end) return src;
  size_t p = src.find_first_of("0123456789", begin + static_cast<size_t>(rng() % (end - begin)));
  if (p == std::string::npos || p >= end) return src;
  while (p + 1 < src.size() && src[p + 1] >= '0' && src[p + 1] <= '9') ++p;
  std::string s = src;
  const char bytes[] = {'\0', '\x01', '\x07', '\x0b', '\x0c', '\x1a', '\x1f'};
  s[p] = rng() % 2 ? '\0' : bytes[rng() % sizeof bytes];
  return s;
}

// Every load of a run starts from the same seed of the program's random generator (colours of new
// spectra and the like), so two loads of the same data give the same calculation.  A test calls it
// before loading the undamaged file it judges the mutants against.
inline void ResetLoadRandomness() { zt::SetRandomSeed(0x10ad); }

// Loads `count` mutants of `text`, one after another under the watchdog.  `mutate(text, rng)` makes
// a mutant; `load(mutant, what)` loads it and answers "" or what went wrong; `keep(i, mutant)` saves
// a failed mutant and answers where (or "").  With stopAtFirst the run ends at the first failure.
// Answers the number of mutants loaded.
template <class Mutate, class Load, class Keep>
int RunMutants(TWatchdog& dog, const std::string& name, const std::string& text, int count, std::mt19937_64& rng,
               Mutate&& mutate, Load&& load, Keep&& keep, bool stopAtFirst = false) {
  int loaded = 0;
  for (int i = 0; i < count; ++i) {
    const std::string mutant = mutate(text, rng);
    const std::string what = name + " mutant " + std::to_string(i);
    dog.Start(what);
    ResetLoadRandomness();
    const std::string fault = load(mutant, what);
    dog.Done();
    ++loaded;
    if (!fault.empty()) {
      const std::string kept = keep(i, mutant);
      ADD_FAILURE() << what << ": " << fault << (kept.empty() ? "" : " (kept as " + kept + ")");
      if (stopAtFirst) break;
    }
  }
  return loaded;
}

// ---- what a mutant that loaded must hold ---------------------------------------------------------

namespace detail {
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The whole number that starts at `p` (after blanks, '=' and ':'); -1 when the token there is not
// a clean whole number (damaged digits say nothing).
inline int CleanIntAt(const std::string& text, size_t p) {
  while (p < text.size() && (text[p] == ' ' || text[p] == '=' || text[p] == ':')) ++p;
  long long v = 0;
  size_t digits = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    v = v * 10 + (text[p++] - '0');
    if (++digits > 8) return -1;
  }
  if (digits == 0 || (p < text.size() && !IsBlank(text[p]))) return -1;
  return static_cast<int>(v);
}

// The clean whole number just before `at` (blanks skipped); -1 when none.
inline int CleanIntBefore(const std::string& text, size_t at) {
  size_t e = at;
  while (e > 0 && text[e - 1] == ' ') --e;
  size_t b = e;
  while (b > 0 && text[b - 1] >= '0' && text[b - 1] <= '9') --b;
  if (b == e || (b > 0 && !IsBlank(text[b - 1]))) return -1;
  return CleanIntAt(text, b);
}

// The one value that `read(at)` gives at every occurrence of `marker`: -1 when there is none,
// when one occurrence is damaged, or when they differ (a run of several jobs: which one the reader
// holds to is its own business).
template <class Read>
int OneStatedValue(const std::string& text, const std::string& marker, Read&& read) {
  int value = -1;
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    const int v = read(at);
    if (v < 0 || (value >= 0 && v != value)) return -1;
    value = v;
  }
  return value;
}

// "<alpha><alphaMarker>...<beta> beta electrons" on one line: their sum, by OneStatedValue's rule.
inline int StatedAlphaPlusBeta(const std::string& text, const std::string& alphaMarker) {
  return OneStatedValue(text, alphaMarker, [&](size_t at) {
    const int alpha = CleanIntBefore(text, at);
    const size_t b = text.find(" beta electrons", at);
    const size_t eol = text.find('\n', at);
    if (alpha < 0 || b == std::string::npos || b > eol) return -1;
    const int beta = CleanIntBefore(text, b);
    return beta < 0 ? -1 : alpha + beta;
  });
}
}  // namespace detail

// The electrons the output states, read from its text (by file-type code), not through the
// reader, so a reader that loses orbitals cannot agree with itself by mistake; -1 when the file
// states none this helper knows, or states it in a damaged or ambiguous way.
inline int StatedElectronsInText(const std::string& text, int fileType) {
  using detail::OneStatedValue;
  switch (fileType) {
    case 1: {  // GAMESS: NUMBER OF ELECTRONS, less the cores of an ECP run
      const int n = OneStatedValue(text, "NUMBER OF ELECTRONS", [&](size_t at) {
        return detail::CleanIntAt(text, at + std::strlen("NUMBER OF ELECTRONS"));
      });
      if (n < 0 || text.find("THE ECP RUN REMOVES") == std::string::npos) return n;
      const int core = OneStatedValue(text, "THE ECP RUN REMOVES", [&](size_t at) {
        return detail::CleanIntAt(text, at + std::strlen("THE ECP RUN REMOVES"));
      });
      return core < 0 ? -1 : n - core;
    }
    case 2:  // Gaussian: "35 alpha electrons       35 beta electrons"
      return detail::StatedAlphaPlusBeta(text, " alpha electrons");
    case 7:  // Q-Chem: "There are       35 alpha and       35 beta electrons"
      return detail::StatedAlphaPlusBeta(text, " alpha and ");
    case 9:  // NWChem: the DFT module's count
      return OneStatedValue(text, "No. of electrons", [&](size_t at) {
        return detail::CleanIntAt(text, at + std::strlen("No. of electrons"));
      });
    case 15: {  // DIRAC: "* Closed shell SCF calculation with    14 electrons in    7 orbitals."
      if (text.find("SCF calculation with") != std::string::npos)
        return OneStatedValue(text, "SCF calculation with", [&](size_t at) {
          return detail::CleanIntAt(text, at + std::strlen("SCF calculation with"));
        });
      // without it, the automatic occupation's count (a correlated step's "Number of electrons :"
      // leaves a frozen core out: no total)
      if (text.find("no. of electrons =") == std::string::npos) return -1;
      return OneStatedValue(text, "no. of electrons =", [&](size_t at) {
        return detail::CleanIntAt(text, at + std::strlen("no. of electrons ="));
      });
    }
    default:
      return -1;
  }
}

// What is wrong with a calculation loaded from `text` (file-type code `fileType`): "" when
// nothing.  Every orbital list is non-empty and each orbital has one coefficient per basis
// function (or none); a list that lacks orbitals says it is partial; the occupied orbitals hold
// the electrons the text states; with `undamaged` (the load of the undamaged file) each spin holds
// as many orbitals as there, unless the list says it is partial or the load warns of the
// difference (FindLoadDoubt).
inline std::string LoadedCalculationFault(const zt::TMoUnit& u, const std::string& text, int fileType,
                                          const zt::TMoUnit* undamaged = nullptr) {
  using zt::TCustomOrbitals;
  const zt::TMOList& mo = *u.MoList();
  const int nbf = mo.NumberOfBasisFunctions;
  const TCustomOrbitals* lists[2] = {mo.FAlphaOrbitals, u.IsUHF ? mo.FBetaOrbitals : nullptr};
  const TCustomOrbitals* wanted[2] = {nullptr, nullptr};
  if (undamaged) {
    wanted[0] = undamaged->MoList()->FAlphaOrbitals;
    wanted[1] = undamaged->IsUHF ? undamaged->MoList()->FBetaOrbitals : nullptr;
  }
  for (int spin = 0; spin < 2; ++spin) {
    const TCustomOrbitals* list = lists[spin];
    if (!list) continue;
    const std::string name = spin == 0 ? "the first orbital list" : "the beta list";
    // An unrestricted listing whose beta set the output never printed has an empty beta list.
    if (list->Count() == 0 && (spin == 0 || (wanted[1] && wanted[1]->Count() > 0))) return name + " is empty";
    for (int i = 0; i < list->Count(); ++i)
      if (list->Get(i)->Size() != 0 && list->Get(i)->Size() != nbf)
        return name + ": orbital " + std::to_string(i + 1) + " has " + std::to_string(list->Get(i)->Size()) +
               " coefficients for " + std::to_string(nbf) + " basis functions";
    const bool partial = zt::HasMissingOrbitals(list);
    if (zt::LowestOrbitalNumber(list) > 1 && !partial) return name + " starts above orbital 1 without saying so";
    // fewer orbitals, said once as a warning with both numbers, is the rule where a program's
    // short listing keeps what was read
    const bool warned = !zt::FindLoadDoubt(u).empty();
    if (wanted[spin] && list->Count() != wanted[spin]->Count() && !partial && !warned)
      return name + " holds " + std::to_string(list->Count()) + " orbitals, the undamaged file " +
             std::to_string(wanted[spin]->Count()) + ", without a warning";
    // orbitals that lost their coefficients (a file left without any listing of coefficients,
    // as some outputs are printed, is not judged here)
    const auto withCoefficients = [](const TCustomOrbitals* l) {
      int n = 0;
      for (int i = 0; l && i < l->Count(); ++i) n += l->Get(i)->Size() > 0;
      return n;
    };
    const bool anyCoefficients = withCoefficients(lists[0]) + withCoefficients(lists[1]) > 0;
    if (wanted[spin] && list->Count() == wanted[spin]->Count() && anyCoefficients &&
        withCoefficients(list) < withCoefficients(wanted[spin]) && !warned)
      return name + ": " + std::to_string(withCoefficients(list)) + " orbitals have coefficients, in the undamaged file " +
             std::to_string(withCoefficients(wanted[spin]));
  }
  // a file that cannot tell whether its beta orbitals were cut says so once
  if (undamaged && u.IsUHF != undamaged->IsUHF &&
      (u.IsUHF || zt::FindLoadDoubt(u).find("orbitals of the other spin may have been cut") == std::string::npos))
    return "restricted and unrestricted swapped";
  const int stated = StatedElectronsInText(text, fileType);
  if (stated >= 0) {
    const int belowA = zt::LowestOrbitalNumber(mo.FAlphaOrbitals) - 1;
    const int belowB = u.IsUHF ? zt::LowestOrbitalNumber(mo.FBetaOrbitals) - 1 : belowA;
    const int held = mo.NumberOfAlphaOccOrbitals + mo.NumberOfBetaOccOrbitals + belowA + belowB;
    if (held != stated)
      return "the occupied orbitals hold " + std::to_string(held) + " electrons, the file states " +
             std::to_string(stated);
  }
  return {};
}

// The stored form of a loaded calculation (what a document keeps of it, the beta list of an
// unrestricted pair included): two loads of the same data give the same bytes.
inline std::string CalculationBytes(const zt::TMoUnit& u) {
  const std::unique_ptr<zt::TMemoryStream> blob = u.GetInStream();
  return std::string(reinterpret_cast<const char*>(blob->Memory()), static_cast<size_t>(blob->Size()));
}

// Bytes [Begin, End) of a text that the reader of its program provably does not use: the lines of
// timing, memory and accounting the programs print after their last result, which no reader
// searches.  Empty (Begin == End) where the text has no such lines.
struct TUnusedLines {
  size_t Begin = 0, End = 0;
  bool Empty() const { return Begin >= End; }
};

inline TUnusedLines UnusedLinesOf(const std::string& text, int fileType) {
  // From the start of the last line holding `marker` to the end of the text.
  const auto tailFrom = [&](const char* marker) {
    const size_t at = text.rfind(marker);
    if (at == std::string::npos) return TUnusedLines{};
    const size_t b = text.rfind('\n', at);
    return TUnusedLines{b == std::string::npos ? 0 : b + 1, text.size()};
  };
  switch (fileType) {
    case 1:  // GAMESS and Firefly: the end message, memory and accounting lines
      return tailFrom("TERMINATED NORMALLY");
    case 2:  // Gaussian: the timing lines and the termination line
      return tailFrom(" Job cpu time:");
    case 7:  // Q-Chem: the job time and the farewell box
      return tailFrom(" Total job time:");
    case 9:  // NWChem: the citation, authors and times
      return tailFrom("                                     CITATION");
    case 15:  // DIRAC: the memory statistics
      return tailFrom("Mean allocation size");
    default:
      return {};
  }
}

// The mutant differs from the original only inside the bytes [begin, end) of the original
// (possibly not at all): every byte before `begin` and after `end` is kept in place.
inline bool DamageOnlyWithin(const std::string& original, const std::string& mutant, size_t begin, size_t end) {
  const size_t common = std::min(original.size(), mutant.size());
  size_t prefix = 0;
  while (prefix < common && original[prefix] == mutant[prefix]) ++prefix;
  if (prefix == original.size() && prefix == mutant.size()) return true;
  if (prefix < begin) return false;
  size_t suffix = 0;
  while (suffix < common - std::min(prefix, common) &&
         original[original.size() - 1 - suffix] == mutant[mutant.size() - 1 - suffix])
    ++suffix;
  return original.size() - suffix <= end;
}

// A mutant damaged only inside [begin, end): MutateOnce applied to those bytes alone.
inline std::string MutateWithin(const std::string& src, size_t begin, size_t end, std::mt19937_64& rng) {
  end = std::min(end, src.size());
  if (begin >= end) return src;
  return src.substr(0, begin) + MutateOnce(src.substr(begin, end - begin), rng) + src.substr(end);
}

// The judgement of one mutant loaded as `loaded` (nullptr when the load ended with a message):
// "" or what is wrong.  A loaded mutant holds what its text states (LoadedCalculationFault); with
// `undamaged` (the load of the undamaged text from the same path; nullptr when that file is
// refused as it stands) one whose damage lies only in the unused lines of the original loads, and
// as the undamaged calculation.
inline std::string JudgeMutant(const std::string& original, const std::string& mutant, int fileType,
                               const zt::TMoUnit* loaded, const zt::TMoUnit* undamaged) {
  const TUnusedLines unused = UnusedLinesOf(original, fileType);
  const bool outside = undamaged && !unused.Empty() && DamageOnlyWithin(original, mutant, unused.Begin, unused.End);
  if (!loaded) return outside ? "damage in lines the reader does not use refused the load" : "";
  const std::string fault = LoadedCalculationFault(*loaded, mutant, fileType, undamaged);
  if (!fault.empty()) return "loaded, but " + fault;
  if (outside) {
    const std::string got = CalculationBytes(*loaded), want = CalculationBytes(*undamaged);
    if (got != want) {
      size_t at = 0;
      while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
      return "damage in lines the reader does not use changed the calculation (its stored form differs from byte " +
             std::to_string(at) + " of " + std::to_string(want.size()) + ")";
    }
  }
  return {};
}

// The judgement of a mutant whose damage lies in a value the reader loads: refused, or loaded as
// the undamaged calculation, or loaded with a warning (`warned`); never a different calculation
// without a word.  "" or what is wrong.
inline std::string JudgeValueMutant(const std::string& mutant, int fileType, const zt::TMoUnit* loaded,
                                    const zt::TMoUnit* undamaged, bool warned) {
  if (!loaded || !undamaged) return {};
  const std::string fault = LoadedCalculationFault(*loaded, mutant, fileType, undamaged);
  if (!fault.empty()) return "loaded, but " + fault;
  if (!warned && CalculationBytes(*loaded) != CalculationBytes(*undamaged))
    return "loaded a calculation other than the undamaged one without a word";
  return {};
}

// One load the way the program's dispatch runs it: the reader `loader`, then the dispatch's finish
// step (the completeness check, the beta twin, the occupations).  The reader is called here, not
// through the dispatch, so that an exception that is not one of the program's own is seen
// (Escaped) rather than shown as a message.
struct TProgramLoad {
  std::unique_ptr<zt::TMoUnit> Unit, Twin;  // Unit: nullptr when the load ended with a message
  std::string Escaped;                      // what escaped the load, "" when nothing
  std::vector<std::string> Messages;        // the warnings of the load (under TSilentMessages)
  TProgramLoad() = default;
  TProgramLoad(const TProgramLoad&) = delete;
  TProgramLoad& operator=(const TProgramLoad&) = delete;
  ~TProgramLoad() {
    if (Unit) zt::TMoUnit::ClearAndFree(std::move(Unit), std::move(Twin));
  }
};

template <class Loader>
std::unique_ptr<TProgramLoad> LoadAsTheProgramDoes(const std::string& path, Loader&& loader) {
  auto r = std::make_unique<TProgramLoad>();
  ShownMessages().clear();
  r->Escaped = ReadersErrorOr([&] {
    auto unit = zt::TMoUnit::CreateEmpty();
    unit->FileName = path;
    if (!loader(*unit, path, nullptr).IsOk()) return;
    zt::MoUnitReadFileSteps(*unit).FinishLoad();
    r->Twin = unit->ReleaseOwnedTwin();
    r->Unit = std::move(unit);
  });
  r->Messages = ShownMessages();
  return r;
}

// Writes a failed mutant to `path` and answers the path.
// For a longer hunt by hand: ZT_MUTATION_SEED picks another series of mutants instead of a
// run's fixed one (runs seeded per source add their offsets to it), ZT_MUTATION_SCALE multiplies
// the number of mutants.  Unset, every run is the same series, as CI runs it.
inline uint64_t HuntSeed(uint64_t fixed) {
  const char* text = std::getenv("ZT_MUTATION_SEED");
  return text ? std::strtoull(text, nullptr, 10) : fixed;
}
inline int HuntScale() {
  const char* text = std::getenv("ZT_MUTATION_SCALE");
  return text ? std::max(1, std::atoi(text)) : 1;
}

inline std::string KeepMutant(const std::string& path, const std::string& mutant) {
  std::ofstream(path, std::ios::binary) << mutant;
  return path;
}

}  // namespace zt_mutation
