/*
 * Holds radial orbitals as numbered records on a shared grid and moves them between text formats.
 * The first four records form a header: record 0 holds the point count as its third value, record
 * 1 the radii, and records 2 and 3 are carried along. Every record from index 4 on is an orbital
 * curve. GetPoints caches the grid in FPoints, so each path that replaces the header or grid
 * resets that cache. Records are read and written as RECORD files, labels come from a column file,
 * and the other loaders and FromBasis build the header first.
 */
#include "basis/radialorbitals.h"

#include <algorithm>
#include <cmath>

#include "chem/aocodes.h"
#include "chem/aostructure.h"
#include "chem/polyints.h"
#include "chem/shells.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/textutil.h"

namespace zt {

namespace {

const char* const kDataMarker = "********  DATA for multiple pseudo atomic orbitals  *******";
const char* const kPaoSection = "<pseudo.atomic.orbitals.L=";
const char* const kColumnHeader = " NL   J       QQ          KP";

// Every parse error names the source and the 1-based line, as "name, line N: what".
[[noreturn]] void Fail(const std::string& source, int lineNo, const std::string& what) {
  throw EOrbitalFileError(Format("%s, line %d: %s", {source, lineNo, what}));
}

double ParseField(const std::string& text, const std::string& source, int lineNo) {
  try {
    // A conversion failure is rethrown as EConvertError naming the file, the line and the trimmed
    // text.
    return ParseFloat(text);
  } catch (const EConvertError&) {
    throw EConvertError(Format("%s, line %d: '%s' is not a number", {source, lineNo, Trim(text)}));
  }
}

// Splits at blanks and tabs.
std::vector<std::string> Fields(const std::string& s) {
  std::vector<std::string> r;
  std::string cur;
  for (char c : s) {
    // Carriage returns count as separators, so CRLF lines leave no stray character in the last
    // field. Runs of separators give no empty fields.
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!cur.empty()) r.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) r.push_back(std::move(cur));
  return r;
}

// ∫ over the grid of f(k), trapezoid; `use` says whether the interval ending at k counts.
template <typename Fn, typename Use>
double Trapezoid(const TDoubleList& P, int n, Fn f, Use use) {
  double s = 0;
  // Interval k spans P[k-1]..P[k] with the mean of f at its ends; n below 2 gives 0. For P = 0, 1,
  // 2 and f = 0, 2, 4 the sum is 1·1 + 1·3 = 4.
  for (int k = 1; k < n; ++k)
    if (use(k)) s += (P.GetItems(k) - P.GetItems(k - 1)) * (f(k - 1) + f(k)) / 2;
  return s;
}

int Span(const TDoubleList& a, const TDoubleList& b, const TDoubleList& p) {
  // The grid and both curves may differ in length; sums stop at the shortest.
  return std::min({a.Count(), b.Count(), p.Count()});
}

}  // namespace

std::vector<double> DefaultRadialGrid() {
  // Point 0 stays at r = 0; from point 1 on, the radii grow geometrically from 1.5e-5 by the
  // factor q.
  std::vector<double> r(kDefaultRadialPoints, 0.0);
  // q is the N-th root of 150/1.5e-5, but the last point is reached after N-2 steps, so the grid
  // ends below 150.
  const double q = std::pow(150 / 1.5e-5, 1.0 / kDefaultRadialPoints);
  r[1] = 1.5e-5;
  for (int k = 2; k < kDefaultRadialPoints; ++k) r[static_cast<size_t>(k)] = r[static_cast<size_t>(k - 1)] * q;
  return r;
}

std::string FormatRecordNumber(double v) {
  // Zero and non-finite values bypass the digit path. NaN and the infinities get fixed words, and
  // both signed zeros print as the positive zero string.
  if (v == 0 || !std::isfinite(v)) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    return "0.0000000000000000E+000";
  }
  // d.ddddddddddddddd E±xxx with 16 significant digits, rounded as every written number is.
  const std::string s = Format("%.16e", {std::fabs(v)});
  const size_t e = s.find('E');
  // The leading digit moves behind the point and the exponent rises by one: 1.5 becomes
  // 0.15…E+001, and -0.02 becomes -.2…E-001.
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  const int exponent = StrToInt(s.substr(e + 1)) + 1;
  // The exponent is padded to at least three digits.
  return std::string(v < 0 ? "-." : "0.") + digits + "E" + (exponent < 0 ? "-" : "+") +
         Format("%.3d", {std::abs(exponent)});
}

// ---- THFJRec --------------------------------------------------------------------------------------

