// Reading of the format's two index blocks (key frames, segments): a marker-
// coded byte length, then 11-byte entries. Shared by the frame index and the
// segment list; called with their owner's stream by the one reading thread.
#pragma once

#include <cstdint>
#include <vector>

#include "backup/CFileStream.h"

constexpr int kEntryBlockEntrySize = 11;

// Reads the block at the stream's position into raw (count x 11 bytes). The
// count is capped at the entries that fit before limit. False when the block
// holds no entry or cannot be read.
bool ReadEntryBlock(CFileStream& stream, int64_t limit, std::vector<uint8_t>* raw);
// The same for a block read in place: its count x 11 bytes in the stream's
// buffer when they fit there (valid until the stream's next read, seek or
// release), else in scratch; null when there are none.
const uint8_t* ViewEntryBlock(CFileStream& stream, int64_t limit, std::vector<uint8_t>* scratch,
                              size_t* count);
