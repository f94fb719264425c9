// Excitation amplitudes and the wave functions of excited states.
//
// An excited state's wave function holds its excitation energy (eV), its symmetry and
// spin-symmetry labels and a list of amplitude vectors, one per spin case.  Each amplitude moves
// electrons from one or more orbitals (FromOrbs) into as many others (ToOrbs); orbitals are
// referred to by number (OrbitalID) and spin code (0 restricted, 1 alpha, 2 beta).
//
// Spin-case titles of a vector: "AA" alpha to alpha, "BB" beta to beta, "AB", "BA", and "CC",
// "XX" or empty for amplitudes without spin separation.  Any other title is allowed and is found
// only by GetOrAddInNilWithTitle.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/saving.h"
#include "orbitals/orbital.h"

namespace zt {

class TAtoms;
class TCustomOrbitalsSet;
class TDensityMatrix;
class TDipoleInts;
class TMOsSet;
class TNTOs;
class TNaturalTransitionOrbitalsSet;

// An orbital that names itself by its atoms in excitation texts (natural bond orbitals do).
// Orbital classes that have such a name derive from this interface besides their orbital base.
class IAtomNamedOrbital {
 public:
  virtual ~IAtomNamedOrbital() = default;
  // The atom-based name, e.g. "BD (C1-O2)^2.0"; empty when the orbital has no label.
  virtual std::string AsStringAtom(const TAtoms* parentAtoms) const = 0;
};

// ---------------------------------------------------------------------------------------------
// One excitation amplitude (versions 1.5 / 1.5).
class TExAmplitude : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TExAmplitude)
  TExAmplitude();
  ~TExAmplitude() override;

  std::unique_ptr<TOrbRecs> FromOrbs;  // the orbitals the electrons leave, in order
  std::unique_ptr<TOrbRecs> ToOrbs;    // the orbitals they enter, in the same order
  double Coef = 0;

  // The number of references in FromOrbs (1 single, 2 double excitation).
  int ExLevel() const;

  // One line of text: "<from> -> <to>  <value>".  The orbitals are named from `set` when it
  // holds them (NBOs by their atoms; other orbitals by their own text when replaceMONumByName),
  // else by number.  contributionView 1 appends the weight in per cent.  The value shown is
  // sqrt(factor) * Coef, the weight Coef^2 * factor * 100.
  std::string AsString(const TCustomOrbitalsSet* set, int contributionView, bool replaceMONumByName,
                       int factor) const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// An amplitude of a CIS/TD state (versions 1.5 / 1.5); also reads the older single-pair layout.
class TCISExAmplitude : public TExAmplitude {
 public:
  ZT_SAVING_CLASS(TCISExAmplitude)
  TCISExAmplitude() = default;

  // The orbital of `set` named by the first reference of FromOrbs / ToOrbs; nullptr when the set
  // has none or the amplitude has no reference.
  TCustomOrbital* GetFromMO(const TCustomOrbitalsSet* set) const;
  TCustomOrbital* GetTOMO(const TCustomOrbitalsSet* set) const;

  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// ---------------------------------------------------------------------------------------------
// Owning list of amplitudes (no version of its own: 0 / 0 is stored).
class TExAmplitudes : public TTypedSavingList<TExAmplitude> {
 public:
  ZT_SAVING_CLASS(TExAmplitudes)
  TExAmplitudes() : TTypedSavingList<TExAmplitude>(true) {}
  std::unique_ptr<TSavingObj> CreateChild() const override { return NewObj<TExAmplitude>(); }
};

class TCISExAmplitudes : public TExAmplitudes {
 public:
  ZT_SAVING_CLASS(TCISExAmplitudes)
  TCISExAmplitudes() = default;
  std::unique_ptr<TSavingObj> CreateChild() const override { return NewObj<TCISExAmplitude>(); }
};

// The amplitudes of one spin case (versions 1.5 / 1.5).
class TExAmplitudesVector : public TExAmplitudes {
 public:
  ZT_SAVING_CLASS(TExAmplitudesVector)
  TExAmplitudesVector();
  explicit TExAmplitudesVector(int commonExLevel);

  std::string Title;
  double Norm = 0;        // as the source program printed it; 0 unless set
  int CommonExLevel = 0;  // 1 single, 2 double, 0 not given

  // Appends one amplitude made by CreateChild (so a CIS vector holds CIS amplitudes): reference
  // n of FromOrbs is (iMO[n], iMOSpin[n]), of ToOrbs (aMO[n], aMOSpin[n]).  The four lists must
  // have the same length; EConvertError otherwise.  Returns the new amplitude.
  TExAmplitude* Add(const std::vector<int>& iMO, const std::vector<int>& aMO, const std::vector<int>& iMOSpin,
                    const std::vector<int>& aMOSpin, double coef);
  using TExAmplitudes::Add;