THFJRec::THFJRec(int ASize)
    : HFJOrb1(std::make_unique<TDoubleList>(ASize)), HFJOrb2(std::make_unique<TDoubleList>(ASize)), Title("temp") {}

// A null curve becomes an empty list, and the second curve is sized to the first, so this
// constructor leaves neither list null.
THFJRec::THFJRec(std::unique_ptr<TDoubleList> ACurve)
    : HFJOrb1(ACurve ? std::move(ACurve) : std::make_unique<TDoubleList>()),
      HFJOrb2(std::make_unique<TDoubleList>(HFJOrb1->Count())) {}

namespace {
template <typename Op>
std::unique_ptr<THFJRec> Pointwise(const THFJRec& r2, const THFJRec& r1, Op op) {
  // The result takes r1's length, L and J2p1. Points missing in r2, or in either second curve,
  // count as 0.
  const int n = r1.HFJOrb1->Count();
  auto r = std::make_unique<THFJRec>(n);
  r->L = r1.L;
  r->J2p1 = r1.J2p1;
  for (int k = 0; k < n; ++k) {
    const double a2 = k < r2.HFJOrb1->Count() ? r2.HFJOrb1->GetItems(k) : 0.0;
    r->HFJOrb1->SetItems(k, op(a2, r1.HFJOrb1->GetItems(k)));
    const double b1 = k < r1.HFJOrb2->Count() ? r1.HFJOrb2->GetItems(k) : 0.0;
    const double b2 = k < r2.HFJOrb2->Count() ? r2.HFJOrb2->GetItems(k) : 0.0;
    r->HFJOrb2->SetItems(k, op(b2, b1));
  }
  return r;
}
}  // namespace

std::unique_ptr<THFJRec> THFJRec::CreateDiff(const THFJRec& HFJRec2, const THFJRec& HFJRec1) {
  auto r = Pointwise(HFJRec2, HFJRec1, [](double a, double b) { return a - b; });
  // Occ is subtracted in the same order as the curves.
  r->Occ = HFJRec2.Occ - HFJRec1.Occ;
  r->Title = HFJRec2.Title + " minus " + HFJRec1.Title;
  return r;
}

std::unique_ptr<THFJRec> THFJRec::CreateRatio(const THFJRec& HFJRec2, const THFJRec& HFJRec1) {
  // Divisors below 1e-12 in magnitude give the marker 100000 instead of an infinity or NaN. Occ
  // here is HFJRec1.Occ minus HFJRec2.Occ.
  auto r = Pointwise(HFJRec2, HFJRec1, [](double a, double b) { return std::fabs(b) < 1e-12 ? 100000.0 : a / b; });
  r->Occ = HFJRec1.Occ - HFJRec2.Occ;
  r->Title = HFJRec2.Title + " / " + HFJRec1.Title;
  return r;
}

std::unique_ptr<THFJRec> THFJRec::CreateSum(const THFJRec& HFJRec2, const THFJRec& HFJRec1, double Coef1,
                                            double Coef2) {
  // Coef1 weights HFJRec2 and Coef2 weights HFJRec1, for the curves, Occ and the title alike:
  // CreateSum(a, b, 2, 1) gives 2·a + b.
  auto r = Pointwise(HFJRec2, HFJRec1, [=](double a, double b) { return Coef1 * a + Coef2 * b; });
  r->Occ = Coef1 * HFJRec2.Occ + Coef2 * HFJRec1.Occ;
  r->Title = FloatToStr(Coef1) + " * " + HFJRec2.Title + " plus " + FloatToStr(Coef2) + " * " + HFJRec1.Title;
  return r;
}

std::unique_ptr<THFJRec> THFJRec::GetCopy() const {
  auto r = std::make_unique<THFJRec>(HFJOrb1->GetCopyList());
  r->HFJOrb2 = HFJOrb2->GetCopyList();
  r->L = L;
  r->J2p1 = J2p1;
  r->Occ = Occ;
  r->Factor1 = Factor1;
  r->n = n;
  r->Title = Title;
  return r;
}

std::unique_ptr<TDoubleList> THFJRec::GetValues(int nPoints) const {
  const auto& v = HFJOrb1->Items();
  // A negative nPoints gives an empty list; a request beyond the curve's length is cut to that
  // length.
  const size_t m = std::min(v.size(), static_cast<size_t>(std::max(nPoints, 0)));
  return std::make_unique<TDoubleList>(std::vector<double>(v.begin(), v.begin() + static_cast<ptrdiff_t>(m)));
}

