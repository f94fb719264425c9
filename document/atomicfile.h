// The document writes through the program's one atomic file writer (core/atomicfile.h).
#pragma once

#include "core/atomicfile.h"
