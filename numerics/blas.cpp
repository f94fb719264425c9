/*
 * Holds at most one dynamically loaded BLAS library and its two entry addresses in one
 * process-wide state behind one mutex. Every public function takes the lock, and the *Locked
 * helpers expect it held. The first product that needs the library walks a name list. After a
 * failed walk, triedList blocks a repeat until the list changes or the library is unloaded. The
 * products call through the address looked up. loadedAtStart marks a library found by
 * NumericStartup, so that NumericShutdown releases only in that case.
 */
#include "numerics/blas.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace zt {

namespace {

using TCblasDgemm = void (*)(int, int, int, int, int, int, double, const double*, int, const double*, int, double,
                             double*, int);

struct TBlasState {
  std::mutex lock;
  void* handle = nullptr;
  std::string name;
  void* cblasDgemm = nullptr;
  void* dgemm = nullptr;
  // Set by every walk of the name list, successful or not.
  bool triedList = false;
  bool loadedAtStart = false;
  // An empty optional means no injected list. An injected empty vector is a list that finds
  // nothing.
  std::optional<std::vector<std::string>> injected;
};

TBlasState& State() {
  static TBlasState* state = new TBlasState;  // never destroyed: usable during static shut-down
  return *state;
}

// Clears the entry addresses with the handle, so no address outlives its library.
void ReleaseLocked(TBlasState& st) {
  if (st.handle) dlclose(st.handle);
  st.handle = nullptr;
  st.name.clear();
  st.cblasDgemm = nullptr;
  st.dgemm = nullptr;
}

// An empty name finds nothing, so the held library is released and the result is false.
bool LoadLocked(TBlasState& st, const std::string& fileName) {
  // Is the module already in the process?  RTLD_NOLOAD takes a reference only when it is.
  void* found = fileName.empty() ? nullptr : dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
  // dlopen returns the same handle for a module already loaded, so equality means the held library
  // is the one named.
  if (found && found == st.handle) {
    dlclose(found);  // drop the extra reference; keep the one we hold
  } else {
    if (found) dlclose(found);
    ReleaseLocked(st);
    if (!fileName.empty()) st.handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (st.handle) st.name = fileName;
  }
  // The entries are looked up again even when the held library is kept.
  if (st.handle) {
    st.cblasDgemm = dlsym(st.handle, "cblas_dgemm");
    st.dgemm = dlsym(st.handle, "dgemm_");
  }
  return st.handle != nullptr;
}

std::vector<std::string> NamesLocked(const TBlasState& st) {
  if (st.injected) return *st.injected;
  std::vector<std::string> names;
  if (const char* env = std::getenv("ZENTORALIS_BLAS"); env && *env) names.emplace_back(env);
  names.emplace_back("libopenblas.so.0");
  names.emplace_back("libblas.so.3");
  return names;
}

bool LoadListLocked(TBlasState& st) {
  st.triedList = true;
  for (const std::string& name : NamesLocked(st)) {
    // A library without cblas_dgemm does not end the walk. The next successful LoadLocked releases
    // it.
    if (LoadLocked(st, name) && st.cblasDgemm) return true;
  }
  // A library without the product entry is of no use to us.
  if (st.handle && !st.cblasDgemm) ReleaseLocked(st);
  return false;
}

}  // namespace

std::vector<std::string> BlasLibraryNames() {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  return NamesLocked(st);
}

void SetBlasLibraryNames(std::vector<std::string> names) {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  st.injected = std::move(names);
  st.triedList = false;
}

void ResetBlasLibraryNames() {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  st.injected.reset();
  st.triedList = false;
}

bool LoadBlasLibrary(const std::string& fileName) {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  return LoadLocked(st, fileName);
}

bool LoadBlasFromNameList() {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  return LoadListLocked(st);
}

bool EnsureBlasLibrary() {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  // A failed walk is not retried on every product call, only after SetBlasLibraryNames,
  // ResetBlasLibraryNames or UnloadBlasLibrary.
  if (!st.handle && !st.triedList) LoadListLocked(st);
  return st.handle != nullptr;
}

void UnloadBlasLibrary() {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  ReleaseLocked(st);
  st.triedList = false;
  st.loadedAtStart = false;
}

void* BlasLibraryHandle() {
  // Called before taking the lock, because EnsureBlasLibrary locks the same non-recursive mutex
  // itself.
  EnsureBlasLibrary();
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  return st.handle;
}

std::string BlasLibraryName() {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  return st.name;
}

void* BlasCblasDgemmEntry() {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  return st.cblasDgemm;
}

void* BlasDgemmEntry() {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  return st.dgemm;
}

void CheckBlasLibrary() {
  if (!EnsureBlasLibrary()) throw EBlasError();
}

void CheckBlasEntry(const void* entry, const std::string& name) {
  CheckBlasLibrary();
  if (!entry) throw EBlasError();
}

void cblas_dgemm(int order, int transA, int transB, int m, int n, int k, double alpha, const double* a, int lda,
                 const double* b, int ldb, double beta, double* c, int ldc) {
  CheckBlasLibrary();
  // Taken after the check under a separate lock, so a library without cblas_dgemm still ends in
  // EBlasError.
  void* entry = BlasCblasDgemmEntry();
  if (!entry) throw EBlasError();
  reinterpret_cast<TCblasDgemm>(entry)(order, transA, transB, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void RowMajorDgemm(const double* a, const double* b, double* c, int m, int n, int k) {
  constexpr int kRowMajor = 101, kNoTrans = 111;
  // BLAS rejects leading dimensions of 0 even when nothing is multiplied.
  if (m <= 0 || n <= 0) {
    CheckBlasLibrary();
    return;
  }
  // k = 0 would give lda 0, so it is raised to 1. b and c use n, which is at least 1 here.
  cblas_dgemm(kRowMajor, kNoTrans, kNoTrans, m, n, k, 1.0, a, k > 0 ? k : 1, b, n, 0.0, c, n);
}

void RowMajorDgemm(const TRealArray& a, const TRealArray& b, TRealArray& c, int m, int n, int k) {
  // Computed in size_t so m*n cannot overflow int. c only grows and keeps any extra length.
  const size_t need = m > 0 && n > 0 ? static_cast<size_t>(m) * static_cast<size_t>(n) : 0;
  if (c.size() < need) c.resize(need);
  RowMajorDgemm(a.data(), b.data(), c.data(), m, n, k);
}

bool NumericStartup() {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  st.loadedAtStart = LoadListLocked(st);
  return st.loadedAtStart;
}

void NumericShutdown() {
  TBlasState& st = State();
  std::lock_guard g(st.lock);
  // Only a library found at start-up is released. One first loaded later by the lazy lookup stays
  // held.
  if (st.loadedAtStart && st.handle) ReleaseLocked(st);
  st.loadedAtStart = false;
}

}  // namespace zt
