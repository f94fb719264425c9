// Transition analysis of excited states (see orbitals/transitions.h for the conventions).
#include "orbitals/transitions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "basis/dipole.h"
#include "core/energy.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/textutil.h"
#include "numerics/lapack.h"
#include "numerics/matrixfiles.h"
#include "numerics/numerrors.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/calculation.h"
#include "orbitals/completeness.h"
#include "orbitals/densitymatrix.h"
#include "orbitals/ntos.h"
#include "orbitals/orbitalsets.h"
#include "orbitals/spectra.h"

namespace zt {

namespace {

constexpr double kSingularThreshold = 1e-12;
constexpr double kOtherBasisThreshold = 0.05;

// The first references of an amplitude: orbital left (i) and entered (a), with spins.
bool FirstRefs(const TExAmplitude& amp, int& i, int& a, int* si = nullptr, int* sa = nullptr) {
  if (amp.FromOrbs->Count() < 1 || amp.ToOrbs->Count() < 1) return false;
  const TOrbRec* f = amp.FromOrbs->Get(0);
  const TOrbRec* t = amp.ToOrbs->Get(0);
  i = f->MoNum;
  a = t->MoNum;
  if (si) *si = f->Spin;
  if (sa) *sa = t->Spin;
  return true;
}

// One amplitude, normalised, as (orbital left, orbital entered, coefficient); numbers 1-based.
struct TAmp {
  int i, a;
  double c;
};

// The part of a state that moves electrons of one spin within one orbital list.
struct TPart {
  int spin = kSpinAlpha;  // the list the NTOs go to: 1 alpha (also closed shell), 2 beta
  const TCustomOrbitals* orbs = nullptr;
  int nOcc = 0;
  double dipoleFactor = 1;  // sqrt(2) for a closed-shell part, 0 for a restricted triplet
  std::vector<TAmp> amps;   // in the order of the vector
};

bool UsableVector(const TExAmplitudesVector* v) { return v && v->CommonExLevel == 1; }

void AppendScaled(const TExAmplitudesVector& v, double scale, std::vector<TAmp>& out) {
  for (int k = 0; k < v.Count(); ++k) {
    int i, a;
    if (FirstRefs(*v.Get(k), i, a)) out.push_back({i, a, v.Get(k)->Coef * scale});
  }
}

// The parts of a state over a set, with the amplitudes normalised by the spectrum's norm A.
std::vector<TPart> MakePartsByNumber(const TCorrelatedWaveFunction& wf, const TMOsSet& set, double amplitudeNorm) {
  std::vector<TPart> parts;
  const double a = amplitudeNorm > 0 ? amplitudeNorm : 1.0;
  const double scale = 1.0 / std::sqrt(a);
  const TExAmplitudesVector* aa = wf.ExAmplitudesVectors->GetAlphaAlpha();
  const TExAmplitudesVector* bb = wf.ExAmplitudesVectors->GetBetaBeta();
  if (!UsableVector(aa)) aa = nullptr;
  if (!UsableVector(bb)) bb = nullptr;
  const int nAlpha = set.GetNumberOfAlphaElectrons();
  const int nBeta = set.GetNumberOfBetaElectrons();

  if (set.IsUHF || set.IsROHF()) {
    // Each spin over its own orbitals (a restricted open shell: both over the one list).
    const TCustomOrbitals* betaOrbs = set.IsUHF ? set.FBetaOrbitals : set.FAlphaOrbitals;
    if (aa) {
      TPart p{kSpinAlpha, set.FAlphaOrbitals, nAlpha, 1.0, {}};
      AppendScaled(*aa, scale, p.amps);
      parts.push_back(std::move(p));
    }
    if (bb && betaOrbs) {
      TPart p{kSpinBeta, betaOrbs, nBeta, 1.0, {}};
      AppendScaled(*bb, scale, p.amps);
      parts.push_back(std::move(p));
    }
    return parts;
  }

  // Closed shell: one spatial transition.
  const double factor = IsTripletLabel(wf.SpinSymm()) ? 0.0 : std::sqrt(2.0);
  TPart p{kSpinAlpha, set.FAlphaOrbitals, nAlpha, factor, {}};
  if (aa && bb && aa != bb) {
    // Alpha and beta parts of one closed-shell transition: they add as amplitudes, and
    // c^ = (c_AA + c_BB) / sqrt(2A) is normalised.
    std::map<std::pair<int, int>, size_t> at;
    const double s2 = scale / std::sqrt(2.0);
    for (const TExAmplitudesVector* v : {aa, bb})
      for (int k = 0; k < v->Count(); ++k) {
        int i, ao;
        if (!FirstRefs(*v->Get(k), i, ao)) continue;
        const auto key = std::make_pair(i, ao);
        const auto it = at.find(key);
        if (it == at.end()) {
          at.emplace(key, p.amps.size());
          p.amps.push_back({i, ao, v->Get(k)->Coef * s2});
        } else {
          p.amps[it->second].c += v->Get(k)->Coef * s2;
        }
      }
  } else if (const TExAmplitudesVector* v = aa ? aa : bb) {
    AppendScaled(*v, scale, p.amps);
  }
  if (!p.amps.empty()) parts.push_back(std::move(p));
  return parts;
}

// The parts with the orbitals named by their positions in the lists (1-based).  Amplitudes name
// orbitals by the file's numbers; a list that is a window of the orbitals (its numbers do not
// count from 1) is searched by number, and an orbital it does not hold gets position 0, which no
// analysis takes.
std::vector<TPart> MakeParts(const TCorrelatedWaveFunction& wf, const TMOsSet& set, double amplitudeNorm) {
  std::vector<TPart> parts = MakePartsByNumber(wf, set, amplitudeNorm);
  for (TPart& part : parts) {
    if (!HasMissingOrbitals(part.orbs)) continue;
    std::map<int, int> position;
    for (int k = 0; k < part.orbs->Count(); ++k) position.emplace(part.orbs->Get(k)->OrbitalID, k + 1);
    const auto at = [&](int number) {
      const auto it = position.find(number);
      return it == position.end() ? 0 : it->second;
    };
    for (TAmp& amp : part.amps) {
      amp.i = at(amp.i);
      amp.a = at(amp.a);
    }
  }
  return parts;
}

const TRealArray* Coefs(const TCustomOrbitals* orbs, int number) {
  if (!orbs || number < 1 || number > orbs->Count()) return nullptr;
  return &orbs->Get(number - 1)->OccList;
}

// A thin singular value decomposition of the row-major m x n matrix `a`: a = U diag(s) V^T with
// U m x k and V n x k row-major, k = min(m, n), s descending.
void ThinSVD(int m, int n, const std::vector<double>& a, std::vector<double>& u, std::vector<double>& s,
             std::vector<double>& v) {
  const int k = std::min(m, n);
  u.assign(static_cast<size_t>(m) * k, 0.0);
  v.assign(static_cast<size_t>(n) * k, 0.0);
  s.assign(static_cast<size_t>(k), 0.0);
  if (k == 0) return;
  if (const TDgesddFn gesdd = LapackEntries().dgesdd) {
    // The row-major m x n block is the column-major n x m matrix A^T = U' S V'^T, so
    // A = V' S U'^T: U = V' (the rows of VT'), V = U'.
    std::vector<double> at = a;
    std::vector<double> uu(static_cast<size_t>(n) * k), vt(static_cast<size_t>(k) * m);
    const char jobz = 'S';
    int info = 0, lwork = -1;
    double query = 0;
    std::vector<int> iwork(static_cast<size_t>(8) * k);
    gesdd(&jobz, &n, &m, at.data(), &n, s.data(), uu.data(), &n, vt.data(), &k, &query, &lwork, iwork.data(), &info,
          1);
    if (info == 0) {
      lwork = std::max(1, static_cast<int>(query));
      std::vector<double> work(static_cast<size_t>(lwork));
      gesdd(&jobz, &n, &m, at.data(), &n, s.data(), uu.data(), &n, vt.data(), &k, work.data(), &lwork, iwork.data(),
            &info, 1);
    }
    if (info == 0) {
      for (int i = 0; i < m; ++i)
        for (int r = 0; r < k; ++r) u[static_cast<size_t>(i) * k + r] = vt[r + static_cast<size_t>(i) * k];
      for (int j = 0; j < n; ++j)
        for (int r = 0; r < k; ++r) v[static_cast<size_t>(j) * k + r] = uu[j + static_cast<size_t>(r) * n];
      return;
    }
    // A failed LAPACK call falls back to the square decomposition below.
  }
  const int size = std::max(m, n);
  TQMatrix t(size);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) t(i, j) = a[static_cast<size_t>(i) * n + j];
  std::unique_ptr<TQMatrix> mu, mv;
  std::unique_ptr<TOneDList> w;
  if (!SVD(t, mu, mv, w) || !mu || !mv || !w) throw EMatrixError("The singular value decomposition failed");
  for (int r = 0; r < k; ++r) s[static_cast<size_t>(r)] = (*w)[r];
  for (int i = 0; i < m; ++i)
    for (int r = 0; r < k; ++r) u[static_cast<size_t>(i) * k + r] = mu->GetItem(i, r);
  for (int j = 0; j < n; ++j)
    for (int r = 0; r < k; ++r) v[static_cast<size_t>(j) * k + r] = mv->GetItem(j, r);
}

// Rows first .. first+count-1 of the list (1-based first+1 ...) as a row-major count x nb block.
std::vector<double> CoefBlock(const TCustomOrbitals& orbs, int first, int count, int nb) {
  std::vector<double> c(static_cast<size_t>(count) * nb, 0.0);
  for (int r = 0; r < count; ++r) {
    const TRealArray& o = orbs.Get(first + r)->OccList;
    const int len = std::min(nb, static_cast<int>(o.size()));
    std::copy(o.begin(), o.begin() + len, c.begin() + static_cast<ptrdiff_t>(r) * nb);
  }
  return c;
}

}  // namespace

