// Reading of the format's two index blocks (key frames, segments): a marker-
// coded byte length, then 11-byte entries. Shared by the frame index and the
// segment list; called with their owner's stream by the one reading thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "backup/CFileStream.h"

constexpr int kEntryBlockEntrySize = 11;

struct KeyFrameEntry {
    int64_t offset;
    uint32_t time;
};

// Reads the block at the stream's position into raw (count x 11 bytes). The
// count is capped at the entries that fit before limit. False when the block
// holds no entry or cannot be read.
bool ReadEntryBlock(CFileStream& stream, int64_t limit, std::vector<uint8_t>* raw);
// The same for a block read in place: its count x 11 bytes in the stream's
// buffer when they fit there (valid until the stream's next read, seek or
// release), else in scratch; null when there are none.
const uint8_t* ViewEntryBlock(CFileStream& stream, int64_t limit, std::vector<uint8_t>* scratch,
                              size_t* count);

// Decodes count key-frame entries of a block (a byte, the offset coding, the
// marker coding: the time) into out, and their times alone into seconds (the
// play order is laid out from them, and they are at hand here). True when
// offsets rise and times never fall from entry to entry. In evenRise the rise
// every time makes from the one before where all make the same one (0 or
// more: a recorder keeps its key frames a steady second or two apart, and the
// layout then need not look at them one by one), else -1, also for fewer than
// two entries. The order is checked in the same pass, and with AVX-512 (VBMI)
// or AVX2 where the processor has them: an hour's index is decoded at every
// open.
bool DecodeKeyFrameEntries(const uint8_t* raw, size_t count, KeyFrameEntry* out,
                           uint32_t* seconds, int64_t* evenRise);

using KeyFrameDecoder = bool (*)(const uint8_t* raw, size_t count, KeyFrameEntry* out,
                                 uint32_t* seconds, int64_t* evenRise);
struct NamedKeyFrameDecoder {
    const char* name;
    KeyFrameDecoder decode;
};
// Every decoding this processor can run, the plain one first and the one
// DecodeKeyFrameEntries uses last; all must agree.
std::vector<NamedKeyFrameDecoder> KeyFrameDecoders();
