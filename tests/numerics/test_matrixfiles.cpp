// Text and binary file forms of matrices and vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "core/errors.h"
#include "core/linereader.h"
#include "numerics/matrixfiles.h"
#include "numerics_test_util.h"

namespace zt {
namespace {

// Path builds a name in the system temp directory and records it, so TearDown deletes every file a
// test made.
class MatrixFiles : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) {
    const std::string p = (std::filesystem::temp_directory_path() / ("zt_matrixfiles_" + name)).string();
    files_.push_back(p);
    return p;
  }
  void TearDown() override {
    for (const auto& f : files_) std::filesystem::remove(f);
  }
  // Bytes reads the raw file, which lets tests compare line ends exactly.
  static std::string Bytes(const std::string& file) {
    TMemoryStream ms;
    ms.LoadFromFile(file);
    return std::string(ms.Bytes().begin(), ms.Bytes().end());
  }
  static void WriteBytes(const std::string& file, const std::string& s) {
    TMemoryStream ms;
    ms.Write(s.data(), static_cast<int64_t>(s.size()));
    ms.SaveToFile(file);
  }
  // M2 builds a 2x2 matrix from values given row by row.
  static std::unique_ptr<TQMatrix> M2(double a, double b, double c, double d) {
    auto m = std::make_unique<TQMatrix>(2);
    m->SetItem(0, 0, a);
    m->SetItem(0, 1, b);
    m->SetItem(1, 0, c);
    m->SetItem(1, 1, d);
    return m;
  }

 private:
  std::vector<std::string> files_;
};

TEST_F(MatrixFiles, AccurateTableWithSizeLineAndCrLf) {
  auto m = M2(1.5, -2, 0, std::ldexp(1.0, -70));
  const std::string f = Path("acc.txt");
  // With true, true the file starts with a size line, then holds 17-digit exponent values ending
  // in CR LF; 2^-70 prints as 8.47032947254300339E-022.
  SaveToFile(*m, f, nullptr, true, true);
  EXPECT_EQ(Bytes(f), "2\r\n"
                      "   1.50000000000000000E+000  -2.00000000000000000E+000\r\n"
                      "   0.00000000000000000E+000   8.47032947254300339E-022\r\n");
  // Short form and labels: the header's margin is 16 blanks, each label "  %12s".
  const TMatrixLabels sl{"a", "bb"};
  SaveToFile(*m, f, &sl, false, false);
  // With false, false there is no size line and four decimals are printed, so 2^-70 shows as
  // 0.0000.
  EXPECT_EQ(ReadTextFileLines(f), (std::vector<std::string>{std::string(16, ' ') + "             a            bb",
                                                            "             a        1.5000       -2.0000",
                                                            "            bb        0.0000        0.0000"}));
}

// Values as small as 1e-200 and as large as 1e150 must come back within a relative 1e-16.
TEST_F(MatrixFiles, TextRoundTripKeepsThePrintedPrecision) {
  auto m = zt_test::RandomQMatrix(7, 11, 3.0);
  m->SetItem(0, 1, 1.234567890123456789e-200);
  m->SetItem(2, 3, -9.87654321e150);
  const std::string f = Path("rt.txt");
  SaveToFile(*m, f, nullptr, true, true);
  TQMatrix r;
  LoadFromFile(r, f);
  ASSERT_EQ(r.Size(), 7);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(r(i, j), (*m)(i, j), 1e-16 * std::fabs((*m)(i, j))) << i << " " << j;
}

TEST_F(MatrixFiles, LoadingAcceptsEveryLineEndAndTheEmptyMatrix) {
  const std::string f = Path("ends.txt");
  // The inputs use LF, lone CR with no final line end, and CR LF. The last one has words after the
  // numbers on the size and first-row lines, and a second row split over two lines. All three load
  // the same 2x2.
  for (const char* text : {"2\n 1 2\n 3 4\n", "2\r 1 2\r 3 4", "2   ignored\r\n1 2 rest\r\n3\r\n4\r\n"}) {
    WriteBytes(f, text);
    // r starts at size 5, which shows that loading replaces the size.
    TQMatrix r(5);
    LoadFromFile(r, f);
    ASSERT_EQ(r.Size(), 2) << text;
    EXPECT_EQ(r(0, 1), 2);
    EXPECT_EQ(r(1, 0), 3);
    EXPECT_EQ(r(1, 1), 4);
  }
  TQMatrix empty;
  SaveToFile(empty, f, nullptr, true, true);
  // An empty matrix writes only its size line, and loading it empties r.
  EXPECT_EQ(Bytes(f), "0\r\n");
  TQMatrix r(3);
  LoadFromFile(r, f);
  EXPECT_EQ(r.Size(), 0);
}