// ---- helpers ------------------------------------------------------------------------------------

bool IsTripletLabel(const std::string& spinSymm) { return ContainsText(spinSymm, "triplet"); }

double OscillatorStrength(double excitationEnergyEV, const std::array<double, 3>& mu) {
  const double de = excitationEnergyEV / kEVPerHartree;
  return 2.0 / 3.0 * de * (mu[0] * mu[0] + mu[1] * mu[1] + mu[2] * mu[2]);
}

std::string DebugDumpFolder() {
  const char* on = std::getenv("ZT_DEBUG_MATRIX_DUMPS");
  if (!on || !*on || std::string(on) == "0") return {};
  std::filesystem::path dir;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    dir = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    dir = std::filesystem::path(home) / ".cache";
  else
    return {};
  dir /= "zentoralis";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) return {};
  return dir.string();
}

bool StateTransitionDipole(TMoUnit& unit, const TCalculatedSpectr& spectrum, const TExcitedState& state,
                           std::array<double, 3>& mu) {
  TMOsSet* set = unit.MOsSet();
  if (!set || !unit.CalcDipole()) return false;
  mu = state.WaveFunction->CalcTransDipole(*unit.DipoleInts(), *set, spectrum.AmplitudeNorm);
  return true;
}

std::array<double, 3> NTOTransitionDipole(const TNTOs& ntos, const TDipoleInts& d, bool closedShell, bool triplet) {
  std::array<double, 3> mu{0, 0, 0};
  const double factor = closedShell ? (triplet ? 0.0 : std::sqrt(2.0)) : 1.0;
  for (int k = 0; k < ntos.NTOPairs->Count(); ++k) {
    const TNTOPair* p = ntos.NTOPairs->Get(k);
    if (!p->FromOrb || !p->ToOrb) continue;
    const double sigma = std::sqrt(std::max(0.0, p->Amplitude)) * factor;
    const TRealArray& h = p->FromOrb->OccList;
    const TRealArray& q = p->ToOrb->OccList;
    mu[0] += sigma * d.X->CalculateMOInt(h, q);
    mu[1] += sigma * d.Y->CalculateMOInt(h, q);
    mu[2] += sigma * d.Z->CalculateMOInt(h, q);
  }
  return mu;
}

