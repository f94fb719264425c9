// Gaussian reader: effective core potentials and the integral matrices dumped into an output.
#include <array>
#include <cmath>

#include "core/format.h"
#include "core/progress.h"
#include "core/textutil.h"
#include "import/gaussian.h"
#include "import/gaussianinternal.h"

namespace zt {

using namespace gaussian_internal;

namespace {

// S, P, D, ... L as angular momenta 0 to 9; -1 for other text.
int ShellTypeOf(const std::string& token) {
  // The index of the letter in kLetters is the angular momentum, and the match ignores case: "d"
  // becomes 'D' at index 2 and gives 2. Only one-character tokens count, so "SP" gives -1.
  static const std::string kLetters = "SPDFGHIJKL";
  if (token.size() != 1) return -1;
  const size_t i = kLetters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(token[0]))));
  return i == std::string::npos ? -1 : static_cast<int>(i);
}

constexpr const char* kNoPotential = "No pseudopotential on this center";
// Looked for with both sides lowercased, so its case in the file does not matter. The text has 33
// characters, which sets the offset used further down.
constexpr const char* kSameAs = "Pseudopotential same as on center";

}  // namespace

std::unique_ptr<TECP> TGaussianReader::ReadPseudoPetential(const std::string& fileName, TAtoms* /*atoms*/) {
  int lineNum = 0;
  TGaussFile g(fileName, lineNum);
  g.Rewind();
  // Returns nullptr only when no heading exists. A table that is present but empty gives an ECP
  // with an empty list.
  if (!g.Find("Pseudopotential Parameters")) return nullptr;
  auto ecp = std::make_unique<TECP>();
  TRLPseudoPetentials& list = *ecp->RLPseudoPetentials;
  try {
    g.Skip(5);  // the heads; the fifth line is the first centre line
    // Centre rows carry text in columns 1-20. A blank start or a "====" line ends the table.
    while (!IsEmptyStr(Columns(g.S(), 1, 20)) && !ContainsText(g.S(), "====")) {
      const std::string first = GetToken(g.S(), 1);
      if (!IsDigitsOnly(first)) {
        // Newer versions print a "Centers: 1 3 4" line above each centre's row; it is no centre.
        g.Next();
        continue;
      }
      const int z = StrToInt(GetToken(g.S(), 2));
      // Element numbers and electron counts of real atoms; others are no table of potentials.
      constexpr int kMaxCharge = 1000;
      if (z < 0 || z > kMaxCharge) throw EConvertError("atomic number " + IntToStr(z) + " of a centre");
      const std::string valence = GetToken(g.S(), 3);
      int core = 0;
      bool noPotential = false;
      // The core count is z minus the valence count: z = 26 with 16 valence electrons gives core
      // 10. An empty token or one holding a point leaves core at 0.
      if (!valence.empty() && valence.find('.') == std::string::npos) {
        int v = 0;
        if (TryStrToInt(valence, v)) {
          if (v < 0 || v > kMaxCharge) throw EConvertError(IntToStr(v) + " valence electrons of a centre");
          core = z - v;
        }
        else if (ContainsText(g.S(), kNoPotential))
          noPotential = true;  // the note stands where the count would
        else
          throw EConvertError("'" + valence + "' is not a valid number of valence electrons");
      }
      // Each centre row adds exactly one potential, in file order. That is why a "same as on
      // center n" line can be looked up as list entry n-1.
      TRLPseudoPetential* potential = new TRLPseudoPetential(z, core);
      list.Add(potential);
      g.Next();
      // A centre without a potential has no block lines, so the current line is already the next
      // centre.
      if (noPotential) continue;
      // Block lines keep columns 1-20 blank. A line with text there is the next centre.
      while (!ContainsText(g.S(), kNoPotential) && IsEmptyStr(Columns(g.S(), 1, 20))) {
        const std::string& s = g.S();
        const size_t same = LowerCase(s).find(LowerCase(kSameAs));
        if (same != std::string::npos) {
          // A copy of the parts of an earlier centre's potential.
          const std::string number = Trim(ColumnsFrom(s, static_cast<int>(same) + 1 + 34));
          int centre = 0;
          // The number must name a centre already read, and not the centre being read (its list
          // entry is `potential` itself).
          if (!TryStrToInt(number, centre) || centre < 1 || centre > list.Count() || list.Get(centre - 1) == potential)
            throw EConvertError("the potential refers to centre '" + number + "', which has not been read");
          std::unique_ptr<TSavingObj> copy = list.Get(centre - 1)->RLItems->GetFullCopy();
          // The copied items replace this potential's own RLItems.
          potential->RLItems.reset(static_cast<TRLItems*>(copy.release()));
          g.Next();
          continue;
        }
        const int shellType = ShellTypeOf(GetToken(s, 1));
        // A letter that is not a known shell type gives block type 0. The second argument is
        // whether the line contains "and up".
        TRLItem* part = potential->AddBlock(shellType < 0 ? 0 : shellType, ContainsText(s, "and up"));
        g.Next();
        // A line is a primitive row while columns 35-64 hold at least 11 characters after
        // trimming. A "=====" line also ends the block.
        while (Trim(Columns(g.S(), 35, 30)).size() >= 11 && !ContainsText(g.S(), "=====")) {
          const std::string& t = g.S();
          int pos = 1;
          // ReadInt moves `pos` past the power. The exponent (18 columns), coefficient (17
          // columns) and an optional spin-orbit value from column 37 are then counted from there.
          const int power = ReadInt(t, pos);
          const std::string_view rest = ColumnsFrom(t, pos);
          const double exponent = NumberField(Columns(rest, 1, 18));
          const double coefficient = NumberField(Columns(rest, 19, 17));
          const std::string so = Trim(ColumnsFrom(rest, 37));
          // A row without a spin-orbit column gets 0.
          const double soCoefficient = so.empty() ? 0.0 : NumberField(so);
          part->PseudoItems->Add(new TPseudoItem(power, exponent, coefficient, power, exponent, soCoefficient));
          g.Next();
        }
      }
      // The centre's note ends it; go on with the next centre.
      if (ContainsText(g.S(), kNoPotential)) g.Next();
    }
  } catch (const EFileEnded&) {
    RaiseGaussianReadError(fileName, lineNum, "the file ends inside the table of pseudopotentials");
  } catch (const EGaussianReadError&) {
    // Rethrown as it is, so that an error already carrying its cause is not wrapped a second time
    // by the handler below.
    throw;
  } catch (const std::exception& e) {
    RaiseGaussianReadError(fileName, lineNum, e.what());
  }
  return ecp;
}

