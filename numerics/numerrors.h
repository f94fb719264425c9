// Errors of the matrix code.
#pragma once

#include <string>

#include "core/errors.h"

namespace zt {

// Base of the matrix errors.  ExceptStack may carry where the failure happened; left empty
// unless a caller fills it.
class EMatrixError : public Exception {
 public:
  using Exception::Exception;
  std::string ExceptStack;
};

// The optional BLAS library, or the entry point asked for, is not there.
class EBlasError : public EMatrixError {
 public:
  EBlasError() : EMatrixError("lib not found") {}
  using EMatrixError::EMatrixError;
};

// A failure reported by the linear-algebra library (bad arguments, failed allocation).
class EAlglibError : public EMatrixError {
 public:
  using EMatrixError::EMatrixError;
};

}  // namespace zt