// ---- transition matrices ------------------------------------------------------------------------

std::unique_ptr<TQMatrix> TExAmplitudesVector::BuildTransitionMatrix(int occSize, int virtSize) const {
  if (CommonExLevel != 1) return nullptr;
  const int size = std::max(std::max(occSize, virtSize), 0);
  auto t = std::make_unique<TQMatrix>(size);
  for (int k = 0; k < Count(); ++k) {
    int i, a;
    if (!FirstRefs(*Get(k), i, a)) continue;
    if (i < 1 || i > occSize || a <= occSize) continue;
    const int col = a - occSize - 1;
    if (i - 1 >= size || col >= size) continue;
    t->SetItem(i - 1, col, Get(k)->Coef);
  }
  return t;
}

std::unique_ptr<TQMatrix> TExAmplitudesVector::BuildTransitionMatrix2(int occSize, int virtSize) const {
  if (CommonExLevel != 1) return nullptr;
  const int size = std::max(std::max(occSize, virtSize), 0);
  auto t = std::make_unique<TQMatrix>(size);
  for (int k = 0; k < Count(); ++k) {
    int i, a;
    if (!FirstRefs(*Get(k), i, a)) continue;
    if (i < 1 || i > occSize || a <= occSize) continue;
    // a virtual orbital numbered beyond the matrix has no place in it
    if (i - 1 >= size || a - 1 >= size) continue;
    t->SetItem(i - 1, a - 1, Get(k)->Coef);
  }
  return t;
}

