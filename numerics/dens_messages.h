// The dense matrix kit's messages, quoted as the kit has always written them (typos and the
// double blank included: other tools match these texts).  UTF-8.
#pragma once

namespace zt::kitmsg {

// SolveLinSystem passes the permutation vector's name for the %s when that vector's elements are
// not teInteger after the optional LU step.
inline constexpr const char* PermNotInteger = "Вектор перестановок %s должен быть целочисленным";
inline constexpr const char* DivByZero = "Попытка разделить на 0";
inline constexpr const char* DivIntByReal = "Попытка разделить целое на вещественное";
inline constexpr const char* MulIntByReal = "Попытка умножить целое на вещественное";
inline constexpr const char* ComplexScalar =
    "При операциях с  комплексным скаляром, элементы вектора должны быть комплексными";
// Takes one floating argument for the %f, the modulus threshold quoted in the text.
inline constexpr const char* ComplexDivisorTooSmall = "Величина модуля комплексного числа при делении меньше %f";
inline constexpr const char* SymmetricOnlyDouble = "Симметрические матрицы можно создавать только с элементами типа teDouble";
inline constexpr const char* SquareAssign = "Попытка присвоить квадратной матрице различное число строк и столбцов";
inline constexpr const char* LdlOnlyDouble = "LDL разложение реализовано только для матриц с элеметами типа teDouble";
// Takes one string argument for the %s.
inline constexpr const char* LdlNotSymmetric = "LDL разложение невозможно, т.к. матрица %s не явдяется сииметрической";
// The %s names the decomposition, so one text serves more than one kind.
inline constexpr const char* Singular = "Матрица сингулярна. Невозможно выполнить %s разложение";
// SolveLinSystem raises this when x or b differs in dimension from the matrix. The two %d are
// filled with the matrix dimension and then x's dimension, even when only b mismatches.
inline constexpr const char* SolveDims =
    "Система линейных уравнений не совместима по размерностям(Размерности: матрицы %d, вектора %d)";
inline constexpr const char* DecompInteger =
    "Нельзя выполнять декомпозицию или решение систем линейных уравнений с целочисленными матрицами";
// SolveLinSystem checks this first, before the SolveTypes agreement check and the OperationTypes
// check.
inline constexpr const char* SolveInteger = "Нельзя решать СЛАУ с целочисленными матрицами";
inline constexpr const char* SolveTypes = "Несовместимость по типам матрицы и векторов при решении СЛАУ";
inline constexpr const char* PseudoOnlyReal = "В данной реализации возможно превдообращение только для вещественных матриц";
// Takes two %d: the offending index, then the upper bound. The lower bound 1 is fixed in the text.
inline constexpr const char* IndexRange = "Значение индекса, равное %d вышло за допустимый диапазон 1..%d";
inline constexpr const char* CreateType = "Недопустимый тип элемента при создании структуры данных";
inline constexpr const char* ModifyType = "Недопустимый тип элемента при модификаци структуры данных";
inline constexpr const char* RowsAtLeastOne = "Число строк должно быть >=1";
inline constexpr const char* ColumnsAtLeastOne = "Число столбцов должно быть >=1";
// The %d is the column count read from the stream.
inline constexpr const char* LoadColumns = "Загрузка из потока числа колонок=%d";
// Takes one string argument for the %s.
inline constexpr const char* AssignNotVector = "Попытка присвоить объект %s отличный от ТVector";
inline constexpr const char* GetComplexAsReal = "Попытка получит комплексное число как вещественное или целое";
inline constexpr const char* VectorTypesDiffer = "Типы элеметов векторов различны";
inline constexpr const char* VectorDimsDiffer = "Размерности векторов различны";
// SolveLinSystem raises this as its last type check, when the matrix and both vectors share an
// element type that is not teDouble.
inline constexpr const char* OperationTypes = "Операция не совместима по типам данных";
inline constexpr const char* MatrixVectorDims = "Число колонок матрицы и размерность вектора не равны";
// Takes one string argument for the %s.
inline constexpr const char* AssignNotMatrix = "%s не является типом ТMatrix";
// Raised by the SVD as a general (not ELinAlg) error.
inline constexpr const char* SvdRowStorage = "SVD реализовано только для строчного хранения матриц";
// Our own wording: the SVD of a matrix with fewer rows than columns.
inline constexpr const char* SvdRowsBelowColumns = "SVD требует, чтобы число строк было не меньше числа столбцов";

}  // namespace zt::kitmsg
