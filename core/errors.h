// The program's exception hierarchy.  Every failure derives from zt::Exception and carries
// the message that the user finally sees in the message box.
#pragma once

#include <stdexcept>
#include <string>

namespace zt {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// ---- error kinds of the run-time library, with its messages --------------------------------
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
class EListError : public Exception {
 public:
  explicit EListError(long long index);
  using Exception::Exception;
};
// The bound check of every list: raises EListError(index) unless 0 <= index < count.  Positions
// at which an item can be inserted run to count itself: pass count + 1.
inline void CheckListIndex(long long index, long long count) {
  if (index < 0 || index >= count) throw EListError(index);
}
class EReadError : public Exception {
 public:
  EReadError() : Exception("Stream read error") {}
  using Exception::Exception;
};
class EWriteError : public Exception {
 public:
  EWriteError() : Exception("Stream write error") {}
  using Exception::Exception;
};
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};
class ERangeError : public Exception {
 public:
  ERangeError() : Exception("Range check error") {}
  using Exception::Exception;
};
class EAbstractError : public Exception {
 public:
  EAbstractError() : Exception("Abstract Error") {}
  using Exception::Exception;
};
class EZlibError : public Exception {
 public:
  using Exception::Exception;
};
// Compressed data refused before it is inflated (a stated size beyond what may be held).
class EStreamRefused : public EReadError {
 public:
  using EReadError::EReadError;
};

// ---- errors of the program itself ----------------------------------------------------------
// Raised by long computations when the user presses Cancel.
class EInterrupted : public Exception {
 public:
  EInterrupted() : Exception("process interrupted") {}
};
// Raised by the text line readers when a line is required but the file has ended.
class EFileEnded : public Exception {
 public:
  EFileEnded() : Exception("File corrupted") {}
};
class EErrorReading : public Exception {
 public:
  EErrorReading() : Exception("Cannot read file") {}
  using Exception::Exception;
};
class ECantReadEnergy : public Exception {
 public:
  ECantReadEnergy() : Exception("Cannot read energy") {}
  using Exception::Exception;
};
class EMosNotFoundGaussian : public Exception {
 public:
  EMosNotFoundGaussian() : Exception("Molecular orbitals are not found") {}
  using Exception::Exception;
};
class EMosNotFoundGemess : public Exception {
 public:
  EMosNotFoundGemess() : Exception("Molecular orbitals are not found") {}
  using Exception::Exception;
};
class EMosNotFoundNWChem : public Exception {
 public:
  EMosNotFoundNWChem() : Exception("Molecular orbitals are not found") {}
  using Exception::Exception;
};
class ENaturalOrbsNotFoundGauss : public Exception {
 public:
  ENaturalOrbsNotFoundGauss() : Exception("Natural orbitals are not found") {}
  using Exception::Exception;
};
// Basis sections that cannot be read; readers catch these and go on with an empty basis.
class EBasisReadError : public Exception {
 public:
  using Exception::Exception;
};
class EUnknownBasisFunctionType : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace zt
