// Small builders shared by the orbital tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/shellbasis.h"
#include "chem/atoms.h"
#include "chem/shells.h"
#include "core/iostream.h"
#include "core/streams.h"
#include "orbitals/orbital.h"
#include "orbitals/orbitalsets.h"

namespace zt::test {

inline std::string OrbitalsDataPath(const std::string& name) {
  return std::string(ZT_TEST_DATA_DIR) + "/orbitals/" + name;
}

// A TMO with energy, occupation, label and coefficients.
inline std::unique_ptr<TMO> MakeMO(double energy, double occ = 0, const char* symm = "a1",
                                   std::initializer_list<double> coefs = {}) {
  auto mo = std::make_unique<TMO>();
  mo->Energy = energy;
  mo->OccupationNum = occ;
  mo->SetSymmetry(symm);
  mo->OccList.assign(coefs.begin(), coefs.end());
  return mo;
}

// A list of TMOs with the given energies (numbered 1..n by AddOrb).
inline std::unique_ptr<TMOs> MakeMOs(std::initializer_list<double> energies) {
  auto list = std::make_unique<TMOs>();
  for (double e : energies) list->AddOrb(MakeMO(e));
  return list;
}

// A list of n TMOs with `size` coefficients each, orbital k having occupation occ[k] when given.
inline std::unique_ptr<TMOs> MakeMOsWithCoefs(int n, int size) {
  auto list = std::make_unique<TMOs>();
  for (int k = 0; k < n; ++k) {
    auto mo = std::make_unique<TMO>(size);
    for (int i = 0; i < size; ++i) mo->OccList[i] = 0.1 * (k + 1) + 0.01 * i;
    mo->Energy = -10.0 + k;
    list->AddOrb(std::move(mo));
  }
  return list;
}

// n atoms on a zigzag chain (bohr), `spacing` apart along x.
inline std::unique_ptr<TAtoms> MakeChainAtoms(int n, double spacing = 1.8) {
  auto atoms = std::make_unique<TAtoms>(true);
  for (int i = 0; i < n; ++i) {
    auto atom = std::make_unique<TAtom>(spacing * i, (i % 2) * 1.1, 0.2 * (i % 3), "H");
    atom->Number = i + 1;
    atom->Charge = 1;
    atoms->Add(std::move(atom));
  }
  atoms->SetSelfAsParentToAtoms();
  return atoms;
}

// Five functions per atom (s, s, p) in the Gaussian order; the atoms get their AO lists.
inline std::unique_ptr<TBasis> MakeChainBasis(TAtoms& atoms) {
  TShellBasis shells(&atoms);
  for (int i = 0; i < atoms.Count(); ++i) {
    shells.Add(0, std::vector<std::array<double, 2>>{{3.0, 1.0}}, atoms.Get(i), true);
    shells.Add(0, std::vector<std::array<double, 2>>{{0.6, 1.0}}, atoms.Get(i), true);
    shells.Add(1, std::vector<std::array<double, 2>>{{0.9, 1.0}}, atoms.Get(i), true);
  }
  auto basis = shells.GetBasis(true, true, kOrderGaussian, true);
  basis->SetLastFirstBasisFunctionToParentAtoms();
  return basis;
}

inline std::vector<uint8_t> BlobOf(const TSavingObj& obj) { return obj.GetInStream()->Bytes(); }

// Builds byte streams by hand in the stored little-endian forms.
class Bytes {
 public:
  Bytes& I32(int32_t v) { return Raw(&v, 4); }
  Bytes& I64(int64_t v) { return Raw(&v, 8); }
  Bytes& F64(double v) { return Raw(&v, 8); }
  Bytes& Flag(bool v) {
    data_.push_back(v ? 1 : 0);
    return *this;
  }
  Bytes& Byte(uint8_t v) {
    data_.push_back(v);
    return *this;
  }
  Bytes& Header(double version, double minVersion) { return F64(version).F64(minVersion); }
  // Text: Int32 byte count + bytes (ASCII here).
  Bytes& Text(const std::string& s) {
    I32(static_cast<int32_t>(s.size()));
    return Raw(s.data(), s.size());
  }
  Bytes& Wide(const std::u16string& s) {
    I32(static_cast<int32_t>(s.size()));
    for (char16_t c : s) {
      data_.push_back(static_cast<uint8_t>(c & 0xFF));
      data_.push_back(static_cast<uint8_t>(c >> 8));
    }
    return *this;
  }
  // The 10-byte label field.
  Bytes& Label(const std::string& s) {
    uint8_t b[10] = {};
    b[0] = static_cast<uint8_t>(s.size());
    std::memcpy(b + 1, s.data(), s.size() < 9 ? s.size() : 9);
    return Raw(b, 10);
  }
  // A nested block: Int64 length + the bytes.
  Bytes& Block(const std::vector<uint8_t>& b) {
    I64(static_cast<int64_t>(b.size()));
    data_.insert(data_.end(), b.begin(), b.end());
    return *this;
  }
  Bytes& Append(const std::vector<uint8_t>& b) {
    data_.insert(data_.end(), b.begin(), b.end());
    return *this;
  }
  Bytes& Raw(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    data_.insert(data_.end(), c, c + n);
    return *this;
  }
  const std::vector<uint8_t>& Data() const { return data_; }
  size_t Size() const { return data_.size(); }
  std::unique_ptr<TMemoryStream> Stream() const { return std::make_unique<TMemoryStream>(data_); }

 private:
  std::vector<uint8_t> data_;
};

}  // namespace zt::test
