/*
 * Zeroes the used part of both maps; unallocated or empty maps are left alone.
 */
#include "dewarp/LookupMaps.h"

#include <cstring>

namespace warplens {

void LookupMaps::Clear() {
    if (!Allocated() || width <= 0 || height <= 0) return;
    const size_t bytes = static_cast<size_t>(width) * height * sizeof(int32_t);
    std::memset(mapX, 0, bytes);
    std::memset(mapY, 0, bytes);
}

}  // namespace warplens
