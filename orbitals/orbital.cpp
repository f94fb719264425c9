/*
 * Implements orbitals, their lists, references to orbitals and a calculation's orbital list, all
 * on the saving-object stream framework. Each orbital normalises its symmetry label and keeps its
 * note twice: as wide text and as RTF bytes. It stores itself as a head (ID, energy, label, notes)
 * followed by a tail (coefficients, occupation), and TMO reads only the head for versions below
 * 1.4. Orbital lists build LCAO matrices from their orbitals' coefficients on first request and
 * keep them, with their inverses, until freed. While reading, a list compares each orbital block's
 * version bytes with the first block's, and a TMOList checks its stored counts against the
 * occupations it reads back.
 */
#include "orbitals/orbital.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/codepage.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/textutil.h"
#include "numerics/qmatrix_linalg.h"
#include "orbitals/orbitalsets.h"

namespace zt {

namespace {

// Each constructor copies these into FVersion and FMinCompatableVersion for the blob header; TMO
// and TNaturalOrbital store 1.5 while declaring 1.4 as the minimum compatible version.
constexpr double kCustomOrbitalVersion = 1.4;
constexpr double kOrbitalVersion = 1.5;
constexpr double kOrbitalMinVersion = 1.4;
constexpr double kListVersion = 1.4;
constexpr double kOrbRecVersion = 1.5;
constexpr double kMOListVersion = 1.4;

// Trim of the historic run-time library: every character up to the blank is cut at both ends.
std::string TrimControls(const std::string& s) {
  // b moves forward and e moves back past bytes up to 0x20; the e > b guard turns an all-blank
  // string into "". Comparing as unsigned char keeps bytes 0x80..0xFF, which would be negative as
  // plain char. For example, "\t a1 \n" gives "a1".
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

// Both sides are trimmed before the case-ignoring comparison, so " A1 " matches "a1".
bool SameTrimmedLabel(std::string_view a, std::string_view b) { return SameText(Trim(a), Trim(b)); }

}  // namespace

std::string NormalizeSymmetryLabel(std::string_view label) {
  // Worked on the stored single-byte form, so that "nine characters" means nine stored bytes.
  std::string s = Utf8ToCp1252(label);
  // This cut comes before trimming, so leading blanks use up part of the nine bytes: "
  // abcdefghij" is cut to "  abcdefg" and then trimmed to "abcdefg".
  if (s.size() > kMaxSymmetryLength) s.resize(kMaxSymmetryLength);
  s = TrimControls(s);
  const size_t open = s.find('(');
  const size_t close = s.find(')');
  // 1-based positions a (of "(") and b (of ")"), 0 when absent; keep the text between when b > a.
  const size_t a = open == std::string::npos ? 0 : open + 1;
  const size_t b = close == std::string::npos ? 0 : close + 1;
  if (b > a) s = s.substr(a, b - a - 1);
  // Only ASCII letters are lowered; single-byte characters above 0x7F keep their case.
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // This check comes after lowering and extraction, so "O" and "(V)" also become "?".
  if (s == "o" || s == "v") s = "?";
  if (s.size() > kMaxSymmetryLength) s.resize(kMaxSymmetryLength);
  return Cp1252ToUtf8(s);
}

// ---- TCustomOrbital ---------------------------------------------------------------------------

const std::string& TCustomOrbital::DefaultTextData() {
  // The note is built once as a function-local static and returned by reference; each new orbital
  // copies it into its own TextData.
  static const std::string text =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
      "{\\f1\\fswiss\\fcharset204{\\*\\fname Arial;}Arial CYR;}}{\\*\\generator Msftedit 5.41.15.1515;}"
      "\\viewkind4\\uc1\\pard\\lang1033\\f0\\fs20  \\lang1049\\f1\\par}";
  return text;
}

TCustomOrbital::TCustomOrbital() {
  FVersion = kCustomOrbitalVersion;
  FMinCompatableVersion = kCustomOrbitalVersion;
  const std::string& rtf = DefaultTextData();
  // Every new orbital starts with this default RTF note in TextData while Text stays empty.
  // Position 0 lets a later reader start at the first byte.
  TextData.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  TextData.SetPosition(0);
}

// A negative n is clamped to zero coefficients.
TCustomOrbital::TCustomOrbital(int n) : TCustomOrbital() { OccList.assign(static_cast<size_t>(std::max(n, 0)), 0.0); }

void TCustomOrbital::SetText(const std::u16string& value) {
  Text = value;
  // TextData is rebuilt from Text on every call. The two stay in step only while Text is written
  // through SetText.
  const std::string rtf = "{\\rtf1\\ansi\\f0\\pard " + Utf8ToCp1252(Utf16ToUtf8(Text)) + "}";
  TextData.Clear();
  TextData.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  TextData.SetPosition(0);
}

void TCustomOrbital::SetText(std::string_view utf8) { SetText(Utf8ToUtf16(utf8)); }

std::string TCustomOrbital::GetTextIfHave() const { return Text.empty() ? std::string() : Utf16ToUtf8(Text); }

std::string TCustomOrbital::GetTextDataAsString() const {
  const auto& b = TextData.Bytes();
  return Cp1252ToUtf8(std::string(b.begin(), b.end()));
}

void TCustomOrbital::SetInitialName(int num, const std::string& spin) {
  // The note is set only when it is empty, and going through SetText also rebuilds the RTF note.
  if (Text.empty()) SetText(InitialNamePrefix() + IntToStr(num) + spin);
}

std::string TCustomOrbital::AsString(bool) const { return std::string(); }

bool TCustomOrbital::IsOccupied() const { return std::fabs(OccupationNum) >= kOccupiedThreshold; }

bool TCustomOrbital::HaveOccLst() const {
  for (double c : OccList)
    if (std::fabs(c) >= kOccupiedThreshold) return true;
  return false;
}

// The result always has one entry per coefficient; type 1 without a matrix gives all zeros.
std::unique_ptr<TRealList> TCustomOrbital::GetAOsContributionList(const TQMatrix* overlapM, int contributionType) const {
  const int n = Size();
  auto list = std::make_unique<TRealList>();
  if (contributionType == 0) {
    long double sum = 0;
    // The sum is accumulated in long double. For c = (0.6, 0.8), the sum is 1.0 and the list is
    // 0.36, 0.64.
    for (double c : OccList) sum += static_cast<long double>(c) * c;
    for (double c : OccList) list->Add(sum > 0 ? static_cast<double>(c * c / sum) : 0.0);
  } else if (contributionType == 1) {
    // Only the leading m-by-m block of the overlap matrix is used; rows i >= m contribute 0. With
    // S the identity, entry i is c_i squared.
    const int m = overlapM ? std::min(n, overlapM->Size()) : 0;
    for (int i = 0; i < n; ++i) {
      long double s = 0;
      if (i < m) {
        const double* row = overlapM->RowData(i);
        for (int j = 0; j < m; ++j) s += static_cast<long double>(row[j]) * OccList[j];
      }
      list->Add(static_cast<double>(s * OccList[i]));
    }
  } else {
    for (double c : OccList) list->Add(c);
  }
  return list;
}

std::unique_ptr<TCustomOrbital> TCustomOrbital::CreateSameClass(int n) const {
  // CreateX makes a new object of this object's dynamic class. The cast guards against a class
  // that is not an orbital; in that case base still owns the object and frees it during the throw.
  auto base = CreateX();
  auto* orb = dynamic_cast<TCustomOrbital*>(base.get());
  if (!orb) throw EAbstractError();
  // Ownership moves from base to result only after the cast has succeeded, so the object is never
  // freed twice.
  base.release();
  std::unique_ptr<TCustomOrbital> result(orb);
  result->OccList.assign(static_cast<size_t>(std::max(n, 0)), 0.0);
  return result;
}

int TCustomOrbital::GetIndexOfMaxCoeff() const {
  int best = -1;
  // bestAbs starts below any magnitude, so all-zero coefficients still give index 0. The strict >
  // keeps the first index on ties.
  double bestAbs = -1;
  for (int i = 0; i < Size(); ++i) {
    const double a = std::fabs(OccList[i]);
    if (a > bestAbs) {
      bestAbs = a;
      best = i;
    }
  }
  return best;
}

double TCustomOrbital::GetSquare(const TQMatrix* overlapM) const {
  if (!overlapM) return 0;
  // This is the quadratic form c^T M c over the leading n-by-n block. For example, M = identity
  // and c = (0.6, 0.8) gives 1.0.
  const int n = std::min(Size(), overlapM->Size());
  long double s = 0;
  for (int i = 0; i < n; ++i) {
    const double* row = overlapM->RowData(i);
    long double r = 0;
    for (int j = 0; j < n; ++j) r += static_cast<long double>(row[j]) * OccList[j];
    s += r * OccList[i];
  }
  return static_cast<double>(s);
}

void TCustomOrbital::MultOccListBy(double d) {
  for (double& c : OccList) c *= d;
}

TRealArray TCustomOrbital::GetResortedOccListX(const TIntegerList& permutation, const TRealArray& occList) {
  // Example: permutation (2, 0, 1) with values (a, b, c) gives (c, a, b). Positions beyond the
  // permutation, or with an out-of-range index, stay 0 here, while ResortOccList leaves them at
  // their old value.
  TRealArray r(occList.size(), 0.0);
  const int n = static_cast<int>(occList.size());
  const int k = std::min(permutation.Count(), n);
  for (int i = 0; i < k; ++i) {
    const int p = permutation.Items()[i];
    if (p >= 0 && p < n) r[i] = occList[p];
  }
  return r;
}

TRealArray TCustomOrbital::GetResortedOccList(const TIntegerList& permutation) const {
  return GetResortedOccListX(permutation, OccList);
}

void TCustomOrbital::ResortOccList(const TIntegerList& permutation) {
  // The copy is needed because values are read from their old positions while OccList is
  // overwritten. Without it, permutation (1, 0) would read position 0 after it had already been
  // replaced.
  const TRealArray old = OccList;
  const int n = Size();
  const int k = std::min(permutation.Count(), n);
  for (int i = 0; i < k; ++i) {
    const int p = permutation.Items()[i];
    if (p >= 0 && p < n) OccList[i] = old[p];
  }
}

// Coefficients and OrbitalID are not copied. The target's label goes through normalisation again.
void TCustomOrbital::AppendParams(TCustomOrbital& toOrb) const {
  toOrb.Energy = Energy;
  toOrb.SetText(Text);
  toOrb.SetSymmetry(FSymmetry);
  toOrb.OccupationNum = OccupationNum;
}

// The field order here must match ReadHead exactly, because the stream has no field tags.
void TCustomOrbital::WriteHead(TIOStream& sw) const {
  sw.Write(static_cast<int32_t>(OrbitalID));
  sw.Write(Energy);
  // The label is a fixed ten-byte field: a length byte, up to nine code-page bytes, then zeros.
  // Its size does not depend on the label.
  uint8_t sym[kMaxSymmetryLength + 1] = {};
  std::string bytes = Utf8ToCp1252(FSymmetry);
  if (bytes.size() > kMaxSymmetryLength) bytes.resize(kMaxSymmetryLength);
  sym[0] = static_cast<uint8_t>(bytes.size());
  std::memcpy(sym + 1, bytes.data(), bytes.size());
  sw.WriteRaw(sym, sizeof sym);
  // The RTF note is written as an Int64 byte count followed by the bytes; an empty note writes
  // only the count.
  sw.WriteInt64(TextData.Size());
  if (TextData.Size() > 0) sw.WriteRaw(TextData.Memory(), TextData.Size());
  sw.Write(Text);
}

void TCustomOrbital::ReadHead(TIOStream& sw) {
  // The ID is stored as 32 bits and passes through an int32 temporary.
  int32_t id = OrbitalID;
  sw.Read(id);
  OrbitalID = id;
  sw.Read(Energy);
  uint8_t sym[kMaxSymmetryLength + 1] = {};
  // A short read of the fixed label field raises EReadError instead of keeping a partial label.
  if (sw.ReadRaw(sym, sizeof sym) != static_cast<int64_t>(sizeof sym)) throw EReadError();
  // The stored length byte is clamped to nine, so a damaged length cannot read past the buffer;
  // SetSymmetry then normalises the label again.
  const size_t len = std::min<size_t>(sym[0], kMaxSymmetryLength);
  SetSymmetry(Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(sym + 1), len)));
  auto ms = sw.ReadMemoryStream();
  // The nested block's bytes are swapped into TextData without copying, and the position is reset
  // for later readers.
  TextData.Bytes().swap(ms->Bytes());
  TextData.SetPosition(0);
  sw.Read(Text);
}

