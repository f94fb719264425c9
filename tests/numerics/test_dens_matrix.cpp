// Dense kit containers: errors, vectors, dense and square dense matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/streams.h"
#include "numerics/dens_matrix.h"
#include "numerics/dens_messages.h"
#include "tests/numerics/numerics_test_util.h"

using namespace zt;
using zt_test::LinAlgMessage;

TEST(DensVector, ErrorMessageNamesClassAndObject) {
  TDensVector v(3, TTypeEl::teDouble, "W");
  // Every message starts with the class and the object name. Here index 4 is checked against 1..3.
  EXPECT_EQ(LinAlgMessage([&] { v.CheckIndex(4, 3); }),
            "TDensVector(W):Значение индекса, равное 4 вышло за допустимый диапазон 1..3");
  TDensMatrix m(2, 2, TElemOrd::eoRow, TTypeEl::teDouble, "M");
  EXPECT_EQ(LinAlgMessage([&] { m.SetDim(0); }), "TDensMatrix(M):Число строк должно быть >=1");
  TSqDensMatrix s(2, false, TElemOrd::eoRow, TTypeEl::teDouble, "Cij");
  EXPECT_EQ(LinAlgMessage([&] { s.CheckIndex(0, 2); }),
            "TSqDensMatrix(Cij):Значение индекса, равное 0 вышло за допустимый диапазон 1..2");
  // The constructor itself refuses a string element type.
  EXPECT_EQ(LinAlgMessage([] { TDensVector bad(2, TTypeEl::teString, "X"); }),
            "TDensVector(X):Недопустимый тип элемента при создании структуры данных");
}

TEST(DensVector, NewVectorsHoldZerosOfEveryType) {
  for (TTypeEl t : {TTypeEl::teInteger, TTypeEl::teDouble, TTypeEl::teComplex}) {
    TDensVector v(4, t, "v");
    EXPECT_EQ(v.Dim(), 4);
    // Get into a TComplex works for every element type, and each new element is 0 + 0i.
    for (int i = 1; i <= 4; ++i) {
      TComplex z{1, 1};
      v.Get(z, i);
      EXPECT_EQ(z.Re, 0);
      EXPECT_EQ(z.Im, 0);
    }
  }
}

TEST(DensVector, PutWidensTheType) {
  TDensVector v(3, TTypeEl::teInteger, "v");
  v.Put(int32_t{7}, 2);
  // Putting a real into an integer vector turns it into a real vector, and the 7 already stored is
  // kept.
  v.Put(2.5, 1);
  EXPECT_EQ(v.TypeEl(), TTypeEl::teDouble);
  double d = 0;
  v.Get(d, 1);
  EXPECT_EQ(d, 2.5);
  v.Get(d, 2);
  EXPECT_EQ(d, 7);
  int32_t i = 0;
  // An int32_t cannot be read from a real vector.
  EXPECT_EQ(LinAlgMessage([&] { v.Get(i, 1); }),
            "TDensVector(v):Попытка получит комплексное число как вещественное или целое");
  // A complex value widens the vector again, and earlier reals get an imaginary part of 0.
  v.Put(TComplex{1, 2}, 3);
  EXPECT_EQ(v.TypeEl(), TTypeEl::teComplex);
  TComplex z;
  v.Get(z, 3);
  EXPECT_EQ(z.Re, 1);
  EXPECT_EQ(z.Im, 2);
  v.Get(z, 1);
  EXPECT_EQ(z.Re, 2.5);
  EXPECT_EQ(z.Im, 0);
  // storage: all real parts, then all imaginary parts
  EXPECT_EQ(v.Dbl()[2], 1);
  EXPECT_EQ(v.Dbl()[5], 2);
  // Once the vector is complex, reading an element as a real is refused.
  EXPECT_FALSE(LinAlgMessage([&] { v.Get(d, 1); }).empty());
}

