// Normalisation of Gaussian primitives and contractions.
//
// N(l, α) normalises the primitive x^l exp(−α r²); a contraction Σ c_k x^l exp(−α_k r²) is
// normalised by the common factor 1/√S with S its self-overlap.
#pragma once

#include <vector>

namespace zt {

// N(l, α) = (2α/π)^(3/4) (4α)^(l/2) / √((2l−1)!!) for l = 0 to 10; for any other l the l = 0
// value (2α/π)^(3/4).
double GetGaussNorm(int l, double alpha);

// Self-overlap S = Σ_i Σ_j c_i c_j π^(3/2) (2l−1)!! / (2^l (α_i + α_j)^(l + 3/2)) of the
// contraction Σ c_k x^l exp(−α_k r²).  Terms are formed in extended precision and added in
// double precision in the order i, then j.
double GetContractionSelfOverlap(int l, const std::vector<double>& alphas, const std::vector<double>& coefs);

}  // namespace zt
