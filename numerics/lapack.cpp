/*
 * Resolves the five LAPACK and BLAS entry points by symbol from the library that the BLAS binding
 * has loaded, and caches them per library handle. A set injected through SetLapackEntries takes
 * precedence over the lookup until std::nullopt is injected.
 */
#include "numerics/lapack.h"

#include <dlfcn.h>

#include "numerics/blas.h"

namespace zt {

namespace {
std::optional<TLapackEntries> g_injected;
void* g_lookedUpHandle = nullptr;
TLapackEntries g_lookedUp;
}  // namespace

TLapackEntries LapackEntriesFromHandle(void* handle) {
  TLapackEntries e;
  if (!handle) return e;
  // dlsym gives null for a symbol the library lacks, so each absent routine stays a null entry.
  e.dsyevd = reinterpret_cast<TDsyevdFn>(dlsym(handle, "dsyevd_"));
  e.dgesdd = reinterpret_cast<TDgesddFn>(dlsym(handle, "dgesdd_"));
  e.dgetrf = reinterpret_cast<TDgetrfFn>(dlsym(handle, "dgetrf_"));
  e.dgetri = reinterpret_cast<TDgetriFn>(dlsym(handle, "dgetri_"));
  e.dsyrk = reinterpret_cast<TDsyrkFn>(dlsym(handle, "dsyrk_"));
  return e;
}

TLapackEntries LapackEntries() {
  if (g_injected) return *g_injected;
  if (!EnsureBlasLibrary()) return TLapackEntries();
  void* h = BlasLibraryHandle();
  // A handle that differs from the cached one triggers a fresh lookup; the same handle reuses the
  // cached entries.
  if (h != g_lookedUpHandle) {
    g_lookedUp = LapackEntriesFromHandle(h);
    g_lookedUpHandle = h;
  }
  return g_lookedUp;
}

void SetLapackEntries(std::optional<TLapackEntries> entries) { g_injected = entries; }

}  // namespace zt
