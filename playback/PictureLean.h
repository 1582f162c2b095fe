// PictureLean: what a coded picture leans on, read from the first picture
// header in its bitstream. After the decoder starts again at a key frame
// (a new position, or frames left out before it), pictures that lean on a
// reference from before that key frame cannot be decoded; the decoder then
// gives them no picture, or a broken one. Only what the bitstream says for
// certain is answered; anything else is Unknown and decoded as it comes.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "backup/CodecFlag.h"

class CMediaFrame;

enum class PictureLean : uint8_t {
    Unknown,
    // Leans only on pictures decoded since its group's key frame, or on none.
    Onward,
    // Decodable leading picture (H.265 RADL): shown before the key frame but
    // leaning on it alone; pictures leaning further back may still follow.
    LeadingOnKey,
    // MPEG-4 B-VOP: leans on the reference before it and the one after. Right
    // after a key frame, the reference before is one from the group before.
    BothWays,
    // H.265 RASL: leans on pictures before its group's key frame.
    LeadingBeforeKey,
};

PictureLean ReadPictureLean(CodecFlag codec, const uint8_t* payload, size_t length);
// The same for a frame's plain payload.
PictureLean ReadPictureLean(const CMediaFrame& frame);
