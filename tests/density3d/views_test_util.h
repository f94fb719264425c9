// Helpers of the view, cache and 3D-document tests: a scene that records what it is given, a
// density term over an analytic field that counts its evaluations and reports its end, grids
// over it, and water built by hand (the molecule of the GAMESS water fixture, and a calculation
// with its STO-3G orbitals).
#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "basis/basis.h"
#include "basis/shellbasis.h"
#include "chem/atoms.h"
#include "chem/molecule3d.h"
#include "chem/shells.h"
#include "density3d/cubedata.h"
#include "density3d/densjob.h"
#include "density3d/sceneviews.h"
#include "orbitals/calculation.h"
#include "orbitals/orbital.h"

namespace zt::test {

// Records every call; "drawing" reads every object, so that a freed one shows under ASan.
class TRecordingScene : public ISceneList {
 public:
  void AddSceneObject(TGLObject* object) override { Objects.push_back(object); }
  void ClearSceneObjects() override {
    Objects.clear();
    ++Clears;
  }
  void SetSceneOrigin(const TGL4DVector& origin) override {
    Origin = origin;
    ++OriginSets;
  }
  void RefreshScene() override {
    ++Refreshes;
    Paint();
  }
  // What a renderer reads of each object; the number of visible ones.
  int Paint() const {
    int visible = 0;
    for (TGLObject* o : Objects) {
      volatile float x = o->Position().X + o->GLColor()[0];
      (void)x;
      if (auto* s = dynamic_cast<TGlSurface*>(o)) (void)s->Mesh().TriangleCount();
      visible += o->Visible();
    }
    return visible;
  }
  std::vector<TGLObjectKind> Kinds() const {
    std::vector<TGLObjectKind> k;
    for (TGLObject* o : Objects) k.push_back(o->Kind());
    return k;
  }

  std::vector<TGLObject*> Objects;
  std::optional<TGL4DVector> Origin;
  int OriginSets = 0, Clears = 0, Refreshes = 0;
};

// ---- a term over an analytic field ----------------------------------------------------------

struct TTermProbe {
  std::atomic<long long> Evaluations{0};
  std::atomic<int> Destroyed{0};
  std::function<void()> OnDestroy;  // called from the term's destructor
};

// Field of a point in Angstrom.
using TField = std::function<double(double, double, double)>;

class TFieldTerm : public TDensObj {
 public:
  TFieldTerm(TField field, TTermProbe* probe, double factor = 1.0) : field_(std::move(field)), probe_(probe) {
    Factor = factor;
    KindOfDens = kTotalDensity;
  }
  ~TFieldTerm() override {
    if (probe_) {
      ++probe_->Destroyed;
      if (probe_->OnDestroy) probe_->OnDestroy();
    }
  }
  double RawValueAt(const TCoords& c) const override {
    if (probe_) ++probe_->Evaluations;
    return field_(c.X * kBohrToAngstrom, c.Y * kBohrToAngstrom, c.Z * kBohrToAngstrom);
  }
  std::unique_ptr<TDensTermEvaluator> CreateEvaluator() const override {
    struct TEval : TDensTermEvaluator {
      TField f;
      TTermProbe* probe;
      void Evaluate(const TCoords* points, size_t count, double* out) const override {
        if (probe) probe->Evaluations += static_cast<long long>(count);
        for (size_t p = 0; p < count; ++p)
          out[p] = f(points[p].X * kBohrToAngstrom, points[p].Y * kBohrToAngstrom, points[p].Z * kBohrToAngstrom);
      }
    };
    auto e = std::make_unique<TEval>();
    e->f = field_;
    e->probe = probe_;
    return e;
  }