TEST(DensVector, ScalarOperations) {
  TDensVector v(3, TTypeEl::teDouble, "v");
  for (int i = 1; i <= 3; ++i) v.Put(double(i), i);
  // 1,2,3 stays the same, then becomes -1,-2,-3. Adding 1 gives 0,-1,-2, and halving gives
  // 0,-0.5,-1.
  v.MulSAll(1.0);
  EXPECT_EQ(v.Dbl()[1], 2);
  v.MulSAll(-1.0);
  EXPECT_EQ(v.Dbl()[2], -3);
  v.AddSAll(1e-13);  // counts as zero
  EXPECT_EQ(v.Dbl()[0], -1);
  v.AddSAll(1.0);
  EXPECT_EQ(v.Dbl()[0], 0);
  v.DivSAll(2.0);
  EXPECT_EQ(v.Dbl()[2], -1);
  EXPECT_EQ(LinAlgMessage([&] { v.DivSAll(0.0); }), "TDensVector(v):Попытка разделить на 0");
  EXPECT_EQ(LinAlgMessage([&] { v.MulSAll(TComplex{1, 1}); }),
            "TDensVector(v):При операциях с  комплексным скаляром, элементы вектора должны быть комплексными");
  v.MulSAll(0.0);
  EXPECT_EQ(v.N1(), 0);

  // 5/2 = 2.5 rounds to 2. Mixing an integer vector with a real scalar in * or / is refused.
  TDensVector iv(3, TTypeEl::teInteger, "iv");
  iv.SetAll(int32_t{5});
  iv.DivSAll(int32_t{2});  // 2.5 rounds to even
  EXPECT_EQ(iv.Int()[0], 2);
  EXPECT_EQ(LinAlgMessage([&] { iv.MulSAll(1.5); }), "TDensVector(iv):Попытка умножить целое на вещественное");
  EXPECT_EQ(LinAlgMessage([&] { iv.DivSAll(1.5); }), "TDensVector(iv):Попытка разделить целое на вещественное");
  // SetAll with a real leaves an integer vector at its earlier values, 2.
  iv.SetAll(3.0);  // ignored for integers
  EXPECT_EQ(iv.Int()[1], 2);
}

TEST(DensVector, ComplexDivision) {
  TDensVector v(1, TTypeEl::teComplex, "c");
  v.Put(TComplex{1, 0}, 1);
  // A zero complex divisor is refused with an error.
  EXPECT_EQ(LinAlgMessage([&] { v.DivSAll(TComplex{0, 0}); }),
            "TDensVector(c):Величина модуля комплексного числа при делении меньше 0.00");
  // 1/(2i) = -0.5i, and multiplying by 2i brings back 1.
  v.DivSAll(TComplex{0, 2});
  TComplex z;
  v.Get(z, 1);
  EXPECT_DOUBLE_EQ(z.Re, 0);
  EXPECT_DOUBLE_EQ(z.Im, -0.5);
  v.MulSAll(TComplex{0, 2});
  v.Get(z, 1);
  EXPECT_DOUBLE_EQ(z.Re, 1);
  EXPECT_DOUBLE_EQ(z.Im, 0);
}

TEST(DensVector, InsertAndDelete) {
  TDensVector v(2, TTypeEl::teComplex, "v");
  v.Put(TComplex{1, 10}, 1);
  v.Put(TComplex{2, 20}, 2);
  int changes = 0;
  // OnChange fires once for each call that changes the vector. Refused calls and zero-count calls
  // do not fire it.
  v.OnChange = [&](TTemplateMatrix&) { ++changes; };
  // Inserting at Dim()+1 appends: two zeros give a length of 4.
  v.Insert(v.Dim() + 1, 2, true);
  EXPECT_EQ(v.Dim(), 4);
  TComplex z;
  v.Get(z, 4);
  EXPECT_EQ(z.Re, 0);
  // Inserting at the front moves the old first element to position 2.
  v.Insert(1, 1, false);
  v.Get(z, 2);
  EXPECT_EQ(z.Re, 1);
  EXPECT_EQ(z.Im, 10);
  EXPECT_EQ(LinAlgMessage([&] { v.Insert(v.Dim() + 2, 1, true); }),
            "TDensVector(v):Значение индекса, равное 7 вышло за допустимый диапазон 1..5");
  v.Insert(1, 0, true);  // nothing
  EXPECT_EQ(v.Dim(), 5);
  // After this the order is ?, 1+10i, 2+20i, 0.
  v.Delete(1, 1);
  v.Get(z, 2);
  EXPECT_EQ(z.Im, 20);
  // The count is cut at the end, so only elements 3 and 4 go.
  v.Delete(3, 100);  // cut at the end
  EXPECT_EQ(v.Dim(), 2);
  // Removing every element is refused without an error, and a one-element vector can never be
  // emptied. Starting beyond the end does raise an error.
  v.Delete(1, 2);  // every element: refused
  EXPECT_EQ(v.Dim(), 2);
  EXPECT_EQ(changes, 4);
  TDensVector one(1, TTypeEl::teDouble, "one");
  one.Delete(1, 1);
  EXPECT_EQ(one.Dim(), 1);
  EXPECT_FALSE(LinAlgMessage([&] { one.Delete(2, 1); }).empty());
}