void TCustomOrbital::WriteTail(TIOStream& sw) const {
  sw.Write(OccList);
  sw.Write(OccupationNum);
}

void TCustomOrbital::ReadTail(TIOStream& sw) {
  sw.Read(OccList);
  sw.Read(OccupationNum);
}

// The base header goes first, then head, then tail. ReadParams mirrors this order, and
// TMO::ReadParams relies on the head immediately following the header.
void TCustomOrbital::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  WriteHead(sw);
  WriteTail(sw);
}

void TCustomOrbital::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  ReadHead(sw);
  ReadTail(sw);
}

// ---- TMO / TNaturalOrbital --------------------------------------------------------------------

TMO::TMO() {
  FVersion = kOrbitalVersion;
  FMinCompatableVersion = kOrbitalMinVersion;
}

TMO::TMO(int n) : TMO() { OccList.assign(static_cast<size_t>(std::max(n, 0)), 0.0); }

std::string TMO::AsString(bool) const {
  std::string s = Format("occ=%1.0f E=%-8.3f symm=%-3s", {OccupationNum, Energy, Trim(Symmetry())});
  if (!Text.empty()) s += "\"" + Utf16ToUtf8(Text) + "\"";
  return s;
}

void TMO::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  // Both branches read the base header first, so the head starts at the same offset. In the old
  // branch, OccList and OccupationNum keep their constructor values (empty, 0).
  if (IsVersionLower(ReadVers, 1.4)) {
    // The old layout: no coefficients and no occupation in the orbital itself.
    TSavingObj::ReadParams(stream, sw);
    ReadHead(sw);
    return;
  }
  TCustomOrbital::ReadParams(stream, sw);
}

