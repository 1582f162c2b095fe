/*
 * Writes two channels, each holding two 20 s recordings between which the clock is set back by
 * m_setBack seconds. The pictures of both come from one encoder run, and WriteChannel splits the
 * packets by index and stamps each half from its own start.
 */
#include "tools/demoset/CSetBackSetWriter.h"

#include <cstdio>
#include <vector>

#include "support/CKavWriter.h"
#include "support/CTestVideoEncoder.h"
#include "tools/demoset/CDemoSetFiles.h"

namespace {

constexpr uint32_t kStart = CDemoSetFiles::kStart;
constexpr int kSeconds = 20;  // each recording's
constexpr int kFps = 20;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kChannels = 2;

const char* const kTitles[kChannels] = {"Front door", "Back yard"};

}  // namespace

bool CSetBackSetWriter::Write()
{
    return CDemoSetFiles(m_folder).WriteSet(kChannels,
                                            [this](int channel) { return WriteChannel(channel); });
}

bool CSetBackSetWriter::WriteChannel(int channel)
{
    CTestVideoEncoder video;
    video.SetNumberBlocks(true);
    std::vector<EncodedPicture> packets;
    // Both recordings are encoded as one stream of 800 pictures, so the picture numbers run on
    // across the change of clock.
    if (!video.Open(kWidth, kHeight, kFps, kFps, channel) ||
        !video.EncodeAll(2 * kSeconds * kFps, &packets)) {
        std::fprintf(stderr, "vantory-demo-set: FFmpeg's libx264 encoder is missing\n");
        return false;
    }
    CKavWriter writer(3);
    // The second recording starts when the clock, set back, says so.
    const uint32_t starts[2] = {kStart, kStart + kSeconds - uint32_t(m_setBack)};
    for (size_t i = 0; i < packets.size(); ++i) {
        const size_t inRecording = i % size_t(kSeconds * kFps);
        // Packet 410 is picture 10 of the second recording, stamped starts[1] and 500 ms. More
        // than 800 packets would index past starts.
        const uint32_t start = starts[i / size_t(kSeconds * kFps)];
        // The glitch: the eleventh picture of second 10, a minute ahead.
        const uint32_t off = m_glitch && channel == 1 && i == size_t(10 * kFps + 10) ? 60 : 0;
        writer.AddVideo(3, packets[i].key ? 1 : 0, 0, start + uint32_t(inRecording / kFps) + off,
                        uint32_t(inRecording % kFps) * (1000 / kFps), kWidth, kHeight,
                        packets[i].data);
    }
    for (const uint32_t start : starts)
        writer.AddSegment(uint8_t(channel), start, start + kSeconds - 1);
    writer.timeZone.bias = 300;
    if (channel == 1)
        writer.maskAreas.push_back({1, 0, 0, 0, 200, 20, 300, 100});
    return CDemoSetFiles(m_folder).WriteChannel(writer, channel, kTitles[channel]);
}
