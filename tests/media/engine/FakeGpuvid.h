// A Gpuvid stand-in for the engine's tests: a table of functions over one
// recorded state. Sessions hand out a known NV12 picture once enough frames
// were pushed. Single-threaded use only.
#pragma once

#include <cstdint>
#include <vector>

#include "media/engine/GpuvidBinding.h"

struct FakeGpuvidState {
    int creatable = 1;         // what GetCreatableDecoderCount answers
    bool createFails = false;  // Create answers null
    int pushResult = 0;        // what PushVideo answers
    int picturesAfter = 1;     // pushes before GetVideo answers 0
    int pitch = 0;             // NV12 row pitch; 0 = width rounded up to 64

    int creates = 0, releases = 0, pushes = 0, locks = 0, unlocks = 0, fetches = 0;
    uint32_t lastCreateFourcc = 0;
    int lastPushFlag = -1;
    int width = 0, height = 0;
    std::vector<uint8_t> nv12;  // pitch * (height + (height + 1) / 2)
};

class CFakeGpuvid {
public:
    CFakeGpuvid();   // installs the fake table and resets the state
    ~CFakeGpuvid();  // puts the loaded table back
    FakeGpuvidState& State();
    GpuvidBinding& Table() { return m_table; }
    // The NV12 luma and interleaved chroma the fake hands out for a size.
    static uint8_t Luma(int x, int y) { return uint8_t(x * 5 + y * 3); }
    static uint8_t Cb(int x, int y) { return uint8_t(64 + x + 2 * y); }
    static uint8_t Cr(int x, int y) { return uint8_t(192 - x - y); }

private:
    GpuvidBinding m_table;
};