TNaturalOrbital::TNaturalOrbital() {
  FVersion = kOrbitalVersion;
  FMinCompatableVersion = kOrbitalMinVersion;
}

TNaturalOrbital::TNaturalOrbital(int n) : TNaturalOrbital() { OccList.assign(static_cast<size_t>(std::max(n, 0)), 0.0); }

std::string TNaturalOrbital::AsString(bool) const {
  std::string s = Format("occ=%-6.3f symm=%-3s", {OccupationNum, Trim(Symmetry())});
  if (!Text.empty()) s += " \"" + Utf16ToUtf8(Text) + "\"";
  return s;
}

// ---- TCustomOrbitals --------------------------------------------------------------------------

TCustomOrbitals::TCustomOrbitals(bool ownsItems) : Base(ownsItems) {
  FVersion = kListVersion;
  FMinCompatableVersion = kListVersion;
}

// Only the cached matrices are freed here; the orbitals themselves are handled by the base list
// according to ownsItems.
TCustomOrbitals::~TCustomOrbitals() { ClearCachedMatrices(); }

void TCustomOrbitals::ClearCachedMatrices() {
  FLCAOMatrix.reset();
  FInverseLCAOMatrix.reset();
  FLCAOMatrixDef.reset();
  FInverseLCAOMatrixDef.reset();
}

