// Parsing of the three frame-header forms (60, 48 and 53 bytes) into a
// FrameInfo, shared by the frame reader and the metadata reader. Pure
// functions; any thread.
#pragma once

#include <cstdint>

#include "backup/FrameInfo.h"

constexpr int kHeaderSizeV1 = 60;
constexpr int kHeaderSizeV2 = 48;
constexpr int kHeaderSizeV3 = 53;
constexpr int kMaxHeaderSize = 60;

// Fills the header fields of info from headerSize bytes (stream type, codec,
// kind, aux flag, sizes, audio parameters, times, digest, lengths). Answers
// false when the lengths cannot describe a payload: a negative length, a plain
// length that differs from the stored one in a plain file, or one above it in
// an encrypted file. Position, channel, masks and local time are the caller's.
bool ParseFrameHeader(const uint8_t* bytes, int headerSize, bool encrypted, FrameInfo* info);

// True when header + stored payload of a frame at headerPosition end at or
// before limit.
bool FrameFitsBefore(const FrameInfo& info, int headerSize, int64_t limit);
