/*
 * Holds one- and two-electron integrals over basis functions, as a square matrix and as a flat
 * four-index array, and contracts them with coefficient vectors to give integrals over orbitals. A
 * default-constructed container has no matrix, and then every contraction returns 0. The
 * two-electron forms are layered: the physicists' form reorders its arguments into the chemists'
 * form, and the antisymmetrised form subtracts a swapped call from a direct one.
 */
#include "basis/intcontainers.h"

#include <algorithm>
#include <cmath>

namespace zt {

TElectronIntegrals::TElectronIntegrals() {
  SetVersion(1.5);
  SetMinCompatableVersion(1.5);
}

TOneElectronIntegrals::TOneElectronIntegrals() = default;

TOneElectronIntegrals::TOneElectronIntegrals(int ASize) : FMatrix(std::make_unique<TQMatrix>(ASize)) {}

// Computes Σ_ij M_ij·o1_i·o2_j. Each vector is cut to the matrix size, and a shorter vector
// contributes no terms past its end, so the missing entries act as zeros.
double TOneElectronIntegrals::CalculateMOInt(const TRealArray& o1, const TRealArray& o2) const {
  if (!FMatrix) return 0.0;
  const size_t size = static_cast<size_t>(FMatrix->Size());
  const size_t n1 = std::min(o1.size(), size), n2 = std::min(o2.size(), size);
  double s = 0.0;
  for (size_t i = 0; i < n1; ++i) {
    const double* row = FMatrix->RowData(static_cast<int>(i));
    for (size_t j = 0; j < n2; ++j) s += row[j] * o1[i] * o2[j];
  }
  return s;
}

TTwoElectronIntegrals::TTwoElectronIntegrals() = default;

TTwoElectronIntegrals::TTwoElectronIntegrals(int ASize) : FMatrix(std::make_unique<TFourDMatrix>(ASize)) {}

TTwoElectronIntegrals::TTwoElectronIntegrals(std::unique_ptr<TFourDMatrix> AMatrix) : FMatrix(std::move(AMatrix)) {}

double TTwoElectronIntegrals::CalcMoIntChem(const TRealArray& o1, const TRealArray& o2, const TRealArray& o3,
                                           const TRealArray& o4) const {
  if (!FMatrix) return 0.0;
  // All four indices run to the same bound n: the shortest of the four vectors and the matrix
  // size. Entries past n in a longer vector are ignored.
  const size_t n = std::min({o1.size(), o2.size(), o3.size(), o4.size(), static_cast<size_t>(FMatrix->Size())});
  const size_t size = static_cast<size_t>(FMatrix->Size());
  const double* data = FMatrix->Data().data();
  double s = 0.0;
  for (size_t i = 0; i < n; ++i) {
    // When |o1_i| < 1e-7, the whole n³ block for that i is skipped. Those terms are dropped, not
    // computed exactly.
    if (std::fabs(o1[i]) < 1e-7) continue;
    for (size_t j = 0; j < n; ++j) {
      const double a = o1[i] * o2[j];
      for (size_t k = 0; k < n; ++k) {
        const double b = a * o3[k];
        // The array is flat, with element [i][j][k][l] at offset ((i·size + j)·size + k)·size + l.
        // For size 2, the element [0][1][1][0] sits at offset ((0·2 + 1)·2 + 1)·2 = 6, and l then
        // steps along the row.
        const double* row = data + ((i * size + j) * size + k) * size;
        for (size_t l = 0; l < n; ++l) s += b * o4[l] * row[l];
      }
    }
  }
  return s;
}

double TTwoElectronIntegrals::CalcMoIntPhys(const TRealArray& o1, const TRealArray& o2, const TRealArray& o3,
                                           const TRealArray& o4) const {
  // The physicists' ⟨12|34⟩ equals the chemists' (13|24), which is why the two middle vectors are
  // swapped.
  return CalcMoIntChem(o1, o3, o2, o4);
}

double TTwoElectronIntegrals::CalcMOIntJKPhys(const TRealArray& o1, const TRealArray& o2, const TRealArray& o3,
                                             const TRealArray& o4) const {
  // Direct minus exchange: ⟨12|34⟩ − ⟨12|43⟩, the second call swapping the last two vectors.
  return CalcMoIntPhys(o1, o2, o3, o4) - CalcMoIntPhys(o1, o2, o4, o3);
}

}  // namespace zt
