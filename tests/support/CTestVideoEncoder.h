// Test-only video source: encodes a moving test picture with one of FFmpeg's
// encoders (libx264 unless told otherwise; libx265, mpeg4, mjpeg and libvpx
// too; parameter sets in-band before every key frame) so that fixtures carry
// video a real decoder can decode. Without B-frames each Encode gives
// the packet of its picture; with B-frames EncodeAll gives the packets in
// decoding order, each with the presentation index of its picture.
// One thread per encoder; no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

struct EncodedPicture {
    std::vector<uint8_t> data;
    bool key = false;
    // Presentation index of the picture (0 for the first one painted).
    int64_t index = 0;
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
    // Before Open: FFmpeg's name of the encoder ("libx264", "libx265",
    // "mpeg4", "mjpeg" or "libvpx").
    void SetEncoder(const char* name) { m_encoder = name; }
    // gop: pictures from one key frame to the next. hue picks the colours.
    // bFrames: most B-frames in a row (0: none, one packet per picture).
    bool Open(int width, int height, int fps, int gop, int hue = 0, int bFrames = 0);
    // From now on every picture is one flat colour (studio-range Y, Cb, Cr),
    // so a test can tell where a channel's pictures landed by colour alone.
    void SetFlatColour(uint8_t y, uint8_t cb, uint8_t cr);
    // From now on every picture carries its index in a row of 16-pixel blocks
    // top pixels from its top: bit n lit (white) or not (black) in the n-th
    // block from the left.
    void SetNumberBlocks(bool on, int top = 0)
    {
        m_numberBlocks = on;
        m_numberTop = top;
    }
    // From now on every picture is this one: 4:2:0 planes Y, U, V one after
    // the other, tightly packed at the opened size.
    void SetPicture(std::vector<uint8_t> i420) { m_picture = std::move(i420); }
    // Encodes the next picture; false when the encoder fails.
    bool Encode(EncodedPicture* out);
    // Encodes count pictures and drains the encoder: every packet, in
    // decoding order. beforePicture (index) may set the colour of each.
    bool EncodeAll(int count, std::vector<EncodedPicture>* out,
                   const std::function<void(int64_t)>& beforePicture = {});

private:
    bool OpenX264(int bFrames, const AVCodec* codec);
    bool OpenOther(const std::string& name, int gop, int bFrames, const AVCodec* codec);
    void Paint(int64_t index);
    void PaintPattern(int64_t index);
    void PaintNumber(int64_t index);
    // Takes every packet the encoder has ready; false on an encoder error.
    bool Receive(std::vector<EncodedPicture>* out);

    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int64_t m_next = 0;
    int m_hue = 0;
    bool m_flat = false;
    bool m_numberBlocks = false;
    int m_numberTop = 0;
    const char* m_encoder = "libx264";
    const char* m_preset = "ultrafast";
    int64_t m_bitRate = 0;
    uint8_t m_flatColour[3] = {0, 0, 0};
    std::vector<uint8_t> m_picture;
};
