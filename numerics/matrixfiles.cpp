/*
 * Writes square matrices as raw binary, fixed-width text tables, index-value lists and a bracketed
 * one-line form. It reads back the binary, table and list forms. Text reading goes through
 * TNumberReader, which loads the whole file and hands out blank-separated tokens across line ends.
 * The table writers share TableLines, which lays out an optional size line, a label header and one
 * line per row. The binary and table loaders change the target only after they have checked the
 * stored size.
 */
#include "numerics/matrixfiles.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/format.h"
#include "core/linereader.h"
#include "core/textutil.h"

namespace zt {

// Rows are copied as raw memory in both directions, so the stored bytes are little-endian only on
// a little-endian host; other hosts fail to compile.
static_assert(std::endian::native == std::endian::little, "the binary matrix form is written little-endian");

namespace {

// CheckListIndex raises when i lies outside the label list; for example, 3 labels for a 4 x 4
// matrix fail at i = 3.
const std::string& Label(const TMatrixLabels& sl, int i) {
  CheckListIndex(i, static_cast<long long>(sl.size()));
  return sl[static_cast<size_t>(i)];
}

// Whitespace-separated numbers over the lines of a text file.
class TNumberReader {
 public:
  explicit TNumberReader(const std::string& fileName) : lines_(ReadTextFileLines(fileName)) {}

  bool AtEnd() {
    SkipBlank();
    return line_ >= lines_.size();
  }
  // A token never spans a line end, so line_ still names the token's own line when an error
  // message is built from it.
  std::string Token() {
    SkipBlank();
    if (line_ >= lines_.size()) throw EInOutError("Read beyond end of file");
    const std::string& s = lines_[line_];
    const size_t start = pos_;
    while (pos_ < s.size() && !IsBlank(s[pos_])) ++pos_;
    return s.substr(start, pos_ - start);
  }
  double Number() {
    const std::string t = Token();
    double v = 0;
    if (!IsFloat(t)) throw EInOutError(Format("Invalid numeric input \"%s\" in line %d", {t, static_cast<int>(line_ + 1)}));
    v = ParseFloat(t);
    return v;
  }
  int Integer() {
    const std::string t = Token();
    int v = 0;
    if (!TryStrToInt(t, v)) throw EInOutError(Format("Invalid numeric input \"%s\" in line %d", {t, static_cast<int>(line_ + 1)}));
    return v;
  }
  int LineNo() const { return static_cast<int>(line_ + 1); }
  // Drops what is left of the current line.
  void SkipLine() {
    // Past the last line this does nothing, so a call after the final value does not fail.
    if (line_ < lines_.size()) {
      ++line_;
      pos_ = 0;
    }
  }

 private:
  // Every control character and the space count as blanks, so tabs and the CR of a CR LF end
  // separate tokens too.
  static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
  // Moves past blanks and empty lines until a character or the end of the text is reached; this
  // lets a read continue onto the next line.
  void SkipBlank() {
    while (line_ < lines_.size()) {
      const std::string& s = lines_[line_];
      while (pos_ < s.size() && IsBlank(s[pos_])) ++pos_;
      if (pos_ < s.size()) return;
      ++line_;
      pos_ = 0;
    }
  }
  std::vector<std::string> lines_;
  size_t line_ = 0, pos_ = 0;
};

// A negative width gives an empty string.
std::string Blanks(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), ' '); }

