// Test-only AAC source: a tone encoded with FFmpeg's aac encoder (low
// complexity), each packet framed as one ADTS frame whose header carries the
// encoder's own rate and channel count. Every channel carries the same tone.
// One thread per encoder; no lock.
#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class CTestAacEncoder {
public:
    CTestAacEncoder();
    ~CTestAacEncoder();
    CTestAacEncoder(const CTestAacEncoder&) = delete;
    CTestAacEncoder& operator=(const CTestAacEncoder&) = delete;

    bool Open(int sampleRate, int channels, double toneHz);
    // Encodes until count ADTS frames came out.
    bool Encode(int count, std::vector<std::vector<uint8_t>>* frames);

private:
    void Frame(std::vector<std::vector<uint8_t>>* frames);

    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    double m_toneHz = 440.0;
    int64_t m_next = 0;
};
