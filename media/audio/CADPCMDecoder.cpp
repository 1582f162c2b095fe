#include "media/audio/CADPCMDecoder.h"

#include <algorithm>

#include "media/audio/AudioDecodeResult.h"
#include "kits/voice/ImaAdpcm.h"

namespace {

constexpr int kMinHeaderSize = 8;  // the predictor and index sit in the last four bytes

// Unlike the standard IMA step, the step is taken after the index moves and the
// difference is one division.
int16_t DecodeNibble(int& predictor, int& index, unsigned nibble)
{
    index = voice::ClampImaIndex(index + voice::kImaIndexTable[nibble]);
    const int step = voice::kImaStepTable[index];
    const int diff = step * (2 * static_cast<int>(nibble & 7) + 1) / 8;
    predictor += (nibble & 8) ? -diff : diff;
    predictor = std::clamp(predictor, -32768, 32767);
    return static_cast<int16_t>(predictor);
}

}  // namespace

CADPCMDecoder::CADPCMDecoder(int headerSize) : m_headerSize(std::max(headerSize, kMinHeaderSize)) {}

int CADPCMDecoder::Init()
{
    m_headerSize = std::max(m_headerSize, kMinHeaderSize);
    return 0;
}

int CADPCMDecoder::Decode(const uint8_t* input, int length, uint8_t* output, int outputCapacity,
                          int* outBytes)
{
    if (int result = CheckCall(input, length, output, outBytes); result != audio::kAudioOk) {
        return result;
    }
    // A frame no longer than its header carries no samples.
    if (length <= m_headerSize) {
        *outBytes = 0;
        return audio::kAudioBadSize;
    }
    const int payload = length - m_headerSize;
    if (payload > outputCapacity / 4) {
        *outBytes = 0;
        return audio::kAudioBadSize;
    }
    int predictor = static_cast<int16_t>(input[m_headerSize - 4] | (input[m_headerSize - 3] << 8));
    int index = input[m_headerSize - 2];  // clamped by the first step
    uint8_t* out = output;
    for (int i = m_headerSize; i < length; ++i) {
        voice::PutSample(out, DecodeNibble(predictor, index, input[i] & 0x0F));
        voice::PutSample(out + 2, DecodeNibble(predictor, index, input[i] >> 4));
        out += 4;
    }
    *outBytes = payload * 4;
    return audio::kAudioOk;
}
