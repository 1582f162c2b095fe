// The 7-byte ADTS frame header of AAC streams (ISO/IEC 13818-7 framing): the
// check whether a buffer already starts with a whole ADTS frame, and the header
// put in front of a raw low-complexity frame. Stateless.
#pragma once

#include <array>
#include <cstdint>

namespace audio {

constexpr int kAdtsHeaderBytes = 7;

// The frame length that a valid ADTS header at the start of data declares, or -1
// when data does not start with one (too short, no syncword, a layer other than
// 0, a reserved sampling-frequency index, or a frame length below the header).
int AdtsFrameLength(const uint8_t* data, int length);

// The sampling-frequency index for a rate; unlisted rates give 8 (16000 Hz).
int AdtsFrequencyIndex(int sampleRate);

// The header for a raw frame of payloadLength bytes (low complexity, no CRC).
std::array<uint8_t, kAdtsHeaderBytes> BuildAdtsHeader(int sampleRate, int channels,
                                                      int payloadLength);

}  // namespace audio
