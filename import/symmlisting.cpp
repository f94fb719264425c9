/*
 * Reads closed-shell MO listings printed species by species, in one of two fixed-width layouts
 * chosen by the `type4` flag. A TListingReader first reads the per-species counts and checks them
 * against the file size. It then reads each species' blocks of up to ten orbitals into pending
 * orbitals that keep only their species' rows plus the index of its first basis function. The
 * first block of each species also builds atoms and AOs from the row labels. After the last
 * species, or an early end of file, the pending orbitals are spread into full-length TMO vectors,
 * sorted by energy and numbered; `lineNum` is kept in step with the text through Sync after each
 * read.
 */
#include "import/symmlisting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "chem/aolabels.h"
#include "core/textutil.h"
#include "core/units.h"
#include "import/gamesstext.h"

namespace zt {

using gamesstext::TrimSV;

namespace {

constexpr int kSpecies = 4;

// An orbital while its species is read: only the rows of its species are kept, at offset R.
struct TPendingOrb {
  double Energy = 0;
  int Species = 0;
  int Offset = 0;
  std::vector<double> Coefs;
};

class TListingReader {
 public:
  TListingReader(TPascalText& t, TAtoms& atoms, uint64_t fileSize, int& lineNum, IProgressBar* bar, bool type4)
      : t_(t), atoms_(atoms), fileSize_(fileSize), lineNum_(lineNum), bar_(bar), type4_(type4) {}

  TSymmListing Read();

 private:
  TPascalText& t_;
  TAtoms& atoms_;
  uint64_t fileSize_;
  int& lineNum_;
  IProgressBar* bar_;
  bool type4_;
  // Per-species counts: O_ orbitals, B_ basis functions, and C_ (type 4 only) the counts summed
  // into the occupied total.
  std::array<int, kSpecies> O_{}, B_{}, C_{};
  int nbf_ = 0;
  // Orbitals read so far over all species; Progress reports it as a percentage of nbf_.
  long long read_ = 0;
  std::vector<TPendingOrb> orbs_;
  // The atom the latest row joined; consecutive rows with the same atom label extend it instead of
  // making a new one.
  TAtom* current_ = nullptr;