std::unique_ptr<TDoubleList> THFJRec::GetValues2(int nPoints) const {
  const auto& v = HFJOrb2->Items();
  const size_t m = std::min(v.size(), static_cast<size_t>(std::max(nPoints, 0)));
  return std::make_unique<TDoubleList>(std::vector<double>(v.begin(), v.begin() + static_cast<ptrdiff_t>(m)));
}

// ---- THFJRecs ------------------------------------------------------------------------------------

THFJRec* THFJRecs::Get(int I) const {
  // Out-of-range indices are stopped by CheckListIndex before the vector is read.
  CheckListIndex(I, Count());
  return items_[static_cast<size_t>(I)].get();
}

int THFJRecs::Add(std::unique_ptr<THFJRec> rec) {
  items_.push_back(std::move(rec));
  // Returns the new record's index.
  return Count() - 1;
}

THFJRec* THFJRecs::GetByTitle(const std::string& ATitle) const {
  // The search runs from the end, so among duplicate titles the most recently added record wins.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->Title == ATitle) return it->get();
  return nullptr;
}

// ---- THFJ: construction ----------------------------------------------------------------------

THFJ::THFJ() : HFJRecs(std::make_unique<THFJRecs>()) {}

// A null list is replaced by an empty one, so HFJRecs is set after construction.
THFJ::THFJ(std::unique_ptr<THFJRecs> AHFJRecs) : HFJRecs(AHFJRecs ? std::move(AHFJRecs) : std::make_unique<THFJRecs>()) {}

void THFJ::SetDefaultHeader(int nPoints) {
  auto r0 = std::make_unique<THFJRec>(nPoints);
  // Record 0 needs three values to hold the count at index 2. For nPoints of 2 or less it stays
  // all zero, and GetNumberOfPoints then reports 0.
  if (nPoints > 2) r0->HFJOrb1->SetItems(2, nPoints);
  HFJRecs->Add(std::move(r0));
  auto r1 = std::make_unique<THFJRec>(nPoints);
  // Only the default size gets the default grid. Other sizes leave record 1 zero for the caller to
  // fill, as LoadFromOpenMX and LoadFromSimple do.
  if (nPoints == kDefaultRadialPoints) r1->HFJOrb1->Items() = DefaultRadialGrid();
  HFJRecs->Add(std::move(r1));
  HFJRecs->Add(std::make_unique<THFJRec>(nPoints));
  HFJRecs->Add(std::make_unique<THFJRec>(nPoints));
  // The header is appended, not substituted, so callers rebuilding a set replace HFJRecs first.
  // The cached grid is dropped so that GetPoints rereads record 1.
  FPoints.reset();
}

std::unique_ptr<THFJ> THFJ::CreateEmpty(const THFJ* HFJSource) {
  auto h = std::make_unique<THFJ>();
  // A source with fewer than four records is treated like none: the default header is built
  // instead of a partial copy.
  if (HFJSource && HFJSource->HFJRecs->Count() >= 4) {
    for (int i = 0; i < 4; ++i) h->HFJRecs->Add(HFJSource->HFJRecs->Get(i)->GetCopy());
    h->Head = HFJSource->Head;
  } else {
    h->SetDefaultHeader(kDefaultRadialPoints);
  }
  return h;
}

std::unique_ptr<THFJ> THFJ::LoadFromFile(const std::string& FileName, const std::string& HFJFileName) {
  auto h = std::make_unique<THFJ>();
  h->ReadRecordLines(ReadTextFileLines(FileName), FileName);
  // Without a second file name, the orbital records stay without the n, L, J2p1, Occ and Title
  // that CompleteData would set.
  if (!HFJFileName.empty()) h->CompleteData(HFJFileName);
  return h;
}

