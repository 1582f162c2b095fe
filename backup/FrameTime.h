// The two kinds of seconds a frame carries, from the reader to the screen.
// FrameTime: a frame's UTC second since 1970, unsigned 32-bit as the files
// store it (it runs to 2106; never read it as signed, which ends in 2038).
// LocalSeconds: the recorder-local second the time line, the OSD and the
// snapshots show; signed 64-bit like all calendar arithmetic, so a zone's
// bias never wraps it. 0 in either, for a shown picture, means "none".
#pragma once

#include <cstdint>

using FrameTime = uint32_t;
using LocalSeconds = int64_t;