  void Sync() { lineNum_ = t_.LineNo(); }
  void SkipLines(int n) {
    for (int i = 0; i < n; ++i) t_.SkipLine();
  }
  std::array<int, kSpecies> ReadFour(int skip);
  void CheckCounts();
  void ReadSpecies(int j, int R);
  void AddRowAO(int bf, const std::string& atomLabel, const std::string& aoLabel);
  void Progress();
};

// Skips `skip` characters of the current line, then reads four integers from it, one per species.
std::array<int, kSpecies> TListingReader::ReadFour(int skip) {
  t_.SkipChars(skip);
  std::array<int, kSpecies> v{};
  for (auto& x : v) x = t_.ReadInt();
  Sync();
  return v;
}

// Rejects negative counts and a listing without basis functions, then bounds the coefficient
// memory. The limit is the larger of 256 MB and 64 times the file size, so 1000 orbitals over 1000
// functions (8,000,000 bytes) always pass. Long double keeps the product from overflowing.
void TListingReader::CheckCounts() {
  long long nbf = 0, norb = 0;
  for (int j = 0; j < kSpecies; ++j) {
    if (O_[j] < 0 || B_[j] < 0 || C_[j] < 0)
      throw ESymmListingError("Negative orbital or basis-function count in line " + std::to_string(lineNum_));
    nbf += B_[j];
    norb += O_[j];
  }
  if (nbf <= 0) throw ESymmListingError("The listing has no basis functions (line " + std::to_string(lineNum_) + ")");
  // The full coefficient vectors take nOrb * nBF doubles; the file must justify that much.
  const long double bytes = static_cast<long double>(nbf) * static_cast<long double>(norb) * 8.0L;
  const long double limit = std::max<long double>(256.0L * 1024 * 1024, 64.0L * static_cast<long double>(fileSize_));
  if (bytes > limit)
    throw ESymmListingError("The listing declares " + std::to_string(norb) + " orbitals over " + std::to_string(nbf) +
                            " basis functions (" + std::to_string(static_cast<long long>(bytes / (1024 * 1024))) +
                            " MB of coefficients), more than the file can hold");
  nbf_ = static_cast<int>(nbf);
}

// A label that differs from the current atom's starts a new atom whose AO range begins at `bf`. A
// label that returns after another atom's rows therefore makes a second atom.
void TListingReader::AddRowAO(int bf, const std::string& atomLabel, const std::string& aoLabel) {
  if (!current_ || current_->Name != atomLabel) {
    auto atom = std::make_unique<TAtom>();
    atom->SetName(atomLabel);
    atom->Name1 = atomLabel;
    atom->Number = atoms_.Count();
    atom->FirstPosInOccLst = bf;
    atom->LastPosInOccLst = bf;
    current_ = atom.get();
    atoms_.Add(std::move(atom));
  } else {
    ++current_->LastPosInOccLst;
  }
  const int code = GamessLabelToSymmetry(aoLabel);
  const int idx = current_->AOs.Add(0, code, aoLabel);
  current_->AOs.Get(idx)->Symmetry = code;
}

void TListingReader::Progress() {
  // For example, 30 orbitals read with nbf_ = 120 sets the bar to 25.
  if (bar_ && nbf_ > 0) bar_->SetPosition(static_cast<int>(std::nearbyint(static_cast<double>(read_) * 100.0 / nbf_)));
}

// One species: its blocks of at most ten orbitals.  R is the index of its first basis function.
void TListingReader::ReadSpecies(int j, int R) {
  const int O = O_[j], B = B_[j];
  std::string line;
  const char* header = type4_ ? "SYMMETRY" : "Molecular orbitals for symmetry species";
  if (!t_.FindLine(header, line)) {
    Sync();
    throw EFileEnded();
  }
  SkipLines(3);
  // In type 4 an atom can continue across species when the first label of the next species matches
  // the last one.
  if (!type4_) current_ = nullptr;  // every species starts a new atom here
  int done = 0;
  bool first = true;
  while (done < O && !t_.Eof()) {
    // With O = 23 the blocks hold 10, 10 and 3 orbitals.
    const int w = std::min(10, O - done);
    // The first block's header lines were already skipped after the section header.
    if (!first) SkipLines(3);
    const size_t base = orbs_.size();
    for (int k = 0; k < w; ++k) {
      TPendingOrb orb;
      orb.Species = j + 1;
      orb.Offset = R;
      orbs_.push_back(std::move(orb));
    }
    Sync();
    // energies
    t_.SkipChars(type4_ ? 14 : 11);
    // Energies are read in hartree and stored in eV.
    for (int k = 0; k < w; ++k) orbs_[base + static_cast<size_t>(k)].Energy = t_.ReadFloat() * kEVPerHartree;
    Sync();
    t_.SkipLine();
    SkipLines(type4_ ? 2 : 1);
    // rows
    for (int i = 0; i < B; ++i) {
      const int bf = R + i;
      // Only the first block carries labels: atom label in two columns after six, AO label in four
      // columns after two more; later blocks skip the label columns.
      if (first) {
        t_.SkipChars(6);
        const std::string atomLabel = std::string(TrimSV(t_.ReadChars(2)));
        t_.SkipChars(2);
        const std::string aoLabel = std::string(TrimSV(t_.ReadChars(4)));
        AddRowAO(bf, atomLabel, aoLabel);
      } else {
        t_.SkipChars(17);
      }
      for (int k = 0; k < w; ++k) orbs_[base + static_cast<size_t>(k)].Coefs.push_back(t_.ReadFloat());
      Sync();
      t_.SkipLine();
    }
    done += w;
    read_ += w;
    first = false;
    Progress();
  }
}

TSymmListing TListingReader::Read() {
  std::string line;
  Sync();
  if (type4_) {
    if (!t_.FindLine("Number of symmetries", line)) {
      Sync();
      throw ESymmListingError("No \"Number of symmetries\" line was found.");
    }
    O_ = ReadFour(30);
    t_.SkipLine();
    t_.SkipLine();
    B_ = ReadFour(32);
    t_.SkipLine();
    C_ = ReadFour(32);
    t_.SkipLine();
  } else {
    // Both lines are needed, "Deleted orbitals" after "Final results"; the counts are read from
    // the "Deleted orbitals" line.
    if (!t_.FindLine("Final results", line) || !t_.FindLine("Deleted orbitals", line)) {
      Sync();
      throw ESymmListingError("No \"Deleted orbitals\" line after \"Final results\" was found.");
    }
    O_ = ReadFour(30);
    // This layout gives no separate basis-function counts, so each species has as many rows as
    // orbitals.
    B_ = O_;
    t_.SkipLine();
  }
  CheckCounts();

  int R = 0;
  // A missing section header raises EFileEnded, which ends reading and keeps the orbitals already
  // read; any other failure is rethrown.
  try {
    for (int j = 0; j < kSpecies; ++j) {
      ReadSpecies(j, R);
      R += B_[j];
    }
  } catch (const EFileEnded&) {
    // a listing that ends early keeps what was read; the rest stays zero
  } catch (...) {
    Sync();  // the message names the line of the failure
    throw;
  }
  Sync();
  if (orbs_.empty()) throw ESymmListingError("No molecular orbitals were found in the listing.");

  TSymmListing result;
  result.NumberOfBasisFunctions = nbf_;
  // Summed in 64 bits and capped at INT32_MAX.
  result.AnnouncedOrbitals = static_cast<int>(std::min<long long>(
      static_cast<long long>(O_[0]) + O_[1] + O_[2] + O_[3], INT32_MAX));
  if (type4_) {
    const long long occ = static_cast<long long>(C_[0]) + C_[1] + C_[2] + C_[3];
    if (occ > 1000000000LL) throw ESymmListingError("Occupied count out of range in the listing");
    result.NumberOfOccOrbitals = static_cast<int>(occ);
    // Each occupied orbital holds two electrons; the total is capped at INT32_MAX.
    result.TotalNumberOfElectrons = static_cast<int>(2 * occ > INT32_MAX ? INT32_MAX : 2 * occ);
  } else {
    // Without occupied counts in this layout, nbf_ fills both fields.
    result.NumberOfOccOrbitals = nbf_;
    result.TotalNumberOfElectrons = nbf_;
  }
  result.Orbitals = std::make_unique<TMOs>(true);
  for (auto& p : orbs_) {
    auto mo = std::make_unique<TMO>(nbf_);
    mo->Energy = p.Energy;
    mo->SetSymmetry(std::to_string(p.Species));
    for (size_t i = 0; i < p.Coefs.size(); ++i) {
      // Coefficients land at the species offset: with R = 5 the first row of that species goes to
      // position 5. Positions past the vector's length are dropped.
      const size_t at = static_cast<size_t>(p.Offset) + i;
      if (at < mo->OccList.size()) mo->OccList[at] = p.Coefs[i];
    }
    // Frees each pending vector as soon as it is copied, so both copies of all coefficients never
    // coexist.
    std::vector<double>().swap(p.Coefs);
    result.Orbitals->AddOrb(std::move(mo));
  }
  // Numbering follows the energy order, starting from 1.
  result.Orbitals->SortByEnergy();
  for (int i = 0; i < result.Orbitals->Count(); ++i) result.Orbitals->Get(i)->OrbitalID = i + 1;
  atoms_.SetSelfAsParentToAtoms();
  atoms_.SetParentAtomsToAOs();
  return result;
}

// Returns 0 when the size cannot be read, which leaves only the 256 MB floor in CheckCounts.
uint64_t FileSizeOf(const std::string& fileName) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(fileName, ec);
  return ec ? 0 : static_cast<uint64_t>(n);
}

}  // namespace

TSymmListing ReadClosedShellScfListing(TPascalText& t, TAtoms& atoms, uint64_t fileSize, int& lineNum,
                                        IProgressBar* bar) {
  return TListingReader(t, atoms, fileSize, lineNum, bar, true).Read();
}

TSymmListing ReadSymmetrySpeciesListing(TPascalText& t, TAtoms& atoms, uint64_t fileSize, int& lineNum,
                                         IProgressBar* bar) {
  return TListingReader(t, atoms, fileSize, lineNum, bar, false).Read();
}

TSymmListing ReadClosedShellScfListing(const std::string& fileName, TAtoms& atoms, int& lineNum, IProgressBar* bar) {
  TPascalText t(fileName);
  return ReadClosedShellScfListing(t, atoms, FileSizeOf(fileName), lineNum, bar);
}

TSymmListing ReadSymmetrySpeciesListing(const std::string& fileName, TAtoms& atoms, int& lineNum, IProgressBar* bar) {
  TPascalText t(fileName);
  return ReadSymmetrySpeciesListing(t, atoms, FileSizeOf(fileName), lineNum, bar);
}

}  // namespace zt