TEST(DensVector, SetDimAndTypeChanges) {
  TDensVector v(2, TTypeEl::teComplex, "v");
  v.Put(TComplex{1, 2}, 1);
  v.Put(TComplex{3, 4}, 2);
  // Growing keeps the existing elements.
  v.SetDim(3);
  TComplex z;
  v.Get(z, 2);
  EXPECT_EQ(z.Im, 4);
  EXPECT_EQ(LinAlgMessage([&] { v.SetDim(0); }), "TDensVector(v):Число строк должно быть >=1");
  // Complex to real keeps the real parts. Real to integer clears the values, and integer to
  // complex keeps them.
  v.SetTypeEl(TTypeEl::teDouble);  // real parts kept
  double d = 0;
  v.Get(d, 2);
  EXPECT_EQ(d, 3);
  v.SetTypeEl(TTypeEl::teInteger);  // cleared
  int32_t i = 9;
  v.Get(i, 2);
  EXPECT_EQ(i, 0);
  v.Put(int32_t{6}, 1);
  v.SetTypeEl(TTypeEl::teComplex);
  v.Get(z, 1);
  EXPECT_EQ(z.Re, 6);
  EXPECT_EQ(LinAlgMessage([&] { v.SetTypeEl(TTypeEl::teString); }),
            "TDensVector(v):Недопустимый тип элемента при модификаци структуры данных");
}

TEST(DensVector, VectorArithmeticAndNorms) {
  TDensVector a(3, TTypeEl::teDouble, "a"), b(3, TTypeEl::teDouble, "b");
  for (int i = 1; i <= 3; ++i) {
    a.Put(double(i), i);
    b.Put(double(-2 * i), i);
  }
  // a = (1,2,3) and b = (-2,-4,-6), so a + 0.5b = 0 and its largest entry is 0.
  a.AddSVect(b, 0.5);  // a + 0.5 b = 0
  EXPECT_EQ(a.N3(), 0);
  // a becomes (2,4,6). a·b = -4 - 16 - 36 = -56, N1 = 12, N2 = √56 and N3 = 6.
  a.SubVect(b);
  EXPECT_EQ(a.SclarMult(b), -4.0 * 14);
  EXPECT_EQ(a.N1(), 12);
  EXPECT_DOUBLE_EQ(a.N2(), std::sqrt(56.0));
  EXPECT_EQ(a.N3(), 6);
  TDensVector c(2, TTypeEl::teDouble, "c");
  EXPECT_EQ(LinAlgMessage([&] { a.AddVect(c); }), "TDensVector(a):Размерности векторов различны");
  TDensVector ic(3, TTypeEl::teInteger, "ic");
  EXPECT_EQ(LinAlgMessage([&] { a.AddVect(ic); }), "TDensVector(a):Типы элеметов векторов различны");
  EXPECT_EQ(LinAlgMessage([&] { (void)a.SclarMult(ic); }), "TDensVector(a):Размерности векторов различны");
  TDensVector id(3, TTypeEl::teInteger, "id");
  // A real scalar with integer vectors is refused, and so is a complex scalar with a real one.
  EXPECT_EQ(LinAlgMessage([&] { ic.AddSVect(id, 0.5); }), "TDensVector(ic):Операция не совместима по типам данных");
  EXPECT_EQ(LinAlgMessage([&] { a.AddSVect(a, TComplex{1, 0}); }),
            "TDensVector(a):Операция не совместима по типам данных");
  // complex norms count real and imaginary parts as separate values
  TDensVector z(1, TTypeEl::teComplex, "z");
  z.Put(TComplex{3, -4}, 1);
  EXPECT_EQ(z.N1(), 7);
  EXPECT_EQ(z.N2(), 5);
  EXPECT_EQ(z.N3(), 4);
}