std::vector<std::string> TableLines(const TQMatrix& M, const TMatrixLabels* sl, bool IsAccurate, bool WriteSize,
                                    bool cForm) {
  const int n = M.Size();
  std::vector<std::string> out;
  if (WriteSize) out.push_back(IntToStr(n));
  const char* labelFmt = IsAccurate ? "  %25s" : "  %12s";
  if (sl) {
    std::string h = Blanks(IsAccurate ? 20 : 16);
    for (int q = 0; q < n; ++q) h += Format(labelFmt, {Label(*sl, q)});
    out.push_back(h);
  }
  for (int q = 0; q < n; ++q) {
    std::string line;
    if (sl) line += Format(labelFmt, {Label(*sl, q)});
    for (int i = 0; i < n; ++i) {
      // The C form applies only with IsAccurate, where q is the row and i the column: q = 1, i = 2
      // gives "B[1 + 2 * n] = ...", so the flat index runs column by column. Without IsAccurate
      // the plain "  %12.4f" table is written even when cForm is set.
      if (cForm && IsAccurate)
        line += Format("B[%d + %d * n] = %25.18f; ", {q, i, M.GetItem(q, i)});
      else
        line += Format(IsAccurate ? "  %25.18e" : "  %12.4f", {M.GetItem(q, i)});
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace

// ---- binary ---------------------------------------------------------------------------------
void SaveToStream(const TQMatrix& M, TMemoryStream& Sw) {
  // The count takes exactly 4 bytes, then each row takes n * 8 bytes straight from its storage, so
  // a 3 x 3 matrix takes 4 + 72 = 76 bytes.
  const int32_t n = M.Size();
  Sw.Write(&n, 4);
  for (int i = 0; i < n; ++i) Sw.Write(M.RowData(i), static_cast<int64_t>(n) * 8);
}

void LoadFromStream(TQMatrix& M, TMemoryStream& Sw) {
  int32_t n = 0;
  // The count is the first 4 bytes at the stream position; n = 3 then needs at least 72 bytes left
  // to pass the check below.
  Sw.ReadBuffer(&n, 4);
  // A size that the bytes present cannot hold is a damaged file, not a request for a huge
  // matrix.
  if (n < 0 || static_cast<int64_t>(n) * n * 8 > Sw.Remaining())
    throw EReadError(Format("Matrix size %d does not fit the %d bytes that follow", {static_cast<int>(n), static_cast<long long>(Sw.Remaining())}));
  // M is touched only after the size check passes, so a damaged size leaves it as it was.
  M.SetSize(0);
  M.SetSize(n);
  for (int i = 0; i < n; ++i) Sw.ReadBuffer(M.RowData(i), static_cast<int64_t>(n) * 8);
}

void SaveToFileBin(const TQMatrix& M, const std::string& FileName) {
  TMemoryStream ms;
  SaveToStream(M, ms);
  ms.SaveToFile(FileName);
}

void LoadFromFileBin(TQMatrix& M, const std::string& FileName) {
  TMemoryStream ms;
  ms.LoadFromFile(FileName);
  // Reading starts from the first byte, which holds the count.
  ms.SetPosition(0);
  LoadFromStream(M, ms);
}

// ---- text -----------------------------------------------------------------------------------
void SaveToFile(const TQMatrix& M, const std::string& FileName, const TMatrixLabels* sl, bool IsAccurate,
                bool WriteSize) {
  WriteTextFileLines(FileName, TableLines(M, sl, IsAccurate, WriteSize, false));
}

void SaveToFileC(const TQMatrix& M, const std::string& FileName, const TMatrixLabels* sl, bool IsAccurate,
                 bool WriteSize) {
  WriteTextFileLines(FileName, TableLines(M, sl, IsAccurate, WriteSize, true));
}

// Unlike TableLines, this always writes the size line, and its label header has no leading blanks.
// The header prints every label in the list, while rows take only the first n through Label.
std::vector<std::string> SaveToStrigList(const TQMatrix& M, const TMatrixLabels* sl, bool IsAccurate) {
  const int n = M.Size();
  std::vector<std::string> out{IntToStr(n)};
  if (sl) {
    std::string h;
    for (const auto& s : *sl) h += Format("%12s", {s});
    out.push_back(h);
  }
  for (int q = 0; q < n; ++q) {
    std::string line;
    if (sl) line += Format("%5s", {Label(*sl, q)});
    for (int i = 0; i < n; ++i) line += Format(IsAccurate ? "  %25.18f" : "  %12.4f", {M.GetItem(q, i)});
    out.push_back(line);
  }
  return out;
}

void SaveToFileAsList(const TQMatrix& M, const std::string& FileName) {
  std::vector<std::string> out;
  const int n = M.Size();
  // One line per element, so a 3 x 3 matrix gives 9 lines, starting with row 1, column 1.
  out.reserve(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) out.push_back(Format("%10d  %10d  ", {i + 1, j + 1}) + FloatToStr(M.GetItem(i, j)));
  WriteTextFileLines(FileName, out);
}

void SaveAsMapleMatrix(const TQMatrix& M, const std::string& FileName) {
  std::string s = "[";
  for (int i = 0; i < M.Size(); ++i) {
    if (i > 0) s += ",";
    s += "[";
    for (int j = 0; j < M.Size(); ++j) {
      if (j > 0) s += ",";
      s += FloatToStr(M.GetItem(i, j));
    }
    s += "]";
  }
  s += "]";
  // Writing through a memory stream instead of the line writer leaves no line end after the
  // closing bracket; a 0 x 0 matrix gives "[]".
  TMemoryStream ms;
  ms.Write(s.data(), static_cast<int64_t>(s.size()));
  ms.SaveToFile(FileName);
}

void LoadFromFile(TQMatrix& M, const std::string& FileName) {
  TNumberReader r(FileName);
  // A negative size is refused; a size of 0 yields an empty matrix.
  const int n = r.Integer();
  if (n < 0) throw EInOutError(Format("Invalid matrix size %d", {n}));
  // Anything after the size on its line is ignored.
  r.SkipLine();
  // Values go into a separate matrix first, so a read error part-way through leaves M unchanged.
  TQMatrix m(n);
  for (int i = 0; i < n; ++i) {
    // Number crosses line ends, so a row with too few values continues on the next line. SkipLine
    // then drops the rest of the line that held the row's last value. A file that ends early
    // raises "Read beyond end of file".
    for (int j = 0; j < n; ++j) m.SetItem(i, j, r.Number());
    r.SkipLine();
  }
  M.SetSize(0);
  M.SetSize(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) M.SetItem(i, j, m.GetItem(i, j));
}

void LoadFromListFile(TQMatrix& M, const std::string& FileName, int N) {
  TNumberReader r(FileName);
  // Elements the file does not name keep the value this resize gives them; a later entry for the
  // same (i, j) replaces an earlier one.
  M.SetSize(0);
  M.SetSize(N);
  // AtEnd skips blank lines, so trailing empty lines end the loop instead of failing the next
  // read.
  while (!r.AtEnd()) {
    // Taken before the three reads, so an error names the line where the element starts.
    const int line = r.LineNo();
    const int i = r.Integer();
    const int j = r.Integer();
    const double v = r.Number();
    // An index outside the matrix would write outside its storage.
    if (i < 1 || i > N || j < 1 || j > N)
      throw EInOutError(Format("Element (%d, %d) in line %d lies outside the %d x %d matrix", {i, j, line, N, N}));
    M.SetItem(i - 1, j - 1, v);
    r.SkipLine();
  }
}

std::vector<std::string> Print(const TQMatrix& M, const TMatrixLabels* sl, int Digits1, int Digits2,
                               const TIntegerList& ilRow, const TIntegerList& ilCol, bool PrintZeros) {
  std::vector<std::string> out;
  std::string h;
  if (sl) {
    h = Blanks(10);
    for (int c : ilCol.Items()) h += PadRight(PadCenter(Trim(Label(*sl, c)), Digits1 + 1), Digits1);
  } else {
    for (int c : ilCol.Items()) h += PadLeft(IntToStr(c + 1), Digits1 + Digits2);
  }
  out.push_back(h);
  // For example, Digits1 = 8 and Digits2 = 3 give "%8.3f".
  const std::string valueFmt = "%" + IntToStr(Digits1) + "." + IntToStr(Digits2) + "f";
  for (int r : ilRow.Items()) {
    // Row and column indices are 0-based and are checked against M before use, while the header
    // shows them 1-based.
    CheckListIndex(r, M.Size());
    std::string line = PadLeft(sl ? Label(*sl, r) : IntToStr(r + 1), 10);
    for (int c : ilCol.Items()) {
      CheckListIndex(c, M.Size());
      const std::string v = Format(valueFmt, {M.GetItem(r, c)});
      // The test reads the formatted text, not the value: 0.0004 prints as "   0.000" and counts
      // as zero. Text that cannot be parsed falls back to 1 and is printed.
      if (!PrintZeros && ParseFloatDef(v, 1) == 0)
        line += Blanks(Digits1);
      else
        line += v;
    }
    out.push_back(line);
  }
  return out;
}

void SaveToFile(const TRecMatrix& M, const std::string& FileName, const TMatrixLabels* sl, bool IsAccurate,
                bool WriteSize) {
  std::vector<std::string> out;
  if (WriteSize) out.push_back(IntToStr(M.RowsN()) + " " + IntToStr(M.ColsN()));
  const char* labelFmt = IsAccurate ? "  %25s" : "  %12s";
  if (sl) {
    std::string h = Blanks(IsAccurate ? 20 : 16);
    // Row and column labels come from the same list, so it must hold max(RowsN, ColsN) entries or
    // Label raises.
    for (int c = 0; c < M.ColsN(); ++c) h += Format(labelFmt, {Label(*sl, c)});
    out.push_back(h);
  }
  for (int r = 0; r < M.RowsN(); ++r) {
    std::string line;
    if (sl) line += Format(labelFmt, {Label(*sl, r)});
    // Unlike the square table, the accurate form here is fixed-point "%25.18f", not exponent form.
    for (int c = 0; c < M.ColsN(); ++c) line += Format(IsAccurate ? "  %25.18f" : "  %12.4f", {M.GetItem(r, c)});
    out.push_back(line);
  }
  WriteTextFileLines(FileName, out);
}

void SaveToFile(const TOneDList& V, const std::string& FileName, bool Accurate) {
  std::vector<std::string> out;
  for (int i = 0; i < V.Size(); ++i) out.push_back(Accurate ? FloatToStr(V[i]) : Format("%10.2f", {V[i]}));
  WriteTextFileLines(FileName, out);
}

}  // namespace zt