  // By decreasing |Coef|; equal magnitudes keep their order.
  void SortFHTL();

  // ---- transition analysis (orbitals/transitions.cpp) ----
  // Occupied x virtual matrix of order max(occSize, virtSize): item (i-1, a-occSize-1) = Coef of
  // every excitation i <= occSize < a (a later amplitude of a pair replaces an earlier one);
  // nullptr unless CommonExLevel is 1.  Amplitudes outside the matrix are skipped.
  std::unique_ptr<TQMatrix> BuildTransitionMatrix(int occSize, int virtSize) const;
  // The same test and order, with the virtual orbitals at their own numbers: item (i-1, a-1).
  std::unique_ptr<TQMatrix> BuildTransitionMatrix2(int occSize, int virtSize) const;
  // The single-excitation amplitudes over other orbitals: row k of a matrix expresses old orbital
  // k+1 in the new ones.  Different matrices mean unrestricted orbitals (spins 1 and 2), the same
  // matrix restricted ones (spin 0).  Amplitudes of magnitude >= 0.05, sorted; nullptr unless
  // CommonExLevel is 1 or when a matrix is missing.  Owned by the caller.
  virtual std::unique_ptr<TExAmplitudesVector> GetInOtherBasis(const TQMatrix* matrixAlpha,
                                                               const TQMatrix* matrixBeta) const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

class TCISExAmplitudesVector : public TExAmplitudesVector {
 public:
  ZT_SAVING_CLASS(TCISExAmplitudesVector)
  TCISExAmplitudesVector() = default;
  explicit TCISExAmplitudesVector(int commonExLevel) : TExAmplitudesVector(commonExLevel) {}
  std::unique_ptr<TSavingObj> CreateChild() const override { return NewObj<TCISExAmplitude>(); }
  // Every amplitude at its own numbers, item (i-1, a-1), whatever the level and occupation, in a
  // zero matrix of order aSize; amplitudes outside it are skipped.  (orbitals/transitions.cpp)
  std::unique_ptr<TQMatrix> BuildTransitionMatrixAbsNum(int aSize) const;
};

// Owning list of amplitude vectors (no version of its own).
class TExAmplitudesVectors : public TTypedSavingList<TExAmplitudesVector> {
 public:
  ZT_SAVING_CLASS(TExAmplitudesVectors)
  TExAmplitudesVectors() : TTypedSavingList<TExAmplitudesVector>(true) {}
  std::unique_ptr<TSavingObj> CreateChild() const override { return NewObj<TExAmplitudesVector>(); }

  // A new vector made by CreateChild with the given level, appended and returned.
  TExAmplitudesVector* Add(int commonExLevel);
  using TTypedSavingList<TExAmplitudesVector>::Add;

  // The last vector titled "AA", "CC", "XX" or empty; nullptr when there is none.
  TExAmplitudesVector* GetAlphaAlpha() const;
  // The last vector titled "BB"; nullptr when there is none.
  TExAmplitudesVector* GetBetaBeta() const;
  // The last vector with exactly this title and level; when there is none a new one is made
  // through CreateChild, appended and returned.
  TExAmplitudesVector* GetOrAddInNilWithTitle(int commonExLevel, const std::string& title);
  // At least one vector holds at least one amplitude.
  bool HaveTransistionsData() const;

 protected:
  TExAmplitudesVector* NewVector(int commonExLevel);
};

// Vectors of CIS amplitudes (versions 1.5 / 1.4).
class TCISExAmplitudesVectors : public TExAmplitudesVectors {
 public:
  ZT_SAVING_CLASS(TCISExAmplitudesVectors)
  TCISExAmplitudesVectors();
  std::unique_ptr<TSavingObj> CreateChild() const override { return NewObj<TCISExAmplitudesVector>(); }
  TCISExAmplitudesVector* Get(int i) const { return static_cast<TCISExAmplitudesVector*>(TExAmplitudesVectors::Get(i)); }
};

// ---------------------------------------------------------------------------------------------
// What every excited-state wave function holds.  Abstract: its subclasses set the versions.
class TWaveFuntion : public TSavingObj {
 public:
  // "?" in place of a stored "?Sym"; otherwise the label as held.
  std::string Symm() const;
  void SetSymm(const std::string& value) { FSymm = value; }
  // The label as held ("?Sym" stays "?Sym"), as it is stored.
  const std::string& StoredSymm() const { return FSymm; }
  const std::string& SpinSymm() const { return FSpinSymm; }
  void SetSpinSymm(const std::string& value) { FSpinSymm = value; }
  // Excitation energy, eV.
  double Energy() const { return FAbsobtionWave; }
  void SetEnergy(double value) { FAbsobtionWave = value; }