TEST(DensVector, TextOfElements) {
  TDensVector v(2, TTypeEl::teDouble, "v");
  // Text that does not parse to the vector's element type is dropped, and the element stays as it
  // was.
  v.SetAsString(1, "2.5");
  v.SetAsString(2, "abc");  // ignored
  EXPECT_EQ(v.GetAsString(1), "2.5");
  EXPECT_EQ(v.GetAsString(2), "0");
  v.SetAsString(2, "1+j1");  // a complex text does not fit a real vector
  EXPECT_EQ(v.GetAsString(2), "0");
  TDensVector c(1, TTypeEl::teComplex, "c");
  c.SetAsString(1, "1.5-j2");
  EXPECT_EQ(c.GetAsString(1), "1.5-j2");
}

TEST(DensVector, StoreAndLoadRoundTrip) {
  TDensVector v(3, TTypeEl::teComplex, "Вектор");
  v.Put(TComplex{1, -1}, 1);
  v.Put(TComplex{2.5, 0.25}, 3);
  TMemoryStream ms;
  v.Store(ms);
  // header: type, order, name (count + UTF-16), rows, columns; then 2*3 doubles
  EXPECT_EQ(ms.Size(), 1 + 1 + 4 + 2 * 6 + 4 + 4 + 6 * 8);
  EXPECT_EQ(ms.Bytes()[0], static_cast<uint8_t>(TTypeEl::teComplex));
  ms.SetPosition(0);
  TDensVector w(1, TTypeEl::teInteger, "w");
  int changes = 0;
  w.OnChange = [&](TTemplateMatrix&) { ++changes; };
  // Loading takes the name, size and type from the stream and fires OnChange once.
  w.Load(ms);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(w.Name(), "Вектор");
  EXPECT_EQ(w.Dim(), 3);
  EXPECT_EQ(w.TypeEl(), TTypeEl::teComplex);
  TComplex z;
  w.Get(z, 3);
  EXPECT_EQ(z.Re, 2.5);
  EXPECT_EQ(z.Im, 0.25);
  // a matrix blob (two columns) is refused
  TDensMatrix m(2, 2, TElemOrd::eoRow, TTypeEl::teDouble, "m");
  TMemoryStream ms2;
  m.Store(ms2);
  ms2.SetPosition(0);
  EXPECT_EQ(LinAlgMessage([&] { w.Load(ms2); }), "TDensVector(Вектор):Загрузка из потока числа колонок=2");
  // a truncated blob is a read error, not a crash
  TMemoryStream cut;
  // Cutting 5 bytes off the end leaves the last double incomplete.
  cut.Write(ms.Bytes().data(), ms.Size() - 5);
  cut.SetPosition(0);
  EXPECT_THROW(w.Load(cut), EReadError);
}

TEST(DensVector, AssignNeedsAVector) {
  TDensVector v(2, TTypeEl::teDouble, "v");
  TDensMatrix m(2, 2, TElemOrd::eoRow, TTypeEl::teDouble, "M");
  // A matrix cannot be assigned to a vector. Assigning a vector copies its name, size and element
  // type.
  EXPECT_EQ(LinAlgMessage([&] { v.Assign(m); }), "TDensVector(v):Попытка присвоить объект M отличный от ТVector");
  TDensVector w(5, TTypeEl::teInteger, "w");
  w.Put(int32_t{4}, 5);
  v.Assign(w);
  EXPECT_EQ(v.Name(), "w");
  EXPECT_EQ(v.Dim(), 5);
  EXPECT_EQ(v.Int()[4], 4);
}

