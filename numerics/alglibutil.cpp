#include "numerics/alglibutil.h"

#include <algorithm>

namespace zt {

alglib::real_2d_array AlglibMatrix(long rows, long cols) {
  alglib::real_2d_array a;
  AlglibCall([&] {
    // The library does not take empty arrays: at least 1 x 1.
    a.setlength(std::max<long>(rows, 1), std::max<long>(cols, 1));
    for (long i = 0; i < a.rows(); ++i) std::fill(a[i], a[i] + a.cols(), 0.0);
  });
  return a;
}

}  // namespace zt
