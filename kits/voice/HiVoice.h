// Stand-in for the recorder maker's voice library: the two calls the engine's
// voice decoders use. A voice frame is a 4-byte header (byte 2: payload length
// in 16-bit words; the other bytes are not read) followed by its payload:
// - G.711 µ-law (codec 2): one sample per payload byte;
// - DVI4 (codec 3): the DVI4 block layout of RFC 3551: a 4-byte state (predicted
//   value, big-endian signed 16 bits; step index; one reserved byte), then two
//   samples per byte, the first in the high nibble.
// The state block belongs to its caller; calls on one block are not thread-safe.
#pragma once

#include <cstdint>

enum HiVoiceCodec : int32_t {
    HI_VOICE_CODEC_G711U = 2,
    HI_VOICE_CODEC_DVI4 = 3,
};

// Decoder state: 16 bytes, set up by HI_VOICE_DecReset.
struct HI_VOICE_DEC_STATE {
    int32_t codec;
    int32_t ready;
    int32_t predictor;
    int32_t index;
};

// Prepares the state for the codec. 0 on success, -1 for a null state or an
// unknown codec (the state is then left unusable).
int HI_VOICE_DecReset(HI_VOICE_DEC_STATE* state, int codec);

// Decodes one voice frame. count holds the payload length in 16-bit words on
// input (the caller guarantees 4 + 2 * count readable bytes at frame and room for
// HI_VOICE_FrameSamples(codec, count) samples) and the samples written on output.
// 0 on success; -1 for a null argument, a state not reset, a negative count, or
// a DVI4 payload too short to hold its state.
int HI_VOICE_DecodeFrame(HI_VOICE_DEC_STATE* state, const uint8_t* frame, int16_t* samples,
                         int* count);

// The samples a frame of the given payload length yields (0 when it yields none
// or is malformed), so that callers can bound their output before decoding.
int HI_VOICE_FrameSamples(int codec, int words);