TEST(DensVector, MultMatrixToVec) {
  TDensMatrix m(2, 3, TElemOrd::eoRow, TTypeEl::teDouble, "M");
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c) m.Put(double(r * 10 + c), r, c);
  TDensVector x(3, TTypeEl::teInteger, "x");
  for (int i = 1; i <= 3; ++i) x.Put(int32_t(i), i);
  TDensVector y(1, TTypeEl::teInteger, "y");
  // Integer x against a real matrix gives a real result with 2 elements. Row 1 is 11·1 + 12·2 +
  // 13·3 = 74.
  y.MultMatrixToVec(m, x);
  EXPECT_EQ(y.TypeEl(), TTypeEl::teDouble);
  ASSERT_EQ(y.Dim(), 2);
  EXPECT_EQ(y.Dbl()[0], 11 + 24 + 39);
  EXPECT_EQ(y.Dbl()[1], 21 + 44 + 69);
  // column storage gives the same
  m.SetElemOrd(TElemOrd::eoClmn);
  y.MultMatrixToVec(m, x);
  EXPECT_EQ(y.Dbl()[1], 21 + 44 + 69);
  // a complex matrix
  TDensMatrix c(1, 2, TElemOrd::eoRow, TTypeEl::teComplex, "C");
  c.Put(TComplex{0, 1}, 1, 1);
  c.Put(TComplex{2, 0}, 1, 2);
  TDensVector cx(2, TTypeEl::teComplex, "cx");
  cx.Put(TComplex{1, 1}, 1);
  cx.Put(TComplex{0, 3}, 2);
  // The same vector serves as both input and result; it shrinks from 2 elements to 1.
  cx.MultMatrixToVec(c, cx);  // i(1+i) + 2(3i) = -1 + 7i
  ASSERT_EQ(cx.Dim(), 1);
  TComplex z;
  cx.Get(z, 1);
  EXPECT_EQ(z.Re, -1);
  EXPECT_EQ(z.Im, 7);
  // A 2×3 matrix needs a 3-element vector, and y now has 2.
  EXPECT_EQ(LinAlgMessage([&] { y.MultMatrixToVec(m, y); }),
            "TDensVector(y):Число колонок матрицы и размерность вектора не равны");
}

TEST(DensMatrix, LayoutAndTransposition) {
  TDensMatrix m(3, 2, TElemOrd::eoRow, TTypeEl::teDouble, "M");
  // In row storage there are 3 blocks of 2 values.
  EXPECT_EQ(m.Am(), 3);
  EXPECT_EQ(m.An(), 2);
  EXPECT_EQ(m.SizeRC(), 16);
  EXPECT_EQ(m.Rang(), 2);
  m.Put(31.0, 3, 1);
  double* const block3 = m.DblBlock(3);
  // Transposition only swaps the order flag and the row and column counts, so the old element
  // (3,1) is read back as (1,3).
  m.Transposition();
  EXPECT_EQ(m.ElemOrd(), TElemOrd::eoClmn);
  EXPECT_EQ(m.Rows(), 2);
  EXPECT_EQ(m.Columns(), 3);
  EXPECT_EQ(m.DblBlock(3), block3);  // no data moved
  double x = 0;
  m.Get(x, 1, 3);
  EXPECT_EQ(x, 31);
}

TEST(DensMatrix, ComplexBlockForm) {
  TDensMatrix m(2, 2, TElemOrd::eoRow, TTypeEl::teComplex, "C");
  // A 2×2 complex matrix is stored as a 4×4 real block form of {{Re,-Im},{Im,Re}}. 1+2i at (1,1)
  // shows as D(1,1) = D(3,3) = 1, D(3,1) = 2 and D(1,3) = -2.
  EXPECT_EQ(m.Am(), 4);
  EXPECT_EQ(m.An(), 4);
  EXPECT_EQ(m.SizeRC(), 64);  // 16 bytes per position of the block form
  m.Put(TComplex{1, 2}, 1, 1);
  TComplex z;
  m.Get(z, 1, 1);
  EXPECT_EQ(z.Re, 1);
  EXPECT_EQ(z.Im, 2);
  EXPECT_EQ(m.D(3, 3), 1);
  EXPECT_EQ(m.D(3, 1), 2);
  EXPECT_EQ(m.D(1, 3), -2);
  double d = 42;
  // Reading a complex element into a double writes nothing.
  m.Get(d, 1, 1);
  EXPECT_EQ(d, 42);  // unchanged
  // A real Put fills the real part and sets the imaginary part to 0.
  m.Put(5.0, 2, 2);
  m.Get(z, 2, 2);
  EXPECT_EQ(z.Re, 5);
  EXPECT_EQ(z.Im, 0);
  m.MulSAll(TComplex{0, 1});
  m.Get(z, 1, 1);  // (1+2i)i = -2 + i
  EXPECT_EQ(z.Re, -2);
  EXPECT_EQ(z.Im, 1);
  // Adding a real scalar shifts only the real part: -2+i becomes -1+i.
  m.AddSAll(1.0);
  m.Get(z, 1, 1);
  EXPECT_EQ(z.Re, -1);
  EXPECT_EQ(z.Im, 1);
}