  virtual void SortAmplitudes() {}

 protected:
  std::string FSymm;
  std::string FSpinSymm;
  double FAbsobtionWave = 0;
};

// A wave function with amplitude vectors (versions 1.5 / 1.5).
class TCorrelatedWaveFunction : public TWaveFuntion {
 public:
  ZT_SAVING_CLASS(TCorrelatedWaveFunction)
  TCorrelatedWaveFunction();
  ~TCorrelatedWaveFunction() override;

  std::unique_ptr<TExAmplitudesVectors> ExAmplitudesVectors;  // owned, never null

  // Set when the natural transition orbitals were first requested, so that they are never tried
  // again; not stored.
  bool TriedToCalcNTOs = false;
  // The natural transition orbitals made by the first CalcNTOs; owned; nullptr before or when
  // that failed.  Not stored.
  std::unique_ptr<TNTOs> FNTOs;
  TNTOs* NTOs() const { return FNTOs.get(); }

  // ---- transition analysis (orbitals/transitions.cpp) ----
  // amplitudeNorm is the spectrum's AmplitudeNorm: the sum of squared amplitudes the writing
  // program prints for one normalised state.
  // The NTOs of the state over the orbitals of `set`, made on the first call only (also when it
  // fails: an error propagates once, later calls return nullptr).
  TNTOs* CalcNTOs(const TMOsSet& set, double amplitudeNorm);
  // Transition dipole <0|r|state> (atomic units) from the amplitudes and the dipole integrals of
  // the set's basis; {0, 0, 0} for a restricted triplet and for a state without single
  // excitations.  De-excitation (Y) amplitudes count unless withDeexcitations is false.
  std::array<double, 3> CalcTransDipole(const TDipoleInts& dipoleInts, const TMOsSet& set, double amplitudeNorm,
                                        bool withDeexcitations = true) const;
  // Its square.
  double CalcTransDipoleSqr(const TDipoleInts& dipoleInts, const TMOsSet& set, double amplitudeNorm) const;
  // The signed amplitude of largest magnitude among the alpha-alpha and beta-beta amplitudes that
  // are not occupied -> virtual excitations; 0 when there is none.
  double GetMaxDeexcitationAmplitude(const TMOsSet& set) const;

 protected:
  // The hole and particle orbitals (see orbitals/transitions.h); owned by the caller.
  std::unique_ptr<TNaturalTransitionOrbitalsSet> BuildNTOsSet(const TMOsSet& set, double amplitudeNorm) const;

 public:

  // Sorts every vector by decreasing |Coef|.
  void SortAmplitudes() override;
  // A new empty list of vectors of this wave function's kind.
  virtual std::unique_ptr<TExAmplitudesVectors> CreateExAmplitudesVectors() const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  // Appends the stored vectors to the list already held.
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 protected:
  // For subclasses: the list made by their own CreateExAmplitudesVectors (a virtual call from
  // the base constructor would not reach them).
  explicit TCorrelatedWaveFunction(std::unique_ptr<TExAmplitudesVectors> vectors);
};

// The wave function of a CIS/TD state; its vectors are CIS vectors.
class TCISWaveFunction : public TCorrelatedWaveFunction {
 public:
  ZT_SAVING_CLASS(TCISWaveFunction)
  TCISWaveFunction();
  std::unique_ptr<TExAmplitudesVectors> CreateExAmplitudesVectors() const override;
  TCISExAmplitudesVectors* CISVectors() const { return static_cast<TCISExAmplitudesVectors*>(ExAmplitudesVectors.get()); }
  // More than one vector (alpha and beta amplitudes kept apart).
  bool IsOpenShell() const { return ExAmplitudesVectors->Count() > 1; }
  // The density of a closed-shell CIS state over the AOs of `orbsSet` (amplitudeNorm: the
  // spectrum's AmplitudeNorm); nullptr for a wave function of more than one vector or without
  // orbitals.  (orbitals/transitions.cpp)
  std::unique_ptr<TDensityMatrix> CalcExDensity(TCustomOrbitalsSet& orbsSet, double amplitudeNorm) const;
};

// The wave function of an EOM state.
class TEOMWaveFuntion : public TCorrelatedWaveFunction {
 public:
  ZT_SAVING_CLASS(TEOMWaveFuntion)
  TEOMWaveFuntion() = default;
};

}  // namespace zt
