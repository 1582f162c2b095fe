/*
 * Makes the pictures and the configured engine that the dewarp tests render with. Prepare sets the
 * band count, fills or reuses the two pictures, then applies sensor size, quality, position, view,
 * input and output in that order, stopping at the first refused step. Nothing is drawn until
 * Update is called. The engine keeps working on the rig's own buffers, so tests may change the
 * contents of in between updates but must not resize it.
 */
#include "DewarpFixture.h"

#include <cmath>

namespace dewarptest {

std::vector<unsigned char> MakePattern(int w, int h, int bytes, uint32_t seed) {
    std::vector<unsigned char> p(static_cast<size_t>(w) * h * bytes);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            unsigned char* px = &p[(static_cast<size_t>(y) * w + x) * bytes];
            // The wave spans 28 to 228 and the top three bits of state add at most 7, so the value
            // stays within a byte.
            px[0] = static_cast<unsigned char>(128 + 100 * std::sin(x * 0.05) + (state >> 29));
            px[1] = static_cast<unsigned char>(128 + 100 * std::cos(y * 0.07) + ((state >> 24) & 7));
            px[2] = static_cast<unsigned char>((x + 2 * y) & 255);
            if (bytes == 4) px[3] = static_cast<unsigned char>(state >> 8);
        }
    }
    return p;
}

// The engine belongs to shell, which is declared before the reference and therefore exists when it
// is bound.
EngineRig::EngineRig() : engine(*shell.Engine()) {}

int EngineRig::Prepare(const RenderSetup& s, int bands) {
    engine.Bands().SetBands(bands);
    // Only the byte count is compared, so a picture already there is kept when the size matches.
    if (in.size() != static_cast<size_t>(s.inW) * s.inH * s.inBytes)
        in = MakePattern(s.inW, s.inH, s.inBytes);
    const size_t outBytes = static_cast<size_t>(s.outW) * s.outH * s.outBytes;
    if (out.size() != outBytes) out.assign(outBytes, 0);
    engine.SetCameraMaxResolution(s.largeSensor ? 2560 : 1920, s.largeSensor ? 2048 : 1080);
    engine.SetViewQuality(s.quality);
    int rc = engine.SetCameraPosition(s.position);
    if (rc != 1) return rc;
    if (s.view >= 7) {
        // Views 7 and 8 become current only with their presets.
        tagPTZ_VALUE rec[8];
        for (int i = 0; i < 8; ++i) rec[i] = {0.125 * i, s.position == 1 ? 0.502 : 0.498, 1.66, 0, 0};
        rc = engine.SetPreset(s.view, rec);
    } else {
        rc = engine.SetViewType(s.view);
    }
    if (rc != 1) return rc;
    rc = engine.SetInputParams(s.inW, s.inH, s.inBytes, in.data());
    if (rc != 1) return rc;
    return engine.SetOutputParams(s.outW, s.outH, out.data(), s.outBytes);
}

}  // namespace dewarptest