void THFJ::ReadRecordLines(const std::vector<std::string>& lines, const std::string& source) {
  size_t i = 0;
  // Blank lines between records (and at the end) are passed over.
  auto skipBlank = [&] {
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
  };
  skipBlank();
  // A file holding only blank lines raises EFileEnded rather than a format error.
  if (i >= lines.size()) throw EFileEnded();
  while (i < lines.size()) {
    // Any non-blank text before the first RECORD line is rejected; the word may appear anywhere in
    // the line.
    if (!ContainsText(lines[i], "RECORD"))
      Fail(source, static_cast<int>(i + 1), "a record must begin with a RECORD line");
    const int recordLine = static_cast<int>(i + 1);
    ++i;
    std::vector<double> v1, v2;
    // A record's points run until the next line containing RECORD or the end of the file; blank
    // lines inside a record are skipped.
    for (; i < lines.size() && !ContainsText(lines[i], "RECORD"); ++i) {
      const std::string& s = lines[i];
      if (Trim(s).empty()) continue;
      const std::vector<std::string> f = Fields(s);
      const int lineNo = static_cast<int>(i + 1);
      if (f.size() != 3) Fail(source, lineNo, Format("expected three numbers, found %d fields", {static_cast<int>(f.size())}));
      int k = 0;
      if (!TryStrToInt(f[0], k)) Fail(source, lineNo, "'" + f[0] + "' is not a point number");
      // Points must be numbered 1, 2, 3 and so on without gaps; a record starting at 0 fails on
      // its first line.
      if (k != static_cast<int>(v1.size()) + 1)
        Fail(source, lineNo, Format("point %d where point %d was expected", {k, static_cast<int>(v1.size()) + 1}));
      v1.push_back(ParseField(f[1], source, lineNo));
      v2.push_back(ParseField(f[2], source, lineNo));
    }
    if (v1.empty()) {
      // An empty record at the end of the file is reported as EFileEnded, and one in the middle as
      // a format error on its RECORD line.
      if (i >= lines.size()) throw EFileEnded();  // the file ends where the record's points should be
      Fail(source, recordLine, "the record holds no points");
    }
    auto rec = std::make_unique<THFJRec>(std::make_unique<TDoubleList>(std::move(v1)));
    rec->HFJOrb2 = std::make_unique<TDoubleList>(std::move(v2));
    HFJRecs->Add(std::move(rec));
    skipBlank();
  }
  // The header checks run only after every record is read, so a short record anywhere fails the
  // whole load.
  CheckHeader(source);
}

void THFJ::CheckHeader(const std::string& source) const {
  if (HFJRecs->Count() < 4)
    throw EOrbitalFileError(Format("%s: %d records, the four header records are missing", {source, HFJRecs->Count()}));
  const int n = GetNumberOfPoints();
  if (n < 1) throw EOrbitalFileError(source + ": the first record does not give the number of points");
  // Records may be longer than the grid but not shorter. Values beyond the point count are kept,
  // but GetPoints, the overlaps and Norm ignore them.
  for (int r = 0; r < HFJRecs->Count(); ++r)
    if (HFJRecs->Get(r)->HFJOrb1->Count() < n)
      throw EOrbitalFileError(Format("%s: record %d has %d points, the grid %d", {source, r + 1,
                                                                                  HFJRecs->Get(r)->HFJOrb1->Count(), n}));
}

// ---- THFJ: grid and integrals ----------------------------------------------------------------------

int THFJ::GetNumberOfPoints() const {
  if (HFJRecs->Count() < 1 || HFJRecs->Get(0)->HFJOrb1->Count() < 3) return 0;
  // The count is stored as a double and rounded half to even, so 240.4 and 240.5 both read as 240.
  return static_cast<int>(RoundHalfEven(HFJRecs->Get(0)->HFJOrb1->GetItems(2)));
}

const TDoubleList& THFJ::GetPoints() const {
  // The cache is filled once; anything that changes record 0 or 1 must reset FPoints, or old radii
  // are used.
  if (!FPoints) {
    if (HFJRecs->Count() < 2) {
      FPoints = std::make_unique<TDoubleList>();
    } else {
      // Only the first GetNumberOfPoints values of record 1 form the grid.
      FPoints = HFJRecs->Get(1)->GetValues(GetNumberOfPoints());
    }
  }
  return *FPoints;
}

int THFJ::GetMaxL() const {
  // With no orbital records the result is -1; header records are never counted.
  int m = -1;
  for (int i = 4; i < HFJRecs->Count(); ++i) m = std::max(m, HFJRecs->Get(i)->L);
  return m;
}

// This is the trapezoid integral of the squared first curve over the grid, with no extra radial
// weight.
double THFJ::GetSqr(int I) const { return GetOverlap(*HFJRecs->Get(I)->HFJOrb1, *HFJRecs->Get(I)->HFJOrb1, GetPoints()); }

void THFJ::Norm() {
  const int n = GetNumberOfPoints();
  for (int i = 4; i < HFJRecs->Count(); ++i) {
    const double s = GetSqr(i);
    // An orbital of zeros has nothing to scale; dividing would only fill it with NaN.
    if (!(s > 0)) continue;
    const double f = 1 / std::sqrt(s);
    TDoubleList& v = *HFJRecs->Get(i)->HFJOrb1;
    // Only the first n grid points are scaled; values past the grid stay as they were.
    for (int k = 0; k < std::min(n, v.Count()); ++k) v.SetItems(k, v.GetItems(k) * f);
  }
}

