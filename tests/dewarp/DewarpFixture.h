// Test pictures and a ready-to-render engine for the dewarp tests.
#pragma once

#include "dewarp/CDewarpEngine.h"
#include "dewarp/CDewarping.h"

#include <cstdint>
#include <vector>

namespace dewarptest {

// A smooth colour pattern with fine detail, so that every sample position matters.
std::vector<unsigned char> MakePattern(int width, int height, int bytes, uint32_t seed = 1);

struct RenderSetup {
    int position = 0;
    int view = 3;
    int inW = 1280, inH = 960, inBytes = 4;
    int outW = 1280, outH = 960, outBytes = 4;
    int quality = 1;
    bool largeSensor = false;
};

// One engine with its pictures; Prepare applies a setup and answers the
// first failing code, or 1.
class EngineRig {
public:
    EngineRig();
    int Prepare(const RenderSetup& s, int bands = 0);
    int Update() { return engine.Update(); }

    CDewarping shell;
    warplens::CDewarpEngine& engine;
    std::vector<unsigned char> in;
    std::vector<unsigned char> out;
};

}  // namespace dewarptest
