// Memory that can still be allocated, without the cap GetAvailableMemoryMB keeps (core/progress.h).
#pragma once

#include <cstdint>
#include <string>

namespace zt {

// Available RAM + free swap, limited by the control group's limit when there is one, in MiB, minus
// 10 (negative when less than 10 MiB remain): GetAvailableMemoryMB without its 500 MiB cap.
// Large grids and the isosurface cache are sized by it, on a machine that may have many
// gigabytes free.
int64_t GetFreeMemoryMB();
// The same from the texts of /proc/meminfo and of the control group's memory.max and
// memory.current files (empty text: not there).
int64_t FreeMemoryMBFrom(const std::string& meminfo, const std::string& cgroupMax, const std::string& cgroupCurrent);

}  // namespace zt
