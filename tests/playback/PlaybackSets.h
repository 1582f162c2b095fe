// Channel groups for the pipeline tests, written by the test Kav writer into
// a temporary folder: frames numbered in their first payload byte, key frames
// every gop frames, five frames a second.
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
    uint32_t startSecond = 1'700'000'000;
    int32_t width = 64, height = 48;
    uint8_t codecCode = 3;  // H.264
    // Real H.264 pictures from the test encoder instead of numbered bytes.
    bool encode = false;
    int hue = 0;
    // Encoded pictures in flat colours (Y, Cb, Cr) instead of the hue's pattern:
    // one per second of media, the last one holding on.
    std::vector<std::array<uint8_t, 3>> flatYuv = {};
    // G.711 µ-law sound beside the pictures (flag 0x10000000, 1 channel, 8,000 Hz):
    // the test encoder's 440 Hz tone, five 320-byte frames per picture, in order.
    bool sound = false;
};

// The µ-law frames a group with sound carries, in order: count frames of the tone.
std::vector<std::vector<uint8_t>> GroupSoundFrames(int count);

// Frame n (counted over the whole group) carries n & 0xFF as its first byte.
std::unique_ptr<CFileGroup> MakeGroup(const CTempFolder& folder, const GroupShape& shape,
                                      int32_t id = 1);

// A frame built in memory, with a correct digest.
std::unique_ptr<CMediaFrame> MakeFrame(uint8_t firstByte, uint8_t kind, uint32_t second,
                                       uint32_t ms, int32_t width = 64, int32_t height = 48,
                                       CodecFlag codecFlag = codec::H264);
