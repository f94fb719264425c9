/*
 * Filters the rows of an orbital's AO composition by typed AO and atom words, and ranks and
 * classifies those rows. SetFilterOptions stores the two texts and turns them into lists of
 * distinct, lower-cased words, which both FilterExec overloads then read. The lists change only
 * through that call. The row list owns its rows and sorts them by absolute contribution. For each
 * atom it picks the row of largest magnitude, and GetTypeOfMOOrbital compares the picks for two
 * atoms to give an orbital-kind code.
 */
#include "orbitals/aofilter.h"

#include <algorithm>
#include <cmath>

#include "chem/aocodes.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/textutil.h"

namespace zt {

namespace {

// Words of a text: commas become blanks, then blank- or tab-separated tokens.
std::vector<std::string> SplitWords(const std::string& text) {
  // Commas become blanks, so "px,py" and "px py" give the same words.
  const std::string s = ReplaceAllChars(text, ',', ' ');
  std::vector<std::string> words;
  // ReadToken works from a 1-based position that it moves forward. The loop stops at the first
  // empty token, so a text of only blanks and commas gives no words.
  int pos = 1;
  std::string token;
  for (;;) {
    ReadToken(s, pos, token);
    if (token.empty()) break;
    words.push_back(token);
  }
  return words;
}

// The letters part of a lower-cased text as grouped rows compare it: before the first digit,
// comma or point, trimmed.
std::string LettersOf(const std::string& s) { return Trim(GetTextBeforeNumber(s)); }

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

std::string ReplaceAllChars(const std::string& s, char search, char replace) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    // A '\0' replacement drops every search character, so ReplaceAllChars("C,O", ',', '\0') gives
    // "CO".
    if (c != search)
      r += c;
    else if (replace != '\0')
      r += replace;
  }
  return r;
}

// ---- TAOFilter --------------------------------------------------------------------------------

void TAOFilter::SetFilterOptions(const std::string& atoms, const std::string& aos) {
  FAtoms = atoms;
  FAOs = aos;
  // The word lists must be rebuilt together with the texts, or FilterExec would go on using the
  // old words.
  SplitFilterTexts();
}

void TAOFilter::SplitFilterTexts() {
  AOsList = SplitWords(FAOs);
  AtomsList = SplitWords(FAtoms);
  FAOWords.clear();
  FAtomWords.clear();
  // Matching needs each distinct word once (any word that matches lets the row through).
  std::vector<std::string> ao;
  for (const auto& w : AOsList) ao.push_back(LowerCase(Trim(w)));
  // Sorting puts equal words side by side, which std::unique needs in order to remove every
  // repeat; "Px" and " px" both become the one word "px".
  std::stable_sort(ao.begin(), ao.end());
  ao.erase(std::unique(ao.begin(), ao.end()), ao.end());
  FAOWords = std::move(ao);
  std::vector<std::string> at;
  for (const auto& w : AtomsList) at.push_back(LowerCase(Trim(w)));
  std::stable_sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  // The digit and letter parts are taken once here, so the grouped-row test does not split the
  // word again for each row; for example, "c12" gives digits "12" and letters "c".
  for (auto& w : at) FAtomWords.push_back({w, GetFirstDigits(w), LettersOf(w)});
}

bool TAOFilter::IsAOsFilterEmpty() const { return IsEmptyStr(FAOs); }
bool TAOFilter::IsAtomsFilterEmpty() const { return IsEmptyStr(FAtoms); }

