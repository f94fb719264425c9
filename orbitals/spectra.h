// Excited states and the spectra of one calculation.
//
// Every calculation owns one spectrum container, TWorkExS, with its calculated spectra (a list of
// excited states with a band shape and display settings) and the experimental spectra the user
// enters as lists of points.  Every energy here is an excitation energy in eV, also in the
// operations named "WaveLength" or "AbsobtionWave"; only the screen converts to other units.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/saving.h"
#include "orbitals/amplitudes.h"
#include "present/chartitems.h"
#include "present/linetype.h"

namespace zt {

class TDocumentOptions;
class TSpectrBands;
class TWorkExS;

// ---------------------------------------------------------------------------------------------
// An excited state (versions 1.6 / 1.5).  The plain class carries a generic correlated wave
// function; readers create TCISExcitedState or TEOMExcitedState.
class TExcitedState : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TExcitedState)
  TExcitedState();
  ~TExcitedState() override;

  std::unique_ptr<TCorrelatedWaveFunction> WaveFunction;  // owned, never null
  int32_t Number = 0;                                     // as the source program printed it
  double OscillForce = 0;
  double TransDipX = 0, TransDipY = 0, TransDipZ = 0;  // as printed; 0 when none was read
  std::u16string Description;                          // the user's title for the state

  double Energy() const { return WaveFunction->Energy(); }
  void SetEnergy(double value) { WaveFunction->SetEnergy(value); }
  std::string Symm() const { return WaveFunction->Symm(); }
  void SetSymm(const std::string& value) { WaveFunction->SetSymm(value); }
  std::string SpinSymm() const { return WaveFunction->SpinSymm(); }
  void SetSpinSymm(const std::string& value) { WaveFunction->SetSpinSymm(value); }
  TExAmplitudesVectors* ExAmplitudesVectors() const { return WaveFunction->ExAmplitudesVectors.get(); }

  // Sorts every amplitude vector by decreasing |Coef|.
  virtual void SortAmplitudes() { WaveFunction->SortAmplitudes(); }

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 protected:
  explicit TExcitedState(std::unique_ptr<TCorrelatedWaveFunction> waveFunction);
};

// A CIS/TD state; also reads the layout of version 1.4 and earlier.
class TCISExcitedState : public TExcitedState {
 public:
  ZT_SAVING_CLASS(TCISExcitedState)
  TCISExcitedState();
  TCISWaveFunction* CISWaveFunction() const { return static_cast<TCISWaveFunction*>(WaveFunction.get()); }
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// An EOM state.
class TEOMExcitedState : public TExcitedState {
 public:
  ZT_SAVING_CLASS(TEOMExcitedState)
  TEOMExcitedState();
};

// A list of states (versions 1.4 / 1.4).  Owning by default; a non-owning plain list serves as a
// temporary selection of states of other lists.
class TExcitedStates : public TTypedSavingList<TExcitedState> {
 public:
  ZT_SAVING_CLASS(TExcitedStates)
  explicit TExcitedStates(bool ownsItems = true);
  std::unique_ptr<TSavingObj> CreateChild() const override { return NewObj<TExcitedState>(); }
};

class TCISExcitedStates : public TExcitedStates {
 public:
  ZT_SAVING_CLASS(TCISExcitedStates)
  TCISExcitedStates() = default;
  std::unique_ptr<TSavingObj> CreateChild() const override { return NewObj<TCISExcitedState>(); }
};

class TEOMExcitedStates : public TExcitedStates {
 public:
  ZT_SAVING_CLASS(TEOMExcitedStates)
  TEOMExcitedStates() = default;
  std::unique_ptr<TSavingObj> CreateChild() const override { return NewObj<TEOMExcitedState>(); }
};

// ---------------------------------------------------------------------------------------------
// Band shape of a calculated spectrum (versions 1.4 / 1.4).
class TSpectrShape : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TSpectrShape)
  TSpectrShape();

  enum : int { stGauss = 0, stLorentz = 1, stNone = 2 };

  int32_t ShapeType = stGauss;
  double HalfWidth = 0.33;  // half-width at half maximum, eV
  double CurveScale = 1.0;  // factor on the curve's height (not on the bands)
  bool HideVerticals = false;
  std::unique_ptr<TLineTyp> ShapeLineType;  // owned; the line of the curve

  // Whether a curve is drawn: a Gauss or Lorentz shape with a half-width of at least 1e-12.
  bool HasEnvelope() const;
  // The broadened height at energy e (eV) of one band at bandEnergy with height f: f at the band,
  // f/2 at a distance of HalfWidth; no area normalisation.  Without an envelope 0.
  double BandValue(double e, double bandEnergy, double f) const;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// ---------------------------------------------------------------------------------------------
