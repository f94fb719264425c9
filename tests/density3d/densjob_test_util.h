// Calculations for the density job and grid tests: a document container with a restricted water
// calculation (6-31G*, named "water") and an unrestricted pair (also "water"), orbitals with
// seeded coefficients, custom sets, and terms that raise or report their own freeing.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/shellbasis.h"
#include "chem/atoms.h"
#include "chem/shells.h"
#include "core/iostream.h"
#include "core/streams.h"
#include "density3d/densjob.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/workmo.h"

namespace zt::djtest {

// Joins the relative path onto the ZT_TEST_DATA_DIR directory with a '/'.
inline std::string DataPath(const std::string& rel) { return std::string(ZT_TEST_DATA_DIR) + "/" + rel; }

// Atoms are numbered from 1 in insertion order, since Count() is read before Add. Parents are set
// again after each add so the new atom also gets one.
inline void AddAtom(TAtoms& atoms, const char* name, int charge, double x, double y, double z) {
  auto a = std::make_unique<TAtom>(x, y, z, name);
  a->Charge = charge;
  a->Number = atoms.Count() + 1;
  atoms.Add(std::move(a));
  atoms.SetSelfAsParentToAtoms();
}

// All three atoms must be in the list before GetBasisForAtoms builds the basis from the loaded
// shells. The first basis functions are then linked back to their atoms.
inline std::unique_ptr<TBasis> WaterBasis(TAtoms& atoms) {
  AddAtom(atoms, "O", 8, 0.0, 0.0, 0.2);
  AddAtom(atoms, "H", 1, 0.0, 1.43, -0.9);
  AddAtom(atoms, "H", 1, 0.0, -1.43, -0.9);
  TShellBasis shells(&atoms);
  shells.LoadFromFile(DataPath("basis/6-31gs.gbs"));
  auto basis = shells.GetBasisForAtoms(&atoms, true, false, kOrderGaussian, true);
  basis->SetLastFirstBasisFunctionToParentAtoms();
  return basis;
}

// `n` orbitals of `size` seeded coefficients in [-0.5, 0.5].
inline std::unique_ptr<TMOs> Orbitals(int n, int size, unsigned seed) {
  auto mos = std::make_unique<TMOs>();
  unsigned x = seed;
  for (int k = 0; k < n; ++k) {
    auto mo = std::make_unique<TMO>(size);
    for (auto& c : mo->OccList) {
      // Linear congruential step: the same seed always gives the same coefficients. (x >> 8) %
      // 20001 lies in 0..20000, so 10000 maps to 0 and 20000 to 0.5.
      x = x * 1664525u + 1013904223u;
      c = static_cast<double>((x >> 8) % 20001) / 20000.0 - 0.5;
    }
    // Energies rise by 1 per orbital: -20 for the first, -16 for the fifth.
    mo->Energy = -20.0 + k;
    mos->AddOrb(std::move(mo));
  }
  return mos;
}

// There are n orbitals of n coefficients, n being the basis size, with nocc occupied of each spin
// (10 electrons by default). The orbital kind must be set before BuildAfterKindSet.
inline std::unique_ptr<TMoUnit> Restricted(const std::string& name = "water", int nocc = 5) {
  auto u = TMoUnit::CreateEmpty();
  u->SetBasis(WaterBasis(*u->LstOfAtoms()));
  const int n = u->Basis()->Size();
  u->SetName(name);
  u->SoftWareName = "Gaussian";
  u->MoList()->SetAlphaOrbitals(Orbitals(n, n, 7));
  u->MoList()->NumberOfAlphaOccOrbitals = nocc;
  u->MoList()->NumberOfBetaOccOrbitals = nocc;
  u->MoList()->TotalNumberOfElectrons = 2 * nocc;
  u->MoList()->NumberOfBasisFunctions = n;
  u->SetKindActiveOrb(0);
  u->BuildAfterKindSet();
  return u;
}

// The alpha unit of an unrestricted pair, holding its beta twin (ReleaseOwnedTwin).
inline std::unique_ptr<TMoUnit> Unrestricted(const std::string& name = "water") {
  // Seeds 11 and 13 give the two spins different coefficients, with 5 alpha plus 4 beta making 9
  // electrons. The twin is made after orbitals and counts are set and before the build.
  auto u = TMoUnit::CreateEmpty();
  u->SetBasis(WaterBasis(*u->LstOfAtoms()));
  const int n = u->Basis()->Size();
  u->SetName(name);
  u->SoftWareName = "Gaussian";
  u->IsUHF = true;
  u->MoList()->SetAlphaOrbitals(Orbitals(n, n, 11));
  u->MoList()->SetBetaOrbitals(Orbitals(n, n, 13));
  u->MoList()->NumberOfAlphaOccOrbitals = 5;
  u->MoList()->NumberOfBetaOccOrbitals = 4;
  u->MoList()->TotalNumberOfElectrons = 9;
  u->MoList()->NumberOfBasisFunctions = n;
  u->SetKindActiveOrb(1);
  u->MakeBetaTwin();
  u->BuildAfterKindSet();
  return u;
}

// A natural-orbital set over the calculation's atoms and basis with `count` orbitals.
inline TNaturalOrbitalsSet* AddNaturalSet(TMoUnit& u, const std::string& name, int count, unsigned seed) {
  // The set points at the unit's own atoms and basis. Occupations fall from 2 by 1 per orbital and
  // go negative once count exceeds 3. The returned pointer stays owned by the unit's custom set
  // list.
  auto set = std::make_unique<TNaturalOrbitalsSet>();
  set->Name = name;
  set->Atoms = u.LstOfAtoms();
  set->Basis = u.Basis();
  set->AOsOrdering = u.GetAOsOrdering();
  const int n = u.Basis()->Size();
  auto src = Orbitals(count, n, seed);
  for (int k = 0; k < count; ++k) {
    auto o = set->CreateChildOrb(n);
    o->OccList = src->Get(k)->OccList;
    o->OccupationNum = 2.0 - k;
    set->AddOrb(std::move(o), 0);
  }
  TNaturalOrbitalsSet* p = set.get();
  u.CustomOrbitalsSets()->Add(std::move(set));
  return p;
}

// Stands for a natural-transition-orbital set (not saved with the calculation).
class TFakeNTOSet : public TNaturalOrbitalsSet {
 public:
  // Only the saving class name differs from a natural-orbital set.
  std::string GetSavingClassName() const override { return "TNaturalTransitionOrbitalsSet"; }
};

// A document's calculations: [restricted "water", unrestricted alpha, its beta] by default.
struct TDoc {
  std::unique_ptr<TWorkMo> workMo = std::make_unique<TWorkMo>();
  // These point into units owned by the workMo's list.
  TMoUnit* rhf = nullptr;
  TMoUnit* alpha = nullptr;
  TMoUnit* beta = nullptr;
  TListOfMoUnit& List() const { return *workMo->ListOfMoUnit(); }

