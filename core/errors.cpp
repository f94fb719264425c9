/*
 * Builds the list-bound error message with the failing index in parentheses.
 */
#include "core/errors.h"

namespace zt {

EListError::EListError(long long index)
    : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

}  // namespace zt