// Common base of calculated and experimental spectra.
class TCustomSpectr : public TSavingCollectionItem {
 public:
  std::u16string Title;
  std::u16string Description;
  bool Visible = false;
  // Vertical offset of the drawing, as a fraction of the intensity scale of one spectrum.
  double OscillShift = 0;

  double EnergyShift() const { return FEnergyShift; }
  // Stores value clamped so that the shifted energies stay within [-80, 50] eV: first raised to
  // GetMinEnergyShift, then lowered to GetMaxEnergyShift.  A value that is not a number is
  // ignored.
  void SetEnergyShift(double value);

  // 50 minus the largest unshifted energy; -80 minus the smallest unshifted energy.
  virtual double GetMaxEnergyShift() const;
  virtual double GetMinEnergyShift() const;
  // Energy range (shifted, eV) and intensity range of the spectrum.
  virtual double GetMinWaveLength() const = 0;
  virtual double GetMaxWaveLength() const = 0;
  virtual double GetMinOscillForce() const = 0;
  virtual double GetMaxOscillForce() const = 0;

  // Whether the spectrum has an energy range at all (a spectrum without one is not drawn and is
  // passed over by the container's ranges).
  virtual bool HasRange() const { return true; }
  // Visible and has a range.
  bool IsShown() const { return Visible && HasRange(); }

 protected:
  double FEnergyShift = 0;
};

// A non-owning view of spectra of both kinds; never stored.
class TCustomSpectra : public TSavingCollection {
 public:
  ZT_SAVING_CLASS(TCustomSpectra)
  TCustomSpectra() : TSavingCollection(false) {}
  TCustomSpectr* Get(int i) const { return static_cast<TCustomSpectr*>(TSavingCollection::Get(i)); }
  std::unique_ptr<TSavingCollectionItem> CreateChildByClassName(const std::string&) const override { return nullptr; }
};

// ---------------------------------------------------------------------------------------------
// A calculated spectrum (versions 1.7 / 1.5).  Abstract: TCISCalculatedSpectr or
// TEOMCalculatedSpectr.
class TCalculatedSpectr : public TCustomSpectr {
 public:
  ~TCalculatedSpectr() override;

  double RefEnergy = 0;                // total energy of the reference state, eV
  TWorkExS* ParentWorkExS = nullptr;   // set when the spectrum joins a container
  int32_t SpectrType = 0;              // stored tag
  double WaveLengthScaleFactor = 1.0;  // stored factor
  std::unique_ptr<TSpectrShape> SpectrShape;
  std::unique_ptr<TLineTyp> SpectrBandsLineType;  // the line of the vertical bands
  std::unique_ptr<TSpectrBands> SpectrBands;      // one band per state; rebuilt, never stored
  // The sum of squared amplitudes that the writing program prints for one normalised state:
  // 1/2 for Gaussian's restricted amplitudes, 1 for the other programs.  Set by each reader.
  double AmplitudeNorm = 1.0;

  TExcitedStates* ExcitedStates() const { return FExcitedStates.get(); }
  int CountPeaks() const { return FExcitedStates->Count(); }

  // The picked state: the stored one, else the first state (then stored); nullptr without states.
  TExcitedState* ActiveExcitedState();
  void SetActiveExcitedState(TExcitedState* state) { FActiveExcitedState = state; }
  // Position of ActiveExcitedState in the list, -1 when not found; writing an index outside the
  // list is ignored.
  int ActiveExcitedStateIndex();
  void SetActiveExcitedStateIndex(int index);

  // The state nearest to the shifted energy waveLen (eV); the first of equally near states wins.
  TExcitedState* GetNearestExcitedState(double waveLen) const;
  // The state after / before the given one, cycling; the first / last for a state not in the
  // list; nullptr without states.
  TExcitedState* GetNextExcitedState(const TExcitedState* state) const;
  TExcitedState* GetPrevExcitedState(const TExcitedState* state) const;
  void SortAmplitudes();
  // Frees the band list and makes a new one with one band per state, in state order.
  void BuildSpectrBands(IChartAxes* spectrChart);

