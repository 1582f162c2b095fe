// A frame's place in media time, in milliseconds: its second and the
// milliseconds inside that second. Pacing, sound and decoding compare
// frames on it; the stamp alone would lose a frame interval at every
// second boundary. Pure function, any thread.
#pragma once

#include <cstdint>

inline int64_t MediaMs(uint32_t second, uint32_t milliseconds)
{
    return int64_t(second) * 1000 + milliseconds;
}
