#include "import/molden.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "basis/shellbasis.h"
#include "chem/aocodes.h"
#include "chem/shells.h"
#include "core/format.h"
#include "core/streams.h"
#include "core/textutil.h"
#include "import/gamesstext.h"
#include "import/loadercommon.h"

namespace zt {

using namespace gamesstext;

// ---- the text of a file ------------------------------------------------------------------------

std::unique_ptr<TMoldenText> TMoldenText::FromFile(const std::string& fileName) {
  std::unique_ptr<TMoldenText> t(new TMoldenText());
  t->fileName_ = fileName;
  TFileStream f(fileName, TFileStream::Mode::Read);
  const int64_t size = f.Size();
  if (size > 0) {
    t->text_.resize(static_cast<size_t>(size));
    int64_t got = 0;
    while (got < size) {
      const int64_t r = f.Read(t->text_.data() + got, size - got);
      if (r <= 0) break;
      got += r;
    }
    t->text_.resize(static_cast<size_t>(got));
  }
  t->BuildLineTable();
  return t;
}

std::unique_ptr<TMoldenText> TMoldenText::FromString(std::string text, std::string fileName) {
  std::unique_ptr<TMoldenText> t(new TMoldenText());
  t->fileName_ = std::move(fileName);
  t->text_ = std::move(text);
  t->BuildLineTable();
  return t;
}

void TMoldenText::BuildLineTable() {
  const char* base = text_.data();
  const size_t n = text_.size();
  starts_.reserve(n / 24 + 16);
  ends_.reserve(n / 24 + 16);
  AppendLineBounds(base, n, starts_, ends_);
}

std::string_view TMoldenText::Line(int n) const {
  if (n < 1 || n > LineCount()) return {};
  const size_t i = static_cast<size_t>(n - 1);
  return std::string_view(text_.data() + starts_[i], ends_[i] - starts_[i]);
}

int TMoldenText::FindFrom(int from, std::string_view pattern, int to) const {
  if (from < 1) from = 1;
  const int last = std::min(to, LineCount());
  for (int k = from; k <= last; ++k)
    if (FindCI(Line(k), pattern) != std::string_view::npos) return k;
  return 0;
}

int TMoldenText::FindLast(std::string_view pattern) const {
  for (int k = LineCount(); k >= 1; --k)
    if (FindCI(Line(k), pattern) != std::string_view::npos) return k;
  return 0;
}

namespace molden {

namespace {

[[noreturn]] void Fail(int line, const std::string& what) {
  throw EMoldenReadError("Line " + IntToStr(line) + ": " + what + ".");
}

bool IsBlankLine(std::string_view s) { return TrimSV(s).empty(); }

// The title of a section: "[" opens the line and "]" closes the name.
bool IsSectionTitle(std::string_view s) {
  s = TrimSV(s);
  return !s.empty() && s.front() == '[' && s.find(']') != std::string_view::npos;
}

// Blank- or tab-separated tokens of a line.
void SplitTokens(std::string_view s, std::vector<std::string_view>& out) {
  out.clear();
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    while (i < n && static_cast<unsigned char>(s[i]) <= ' ') ++i;
    if (i >= n) break;
    const size_t b = i;
    while (i < n && static_cast<unsigned char>(s[i]) > ' ') ++i;
    out.push_back(s.substr(b, i - b));
  }
}

// The next token from position i on (i moves past it); empty at the end of the line.
std::string_view NextToken(std::string_view s, size_t& i) {
  const size_t n = s.size();
  while (i < n && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  const size_t b = i;
  while (i < n && static_cast<unsigned char>(s[i]) > ' ') ++i;
  return s.substr(b, i - b);
}

bool ParseIntToken(std::string_view s, int& v) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A nuclear charge read as a real number and rounded; no element has more than 200.
bool ChargeOf(std::string_view token, int& charge) {
  double z = 0;
  if (!TryParseNumber(token, z) || z < -0.5 || z > 200.5) return false;
  charge = RoundToInt(z);
  return true;
}

void FinishAtoms(TAtoms& atoms) {
  for (int i = 0; i < atoms.Count(); ++i) atoms.Get(i)->Number = i + 1;
  atoms.SetSelfAsParentToAtoms();
}

// The text after the first "=" of a key line.
std::string_view AfterEquals(std::string_view s) {
  const size_t p = s.find('=');
  return p == std::string_view::npos ? std::string_view() : TrimSV(s.substr(p + 1));
}

// The angular momentum of a shell letter; -1 for a letter that names none.
int LOfShellLetter(char c) {
  static constexpr const char* kLetters = "SPDFGHIJKLMNO";
  const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  const char* p = std::strchr(kLetters, u);
  return (p && u != '\0') ? static_cast<int>(p - kLetters) : -1;
}

// Half the last printed digit of a number token ("0.1234" 5e-5, "0.12D-03" 5e-6).
double RoundingUnit(std::string_view s) {
  const size_t dot = s.find('.');
  size_t e = s.find_first_of("eEdD");
  if (e == std::string_view::npos) e = s.size();
  int decimals = 0;
  if (dot != std::string_view::npos && dot < e) decimals = static_cast<int>(e - dot - 1);
  int exponent = 0;
  if (e + 1 < s.size()) {
    std::string_view x = s.substr(e + 1);
    if (!x.empty() && x[0] == '+') x.remove_prefix(1);
    if (!ParseIntToken(x, exponent)) exponent = 0;
  }
  return 0.5 * std::pow(10.0, std::clamp(exponent - decimals, -300, 300));
}

// The significant digits of a number as printed (the mantissa's digits after its leading zeros).
int SignificantDigits(std::string_view s) {
  const size_t e = s.find_first_of("eEdD");
  if (e != std::string_view::npos) s = s.substr(0, e);
  int digits = 0;
  for (char c : s)
    if (c >= '0' && c <= '9' && (digits > 0 || c != '0')) ++digits;
  return digits;
}

// The last number of a file printed as fully as the one before it, by its decimals (writers of
// fixed decimals) or by its significant digits (writers of a fixed precision): a number cut short
// has fewer of both.
bool PrintedAsFully(std::string_view last, std::string_view before) {
  if (RoundingUnit(last) <= RoundingUnit(before)) return true;
  const int digits = SignificantDigits(before);
  return digits > 0 && SignificantDigits(last) >= digits;
}

}  // namespace

std::unique_ptr<TBasis> ReadGTO(const TMoldenText& t, TAtoms& atoms, int& lineNum, bool pure, bool intermediateNorm,
                                int aosOrdering, bool reorderAtoms) {
  TShellBasis shells(&atoms);
  std::vector<TAtom*> order;
  const int count = t.LineCount();
  const int title = t.FindFrom(1, "[GTO]");
  std::vector<std::string_view> tokens;
  std::vector<std::array<double, 2>> prims;
  if (title > 0) {
    lineNum = title;
    int k = title + 1;
    while (k <= count) {
      // the atom line
      std::string_view s = t.Line(k);
      if (s.find('[') != std::string_view::npos || IsBlankLine(s)) break;
      lineNum = k;
      int atomNumber = 0;
      if (!ParseIntToken(FirstToken(TrimSV(s)), atomNumber))
        Fail(k, "an atom number was expected in the basis section");
      if (atomNumber < 1 || atomNumber > atoms.Count())
        Fail(k, "the basis section names atom " + IntToStr(atomNumber) + ", but the file has " +
                    IntToStr(atoms.Count()) + " atoms");
      TAtom* atom = atoms.Get(atomNumber - 1);
      order.push_back(atom);
      ++k;
      // its shells, up to a blank line (or the title of the next section)
      while (k <= count && !IsBlankLine(t.Line(k)) && t.Line(k).find('[') == std::string_view::npos) {
        s = TrimSV(t.Line(k));
        lineNum = k;
        size_t cut = 0;
        while (cut < s.size() && !(s[cut] >= '0' && s[cut] <= '9') && s[cut] != ',' && s[cut] != '.') ++cut;
        const std::string_view letters = TrimSV(s.substr(0, cut));
        if (letters.empty()) Fail(k, "a shell line (\"s  3 1.00\") was expected");
        std::vector<int> ls;
        for (char c : letters) {
          const int L = LOfShellLetter(c);
          if (L < 0) Fail(k, "'" + std::string(letters) + "' is not a shell type");
          const auto codes = GetShellAOCodes(L, pure, aosOrdering, true);
          if (!codes || codes->empty())
            Fail(k, "shells of type " + std::string(1, c) + " are not supported in this file's AO order");
          ls.push_back(L);
        }
        int nPrim = 0;
        if (!ParseIntToken(FirstToken(TrimSV(s.substr(cut))), nPrim))
          Fail(k, "the number of primitives of the shell cannot be read");
        if (nPrim < 1 || nPrim > count - k) Fail(k, "the shell has " + IntToStr(nPrim) + " primitives");
        std::vector<std::vector<std::array<double, 2>>> perLetter(ls.size());
        for (int p = 1; p <= nPrim; ++p) {
          const int line = k + p;
          lineNum = line;
          SplitTokens(t.Line(line), tokens);
          if (tokens.size() < ls.size() + 1) Fail(line, "a primitive line with an exponent and its coefficients was expected");
          double alpha = 0;
          if (!TryParseNumber(tokens[0], alpha) || !(alpha > 0) || alpha > 1e30)
            Fail(line, "'" + std::string(tokens[0]) + "' is not an exponent");
          for (size_t j = 0; j < ls.size(); ++j) {
            double c = 0;
            if (!TryParseNumber(tokens[j + 1], c) || std::fabs(c) > 1e30)
              Fail(line, "'" + std::string(tokens[j + 1]) + "' is not a contraction coefficient");
            perLetter[j].push_back({alpha, c});
          }
        }
        for (size_t j = 0; j < ls.size(); ++j) shells.Add(ls[j], perLetter[j], atom, pure);
        k += nPrim + 1;
      }
      if (k <= count && IsBlankLine(t.Line(k))) ++k;  // the blank line after the atom's shells
    }
  }

  // The atoms follow the basis section's order when it lists each of them once.
  if (reorderAtoms && static_cast<int>(order.size()) == atoms.Count()) {
    bool same = true;
    for (size_t i = 0; i < order.size() && same; ++i) {
      if (atoms.IndexOf(order[i]) < 0) same = false;
      for (size_t j = 0; j < i && same; ++j)
        if (order[j] == order[i]) same = false;
    }
    if (same)
      for (int i = 0; i < atoms.Count(); ++i) {
        const int j = atoms.IndexOf(order[static_cast<size_t>(i)]);
        if (j != i) atoms.Exchange(i, j);
      }
  }
  FinishAtoms(atoms);

  std::unique_ptr<TBasis> basis = shells.GetBasis(true, pure, aosOrdering, intermediateNorm);
  basis->AOsOrdering = aosOrdering;
  basis->IsPure = pure;
  try {
    basis->SetLastFirstBasisFunctionToParentAtoms();
  } catch (const EBasisReadError&) {
    throw EMoldenReadError("The basis section lists the shells of one atom in two places.");
  }
  return basis;
}

void SetMoldenSetName(TCustomOrbitalsSet& set, const std::string& fileName) {
  bool integral = true;
  if (const TCustomOrbitals* alpha = set.FAlphaOrbitals)
    for (int i = 0; i < alpha->Count() && integral; ++i) {
      const double occ = alpha->Get(i)->OccupationNum;
      if (std::fabs(occ - std::round(occ)) >= 1e-12) integral = false;
    }
  set.SetHasEnergy(integral);
  std::string base = fileName;
  const size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  set.Name = base + (integral ? " - Molecular orbitals" : " - Natural orbitals");
}

double ReadMOSection(const TMoldenText& t, TCustomOrbitalsSet& set, int n, const TMoldenMOOptions& options,
                     int& lineNum) {
  double unit = 0;
  bool firstOrbital = true;
  const int count = t.LineCount();
  const int title = t.FindFrom(1, "[MO]");

  // the factor every printed coefficient is multiplied by
  std::vector<double> factor;
  if (options.Coefficients != TMoldenCoefficients::AsPrinted && n > 0) {
    std::unique_ptr<TAOs> aos = set.Atoms ? set.Atoms->GetListOfAOs() : nullptr;
    if (!aos || aos->Count() != n)
      throw EMoldenReadError("The atoms' functions do not match the basis: the coefficients cannot be scaled.");
    factor.resize(static_cast<size_t>(n), 1.0);
    for (int p = 0; p < n; ++p) {
      const int code = aos->Get(p)->Symmetry;
      double f = 1.0;
      if (options.Coefficients == TMoldenCoefficients::TurbomoleScale) {
        const int L = GetLOfAO(code);
        f = std::sqrt(static_cast<double>(OddDoubleFactorial(2 * L - 1)));
      } else {
        const double inv = GetInverseAONorm(code);
        f = inv != 0 ? 1.0 / inv : 1.0;
      }
      factor[static_cast<size_t>(p)] = f;
    }
  }

  if (title > 0) {
    lineNum = title;
    int k = title + 1;
    int alphaCount = 0, betaCount = 0;
    int firstBeta = 0;  // the line of the first beta orbital
    bool endedWithFile = true;  // the listing ran to the end of the file (blank lines aside)
    int lastCoefficientLine = 0;
    std::string_view lastValue, valueBefore;  // the last two coefficients as printed
    bool saysAlpha = true;                    // every orbital says "Spin= Alpha"
    bool singlyOccupied = true;               // every occupation is 0 or 1
    double mostOccupied = 0;
    while (k <= count) {
      std::string_view s = t.Line(k);
      if (IsSectionTitle(s)) {
        endedWithFile = false;
        break;
      }
      if (IsBlankLine(s)) {
        // Blank lines end the orbitals.  A line of orbitals after them is a listing broken in
        // two (a damaged file): reading on or stopping would both load something the file
        // does not say.
        const int blank = k;
        while (k <= count && IsBlankLine(t.Line(k))) ++k;
        if (k <= count && !IsSectionTitle(t.Line(k))) {
          lineNum = k;
          Fail(k, "orbital text after the blank line " + IntToStr(blank) + ", which ends the [MO] section");
        }
        endedWithFile = k > count;
        break;
      }
      std::unique_ptr<TCustomOrbital> orb = set.CreateChildOrb(n);
      std::string_view spinText;
      const int first = k;
      while (k <= count && t.Line(k).find('=') != std::string_view::npos) {
        s = t.Line(k);
        lineNum = k;
        const std::string_view key = TrimSV(s.substr(0, s.find('=')));
        const std::string_view value = AfterEquals(s);
        if (SameText(key, "Sym")) {
          orb->SetSymmetry(value);
        } else if (SameText(key, "Occup")) {
          double occ = 0;
          if (!TryParseNumber(value, occ) || occ < -0.5 || occ > 2.5)
            Fail(k, "'" + std::string(value) + "' is not an occupation");
          orb->OccupationNum = occ;
        } else if (SameText(key, "Ene")) {
          double e = 0;
          if (!TryParseNumber(value, e) || std::fabs(e) > 1e10) Fail(k, "'" + std::string(value) + "' is not an energy");
          orb->Energy = e * kEVPerHartree;
        } else if (SameText(key, "Spin")) {
          if (!SameText(value, "alpha") && !SameText(value, "beta"))
            Fail(k, "'" + std::string(value) + "' is not a spin (Alpha or Beta)");
          spinText = value;
        } else {
          Fail(k, "'" + std::string(key) + "' is not a key of an orbital (Sym=, Ene=, Spin=, Occup=)");
        }
        ++k;
      }
      if (k == first && n == 0) Fail(k, "orbital coefficients were found, but the file has no basis");
      // Every writer opens an orbital with its key lines; coefficients right after the last
      // orbital's are a block of lines repeated or an orbital's keys lost.
      if (k == first) Fail(k, "the Sym=, Ene=, Spin= and Occup= lines of an orbital were expected");
      int spin = 0;
      if (SameText(spinText, "beta"))
        spin = kSpinBeta;
      else if (SameText(spinText, "alpha"))
        spin = kSpinAlpha;
      double* c = orb->OccList.data();
      for (int p = 0; p < n; ++p, ++k) {
        if (k > count) {
          lineNum = count;
          throw EFileEnded();
        }
        lineNum = k;
        s = t.Line(k);
        size_t i = 0;
        const std::string_view indexToken = NextToken(s, i);
        const std::string_view valueToken = NextToken(s, i);
        int index = 0;
        double v = 0;
        if (!ParseIntToken(indexToken, index) || !TryParseNumber(valueToken, v) || !NextToken(s, i).empty()) {
          if (s.find('=') != std::string_view::npos || IsBlankLine(s) || s.find('[') != std::string_view::npos)
            Fail(k, "the orbital has " + IntToStr(p) + " coefficients, but the basis has " + IntToStr(n) + " functions");
          Fail(k, "a line with a function number and a coefficient was expected");
        }
        if (index != p + 1)
          Fail(k, "coefficient of function " + IntToStr(index) + " where function " + IntToStr(p + 1) +
                      " was expected (the basis has " + IntToStr(n) + " functions)");
        c[p] = factor.empty() ? v : v * factor[static_cast<size_t>(p)];
        valueBefore = lastValue;
        lastValue = valueToken;
        if (firstOrbital) unit = std::max(unit, RoundingUnit(valueToken) * (factor.empty() ? 1.0 : factor[static_cast<size_t>(p)]));
      }
      lastCoefficientLine = k - 1;
      saysAlpha = saysAlpha && spin == kSpinAlpha;
      singlyOccupied = singlyOccupied && (orb->OccupationNum == 0 || orb->OccupationNum == 1);
      mostOccupied = std::max(mostOccupied, orb->OccupationNum);
      firstOrbital = false;
      set.AddOrb(std::move(orb), spin);
      if (spin == kSpinBeta && betaCount == 0) firstBeta = first;
      ++(spin == kSpinBeta ? betaCount : alphaCount);
    }

    // The file states no orbital count, but a listing can show that it stops short.  Where it
    // stopped with the file, the file was cut: the reader says so rather than loading the part.
    const auto stoppedShort = [&](const std::string& what) {
      if (endedWithFile) {
        lineNum = count;
        throw EFileEnded();
      }
      lineNum = k;
      Fail(k, what);
    };
    // Writers list as many beta orbitals as alpha ones.
    if (betaCount > 0 && betaCount < alphaCount)
      stoppedShort("the [MO] section lists " + IntToStr(alphaCount) + " alpha orbitals, but its beta listing ends here after " +
                   IntToStr(betaCount));
    // ... and the alpha ones first, so alpha orbitals were lost before the beta ones began.
    if (betaCount > alphaCount) {
      lineNum = firstBeta;
      Fail(firstBeta, "the [MO] section lists " + IntToStr(betaCount) + " beta orbitals, but only " +
                          IntToStr(alphaCount) + " alpha orbitals before them");
    }
    // An unrestricted listing cut before its beta orbitals looks like a restricted one, but
    // singly occupied orbitals show it (a one-electron system lists one orbital per function).
    if (endedWithFile && options.RestrictedWritesTwo && betaCount == 0 && alphaCount < n && saysAlpha &&
        singlyOccupied && mostOccupied == 1) {
      lineNum = count;
      throw EFileEnded();
    }
    // A last line without its line end is where a copy or a killed job cut the file, unless it
    // is the whole last coefficient line of an orbital (the number printed as fully as the one
    // before it, by decimals or by significant digits): files copied or edited by hand often
    // lose their last line end.  Such a file
    // is judged by its counts like any other that ends after an orbital.  A title without
    // orbitals is the loader's to judge.
    if (endedWithFile && alphaCount + betaCount > 0 && !t.LastLineEnded()) {
      const bool whole =
          lastCoefficientLine == count && (n <= 1 || PrintedAsFully(lastValue, valueBefore));
      if (!whole) {
        lineNum = count;
        throw EFileEnded();
      }
    }
  }
  set.IsUHF = set.FAlphaOrbitals && set.FBetaOrbitals && set.FBetaOrbitals != set.FAlphaOrbitals;
  set.SetInitialNamesToOrbs();
  SetMoldenSetName(set, t.FileName());
  return unit;
}

int IndependentFunctions(const TBasis& basis) {
  if (basis.IsPure) return basis.Size();
  // each function of a cartesian shell of L stands for (2L+1) / ((L+1)(L+2)/2) pure ones
  double count = 0;
  for (int p = 0; p < basis.Size(); ++p) {
    const int L = GetLOfAO(basis.BasisFunctions->Get(p)->m);
    count += L < 2 ? 1.0 : (2.0 * L + 1) / ((L + 1) * (L + 2) / 2.0);
  }
  return static_cast<int>(std::nearbyint(count));
}

std::unique_ptr<TMOsSet> LoadMOSet(const TMoldenText& t, TAtoms& atoms, const TBasis* basis, int& lineNum,
                                   TMoldenCoefficients coefficients, double* coefficientUnit) {
  auto set = NewObj<TMOsSet>();
  set->AOsOrdering = kMoldenAOsOrdering;
  set->Atoms = &atoms;
  set->OwnAtoms = false;
  TMoldenMOOptions options;
  options.Coefficients = coefficients;
  const double unit = ReadMOSection(t, *set, basis ? basis->Size() : 0, options, lineNum);
  if (coefficientUnit) *coefficientUnit = unit;
  return set;
}

void ApplyORCASigns(TCustomOrbitalsSet& set) {
  const TAOs* aos = set.AOs();
  if (!aos) return;
  ApplyORCASigns(*aos, set.FAlphaOrbitals, set.OwnBetaList());
}

void ApplyORCASigns(const TAOs& aos, TCustomOrbitals* alpha, TCustomOrbitals* beta) {
  std::vector<int> flip;
  for (int p = 0; p < aos.Count(); ++p) {
    const int code = aos.Get(p)->Symmetry;
    const int L = GetLOfAO(code);
    int m = 0;
    if ((L == 3 || L == 4) && IsPureAO(code) && GetPureM(code, m) && std::abs(m) >= 3) flip.push_back(p);
  }
  if (flip.empty()) return;
  for (TCustomOrbitals* list : {alpha, beta}) {
    if (!list || (list == beta && beta == alpha)) continue;
    for (int i = 0; i < list->Count(); ++i) {
      TCustomOrbital* o = list->Get(i);
      for (int p : flip)
        if (p < o->Size()) o->OccList[static_cast<size_t>(p)] = -o->OccList[static_cast<size_t>(p)];
    }
  }
}

}  // namespace molden

using namespace molden;

// ---- atoms ------------------------------------------------------------------------------------

bool TMoldenReader::ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) {
  const auto t = TMoldenText::FromFile(fileName);
  return ReadAtoms(*t, atoms, lineNum);
}