  double GetMinWaveLength() const override;
  double GetMaxWaveLength() const override;
  double GetMinOscillForce() const override;
  double GetMaxOscillForce() const override;

  // The broadened curve at energy e (eV, shifted axis), times CurveScale; 0 without an envelope.
  double CurveValue(double e) const;
  // The curve on 800 points evenly spaced in the display unit `unit` from lo (inclusive) to hi
  // (exclusive, one step short): X in the display unit, Y the curve's value.  Empty without an
  // envelope.
  std::vector<TGraphMoCompPoint> BuildCurve(double lo, double hi, int unit) const;

  // Documents written before the spectrum stored its amplitude norm: Gaussian's restricted
  // amplitudes had the norm 1/2, every other program's 1.  The record reader calls this with the
  // calculation's program name and kind after reading; it changes nothing when the stored blob
  // carried the norm.
  void ApplyLegacyAmplitudeNorm(const std::string& programName, bool isRestricted);
  // Whether the last read found the norm in the blob (false for a spectrum never read).
  bool AmplitudeNormWasStored() const { return FAmplitudeNormRead; }

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

  static constexpr int kCurvePoints = 800;

 protected:
  explicit TCalculatedSpectr(std::unique_ptr<TExcitedStates> states);
  std::unique_ptr<TExcitedStates> FExcitedStates;
  TExcitedState* FActiveExcitedState = nullptr;
  bool FAmplitudeNormRead = false;
  bool FAmplitudeNormPending = false;  // read from a blob older than the norm
};

class TCISCalculatedSpectr : public TCalculatedSpectr {
 public:
  ZT_SAVING_CLASS(TCISCalculatedSpectr)
  TCISCalculatedSpectr();
  std::string GetSavingClassName() const override { return "TCISCalculatedSpectr"; }
};

class TEOMCalculatedSpectr : public TCalculatedSpectr {
 public:
  ZT_SAVING_CLASS(TEOMCalculatedSpectr)
  TEOMCalculatedSpectr();
  std::string GetSavingClassName() const override { return "TEOMCalculatedSpectr"; }
  int EOMtype = 0;  // 1 for an electron-attachment spectrum; not stored
};

// Owning collection of calculated spectra (versions 1.5 / 1.5).
class TCalculatedSpectrs : public TSavingCollection {
 public:
  ZT_SAVING_CLASS(TCalculatedSpectrs)
  explicit TCalculatedSpectrs(TWorkExS* parentWorkExS = nullptr);

  TWorkExS* ParentWorkExS = nullptr;

  // Sets the spectrum's ParentWorkExS and appends it (items must be calculated spectra).
  int Add(TSavingObj* item) override;
  using TSavingCollection::Add;
  TCalculatedSpectr* Get(int i) const { return static_cast<TCalculatedSpectr*>(TSavingCollection::Get(i)); }
  std::unique_ptr<TSavingCollectionItem> CreateChildByClassName(const std::string& name) const override;
};

// ---------------------------------------------------------------------------------------------
// A point of an experimental spectrum (versions 1.4 / 1.4).
class TExperimentalPoint : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TExperimentalPoint)
  TExperimentalPoint();
  TExperimentalPoint(double absobtionWave, double oscillForce) : TExperimentalPoint() {
    FAbsobtionWave = absobtionWave;
    OscillForce = oscillForce;
  }

  double AbsobtionWave() const { return FAbsobtionWave; }  // eV
  void SetAbsobtionWave(double value) { FAbsobtionWave = value; }
  double OscillForce = 0;  // intensity
  std::string Symm;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  double FAbsobtionWave = 0;
};

// Owning list of points (versions 1.4 / 1.4).
class TExperimentalPoints : public TTypedSavingList<TExperimentalPoint> {
 public:
  ZT_SAVING_CLASS(TExperimentalPoints)
  TExperimentalPoints();
  std::unique_ptr<TSavingObj> CreateChild() const override { return NewObj<TExperimentalPoint>(); }
  // By ascending AbsobtionWave; equal positions keep their order.
  void SortPoints();
};

