// FrameInfo: the in-memory description of one frame read from a Kav file, and
// the small value types around it (stream types, frame kinds, mask boxes).
// Plain data; copied whole into each CMediaFrame. No lock.
#pragma once

#include <cstdint>

#include "backup/CodecFlag.h"
#include "backup/FrameTime.h"

enum StreamType : uint8_t {
    STREAM_TYPE_VIDEO = 0xE0,
    STREAM_TYPE_AUDIO = 0xC0,
};

enum FrameKind : uint8_t {
    FRAME_KIND_KEY = 1,
    FRAME_KIND_MASK_RECORD = 0xA1,
};

// A privacy-mask rectangle in picture pixels; kind 1 is mosaic, others solid.
struct MaskBox {
    int32_t kind;
    int32_t x1, y1, x2, y2;
};

constexpr int kMaxMaskBoxes = 50;

struct FrameInfo {
    uint8_t streamType;
    uint8_t channel;
    CodecFlag codec;
    uint8_t kind;
    int32_t width;   // audio frames: bits per sample (the header's field)
    int32_t height;  // audio frames: sample-rate code (the header's field)
    FrameTime time;
    uint32_t milliseconds;
    int32_t plainLength;
    uint8_t digest[16];
    int64_t headerPosition;
    int32_t audioBits;
    int32_t audioSampleRate;
    int32_t storedLength;
    int32_t maskBoxCount;
    MaskBox maskBoxes[kMaxMaskBoxes];
    LocalSeconds recorderLocalTime;
    uint8_t auxFlag;
};
