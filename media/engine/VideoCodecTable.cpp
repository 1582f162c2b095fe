/*
 * Finds the decoder settings for a codec flag by scanning a small constant table. Several flags
 * may share one software decoder: 16 and 32 both map to flag 4.
 */
#include "media/engine/VideoCodecTable.h"

#include "media/engine/GpuvidBinding.h"

namespace {

// Frame headers carry MJPEG under two codes; code 1 keeps a flag of its own.
constexpr VideoCodecEntry kCodecs[] = {
    {1, 2, AV_CODEC_ID_MJPEG, MakeFourcc('J', 'P', 'E', 'G'), false},
    {2, 2, AV_CODEC_ID_MJPEG, MakeFourcc('J', 'P', 'E', 'G'), false},
    {4, 4, AV_CODEC_ID_MPEG4, MakeFourcc('M', 'P', 'G', '4'), false},
    {16, 4, AV_CODEC_ID_MPEG4, 0, false},
    {32, 4, AV_CODEC_ID_MPEG4, 0, false},
    {64, 64, AV_CODEC_ID_H264, MakeFourcc('H', '2', '6', '4'), true},
    {1024, 1024, AV_CODEC_ID_HEVC, MakeFourcc('H', 'E', 'V', 'C'), true},
    {2048, 2048, AV_CODEC_ID_VP8, 0, false},
};

// Pins FFmpeg's codec numbers, so headers that number them differently stop the build.
static_assert(AV_CODEC_ID_MJPEG == 7 && AV_CODEC_ID_MPEG4 == 12 && AV_CODEC_ID_H264 == 27 &&
              AV_CODEC_ID_HEVC == 173 && AV_CODEC_ID_VP8 == 139);

}  // namespace

const VideoCodecEntry* FindVideoCodec(uint32_t codecFlag)
{
    // Compares whole values, not bits: 3 finds nothing although 1 and 2 are listed.
    for (const VideoCodecEntry& e : kCodecs) {
        if (e.codecFlag == codecFlag)
            return &e;
    }
    return nullptr;
}
