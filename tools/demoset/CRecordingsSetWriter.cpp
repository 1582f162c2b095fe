#include "tools/demoset/CRecordingsSetWriter.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "support/CKavWriter.h"
#include "support/CTestVideoEncoder.h"
#include "tools/demoset/CDemoSetFiles.h"

namespace {

constexpr uint32_t kStart = CDemoSetFiles::kStart;
constexpr int kFps = 20;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kDropoutFrom = 8;  // seconds into the recording
constexpr int kNumberTop = 48;

const char* const kTitles[RecordingsSetShape::kMaxChannels] = {"Front door", "Back yard", "Garage",
                                                               "Side gate"};

}  // namespace

RecordingsSetShape RecordingsSetShape::SetBack(int seconds, int channels)
{
    RecordingsSetShape shape;
    shape.channels = channels;
    shape.recordings = {{kStart, 20}, {kStart + 20 - uint32_t(seconds), 20}};
    return shape;
}

RecordingsSetShape RecordingsSetShape::ThreeRecordings()
{
    RecordingsSetShape shape;
    shape.recordings = {{kStart, 10}, {kStart + 40, 10}, {kStart + 12, 18}};
    return shape;
}

RecordingsSetShape RecordingsSetShape::DayFast()
{
    RecordingsSetShape shape;
    shape.recordings = {{kStart + 86400, 20}, {kStart + 20, 20}};
    return shape;
}

RecordingsSetShape RecordingsSetShape::Dropout(int seconds)
{
    RecordingsSetShape shape;
    shape.recordings = {{kStart, 20}};
    shape.dropoutSeconds = seconds;
    return shape;
}

bool CRecordingsSetWriter::Write()
{
    if (m_shape.channels < 1 || m_shape.channels > RecordingsSetShape::kMaxChannels ||
        m_shape.recordings.empty()) {
        std::fprintf(stderr, "vantory-demo-set: from 1 to %d channels of recordings, not %d\n",
                     RecordingsSetShape::kMaxChannels, m_shape.channels);
        return false;
    }
    for (int channel = 0; channel < m_shape.channels; ++channel) {
        if (!WriteChannel(channel))
            return false;
    }
    std::vector<std::vector<std::string>> groups;
    for (int channel = 0; channel < m_shape.channels; ++channel)
        groups.push_back(ListedFiles(channel));
    return CDemoSetFiles(m_folder).WriteListFile(groups);
}

bool CRecordingsSetWriter::WriteChannel(int channel)
{
    int seconds = 0;
    for (const RecordingsSetShape::Recording& recording : m_shape.recordings)
        seconds += recording.seconds;
    // One encoding through all recordings, so that the numbers run on.
    CTestVideoEncoder video;
    // Below the two lines of text the player draws over a tile's top.
    video.SetNumberBlocks(true, kNumberTop);
    std::vector<EncodedPicture> packets;
    if (!video.Open(kWidth, kHeight, kFps, kFps, channel) ||
        !video.EncodeAll(seconds * kFps, &packets)) {
        std::fprintf(stderr, "vantory-demo-set: FFmpeg's libx264 encoder is missing\n");
        return false;
    }
    const CDemoSetFiles files(m_folder);
    auto finish = [&](CKavWriter& writer, const std::string& name) {
        writer.timeZone.bias = 300;
        if (channel == 1)
            writer.maskAreas.push_back({1, 0, 0, 0, 200, 20, 300, 100});
        return files.WriteChannel(writer, channel, kTitles[channel], name);
    };
    size_t packet = 0;
    if (!m_shape.splitFiles) {
        CKavWriter writer(3);
        for (size_t recording = 0; recording < m_shape.recordings.size(); ++recording)
            AddRecording(writer, channel, recording, packets, &packet);
        return finish(writer, FileName(channel, 0));
    }
    for (size_t recording = 0; recording < m_shape.recordings.size(); ++recording) {
        CKavWriter writer(3);
        AddRecording(writer, channel, recording, packets, &packet);
        if (!finish(writer, FileName(channel, recording)))
            return false;
    }
    return true;
}

void CRecordingsSetWriter::AddRecording(CKavWriter& writer, int channel, size_t recording,
                                        const std::vector<EncodedPicture>& packets,
                                        size_t* next) const
{
    const RecordingsSetShape::Recording& r = m_shape.recordings[recording];
    const size_t count = size_t(r.seconds * kFps);
    for (size_t i = 0; i < count; ++i, ++*next) {
        const int second = int(i / kFps);
        // Whole seconds drop out, key frame and all, so that the pictures
        // after the gap decode from their own key frame.
        if (channel == 0 && recording == 0 && second >= kDropoutFrom &&
            second < kDropoutFrom + m_shape.dropoutSeconds)
            continue;
        const uint32_t off =
            m_shape.glitch && channel == 1 && *next == size_t(10 * kFps + 10) ? 60 : 0;
        const EncodedPicture& p = packets[*next];
        writer.AddVideo(3, p.key ? 1 : 0, 0, r.start + uint32_t(second) + off,
                        uint32_t(i % kFps) * (1000 / kFps), kWidth, kHeight, p.data);
    }
    writer.AddSegment(uint8_t(channel), r.start, r.start + uint32_t(r.seconds) - 1);
}

std::string CRecordingsSetWriter::FileName(int channel, size_t recording) const
{
    std::string name = CDemoSetFiles::ChannelFileName(channel);
    if (m_shape.splitFiles)
        name.insert(name.size() - 4, "-" + std::to_string(recording + 1));
    return name;
}

std::vector<std::string> CRecordingsSetWriter::ListedFiles(int channel) const
{
    if (!m_shape.splitFiles)
        return {FileName(channel, 0)};
    std::vector<size_t> order(m_shape.recordings.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Later-stamped first, so that the list's order and the clock's disagree,
    // as they do where a recorder's clock was set back between two files.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return m_shape.recordings[a].start > m_shape.recordings[b].start;
    });
    std::vector<std::string> names;
    for (size_t recording : order) names.push_back(FileName(channel, recording));
    return names;
}
