/*
 * Reads and builds the bit fields of an ADTS header. The frame length in it covers header and
 * payload, both when parsed and when built.
 */
#include "media/audio/AdtsHeader.h"

namespace audio {

int AdtsFrameLength(const uint8_t* data, int length)
{
    if (data == nullptr || length < kAdtsHeaderBytes) {
        return -1;
    }
    const bool syncword = data[0] == 0xFF && (data[1] & 0xF0) == 0xF0;
    const int layer = (data[1] >> 1) & 3;
    const bool crcPresent = (data[1] & 1) == 0;
    const int frequencyIndex = (data[2] >> 2) & 0x0F;
    // The 13-bit length spans three bytes. For 519, byte 4 holds 64 and the top bits of byte 5
    // hold 7: 64 * 8 + 7.
    const int frameLength = ((data[3] & 3) << 11) | (data[4] << 3) | (data[5] >> 5);
    // A CRC adds two bytes, making the smallest valid length 9 instead of 7.
    const int headerLength = crcPresent ? kAdtsHeaderBytes + 2 : kAdtsHeaderBytes;
    if (!syncword || layer != 0 || frequencyIndex > 12 || frameLength < headerLength) {
        return -1;
    }
    // Not compared with length; that is left to the caller.
    return frameLength;
}

int AdtsFrequencyIndex(int sampleRate)
{
    static constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};
    for (int i = 0; i < static_cast<int>(sizeof kRates / sizeof kRates[0]); ++i) {
        if (kRates[i] == sampleRate) {
            return i;
        }
    }
    return 8;
}

std::array<uint8_t, kAdtsHeaderBytes> BuildAdtsHeader(int sampleRate, int channels,
                                                      int payloadLength)
{
    const int total = payloadLength + kAdtsHeaderBytes;
    // At 16000 Hz (index 8) and one channel, byte 2 is 0x40 + 32 = 0x60 and byte 3 starts from 64.
    // The channel count is split: its high bit goes in byte 2, its low two bits in byte 3.
    return {
        0xFF,
        0xF1,
        static_cast<uint8_t>(0x40 + AdtsFrequencyIndex(sampleRate) * 4 + ((channels >> 2) & 1)),
        static_cast<uint8_t>((channels & 3) * 64 + ((total >> 11) & 3)),
        static_cast<uint8_t>((total & 0x7FF) >> 3),
        static_cast<uint8_t>((total & 7) * 32 + 0x1F),
        0xFC,
    };
}

}  // namespace audio
