// Input files for the reference tools, built from bytes a test or benchmark made:
// Sun audio files with G.72x codes (sox reads them least significant bit first),
// one-channel IMA ADPCM WAVE files with 256-byte blocks, and the AAC function
// table filled with the linked FFmpeg functions.
#pragma once

#include "media/audio/AacCodecApi.h"
#include "media/audio/OracleFiles.h"

namespace audiotest {

// Sun audio encodings of the G.72x codes: 23 (4 bits), 25 (3 bits), 26 (5 bits).
Bytes SunAudioFile(int encoding, const Bytes& lsbFirstCodes);
// The same codes, read most significant bit first, packed least significant bit first.
Bytes RepackLsbFirst(const Bytes& msbFirst, int bitsPerCode);
Bytes ImaWaveFile(const Bytes& blocks);
// Random 256-byte IMA blocks with valid headers (step index 0..88, reserved byte 0).
Bytes ImaBlocks(int count, uint32_t seed);
AacCodecApi LinkedAacApi();

}  // namespace audiotest
