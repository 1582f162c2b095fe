/*
 * Turns header codes into codec flags, picture sizes and sample rates by fixed lookups that keep
 * no state. Unknown codes get a fallback value instead of an error.
 */
#include "backup/CodecFlag.h"

CodecFlag VideoCodecFlag(uint8_t code)
{
    // The high nibble is ignored, so 0x13 reads as 3, H264; unlisted codes fall to MPEG4.
    switch (code & 0x0F) {
    case 1: return codec::MJPEG_A;
    case 2: return codec::MJPEG;
    case 3: return codec::H264;
    case 10: return codec::H265;
    case 11: return codec::VP8;
    default: return codec::MPEG4;
    }
}

CodecFlag AudioCodecFlag(uint8_t code)
{
    // Sixteen entries, one per nibble value, so the masked index cannot overrun; 0 means no codec.
    static const CodecFlag kTable[16] = {
        0,
        codec::G711,
        codec::G711_CAM,
        codec::PCM,
        codec::G726_DVR,
        codec::IMA_ADPCM,
        codec::G723,
        codec::G723_SVR,
        codec::RAW,
        codec::DVI4,
        codec::G711U,
        codec::G726_VER,
        codec::AAC,
        0,
        0,
        0,
    };
    return kTable[code & 0x0F];
}

void ResolutionCodeSize(uint8_t code, int32_t* width, int32_t* height)
{
    struct Size {
        int16_t w, h;
    };
    static const Size kSizes[] = {
        {176, 144},  {176, 120},  {352, 288},   {352, 240},   {704, 288},   {704, 240},
        {704, 576},  {704, 480},  {720, 576},   {640, 480},   {320, 240},   {800, 600},
        {1280, 720}, {1280, 1024}, {1024, 768}, {320, 180},   {640, 360},   {800, 450},
        {1920, 1080}, {1280, 960}, {1600, 1200}, {2048, 1536},
    };
    // The table starts at code 2: code 14 takes entry 12, 1280x720. A new size must also raise the
    // 23.
    const Size s = (code >= 2 && code <= 23) ? kSizes[code - 2] : Size{352, 240};
    *width = s.w;
    *height = s.h;
}

int32_t SampleRateFromCode(CodecFlag flag, int32_t code)
{
    if (flag == codec::AAC) {
        static const int32_t kAacRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                              22050, 16000, 12000, 11025, 8000,  7350};
        // For AAC the code is an index: 3 gives 48000.
        return (code >= 0 && code <= 12) ? kAacRates[code] : 16000;
    }
    // Codes far outside any real rate would overflow; they are not rates at all.
    if (code < 0 || code > 1000000)
        return 0;
    // Otherwise the code counts thousands: 8 gives 8000, and the largest, 1000000, still fits 32
    // bits.
    return code * 1000;
}