int TCustomOrbitals::Add(TSavingObj* item) {
  // Null items pass this check and are added.
  if (item && !dynamic_cast<TCustomOrbital*>(item)) throw EConvertError("Invalid class typecast");
  return Base::Add(item);
}

// The size comes from the first orbital only. Orbitals of other lengths are padded or cut when the
// matrices are built.
int TCustomOrbitals::Size() const { return Count() == 0 ? 0 : Get(0)->Size(); }

void TCustomOrbitals::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  // Clearing the flag and the reference head before the read keeps state from an earlier read from
  // leaking in. Clearing the head again afterwards releases its buffer.
  FReadHead.clear();
  FReadDamaged = false;
  Base::ReadParams(stream, sw);
  FReadHead.clear();
  // The flag is checked only after the base has read every item, so the orbitals read before the
  // damage stay in the list.
  if (FReadDamaged) throw EReadError();
}

void TCustomOrbitals::ItemRead(const TSavingObj& item, const TMemoryStream& block, bool whole) {
  // The first 16 bytes of every orbital block are its two stored version doubles; they are
  // compared as raw bytes.
  constexpr int64_t kHead = 16;  // the version and the minimum compatible version
  if (!whole || block.Size() < kHead) {
    FReadDamaged = true;
    return;
  }
  // An orbital of this very layout fills its block: bytes left over mean a stored count that
  // is too small (a coefficient count of 0 then reads the coefficients as the occupation).
  if (ItemBlockDamaged(item, block, whole)) FReadDamaged = true;
  const std::vector<uint8_t> head(block.Memory(), block.Memory() + kHead);
  // The first complete block sets the reference head; any later block with different version bytes
  // marks the read as damaged.
  if (FReadHead.empty())
    FReadHead = head;
  else if (head != FReadHead)
    FReadDamaged = true;
}

TCustomOrbital* TCustomOrbitals::AddOrb(TCustomOrbital* orb) {
  Add(orb);
  // OrbitalID becomes the 1-based position, so the third orbital added gets ID 3. If Add throws,
  // the ID is not set.
  orb->OrbitalID = Count();
  return orb;
}

TCustomOrbital* TCustomOrbitals::GetAndAddIfNil(int i) {
  if (i < 0) throw EListError(i);
  while (Count() <= i) AddOrb(CreateChildOrb(0));
  return Get(i);
}

TCustomOrbital* TCustomOrbitals::GetByOriginalNum(int n) const {
  // This is a linear search that returns the first match, so duplicate IDs hide the later
  // orbitals.
  for (auto* p : FItems) {
    auto* orb = static_cast<TCustomOrbital*>(p);
    if (orb->OrbitalID == n) return orb;
  }
  return nullptr;
}

void TCustomOrbitals::ConvertFromCustomOrbs(const TCustomOrbitals& orbs) {
  // The list is not cleared first; the new orbitals are appended. They keep the default RTF note
  // because notes are not copied.
  for (int i = 0; i < orbs.Count(); ++i) {
    const TCustomOrbital* src = orbs.Get(i);
    auto orb = CreateChildOrb(0);
    orb->OrbitalID = src->OrbitalID;
    orb->SetSymmetry(src->Symmetry());
    orb->Energy = src->Energy;
    orb->OccupationNum = src->OccupationNum;
    orb->OccList = src->OccList;
    Add(orb.release());
  }
}

TQMatrix* TCustomOrbitals::LCAOMatrix() const {
  if (!FLCAOMatrix) {
    // Example: three orbitals with five coefficients each give a 5-by-5 matrix with zero rows 3
    // and 4. The result is cached, so later changes to the orbitals are not seen until
    // ClearCachedMatrices.
    const int n = std::max(Count(), Size());
    auto m = std::make_unique<TQMatrix>(n);
    for (int k = 0; k < Count(); ++k) {
      const TRealArray& c = Get(k)->OccList;
      const int len = std::min(static_cast<int>(c.size()), n);
      double* row = m->RowData(k);
      for (int i = 0; i < len; ++i) row[i] = c[i];
    }
    FLCAOMatrix = std::move(m);
  }
  return FLCAOMatrix.get();
}