TEST_F(MatrixFiles, LoadingErrorsAreInputOutputErrors) {
  const std::string f = Path("bad.txt");
  TQMatrix r;
  WriteBytes(f, "2\n1 x\n3 4\n");
  // A non-number, too few numbers and a missing file all raise EInOutError.
  EXPECT_THROW(LoadFromFile(r, f), EInOutError);
  WriteBytes(f, "3\n1 2 3\n");  // fewer numbers than announced
  EXPECT_THROW(LoadFromFile(r, f), EInOutError);
  EXPECT_THROW(LoadFromFile(r, Path("missing.txt")), EInOutError);
}

TEST_F(MatrixFiles, BinaryRoundTripIsBitIdentical) {
  auto m = zt_test::RandomQMatrix(5, 3);
  m->SetItem(0, 0, -0.0);
  m->SetItem(1, 2, std::numeric_limits<double>::denorm_min());
  m->SetItem(4, 4, std::numeric_limits<double>::quiet_NaN());
  m->SetItem(3, 1, -std::numeric_limits<double>::infinity());
  const std::string f = Path("m.bin");
  SaveToFileBin(*m, f);
  const std::string bytes = Bytes(f);
  // The layout is a 4-byte size followed by 25 doubles of 8 bytes each. The size 5 is stored low
  // byte first, and the values follow row by row.
  ASSERT_EQ(bytes.size(), 4u + 25 * 8);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x05\x00\x00\x00", 4));
  double first;
  std::memcpy(&first, bytes.data() + 4, 8);
  EXPECT_TRUE(std::signbit(first));  // row 0, column 0 comes first
  TQMatrix r;
  LoadFromFileBin(r, f);
  ASSERT_EQ(r.Size(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(std::memcmp(r.RowData(i), m->RowData(i), 5 * sizeof(double)), 0) << i;

  // At a stream's position, two matrices one after the other.
  TMemoryStream ms;
  auto small = M2(1, 2, 3, 4);
  SaveToStream(*small, ms);
  SaveToStream(*m, ms);
  // Each load starts at the stream's position and leaves it just past that matrix, so two loads in
  // a row read both matrices and end at Size().
  ms.SetPosition(0);
  TQMatrix a, b;
  LoadFromStream(a, ms);
  LoadFromStream(b, ms);
  EXPECT_EQ(a(1, 0), 3);
  EXPECT_EQ(b.Size(), 5);
  EXPECT_EQ(ms.Position(), ms.Size());
}

TEST_F(MatrixFiles, DamagedBinarySizeIsAReadError) {
  // A negative size, a size of 3 (needing 72 bytes of values) and a huge size all fail with
  // EReadError on 8 bytes of data.
  for (int32_t n : {-1, 3, 100000}) {
    TMemoryStream ms;
    ms.Write(&n, 4);
    const double x = 1;
    ms.Write(&x, 8);  // far fewer bytes than n x n doubles
    ms.SetPosition(0);
    TQMatrix r(2);
    EXPECT_THROW(LoadFromStream(r, ms), EReadError) << n;
  }
}

TEST_F(MatrixFiles, ListFormRoundTripAndMaple) {
  auto m = zt_test::RandomQMatrix(4, 5);
  m->SetItem(1, 1, 0.0);
  const std::string f = Path("list.txt");
  SaveToFileAsList(*m, f);
  const auto lines = ReadTextFileLines(f);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[5], "         2           2  0");
  // Lines end with CR LF.
  EXPECT_EQ(Bytes(f).substr(0, lines[0].size() + 2), lines[0] + "\r\n");
  TQMatrix r(9);
  // Loading with size 4 resizes r from 9.
  LoadFromListFile(r, f, 4);
  ASSERT_EQ(r.Size(), 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(r(i, j), (*m)(i, j), 1e-14 * std::fabs((*m)(i, j)));

  // An index outside the matrix would write outside it: refused.
  WriteBytes(f, "1 1 2\n3 1 5\n");
  // Row index 3 in a 2x2 matrix is out of range.
  EXPECT_THROW(LoadFromListFile(r, f, 2), EInOutError);

  auto id = TQMatrix::CreateIdenty(2);
  SaveAsMapleMatrix(*id, f);
  // The Maple form has no spaces and no line end, and the exponent is written as E20 with no plus
  // sign or padding.
  EXPECT_EQ(Bytes(f), "[[1,0],[0,1]]");
  SaveAsMapleMatrix(*M2(0.5, -1e-20, 1e20, 3), f);
  EXPECT_EQ(Bytes(f), "[[0.5,-1E-20],[1E20,3]]");
}

TEST_F(MatrixFiles, CAssignmentsAndStringList) {
  auto m = M2(1.5, -2, 0.25, 4);
  const std::string f = Path("c.txt");
  // true, false writes C assignments with the index i + j * n and 18 decimals; false, true writes
  // a plain four-decimal table.
  SaveToFileC(*m, f, nullptr, true, false);
  EXPECT_EQ(ReadTextFileLines(f),
            (std::vector<std::string>{"B[0 + 0 * n] =      1.500000000000000000; B[0 + 1 * n] =     -2.000000000000000000; ",
                                      "B[1 + 0 * n] =      0.250000000000000000; B[1 + 1 * n] =      4.000000000000000000; "}));
  SaveToFileC(*m, f, nullptr, false, true);
  EXPECT_EQ(ReadTextFileLines(f)[1], "        1.5000       -2.0000");

  const TMatrixLabels sl{"x", "y"};
  // SaveToStrigList returns the lines instead of writing a file: a size line, the label header,
  // then labelled rows.
  EXPECT_EQ(SaveToStrigList(*m, &sl, false),
            (std::vector<std::string>{"2", "           x           y", "    x        1.5000       -2.0000",
                                      "    y        0.2500        4.0000"}));
  EXPECT_EQ(SaveToStrigList(*m, nullptr, true)[1], "       1.500000000000000000      -2.000000000000000000");
}

TEST_F(MatrixFiles, LabelledPrintOfSelectedRowsAndColumns) {
  auto m = M2(1e-5, -4e-5, 2.5, -1.25);
  TIntegerList rows(std::vector<int>{1, 0}), cols(std::vector<int>{0, 1});
  // Without labels: numbers in Digits1 + Digits2 characters, no margin.
  EXPECT_EQ(Print(*m, nullptr, 10, 4, rows, cols, false),
            (std::vector<std::string>{"             1             2", "         2    2.5000   -1.2500",
                                      "         1                    "}));
  EXPECT_EQ(Print(*m, nullptr, 10, 4, rows, cols, true)[2], "         1    0.0000    0.0000");
  const TMatrixLabels sl{" s ", "p"};
  EXPECT_EQ(Print(*m, &sl, 8, 3, TIntegerList(std::vector<int>{0}), cols, true),
            (std::vector<std::string>{"              s       p   ", "        s    0.000   0.000"}));
  // An index outside the matrix is refused, not read.
  EXPECT_THROW(Print(*m, nullptr, 10, 4, TIntegerList(std::vector<int>{2}), cols, true), EListError);
}

TEST_F(MatrixFiles, RectangularMatrixAndVector) {
  TRecMatrix r(2, 3);
  r.SetItem(0, 2, 0.5);
  r.SetItem(1, 0, -3);
  const std::string f = Path("rec.txt");
  SaveToFile(r, f, nullptr, true, true);
  // A rectangular matrix writes both sizes, "2 3", and 18 decimals.
  EXPECT_EQ(ReadTextFileLines(f),
            (std::vector<std::string>{"2 3",
                                      "       0.000000000000000000       0.000000000000000000       0.500000000000000000",
                                      "      -3.000000000000000000       0.000000000000000000       0.000000000000000000"}));
  const TMatrixLabels sl{"a", "b", "c"};
  SaveToFile(r, f, &sl, false, false);
  EXPECT_EQ(ReadTextFileLines(f)[0], std::string(16, ' ') + "             a             b             c");

  TOneDList v(TRealArray{0.1, -2.125, 1e20});
  SaveToFile(v, f, true);
  // With true the vector writes each value in its shortest form on a CR LF line; with false it
  // uses ten characters and two decimals, so -2.125 shows as -2.13.
  EXPECT_EQ(Bytes(f), "0.1\r\n-2.125\r\n1E20\r\n");
  SaveToFile(v, f, false);
  EXPECT_EQ(ReadTextFileLines(f)[1], "     -2.13");
}

}  // namespace
}  // namespace zt
