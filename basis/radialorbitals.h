// Numerical radial orbitals of one atom and their files, and Gaussian bases made from them.
//
// A set holds orbitals given on a radial grid, each with two radial components (large P(r) =
// r·R(r) and small) and a total angular momentum J.  Sets come from the record file and the
// input file of a relativistic atomic program, from OpenMX pseudo-atomic-orbital files, from a
// plain two-column file, or are sampled from the Gaussian functions of an atom.
//
// Record layout of a set: records 0 to 3 are header records and orbitals start at record 4.
// Value 2 of record 0's HFJOrb1 holds the number of grid points N; record 1's HFJOrb1 holds
// the grid radii (bohr, increasing); records 2 and 3 are carried along unchanged.
//
// Files:
//   record file   "     RECORD =%4d" lines, each followed by one line per point: the 1-based
//                 point number and the two components, written as 0.1500000000000000E+001 /
//                 -.2000000000000000E-001 (FormatRecordNumber).  A record runs to the next
//                 RECORD line or the end of the file, so sets of any size round-trip.
//   input file    the atomic program's input: head lines up to the column header
//                 " NL   J       QQ          KP", then one line per orbital
//                 "%4d%6d%1s (%d/2)   0.0000         1" (written as FileName + ".hfj.inp").
//   OpenMX        "<pseudo.atomic.orbitals.L=l" sections (radius in columns 19-37, orbital d in
//                 the 19 columns from 38 + 19·d).
//   simple        two numbers per line: radius and value.
// Bad input (a missing record, a short record, a field that is not a number, a file without
// the sections it needs) raises an error that names the file and line; a file that ends where
// a record needs lines raises EFileEnded ("File corrupted").
//
// The trapezoid integrals here add, for each pair of neighbouring points,
// (r_k − r_(k−1))·(f_(k−1) + f_k)/2.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/generalbasis.h"
#include "core/errors.h"
#include "core/numlists.h"

namespace zt {

// A file of numerical orbitals that cannot be read.
class EOrbitalFileError : public Exception {
 public:
  using Exception::Exception;
};

// The default grid: 512 points, r_0 = 0, r_1 = 1.5e-5, r_k = r_(k−1)·q with
// q = (150/1.5e-5)^(1/512); the last radius is about 140.85.
constexpr int kDefaultRadialPoints = 512;
std::vector<double> DefaultRadialGrid();

// A number as the record file writes it: 0.dddddddddddddddd (16 digits) times a power of ten,
// "E", the exponent's sign and at least three digits; negative numbers start "-.".
std::string FormatRecordNumber(double v);

// One orbital.
class THFJRec {
 public:
  // ASize zeros in both components, L −2, Factor1 1, Title "temp".
  explicit THFJRec(int ASize);
  // ACurve as the first component, zeros of its length as the second, L −2, Factor1 1, no title.
  explicit THFJRec(std::unique_ptr<TDoubleList> ACurve);

  // Pointwise HFJRec2 − HFJRec1 (length, L and J2p1 of HFJRec1; Occ the difference; Title
  // "<title 2> minus <title 1>").
  static std::unique_ptr<THFJRec> CreateDiff(const THFJRec& HFJRec2, const THFJRec& HFJRec1);
  // Pointwise HFJRec2 / HFJRec1, 100000 where |HFJRec1| < 1e-12 (Title "<2> / <1>"; Occ
  // HFJRec1.Occ − HFJRec2.Occ).
  static std::unique_ptr<THFJRec> CreateRatio(const THFJRec& HFJRec2, const THFJRec& HFJRec1);
  // Pointwise Coef1·HFJRec2 + Coef2·HFJRec1 (Title "c1 * <2> plus c2 * <1>").
  static std::unique_ptr<THFJRec> CreateSum(const THFJRec& HFJRec2, const THFJRec& HFJRec1, double Coef1,
                                            double Coef2);

  std::unique_ptr<THFJRec> GetCopy() const;
  // A copy of the first (second) component cut to its first nPoints values.
  std::unique_ptr<TDoubleList> GetValues(int nPoints) const;
  std::unique_ptr<TDoubleList> GetValues2(int nPoints) const;
  double J() const { return (J2p1 - 1) / 2.0; }

  std::unique_ptr<TDoubleList> HFJOrb1;  // owned, never null
  std::unique_ptr<TDoubleList> HFJOrb2;  // owned, never null
  int L = -2;                            // −2 until known
  int J2p1 = 0;                          // 2J + 1
  double Occ = 0;
  std::string Title;
  int n = 0;                             // principal quantum number
  double Coeff = 0;                      // weight of the basis function it was sampled from
  double Factor1 = 1.0;                  // display scale
  bool Added = false;                    // selection mark of the curve approximation
};

// The records of a set, owned.
class THFJRecs {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  THFJRec* Get(int I) const;  // EListError out of range
  int Add(std::unique_ptr<THFJRec> rec);
  // The last record with exactly this title; nullptr when none.
  THFJRec* GetByTitle(const std::string& ATitle) const;

 private:
  std::vector<std::unique_ptr<THFJRec>> items_;
};

// A general atomic basis that owns the atom it stands on.
struct TGeneratedAtomicBasis {
  std::unique_ptr<TAtom> Atom;
  std::unique_ptr<TGeneralAtomicBasis> Basis;
};

// A set of orbitals with its grid and the head of its input file.
class THFJ {
 public:
  // An empty set: no records, no head lines.
  THFJ();
  // Takes the records over.
  explicit THFJ(std::unique_ptr<THFJRecs> AHFJRecs);