bool TMoldenReader::ReadAtoms(const TMoldenText& t, TAtoms& atoms, int& lineNum) {
  lineNum = 0;
  const int title = t.FindFrom(1, "[ATOMS]");
  if (title == 0) return false;
  lineNum = title;
  bool ok = true;
  for (int k = title + 1; k <= t.LineCount(); ++k) {
    const std::string_view s = t.Line(k);
    if (s.find('[') != std::string_view::npos) break;
    if (IsBlankLine(s)) continue;
    lineNum = k;
    const std::string name(TrimSV(Col(s, 1, 5)));
    int charge = 0;
    double xyz[3];
    if (name.empty() || !ChargeOf(Col(s, 12, 4), charge) || !TryParseNumber(Col(s, 16, 20), xyz[0]) ||
        !TryParseNumber(Col(s, 36, 20), xyz[1]) || !TryParseNumber(Col(s, 56, 20), xyz[2]) ||
        std::fabs(xyz[0]) > 1e8 || std::fabs(xyz[1]) > 1e8 || std::fabs(xyz[2]) > 1e8) {
      ok = false;
      break;
    }
    auto atom = std::make_unique<TAtom>(xyz[0], xyz[1], xyz[2], name);
    atom->Name1 = name;
    atom->Charge = charge;
    atoms.Add(std::move(atom));
  }
  FinishAtoms(atoms);
  return ok;
}