// Reads a symmetric matrix printed as a lower triangle in blocks of columns. Each block starts
// with a line of column numbers, whose count c gives the block width. Rows a..n-1 follow, each
// with columns a..min(row, last) in 14-character fields from column 8. Example with n = 7 and c =
// 5: rows 0-6 hold columns 0-4 (row 2 only 0-2), then a second block with a = 5 holds rows 5-6.
std::unique_ptr<TQMatrix> TGaussianReader::ReadTwoDMatrix(int& lineNum, TTextFile& f, std::string& s, int n) {
  if (n < 0) throw EConvertError("a matrix of negative order " + IntToStr(n));
  auto m = std::make_unique<TQMatrix>(n);
  int a = 0;
  while (a < n) {
    ReadLine(lineNum, f, s);
    const int c = TokenCount(s);
    if (c < 1) throw EConvertError("a block of the matrix has no column numbers");
    // Clamped so that a header naming more columns than remain cannot index past n.
    const int lastColumn = std::min(a + c, n) - 1;
    for (int j = a; j < n; ++j) {
      ReadLine(lineNum, f, s);
      const int top = std::min(j, lastColumn);
      for (int k = a; k <= top; ++k) {
        const double v = NumberField(Columns(s, 8 + 14 * (k - a), 14));
        (*m)(j, k) = v;
        (*m)(k, j) = v;
      }
    }
    a += c;
  }
  return m;
}

