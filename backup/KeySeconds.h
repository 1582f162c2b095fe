// Scans over a channel's key frames' seconds, laid out once per load: an
// hour's file holds 3,600 key frames and a set up to 16 channels, so these
// run four key frames a step where the processor can.
#pragma once

#include <cstddef>
#include <cstdint>

#include "backup/KavEntryBlock.h"

// Copies count entries' seconds into out.
void CopyKeySeconds(const KeyFrameEntry* entries, size_t count, uint32_t* out);

// The rise every second makes from the one before where all make the same
// one (0 or more), else -1 (also for fewer than two).
int64_t EvenRise(const uint32_t* seconds, size_t count);

// From n (>= 1) on, the first key frame whose second does not rise from the
// one before by exactly `rise`; size when every one does. Rises are whole
// numbers: a second past the top of the range that comes out near 0 fell.
size_t EndOfEvenRise(const uint32_t* seconds, size_t n, size_t size, uint32_t rise);

// From n (>= 1) on, the first key frame whose second falls from the one
// before (past the top of the range too) or rises by more than `most`; end
// when none does.
size_t EndOfRiseWithin(const uint32_t* seconds, size_t n, size_t end, uint32_t most);
