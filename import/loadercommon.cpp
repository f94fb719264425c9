/*
 * Shared steps for the output readers once orbitals are read: spotting a cut or abnormally ended
 * file, finding a line, checking atom positions and nuclear charges, deriving occupied-orbital and
 * electron counts from occupation numbers, handing the lists to a TMOList, splitting a text buffer
 * into line bounds, and checking amplitude orbital numbers. NoteMissingEnd and FirstLineWithBoth
 * reopen the file by name, while the others work on objects already loaded. SetCalculationOrbitals
 * takes its counts before it moves the lists, because the counting reads them through raw
 * pointers.
 */
#include "import/loadercommon.h"

#include <cmath>
#include <cstring>

#include "chem/atoms.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/textutil.h"
#include "orbitals/completeness.h"
#include "orbitals/amplitudes.h"
#include "orbitals/orbital.h"
#include "orbitals/spectra.h"

namespace zt {

void NoteMissingEnd(const std::string& fileName, std::string_view begun, std::string_view closing,
                    const std::string& shown, TListingFacts& facts, std::string_view abnormal) {
  // Excerpts without `begun` and complete files holding `closing` return here, before the file is
  // read again.
  if (!FileContainsText(fileName, begun) || FileContainsText(fileName, closing)) return;
  // The line count, and the line of a failed run's end, only for a file without its closing line:
  // one more pass over it.
  TTextFile f(fileName);
  std::string line;
  int lines = 0;
  while (f.GetLine(line)) {
    ++lines;
    // Only the first matching line is kept, because AbnormalEndLine stays zero until that match.
    if (!abnormal.empty() && facts.AbnormalEndLine == 0 && line.find(abnormal) != std::string::npos) {
      facts.AbnormalEnd = Trim(line);
      facts.AbnormalEndLine = lines;
    }
  }
  // An abnormal end replaces the missing-end note, so MissingEnd and FileLines stay unset.
  if (facts.AbnormalEndLine > 0) return;
  facts.MissingEnd = shown;
  facts.FileLines = lines;
}

int FirstLineWithBoth(const std::string& fileName, std::string_view a, std::string_view b, std::string& line,
                      int maxLines) {
  TTextFile f(fileName);
  // Lines count from 1, and the loop stops at maxLines or at the end of the file, whichever comes
  // first.
  for (int n = 1; n <= maxLines && f.GetLine(line); ++n)
    if (ContainsText(line, a) && ContainsText(line, b)) return n;
  // Cleared so that a caller never sees the last line read when no line matched.
  line.clear();
  return 0;
}

std::string FindAtomsOnOneSpot(const TAtoms& atoms) {
  // Nuclei are bohrs apart; a thousandth of a bohr is closer than any two of a molecule.
  constexpr double kSameSpot = 1e-3;
  // Each pair is tested once (j > i) on each axis separately, so the test is a box rather than a
  // sphere. The first pair in atom order is reported, numbered from 1.
  for (int i = 0; i < atoms.Count(); ++i) {
    const TAtom& a = *atoms.Get(i);
    for (int j = i + 1; j < atoms.Count(); ++j) {
      const TAtom& b = *atoms.Get(j);
      if (std::fabs(a.X - b.X) < kSameSpot && std::fabs(a.Y - b.Y) < kSameSpot && std::fabs(a.Z - b.Z) < kSameSpot)
        return "atoms " + IntToStr(i + 1) + " and " + IntToStr(j + 1) + " stand on the same spot";
    }
  }
  return {};
}

int NuclearChargeSum(const TAtoms& atoms) {
  int sum = 0;
  for (int i = 0; i < atoms.Count(); ++i) {
    // One negative charge makes the whole answer -1, whatever the other atoms hold.
    if (atoms.Get(i)->Charge < 0) return -1;
    sum += atoms.Get(i)->Charge;
  }
  return sum;
}

int RoundedOccupationSum(const TCustomOrbitals* orbs) {
  if (!orbs) return 0;
  double sum = 0;
  for (int i = 0; i < orbs->Count(); ++i) sum += orbs->Get(i)->OccupationNum;
  // Example: occupations 2, 2 and 0.9999 sum to 4.9999, which rounds to 5.
  return RoundToInt(sum);
}

void SetOccupiedCounts(TMOList& mo, const TCustomOrbitals* alpha, const TCustomOrbitals* beta, bool uhf,
                       TRestrictedCount restricted) {
  if (uhf) {
    mo.NumberOfAlphaOccOrbitals = RoundedOccupationSum(alpha);
    mo.NumberOfBetaOccOrbitals = RoundedOccupationSum(beta);
  } else if (restricted == TRestrictedCount::OccupationSum) {
    const int n = RoundedOccupationSum(alpha);
    mo.NumberOfAlphaOccOrbitals = n;
    mo.NumberOfBetaOccOrbitals = n;
  } else {
    // Example: occupations 2, 2, 1 and 0 give d = 2 and s = 1, so 3 alpha, 2 beta and 5 electrons.
    // Occupations that round to other values count in neither.
    int d = 0, s = 0;
    for (int i = 0; alpha && i < alpha->Count(); ++i) {
      const int occ = RoundToInt(alpha->Get(i)->OccupationNum);
      if (occ == 2) ++d;
      if (occ == 1) ++s;
    }
    mo.NumberOfAlphaOccOrbitals = d + s;
    mo.NumberOfBetaOccOrbitals = d;
  }
  mo.TotalNumberOfElectrons = mo.NumberOfAlphaOccOrbitals + mo.NumberOfBetaOccOrbitals;
}

void SetCalculationOrbitals(TMOList& mo, std::unique_ptr<TCustomOrbitals> alpha, std::unique_ptr<TCustomOrbitals> beta,
                            bool uhf, TRestrictedCount restricted) {
  // The counts come first, because after the moves `alpha` and `beta` are empty.
  SetOccupiedCounts(mo, alpha.get(), beta.get(), uhf, restricted);
  mo.SetAlphaOrbitals(std::move(alpha));
  // Without uhf the beta list is not stored and is destroyed when the function returns.
  if (uhf) mo.SetBetaOrbitals(std::move(beta));
  mo.SetKindActiveOrb(uhf ? 1 : 0);
}

void AppendLineBounds(const char* base, size_t n, std::vector<size_t>& starts, std::vector<size_t>& ends) {
  size_t pos = 0;
  while (pos < n) {
    const char* p = base + pos;
    const void* lf = std::memchr(p, '\n', n - pos);
    const size_t stop = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : n;
    // The CR search runs only up to the LF, so a CR before it ends the line there.
    const void* cr = std::memchr(p, '\r', stop - pos);
    if (cr) {
      const size_t c = static_cast<size_t>(static_cast<const char*>(cr) - base);
      starts.push_back(pos);
      ends.push_back(c);
      // CRLF skips two characters and a lone CR one. Example: "a\r\nb" gives bounds [0,1) and
      // [3,4).
      pos = (c + 1 < n && base[c + 1] == '\n') ? c + 2 : c + 1;
      continue;
    }
    starts.push_back(pos);
    ends.push_back(stop);
    // A last line without an LF ends at n and still counts. A trailing LF adds no empty line, and
    // an empty buffer adds no line at all.
    pos = lf ? stop + 1 : n;
  }
}

std::string FindBadAmplitudeOrbital(const TCalculatedSpectr& spectrum, int alphaCount, int betaCount) {
  const auto check = [&](const TOrbRecs& recs) -> std::string {
    for (int r = 0; r < recs.Count(); ++r) {
      const TOrbRec& rec = *recs.Get(r);
      // Beta records are checked against betaCount, and every other spin against alphaCount.
      const int count = rec.Spin == kSpinBeta ? betaCount : alphaCount;
      if (rec.MoNum < 1 || rec.MoNum > count)
        return "an amplitude names orbital " + IntToStr(rec.MoNum) + ", but the calculation has " + IntToStr(count);
    }
    return {};
  };
  const TExcitedStates& states = *spectrum.ExcitedStates();
  for (int s = 0; s < states.Count(); ++s) {
    const TExAmplitudesVectors& vectors = *states.Get(s)->ExAmplitudesVectors();
    for (int v = 0; v < vectors.Count(); ++v) {
      const TExAmplitudesVector& vector = *vectors.Get(v);
      for (int a = 0; a < vector.Count(); ++a) {
        std::string problem = check(*vector.Get(a)->FromOrbs);
        // ToOrbs is checked only when FromOrbs passed, so the first problem found is the one
        // reported.
        if (problem.empty()) problem = check(*vector.Get(a)->ToOrbs);
        if (!problem.empty()) return problem;
      }
    }
  }
  return {};
}

}  // namespace zt