double THFJ::GetOverlap(const TDoubleList& HFJOrb1, const TDoubleList& HFJOrb2, const TDoubleList& Points) {
  return Trapezoid(
      Points, Span(HFJOrb1, HFJOrb2, Points), [&](int k) { return HFJOrb1.GetItems(k) * HFJOrb2.GetItems(k); },
      [](int) { return true; });
}

double THFJ::GetOverlap(const THFJRec& HFJRec1, const THFJRec& HFJRec2, const TDoubleList& Points) {
  // Only the first curves of the two records enter; HFJOrb2 is ignored.
  return GetOverlap(*HFJRec1.HFJOrb1, *HFJRec2.HFJOrb1, Points);
}

double THFJ::GetOverlapDotR(const TDoubleList& HFJOrb1, const TDoubleList& HFJOrb2, const TDoubleList& Points) {
  const int n = Span(HFJOrb1, HFJOrb2, Points);
  double s = 0;
  for (int k = 1; k < n; ++k) {
    const double r0 = Points.GetItems(k - 1), r1 = Points.GetItems(k);
    // Each interval's mean product is weighted by its midpoint radius. Points 1 and 3 with
    // products 2 and 4 add 2·3·2 = 12.
    s += (r1 - r0) * (HFJOrb1.GetItems(k - 1) * HFJOrb2.GetItems(k - 1) + HFJOrb1.GetItems(k) * HFJOrb2.GetItems(k)) /
         2 * (r0 + r1) / 2;
  }
  return s;
}

double THFJ::GetOverlapRc(int I, int J, double Rc) const {
  const TDoubleList& P = GetPoints();
  const TDoubleList &a = *HFJRecs->Get(I)->HFJOrb1, &b = *HFJRecs->Get(J)->HFJOrb1;
  // An interval counts only when its outer end lies within Rc, so an interval that is partly
  // inside is left out.
  return Trapezoid(
      P, Span(a, b, P), [&](int k) { return a.GetItems(k) * b.GetItems(k); },
      [&](int k) { return P.GetItems(k) <= Rc; });
}

void THFJ::CutAllFunctions(double RCut) {
  const TDoubleList& P = GetPoints();
  int i = 0;
  // With radii rising along the grid, i is the number of points below RCut.
  for (double r : P.Items())
    if (r < RCut) ++i;
  // Zeroing starts one point earlier, at the last point below RCut. For radii 0, 1, 2, 3 and RCut
  // 2.5, i is 3, so points 2 and 3 are cleared.
  const int from = std::max(i - 1, 0);
  // Only orbital records are cut, over their full length; the header keeps its grid.
  for (int r = 4; r < HFJRecs->Count(); ++r) {
    TDoubleList& v = *HFJRecs->Get(r)->HFJOrb1;
    for (int k = from; k < v.Count(); ++k) v.SetItems(k, 0.0);
  }
}

// ---- THFJ: files ----------------------------------------------------------------------------------

std::vector<std::string> THFJ::GetHFJinp() const {
  // A set that was not read from an input file has no head: the column header alone stands in
  // for it, so that the file can be read back.
  std::vector<std::string> lines = Head.empty() ? std::vector<std::string>{kColumnHeader} : Head;
  // A blank line separates the head from the orbital lines; CompleteDataFromLines skips exactly
  // this line after the header.
  lines.emplace_back();
  for (int i = 4; i < HFJRecs->Count(); ++i) {
    const THFJRec& r = *HFJRecs->Get(i);
    // Orbitals are numbered from 1 after the header records. J2p1 - 1 gives 2J, so J2p1 = 4 prints
    // (3/2). The occupation column is written as 0.0000 whatever Occ holds.
    lines.push_back(Format("%4d%6d%1s (%d/2)   0.0000         1", {i - 3, r.n, LToStr(r.L), r.J2p1 - 1}));
  }
  return lines;
}

std::vector<std::string> THFJ::GetRecordLines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < HFJRecs->Count(); ++i) {
    const THFJRec& r = *HFJRecs->Get(i);
    // Header records are written too, so ReadRecordLines can read the file back with its four
    // header records.
    lines.push_back(Format("     RECORD =%4d", {i + 1}));
    for (int k = 0; k < r.HFJOrb1->Count(); ++k) {
      // A second curve shorter than the first is padded with 0, so every line keeps the three
      // fields the reader requires.
      const double b = k < r.HFJOrb2->Count() ? r.HFJOrb2->GetItems(k) : 0.0;
      lines.push_back(Format("%12d  ", {k + 1}) + FormatRecordNumber(r.HFJOrb1->GetItems(k)) + "  " +
                      FormatRecordNumber(b));
    }
  }
  return lines;
}

