// LAPACK routines of the optional BLAS library (OpenBLAS carries LAPACK): the symmetric
// eigensolver dsyevd, the divide-and-conquer SVD dgesdd, and the LU inverse (dgetrf, dgetri)
// with the symmetric product dsyrk that recover the overlap from an LCAO matrix.  When the library that the BLAS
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

// LU factorisation and inverse from it; the symmetric rank-k product C := alpha A^T A + beta C
// (a BLAS routine, looked up in the same library).
using TDgetrfFn = void (*)(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
using TDgetriFn = void (*)(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork,
                           int* info);
using TDsyrkFn = void (*)(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha,
                          const double* a, const int* lda, const double* beta, double* c, const int* ldc,
                          size_t uploLen, size_t transLen);

struct TLapackEntries {
  TDsyevdFn dsyevd = nullptr;
  TDgesddFn dgesdd = nullptr;
  TDgetrfFn dgetrf = nullptr;
  TDgetriFn dgetri = nullptr;
  TDsyrkFn dsyrk = nullptr;
};

// The entries in use: the injected ones when set; otherwise those of the BLAS binding's library
// (looked up once per loaded library; null when absent).
TLapackEntries LapackEntries();
// Injects entries (an empty TLapackEntries forces the dependency's path); std::nullopt goes
// back to the lookup in the BLAS library.
void SetLapackEntries(std::optional<TLapackEntries> entries);
// Looks the entries up in a library handle obtained from dlopen.
TLapackEntries LapackEntriesFromHandle(void* handle);

}  // namespace zt