TEST(DensMatrix, RowAndColumnEditing) {
  TDensMatrix m(3, 2, TElemOrd::eoRow, TTypeEl::teDouble, "M");
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) m.Put(double(10 * r + c), r, c);
  int changes = 0;
  m.OnChange = [&](TTemplateMatrix&) { ++changes; };
  // Rows are 11/12, 21/22, 31/32. Inserting a zero row at 2 pushes 21/22 down to row 3.
  m.InsertRows(2, 1, true);
  EXPECT_EQ(m.Rows(), 4);
  double x = -1;
  m.Get(x, 2, 1);
  EXPECT_EQ(x, 0);
  m.Get(x, 3, 2);
  EXPECT_EQ(x, 22);
  // Two columns go in at the front, so 32 moves from (3,2) to (4,4) and the storage stays
  // row-wise.
  m.InsertClns(1, 2, true);
  EXPECT_EQ(m.Columns(), 4);
  EXPECT_EQ(m.ElemOrd(), TElemOrd::eoRow);
  m.Get(x, 4, 4);
  EXPECT_EQ(x, 32);
  m.DeleteClns(1, 2);
  m.Get(x, 1, 2);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(changes, 3);  // once per compound operation
  // The count is cut, but the last row survives: the rows were 11/12, 0/0, 21/22, 31/32, and 31
  // remains.
  m.DeleteRows(1, 5);     // keeps one row
  EXPECT_EQ(m.Rows(), 1);
  m.Get(x, 1, 1);
  EXPECT_EQ(x, 31);
  m.DeleteRows(3, 1);  // beyond the last row: nothing
  EXPECT_EQ(m.Rows(), 1);
  EXPECT_EQ(LinAlgMessage([&] { m.InsertRows(0, 1, true); }),
            "TDensMatrix(M):Значение индекса, равное 0 вышло за допустимый диапазон 1..1");
  // A matrix must keep at least one column.
  EXPECT_EQ(LinAlgMessage([&] { m.SetColumns(0); }), "TDensMatrix(M):Число столбцов должно быть >=1");
  // Adding rows and then trimming to one column keeps 31 at (1,1).
  m.SetDim(3);
  m.SetColumns(1);
  EXPECT_EQ(m.Rows(), 3);
  EXPECT_EQ(m.Columns(), 1);
  m.Get(x, 1, 1);
  EXPECT_EQ(x, 31);
}

TEST(DensMatrix, ComplexRowInsertKeepsBlockForm) {
  TDensMatrix m(2, 2, TElemOrd::eoClmn, TTypeEl::teComplex, "C");
  m.Put(TComplex{1, 2}, 2, 2);
  // A row at the top and a column at 3 move 1+2i from (2,2) to (3,2) and leave the new column at
  // zero.
  m.InsertRows(1, 1, true);
  m.InsertClns(3, 1, true);
  TComplex z;
  m.Get(z, 3, 2);
  EXPECT_EQ(z.Re, 1);
  EXPECT_EQ(z.Im, 2);
  m.Get(z, 3, 3);
  EXPECT_EQ(z.Re, 0);
  EXPECT_EQ(z.Im, 0);
}

TEST(DensMatrix, TypeAndOrderChanges) {
  TDensMatrix m(2, 3, TElemOrd::eoRow, TTypeEl::teInteger, "M");
  m.Put(int32_t{7}, 2, 3);
  // Integer to real keeps 7.
  m.SetTypeEl(TTypeEl::teDouble);
  double x = 0;
  m.Get(x, 2, 3);
  EXPECT_EQ(x, 7);
  // After the switch to column storage there are 3 blocks, one per column, and the value stays at
  // (2,3).
  m.SetElemOrd(TElemOrd::eoClmn);
  EXPECT_EQ(m.Am(), 3);
  m.Get(x, 2, 3);
  EXPECT_EQ(x, 7);
  m.SetTypeEl(TTypeEl::teComplex);
  TComplex z;
  m.Get(z, 2, 3);
  EXPECT_EQ(z.Re, 7);
  // Real to complex keeps the value, but complex back to real clears it.
  m.SetTypeEl(TTypeEl::teDouble);  // narrowing clears
  m.Get(x, 2, 3);
  EXPECT_EQ(x, 0);
}

