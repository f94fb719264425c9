// The optional BLAS library, looked up at run time, and the small numeric helpers that go with
// it (sign functions, machine epsilon).
//
// The program never needs the library: only the BLAS product paths use it, and they raise
// EBlasError ("lib not found") when it is missing.  The library is searched for by file name in
// a list: the environment variable ZENTORALIS_BLAS first (when set), then libopenblas.so.0,
// then libblas.so.3.  The list can be replaced (tests use a list of names that do not exist).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "core/records.h"
#include "numerics/numerrors.h"

namespace zt {

// ---- library lookup -------------------------------------------------------------------------
// The list that the lazy lookup walks: the injected list when one is set, otherwise the
// environment override followed by the default names.
std::vector<std::string> BlasLibraryNames();
// Replaces the list (an empty vector is a valid list that finds nothing) and forgets an earlier
// unsuccessful lookup.  ResetBlasLibraryNames goes back to the environment and defaults.
void SetBlasLibraryNames(std::vector<std::string> names);
void ResetBlasLibraryNames();

// Loads the named library (dlopen name rules).  A library already held under the same module
// is kept (same handle); otherwise the held one is released and the named one loaded.  Then the
// entry points "cblas_dgemm" and "dgemm_" are looked up.  True when a library is held after.
bool LoadBlasLibrary(const std::string& fileName);
// Walks the name list until a library with a "cblas_dgemm" entry loads; true on success.
bool LoadBlasFromNameList();
// The lazy form used by the products: when no library is held and the list has not been tried
// since the last change, tries it once.  True when a library is held.
bool EnsureBlasLibrary();
// Releases the held library, if any, and forgets the lookup.
void UnloadBlasLibrary();

// The dlopen handle of the held library (nullptr when none): LAPACK entries of the same
// library can be looked up with dlsym on it.
void* BlasLibraryHandle();
// The file name under which the held library was loaded ("" when none).
std::string BlasLibraryName();
// Addresses of the entry points; nullptr when absent.  dgemm_ is only looked up.
void* BlasCblasDgemmEntry();
void* BlasDgemmEntry();

// Raise EBlasError "lib not found" when no library is held / when entry is null.
void CheckBlasLibrary();
void CheckBlasEntry(const void* entry, const std::string& name);

// The standard CBLAS general product, through the held library (after the checks above).
void cblas_dgemm(int order, int transA, int transB, int m, int n, int k, double alpha, const double* a, int lda,
                 const double* b, int ldb, double beta, double* c, int ldc);
// C := A*B for row-major A (m x k), B (k x n), C (m x n); C must hold m*n values.
void RowMajorDgemm(const double* a, const double* b, double* c, int m, int n, int k);
void RowMajorDgemm(const TRealArray& a, const TRealArray& b, TRealArray& c, int m, int n, int k);

// ---- sign helpers and machine epsilon -------------------------------------------------------
// -1 for x < 0, otherwise 1 (also for NaN).
inline double SignOf(double x) { return x < 0 ? -1.0 : 1.0; }
// |a| when b >= 0, otherwise -|a|.  -0.0 counts as non-negative, NaN as negative.
inline double TransferSign(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

// eps := 1; halve while 1 + eps > 1; then double: 2^-52 for IEEE doubles.
constexpr double CalcMachEpsValue() {
  double eps = 1.0;
  while (1.0 + eps * 0.5 > 1.0) eps *= 0.5;
  return eps;
}
inline void CalcMachEps(double& eps) { eps = CalcMachEpsValue(); }

// The machine epsilon of these routines, 2^-52 (the dense matrix kit keeps its own, 2^-53).
inline constexpr double MachineEpsilon = CalcMachEpsValue();
// Its square root, exactly 2^-26.
inline constexpr double SqrtMachineEpsilon = 1.0 / 67108864.0;
static_assert(MachineEpsilon == 2.220446049250313e-16);
static_assert(SqrtMachineEpsilon * SqrtMachineEpsilon == MachineEpsilon);

// Start-up of the numeric code: looks the BLAS library up from the name list and remembers that
// it was loaded at start (a missing library is not an error).  The random generator is seeded
// by the program's start-up, not here.  Returns whether a library was found.
bool NumericStartup();
// Releases the library when it was loaded at start.
void NumericShutdown();

}  // namespace zt