 private:
  TField field_;
  TTermProbe* probe_;
};

inline double GaussField(double x, double y, double z) { return std::exp(-(x * x + y * y + z * z)); }
inline double LobeField(double x, double y, double z) { return x * std::exp(-(x * x + y * y + z * z)); }

inline std::unique_ptr<TDensJob> FieldJob(TTermProbe* probe, double factor = 1.0, TField field = GaussField) {
  auto job = std::make_unique<TDensJob>();
  job->AddTerm(std::make_unique<TFieldTerm>(std::move(field), probe, factor));
  return job;
}

// A complete grid of the field over the cube [lo, hi]^3 (one thread: reproducible).
inline std::unique_ptr<TCubeData> FieldGrid(TTermProbe* probe, double lo, double hi, int ppa, double factor = 1.0,
                                            TField field = GaussField) {
  TGridSampling s;
  s.Threads = 1;
  s.Progress = [](double) { return true; };
  return std::make_unique<TCubeData>(FieldJob(probe, factor, std::move(field)), lo, lo, lo, hi, hi, hi, ppa, false, s);
}

inline std::unique_ptr<TCubeData> BoxGrid(TTermProbe* probe, double x0, double y0, double z0, double x1, double y1,
                                          double z1, int ppa) {
  TGridSampling s;
  s.Threads = 1;
  s.Progress = [](double) { return true; };
  return std::make_unique<TCubeData>(FieldJob(probe), x0, y0, z0, x1, y1, z1, ppa, false, s);
}

// A density view over the grid (taken).
inline std::unique_ptr<TDensityView> ViewOf(std::unique_ptr<TCubeData> grid, double isovalue = 0.1) {
  return TDensityView::Create(grid, isovalue);
}

// ---- water ----------------------------------------------------------------------------------

// The water of the GAMESS fixture (water_mp2.out), bohr.
inline void AddFixtureWater(TAtoms& atoms) {
  auto add = [&](const char* name, int charge, double x, double y, double z) {
    auto a = std::make_unique<TAtom>(x, y, z, name);
    a->Charge = charge;
    a->Number = atoms.Count() + 1;
    atoms.Add(std::move(a));
  };
  add("O", 8, 0.0, 0.0, 0.0);
  add("H", 1, 1.8708287278, 0.0, 0.0);
  add("H", 1, -0.5156703173, 1.7983558465, 0.0);
  atoms.SetSelfAsParentToAtoms();
}

inline std::unique_ptr<TMolecule3D> WaterMolecule() {
  TAtoms atoms;
  AddFixtureWater(atoms);
  return BuildMolecule3D(atoms);
}

// The fixture's RHF/STO-3G orbitals (columns of its EIGENVECTORS; functions O 1s, O 2s, O 2px,
// O 2py, O 2pz, H2 1s, H3 1s).
inline const std::vector<std::vector<double>>& WaterSto3gOrbitals() {
  static const std::vector<std::vector<double>> c = {
      {0.994203, 0.025916, 0.002403, 0.003189, 0.000000, -0.005627, -0.005627},
      {-0.234218, 0.845882, 0.070441, 0.093479, -0.000000, 0.156449, 0.156449},
      {-0.000000, 0.000000, 0.481821, -0.363078, 0.000000, 0.446377, -0.446377},
      {0.100458, -0.521395, 0.465965, 0.618357, 0.000000, 0.289064, 0.289064},
      {-0.000000, -0.000000, -0.000000, -0.000000, 1.000000, -0.000000, -0.000000},
      {-0.128351, 0.832526, 0.440906, 0.585101, -0.000000, -0.775801, -0.775801},
      {0.000000, -0.000000, 0.779855, -0.587663, 0.000000, -0.808915, 0.808916}};
  return c;
}

// A restricted water calculation with the fixture's basis and orbitals, 5 occupied.
inline std::unique_ptr<TMoUnit> WaterSto3gUnit() {
  auto u = TMoUnit::CreateEmpty();
  TAtoms& atoms = *u->LstOfAtoms();
  AddFixtureWater(atoms);
  TShellBasis shells(&atoms);
  const std::vector<std::array<double, 2>> o1s = {
      {130.7093214, 0.154328967295}, {23.8088661, 0.535328142282}, {6.4436083, 0.444634542185}};
  const std::vector<std::array<double, 2>> o2s = {
      {5.0331513, -0.099967229187}, {1.1695961, 0.399512826089}, {0.3803890, 0.700115468880}};
  const std::vector<std::array<double, 2>> o2p = {
      {5.0331513, 0.155916274999}, {1.1695961, 0.607683718598}, {0.3803890, 0.391957393099}};
  const std::vector<std::array<double, 2>> h1s = {
      {3.4252509, 0.154328967295}, {0.6239137, 0.535328142282}, {0.1688554, 0.444634542185}};
  shells.Add(0, o1s, atoms.Get(0), false);
  shells.Add(0, o2s, atoms.Get(0), false);
  shells.Add(1, o2p, atoms.Get(0), false);
  shells.Add(0, h1s, atoms.Get(1), false);
  auto basis = shells.GetBasisForAtoms(&atoms, true, false, kOrderGamess, true);
  basis->SetLastFirstBasisFunctionToParentAtoms();
  u->SetBasis(std::move(basis));
  u->SetName("water");
  u->SoftWareName = "GAMESS";
  const int n = u->Basis()->Size();
  auto mos = std::make_unique<TMOs>();
  const auto& c = WaterSto3gOrbitals();
  for (size_t k = 0; k < c.size(); ++k) {
    auto mo = std::make_unique<TMO>();
    mo->OccList = TRealArray(c[k].begin(), c[k].end());
    mo->Energy = -1.0 + 0.1 * static_cast<double>(k);
    mo->OccupationNum = k < 5 ? 2.0 : 0.0;
    mos->AddOrb(std::move(mo));
  }
  u->MoList()->SetAlphaOrbitals(std::move(mos));
  u->MoList()->NumberOfBasisFunctions = n;
  u->MoList()->NumberOfAlphaOccOrbitals = 5;
  u->MoList()->NumberOfBetaOccOrbitals = 5;
  u->MoList()->TotalNumberOfElectrons = 10;
  u->SetKindActiveOrb(0);
  u->BuildAfterKindSet();
  return u;
}

}  // namespace zt::test
