/*
 * Holds one Mersenne Twister engine in a function-local static, seeded with 5489 until
 * SetRandomSeed or RandomizeSeed reseeds it; every draw shares it, so results depend on call
 * order.
 */
#include "core/random.h"

#include <chrono>
#include <random>

namespace zt {
namespace {
std::mt19937_64& Gen() {
  static std::mt19937_64 gen(5489u);
  return gen;
}
}  // namespace

void SetRandomSeed(uint64_t seed) { Gen().seed(seed); }

void RandomizeSeed() {
  Gen().seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

int RandomInt(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(Gen()));
}

double RandomDouble() { return std::uniform_real_distribution<double>(0.0, 1.0)(Gen()); }

}  // namespace zt
