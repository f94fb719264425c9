/*
 * A smoke test that passes once the saving header compiles and links.
 */
#include <gtest/gtest.h>

#include "core/saving.h"

TEST(Smoke, Builds) { SUCCEED(); }