std::unique_ptr<TQMatrix> TCustomOrbitals::TryInvert(TQMatrix& m) {
  try {
    // Any exception from the inversion, such as one for a singular matrix, becomes nullptr.
    // Nothing is cached, so the next request tries again.
    return GetInverted(m, false);
  } catch (...) {
    return nullptr;
  }
}

TQMatrix* TCustomOrbitals::GetInverseLCAOMatrix() const {
  if (!FInverseLCAOMatrix) {
    TQMatrix* lcao = LCAOMatrix();
    // Only a square coefficient table is inverted, and only the last orbital is checked for
    // non-zero coefficients.
    if (lcao && Count() > 0 && Size() == Count() && Get(Count() - 1)->HaveOccLst())
      FInverseLCAOMatrix = TryInvert(*lcao);
  }
  return FInverseLCAOMatrix.get();
}

TQMatrix* TCustomOrbitals::GetLCAOMatrixDef(const TIntegerList& pl) const {
  if (!FLCAOMatrixDef) {
    // The order here is Size, not max(Count, Size), so orbitals beyond Size get no row. The
    // permutation pl takes effect only on the first build.
    const int n = Size();
    auto m = std::make_unique<TQMatrix>(n);
    const int rows = std::min(Count(), n);
    for (int k = 0; k < rows; ++k) {
      const TRealArray r = Get(k)->GetResortedOccList(pl);
      const int len = std::min(static_cast<int>(r.size()), n);
      double* row = m->RowData(k);
      for (int i = 0; i < len; ++i) row[i] = r[i];
    }
    FLCAOMatrixDef = std::move(m);
  }
  return FLCAOMatrixDef.get();
}

TQMatrix* TCustomOrbitals::GetInverseLCAOMatrixDef(const TIntegerList& pl) const {
  if (!FInverseLCAOMatrixDef) {
    TQMatrix* def = GetLCAOMatrixDef(pl);
    if (def && Count() > 0 && Size() == Count() && Get(Count() - 1)->HaveOccLst())
      FInverseLCAOMatrixDef = TryInvert(*def);
  }
  return FInverseLCAOMatrixDef.get();
}

TRealArray TCustomOrbitals::GetLCMO(const TRealArray& lc) const {
  // LCAOMatrix always builds a matrix, so m is non-null here.
  const TQMatrix* m = LCAOMatrix();
  const int n = Size();
  const int rows = std::min(static_cast<int>(lc.size()), m->Size());
  const int cols = std::min(n, m->Size());
  // The result is lc^T times LCAO: a combination of orbital rows weighted by lc. For example, lc =
  // (1, 0, ...) gives orbital 0's coefficients. Only the first Size columns are returned.
  TRealArray r(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < cols; ++i) {
    long double s = 0;
    for (int j = 0; j < rows; ++j) s += static_cast<long double>(m->GetItem(j, i)) * lc[j];
    r[i] = static_cast<double>(s);
  }
  return r;
}

std::string TCustomOrbitals::GetLargestMOCoefficient() const {
  const TQMatrix* m = LCAOMatrix();
  double best = 0;
  int bi = 1, bj = 1;
  // Rows are orbitals and columns are coefficients; both are printed 1-based. The strict
  // comparison on magnitudes keeps the first of equal maxima.
  for (int i = 0; i < m->Size(); ++i)
    for (int j = 0; j < m->Size(); ++j) {
      const double v = m->GetItem(i, j);
      if (std::fabs(v) > std::fabs(best)) {
        best = v;
        bi = i;
        bj = j;
      }
    }
  return FloatToStrFixed(best, 3) + " - MO #" + IntToStr(bi + 1) + ", AO #" + IntToStr(bj + 1);
}

std::unique_ptr<TCustomOrbitals> TCustomOrbitals::GetListWithSymm(std::string_view symm) const {
  // The new list does not own its orbitals, so it must not outlive this list or any removal of
  // these orbitals from it.
  auto list = CreateSameList(false);
  for (int i = 0; i < Count(); ++i)
    if (SameTrimmedLabel(Get(i)->Symmetry(), symm)) list->Add(Get(i));
  return list;
}

std::vector<std::string> TCustomOrbitals::GetSymmsList() const {
  std::vector<std::string> r;
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = Get(i)->Symmetry();
    bool found = false;
    for (const auto& t : r)
      if (SameTrimmedLabel(s, t)) {
        found = true;
        break;
      }
    // The first spelling of each label is the one kept.
    if (!found) r.push_back(s);
  }
  return r;
}

int TCustomOrbitals::GetNumberWithSymmOcc(std::string_view symm) const {
  int k = 0;
  for (int i = 0; i < Count(); ++i)
    if (SameTrimmedLabel(Get(i)->Symmetry(), symm) && Get(i)->OccupationNum > 0.1) ++k;
  return k;
}

int TCustomOrbitals::GetNumberWithSymmVirt(std::string_view symm) const {
  int k = 0;
  for (int i = 0; i < Count(); ++i)
    if (SameTrimmedLabel(Get(i)->Symmetry(), symm) && Get(i)->OccupationNum < 0.1) ++k;
  return k;
}

