/*
 * Builds the lines of the bond-analysis table, giving distance, Mulliken overlap population and
 * Mayer bond order for every atom pair or for each user bond. bondTable first has the calculation
 * produce its overlap, Mulliken and Mayer matrices. BlockSum then adds up the block of a matrix
 * whose rows are one atom's functions and whose columns are the other's. fixedSignificant formats
 * every number. A true answer from the optional yield callback abandons the work and gives
 * std::nullopt instead of a partial table.
 */
#include "app/analysis/bondtable.h"

#include <cmath>
#include <string>

#include "core/format.h"
#include "core/textutil.h"
#include "numerics/qmatrix.h"
#include "orbitals/completeness.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"

namespace zt {

namespace {

// Sum of m over rows of atom a's functions and columns of atom b's.
double BlockSum(const TQMatrix& m, const TAtom& a, const TAtom& b) {
  const int n = m.Size();
  // Each atom's function range is clipped to the matrix, so a negative start or an end past the
  // last row only shortens the block. A range whose first index exceeds its last adds nothing.
  const int r0 = std::max(a.FirstPosInOccLst, 0), r1 = std::min(a.LastPosInOccLst, n - 1);
  const int c0 = std::max(b.FirstPosInOccLst, 0), c1 = std::min(b.LastPosInOccLst, n - 1);
  double s = 0;
  for (int i = r0; i <= r1; ++i) {
    const double* row = m.RowData(i);
    for (int j = c0; j <= c1; ++j) s += row[j];
  }
  return s;
}

std::string PairText(const TAtom& a, int na, const TAtom& b, int nb) {
  return Trim(a.Name) + IntToStr(na) + "-" + Trim(b.Name) + IntToStr(nb);
}

}  // namespace

std::string fixedSignificant(double value, int precision, int digits) {
  if (precision < 1) precision = 1;
  if (digits < 0) digits = 0;
  // Infinity and NaN skip the exponent reading and are written with plain %f.
  if (!std::isfinite(value)) return Format("%f", {value});
  // The decimal exponent after rounding to `precision` significant digits.
  const std::string sci = Format("%." + std::to_string(precision) + "e", {value});
  // The exponent is read after an upper-case 'E'; when none is found it stays 0.
  const size_t e = sci.find('E');
  int exponent = 0;
  if (e != std::string::npos) exponent = std::stoi(sci.substr(e + 1));
  // Zero keeps exponent 0, so it gets as many decimals as the precision allows.
  if (value == 0) exponent = 0;
  // Example: 123.456 at precision 5 has exponent 2, so available is 2 and the result is "123.46"
  // plus one padding zero, "123.460". For 123456 the exponent is 5, available is -1, and the
  // scientific text is returned.
  const int available = precision - 1 - exponent;
  if (available < 0) return sci;
  const int written = std::min(available, digits);
  std::string text = Format("%." + std::to_string(written) + "f", {value});
  if (digits > written) {
    // With no decimals written, the point goes before the padding zeros: 12345 at precision 5 and
    // 3 digits has available 0, so it becomes "12345.000".
    if (written == 0) text += '.';
    text.append(static_cast<size_t>(digits - written), '0');
  }
  return text;
}

double bondLength(const TAtom& a, const TAtom& b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y, dz = a.Z - b.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) * kBohrToAngstrom;
}

std::optional<std::vector<std::string>> bondTable(TMoUnit& unit, bool selected, const TBondTableYield& yield) {
  RequireOrbitalAnalysisData(unit, "bond orders");
  std::vector<std::string> out{kBondTableHeading, std::string()};
  // Without an overlap matrix, the result is this single message line, not the heading.
  if (!unit.CalcOverlapMatrix() || !unit.OverlapMatrix()) return std::vector<std::string>{kNoOverlapTableText};
  // Later failures return the heading and the empty line with no rows.
  if (!unit.CalcMullikenMatrix() || !unit.CalcBOVAL()) return out;
  const TQMatrix* mull = unit.MullikenMatrix();
  const TQMatrix* mayer = unit.MayerMatrix();
  TAtoms* atoms = unit.LstOfAtoms();
  if (!mull || !mayer || !atoms) return out;

  if (!selected) {
    const int n = atoms->Count();
    for (int i = 0; i < n; ++i) {
      const TAtom& a = *atoms->Get(i);
      // j starts after i, so each unordered pair appears once, labelled with 1-based atom numbers.
      for (int j = i + 1; j < n; ++j) {
        const TAtom& b = *atoms->Get(j);
        const double p = BlockSum(*mull, a, b);
        const double bo = BlockSum(*mayer, a, b);
        out.push_back(PadRight(PairText(a, i + 1, b, j + 1), 11) + PadLeft(fixedSignificant(bondLength(a, b), 5, 3), 5) +
                      PadLeft(fixedSignificant(p, 7, 3), 14) + PadLeft(fixedSignificant(bo, 7, 3), 12));
      }
      // yield is asked once per first atom with the fraction of first atoms done. A true answer
      // discards the rows built so far.
      if (yield && yield(static_cast<double>(i + 1) / n)) return std::nullopt;
    }
    return out;
  }

  TUniBonds* bonds = unit.UniBonds();
  const int count = bonds ? bonds->Count() : 0;
  for (int k = 0; k < count; ++k) {
    const TUniBond& bond = *bonds->Get(k);
    if (bond.IsOrdinarBond()) {
      // An ordinary bond uses only the first atom of each fragment and prints its length. Its P
      // and B get 7 decimals in wider columns.
      const TAtom& a = *bond.Frag1->Atoms.Get(0);
      const TAtom& b = *bond.Frag2->Atoms.Get(0);
      out.push_back(PadRight(bond.GetAsString(), 11) + PadLeft(fixedSignificant(bondLength(a, b), 5, 3), 5) +
                    PadLeft(fixedSignificant(BlockSum(*mull, a, b), 11, 7), 16) +
                    PadLeft(fixedSignificant(BlockSum(*mayer, a, b), 11, 7), 13));
    } else {
      // Other bonds sum the blocks of every atom pair across the two fragments, skipping null
      // atoms, and have no length column. A missing fragment leaves both sums 0.
      double p = 0, bo = 0;
      if (bond.Frag1 && bond.Frag2) {
        for (int x = 0; x < bond.Frag1->Atoms.Count(); ++x) {
          const TAtom* a = bond.Frag1->Atoms.Get(x);
          if (!a) continue;
          for (int y = 0; y < bond.Frag2->Atoms.Count(); ++y) {
            const TAtom* b = bond.Frag2->Atoms.Get(y);
            if (!b) continue;
            p += BlockSum(*mull, *a, *b);
            bo += BlockSum(*mayer, *a, *b);
          }
        }
      }
      out.push_back(PadRight(bond.GetAsString(), 16) + PadLeft(fixedSignificant(p, 7, 3), 14) +
                    PadLeft(fixedSignificant(bo, 7, 3), 12));
    }
    // Inside the loop count is at least 1, so the fraction is defined and reaches 1 at the last
    // bond.
    if (yield && yield(static_cast<double>(k + 1) / count)) return std::nullopt;
  }
  return out;
}

}  // namespace zt
