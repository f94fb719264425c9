// Integral matrices over atomic orbitals: a one-electron container holding a square matrix
// (overlap, multipole, angular momentum ..., built over a basis or read from an output) and a
// two-electron container holding a four-index array (ij|kl) in chemists' notation.  Both carry
// the AO order of their data (AOsOrdering) and transform the integrals to orbitals given as
// coefficient vectors in that order.
//
// The containers have versions 1.5/1.5 but are never written to or read from a stream.
#pragma once

#include <memory>
#include <string>

#include "core/records.h"
#include "core/saving.h"
#include "numerics/qmatrix.h"
#include "numerics/recmatrix.h"

namespace zt {

class TElectronIntegrals : public TSavingObj {
 public:
  TElectronIntegrals();
  ZT_SAVING_CLASS(TElectronIntegrals)

  std::string Title;
  int AOsOrdering = 0;  // the AO-ordering code of the rows and columns (2 for Gaussian output)
};

class TOneElectronIntegrals : public TElectronIntegrals {
 public:
  // No matrix: readers attach their own.
  TOneElectronIntegrals();
  // An ASize x ASize zero matrix.
  explicit TOneElectronIntegrals(int ASize);
  ZT_SAVING_CLASS(TOneElectronIntegrals)

  std::unique_ptr<TQMatrix> FMatrix;  // element (i, j): the integral between AO i and AO j

  // Sum over i, j of M(i, j) o1[i] o2[j], i over o1 and j over o2.  Entries beyond the matrix
  // size have no integrals and add nothing; without a matrix the result is 0.
  double CalculateMOInt(const TRealArray& o1, const TRealArray& o2) const;
};

class TTwoElectronIntegrals : public TElectronIntegrals {
 public:
  TTwoElectronIntegrals();
  // ASize^4 zeros.
  explicit TTwoElectronIntegrals(int ASize);
  // Adopts the array.
  explicit TTwoElectronIntegrals(std::unique_ptr<TFourDMatrix> AMatrix);
  ZT_SAVING_CLASS(TTwoElectronIntegrals)

  std::unique_ptr<TFourDMatrix> FMatrix;  // [i][j][k][l] = (ij|kl)

  // (o1 o2|o3 o4) = sum o1[i] o2[j] o3[k] o4[l] (ij|kl).  All four indices run over the length
  // of o1 (the four vectors have that length; shorter ones, and the matrix size, limit the
  // range so nothing is read outside them); an i with |o1[i]| < 1e-7 is skipped whole.
  double CalcMoIntChem(const TRealArray& o1, const TRealArray& o2, const TRealArray& o3, const TRealArray& o4) const;
  // <o1 o2|o3 o4> = (o1 o3|o2 o4).
  double CalcMoIntPhys(const TRealArray& o1, const TRealArray& o2, const TRealArray& o3, const TRealArray& o4) const;
  // <o1 o2||o3 o4> = <o1 o2|o3 o4> - <o1 o2|o4 o3>.
  double CalcMOIntJKPhys(const TRealArray& o1, const TRealArray& o2, const TRealArray& o3,
                         const TRealArray& o4) const;
};

}  // namespace zt