std::unique_ptr<TQMatrix> TCISExAmplitudesVector::BuildTransitionMatrixAbsNum(int aSize) const {
  auto t = std::make_unique<TQMatrix>(std::max(aSize, 0));
  for (int k = 0; k < Count(); ++k) {
    int i, a;
    if (!FirstRefs(*Get(k), i, a)) continue;
    if (i < 1 || a < 1 || i > aSize || a > aSize) continue;
    t->SetItem(i - 1, a - 1, Get(k)->Coef);
  }
  return t;
}

std::unique_ptr<TExAmplitudesVector> TExAmplitudesVector::GetInOtherBasis(const TQMatrix* matrixAlpha,
                                                                          const TQMatrix* matrixBeta) const {
  if (CommonExLevel != 1 || !matrixAlpha || !matrixBeta) return nullptr;
  const int m = matrixAlpha->Size();
  const int s = matrixAlpha != matrixBeta ? 1 : 0;
  auto result = NewObj<TExAmplitudesVector>(1);
  struct TBlock {
    int fromSpin, toSpin;
    const TQMatrix* mi;
    const TQMatrix* ma;
  };
  std::vector<TBlock> blocks{{s, s, matrixAlpha, matrixAlpha}};
  if (s == 1) {
    blocks.push_back({2, 2, matrixBeta, matrixBeta});
    blocks.push_back({1, 2, matrixAlpha, matrixBeta});
    blocks.push_back({2, 1, matrixBeta, matrixAlpha});
  }
  std::vector<double> acc;
  for (const TBlock& b : blocks) {
    bool any = false;
    for (int k = 0; k < Count(); ++k) {
      int i, a, si, sa;
      if (!FirstRefs(*Get(k), i, a, &si, &sa) || si != b.fromSpin || sa != b.toSpin) continue;
      if (!any) acc.assign(static_cast<size_t>(m) * m, 0.0);
      any = true;
      // rows of the matrices beyond their size (or beyond m) have no weights
      if (i < 1 || a < 1 || i > m || a > m || i > b.mi->Size() || a > b.ma->Size()) continue;
      const double c = Get(k)->Coef;
      const double* ri = b.mi->RowData(i - 1);
      const double* ra = b.ma->RowData(a - 1);
      const int qa = std::min(m, b.ma->Size());
      for (int p = 0; p < std::min(m, b.mi->Size()); ++p) {
        const double cp = c * ri[p];
        if (cp == 0) continue;
        double* row = acc.data() + static_cast<size_t>(p) * m;
        for (int q = 0; q < qa; ++q) row[q] += cp * ra[q];
      }
    }
    if (!any) continue;
    for (int p = 0; p < m; ++p)
      for (int q = 0; q < m; ++q) {
        const double v = acc[static_cast<size_t>(p) * m + q];
        if (std::fabs(v) >= kOtherBasisThreshold) result->Add({p + 1}, {q + 1}, {b.fromSpin}, {b.toSpin}, v);
      }
  }
  result->SortFHTL();
  return result;
}

// ---- the wave function --------------------------------------------------------------------------

