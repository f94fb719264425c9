// The one process-wide random generator.  Tests set the seed to make results reproducible.
#pragma once

#include <cstdint>

namespace zt {

void SetRandomSeed(uint64_t seed);
// Seeds from the clock (start-up of the program, not of tests).
void RandomizeSeed();
// A value in [0, n); 0 when n <= 0.
int RandomInt(int n);
// A value in [0, 1).
double RandomDouble();

}  // namespace zt
