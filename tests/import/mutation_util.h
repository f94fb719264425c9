// What the readers' damaged-input tests share: the seeded mutant generators, a watchdog that ends
// the process when one load hangs, a message hook that keeps message boxes quiet, and the loop
// that loads mutant after mutant and reports (and keeps) the ones that fail.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"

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

// Message boxes go nowhere while it lives.
class TSilentMessages : public zt::IMessageHook {
 public:
  TSilentMessages() { prev_ = zt::SetMessageHook(this); }
  ~TSilentMessages() override { zt::SetMessageHook(prev_); }
  void ShowMessageBox(const std::string&, const std::string&, zt::TMessageKind) override {}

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

// Writes a failed mutant to `path` and answers the path.
inline std::string KeepMutant(const std::string& path, const std::string& mutant) {
  std::ofstream(path, std::ios::binary) << mutant;
  return path;
}

}  // namespace zt_mutation
