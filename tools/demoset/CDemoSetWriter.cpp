/*
 * Builds a set of recordings channel by channel. Write checks the channel count and hands
 * CDemoSetFiles a callback; for its channel, WriteChannel fills a fresh CKavWriter with pictures,
 * sound, metadata and segments, and the file is written from that. Recording() decides which
 * seconds exist, and pictures, sound and metadata all skip the gap it describes. The two segments
 * are stated separately from the same constants, so a change to the gap must keep both in step.
 */
#include "tools/demoset/CDemoSetWriter.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "support/CKavWriter.h"
#include "support/CTestAudioEncoder.h"
#include "support/CTestVideoEncoder.h"
#include "tools/demoset/CDemoSetFiles.h"

namespace {

constexpr uint32_t kStart = CDemoSetFiles::kStart;
constexpr int kSeconds = CDemoSetFiles::kSeconds;
// A gap between two recordings, so that previous/next recording has work.
constexpr int kGapFrom = 30;
constexpr int kGapTo = 40;
constexpr int kFps = 25;
// One chunk goes with each picture: at 25 pictures a second they lie 40 ms apart, so sound and
// video stay equally long. A change to kFps needs a new chunk size.
constexpr int kAudioChunk = 320;  // 40 ms at 8000 Hz
constexpr int64_t kRecorderBitRate = 4'000'000;

const char* const kTitles[] = {"Entrance", "Car park", "Shop floor", "Loading bay"};

// The gap is half open: second 29 is recorded, 30 to 39 are not, 40 is again.
bool Recording(int second) { return second < kGapFrom || second >= kGapTo; }

KavTimeZone CentralEurope()
{
    KavTimeZone zone;
    // Minutes to add to local time to reach UTC, hence negative east of Greenwich: -60 in winter,
    // -120 in summer once the daylight bias is added.
    zone.bias = -60;
    zone.daylightBias = -60;
    zone.daylight = {3, 5, 0, 2};   // last Sunday of March, 02:00
    zone.standard = {10, 5, 0, 3};  // last Sunday of October, 03:00
    return zone;
}

std::string NmeaSentence(uint32_t utc, int step)
{
    const std::time_t t = std::time_t(utc);
    struct tm c;
    gmtime_r(&t, &c);
    // A slow walk north-east from a fixed point.
    const double lat = 4807.038 + step * 0.012;
    // Both values are degrees times 100 plus minutes, so 1131.000 is 11 degrees 31 minutes. Plain
    // addition never carries into the degrees: the longitude's minutes would reach 60 at step
    // 1706.
    const double lon = 1131.000 + step * 0.017;
    char body[128];
    std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d,A,%.3f,N,%09.3f,E,%05.1f,%05.1f,%02d%02d%02d,003.1,W",
                  c.tm_hour, c.tm_min, c.tm_sec, lat, lon, 22.4, 54.0, c.tm_mday, c.tm_mon + 1,
                  c.tm_year % 100);
    // The NMEA checksum is the XOR of the characters between $ and *, so it is taken over the body
    // before those two are put round it.
    uint8_t sum = 0;
    for (const char* p = body; *p; ++p)
        sum ^= uint8_t(*p);
    char sentence[160];
    std::snprintf(sentence, sizeof sentence, "$%s*%02X", body, sum);
    return sentence;
}

}  // namespace

CDemoSetWriter::CDemoSetWriter(std::string folder, std::string passPhrase, DemoSetShape shape)
    : m_folder(std::move(folder)), m_passPhrase(std::move(passPhrase)), m_shape(shape)
{
}

bool CDemoSetWriter::Write()
{
    if (m_shape.channels < 1 || m_shape.channels > DemoSetShape::kMaxChannels) {
        std::fprintf(stderr, "vantory-demo-set: from 1 to %d channels, not %d\n",
                     DemoSetShape::kMaxChannels, m_shape.channels);
        return false;
    }
    return CDemoSetFiles(m_folder).WriteSet(m_shape.channels,
                                            [this](int channel) { return WriteChannel(channel); });
}