std::array<double, 3> TCorrelatedWaveFunction::CalcTransDipole(const TDipoleInts& d, const TMOsSet& set,
                                                               double amplitudeNorm, bool withDeexcitations) const {
  std::array<double, 3> mu{0, 0, 0};
  if (!d.X || !d.Y || !d.Z) return mu;
  for (const TPart& part : MakeParts(*this, set, amplitudeNorm)) {
    if (part.dipoleFactor == 0 || !part.orbs) continue;
    // v_i = sum_a c_ia phi_a for every occupied orbital i: then mu = sum_i <phi_i|r|v_i>.  A
    // de-excitation a -> i adds to the same sum, <phi_a|r|phi_i> being <phi_i|r|phi_a>.
    std::map<int, TRealArray> partner;
    for (const TAmp& amp : part.amps) {
      int occ, virt;
      if (amp.i <= part.nOcc && amp.a > part.nOcc) {
        occ = amp.i, virt = amp.a;
      } else if (withDeexcitations && amp.a <= part.nOcc && amp.i > part.nOcc) {
        occ = amp.a, virt = amp.i;
      } else {
        continue;
      }
      const TRealArray* co = Coefs(part.orbs, occ);
      const TRealArray* cv = Coefs(part.orbs, virt);
      if (!co || !cv) continue;
      TRealArray& v = partner[occ];
      if (v.size() < cv->size()) v.resize(cv->size(), 0.0);
      for (size_t p = 0; p < cv->size(); ++p) v[p] += amp.c * (*cv)[p];
    }
    for (const auto& [occ, v] : partner) {
      const TRealArray& co = *Coefs(part.orbs, occ);
      mu[0] += part.dipoleFactor * d.X->CalculateMOInt(co, v);
      mu[1] += part.dipoleFactor * d.Y->CalculateMOInt(co, v);
      mu[2] += part.dipoleFactor * d.Z->CalculateMOInt(co, v);
    }
  }
  return mu;
}

double TCorrelatedWaveFunction::CalcTransDipoleSqr(const TDipoleInts& d, const TMOsSet& set,
                                                   double amplitudeNorm) const {
  const std::array<double, 3> mu = CalcTransDipole(d, set, amplitudeNorm);
  return mu[0] * mu[0] + mu[1] * mu[1] + mu[2] * mu[2];
}

double TCorrelatedWaveFunction::GetMaxDeexcitationAmplitude(const TMOsSet& set) const {
  double result = 0;
  const auto scan = [&](const TExAmplitudesVector* v, int n) {
    if (!v) return;
    for (int k = 0; k < v->Count(); ++k) {
      int i, a;
      if (!FirstRefs(*v->Get(k), i, a)) continue;
      const bool excitation = i <= n && a > n;
      if (!excitation && std::fabs(v->Get(k)->Coef) > std::fabs(result)) result = v->Get(k)->Coef;
    }
  };
  scan(ExAmplitudesVectors->GetAlphaAlpha(), set.GetNumberOfAlphaElectrons());
  scan(ExAmplitudesVectors->GetBetaBeta(), set.GetNumberOfBetaElectrons());
  return result;
}

TNTOs* TCorrelatedWaveFunction::CalcNTOs(const TMOsSet& set, double amplitudeNorm) {
  if (FNTOs || TriedToCalcNTOs) return FNTOs.get();
  TriedToCalcNTOs = true;
  FNTOs = std::make_unique<TNTOs>(BuildNTOsSet(set, amplitudeNorm));
  return FNTOs.get();
}