std::unique_ptr<TOneElectronIntegrals> TGaussianReader::ReadOneElectronIntegrals(const std::string& fileName,
                                                                                 const std::string& title, int size) {
  int lineNum = 0;
  TGaussFile g(fileName, lineNum);
  g.Rewind();
  if (!g.Find(title)) return nullptr;
  // Every row of the first block takes a line of at least 8 characters.
  if (size < 0 || static_cast<int64_t>(size) * 8 > g.FileSize())
    RaiseGaussianReadError(fileName, lineNum,
                           "a matrix of order " + IntToStr(size) + " cannot be printed in a file of this size");
  auto ints = std::make_unique<TOneElectronIntegrals>();
  ints->AOsOrdering = 2;
  ints->Title = title;
  try {
    // The current line is the title, so the matrix's first ReadLine takes the first header of
    // column numbers.
    ints->FMatrix = ReadTwoDMatrix(g.LineNum(), g.F(), g.S(), size);
  } catch (const EFileEnded&) {
    RaiseGaussianReadError(fileName, lineNum, "the file ends inside the matrix");
  } catch (const std::exception& e) {
    RaiseGaussianReadError(fileName, lineNum, e.what());
  }
  return ints;
}

std::unique_ptr<TTwoElectronIntegrals> TGaussianReader::ReadTwoElectronIntegrals(const std::string& fileName,
                                                                                 int size) {
  if (size < 0) RaiseGaussianReadError(fileName, 0, "two-electron integrals of negative order " + IntToStr(size));
  // size^4 doubles: refused before anything is made when it exceeds what the machine has.
  const long double bytes = std::pow(static_cast<long double>(size), 4) * sizeof(double);
  const long double available = static_cast<long double>(GetAvailableMemoryMB()) * 1024.0L * 1024.0L;
  if (bytes > available || bytes > static_cast<long double>(PTRDIFF_MAX))
    RaiseGaussianReadError(fileName, 0,
                           "two-electron integrals of order " + IntToStr(size) + " need " +
                               IntToStr(static_cast<long long>(bytes / (1024.0L * 1024.0L))) + " MB, but only " +
                               IntToStr(GetAvailableMemoryMB()) + " MB are available");
  int lineNum = 0;
  TGaussFile g(fileName, lineNum);
  auto ints = std::make_unique<TTwoElectronIntegrals>(size);
  ints->AOsOrdering = 2;
  g.Rewind();
  // Without a dump, the matrix is returned as it was made, with nothing read into it.
  if (!g.Find("Dumping Two-Electron integrals") || !g.Find("IntCnt")) return ints;
  TFourDMatrix& m = *ints->FMatrix;
  try {
    while (!g.Eof()) {
      g.Next();
      const std::string& s = g.S();
      // Integral lines start with " I=", and the first line without it ends the dump.
      if (s.compare(0, 3, " I=") != 0) break;
      int pos = 4;
      std::array<int, 4> idx{};
      for (int q = 0; q < 4; ++q) {
        if (q > 0) pos += 3;  // " J=", " K=", " L="
        const int before = pos;
        idx[q] = ReadInt(s, pos);
        // If `pos` has not moved, no digits were read. Indices are 1-based and must lie in
        // 1..size.
        if (pos == before || idx[q] < 1 || idx[q] > size)
          throw EConvertError("integral index " + IntToStr(idx[q]) + " outside 1.." + IntToStr(size));
      }
      pos += 5;  // " Int="
      const double value = NumberField(ColumnsFrom(s, pos));
      const int i = idx[0] - 1, j = idx[1] - 1, k = idx[2] - 1, l = idx[3] - 1;
      // These are the eight index orders that (ij|kl) is equal to under its permutation symmetry,
      // so one printed line fills all eight places.
      const std::array<std::array<int, 4>, 8> places = {{{i, j, k, l},
                                                         {j, i, l, k},
                                                         {k, l, i, j},
                                                         {l, k, j, i},
                                                         {j, i, k, l},
                                                         {l, k, i, j},
                                                         {i, j, l, k},
                                                         {k, l, j, i}}};
      // A place taken by an earlier line means the dump lists this integral twice.
      for (const auto& p : places)
        if (std::fabs(m(p[0], p[1], p[2], p[3])) >= 1e-12)
          throw EConvertError("the integral (" + IntToStr(idx[0]) + " " + IntToStr(idx[1]) + "|" + IntToStr(idx[2]) +
                              " " + IntToStr(idx[3]) + ") is listed twice");
      for (const auto& p : places) m(p[0], p[1], p[2], p[3]) = value;
    }
  } catch (const std::exception& e) {
    // This handler also catches EFileEnded from Next, so a dump that runs to the end of the file
    // is reported with its line.
    RaiseGaussianReadError(fileName, lineNum, e.what());
  }
  return ints;
}

}  // namespace zt