TEST(DensMatrix, ScalarsIgnoreWhatTheTypeCannotHold) {
  TDensMatrix im(1, 2, TElemOrd::eoRow, TTypeEl::teInteger, "I");
  // Real scalars on an integer matrix are ignored without an error, unlike the vector case, so the
  // entry stays 0.
  im.SetAll(2.5);
  im.AddSAll(1.5);
  im.MulSAll(3.0);
  int32_t i = -1;
  im.Get(i, 1, 1);
  EXPECT_EQ(i, 0);
  // 3·2 + 1 = 7.
  im.SetAll(int32_t{3});
  im.MulSAll(int32_t{2});
  im.AddSAll(int32_t{1});
  im.Get(i, 1, 2);
  EXPECT_EQ(i, 7);
  TDensMatrix dm(1, 1, TElemOrd::eoRow, TTypeEl::teDouble, "D");
  dm.SetAll(TComplex{1, 1});  // not complex: ignored
  double x = -1;
  dm.Get(x, 1, 1);
  EXPECT_EQ(x, 0);
}

TEST(DensMatrix, Norms) {
  TDensMatrix m(2, 2, TElemOrd::eoRow, TTypeEl::teDouble, "M");
  m.Put(1.0, 1, 1);
  m.Put(-2.0, 1, 2);
  m.Put(3.0, 2, 1);
  m.Put(4.0, 2, 2);
  // N1 is the largest column sum, max(1+3, 2+4) = 6. N3 is the largest row sum, max(1+2, 3+4) = 7.
  // NF = √(1+4+9+16) = √30.
  EXPECT_EQ(m.N1(), 6);
  EXPECT_EQ(m.N3(), 7);
  EXPECT_NEAR(m.N2(), 5.116672736016927, 1e-12);
  EXPECT_DOUBLE_EQ(m.NF(), std::sqrt(30.0));
  // N2 works on a copy
  double x = 0;
  m.Get(x, 2, 2);
  EXPECT_EQ(x, 4);
  TDensMatrix im(2, 2, TElemOrd::eoRow, TTypeEl::teInteger, "I");
  // The spectral norm is refused for an integer matrix.
  EXPECT_FALSE(LinAlgMessage([&] { (void)im.N2(); }).empty());
}

TEST(DensMatrix, AssignRules) {
  TDensMatrix m(2, 3, TElemOrd::eoRow, TTypeEl::teDouble, "M");
  TSqDensMatrix s(2, true, TElemOrd::eoRow, TTypeEl::teDouble, "S");
  // A 2×3 source cannot be assigned to a square matrix.
  EXPECT_EQ(LinAlgMessage([&] { s.Assign(m); }),
            "TSqDensMatrix(S):Попытка присвоить квадратной матрице различное число строк и столбцов");
  TDensMatrix q(3, 3, TElemOrd::eoClmn, TTypeEl::teDouble, "Q");
  q.Put(9.0, 3, 1);
  // Assigning a general 3×3 matrix takes its size and values and drops the symmetry flag.
  // Assigning a symmetric square matrix sets the flag again.
  s.Assign(q);
  EXPECT_FALSE(s.Symmetry());
  EXPECT_EQ(s.Dim(), 3);
  double x = 0;
  s.Get(x, 3, 1);
  EXPECT_EQ(x, 9);
  TDensVector v(2, TTypeEl::teDouble, "v");
  // A vector cannot be assigned to a matrix.
  EXPECT_EQ(LinAlgMessage([&] { m.Assign(v); }), "TDensMatrix(M):v не является типом ТMatrix");
  TSqDensMatrix s2(1, true, TElemOrd::eoRow, TTypeEl::teDouble, "S2");
  s.Assign(s2);
  EXPECT_TRUE(s.Symmetry());
}

