// Calculations of the shapes the readers produce, for the record and container tests: a
// restricted calculation with basis, orbitals, groups, bonds, analyses, custom sets and a
// spectrum, and an unrestricted pair as an import leaves it.  Also a writer of stored records
// field by field, for hand-made older layouts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc_test_util.h"
#include "core/iostream.h"
#include "core/messages.h"
#include "core/numlists.h"
#include "core/streams.h"
#include "orbitals/atomgroups.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "orbitals/workmo.h"

namespace zt::wmtest {

// Stands for a natural-transition-orbital set: owned by its excited state, listed by the unit.
class TFakeNTOSet : public TNaturalOrbitalsSet {
 public:
  std::string GetSavingClassName() const override { return "TNaturalTransitionOrbitalsSet"; }
};

// Counts the message boxes shown while it is installed.
class TMessageCounter : public IMessageHook {
 public:
  TMessageCounter() { previous_ = SetMessageHook(this); }
  ~TMessageCounter() override { SetMessageHook(previous_); }
  void ShowMessageBox(const std::string& text, const std::string& caption, TMessageKind kind) override {
    ++count;
    last = text;
  }
  int count = 0;
  std::string last;

 private:
  IMessageHook* previous_ = nullptr;
};

inline TExcitedState* AddState(TCalculatedSpectr& s, double energy, double f, int number) {
  auto st = NewObj<TCISExcitedState>();
  st->SetEnergy(energy);
  st->OscillForce = f;
  st->Number = number;
  TExcitedState* p = st.get();
  s.ExcitedStates()->Add(st.release());
  return p;
}

// A CIS spectrum with states at the given energies (eV), oscillator strengths 0.1, 0.2, ...
inline std::unique_ptr<TCISCalculatedSpectr> Spectrum(const std::vector<double>& energies) {
  auto s = NewObj<TCISCalculatedSpectr>();
  for (size_t k = 0; k < energies.size(); ++k)
    AddState(*s, energies[k], 0.1 * static_cast<double>(k + 1), static_cast<int>(k + 1));
  return s;
}

// `n` orbitals of `size` coefficients, energies from `e0` in steps of 1.5 eV, labels a1/b2.
inline std::unique_ptr<TMOs> Orbitals(int n, int size, double e0, unsigned seed) {
  auto mos = std::make_unique<TMOs>();
  unsigned x = seed;
  for (int k = 0; k < n; ++k) {
    auto mo = std::make_unique<TMO>(size);
    for (auto& c : mo->OccList) {
      x = x * 1664525u + 1013904223u;
      c = static_cast<double>((x >> 8) % 20001) / 10000.0 - 1.0;
    }
    mo->Energy = e0 + 1.5 * k;
    mo->SetSymmetry(k % 2 ? "b2" : "a1");
    mos->AddOrb(std::move(mo));
  }
  return mos;
}

inline std::unique_ptr<TQMatrix> Matrix(int n, double scale) {
  auto m = std::make_unique<TQMatrix>(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) (*m)(i, j) = scale * (i + 1) + 0.001 * j;
  return m;
}

inline std::unique_ptr<TOneDList> Values(int n, double scale) {
  auto l = std::make_unique<TOneDList>(n);
  for (int i = 0; i < n; ++i) l->SetItem(i, scale * (i + 1));
  return l;
}

// A restricted water calculation with a 6-31G* basis and every stored part filled.  The NTO set
// it lists belongs to the caller (`nto`), as an excited state would own it.
inline std::unique_ptr<TMoUnit> RestrictedUnit(std::unique_ptr<TFakeNTOSet>* nto = nullptr) {
  auto u = TMoUnit::CreateEmpty();
  TAtoms* atoms = u->LstOfAtoms();
  calctest::AddWater(*atoms);
  u->SetBasis(calctest::LibraryBasis(*atoms, "6-31gs.gbs", false, kOrderGaussian));
  const int n = u->Basis()->Size();
  u->SetName("water.log");
  u->FileName = "/data/water.log";
  u->SoftWareName = "Gaussian";
  u->MolEnergy = -76.0107;
  u->CommentsText = "RHF/6-31G*";
  u->MoList()->SetAlphaOrbitals(Orbitals(n, n, -20.5, 7));
  u->MoList()->NumberOfAlphaOccOrbitals = 5;
  u->MoList()->NumberOfBetaOccOrbitals = 5;
  u->MoList()->NumberOfBasisFunctions = n;
  u->MoList()->TotalNumberOfElectrons = 10;
  u->SetKindActiveOrb(0);

  TIntegerList oh;
  oh.Add(0);
  oh.Add(1);
  auto group = std::make_unique<TGroupOfAtoms>(atoms, oh);
  group->Name = "OH";
  group->AtomsNumbersAsString = "1-2";
  group->Color = 0x00FF00;
  u->AtomsGroups()->Add(std::move(group));

  u->SetUniBonds(std::make_unique<TUniBonds>(atoms));
  u->UniBonds()->Add(std::make_unique<TUniBond>(std::make_unique<TGroupOfAtoms>(atoms, atoms->Get(0)),
                                                std::make_unique<TGroupOfAtoms>(atoms, atoms->Get(1))));

  u->SetOverlapMatrix(Matrix(n, 0.5));
  u->SetMayerMatrix(Matrix(n, 0.25));
  u->SetInterAtomicDSDS(Matrix(3, 0.125));
  u->SetFullValList(Values(n, 2.0));
  u->SetBondValList(Values(n, 1.5));

  auto spectr = Spectrum({3.1, 4.2, 5.3});
  spectr->AmplitudeNorm = 0.5;
  spectr->Description = u"first";
  u->WorkExS()->CalculatedSpectrs->Add(spectr.release());

  // A natural orbital set over the calculation's atoms and basis, and an NTO set.
  auto nat = std::make_unique<TNaturalOrbitalsSet>();
  nat->Name = "Natural orbitals";
  nat->Atoms = atoms;
  nat->Basis = u->Basis();
  nat->AOsOrdering = kOrderGaussian;
  for (int k = 0; k < 3; ++k) {
    auto o = nat->CreateChildOrb(n);
    o->OccupationNum = 2.0 - k;
    o->OccList[k] = 1.0;
    nat->AddOrb(std::move(o), 0);
  }
  u->CustomOrbitalsSets()->Add(std::move(nat));
  if (nto) {
    *nto = std::make_unique<TFakeNTOSet>();
    (*nto)->Name = "NTO";
    u->CustomOrbitalsSets()->Add(nto->get());
  }
  u->BuildAfterKindSet();
  return u;
}

// An unrestricted water cation as an import leaves it: the alpha unit holds its beta twin.
inline std::unique_ptr<TMoUnit> UnrestrictedAlpha() {
  auto u = TMoUnit::CreateEmpty();
  TAtoms* atoms = u->LstOfAtoms();
  calctest::AddWater(*atoms);
  u->SetBasis(calctest::LibraryBasis(*atoms, "6-31gs.gbs", false, kOrderGaussian));
  const int n = u->Basis()->Size();
  u->SetName("cation.log");
  u->FileName = "/data/cation.log";
  u->SoftWareName = "Gaussian";
  u->MolEnergy = -75.6;
  u->IsUHF = true;
  u->MoList()->SetAlphaOrbitals(Orbitals(n, n, -20.9, 11));
  u->MoList()->SetBetaOrbitals(Orbitals(n, n, -20.8, 13));
  u->MoList()->NumberOfAlphaOccOrbitals = 5;
  u->MoList()->NumberOfBetaOccOrbitals = 4;
  u->MoList()->TotalNumberOfElectrons = 9;
  u->MoList()->NumberOfBasisFunctions = n;
  u->AtomsGroups()->Add(std::make_unique<TGroupOfAtoms>(atoms, atoms->Get(2)));
  u->WorkExS()->CalculatedSpectrs->Add(Spectrum({2.0, 2.5}).release());
  u->SetKindActiveOrb(1);
  TMoUnit* beta = u->MakeBetaTwin();
  beta->AtomsGroups()->Add(std::make_unique<TGroupOfAtoms>(atoms, atoms->Get(1)));
  u->BuildAfterKindSet();
  return u;
}

inline std::vector<uint8_t> Bytes(const TSavingObj& obj) { return obj.GetInStream()->Bytes(); }

// Writes a stored record field by field.
class TRecordWriter {
 public:
  TRecordWriter(double version, double minVersion) : sw_(ms_) {
    sw_.Write(version);
    sw_.Write(minVersion);
  }
  TRecordWriter& Str(const std::string& s) {
    sw_.Write(s);
    return *this;
  }
  TRecordWriter& Dbl(double v) {
    sw_.Write(v);
    return *this;
  }
  TRecordWriter& Int(int32_t v) {
    sw_.Write(v);
    return *this;
  }
  TRecordWriter& Flag(bool v) {
    sw_.Write(v);
    return *this;
  }
  TRecordWriter& Blob(const TSavingObj& obj) {
    TSavingObj::WriteChild(sw_, obj);
    return *this;
  }
  TRecordWriter& Raw(const std::vector<uint8_t>& bytes) {
    sw_.WriteRaw(bytes.data(), static_cast<int64_t>(bytes.size()));
    return *this;
  }
  std::unique_ptr<TMemoryStream> Take() {
    auto r = std::make_unique<TMemoryStream>(ms_.Bytes());
    return r;
  }
  const std::vector<uint8_t>& Data() const { return ms_.Bytes(); }

 private:
  TMemoryStream ms_;
  TIOStream sw_;
};

}  // namespace zt::wmtest