  static TDoc Standard() {
    TDoc d;
    d.rhf = d.Add(Restricted());
    d.alpha = d.Add(Unrestricted());
    // The beta unit is reached through the alpha's twin link.
    d.beta = d.alpha->OtherSpinMoUnit;
    return d;
  }
  TMoUnit* Add(std::unique_ptr<TMoUnit> u) {
    // The pointer is taken before the move, since u is empty afterwards.
    TMoUnit* p = u.get();
    List().AddWithTwin(std::move(u));
    return p;
  }
};

// Builds a term only; the caller decides where it is attached.
inline std::unique_ptr<TDensObj> Term(TWorkMo* w, int kind, TMoUnit* u, double factor = 1.0, bool square = true) {
  auto t = std::make_unique<TDensObj>(w);
  t->KindOfDens = kind;
  t->ParentMoUnit = u;
  t->Factor = factor;
  t->SquareOrbs = square;
  return t;
}

// A term whose evaluation raises at points with X > 0 (raw value 1 elsewhere), and which sets a
// flag when it is freed.
class TRaisingTerm : public TDensObj {
 public:
  // With a null flag pointer, freeing records nothing.
  explicit TRaisingTerm(TWorkMo* w = nullptr, bool* freed = nullptr) : TDensObj(w), freed_(freed) {}
  ~TRaisingTerm() override {
    if (freed_) *freed_ = true;
  }
  // The created copy does not carry the freed flag.
  std::unique_ptr<TSavingObj> CreateX() const override { return std::make_unique<TRaisingTerm>(WorkMo); }
  double RawValueAt(const TCoords& c) const override {
    if (c.X > 0) throw std::runtime_error("no value here");
    return 1.0;
  }
  class TEval : public TDensTermEvaluator {
   public:
    // Both the per-point and the batched path throw, whichever the job uses. In a batch, points
    // before the first X > 0 are already written when it throws.
    void Evaluate(const TCoords* p, size_t n, double* out) const override {
      for (size_t i = 0; i < n; ++i) {
        if (p[i].X > 0) throw std::runtime_error("no value here");
        out[i] = 1.0;
      }
    }
  };
  std::unique_ptr<TDensTermEvaluator> CreateEvaluator() const override { return std::make_unique<TEval>(); }

 private:
  bool* freed_;
};

// Each byte becomes two uppercase hex digits, high nibble first: 0x3C gives "3C".
inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}

inline std::vector<uint8_t> Bytes(const TSavingObj& obj) { return obj.GetInStream()->Bytes(); }

// A stored blob written field by field.
class TBlob {
 public:
  // Every blob begins with the two version doubles, before any field. sw_ is bound to ms_, which
  // is declared first, so ms_ is constructed before sw_ uses it.
  TBlob(double version, double minVersion) : sw_(ms_) {
    sw_.Write(version);
    sw_.Write(minVersion);
  }
  // Each writer returns *this so fields can be chained in order.
  TBlob& I32(int32_t v) {
    sw_.Write(v);
    return *this;
  }
  TBlob& Dbl(double v) {
    sw_.Write(v);
    return *this;
  }
  TBlob& Bool(bool v) {
    sw_.Write(v);
    return *this;
  }
  TBlob& Str(const std::string& v) {
    sw_.Write(v);
    return *this;
  }
  TBlob& Child(TBlob& child) {
    // The child's stream is written as it stands, so the child must be complete before it is
    // added.
    sw_.WriteMemoryStream(child.ms_);
    return *this;
  }
  TMemoryStream& Stream() { return ms_; }

 private:
  TMemoryStream ms_;
  TIOStream sw_;
};

}  // namespace zt::djtest
