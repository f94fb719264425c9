// LAPACK routines of the optional BLAS library (OpenBLAS carries LAPACK): the symmetric
// eigensolver dsyevd and the divide-and-conquer SVD dgesdd.  When the library that the BLAS
// binding holds exports them, the square matrix's symmetric eigenproblem and SVD go through
// them (much faster than the linear-algebra dependency for large matrices); otherwise the
// dependency stays the path.  The entries can be injected, so tests run both paths.
#pragma once

#include <cstddef>
#include <optional>

namespace zt {

// Fortran calling convention; the trailing size_t are the hidden lengths of the character
// arguments that gfortran-built libraries expect.
using TDsyevdFn = void (*)(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
                           double* work, const int* lwork, int* iwork, const int* liwork, int* info, size_t jobzLen,
                           size_t uploLen);
using TDgesddFn = void (*)(const char* jobz, const int* m, const int* n, double* a, const int* lda, double* s,
                           double* u, const int* ldu, double* vt, const int* ldvt, double* work, const int* lwork,
                           int* iwork, int* info, size_t jobzLen);

struct TLapackEntries {
  TDsyevdFn dsyevd = nullptr;
  TDgesddFn dgesdd = nullptr;
};

// The entries in use: the injected ones when set; otherwise those of the BLAS binding's library
// (looked up once per loaded library; null when absent).
TLapackEntries LapackEntries();
// Injects entries (an empty TLapackEntries forces the dependency's path); std::nullopt goes
// back to the lookup in the BLAS library.
void SetLapackEntries(std::optional<TLapackEntries> entries);
// Looks both entries up in a library handle obtained from dlopen.
TLapackEntries LapackEntriesFromHandle(void* handle);

}  // namespace zt
