/*
 * Encodes a run of numbered pictures once for each row of a codec table and stores each result as
 * a channel file. Write passes WriteChannel to CDemoSetFiles as a callback, which runs it channel
 * by channel and then writes the list file. The channel number indexes the table, so its rows and
 * kChannels must change together.
 */
#include "tools/demoset/CBFrameSetWriter.h"

#include <cstdio>
#include <vector>

#include "support/CKavWriter.h"
#include "support/CTestVideoEncoder.h"
#include "tools/demoset/CDemoSetFiles.h"

namespace {

constexpr uint32_t kStart = CDemoSetFiles::kStart;
constexpr int kSeconds = CDemoSetFiles::kSeconds;
constexpr int kFps = 20;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kChannels = 4;

struct ChannelKind {
    const char* title;
    const char* encoder;
    uint8_t codecCode;
    int bFrames;
};

const ChannelKind kKinds[kChannels] = {
    {"H.264", "libx264", 3, 0},
    {"H.265", "libx265", 10, 0},
    {"MPEG-4", "mpeg4", 4, 0},
    {"MPEG-4 B", "mpeg4", 4, 2},
};

}  // namespace

bool CBFrameSetWriter::Write()
{
    return CDemoSetFiles(m_folder).WriteSet(kChannels,
                                            [this](int channel) { return WriteChannel(channel); });
}

bool CBFrameSetWriter::WriteChannel(int channel)
{
    const ChannelKind& kind = kKinds[channel];
    CTestVideoEncoder video;
    video.SetEncoder(kind.encoder);
    video.SetNumberBlocks(true);
    std::vector<EncodedPicture> packets;
    if (!video.Open(kWidth, kHeight, kFps, kFps, channel, kind.bFrames) ||
        !video.EncodeAll(kSeconds * kFps, &packets)) {
        std::fprintf(stderr, "vantory-demo-set: FFmpeg's %s encoder is missing\n", kind.encoder);
        return false;
    }
    CKavWriter writer(3);
    // Stamped in the order stored: with B-frames that is not the order shown.
    for (size_t i = 0; i < packets.size(); ++i) {
        const EncodedPicture& p = packets[i];
        // Packet 27 gets second 1 and 7 * 50 = 350 ms; a kFps that does not divide 1000 would
        // round the step down.
        writer.AddVideo(kind.codecCode, p.key ? 1 : 0, 0, kStart + uint32_t(i / kFps),
                        uint32_t(i % kFps) * (1000 / kFps), kWidth, kHeight, p.data);
    }
    // The last of 1200 pictures, index 1199, falls in second kStart + 59, hence the - 1.
    writer.AddSegment(uint8_t(channel), kStart, kStart + kSeconds - 1);
    return CDemoSetFiles(m_folder).WriteChannel(writer, channel, kind.title);
}