void THFJ::SaveToFile(const std::string& FileName) const {
  // The companion file's name is the record file's name plus ".hfj.inp".
  WriteTextFileLines(FileName, GetRecordLines());
  WriteTextFileLines(FileName + ".hfj.inp", GetHFJinp());
}

void THFJ::CompleteData(const std::string& HFJFileName) {
  CompleteDataFromLines(ReadTextFileLines(HFJFileName), HFJFileName);
}

void THFJ::CompleteDataFromLines(const std::vector<std::string>& lines, const std::string& source) {
  size_t i = 0;
  Head.clear();
  bool found = false;
  for (; i < lines.size(); ++i) {
    // Every line up to and including the column header becomes Head, which GetHFJinp writes back.
    Head.push_back(lines[i]);
    // Either header form is accepted, with or without the NC column.
    if (ContainsText(lines[i], kColumnHeader) || ContainsText(lines[i], "NL   J       QQ     NC   KP")) {
      found = true;
      ++i;
      break;
    }
  }
  if (!found) throw EOrbitalFileError(source + ": the column header \" NL   J       QQ          KP\" is missing");
  // The loop's ++i already passed the header; this one passes the line after it.
  ++i;  // the line after the header
  struct TLine {
    int n, L, J2p1, lineNo;
    double Occ;
    std::string Title;
  };
  std::vector<TLine> orbitals;
  // Orbital lines run until the first blank line or the end of the file.
  for (; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
    const std::string& s = lines[i];
    const int lineNo = static_cast<int>(i + 1);
    TLine t;
    t.lineNo = lineNo;
    // Fields are read at fixed positions, not split at blanks, so every orbital line must keep the
    // column layout.
    if (!TryStrToInt(Trim(Copy(s, 5, 6)), t.n)) Fail(source, lineNo, "no principal quantum number in columns 5-10");
    t.L = StrToL(Copy(s, 11, 1));
    const std::string inBrackets = GetTextBetween(s, "(", ")");
    int twoJ = 0;
    if (!TryStrToInt(Trim(GetTextBefore(inBrackets, "/")), twoJ)) Fail(source, lineNo, "no (2J/2) field");
    // The bracket holds 2J over 2, so (1/2) gives J2p1 = 2.
    t.J2p1 = twoJ + 1;
    t.Occ = ParseField(Copy(s, 19, 8), source, lineNo);
    t.Title = Trim(Copy(s, 8, 10));
    orbitals.push_back(t);
  }
  // An orbital line without a matching record fails on its own line instead of indexing past the
  // list.
  auto record = [&](int index, int lineNo) -> THFJRec& {
    if (index >= HFJRecs->Count())
      Fail(source, lineNo, Format("the record file has no record %d for this orbital", {index + 1}));
    return *HFJRecs->Get(index);
  };
  // s counts the extra records inserted so far; each one pushes later lines one record further.
  int s = 0;
  for (size_t t = 0; t < orbitals.size(); ++t) {
    const TLine& o = orbitals[t];
    THFJRec& r = record(4 + static_cast<int>(t) + s, o.lineNo);
    r.n = o.n;
    r.L = o.L;
    r.J2p1 = o.J2p1;
    r.Occ = o.Occ;
    r.Title = o.Title;
    // Lines with L of 0 or below take one record each and get no partner.
    if (o.L <= 0) continue;
    // A next line with the same n and L is the other J component; both lines fill consecutive
    // records as given.
    if (t + 1 < orbitals.size() && orbitals[t + 1].n == o.n && orbitals[t + 1].L == o.L) {
      // The complete shell: the partner line follows and is read as it stands.
      const TLine& p = orbitals[t + 1];
      THFJRec& q = record(4 + static_cast<int>(t + 1) + s, p.lineNo);
      q.n = p.n;
      q.L = p.L;
      q.J2p1 = p.J2p1;
      q.Occ = p.Occ;
      q.Title = p.Title;
      ++t;
      continue;
    }
    // A lone line with L above 0 at the very end keeps the J2p1 read from its bracket and adds no
    // record.
    if (t + 1 == orbitals.size()) continue;  // the last orbital line gets no partner
    r.J2p1 = 2 * o.L;
    ++s;
    THFJRec& q = record(4 + static_cast<int>(t) + s, o.lineNo);
    q.n = o.n;
    q.L = o.L;
    q.J2p1 = 2 * o.L + 2;
    q.Occ = 0;
    q.Title = o.Title + "_ad";
  }
}