int TCustomOrbitals::GetOccupiedNumber() const {
  int k = 0;
  for (int i = 0; i < Count(); ++i)
    if (Get(i)->IsOccupied()) ++k;
  return k;
}

int TCustomOrbitals::GetOccupiedNumberBeta() const {
  int k = 0;
  for (int i = 0; i < Count(); ++i)
    if (std::fabs(Get(i)->OccupationNum - 2) < kOccupiedThreshold) ++k;
  return k;
}

double TCustomOrbitals::OccSum() const {
  long double s = 0;
  // Accumulating in long double limits rounding across many small occupations.
  for (int i = 0; i < Count(); ++i) s += Get(i)->OccupationNum;
  return static_cast<double>(s);
}

bool TCustomOrbitals::HasLCAOMatrix() const {
  // An orbital without any coefficient of magnitude 1e-12 or more makes the result false; an empty
  // list gives true.
  for (int i = 0; i < Count(); ++i)
    if (!Get(i)->HaveOccLst()) return false;
  return true;
}

void TCustomOrbitals::ResortOccLists(const TIntegerList& permutation) {
  for (int i = 0; i < Count(); ++i) Get(i)->ResortOccList(permutation);
}

void TCustomOrbitals::Sort(const TOrbCompare& compare) {
  // The OrbitalID tie-break makes the order total except for equal IDs, which stable_sort leaves
  // in their current order.
  std::stable_sort(FItems.begin(), FItems.end(), [&](const TSavingObj* a, const TSavingObj* b) {
    const auto& x = *static_cast<const TCustomOrbital*>(a);
    const auto& y = *static_cast<const TCustomOrbital*>(b);
    const int c = compare(x, y);
    if (c != 0) return c < 0;
    return x.OrbitalID < y.OrbitalID;
  });
}

namespace {
// Unordered values such as NaN compare as equal and fall through to the ID tie-break.
int Cmp(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }
// This is a byte-wise, case-sensitive comparison of the stored labels.
int CmpText(const std::string& a, const std::string& b) { return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1); }
}  // namespace

void TCustomOrbitals::SortByEnergy() {
  Sort([](const TCustomOrbital& a, const TCustomOrbital& b) { return Cmp(a.Energy, b.Energy); });
}

void TCustomOrbitals::SortByOcc() {
  // The arguments are swapped, so the highest occupation comes first.
  Sort([](const TCustomOrbital& a, const TCustomOrbital& b) { return Cmp(b.OccupationNum, a.OccupationNum); });
}

void TCustomOrbitals::SortBySymm() {
  Sort([](const TCustomOrbital& a, const TCustomOrbital& b) { return CmpText(a.Symmetry(), b.Symmetry()); });
}

void TCustomOrbitals::SortByOccSymm() {
  Sort([](const TCustomOrbital& a, const TCustomOrbital& b) {
    const int c = Cmp(b.OccupationNum, a.OccupationNum);
    return c != 0 ? c : CmpText(a.Symmetry(), b.Symmetry());
  });
}

void TCustomOrbitals::SortBySymmOcc() {
  Sort([](const TCustomOrbital& a, const TCustomOrbital& b) {
    const int c = CmpText(a.Symmetry(), b.Symmetry());
    return c != 0 ? c : Cmp(b.OccupationNum, a.OccupationNum);
  });
}

void TCustomOrbitals::SortByOriginalNum() {
  // Every pair compares equal, so only the OrbitalID tie-break orders the list.
  Sort([](const TCustomOrbital&, const TCustomOrbital&) { return 0; });
}

// ---- TMOs / TNaturalOrbitals ------------------------------------------------------------------

TMOs::TMOs(bool ownsItems) : TCustomOrbitals(ownsItems) {}

std::unique_ptr<TCustomOrbitals> TMOs::CreateSameList(bool ownsItems) const { return std::make_unique<TMOs>(ownsItems); }

std::unique_ptr<TCustomOrbital> TMOs::CreateChildOrb(int n) const { return std::make_unique<TMO>(n); }

TMO* TMOs::Get(int i) const {
  // The cast checks each access, so a list holding another orbital kind raises an error here
  // rather than returning a mistyped pointer.
  auto* orb = dynamic_cast<TMO*>(TCustomOrbitals::Get(i));
  if (!orb) throw EConvertError("Invalid class typecast");
  return orb;
}

TNaturalOrbitals::TNaturalOrbitals(bool ownsItems) : TCustomOrbitals(ownsItems) {}

std::unique_ptr<TCustomOrbitals> TNaturalOrbitals::CreateSameList(bool ownsItems) const {
  return std::make_unique<TNaturalOrbitals>(ownsItems);
}

std::unique_ptr<TCustomOrbital> TNaturalOrbitals::CreateChildOrb(int n) const {
  return std::make_unique<TNaturalOrbital>(n);
}

