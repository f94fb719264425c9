// Bridges between the program's matrices and the linear-algebra library's arrays, and the
// translation of its errors into the program's exceptions.
#pragma once

#include <libalglib/ap.h>

#include <string>

#include "numerics/numerrors.h"

namespace zt {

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

}  // namespace zt
