// Bridges between the program's matrices and the linear-algebra library's arrays, and the
// translation of its errors into the program's exceptions.
#pragma once

#include <libalglib/ap.h>

#include <memory>
#include <string>

#include "numerics/numerrors.h"

namespace zt {

class TQMatrix;

// Runs f(), turning the library's own error into EAlglibError.
template <class F>
decltype(auto) AlglibCall(F&& f) {
  try {
    return f();
  } catch (const alglib::ap_error& e) {
    throw EAlglibError(e.msg.empty() ? std::string("Linear algebra library error") : e.msg);
  }
}

// A rows x cols array filled with 0 (the library wants outputs sized before the call).
alglib::real_2d_array AlglibMatrix(long rows, long cols);
// The rows x cols row-major block v as a library array (a 1 x 1 zero when the block is empty).
alglib::real_2d_array AlglibFromRowMajor(const double* v, long rows, long cols);
// The leading rows x cols block of a into the row-major block v.
void AlglibToRowMajor(const alglib::real_2d_array& a, double* v, long rows, long cols);
// The square matrix as a library array (a 1 x 1 zero for an empty matrix).
alglib::real_2d_array AlglibFromQMatrix(const TQMatrix& m);
// The leading n x n block of a, transposed on request, as a new square matrix; an array
// smaller than n x n gives n x n zeros.
std::unique_ptr<TQMatrix> QMatrixFromAlglib(const alglib::real_2d_array& a, int n, bool transpose = false);

}  // namespace zt