TNaturalOrbital* TNaturalOrbitals::Get(int i) const {
  auto* orb = dynamic_cast<TNaturalOrbital*>(TCustomOrbitals::Get(i));
  if (!orb) throw EConvertError("Invalid class typecast");
  return orb;
}

// ---- TOrbRec / TOrbRecs -----------------------------------------------------------------------

TOrbRec::TOrbRec() {
  FVersion = kOrbRecVersion;
  FMinCompatableVersion = kOrbRecVersion;
}

TOrbRec::TOrbRec(int aMoNum, int aSpin) : TOrbRec() {
  MoNum = aMoNum;
  Spin = aSpin;
}

TCustomOrbital* TOrbRec::GetParentMO(const TCustomOrbitalsSet* parentMOsSet) const {
  // Without a set, the result is nullptr; otherwise the set does the lookup by number and spin.
  return parentMOsSet ? parentMOsSet->GetOrbByOriginalNum(MoNum, Spin) : nullptr;
}

void TOrbRec::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(static_cast<int32_t>(MoNum));
  sw.Write(static_cast<int32_t>(Spin));
}

void TOrbRec::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  // The fields are stored as 32-bit integers and pass through an int32 temporary.
  int32_t v = MoNum;
  sw.Read(v);
  MoNum = v;
  v = Spin;
  sw.Read(v);
  Spin = v;
}

TOrbRecs::TOrbRecs(bool ownsItems) : TTypedSavingList<TOrbRec>(ownsItems) {}

TOrbRec* TOrbRecs::Add(int moInd, int moSpin) {
  // The record goes into the list, and the returned pointer stays owned by the list when the list
  // owns its items.
  auto rec = std::make_unique<TOrbRec>(moInd, moSpin);
  TOrbRec* p = rec.get();
  TTypedSavingList<TOrbRec>::Add(rec.release());
  return p;
}

// ---- TMOList ----------------------------------------------------------------------------------

TMOList::TMOList() {
  FVersion = kMOListVersion;
  FMinCompatableVersion = kMOListVersion;
}

int TMOList::KindActiveOrb() const {
  // The member is mutable so that this const getter can reset an invalid kind to 0.
  if (FKindActiveOrb < 0 || FKindActiveOrb > 2) FKindActiveOrb = 0;
  return FKindActiveOrb;
}

// Kinds 0 and 1 both use the alpha slot.
TCustomOrbitals* TMOList::ActiveOrbitals() const { return KindActiveOrb() == 2 ? FBetaOrbitals : FAlphaOrbitals; }

int TMOList::Count() const {
  const TCustomOrbitals* orbs = ActiveOrbitals();
  return orbs ? orbs->Count() : 0;
}

TCustomOrbital* TMOList::Get(int i) const {
  // An index at or past Count gives nullptr; negative indices go on to the list's own Get.
  if (i >= Count()) return nullptr;
  return ActiveOrbitals()->Get(i);
}

// These are the energies of the first and last orbitals. They are the extremes only when the list
// is sorted by energy.
double TMOList::MinEnergy() const { return Count() == 0 ? 0 : ActiveOrbitals()->Get(0)->Energy; }

double TMOList::MaxEnergy() const { return Count() == 0 ? 0 : ActiveOrbitals()->Get(Count() - 1)->Energy; }

double TMOList::MinDelta() const {
  double d = DeltaE();
  const TCustomOrbitals* orbs = ActiveOrbitals();
  // Example: energies -10, -5 and 2 give DeltaE 12 and differences 5 and 7, so the result is 5. An
  // unsorted list can give a negative result.
  for (int i = 0; i + 1 < Count(); ++i) d = std::min(d, orbs->Get(i + 1)->Energy - orbs->Get(i)->Energy);
  return d;
}

int TMOList::NumberOfOccOrbitals() const {
  return KindActiveOrb() == 2 ? NumberOfBetaOccOrbitals : NumberOfAlphaOccOrbitals;
}

// With three alpha and two beta occupied orbitals, two are doubly occupied.
int TMOList::NumberOfDoubleOccOrbitals() const { return std::min(NumberOfAlphaOccOrbitals, NumberOfBetaOccOrbitals); }

std::unique_ptr<TMOList> TMOList::GetCopy() const {
  auto r = std::make_unique<TMOList>();
  r->TotalNumberOfElectrons = TotalNumberOfElectrons;
  r->NumberOfCoreElectrons = NumberOfCoreElectrons;
  r->NumberOfAlphaOccOrbitals = NumberOfAlphaOccOrbitals;
  r->NumberOfBetaOccOrbitals = NumberOfBetaOccOrbitals;
  r->NumberOfBasisFunctions = NumberOfBasisFunctions;
  r->NumberOfLinearNotDepMO = NumberOfLinearNotDepMO;
  r->FKindActiveOrb = KindActiveOrb();
  // The copy shares both list pointers with the original, so only one of them may Clear a given
  // kind; otherwise the list is deleted twice.
  r->FAlphaOrbitals = FAlphaOrbitals;
  r->FBetaOrbitals = FBetaOrbitals;
  return r;
}

