#include "tools/demoset/CNumberedVideo.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kNumberTop = 48;  // below the two lines of text over a tile's top
constexpr int kBlock = 16;

}  // namespace

bool CNumberedVideo::Encode(const std::vector<int>& numbers, std::vector<EncodedPicture>* out) const
{
    size_t from = 0;
    while (from < numbers.size()) {
        size_t to = from + 1;
        while (to < numbers.size() && numbers[to] == numbers[to - 1] + 1) ++to;
        // A fresh encoder a run, so that every run starts on a key frame.
        CTestVideoEncoder video;
        const int first = numbers[from];
        const size_t before = out->size();
        if (!video.Open(kWidth, kHeight, kFps, kFps) ||
            !video.EncodeAll(int(to - from), out,
                             [&](int64_t index) { video.SetPicture(Paint(first + int(index))); }) ||
            out->size() - before != to - from) {
            std::fprintf(stderr,
                         "vantory-demo-set: FFmpeg's libx264 encoder is missing or failed\n");
            return false;
        }
        from = to;
    }
    return true;
}

std::vector<uint8_t> CNumberedVideo::Paint(int number) const
{
    constexpr size_t kLuma = size_t(kWidth) * kHeight;
    constexpr int kChromaWidth = kWidth / 2;
    std::vector<uint8_t> planes(kLuma * 3 / 2);
    uint8_t* luma = planes.data();
    uint8_t* cb = luma + kLuma;
    uint8_t* cr = cb + kLuma / 4;
    // A slow diagonal gradient and a bright bar that both move on with the
    // number, so that a still picture and a moving one look apart.
    const int bar = (number * 4) % kWidth;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool onBar = y > kNumberTop + kBlock && x >= bar && x < bar + 12;
            luma[y * kWidth + x] = onBar ? 220 : uint8_t(40 + ((x + y + number * 3) & 0x3F));
        }
    }
    std::memset(cb, 96 + (m_hue * 53) % 64, kLuma / 4);
    std::memset(cr, 96 + (m_hue * 29 + 32) % 64, kLuma / 4);
    // The number: white or black blocks with neutral colour.
    for (int bit = 0; (bit + 1) * kBlock <= kWidth; ++bit) {
        const uint8_t level = (number >> bit) & 1 ? 235 : 16;
        for (int y = kNumberTop; y < kNumberTop + kBlock; ++y)
            std::memset(luma + y * kWidth + bit * kBlock, level, kBlock);
        for (int y = kNumberTop / 2; y < (kNumberTop + kBlock) / 2; ++y) {
            std::memset(cb + y * kChromaWidth + bit * kBlock / 2, 128, kBlock / 2);
            std::memset(cr + y * kChromaWidth + bit * kBlock / 2, 128, kBlock / 2);
        }
    }
    return planes;
}
