// Test-only H.264 source: encodes a moving test picture with FFmpeg's libx264
// encoder (no B-frames, one packet per picture, parameter sets in-band before
// every key frame) so that fixtures carry video a real decoder can decode.
// One thread per encoder; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

struct EncodedPicture {
    std::vector<uint8_t> data;
    bool key = false;
};

class CTestVideoEncoder {
public:
    CTestVideoEncoder();
    ~CTestVideoEncoder();
    CTestVideoEncoder(const CTestVideoEncoder&) = delete;
    CTestVideoEncoder& operator=(const CTestVideoEncoder&) = delete;

    // Before Open: encode as a recorder does (CABAC, the deblocking filter, the
    // given x264 preset and bit rate in bits a second) instead of the fastest
    // preset, whose pictures decode far faster than recorded ones.
    void SetRecorderLike(const char* preset, int64_t bitRate);
    // gop: pictures from one key frame to the next. hue picks the colours.
    bool Open(int width, int height, int fps, int gop, int hue = 0);
    // From now on every picture is one flat colour (studio-range Y, Cb, Cr),
    // so a test can tell where a channel's pictures landed by colour alone.
    void SetFlatColour(uint8_t y, uint8_t cb, uint8_t cr);
    // Encodes the next picture; false when the encoder fails.
    bool Encode(EncodedPicture* out);

private:
    void Paint(int64_t index);

    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int64_t m_next = 0;
    int m_hue = 0;
    bool m_flat = false;
    const char* m_preset = "ultrafast";
    int64_t m_bitRate = 0;
    uint8_t m_flatColour[3] = {0, 0, 0};
};