  // Reads a record file and, when HFJFileName is not empty, completes it from the input file.
  static std::unique_ptr<THFJ> LoadFromFile(const std::string& FileName, const std::string& HFJFileName);
  // The Gaussian functions of one atom sampled on the grid of HFJSource (the default grid
  // without one): one record per shell of Atom, normalised so that ∫ P² dr = 1.  The shells are
  // cut in the basis's own AO order (AOsOrdering; the program's own order when it has none).
  static std::unique_ptr<THFJ> FromBasis(const TBasis& ABasis, const TAtom& Atom, const THFJ* HFJSource);
  // Header records and head lines of HFJSource (the defaults without one); no orbitals.
  static std::unique_ptr<THFJ> CreateEmpty(const THFJ* HFJSource);

  std::unique_ptr<THFJRecs> HFJRecs;  // owned, never null
  std::string Title = "HFJ";
  std::vector<std::string> Head;      // input-file lines up to and including the column header

  // Value 2 of record 0 rounded; 0 when there is no such value.
  int GetNumberOfPoints() const;
  // Record 1 cut to GetNumberOfPoints values, taken on first use and then kept.
  const TDoubleList& GetPoints() const;
  // Largest L of the orbital records; −1 without orbitals.
  int GetMaxL() const;
  // ∫ HFJOrb1² dr of record I over the grid.
  double GetSqr(int I) const;
  // Scales the first N values of every orbital to ∫ P² dr = 1 (an orbital of all zeros stays).
  void Norm();
  static double GetOverlap(const TDoubleList& HFJOrb1, const TDoubleList& HFJOrb2, const TDoubleList& Points);
  static double GetOverlap(const THFJRec& HFJRec1, const THFJRec& HFJRec2, const TDoubleList& Points);
  // ∫ f g r dr, r of each interval the mean of its end points.
  static double GetOverlapDotR(const TDoubleList& HFJOrb1, const TDoubleList& HFJOrb2, const TDoubleList& Points);
  // Over the intervals whose upper point lies at or below Rc.
  double GetOverlapRc(int I, int J, double Rc) const;
  // With i the number of grid points below RCut, zeros from position i − 1 on (all values when i
  // is 0) in every orbital.
  void CutAllFunctions(double RCut);

  // The input-file text: the head lines (the column header alone for a set without head),
  // an empty line, one line per orbital.
  std::vector<std::string> GetHFJinp() const;
  std::vector<std::string> GetRecordLines() const;
  // The record file to FileName, the input file to FileName + ".hfj.inp".
  void SaveToFile(const std::string& FileName) const;
  // Takes the head lines and each orbital's n, L, J, occupation and title from the atomic
  // program's input file (records 4 on, which the record file gave).  A shell of L > 0 whose
  // second J component has no line gets it as the next record ("_ad" title, occupation 0).
  void CompleteData(const std::string& HFJFileName);
  void CompleteDataFromLines(const std::vector<std::string>& lines, const std::string& sourceName);
  void LoadFromOpenMX(const std::string& FileName, int numS, int numP, int numD, int numF, int numG, int numH,
                      int numI);
  void LoadFromSimple(const std::string& FileName);

  // ---- Gaussian bases from the orbitals (the fits of basis/gaussfit.h) ----
  // One even-tempered set per L fitted to all orbitals of that L (or to record WhatApproxNum
  // alone); nS..nG functions for L 0..4, nG above.
  TGeneratedAtomicBasis ApproximateByGauss(int nS, int nP, int nD, int nF, int nG, bool ApproximateNonProgression,
                                           int WhatApproxNum, double CoreRadius, double CoreFactor, double MinE,
                                           double MaxE, double MinQ, double MaxQ, bool UseNatOcc) const;
  // A segmented basis built orbital by orbital on top of what the earlier orbitals gave; a
  // report is appended to Rep.
  TGeneratedAtomicBasis ApproximateByGaussSegment(int nS, int nP, int nD, int nF, int nG,
                                                  bool ApproximateNonProgression, int WhatApproxNum,
                                                  int NumberToPassInSegm, bool UncontractSegmented,
                                                  double SegAccuracy, std::vector<std::string>& Rep) const;
  // Coefficients of every orbital of L on the given set of L.
  std::unique_ptr<TGeneralAtomicBasis> GenGenGeneralAtomicBasis(const TGeneralExpses& AGeneralExpses,
                                                                TAtom* AParentAtom) const;
  // Curve as a combination of the s orbitals; adds or updates "Source curve", "New curve" and
  // "Diff curve * 100".
  void ApproxCurveByHFJRecs(const TDoubleList& Curve, int MaxPoint);
  // The same with a greedy choice of the orbitals used; writes the reduced set to FileName.
  void ApproxCurveByHFJRecsOpt(const TDoubleList& Curve, int MaxPoint, const std::string& FileName);

 private:
  void ReadRecordLines(const std::vector<std::string>& lines, const std::string& sourceName);
  void SetDefaultHeader(int nPoints);
  void CheckHeader(const std::string& sourceName) const;
  mutable std::unique_ptr<TDoubleList> FPoints;
};

}  // namespace zt
