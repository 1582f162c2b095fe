// Test streams made with FFmpeg's own encoders (linked directly, not through
// the engine's binding), and the bare libavcodec decode the engine is checked
// against. Pictures are compared as tightly packed Y, U, V rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct EncodedPacket {
    std::vector<uint8_t> data;
    int64_t pts = 0;  // display index given to the encoder
    bool key = false;
};

struct StreamSpec {
    const char* encoder;      // "libx264", "libx265", "mpeg4", "mjpeg", "libvpx"
    AVPixelFormat pixFmt;     // input format of the encoder
    int width;
    int height;
    int frames;
    int bFrames = 0;
    const char* options = nullptr;  // "key=value:key=value" private options
};

// A test pattern that moves from frame to frame.
std::vector<EncodedPacket> EncodeStream(const StreamSpec& spec);

// A decoded picture converted (when needed, by point sampling as the engine
// does) to 8-bit YUV 4:2:0, rows packed.
struct PlanarPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;
    bool operator==(const PlanarPicture&) const = default;
};

// Copies rows of the given planes (Y, U, V order) into a packed picture.
PlanarPicture PackPlanes(int width, int height, const uint8_t* y, int strideY, const uint8_t* u,
                         int strideU, const uint8_t* v, int strideV);

// Sends every packet, drains the decoder at the end, returns all pictures.
// `setup` adjusts the context before it is opened.
using ContextSetup = std::function<void(AVCodecContext*)>;
std::vector<PlanarPicture> ReferenceDecode(AVCodecID codecId, const std::vector<EncodedPacket>& packets,
                                           int threadCount = 0, const ContextSetup& setup = {});

void SilenceFfmpegLogs();
