// Large byte buffers that are about to be filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zt {

// Reserves room for at least n bytes and, for a large buffer, asks for transparent huge pages
// before the first touch: on some machines (virtual ones above all) the page faults of a fresh
// 50 MB buffer cost as much as filling it.  Only advice: a refusal changes nothing.
void ReserveLarge(std::vector<uint8_t>& v, size_t n);
// The same advice for n bytes at p that are not yet touched.
void AdviseHugePages(const void* p, size_t n);

}  // namespace zt
