/*
 * Computes the overlap matrix between two bases one shell pair at a time. For each pair it takes
 * the primitive block over all exponents and cartesian components, either computing it or reusing
 * it from the exponent-pair cache. It sandwiches that block between the two shells' coefficient
 * matrices as A M Bᵀ and scales every element by both functions' normalisation factors. CutShells
 * turns each basis's AO structure into shell references. ShellVectors or GetShellCoefMatrix then
 * build primitive-major coefficient rows from cartesian expansions. For the rotated variants,
 * GetRotationToAxis and GetCartAORotation rewrite those rows in a frame whose z axis joins the two
 * centres. All five public operations run ShellBlockOverlap with a different EVariant, and the
 * cache lives for one call only.
 */
#include "basis/shellblocks.h"

#include <algorithm>
#include <cmath>

#include "basis/contract.h"
#include "basis/overlap.h"
#include "basis/primblocks.h"
#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "chem/primints.h"
#include "chem/puretocart.h"
#include "chem/shells.h"
#include "core/format.h"
#include "core/progress.h"

namespace zt {

namespace {

// Cartesian codes of L in default order; empty for a negative L or when the lookup yields nothing,
// so callers then see zero components.
std::vector<int> CartCodes(int L) {
  if (L < 0) return {};
  return GetShellAOCodes(L, false, kOrderDefault, false).value_or(std::vector<int>{});
}

// Position of the first occurrence of code, or -1 when it is absent; callers use -1 as "not in
// this shell".
int IndexOf(const std::vector<int>& codes, int code) {
  const auto it = std::find(codes.begin(), codes.end(), code);
  return it == codes.end() ? -1 : static_cast<int>(it - codes.begin());
}

// Bounds-checked access. The message counts from 1, so index 9 in a basis of 9 functions reports
// "function 10 of 9".
const TBasisFunction& FunctionAt(const TBasis& B, int index) {
  if (index < 0 || index >= B.Size())
    throw EShellBlockError(Format("The shell runs past the basis (function %d of %d)", {index + 1, B.Size()}));
  return *B.Get(index);
}

// Unit vector at the cartesian component of `code` within the codes of L.
TRealArray CartUnitVector(int code, int L) {
  const std::vector<int> codes = CartCodes(L);
  // A pure code is not among the cartesian codes, so it lands in the throw below rather than
  // yielding a wrong component.
  const int k = IndexOf(codes, code);
  if (k < 0)
    throw EShellBlockError(Format("AO %s is not a cartesian function of L %d", {SymmetryToStr(code), L}));
  TRealArray e(codes.size(), 0.0);
  e[static_cast<size_t>(k)] = 1.0;
  return e;
}

// e × Rotation.
TRealArray Rotate(const TRealArray& e, const TQMatrix& R) {
  TRealArray r(e.size(), 0.0);
  for (size_t j = 0; j < e.size(); ++j) {
    // A unit vector touches a single row of R, so skipping zeros does most of the work. R must be
    // e.size() square, which GetShellCoefMatrix checks before rotating.
    if (e[j] == 0.0) continue;
    for (size_t c = 0; c < e.size(); ++c) r[c] += e[j] * R(static_cast<int>(j), static_cast<int>(c));
  }
  return r;
}

// Primitive-major vector c_q · e_t.
void PutVector(const TBasisFunction& F, const TRealArray& e, double* out) {
  const auto& prims = *F.ContractedGaussFunctionTerm;
  const size_t c = e.size();
  // Primitive q fills entries q·c to q·c + c − 1. For example, with L 1 (c = 3), q = 2 writes
  // entries 6, 7 and 8. out must hold Count()·c doubles.
  for (int q = 0; q < prims.Count(); ++q) {
    const double cq = prims.Get(q)->ContractedFactor;
    for (size_t t = 0; t < c; ++t) out[static_cast<size_t>(q) * c + t] = cq * e[t];
  }
}

// <φ|φ> inside the sphere, both functions on one centre.
double SphereSelfOverlap(const TBasisFunction& phi, double Rc) {
  // The lambda ignores both centres and gives each exponent pair the one-centre overlap inside Rc,
  // with the same AO code on both sides.
  return detail::Contract(phi, phi, [&](double a, const detail::Centre&, double b, const detail::Centre&) {
    return CalcOneCenterOverlapRc(phi.m, phi.m, 0, a, b, Rc);
  });
}

// One factor per function of B in basis order. Full-space factors come from CalcNormList. Inside
// the sphere the factor is 1/√|<φ|φ>_Rc|, and fabs keeps the root real whatever the sign of the
// integral.
std::vector<double> Factors(const TBasis& B, bool inSphere, double Rc) {
  std::vector<double> f(static_cast<size_t>(B.Size()));
  if (!inSphere) {
    const TDoubleArray n = CalcNormList(B);
    for (size_t i = 0; i < f.size(); ++i) f[i] = n[i];
    return f;
  }
  for (int i = 0; i < B.Size(); ++i) f[static_cast<size_t>(i)] = 1 / std::sqrt(std::fabs(SphereSelfOverlap(*B.Get(i), Rc)));
  return f;
}

// The Rot variants take the block in the frame along the line of centres; RcReexp uses
// re-expansion blocks at the true centres.
enum class EVariant { Full, FullRot, Rc, RcRot, RcReexp };

// A shell cut from the AO structure. Its centre, atom and exponents are read from its first
// function only.
struct TShellRef {
  int L = 0;
  int First = 0;        // position of the shell's first function in the basis
  int Count = 0;        // functions of the shell in the structure
  const TAtom* Atom = nullptr;
  detail::Centre C;
  TDoubleList Exps;
};

// Shells are listed atom by atom in the structure's order for the given ordering code. Where a
// block lands in the result is decided by First, not by the position in this list.
std::vector<TShellRef> CutShells(const TBasis& B, int ordering) {
  if (!B.ParentAtoms) throw EShellBlockError("The basis has no atoms");
  TAOStructure st(*B.ParentAtoms, ordering);
  std::vector<TShellRef> r;
  for (int a = 0; a < st.AtomCount(); ++a) {
    const TAtomAOsItem* at = st.GetAtomAOs(a);
    for (int s = 0; s < at->Shells.Count(); ++s) {
      const TShell* sh = at->Shells.Get(s);
      const int L = sh->L();
      if (L < 0) continue;  // a shell of unrecognised AOs has no functions to expand
      TShellRef ref;
      ref.L = L;
      // First indexes B directly, so the structure must number functions as B does; FunctionAt
      // throws when the shell runs past the basis.
      ref.First = sh->GetNumberInFullAOList();
      ref.Count = sh->Count();
      const TBasisFunction& f = FunctionAt(B, ref.First);
      ref.Atom = f.ParentAtom();
      ref.C = detail::CentreOf(f);
      ref.Exps = TDoubleList(f.ContractedGaussFunctionTerm->Alphas());
      r.push_back(std::move(ref));
    }
  }
  return r;
}

// Primitive-major vectors of the functions of a shell as the rows of a matrix.
std::unique_ptr<TRecMatrix> ShellVectors(const TBasis& B, const TShellRef& sh, bool isPure) {
  const int c = GetCartShellSize(sh.L);
  const int P = sh.Exps.Count();
  auto M = std::make_unique<TRecMatrix>(sh.Count, c * P);
  for (int s = 0; s < sh.Count; ++s) {
    const TBasisFunction& F = FunctionAt(B, sh.First + s);
    if (F.ContractedGaussFunctionTerm->Count() != P)
      throw EShellBlockError(Format("Function %d has %d primitives, its shell %d", {sh.First + s + 1,
                                                                                    F.ContractedGaussFunctionTerm->Count(), P}));
    const TRealArray v = GetFunctionCartVector(F, isPure);
    // Catches a function of another L. An L 1 shell with 2 primitives needs length 3·2 = 6, while
    // a d function would give 6·2 = 12.
    if (static_cast<int>(v.size()) != c * P)
      throw EShellBlockError(Format("AO %s does not belong to a shell of L %d", {SymmetryToStr(F.m), sh.L}));
    std::copy(v.begin(), v.end(), M->Data().begin() + static_cast<ptrdiff_t>(s) * c * P);
  }
  return M;
}

// In the rotated variants the first centre sits at (0, 0, d) and the second at the origin, so only
// the distance d enters the integral.
std::unique_ptr<TRecMatrix> ComputeBlock(EVariant v, const TShellRef& a, const TShellRef& b, double Rc, int Prec) {
  const double dx = a.C.X - b.C.X, dy = a.C.Y - b.C.Y, dz = a.C.Z - b.C.Z;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  switch (v) {
    case EVariant::Full:
      return CalcPrimitiveOverlapBlock(a.L, b.L, a.Exps, b.Exps, a.C.X, a.C.Y, a.C.Z, b.C.X, b.C.Y, b.C.Z);
    case EVariant::FullRot:
      return CalcPrimitiveOverlapBlock(a.L, b.L, a.Exps, b.Exps, 0, 0, d, 0, 0, 0);
    case EVariant::Rc:
      return CalcPrimitiveOverlapRcBlock(a.L, b.L, a.Exps, b.Exps, a.C.X, a.C.Y, a.C.Z, b.C.X, b.C.Y, b.C.Z, Rc, Prec);
    case EVariant::RcRot:
      return CalcPrimitiveOverlapRcBlock(a.L, b.L, a.Exps, b.Exps, 0, 0, d, 0, 0, 0, Rc, Prec);
    case EVariant::RcReexp:
      return CalcPrimitiveReexpBlock(a.L, b.L, a.Exps, b.Exps, a.C.X, a.C.Y, a.C.Z, b.C.X, b.C.Y, b.C.Z, Rc, Prec);
  }
  return nullptr;
}

// Fills a square matrix of size max(n1, n2) with element (i, j) for function i of B1 and j of B2.
// The sphere OnlyNorm case skips shells entirely.
std::unique_ptr<TQMatrix> ShellBlockOverlap(const TBasis& B1, const TBasis& B2, EVariant v, double Rc, bool OnlyNorm,
                                            bool normFirstInSphere, bool normSecondInSphere, int Prec, bool isPure1,
                                            bool isPure2, int ordering1, int ordering2) {
  const int n1 = B1.Size(), n2 = B2.Size();
  auto S = std::make_unique<TQMatrix>(std::max(n1, n2));
  const bool sphere = v == EVariant::Rc || v == EVariant::RcRot || v == EVariant::RcReexp;
  // Only full-space variants stop on a cancel; sphere variants report progress but carry on.
  const bool cancellable = !sphere;
  // Sphere factors are used only by a sphere variant whose flag is set for that basis; every other
  // case takes full-space factors.
  const std::vector<double> f1 = Factors(B1, sphere && normFirstInSphere, Rc);
  const std::vector<double> f2 = Factors(B2, sphere && normSecondInSphere, Rc);

  if (sphere && OnlyNorm) {
    for (int i = 0; i < n1; ++i) {
      // Quadratic progress: with n1 = 4, row 2 reports 4/16 = 0.25.
      SetProgress(static_cast<double>(i) * i / (static_cast<double>(n1) * n1));  // cannot be cancelled
      for (int j = 0; j < n2; ++j)
        (*S)(i, j) = ContractedOverlap(*B1.Get(i), *B2.Get(j)) / (f1[static_cast<size_t>(i)] * f2[static_cast<size_t>(j)]);
    }
    return S;
  }

  const std::vector<TShellRef> sh1 = CutShells(B1, ordering1), sh2 = CutShells(B2, ordering2);
  const bool rotated = v == EVariant::FullRot || v == EVariant::RcRot;
  // The cache key holds both atoms and both exponent lists. The atoms fix the centres, so one
  // stored block serves every pair with the same keys.
  const bool cached = rotated || v == EVariant::RcReexp;
  TListOfExps1At1 cache;

  // Coefficient matrices of the shells of the other basis that do not depend on the pair.
  std::vector<std::unique_ptr<TRecMatrix>> vec2;
  // Unrotated coefficient matrices depend on one shell only, so B2's are built once. Rotated ones
  // depend on the pair's direction and are rebuilt for every pair below.
  if (!rotated) {
    for (const TShellRef& b : sh2)
      vec2.push_back(v == EVariant::RcReexp ? GetShellCoefMatrix(B2, b.First, isPure2, nullptr)
                                            : ShellVectors(B2, b, isPure2));
  }

  for (size_t ia = 0; ia < sh1.size(); ++ia) {
    // Reported once per shell of B1. With four shells it gives 0, 0.25, 0.5 and 0.75.
    const bool goOn = SetProgress(static_cast<double>(ia) / static_cast<double>(sh1.size()));
    if (cancellable && !goOn) throw EInterrupted();
    const TShellRef& a = sh1[ia];
    std::unique_ptr<TRecMatrix> va;
    if (!rotated)
      va = v == EVariant::RcReexp ? GetShellCoefMatrix(B1, a.First, isPure1, nullptr) : ShellVectors(B1, a, isPure1);
    for (size_t ib = 0; ib < sh2.size(); ++ib) {
      const TShellRef& b = sh2[ib];
      std::unique_ptr<TRecMatrix> M;
      // Pairs in which both shells have a single exponent skip the cache and are always computed
      // afresh.
      const bool useCache = cached && (a.Exps.Count() > 1 || b.Exps.Count() > 1);
      if (useCache) {
        // The cache keeps ownership of the stored block, so M takes a copy.
        if (const TRecMatrix* found = cache.Find(a.Exps, b.Exps, a.Atom, b.Atom, a.L, b.L)) M = found->GetCopy();
      }
      if (!M) {
        M = ComputeBlock(v, a, b, Rc, Prec);
        // Add ignores a key pair that is already present, so storing after each miss cannot
        // duplicate an entry.
        if (useCache) cache.Add(a.Exps, b.Exps, a.Atom, b.Atom, a.L, b.L, *M);
      }
      std::unique_ptr<TRecMatrix> ra, rb;
      const TRecMatrix* A = va.get();
      const TRecMatrix* B = rotated ? nullptr : vec2[ib].get();
      if (rotated) {
        const double dx = a.C.X - b.C.X, dy = a.C.Y - b.C.Y, dz = a.C.Z - b.C.Z;
        // Both shells are rotated by the same direction A − B, which writes their coefficients in
        // the frame of the block computed with the first centre at (0, 0, d).
        const auto R1 = GetCartAORotation(a.L, dx, dy, dz), R2 = GetCartAORotation(b.L, dx, dy, dz);
        ra = GetShellCoefMatrix(B1, a.First, isPure1, R1.get());
        rb = GetShellCoefMatrix(B2, b.First, isPure2, R2.get());
        A = ra.get();
        B = rb.get();
      }
      // C = A M B^T
      const auto AM = TRecMatrix::MultRecAB(A, M.get());
      const auto C = TRecMatrix::MultRecABt(AM.get(), B);
      // A holds rows of a's functions over c·P_a columns and B holds b's over c·P_b. A null
      // product means the block's shape disagrees with them.
      if (!C) throw EShellBlockError("Shell block and coefficient matrices do not fit");
      // Row s is function a.First + s and column t is b.First + t. With a.First 5 and b.First 2,
      // C(1, 0) goes to S(6, 2).
      for (int s = 0; s < C->RowsN(); ++s) {
        const int i = a.First + s;
        for (int t = 0; t < C->ColsN(); ++t) {
          const int j = b.First + t;
          (*S)(i, j) = (*C)(s, t) * f1[static_cast<size_t>(i)] * f2[static_cast<size_t>(j)];
        }
      }
    }
  }
  return S;
}

// Exact expansion of a product of powers of three linear forms over the monomials of degree L.
// (The general polynomial type drops terms below 1e-12, which would show in the overlaps.)
struct THomPoly {
  int L = 0;
  std::vector<double> c;  // index (a·(L+1) + b)·(L+1) + d for x^a y^b z^d
  explicit THomPoly(int aL) : L(aL), c(static_cast<size_t>((aL + 1) * (aL + 1) * (aL + 1)), 0.0) {}
  // Each power must lie in 0..L. For L 1, (1, 0, 0) sits at (1·2 + 0)·2 + 0 = 4.
  double& at(int a, int b, int d) { return c[static_cast<size_t>((a * (L + 1) + b) * (L + 1) + d)]; }
};

}  // namespace

// ---- expansions and rotations ----------------------------------------------------------------

TRealArray GetCartExpansionOfAO(int code) {
  // Pure codes take their transform column through the M-paired list. Contaminants take the
  // columns after the pure ones, at GetPureShellSize(L) + k.
  const int L = GetLOfAO(code);
  if (L < 0) return {};
  if (IsCartesianAO(code)) return CartUnitVector(code, L);
  const std::vector<int> cart = CartCodes(L);
  int column = IndexOf(GetMPairedCodes(L), code);
  if (column < 0) {
    const int k = IndexOf(GetDefaultContaminantCodes(L), code);
    // Contaminant columns exist only up to kMaxTransformL; beyond that, and for unknown codes, the
    // result is empty.
    if (k < 0 || L > kMaxTransformL) return {};
    column = GetPureShellSize(L) + k;
  }
  const TShellTransform& T = GetPureToCartMatrix(L);
  TRealArray e(cart.size());
  // Entry t is row t of the chosen transform column times the relative norm of cartesian component
  // t.
  for (size_t t = 0; t < cart.size(); ++t) e[t] = T(static_cast<int>(t), column) * GetRelativeAONorm(cart[t]);
  return e;
}

// Rodrigues rotation about k = (Y, −X, 0)/ρ by the angle θ, with cos θ = Z/|v|. For (1, 0, 0):
// cosT 0, sinT 1, k = (0, −1, 0), and the third column comes out as (1, 0, 0).
std::unique_ptr<TQMatrix> GetRotationToAxis(double X, double Y, double Z) {
  auto R = TQMatrix::CreateIdenty(3);
  const double rho = std::sqrt(X * X + Y * Y);
  // The direction lies on the z axis, including the zero vector, which keeps the identity.
  if (rho == 0) {
    // Along the negative z axis: a half turn about x, so that the first centre lands above the
    // second as on every other axis.
    if (Z < 0) {
      (*R)(1, 1) = -1;
      (*R)(2, 2) = -1;
    }
    return R;
  }
  const double cosT = Z / std::sqrt(X * X + Y * Y + Z * Z);
  // The clamp makes a rounded |cosT| slightly above 1 give sinT 0 instead of NaN.
  const double sinT = std::sqrt(std::max(0.0, 1 - cosT * cosT));
  const double k[3] = {Y / rho, -X / rho, 0.0};
  const double K[3][3] = {{0, -k[2], k[1]}, {k[2], 0, -k[0]}, {-k[1], k[0], 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) (*R)(i, j) = (i == j ? cosT : 0.0) - sinT * K[i][j] + (1 - cosT) * k[i] * k[j];
  return R;
}

// Each row expands x'^lx y'^ly z'^lz, with x' = R row 0 · (x, y, z) and so on, as a polynomial in
// x, y and z. For L 1 the x row is just R row 0 placed in component order.
std::unique_ptr<TQMatrix> GetCartAORotation(int L, double X, double Y, double Z) {
  const std::vector<int> codes = CartCodes(L);
  const int n = static_cast<int>(codes.size());
  auto T = std::make_unique<TQMatrix>(n);
  const auto R = GetRotationToAxis(X, Y, Z);
  for (int i = 0; i < n; ++i) {
    int pw[3];
    GetCartPowers(pw[0], pw[1], pw[2], codes[static_cast<size_t>(i)]);
    // Multiply in one linear form at a time: x' for lx times, then y', then z'.
    THomPoly p(L);
    p.at(0, 0, 0) = 1;
    // After lx + ly + lz = L steps, p is homogeneous of degree L.
    int deg = 0;
    for (int axis = 0; axis < 3; ++axis)
      for (int k = 0; k < pw[axis]; ++k) {
        THomPoly q(L);
        for (int a = 0; a <= deg; ++a)
          for (int b = 0; a + b <= deg; ++b) {
            // p stays homogeneous, so only monomials with a + b + d = deg can be nonzero.
            const int d = deg - a - b;
            const double v = p.at(a, b, d);
            if (v == 0) continue;
            q.at(a + 1, b, d) += v * (*R)(axis, 0);
            q.at(a, b + 1, d) += v * (*R)(axis, 1);
            q.at(a, b, d + 1) += v * (*R)(axis, 2);
          }
        // Each step starts a zero polynomial, so p holds exactly the product so far.
        p = std::move(q);
        ++deg;
      }
    // Column j takes the coefficient of component j's monomial, so T uses the same component order
    // on both sides.
    for (int j = 0; j < n; ++j) {
      int lx, ly, lz;
      GetCartPowers(lx, ly, lz, codes[static_cast<size_t>(j)]);
      (*T)(i, j) = p.at(lx, ly, lz);
    }
  }
  return T;
}

// ---- coefficient vectors --------------------------------------------------------------------

TRealArray GetFunctionCartVector(const TBasisFunction& F, bool IsPure) {
  // Codes of negative L and codes without an expansion both raise the error. A non-cartesian code
  // with IsPure false throws inside CartUnitVector.
  const int L = GetLOfAO(F.m);
  if (L < 0) throw EShellBlockError(Format("AO %s has no cartesian expansion", {SymmetryToStr(F.m)}));
  const TRealArray e = IsPure ? GetCartExpansionOfAO(F.m) : CartUnitVector(F.m, L);
  if (e.empty()) throw EShellBlockError(Format("AO %s has no cartesian expansion", {SymmetryToStr(F.m)}));
  TRealArray v(e.size() * static_cast<size_t>(F.ContractedGaussFunctionTerm->Count()), 0.0);
  PutVector(F, e, v.data());
  return v;
}

std::unique_ptr<TRecMatrix> GetShellCoefMatrix(const TBasis& ABasis, int FirstIndex, bool IsPure,
                                               const TQMatrix* Rotation) {
  // The first function fixes L and P for the whole shell. The code list fixes the row count, and
  // each row reads the next function in the basis.
  const TBasisFunction& first = FunctionAt(ABasis, FirstIndex);
  const int L = GetLOfAO(first.m);
  if (L < 0) throw EShellBlockError(Format("AO %s has no cartesian expansion", {SymmetryToStr(first.m)}));
  const std::vector<int> list = GetShellAOCodes(L, IsPure, kOrderDefault, true).value_or(std::vector<int>{});
  const int c = GetCartShellSize(L);
  const int P = first.ContractedGaussFunctionTerm->Count();
  if (Rotation && Rotation->Size() != c) throw EShellBlockError("The rotation does not fit the shell");
  auto M = std::make_unique<TRecMatrix>(static_cast<int>(list.size()), c * P);
  for (int r = 0; r < static_cast<int>(list.size()); ++r) {
    const TBasisFunction& F = FunctionAt(ABasis, FirstIndex + r);
    // Only membership in the list is checked, so functions may appear in any order within the
    // shell.
    if (IndexOf(list, F.m) < 0)
      throw EShellBlockError(Format("AO %s of function %d is not among the %s functions of L %d",
                                    {SymmetryToStr(F.m), FirstIndex + r + 1, IsPure ? "pure" : "cartesian", L}));
    if (F.ContractedGaussFunctionTerm->Count() != P)
      throw EShellBlockError(Format("Function %d has %d primitives, its shell %d",
                                    {FirstIndex + r + 1, F.ContractedGaussFunctionTerm->Count(), P}));
    TRealArray e = IsPure ? GetCartExpansionOfAO(F.m) : CartUnitVector(F.m, L);
    // The rotation acts on the component part before the primitive coefficients multiply it.
    if (Rotation) e = Rotate(e, *Rotation);
    PutVector(F, e, M->Data().data() + static_cast<size_t>(r) * c * P);
  }
  return M;
}

// ---- cache ------------------------------------------------------------------------------------

bool SameExponentList(const TDoubleList& a, const TDoubleList& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i)
    if (!(std::fabs(a.GetItems(i) - b.GetItems(i)) < 1e-14)) return false;
  return true;
}

TExps2At2* TExps2At2List::Get(int i) const {
  CheckListIndex(i, Count());
  return items_[static_cast<size_t>(i)].get();
}

// Linear scan that returns the first match. Atoms are compared by pointer, so equal atoms at two
// addresses never match.
const TRecMatrix* TExps2At2List::Find(const TDoubleList& Exps, const TAtom* Atom, int L) const {
  for (const auto& e : items_)
    if (e->L2 == L && e->Atom2 == Atom && SameExponentList(*e->Exps2, Exps)) return e->O.get();
  return nullptr;
}

TExps1At1* TListOfExps1At1::Get(int i) const {
  CheckListIndex(i, Count());
  return items_[static_cast<size_t>(i)].get();
}

// First-level lookup on (L1, atom 1, exponents 1); the first matching entry wins.
TExps1At1* TListOfExps1At1::FindFirst(const TDoubleList& Exps1, const TAtom* Atom1, int L1) const {
  for (const auto& e : items_)
    if (e->L1 == L1 && e->Atom1 == Atom1 && SameExponentList(*e->Exps1, Exps1)) return e.get();
  return nullptr;
}

const TRecMatrix* TListOfExps1At1::Find(const TDoubleList& Exps1, const TDoubleList& Exps2, const TAtom* Atom1,
                                        const TAtom* Atom2, int L1, int L2) const {
  const TExps1At1* first = FindFirst(Exps1, Atom1, L1);
  // Only the first matching first key is searched. Add stores under that same entry, so anything
  // added is found here.
  return first ? first->AvailableExps2At2->Find(Exps2, Atom2, L2) : nullptr;
}

void TListOfExps1At1::Add(const TDoubleList& Exps1, const TDoubleList& Exps2, const TAtom* Atom1, const TAtom* Atom2,
                          int L1, int L2, const TRecMatrix& O) {
  TExps1At1* first = FindFirst(Exps1, Atom1, L1);
  // A pair of keys already present keeps its original block.
  if (first && first->AvailableExps2At2->Find(Exps2, Atom2, L2)) return;
  if (!first) {
    auto e = std::make_unique<TExps1At1>();
    e->L1 = L1;
    e->Exps1 = Exps1.GetCopyList();
    e->Atom1 = Atom1;
    first = e.get();
    items_.push_back(std::move(e));
  }
  auto e2 = std::make_unique<TExps2At2>();
  e2->L2 = L2;
  e2->Exps2 = Exps2.GetCopyList();
  e2->Atom2 = Atom2;
  e2->O = O.GetCopy();
  first->AvailableExps2At2->Add(std::move(e2));
}

// ---- the five operations ----------------------------------------------------------------------

std::unique_ptr<TQMatrix> CalcOverlapWithGenContracted(const TBasis& ABasis, const TBasis& AOtherBasis, bool IsPure1,
                                                       bool IsPure2) {
  try {
    // Rc and Prec are passed as 0; the full-space block does not use them.
    return ShellBlockOverlap(ABasis, AOtherBasis, EVariant::Full, 0, false, false, false, 0, IsPure1, IsPure2,
                             kOrderDefault, kOrderDefault);
  } catch (const EInterrupted&) {
    // Cancellation reaches the caller, while every other exception becomes nullptr.
    throw;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<TQMatrix> CalcOverlapWithGenContracted_TestRot(const TBasis& ABasis, const TBasis& AOtherBasis,
                                                               bool IsPure1, bool IsPure2, int Ordering1,
                                                               int Ordering2) {
  try {
    // Same as the full-space operation, through the rotated frame and the cache; only the ordering
    // codes are supplied by the caller.
    return ShellBlockOverlap(ABasis, AOtherBasis, EVariant::FullRot, 0, false, false, false, 0, IsPure1, IsPure2,
                             Ordering1, Ordering2);
  } catch (const EInterrupted&) {
    throw;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<TQMatrix> CalcOverlapWithGenContractedRc(const TBasis& ABasis, const TBasis& AOtherBasis, double Rc,
                                                         bool OnlyNorm, bool NormFirstInSphere,
                                                         bool NormSecondInSphere, int Prec) {
  // Purity is fixed here: pure for the first basis and cartesian for the other, with default
  // orderings. There is no catch, so errors propagate.
  return ShellBlockOverlap(ABasis, AOtherBasis, EVariant::Rc, Rc, OnlyNorm, NormFirstInSphere, NormSecondInSphere,
                           Prec, true, false, kOrderDefault, kOrderDefault);
}

std::unique_ptr<TQMatrix> CalcOverlapWithGenContractedRc_WithRot(const TBasis& ABasis, const TBasis& AOtherBasis,
                                                                 double Rc, bool OnlyNorm, bool NormFirstInSphere,
                                                                 bool NormSecondInSphere, int Prec, bool IsPure1,
                                                                 bool IsPure2, int Ordering1, int Ordering2) {
  return ShellBlockOverlap(ABasis, AOtherBasis, EVariant::RcRot, Rc, OnlyNorm, NormFirstInSphere, NormSecondInSphere,
                           Prec, IsPure1, IsPure2, Ordering1, Ordering2);
}

std::unique_ptr<TQMatrix> CalcOverlapWithGenContractedRcDLL_WithRot(const TBasis& ABasis, const TBasis& AOtherBasis,
                                                                    double Rc, bool OnlyNorm, bool NormFirstInSphere,
                                                                    bool NormSecondInSphere, int Prec, bool IsPure1,
                                                                    bool IsPure2, int Ordering1, int Ordering2) {
  // Re-expansion blocks use the true centres, with no rotation, even though the name says
  // otherwise.
  return ShellBlockOverlap(ABasis, AOtherBasis, EVariant::RcReexp, Rc, OnlyNorm, NormFirstInSphere,
                           NormSecondInSphere, Prec, IsPure1, IsPure2, Ordering1, Ordering2);
}

}  // namespace zt
