/*
 * Turns a raw frame header into a FrameInfo and checks its payload lengths. Stream type and codec
 * are read first, because the size fields are interpreted by them; the header size then selects
 * the field positions. FrameFitsBefore uses the stored length set here.
 */
#include "backup/KavFrameHeader.h"

#include <cstring>

#include "backup/KavCoding.h"

namespace {

void ParseSizes(const uint8_t* bytes, int widthAt, bool aesForm, FrameInfo* info)
{
    info->width = int32_t(kav::ReadBe32(bytes + widthAt));
    info->height = int32_t(kav::ReadBe32(bytes + widthAt + 4));
    if (info->streamType == STREAM_TYPE_VIDEO)
        return;
    // In other streams the same two fields carry the sample bits and a rate code; width and height
    // keep those raw values.
    info->audioBits = info->width;
    info->audioSampleRate = aesForm ? SampleRateFromCode(info->codec, info->height)
                                    : SampleRateFromCode(CodecFlag(0), info->height);
}

}  // namespace

bool ParseFrameHeader(const uint8_t* bytes, int headerSize, bool encrypted, FrameInfo* info)
{
    info->streamType = bytes[1];
    const bool video = info->streamType == STREAM_TYPE_VIDEO;
    info->codec = video ? VideoCodecFlag(bytes[3]) : AudioCodecFlag(bytes[3]);
    info->kind = bytes[4];
    info->auxFlag = video ? bytes[5] : 0;
    info->time = kav::DecodeMarker(bytes + 6);
    info->milliseconds = kav::DecodeMarker(bytes + 11);

    int64_t stored = 0;
    int64_t plain = 0;
    if (headerSize == kHeaderSizeV3) {
        ParseSizes(bytes, 25, true, info);
        std::memcpy(info->digest, bytes + 33, 16);
        // The coded length includes the header: 1077 leaves 1024 payload bytes.
        stored = int64_t(kav::ReadBe32(bytes + 21)) - kHeaderSizeV3;
        // A value above INT32_MAX turns negative here and is rejected below.
        plain = int32_t(kav::ReadBe32(bytes + 49));
    } else if (headerSize == kHeaderSizeV2) {
        ParseSizes(bytes, 24, false, info);
        std::memcpy(info->digest, bytes + 32, 16);
        stored = plain = int64_t(kav::ReadBe24(bytes + 21)) - kHeaderSizeV2;
    } else if (headerSize == kHeaderSizeV1) {
        ResolutionCodeSize(bytes[5], &info->width, &info->height);
        std::memcpy(info->digest, bytes + 44, 16);
        stored = plain = int64_t(kav::ReadBe24(bytes + 21)) - kHeaderSizeV1;
    } else {
        return false;
    }
    if (stored < 0 || stored > INT32_MAX || plain < 0)
        return false;
    // An encrypted payload may be stored longer than its plain data, but not shorter. On failure
    // info is already partly overwritten.
    if (encrypted ? plain > stored : plain != stored)
        return false;
    info->storedLength = int32_t(stored);
    info->plainLength = int32_t(plain);
    return true;
}

bool FrameFitsBefore(const FrameInfo& info, int headerSize, int64_t limit)
{
    // A payload ending exactly at limit still fits; a negative position does not.
    return info.headerPosition >= 0 &&
           info.headerPosition + headerSize + int64_t(info.storedLength) <= limit;
}
