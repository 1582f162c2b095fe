#include "playback/PictureLean.h"

#include <algorithm>

#include "backup/CMediaFrame.h"

namespace {

// Offset just past the next 00 00 01 start code at or after `from`, or
// `length` when there is none.
size_t NextStartCode(const uint8_t* payload, size_t length, size_t from)
{
    for (size_t i = from; i + 3 <= length; ++i) {
        if (payload[i] == 0 && payload[i + 1] == 0 && payload[i + 2] == 1)
            return i + 3;
    }
    return length;
}

// MPEG-4 Visual: the VOP start code (00 00 01 B6) is followed by the two-bit
// coding type: I, P, B or S(prite).
PictureLean ReadMpeg4(const uint8_t* payload, size_t length)
{
    for (size_t at = NextStartCode(payload, length, 0); at + 1 < length;
         at = NextStartCode(payload, length, at)) {
        if (payload[at] != 0xB6)
            continue;
        return (payload[at + 1] >> 6) == 2 ? PictureLean::BothWays : PictureLean::Onward;
    }
    return PictureLean::Unknown;
}

// H.265 in start-code form: the first slice's NAL unit type (six bits after
// the forbidden bit) says whether it is a leading picture.
PictureLean ReadH265(const uint8_t* payload, size_t length)
{
    for (size_t at = NextStartCode(payload, length, 0); at < length;
         at = NextStartCode(payload, length, at)) {
        const int type = (payload[at] >> 1) & 0x3F;
        if (type >= 32)
            continue;  // parameter sets, SEI, delimiters: not a slice
        if (type == 6 || type == 7)
            return PictureLean::LeadingOnKey;
        if (type == 8 || type == 9)
            return PictureLean::LeadingBeforeKey;
        if (type <= 5 || (type >= 16 && type <= 21))
            return PictureLean::Onward;
        return PictureLean::Unknown;  // reserved types
    }
    return PictureLean::Unknown;
}

}  // namespace

PictureLean ReadPictureLean(CodecFlag codec, const uint8_t* payload, size_t length)
{
    if (!payload)
        return PictureLean::Unknown;
    if (codec == codec::MPEG4)
        return ReadMpeg4(payload, length);
    if (codec == codec::H265)
        return ReadH265(payload, length);
    return PictureLean::Unknown;
}

PictureLean ReadPictureLean(const CMediaFrame& frame)
{
    return ReadPictureLean(frame.GetInfo().codec, frame.GetPayload(),
                           size_t(std::max(frame.GetPayloadLength(), 0)));
}