bool TMolproReader::ReadAtoms(const std::string& fileName, TAtoms& atoms, int& lineNum) {
  const auto t = TMoldenText::FromFile(fileName);
  return ReadAtoms(*t, atoms, lineNum);
}

bool TMolproReader::ReadAtoms(const TMoldenText& t, TAtoms& atoms, int& lineNum) {
  lineNum = 0;
  const int title = t.FindFrom(1, "[ATOMS]");
  if (title == 0) return false;
  lineNum = title;
  const double unit = ContainsCI(t.Line(title), "angs") ? kAngstromToBohr : 1.0;
  bool ok = true;
  std::vector<std::string_view> tokens;
  for (int k = title + 1; k <= t.LineCount(); ++k) {
    const std::string_view s = t.Line(k);
    if (s.find('[') != std::string_view::npos) break;
    if (IsBlankLine(s)) continue;
    lineNum = k;
    SplitTokens(s, tokens);
    int charge = 0;
    double xyz[3];
    if (tokens.size() < 6 || !ChargeOf(tokens[2], charge) || !TryParseNumber(tokens[3], xyz[0]) ||
        !TryParseNumber(tokens[4], xyz[1]) || !TryParseNumber(tokens[5], xyz[2]) || std::fabs(xyz[0]) > 1e8 ||
        std::fabs(xyz[1]) > 1e8 || std::fabs(xyz[2]) > 1e8) {
      ok = false;
      break;
    }
    auto atom = std::make_unique<TAtom>(xyz[0] * unit, xyz[1] * unit, xyz[2] * unit, tokens[0]);
    atom->Name1 = std::string(tokens[0]);
    atom->Charge = charge;
    atoms.Add(std::move(atom));
  }
  FinishAtoms(atoms);
  return ok;
}

