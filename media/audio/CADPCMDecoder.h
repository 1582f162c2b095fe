// IMA-style ADPCM behind a fixed header (32 or 64 bytes): the last four header
// bytes carry the predictor (signed 16-bit little-endian) and the step index;
// every payload byte then gives two samples, low nibble first. The state comes
// from each frame's header, so frames decode independently.
#pragma once

#include "media/audio/CAudioDecoder.h"

class CADPCMDecoder : public CAudioDecoder {
public:
    explicit CADPCMDecoder(int headerSize);

    int Init() override;
    int Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
               int* outBytes) override;

    int HeaderSize() const { return m_headerSize; }

private:
    int m_headerSize;
};