bool CDemoSetWriter::WriteChannel(int channel)
{
    CKavWriter writer(3);
    writer.timeZone = CentralEurope();
    if (!m_passPhrase.empty())
        writer.passPhrase = m_passPhrase;
    if (channel == 2) {
        // A privacy mask over the till for the whole recording, and a mosaic
        // over the door for the first twenty seconds (320 x 240 space).
        writer.maskAreas.push_back({1, 0, 0, 0, 200, 150, 300, 230});
        writer.maskAreas.push_back({0, 1, kStart, kStart + 20, 20, 20, 90, 120});
    }
    if (!AddVideoAndAudio(writer, channel))
        return false;
    AddMetadata(writer, channel);
    // Segment ends are inclusive seconds, hence the - 1: the first covers +0 to +29 and the second
    // starts at +40, matching Recording().
    writer.AddSegment(uint8_t(channel), kStart, kStart + kGapFrom - 1);
    writer.AddSegment(uint8_t(channel), kStart + kGapTo, kStart + kSeconds - 1);
    const std::string title = channel < int(std::size(kTitles))
                                  ? kTitles[channel]
                                  : "Camera " + std::to_string(channel + 1);
    return CDemoSetFiles(m_folder).WriteChannel(writer, channel, title.c_str());
}

bool CDemoSetWriter::AddVideoAndAudio(CKavWriter& writer, int channel)
{
    CTestVideoEncoder video;
    CTestAudioEncoder audio;
    const bool withAudio = channel == 0;
    const int width = m_shape.fullHd ? 1920 : 640;
    const int height = m_shape.fullHd ? 1080 : 360;
    if (m_shape.fullHd)
        video.SetRecorderLike("veryfast", kRecorderBitRate);
    if (!video.Open(width, height, kFps, kFps, channel) || (withAudio && !audio.Open(440.0))) {
        std::fprintf(stderr, "vantory-demo-set: FFmpeg's libx264 or pcm_mulaw encoder is missing\n");
        return false;
    }
    // Full HD: the first second's pictures (one key frame and what follows
    // it) again every second.
    std::vector<EncodedPicture> clip;
    for (int second = 0; second < kSeconds; ++second) {
        // The encoder is not fed during the gap, so its stream runs on unbroken: at the smaller
        // size the first picture after the gap is its 751st, though stamped 40 s in.
        if (!Recording(second))
            continue;
        for (int i = 0; i < kFps; ++i) {
            const uint32_t ms = uint32_t(i * 1000 / kFps);
            EncodedPicture picture;
            // Second 0 fills the clip with 25 pictures; from then on picture i of a second is
            // clip[i] and the encoder is not called again.
            if (m_shape.fullHd && clip.size() == size_t(kFps)) {
                picture = clip[size_t(i)];
            } else {
                if (!video.Encode(&picture))
                    return false;
                if (m_shape.fullHd)
                    clip.push_back(picture);
            }
            // Channel 4 carries a mask record after each key frame: a solid
            // box that follows the moving bar's row.
            const bool maskRecord = channel == 3 && picture.key;
            writer.AddVideo(3, picture.key ? 1 : 0, maskRecord ? 1 : 0, kStart + uint32_t(second),
                            ms, width, height, picture.data);
            if (maskRecord)
                writer.AddMaskRecord(kStart + uint32_t(second), ms, {{0, 400, 40, 160, 90}});
            std::vector<uint8_t> chunk;
            // A chunk the encoder does not deliver is left out without failing the channel.
            if (withAudio && audio.Encode(kAudioChunk, &chunk))
                writer.AddAudio(2, 1, 16, 8, kStart + uint32_t(second), ms, chunk);
        }
    }
    return true;
}

void CDemoSetWriter::AddMetadata(CKavWriter& writer, int channel) const
{
    if (channel == 0) {
        for (int second = 0; second < kSeconds; ++second) {
            if (Recording(second))
                writer.AddMetadata(2, kStart + uint32_t(second),
                                   "<format>GPRMC</format><content>" +
                                       NmeaSentence(kStart + uint32_t(second), second) +
                                       "</content>");
        }
    } else if (channel == 2) {
        for (int second = 0; second < kSeconds; second += 10) {
            if (!Recording(second))
                continue;
            std::string text = "<content>";
            for (int line = 1; line <= 24; ++line) {
                char row[64];
                std::snprintf(row, sizeof row, "Till 2  item %02d  %3d.%02d EUR\n", line,
                              (second + line * 7) % 50, (line * 13) % 100);
                text += row;
            }
            text += "</content>";
            writer.AddMetadata(1, kStart + uint32_t(second), text);
        }
    }
}