void TMOList::Clear() {
  // Only the active slot is freed; the other spin's list stays with whoever else refers to it.
  if (KindActiveOrb() == 2) {
    delete FBetaOrbitals;
    FBetaOrbitals = nullptr;
  } else {
    delete FAlphaOrbitals;
    FAlphaOrbitals = nullptr;
  }
}

// The field order here must match ReadParams exactly: six counters, the kind, then the list block.
void TMOList::WriteParams(TMemoryStream& stream, TIOStream& sw) const {
  TSavingObj::WriteParams(stream, sw);
  sw.Write(static_cast<int32_t>(TotalNumberOfElectrons));
  sw.Write(static_cast<int32_t>(NumberOfCoreElectrons));
  sw.Write(static_cast<int32_t>(NumberOfAlphaOccOrbitals));
  sw.Write(static_cast<int32_t>(NumberOfBetaOccOrbitals));
  sw.Write(static_cast<int32_t>(NumberOfBasisFunctions));
  sw.Write(static_cast<int32_t>(NumberOfLinearNotDepMO));
  // The kind is written after validation, so an invalid stored value becomes 0.
  sw.Write(static_cast<int32_t>(KindActiveOrb()));
  if (const TCustomOrbitals* orbs = ActiveOrbitals())
    WriteChild(sw, *orbs);
  else
    WriteChild(sw, TMOs());  // an empty list keeps the record readable
}

void TMOList::ReadParams(TMemoryStream& stream, TIOStream& sw) {
  TSavingObj::ReadParams(stream, sw);
  auto readInt = [&sw](int& target) {
    int32_t v = target;
    sw.Read(v);
    target = v;
  };
  readInt(TotalNumberOfElectrons);
  readInt(NumberOfCoreElectrons);
  readInt(NumberOfAlphaOccOrbitals);
  readInt(NumberOfBetaOccOrbitals);
  readInt(NumberOfBasisFunctions);
  readInt(NumberOfLinearNotDepMO);
  int kind = FKindActiveOrb;
  readInt(kind);
  // The kind is validated before it selects the slot, so a damaged value cannot pick anything but
  // the alpha or beta slot.
  FKindActiveOrb = (kind < 0 || kind > 2) ? 0 : kind;
  auto block = sw.ReadChildBlock();
  auto orbs = std::make_unique<TMOs>();
  // The read result is kept and the list is installed first, so the orbitals that were read remain
  // even when the exceptions below are raised.
  const bool whole = orbs->GetFromStreamWhole(*block);
  // The slot of the active spin belongs to this object: a list held there before is replaced.
  TCustomOrbitals*& slot = FKindActiveOrb == 2 ? FBetaOrbitals : FAlphaOrbitals;
  delete slot;
  slot = orbs.release();
  // The orbitals read before a failure stay; the failure goes on to the reader of the list (a
  // calculation whose orbitals could not be read is damage, not a calculation without orbitals).
  if (!whole) throw EReadError();
  // A stored count of orbitals damaged into a smaller one (0 among them) reads as a shorter list
  // and leaves the other orbitals' bytes unread: damage too, not a calculation with fewer orbitals.
  if (block->Remaining() > 0) throw EReadError();
  // The occupations are stored with the orbitals, and a calculation sets them from its counts
  // (TMoUnit::BuildAfterKindSet): counts that no longer give the stored occupations were damaged
  // (an occupied count made 0, or overwritten), as is a count made negative.  A calculation
  // stored without occupations is not judged.
  const TCustomOrbitals* held = slot;
  // Example: kind 0, na = 3, nb = 2 and five orbitals give implied = 2 + 2 + 1 + 0 + 0 = 5. Stored
  // occupations 2, 2, 1, 0, 0 sum to 5 and pass. If na is damaged to 0, implied becomes 4 and the
  // difference of 1 raises EReadError.
  double stored = 0, implied = 0;
  const int na = NumberOfAlphaOccOrbitals, nb = NumberOfBetaOccOrbitals;
  for (int i = 0; i < held->Count(); ++i) {
    const double occ = held->Get(i)->OccupationNum;
    // Non-finite occupations count as zero, and magnitudes are summed so that negative values
    // cannot cancel positive ones.
    stored += std::isfinite(occ) ? std::fabs(occ) : 0.0;
    const int n = i + 1;
    implied += FKindActiveOrb == 1   ? (n <= na ? 1.0 : 0.0)
               : FKindActiveOrb == 2 ? (n <= nb ? 1.0 : 0.0)
                                     : (n <= nb ? 2.0 : (n <= na ? 1.0 : 0.0));
  }
  // Negative counts fail even when there are no stored occupations; the comparison is skipped only
  // when the stored sum is below 0.5.
  if (TotalNumberOfElectrons < 0 || na < 0 || nb < 0 || (stored >= 0.5 && std::fabs(stored - implied) > 0.5))
    throw EReadError();
}

}  // namespace zt