TEST(DensMatrix, SymmetricSquareMatrices) {
  // A symmetric matrix accepts only double elements, both when it is built and when its type is
  // changed.
  EXPECT_EQ(LinAlgMessage([] { TSqDensMatrix s(2, true, TElemOrd::eoRow, TTypeEl::teInteger, "S"); }),
            "TSqDensMatrix(S):Симметрические матрицы можно создавать только с элементами типа teDouble");
  TSqDensMatrix s(3, true, TElemOrd::eoRow, TTypeEl::teDouble, "S");
  EXPECT_FALSE(LinAlgMessage([&] { s.SetTypeEl(TTypeEl::teComplex); }).empty());
  // Writing (1,3) also writes (3,1).
  s.SetAsString(1, 3, "2.5");
  double x = 0;
  s.Get(x, 3, 1);
  EXPECT_EQ(x, 2.5);
  EXPECT_FALSE(LinAlgMessage([&] { s.SetAsString(4, 1, "1"); }).empty());
  // Random values stay symmetric and within [-1, 1].
  s.SetRnd();
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      EXPECT_EQ(s.D(r, c), s.D(c, r));
      EXPECT_LE(std::fabs(s.D(r, c)), 1.0);
    }
  s.SetElemOrd(TElemOrd::eoClmn);
  EXPECT_TRUE(s.Symmetry());
  s.SetDim(5);
  EXPECT_EQ(s.Rows(), 5);
  EXPECT_EQ(s.Columns(), 5);
  // Two rows and the two matching columns go at once, taking 5 down to 3. An insert at 4 then
  // appends one row and one column.
  s.DeleteRowsClns(2, 2);
  EXPECT_EQ(s.Rows(), 3);
  EXPECT_EQ(s.Columns(), 3);
  s.InsertRowsClns(4, 1, true);
  EXPECT_EQ(s.Dim(), 4);
}

TEST(DensMatrix, StoreAndLoadRoundTrip) {
  TSqDensMatrix s(2, true, TElemOrd::eoRow, TTypeEl::teDouble, "Cij");
  s.Put(1.5, 1, 2);
  s.Put(1.5, 2, 1);
  s.Put(-3.0, 2, 2);
  TMemoryStream ms;
  s.Store(ms);
  EXPECT_EQ(ms.Bytes()[0], 1);  // the symmetry byte comes first
  // 1 symmetry byte, 1 type and 1 order byte, a 4-byte count, 6 bytes of name, 4+4 bytes of rows
  // and columns, then 2 rows of 16 bytes.
  EXPECT_EQ(ms.Size(), 1 + 2 + 4 + 6 + 8 + 2 * 16);
  ms.SetPosition(0);
  TSqDensMatrix t(1, false, TElemOrd::eoClmn, TTypeEl::teInteger, "t");
  // Loading takes the symmetry, name, order, type and values from the stream and overrides t's own
  // settings.
  t.Load(ms);
  EXPECT_TRUE(t.Symmetry());
  EXPECT_EQ(t.Name(), "Cij");
  EXPECT_EQ(t.ElemOrd(), TElemOrd::eoRow);
  double x = 0;
  t.Get(x, 2, 2);
  EXPECT_EQ(x, -3);
  // a complex matrix stores 16 bytes per position of its block form
  TDensMatrix c(1, 1, TElemOrd::eoRow, TTypeEl::teComplex, "c");
  c.Put(TComplex{1, 2}, 1, 1);
  TMemoryStream mc;
  c.Store(mc);
  EXPECT_EQ(mc.Size(), 2 + 4 + 2 + 8 + 2 * 32);
  mc.SetPosition(0);
  TDensMatrix c2(1, 1, TElemOrd::eoRow, TTypeEl::teDouble, "x");
  c2.Load(mc);
  TComplex z;
  c2.Get(z, 1, 1);
  EXPECT_EQ(z.Re, 1);
  EXPECT_EQ(z.Im, 2);
  // a non-square blob does not load into a square matrix
  TDensMatrix r(2, 3, TElemOrd::eoRow, TTypeEl::teDouble, "r");
  TMemoryStream mr;
  // A zero symmetry byte followed by a 2×3 matrix makes a blob with the right header but a
  // non-square shape.
  const uint8_t sym = 0;
  mr.Write(&sym, 1);
  r.Store(mr);
  mr.SetPosition(0);
  EXPECT_THROW(t.Load(mr), EReadError);
  // The failed load leaves t at its earlier size of 2.
  EXPECT_EQ(t.Dim(), 2);
}