void THFJ::LoadFromOpenMX(const std::string& FileName, int numS, int numP, int numD, int numF, int numG, int numH,
                          int numI) {
  const std::vector<std::string> lines = ReadTextFileLines(FileName);
  // The marker is searched from the top; sections are then searched only from the marker on.
  size_t data = 0;
  while (data < lines.size() && !ContainsText(lines[data], kDataMarker)) ++data;
  if (data >= lines.size()) throw EOrbitalFileError(FileName + ": no \"DATA for multiple pseudo atomic orbitals\" line");
  if (data + 2 >= lines.size()) throw EFileEnded();
  int lmax = 0;
  {
    const std::string after = GetTextAfter(lines[data + 2], "PAO.Lmax");
    // PAO.Lmax is read from the second line after the marker, as the first token after that word.
    if (!TryStrToInt(GetToken(after, 1), lmax)) Fail(FileName, static_cast<int>(data + 3), "no PAO.Lmax");
  }
  auto findSection = [&](int L) -> size_t {
    const std::string marker = kPaoSection + std::to_string(L);
    for (size_t i = data; i < lines.size(); ++i)
      if (ContainsText(lines[i], marker)) return i;
    return lines.size();
  };
  const size_t s0 = findSection(0);
  if (s0 >= lines.size()) throw EOrbitalFileError(FileName + ": no \"<pseudo.atomic.orbitals.L=0\" section");
  std::vector<double> grid;
  // The L=0 section supplies the grid: one radius per line, read at position 19, until a line
  // containing ">".
  for (size_t i = s0 + 1; i < lines.size() && !ContainsText(lines[i], ">"); ++i)
    grid.push_back(ParseField(Copy(lines[i], 19, 19), FileName, static_cast<int>(i + 1)));
  if (grid.empty()) throw EOrbitalFileError(FileName + ": the L=0 section has no radii");
  const int N = static_cast<int>(grid.size());
  // With fewer than three radii, record 0 could not hold the point count.
  if (N < 3) throw EOrbitalFileError(FileName + ": fewer than three radii");
  // The previous records are discarded before SetDefaultHeader appends a fresh header of N points.
  HFJRecs = std::make_unique<THFJRecs>();
  SetDefaultHeader(N);
  // The radii that were read replace whatever grid SetDefaultHeader left in record 1.
  HFJRecs->Get(1)->HFJOrb1->Items() = grid;
  FPoints.reset();
  const int wanted[7] = {numS, numP, numD, numF, numG, numH, numI};
  for (int L = 0; L <= lmax; ++L) {
    // An L beyond 6 has no requested count and is skipped, as is any L for which the caller asks
    // for none.
    const int num = L < 7 ? wanted[L] : 0;
    if (num <= 0) continue;
    const size_t sec = findSection(L);
    if (sec >= lines.size()) throw EOrbitalFileError(Format("%s: no \"<pseudo.atomic.orbitals.L=%d\" section", {FileName, L}));
    const int first = HFJRecs->Count();
    for (int d = 0; d < num; ++d) {
      auto r = std::make_unique<THFJRec>(N);
      r->n = d + 1;
      r->L = L;
      r->Title = std::to_string(d + 1) + LToStr(L);
      // J2p1 is 2 for s and 2L otherwise.
      r->J2p1 = L == 0 ? 2 : 2 * L;
      HFJRecs->Add(std::move(r));
    }
    int k = 0;
    // Each line of an L section gives, for each requested orbital d, a value at position 38 + 19d.
    // The section may not run longer than the grid.
    for (size_t i = sec + 1; i < lines.size() && !ContainsText(lines[i], ">"); ++i, ++k) {
      if (k >= N) Fail(FileName, static_cast<int>(i + 1), "more lines than radii in the L=0 section");
      for (int d = 0; d < num; ++d) {
        const double v = ParseField(Copy(lines[i], 38 + 19 * d, 19), FileName, static_cast<int>(i + 1));
        // Values are multiplied by their radius before storing: 0.5 at r = 2 is stored as 1.
        HFJRecs->Get(first + d)->HFJOrb1->SetItems(k, v * grid[static_cast<size_t>(k)]);
      }
    }
  }
  Title = "HFJ_OpenMX";
}