// ---- basis ------------------------------------------------------------------------------------

std::unique_ptr<TBasis> TMolproReader::ReadBasis(const std::string& fileName, TAtoms& atoms, int& lineNum) {
  const auto t = TMoldenText::FromFile(fileName);
  return ReadBasis(*t, atoms, lineNum);
}

std::unique_ptr<TBasis> TMolproReader::ReadBasis(const TMoldenText& t, TAtoms& atoms, int& lineNum) {
  return ReadGTO(t, atoms, lineNum, false, true, kMoldenAOsOrdering, true);
}

std::unique_ptr<TBasis> TMolproReader::ReadBasisORCAnorm(const std::string& fileName, TAtoms& atoms, int& lineNum) {
  const auto t = TMoldenText::FromFile(fileName);
  return ReadBasisORCAnorm(*t, atoms, lineNum);
}

std::unique_ptr<TBasis> TMolproReader::ReadBasisORCAnorm(const TMoldenText& t, TAtoms& atoms, int& lineNum) {
  const bool pure = t.Contains("orca") || t.Contains("[5D]");
  return ReadGTO(t, atoms, lineNum, pure, false, kMoldenAOsOrdering, true);
}

// ---- orbitals ---------------------------------------------------------------------------------

std::unique_ptr<TMOsSet> TMolproReader::LoadFromMoldenFile(const std::string& fileName, TAtoms& atoms,
                                                           const TBasis* basis) {
  const auto t = TMoldenText::FromFile(fileName);
  int lineNum = 0;
  return LoadFromMoldenFile(*t, atoms, basis, lineNum);
}

std::unique_ptr<TMOsSet> TMolproReader::LoadFromMoldenFile(const TMoldenText& t, TAtoms& atoms, const TBasis* basis,
                                                           int& lineNum) {
  return LoadMOSet(t, atoms, basis, lineNum, TMoldenCoefficients::AsPrinted);
}

std::unique_ptr<TMOsSet> TTurbomoleReader::LoadFromMoldenFile(const std::string& fileName, TAtoms& atoms,
                                                              const TBasis* basis) {
  const auto t = TMoldenText::FromFile(fileName);
  int lineNum = 0;
  return LoadFromMoldenFile(*t, atoms, basis, lineNum);
}

std::unique_ptr<TMOsSet> TTurbomoleReader::LoadFromMoldenFile(const TMoldenText& t, TAtoms& atoms,
                                                              const TBasis* basis, int& lineNum) {
  return LoadMOSet(t, atoms, basis, lineNum, TMoldenCoefficients::TurbomoleScale);
}

}  // namespace zt
