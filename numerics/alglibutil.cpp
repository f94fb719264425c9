/*
 * Copies between raw row-major blocks, square TQMatrix objects and the library's 2-D arrays. Every
 * array built here goes through AlglibSized, so an empty shape still gives a 1 x 1 array, and a
 * sizing failure surfaces as EAlglibError. AlglibMatrix zeroes its result, while the copy
 * functions fill every cell themselves and skip that pass.
 */
#include "numerics/alglibutil.h"

#include <algorithm>
#include <cstring>

#include "numerics/qmatrix.h"

namespace zt {

namespace {

// An array of at least 1 x 1 (the library does not take empty arrays), not cleared.
alglib::real_2d_array AlglibSized(long rows, long cols) {
  alglib::real_2d_array a;
  AlglibCall([&] { a.setlength(std::max<long>(rows, 1), std::max<long>(cols, 1)); });
  return a;
}

}  // namespace

alglib::real_2d_array AlglibMatrix(long rows, long cols) {
  alglib::real_2d_array a = AlglibSized(rows, cols);
  // Clears a.rows() x a.cols() rather than rows x cols, so the 1 x 1 array made for an empty shape
  // holds 0 too.
  for (long i = 0; i < a.rows(); ++i) std::fill(a[i], a[i] + a.cols(), 0.0);
  return a;
}

alglib::real_2d_array AlglibFromRowMajor(const double* v, long rows, long cols) {
  if (rows <= 0 || cols <= 0) return AlglibMatrix(rows, cols);
  alglib::real_2d_array a = AlglibSized(rows, cols);
  // Row i of the block starts at v + i*cols: for 2 x 3, row 1 is v[3..5].
  for (long i = 0; i < rows; ++i) std::memcpy(a[i], v + i * cols, sizeof(double) * static_cast<size_t>(cols));
  return a;
}

void AlglibToRowMajor(const alglib::real_2d_array& a, double* v, long rows, long cols) {
  for (long i = 0; i < rows; ++i) std::memcpy(v + i * cols, a[i], sizeof(double) * static_cast<size_t>(cols));
}

alglib::real_2d_array AlglibFromQMatrix(const TQMatrix& m) {
  const int n = m.Size();
  if (n == 0) return AlglibMatrix(0, 0);
  alglib::real_2d_array a = AlglibSized(n, n);
  for (int i = 0; i < n; ++i) std::memcpy(a[i], m.RowData(i), sizeof(double) * static_cast<size_t>(n));
  return a;
}

std::unique_ptr<TQMatrix> QMatrixFromAlglib(const alglib::real_2d_array& a, int n, bool transpose) {
  auto r = std::make_unique<TQMatrix>(n);
  // A too small array returns the new matrix as constructed instead of reading past a's bounds.
  if (a.rows() < n || a.cols() < n) return r;
  for (int i = 0; i < n; ++i) {
    double* row = r->RowData(i);
    if (transpose) {
      // Columns of a are not contiguous, so the transposed copy goes element by element.
      for (int j = 0; j < n; ++j) row[j] = a[j][i];
    } else {
      std::memcpy(row, a[i], sizeof(double) * static_cast<size_t>(n));
    }
  }
  return r;
}

}  // namespace zt
