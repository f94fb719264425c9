// Text and binary file forms of the square matrix, the rectangular matrix and the vector.
//
// Text lines end in CR LF; numbers are written with the program's formatter ("." decimals;
// "%25.18e" is 18 significant digits with a three-digit exponent); indices written into files
// are 1-based.  Reading accepts CR LF, LF or CR line ends.  Labels (sl) are one text per row and
// column, nullptr for none.
//
// Binary form of a TQMatrix (no object header, little-endian): Int32 N, then the N rows of N
// doubles each.
//
// File errors (a file that cannot be created or opened, a number that cannot be read, a file
// that ends before the numbers it announces, an index outside the matrix) raise EInOutError;
// a binary form whose size does not fit the bytes present raises EReadError.
#pragma once

#include <string>
#include <vector>

#include "core/numlists.h"
#include "core/streams.h"
#include "numerics/onedlist.h"
#include "numerics/qmatrix.h"
#include "numerics/recmatrix.h"

namespace zt {

using TMatrixLabels = std::vector<std::string>;

// ---- binary ----
// At the stream's position.  Loading replaces the matrix by the stored N x N one.
void SaveToStream(const TQMatrix& M, TMemoryStream& Sw);
void LoadFromStream(TQMatrix& M, TMemoryStream& Sw);
// The binary form as a whole file.
void SaveToFileBin(const TQMatrix& M, const std::string& FileName);
void LoadFromFileBin(TQMatrix& M, const std::string& FileName);

// ---- text ----
// Size line (WriteSize), header of labels, then one row per line: "  %25.18e" (IsAccurate) or
// "  %12.4f" per element, each row led by its label when labels are given.
void SaveToFile(const TQMatrix& M, const std::string& FileName, const TMatrixLabels* sl, bool IsAccurate,
                bool WriteSize);
// As SaveToFile; with IsAccurate each element is a C assignment "B[q + i * n] = value; ".
void SaveToFileC(const TQMatrix& M, const std::string& FileName, const TMatrixLabels* sl, bool IsAccurate,
                 bool WriteSize);
// The table as lines: N, the labels ("%12s" each), then the rows ("%5s" label, "  %25.18f" or
// "  %12.4f" per element).
std::vector<std::string> SaveToStrigList(const TQMatrix& M, const TMatrixLabels* sl, bool IsAccurate);
// One line per element, row by row: "%10d  %10d  " (1-based row, column) and the value in the
// shortest general form.
void SaveToFileAsList(const TQMatrix& M, const std::string& FileName);
// "[[1,0],[0,1]]": one line without a line end.
void SaveAsMapleMatrix(const TQMatrix& M, const std::string& FileName);
// Reads what SaveToFile writes with WriteSize and no labels.
void LoadFromFile(TQMatrix& M, const std::string& FileName);
// Reads what SaveToFileAsList writes into an N x N matrix of zeros.
void LoadFromListFile(TQMatrix& M, const std::string& FileName, int N);
// A labelled table of the rows ilRow and columns ilCol: values "%Digits1.Digits2f"; without
// PrintZeros a value whose text reads back as 0 is written as Digits1 blanks.
std::vector<std::string> Print(const TQMatrix& M, const TMatrixLabels* sl, int Digits1, int Digits2,
                               const TIntegerList& ilRow, const TIntegerList& ilCol, bool PrintZeros);

// Size line "RowsN ColsN", column labels, then rows with "  %25.18f" or "  %12.4f".
void SaveToFile(const TRecMatrix& M, const std::string& FileName, const TMatrixLabels* sl, bool IsAccurate,
                bool WriteSize);

// One value per line: the shortest general form (Accurate) or "%10.2f".
void SaveToFile(const TOneDList& V, const std::string& FileName, bool Accurate);

}  // namespace zt