std::unique_ptr<TNaturalTransitionOrbitalsSet> TCorrelatedWaveFunction::BuildNTOsSet(const TMOsSet& set,
                                                                                     double amplitudeNorm) const {
  auto ntoSet = NewObj<TNaturalTransitionOrbitalsSet>();
  ntoSet->Atoms = set.Atoms;
  ntoSet->OwnAtoms = false;
  ntoSet->Basis = set.Basis;
  ntoSet->OwnBasis = false;
  ntoSet->AOsOrdering = set.AOsOrdering;
  const std::vector<TPart> parts = MakeParts(*this, set, amplitudeNorm);
  const bool twoSpins = set.IsUHF || set.IsROHF();
  ntoSet->IsUHF = twoSpins;
  ntoSet->Name = "Natural transition orbitals";
  ntoSet->SetLists(ntoSet->CreateChildOrbs(), twoSpins ? ntoSet->CreateChildOrbs() : nullptr);

  for (const TPart& part : parts) {
    if (!part.orbs) continue;
    const int n = std::min(part.nOcc, part.orbs->Count());
    const int nv = part.orbs->Count() - n;
    if (n <= 0 || nv <= 0) continue;
    std::vector<double> t(static_cast<size_t>(n) * nv, 0.0);
    bool any = false;
    for (const TAmp& amp : part.amps) {
      if (amp.i < 1 || amp.i > n || amp.a <= n || amp.a > n + nv) continue;
      t[static_cast<size_t>(amp.i - 1) * nv + (amp.a - n - 1)] = amp.c;
      any = true;
    }
    if (!any) continue;
    std::vector<double> u, s, v;
    ThinSVD(n, nv, t, u, s, v);
    const int k = static_cast<int>(s.size());
    int kept = 0;
    while (kept < k && std::fabs(s[static_cast<size_t>(kept)]) >= kSingularThreshold) ++kept;
    if (kept == 0) continue;

    // hole r = sum_i U[i, r] phi_i, particle r = sum_j V[j, r] phi_(n+j), over nb coefficients
    int nb = 0;
    for (int q = 0; q < part.orbs->Count(); ++q) nb = std::max(nb, part.orbs->Get(q)->Size());
    std::vector<double> ut(static_cast<size_t>(kept) * n), vt(static_cast<size_t>(kept) * nv);
    for (int r = 0; r < kept; ++r) {
      for (int i = 0; i < n; ++i) ut[static_cast<size_t>(r) * n + i] = u[static_cast<size_t>(i) * k + r];
      for (int j = 0; j < nv; ++j) vt[static_cast<size_t>(r) * nv + j] = v[static_cast<size_t>(j) * k + r];
    }
    std::vector<double> holes(static_cast<size_t>(kept) * nb), particles(static_cast<size_t>(kept) * nb);
    if (nb > 0) {
      const std::vector<double> cOcc = CoefBlock(*part.orbs, 0, n, nb);
      DenseGemm(false, false, kept, nb, n, ut.data(), cOcc.data(), holes.data());
      const std::vector<double> cVirt = CoefBlock(*part.orbs, n, nv, nb);
      DenseGemm(false, false, kept, nb, nv, vt.data(), cVirt.data(), particles.data());
    }
    for (int r = 0; r < kept; ++r) {
      const double sigma = s[static_cast<size_t>(r)];
      const double weight = sigma * sigma;
      const std::string w = Trim(FloatToStrFixed(weight, 1));
      for (int hole = 1; hole >= 0; --hole) {
        auto orb = std::make_unique<TNaturalTransitionOrbital>(nb);
        orb->IsHole = hole == 1;
        orb->OccupationNum = weight;
        const double* src = (hole ? holes.data() : particles.data()) + static_cast<size_t>(r) * nb;
        std::copy(src, src + nb, orb->OccList.begin());
        orb->SetText((hole ? "hole(" : "part(") + IntToStr(r + 1) + ", " + w + ")");
        ntoSet->AddOrb(std::move(orb), part.spin);
      }
    }
  }
  return ntoSet;
}

// ---- unrelaxed density of an excited state -------------------------------------------------------