bool TAOFilter::FilterExec(const TAONamesAndContributions& row) const {
  if (!FAOWords.empty()) {
    // When AO words are set, a row without an AO never passes.
    if (!row.AO) return false;
    const std::string canonical = Trim(SymmetryToStr(row.AO->Symmetry));
    const std::string custom = Trim(row.AO->CustomName);
    bool found = false;
    for (const auto& w : FAOWords)
      if (ContainsText(canonical, w) || ContainsText(custom, w)) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  if (!FAtomWords.empty()) {
    if (!row.Atom) return false;
    const std::string name = LowerCase(Trim(row.Atom->Name));
    const std::string number = IntToStr(row.Atom->Number);
    // The atom is matched by its symbol, its number or both joined: an atom "C" numbered 3 passes
    // for "c", "3" or "c3", but not for "3c".
    const std::string both = name + number;
    bool found = false;
    for (const auto& w : FAtomWords)
      if (w.whole == name || w.whole == number || w.whole == both) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

bool TAOFilter::FilterExec(const TRealPlusNameItem& item, bool isSecondParamAtom) const {
  // An empty cut name lets the row through on this side, whatever the words.
  if (!FAOWords.empty() && !item.NameForCut1.empty()) {
    const std::string cut = Trim(item.NameForCut1);
    bool found = false;
    for (const auto& w : FAOWords)
      if (ContainsText(cut, w)) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  if (!FAtomWords.empty() && !item.NameForCut2.empty()) {
    const std::string a = LowerCase(Trim(item.NameForCut2));
    const std::string aDigits = GetFirstDigits(a);
    const std::string aLetters = LettersOf(a);
    bool found = false;
    for (const auto& w : FAtomWords) {
      // For an atom part, a word with no digit part or no letter part matches anything there: word
      // "c" passes "c3" and "c12", and word "3" passes "o3". A fragment name must equal the word
      // as a whole.
      if (isSecondParamAtom)
        found = (w.digits.empty() || w.digits == aDigits) && (w.letters.empty() || w.letters == aLetters);
      else
        found = w.whole == a;
      if (found) break;
    }
    if (!found) return false;
  }
  return true;
}

// ---- TListOfAONamesAndContributions -----------------------------------------------------------

TAONamesAndContributions* TListOfAONamesAndContributions::Get(int i) const {
  if (i < 0 || i >= Count()) throw EListError(i);
  return items_[static_cast<size_t>(i)].get();
}

// Rows are popped from the back, so they are freed last first.
void TListOfAONamesAndContributions::Clear() {
  while (!items_.empty()) items_.pop_back();
}

void TListOfAONamesAndContributions::SortFHTL() {
  // stable_sort keeps rows of equal magnitude in their input order, so contributions 0.3, -0.5,
  // 0.3 become -0.5, 0.3, 0.3.
  std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
    return std::fabs(a->Contribution) > std::fabs(b->Contribution);
  });
}

TAONamesAndContributions* TListOfAONamesAndContributions::GetAONamesAndContributionsWithMaxAtomsOrbitalContr(
    const TAtom* at) const {
  if (!at) return nullptr;
  TAONamesAndContributions* best = nullptr;
  for (const auto& r : items_) {
    if (!r->Atom || r->Atom->Number != at->Number) continue;
    // The ">=" lets the later row win a tie. Atoms are matched by Number, not by pointer.
    if (!best || std::fabs(r->Contribution) >= std::fabs(best->Contribution)) best = r.get();
  }
  return best;
}

int TListOfAONamesAndContributions::GetTypeOfMOOrbital(const TAtom* atom1, const TAtom* atom2) const {
  const TAONamesAndContributions* r1 = GetAONamesAndContributionsWithMaxAtomsOrbitalContr(atom1);
  const TAONamesAndContributions* r2 = GetAONamesAndContributionsWithMaxAtomsOrbitalContr(atom2);
  if (!r1 || !r2) return 0;
  const int t1 = r1->AO ? r1->AO->Symmetry : 0;
  const int t2 = r2->AO ? r2->AO->Symmetry : 0;
  // The sign of the product tells whether the two dominant AOs have the same phase: contributions
  // 0.4 and -0.3 give p = -1.
  const int p = Sign(r1->Contribution * r2->Contribution);
  auto both = [&](int code) { return t1 == code && t2 == code; };
  int result = 0;
  // Each test overwrites result, so a later matching test wins. When the two symmetry codes
  // differ, no test matches and result stays 0.
  if (both(12) || both(1)) result = p == 1 ? 1 : 2;
  if (both(4)) result = p == -1 ? 1 : 2;
  if (both(6) || both(7)) result = p == -1 ? 3 : 4;
  if (both(2) || both(3)) result = p == 1 ? 3 : 4;
  if (both(9) || both(8)) result = p == 1 ? 5 : 6;
  // For a single atom, the code depends only on that atom's dominant AO symmetry and overrides the
  // phase tests above; any other symmetry code falls back to result.
  if (atom1 == atom2 || atom1->Number == atom2->Number) {
    switch (t1) {
      case 1: case 4: case 12: return 1;
      case 2: case 3: case 6: case 7: return 3;
      case 8: case 9: return 5;
      default: break;
    }
  }
  return result;
}

}  // namespace zt
