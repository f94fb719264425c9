// Helpers shared by the numeric tests and benchmarks: random matrices and the text of a raised
// error.  No test framework in here, so the benchmarks can use it too.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "numerics/dens_matrix.h"
#include "numerics/qmatrix.h"

namespace zt_test {

// Values uniform in [-1, 1) from the engine Gen seeded with seed, one per call.
template <class Gen = std::mt19937_64>
class TUniformValues {
 public:
  explicit TUniformValues(unsigned seed) : gen_(seed) {}
  double operator()() { return dist_(gen_); }

 private:
  Gen gen_;
  std::uniform_real_distribution<double> dist_{-1.0, 1.0};
};

// An n x n matrix of uniform values in [-1, 1) drawn row by row, plus diag on the diagonal.
template <class Gen = std::mt19937_64>
std::unique_ptr<zt::TQMatrix> RandomQMatrix(int n, unsigned seed, double diag = 0.0) {
  TUniformValues<Gen> u(seed);
  auto m = std::make_unique<zt::TQMatrix>(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m->SetItem(i, j, u() + (i == j ? diag : 0.0));
  return m;
}

// The message of the E that f raises; "" when it raises none.
template <class E, class F>
std::string ErrorText(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

// The message of the kit's error that f raises; "" when it raises none.
template <class F>
std::string LinAlgMessage(F f) {
  return ErrorText<zt::ELinAlg>(f);
}

}  // namespace zt_test