namespace {

// dD of one part over its own orbital list (nOrb x nOrb, row-major), added to `d` with `weight`.
void AddDifferenceDensity(const TPart& part, int nOrb, double weight, std::vector<double>& d) {
  const int n = std::min(part.nOcc, nOrb);
  const int nv = nOrb - n;
  if (n <= 0 || nv <= 0) return;
  // X: occupied -> virtual; Y: stored by the readers as virtual -> occupied
  std::vector<double> x(static_cast<size_t>(n) * nv, 0.0), y(static_cast<size_t>(n) * nv, 0.0);
  bool any = false;
  for (const TAmp& amp : part.amps) {
    if (amp.i >= 1 && amp.i <= n && amp.a > n && amp.a <= nOrb) {
      x[static_cast<size_t>(amp.i - 1) * nv + (amp.a - n - 1)] += amp.c;
      any = true;
    } else if (amp.a >= 1 && amp.a <= n && amp.i > n && amp.i <= nOrb) {
      y[static_cast<size_t>(amp.a - 1) * nv + (amp.i - n - 1)] += amp.c;
      any = true;
    }
  }
  if (!any) return;
  std::vector<double> oo(static_cast<size_t>(n) * n, 0.0), vv(static_cast<size_t>(nv) * nv, 0.0);
  std::vector<double> t1(oo.size()), t2(vv.size());
  for (const std::vector<double>* t : {&x, &y}) {
    DenseGemm(false, true, n, n, nv, t->data(), t->data(), t1.data());   // T T^T
    DenseGemm(true, false, nv, nv, n, t->data(), t->data(), t2.data());  // T^T T
    for (size_t k = 0; k < oo.size(); ++k) oo[k] += t1[k];
    for (size_t k = 0; k < vv.size(); ++k) vv[k] += t2[k];
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      d[static_cast<size_t>(i) * nOrb + j] -= weight * oo[static_cast<size_t>(i) * n + j];
  for (int a = 0; a < nv; ++a)
    for (int b = 0; b < nv; ++b)
      d[static_cast<size_t>(n + a) * nOrb + (n + b)] += weight * vv[static_cast<size_t>(a) * nv + b];
}

// p += C^T d C over the first nb coefficients of the list's orbitals (d nOrb x nOrb row-major).
void AddOrbitalDensity(const TCustomOrbitals& orbs, const std::vector<double>& d, int nb, std::vector<double>& p) {
  const int nOrb = orbs.Count();
  if (nOrb == 0 || nb == 0) return;
  const std::vector<double> c = CoefBlock(orbs, 0, nOrb, nb);
  std::vector<double> dc(static_cast<size_t>(nOrb) * nb), cdc(static_cast<size_t>(nb) * nb);
  DenseGemm(false, false, nOrb, nb, nOrb, d.data(), c.data(), dc.data());
  DenseGemm(true, false, nb, nb, nOrb, c.data(), dc.data(), cdc.data());
  for (size_t k = 0; k < p.size(); ++k) p[k] += cdc[k];
}

}  // namespace

std::unique_ptr<TQMatrix> ExcitedStateDensity(const TCorrelatedWaveFunction& wf, const TMOsSet& set,
                                              double amplitudeNorm, bool differenceOnly) {
  const TCustomOrbitals* alpha = set.FAlphaOrbitals;
  if (!alpha || alpha->Count() == 0) return nullptr;
  const bool twoLists = set.IsUHF && set.FBetaOrbitals && set.FBetaOrbitals != alpha;
  const TCustomOrbitals* beta = twoLists ? set.FBetaOrbitals : alpha;
  int nb = 0;
  for (const TCustomOrbitals* l : {alpha, beta})
    for (int q = 0; q < l->Count(); ++q) nb = std::max(nb, l->Get(q)->Size());

  const int nA = alpha->Count(), nB = beta->Count();
  std::vector<double> da(static_cast<size_t>(nA) * nA, 0.0);
  std::vector<double> db(static_cast<size_t>(nB) * nB, 0.0);
  if (!differenceOnly) {
    // ground state by count: the first n orbitals of each spin hold one electron each
    const int occA = std::min(set.GetNumberOfAlphaElectrons(), nA);
    const int occB = std::min(set.IsRHF() ? set.GetNumberOfAlphaElectrons() : set.GetNumberOfBetaElectrons(), nB);
    for (int k = 0; k < occA; ++k) da[static_cast<size_t>(k) * nA + k] = 1;
    for (int k = 0; k < occB; ++k) db[static_cast<size_t>(k) * nB + k] = 1;
  }
  const bool closedShellParts = !set.IsUHF && !set.IsROHF();
  for (const TPart& part : MakeParts(wf, set, amplitudeNorm)) {
    if (closedShellParts) {
      // the spin-adapted amplitudes give the total; each spin takes half of it
      AddDifferenceDensity(part, nA, 0.5, da);
      AddDifferenceDensity(part, nB, 0.5, db);
    } else if (part.spin == kSpinBeta) {
      AddDifferenceDensity(part, nB, 1.0, db);
    } else {
      AddDifferenceDensity(part, nA, 1.0, da);
    }
  }
  std::vector<double> p(static_cast<size_t>(nb) * nb, 0.0);
  AddOrbitalDensity(*alpha, da, nb, p);
  AddOrbitalDensity(*beta, db, nb, p);
  return FromRowMajor(nb, p);
}

// ---- density of a closed-shell CIS state --------------------------------------------------------

std::unique_ptr<TDensityMatrix> TCISWaveFunction::CalcExDensity(TCustomOrbitalsSet& orbsSet,
                                                                double amplitudeNorm) const {
  if (ExAmplitudesVectors->Count() > 1) return nullptr;
  const TCustomOrbitals* orbs = orbsSet.FAlphaOrbitals;
  if (!orbs || orbs->Count() == 0) return nullptr;
  const int nOrb = orbs->Count();
  // Working coefficients with sum c^2 = 2 for a normalised state (the amplitudes themselves stay).
  const double a = amplitudeNorm > 0 ? amplitudeNorm : 1.0;
  const double scale = std::sqrt(2.0 / a);
  std::vector<TAmp> amps;
  for (int v = 0; v < ExAmplitudesVectors->Count(); ++v) {
    const TExAmplitudesVector* vec = ExAmplitudesVectors->Get(v);
    for (int k = 0; k < vec->Count(); ++k) {
      int i, ao;
      if (!FirstRefs(*vec->Get(k), i, ao)) continue;
      if (i < 1 || ao < 1 || i > nOrb || ao > nOrb) continue;
      amps.push_back({i, ao, vec->Get(k)->Coef * scale});
    }
  }
  double occSum = 0;
  for (int q = 0; q < nOrb; ++q) occSum += orbs->Get(q)->OccupationNum;
  const int kOcc = std::min(nOrb, static_cast<int>(RoundHalfEven(occSum / 2)));
  // A de-excitation amplitude (the Y part of a TDDFT state, stored from the virtual orbital back
  // to the occupied one) is turned round and paired only with other de-excitations: the density
  // is X X^T + Y Y^T, and taking a -> i as an excitation would move its weight the wrong way.
  std::vector<char> deexcitation(amps.size(), 0);
  for (size_t k = 0; k < amps.size(); ++k)
    if (amps[k].i > kOcc && amps[k].a <= kOcc) {
      std::swap(amps[k].i, amps[k].a);
      deexcitation[k] = 1;
    }
  TQMatrix m(nOrb);
  for (size_t u = 0; u < amps.size(); ++u)
    for (size_t w = 0; w < amps.size(); ++w) {
      if (deexcitation[u] != deexcitation[w]) continue;
      const TAmp& au = amps[u];
      const TAmp& aw = amps[w];
      if (au.i == aw.i) m(au.a - 1, aw.a - 1) += au.c * aw.c / 2;
      if (au.a == aw.a) m(au.i - 1, aw.i - 1) -= au.c * aw.c / 2;
    }
  // The ground-state part carries the state's norm: sum X^2 (- sum Y^2 for a TDDFT state), 2 for a
  // normalised state in these working coefficients.
  for (size_t u = 0; u < amps.size(); ++u) {
    const double w = deexcitation[u] ? -amps[u].c * amps[u].c : amps[u].c * amps[u].c;
    for (int q = 0; q < kOcc; ++q) m(q, q) += w;
  }

  // P = C^T M C over the basis functions.
  int nb = 0;
  for (int q = 0; q < nOrb; ++q) nb = std::max(nb, orbs->Get(q)->Size());
  const std::vector<double> c = CoefBlock(*orbs, 0, nOrb, nb);
  const std::vector<double> mm = ToRowMajor(m);
  std::vector<double> mc(static_cast<size_t>(nOrb) * nb), p(static_cast<size_t>(nb) * nb);
  if (nb > 0) {
    DenseGemm(false, false, nOrb, nb, nOrb, mm.data(), c.data(), mc.data());
    DenseGemm(true, false, nb, nb, nOrb, c.data(), mc.data(), p.data());
  }
  std::unique_ptr<TQMatrix> pm = FromRowMajor(nb, p);

  if (const std::string dir = DebugDumpFolder(); !dir.empty()) {
    const std::filesystem::path base(dir);
    SaveToFile(m, (base / "!ReadyMO.mtx").string(), nullptr, true, true);
    SaveToFile(*pm, (base / "!ReadyAO.mtx").string(), nullptr, true, true);
    std::vector<std::string> diag;
    for (int q = 0; q < nOrb; ++q) diag.push_back(FloatToStr(m(q, q)));
    WriteTextFileLines((base / "!Ready_Tr.mtx").string(), diag);
  }

  auto dm = std::make_unique<TDensityMatrix>();
  dm->InitFromOrbSet(orbsSet);
  dm->SetAlphaMatrix(std::move(pm));
  return dm;
}

}  // namespace zt
