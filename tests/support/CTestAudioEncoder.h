// Test-only G.711 µ-law source: a tone at 8000 Hz encoded with FFmpeg's
// pcm_mulaw encoder, one chunk per call. One thread per encoder; no lock.
#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CTestAudioEncoder {
public:
    CTestAudioEncoder();
    ~CTestAudioEncoder();
    CTestAudioEncoder(const CTestAudioEncoder&) = delete;
    CTestAudioEncoder& operator=(const CTestAudioEncoder&) = delete;

    bool Open(double toneHz);
    // From the next sample on: another tone, and a pseudo-random dither of up
    // to this amplitude (0: none), so no stretch of the sound repeats.
    void SetTone(double toneHz) { m_toneHz = toneHz; }
    void SetDither(int amplitude) { m_dither = amplitude; }
    // Encodes the next `samples` samples of the tone.
    bool Encode(int samples, std::vector<uint8_t>* out);

private:
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    double m_toneHz = 440.0;
    int m_dither = 0;
    uint32_t m_noise = 12345;
    int64_t m_next = 0;
};
