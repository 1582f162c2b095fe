// KeyStamps: key frames' seconds in reading order, held read-only and
// shared. A file's index keeps its own; a channel of one file lays out its
// play order on those very seconds instead of a copy (an hour's file holds
// 3,600, copied at every load otherwise). Neither ever changes them: reading
// an index again makes new ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "backup/UninitialisedAllocator.h"

using KeyFrameSeconds = std::vector<uint32_t, UninitialisedAllocator<uint32_t>>;

struct KeyStamps {
    std::shared_ptr<const KeyFrameSeconds> seconds;  // none: no key frames

    size_t size() const { return seconds ? seconds->size() : 0; }
    bool empty() const { return size() == 0; }
    const uint32_t* data() const { return seconds ? seconds->data() : nullptr; }
    const uint32_t* begin() const { return data(); }
    const uint32_t* end() const { return data() + size(); }
    uint32_t operator[](size_t n) const { return (*seconds)[n]; }
    uint32_t back() const { return seconds->back(); }
};