// An experimental spectrum (versions 1.6 / 1.4).
class TExperimentalSpectr : public TCustomSpectr {
 public:
  ZT_SAVING_CLASS(TExperimentalSpectr)
  TExperimentalSpectr();
  ~TExperimentalSpectr() override;
  std::string GetSavingClassName() const override { return "TExperimentalSpectr"; }

  std::unique_ptr<TExperimentalPoints> ExperimentalPoints;  // kept sorted by its creator
  std::unique_ptr<TLineTyp> LineTyp;
  bool IsSmooth = false;
  bool AutoScale = true;
  double ScaleFactor = 1.0;

  // First and last point plus the shift; the shift alone without points.
  double GetMinWaveLength() const override;
  double GetMaxWaveLength() const override;
  // Largest intensity, never below 0.
  double GetMaxOscillForce() const override;
  double GetMinOscillForce() const override { return 0; }
  // At least one point, and the points do not all sit at one energy: a spectrum without a span
  // has nothing to draw and nothing to scale an axis by.
  bool HasRange() const override;

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;
};

// Owning collection of experimental spectra (versions 1.4 / 1.4); reads any stored name as an
// experimental spectrum.
class TExperimentalSpectrs : public TSavingCollection {
 public:
  ZT_SAVING_CLASS(TExperimentalSpectrs)
  TExperimentalSpectrs();
  TExperimentalSpectr* Get(int i) const { return static_cast<TExperimentalSpectr*>(TSavingCollection::Get(i)); }
  std::unique_ptr<TSavingCollectionItem> CreateChildByClassName(const std::string&) const override {
    return NewObj<TExperimentalSpectr>();
  }
};

// ---------------------------------------------------------------------------------------------
// The spectra of one calculation (versions 1.5 / 1.5).  Of an alpha/beta pair only the alpha
// calculation owns one; the beta one uses the same.
class TWorkExS : public TSavingObj {
 public:
  ZT_SAVING_CLASS(TWorkExS)
  explicit TWorkExS(TDocumentOptions* parentDocOption = nullptr);
  ~TWorkExS() override;

  bool Deleted = false;                         // mirrors the calculation's deletion flag
  TDocumentOptions* ParentDocOption = nullptr;  // not owned; the bands read the energy unit here
  std::unique_ptr<TCalculatedSpectrs> CalculatedSpectrs;
  std::unique_ptr<TExperimentalSpectrs> ExperimentalSpectrs;

  // The stored active spectrum while it is visible; else the first visible calculated spectrum
  // (then stored); nullptr when none is visible.
  TCalculatedSpectr* ActiveCalculatedSpectr();
  // Ignored unless the spectrum belongs to CalculatedSpectrs.
  void SetActiveCalculatedSpectr(TCalculatedSpectr* spectr);
  TExcitedState* ActiveExcitedState();
  int ActiveExcitedStateIndex();
  // The calculated spectra, then the experimental ones, each in collection order; made on first
  // use, spectra added later come at the end.
  TCustomSpectra* AvailableSpectra();

  // Ranges over the available spectra (see each operation).
  double GetMaxOscillForce(bool withScale);
  double GetMaxOscillShift();
  double GetMaxWaveLength();
  double GetMinWaveLength();
  double GetMinOscillForce();
  double ExpMaxOscillForce();
  // The stored value of the container, written back as it was read.
  double StoredExpMaxOscillForce() const { return FExpMaxOscillForce; }

  TExcitedState* GetNearestExcitedState(double waveLen);
  TExcitedState* GetNextExcitedState(const TExcitedState* state);
  TExcitedState* GetPrevExcitedState(const TExcitedState* state);

  bool IsEmpty() const;
  bool IsHaveVisibleCalcSpectrum() const;
  bool IsHaveVisibleExpSpectrum() const;

  // Takes the spectrum out of the available list and of its collection and frees it.  A
  // spectrum that belongs to neither collection is left alone.
  void Remove(TCustomSpectr* spectr);

  // See TCalculatedSpectr::ApplyLegacyAmplitudeNorm; applied to every calculated spectrum.
  void ApplyLegacyAmplitudeNorm(const std::string& programName, bool isRestricted);

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override;
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override;

 private:
  TCalculatedSpectr* FActiveCalculatedSpectr = nullptr;
  double FExpMaxOscillForce = 0;
  std::unique_ptr<TCustomSpectra> FAvailableSpectra;
};

}  // namespace zt
