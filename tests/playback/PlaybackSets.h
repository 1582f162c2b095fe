// Channel groups for the pipeline tests, written by the test Kav writer into
// a temporary folder: frames numbered in their first payload byte, key frames
// every gop frames, five frames a second unless the shape says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "../backup/KavTestFiles.h"
#include "backup/CFileGroup.h"

struct GroupShape {
    int files = 1;
    int framesPerFile = 20;
    int gop = 5;
    // Pictures a second of media (sound groups keep five).
    int framesPerSecond = 5;
    uint32_t startSecond = 1'700'000'000;
    int32_t width = 64, height = 48;
    uint8_t codecCode = 3;  // H.264
    // Real pictures from the test encoder of the codec code (MJPEG, H.264,
    // H.265, VP8, else MPEG-4) instead of numbered bytes.
    bool encode = false;
    int hue = 0;
    // Encoded as a recorder does (see CTestVideoEncoder::SetRecorderLike).
    const char* preset = nullptr;
    int64_t bitRate = 0;
    // Encoded pictures in flat colours (Y, Cb, Cr) instead of the hue's pattern:
    // one per second of media, the last one holding on.
    std::vector<std::array<uint8_t, 3>> flatYuv = {};
    // Encoded with up to this many B-frames in a row: frames are stored in
    // decoding order, each stamped with its own picture's time, and picture
    // n is flat grey of luma FrameLuma(n) (or SecondLuma, see lumaPerSecond).
    int bFrames = 0;
    // With B-frames: each frame stamped with its place in storage instead,
    // as recorders that stamp frames as they store them do (stamps rise in
    // decoding order, not in the order pictures are shown).
    bool storedOrderStamps = false;
    // G.711 µ-law sound beside the pictures (flag 0x10000000, 1 channel, 8,000 Hz):
    // the test encoder's 440 Hz tone, five 320-byte frames per picture, in order.
    bool sound = false;
    // The sound's tone changes every media second (300 Hz + 37.7 Hz x the
    // second's number, modulo 10), with a dither: every stretch is unique.
    bool tonePerSecond = false;
    // Encoded pictures in flat grey of luma FrameLuma(n), picture n counted
    // over the group (as with B-frames), instead of the hue's pattern.
    bool lumaPerFrame = false;
    // Encoded pictures in flat grey of luma SecondLuma(s) instead, s the
    // second of the picture counted from the start (with or without B-frames).
    bool lumaPerSecond = false;
    // Encoded pictures all this one (4:2:0 planes Y, U, V at width x height,
    // tightly packed) instead of the hue's pattern.
    std::vector<uint8_t> picture = {};
    // Each file after the first stamped this many seconds earlier than the
    // one before it (a recorder whose clock was set back between files).
    uint32_t setBackSeconds = 0;
    // The fisheye fields the recorder writes.
    int32_t lensType = 0, mountType = 0, viewIndex = 0;
};

// The luma of picture n of a group made with B-frames.
inline uint8_t FrameLuma(int64_t n) { return uint8_t(16 + (n * 8) % 224); }
// The luma of the pictures of second s of a group made with lumaPerSecond.
inline uint8_t SecondLuma(int64_t s) { return uint8_t(16 + (s % 28) * 8); }

// The µ-law frames a group with sound carries, in order: count frames of the tone.
std::vector<std::vector<uint8_t>> GroupSoundFrames(int count, bool tonePerSecond = false);

// Frame n (counted over the whole group) carries n & 0xFF as its first byte.
std::unique_ptr<CFileGroup> MakeGroup(const CTempFolder& folder, const GroupShape& shape,
                                      int32_t id = 1);

// A frame built in memory, with a correct digest.
std::unique_ptr<CMediaFrame> MakeFrame(uint8_t firstByte, uint8_t kind, uint32_t second,
                                       uint32_t ms, int32_t width = 64, int32_t height = 48,
                                       CodecFlag codecFlag = codec::H264);

// The same with the payload given (video, before decoding).
std::unique_ptr<CMediaFrame> MakePayloadFrame(const std::vector<uint8_t>& payload, uint8_t kind,
                                              uint32_t second, uint32_t ms, int32_t width,
                                              int32_t height, CodecFlag codecFlag = codec::H264);

// A frame as the decoder leaves it: planes of 4:2:0 attached, Y filled with
// `luma`, chroma grey.
std::unique_ptr<CMediaFrame> MakeDecodedFrame(uint8_t luma, int32_t width, int32_t height);
