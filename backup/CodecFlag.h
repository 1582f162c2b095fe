// CodecFlag: the 32-bit codec code of a frame, and the tables that turn the
// Kav header's codec and resolution codes into flags, sizes and sample rates.
// Pure functions; any thread.
#pragma once

#include <cstdint>

using CodecFlag = uint32_t;

namespace codec {
constexpr CodecFlag MJPEG_A = 1;
constexpr CodecFlag MJPEG = 2;
constexpr CodecFlag MPEG4 = 4;
constexpr CodecFlag H264 = 64;
constexpr CodecFlag H265 = 1024;
constexpr CodecFlag VP8 = 2048;

constexpr CodecFlag G711 = 0x10000;
constexpr CodecFlag G726 = 0x20000;
constexpr CodecFlag PCM = 0x40000;
constexpr CodecFlag G726_DVR = 0x80000;
constexpr CodecFlag IMA_ADPCM = 0x100000;
constexpr CodecFlag G723 = 0x200000;
constexpr CodecFlag G723_SVR = 0x400000;
constexpr CodecFlag RAW = 0x800000;
constexpr CodecFlag DVI4 = 0x2000000;
constexpr CodecFlag G711U = 0x4000000;
constexpr CodecFlag G726_VER = 0x8000000;
constexpr CodecFlag G711_CAM = 0x10000000;
constexpr CodecFlag AAC = 0x20000000;
}  // namespace codec

// Header byte 3's low nibble to a flag, by stream type.
CodecFlag VideoCodecFlag(uint8_t code);
CodecFlag AudioCodecFlag(uint8_t code);

// Byte 5 of the 60-byte header to a picture size.
void ResolutionCodeSize(uint8_t code, int32_t* width, int32_t* height);

// Sample rate in Hz of an audio frame of the 53-byte form. A non-AAC code
// outside 0..1,000,000 is no rate at all and answers 0.
int32_t SampleRateFromCode(CodecFlag flag, int32_t code);
