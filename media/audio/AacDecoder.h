// AAC low-complexity frames through FFmpeg's own AAC decoder, bound at run time
// (AacCodecApi). A frame that already is one whole ADTS frame is decoded as it
// is; any other gets a built ADTS header. The output is 16-bit little-endian
// PCM, several decoded channels mixed down when one is asked for, at the rate
// the stream decodes to (DecodedRate), which may differ from the rate the
// frame is labelled with: the ADTS header and band replication decide. Owns the
// codec context, packet, frame and a 4,096-byte input buffer; used by one port's
// feeding thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "media/audio/AacCodecApi.h"
#include "media/audio/CAudioDecoder.h"

class AacDecoder : public CAudioDecoder {
public:
    static constexpr int kMaxFrameBytes = 4096;

    // api may be null or incomplete: the decoder then has no codec and every
    // frame fails.
    explicit AacDecoder(const AacCodecApi* api);
    ~AacDecoder() override;

    // Opens FFmpeg's AAC decoder; non-zero when it is not there or would not open.
    int Init() override;
    // Not used for AAC (the port calls DecodeFrame): answers 0 with no bytes.
    int Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
               int* outBytes) override;

    // Decodes one frame into output (outputCapacity bytes). 0 with the byte count
    // on success; 4 for a length below 1 or a null output, 2 for a null input,
    // 12293 for any failure (no decoder, a framed input over 4,096 bytes, a decode
    // error, no samples, or samples that do not fit).
    int DecodeFrame(int sampleRate, int channels, int bitsPerSample, const uint8_t* input,
                    int length, uint8_t* output, int outputCapacity, int* outBytes);
    // The sample rate of the last output (0 before any).
    int DecodedRate() const { return m_decodedRate; }

private:
    void Release();
    int ConvertFrame(int channels, uint8_t* output, int outputCapacity, int* written);

    AacCodecApi m_api{};
    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    std::vector<uint8_t> m_inputBuffer;  // kMaxFrameBytes plus FFmpeg's read padding
    int m_decodedRate = 0;
};