void THFJ::LoadFromSimple(const std::string& FileName) {
  // Trailing and leading blank lines are dropped; a blank line between data lines still fails
  // because it lacks two fields.
  std::vector<std::string> lines = ReadTextFileLines(FileName);
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  size_t first = 0;
  while (first < lines.size() && Trim(lines[first]).empty()) ++first;
  // Every remaining line is one grid point.
  const int N = static_cast<int>(lines.size() - first);
  if (N < 3) throw EOrbitalFileError(Format("%s: %d lines, a curve needs at least three points", {FileName, N}));
  HFJRecs = std::make_unique<THFJRecs>();
  SetDefaultHeader(N);
  auto orb = std::make_unique<THFJRec>(N);
  orb->n = 1;
  orb->L = 0;
  orb->J2p1 = 2;
  orb->Title = "1S";
  TDoubleList& grid = *HFJRecs->Get(1)->HFJOrb1;
  for (int k = 0; k < N; ++k) {
    const int lineNo = static_cast<int>(first) + k + 1;
    const std::vector<std::string> f = Fields(lines[first + static_cast<size_t>(k)]);
    if (f.size() < 2) Fail(FileName, lineNo, "expected a radius and a value");
    grid.SetItems(k, ParseField(f[0], FileName, lineNo));
    // Only the first two fields are read; further fields on a line are ignored.
    orb->HFJOrb1->SetItems(k, ParseField(f[1], FileName, lineNo));
  }
  HFJRecs->Add(std::move(orb));
  // Record 1 was just rewritten, so the cached grid is cleared.
  FPoints.reset();
  Title = "HFJ_Simple";
}

// ---- sampling a Gaussian basis ---------------------------------------------------------------------

std::unique_ptr<THFJ> THFJ::FromBasis(const TBasis& ABasis, const TAtom& Atom, const THFJ* HFJSource) {
  auto h = CreateEmpty(HFJSource);
  h->Title = "HFJ";
  // Without the basis's atom list there are no AOs to sample, and only the header is returned.
  if (!ABasis.ParentAtoms) return h;
  // The basis's own order cuts its shells; without one known the program's own order serves.
  int ordering = ABasis.AOsOrdering;
  // The test asks for the s-shell codes of the basis order; an order with no code list falls back
  // to kOrderDefault.
  if (!GetShellAOCodes(0, false, ordering, true)) ordering = kOrderDefault;
  TAOStructure st(*ABasis.ParentAtoms, ordering);
  const TDoubleList& P = h->GetPoints();
  const int np = P.Count();
  // Only the atom's own AO range is walked; a position outside the structure or the basis ends the
  // walk.
  for (int p = Atom.FirstPosInOccLst; p <= Atom.LastPosInOccLst; ++p) {
    int kind = 0;
    if (p < 0 || p >= st.AOItems().Count() || p >= ABasis.Size()) break;
    // Only the first AO of each shell is sampled, giving one radial record per shell.
    if (!st.AOItems().IsNewBasisFunction(p, ordering, kind)) continue;
    const TBasisFunction& f = *ABasis.Get(p);
    const int L = GetLOfAO(f.m);
    if (L < 0) continue;
    const std::vector<double> a = f.ContractedGaussFunctionTerm->Alphas(), c = f.ContractedGaussFunctionTerm->Coefs();
    double S = 0;
    for (size_t k = 0; k < a.size(); ++k)
      for (size_t l = 0; l < a.size(); ++l) S += c[k] * c[l] * RadialGaussIntegralInf(2 * L + 2, a[k] + a[l]);
    // S sums the coefficient pairs through RadialGaussIntegralInf. A non-positive S gives factor 0
    // and an all-zero curve.
    const double N = S > 0 ? 1 / std::sqrt(S) : 0.0;
    auto r = std::make_unique<THFJRec>(np);
    for (int j = 0; j < np; ++j) {
      const double x = P.GetItems(j);
      double g = 0;
      for (size_t k = 0; k < a.size(); ++k) g += c[k] * std::exp(-a[k] * x * x);
      // Each point stores N·r^(L+1)·Σ c_k·exp(-a_k·r²).
      r->HFJOrb1->SetItems(j, N * std::pow(x, L + 1) * g);
    }
    r->L = L;
    r->J2p1 = L == 0 ? 2 : 2 * L;
    r->Coeff = f.Coeff;
    const TAO* ao = ABasis.ParentAtoms->GetAO(p);
    const TAtom* owner = ABasis.ParentAtoms->GetAtom(p);
    // n is the AO's main quantum number plus L, or L alone when the AO or its atom is not found.
    r->n = (ao && owner ? owner->AOs.GetMainQuantumNum(ao) : 0) + L;
    // The title follows the orbital column of the .hfj.inp file: n, the L letter and 2J/2, for
    // example (1/2) for a p shell with J2p1 = 2.
    r->Title = Format("%6d%1s (%d/2)", {r->n, LToStr(L), r->J2p1 - 1});
    h->HFJRecs->Add(std::move(r));
  }
  return h;
}

}  // namespace zt
