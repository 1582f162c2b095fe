/*
 * Turns a RecordingsSetShape into files. The static functions build common shapes, and Check
 * refuses those the later steps cannot handle. For each channel, Pictures lists every picture with
 * its number, its stamp by the recorder's clock, its recording and its stretch between
 * corrections. WriteChannel encodes the numbers of the stored ones, and AddRecording walks the
 * same list again to pair pictures with packets, so both must see the same order. The list file is
 * written after all channels.
 */
#include "tools/demoset/CRecordingsSetWriter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <numeric>

#include "support/CKavWriter.h"
#include "support/CTestVideoEncoder.h"
#include "tools/demoset/CDemoSetFiles.h"
#include "tools/demoset/CNumberedVideo.h"

namespace {

constexpr uint32_t kStart = CDemoSetFiles::kStart;
constexpr int kFps = CNumberedVideo::kFps;
constexpr int kPictureMs = 1000 / kFps;
constexpr int kDropoutFrom = 8;  // seconds into the recording

// Indexed by channel without a bounds test in WriteChannel; the channel limit in Check keeps the
// index inside the table.
const char* const kTitles[RecordingsSetShape::kMaxChannels] = {
    "Front door", "Back yard", "Garage",   "Side gate", "Driveway",   "Porch",
    "Hallway",    "Stairs",    "Kitchen",  "Office",    "Store room", "Loading bay",
    "Car park",   "Roof",      "Workshop", "Shed"};

}  // namespace

// With seconds = 5 the second recording starts at +15, so the stamps from +15 to +19 occur twice.
// A negative value wraps in the unsigned subtraction and comes out as a jump ahead.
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
    // In true time these run 0 to 10, 10 to 20 and 20 to 38 s. The third is stamped +12 to +29,
    // between the other two, so no stamps overlap but their order differs from the order recorded.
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

RecordingsSetShape RecordingsSetShape::TimeLapse(int periodMs, int seconds)
{
    RecordingsSetShape shape;
    shape.channels = 1;
    shape.recordings = {{kStart, seconds}};
    // Pictures keeps only the moments that are multiples of this. At 1000 ms the numbers are 0,
    // 20, 40 and so on; none are consecutive, so CNumberedVideo encodes each as a run of its own.
    shape.periodMs = periodMs;
    return shape;
}

RecordingsSetShape RecordingsSetShape::Corrected(int64_t backMs, int64_t atMs, int seconds,
                                                 int channels)
{
    RecordingsSetShape shape;
    shape.channels = channels;
    shape.recordings = {{kStart, seconds}};
    // A correction of nothing would still cut the segment; the same set
    // left alone has none.
    if (backMs != 0)
        shape.corrections = {{atMs, backMs}};
    return shape;
}

RecordingsSetShape RecordingsSetShape::Syncs(int count, int64_t everyMs, int64_t backMs,
                                             int seconds, int channels)
{
    RecordingsSetShape shape;
    shape.channels = channels;
    shape.recordings = {{kStart, seconds}};
    // With everyMs = 1000 the corrections fall at 525, 1525, 2525 ms, halfway between two
    // pictures. Check refuses the shape if the last one lies at or past the end of the recording.
    for (int k = 0; k < count; ++k)
        shape.corrections.push_back(
            {everyMs / 2 + kPictureMs / 2 + k * everyMs, backMs != 0 ? backMs : SyncSetBackMs(k)});
    return shape;
}

int64_t RecordingsSetShape::SyncSetBackMs(int k)
{
    // 389 and 1901 share no factor, so the remainders run through all of 0 to 1900 before
    // repeating, which gives 100 to 2000 ms. Adding 2 before the division rounds to the nearest 5:
    // k = 0, 1, 2, 3 give 100, 490, 880, 1265.
    const int64_t ms = 100 + (int64_t(k) * 389) % 1901;
    return (ms + 2) / 5 * 5;
}

bool CRecordingsSetWriter::Check() const
{
    if (m_shape.channels < 1 || m_shape.channels > RecordingsSetShape::kMaxChannels ||
        m_shape.recordings.empty()) {
        std::fprintf(stderr, "vantory-demo-set: from 1 to %d channels of recordings, not %d\n",
                     RecordingsSetShape::kMaxChannels, m_shape.channels);
        return false;
    }
    // Numbers count steps of 50 ms, so a phase between two steps would give a picture a number
    // that is not its moment.
    if (m_shape.phaseMs < 0 || m_shape.phaseMs >= 1000 || m_shape.phaseMs % kPictureMs != 0) {
        std::fprintf(stderr,
                     "vantory-demo-set: a phase is a multiple of 0.05 s (one picture) below 1 s\n");
        return false;
    }
    // The lower bound also keeps zero out of the remainder taken by periodMs in Pictures.
    if (m_shape.periodMs < kPictureMs || m_shape.periodMs % kPictureMs != 0) {
        std::fprintf(stderr, "vantory-demo-set: a picture period is a multiple of 0.05 s\n");
        return false;
    }
    // Corrections in the order made; each inside a recording, or it would
    // move no stamp and the set would not be what was asked for.
    int64_t lengthMs = 0;
    for (const RecordingsSetShape::Recording& recording : m_shape.recordings)
        lengthMs += int64_t(recording.seconds) * 1000;
    // Starting from 0 with a strict comparison refuses a correction at the very start as well as
    // two at the same moment.
    int64_t lastMs = 0;
    for (const RecordingsSetShape::Correction& c : m_shape.corrections) {
        if (c.atMs <= lastMs || c.atMs >= lengthMs) {
            std::fprintf(stderr,
                         "vantory-demo-set: corrections in the order made, inside the %lld ms "
                         "recorded, not at %lld ms\n",
                         static_cast<long long>(lengthMs), static_cast<long long>(c.atMs));
            return false;
        }
        lastMs = c.atMs;
    }
    // Needed even when lateFromMs is set. Without it, Pictures takes the first correction's time,
    // which must exist.
    if (m_shape.lateCamera && m_shape.corrections.empty()) {
        std::fprintf(stderr, "vantory-demo-set: a late camera starts at a correction\n");
        return false;
    }
    return true;
}

bool CRecordingsSetWriter::Write()
{
    if (!Check())
        return false;
    for (int channel = 0; channel < m_shape.channels; ++channel) {
        if (!WriteChannel(channel))
            return false;
    }
    // Reached only once every channel file is written, so a failed channel leaves the list file
    // unwritten by this call.
    std::vector<std::vector<std::string>> groups;
    for (int channel = 0; channel < m_shape.channels; ++channel)
        groups.push_back(ListedFiles(channel));
    return CDemoSetFiles(m_folder).WriteListFile(groups);
}

std::vector<CRecordingsSetWriter::Picture> CRecordingsSetWriter::Pictures(int channel) const
{
    std::vector<Picture> pictures;
    // The lowest value lets every picture pass; only channels after the first get a later start.
    int64_t lateFromMs = INT64_MIN;
    if (m_shape.lateCamera && channel > 0)
        lateFromMs = m_shape.lateFromMs > 0 ? m_shape.lateFromMs : m_shape.corrections.front().atMs;
    int64_t recordingMs = 0;  // true time of the recording's start
    for (size_t r = 0; r < m_shape.recordings.size(); ++r) {
        const RecordingsSetShape::Recording& recording = m_shape.recordings[r];
        const int64_t lengthMs = int64_t(recording.seconds) * 1000;
        for (int i = 0; i < recording.seconds * kFps; ++i) {
            // The phase shifts a camera's pictures in every recording alike, so numbers keep
            // rising from one recording to the next. Channel 2 with phaseMs 100 takes picture i =
            // 3 at 350 ms, which is number 7.
            const int64_t offsetMs = int64_t(i) * kPictureMs + int64_t(channel) * m_shape.phaseMs;
            const int64_t trueMs = recordingMs + offsetMs;
            // Numbers apart are runs of their own, each on a key frame.
            if (trueMs < lateFromMs || int64_t(i) * kPictureMs % m_shape.periodMs != 0)
                continue;
            // Only the first recording is shortened. Channel 1 skips 7 pictures, so its stream,
            // and with it its first key frame, starts at 0.35 s.
            if (m_shape.keyPhases && r == 0 && i < RecordingsSetShape::KeyPhasePictures(channel))
                continue;
            // A recording's start is stated by the clock as it stood; the
            // corrections inside it move the stamps from their moment on.
            int stretch = 0;
            int64_t backMs = 0;
            for (const RecordingsSetShape::Correction& c : m_shape.corrections) {
                // Corrections in other recordings are left out because each recording's start
                // already states the clock. With one of 100 ms at 525, the picture at 500 keeps
                // its stamp in stretch 0, while the one at 550 is stamped 450 in stretch 1.
                if (c.atMs > recordingMs && c.atMs < recordingMs + lengthMs && c.atMs <= trueMs) {
                    ++stretch;
                    backMs += c.backMs;
                }
            }
            // Whole seconds drop out, key frame and all.
            const int second = i / kFps;
            // Dropped pictures stay in the list, marked as not stored, so that the segment still
            // spans them. With dropoutSeconds = 3 these are i = 160 to 219, and the jump in the
            // stored numbers starts a new run on a key frame.
            const bool dropped = channel == 0 && r == 0 && second >= kDropoutFrom &&
                                 second < kDropoutFrom + m_shape.dropoutSeconds;
            pictures.push_back({int(trueMs / kPictureMs),
                                int64_t(recording.start) * 1000 + offsetMs - backMs, r, stretch,
                                !dropped});
        }
        recordingMs += lengthMs;
    }
    return pictures;
}

bool CRecordingsSetWriter::WriteChannel(int channel)
{
    const std::vector<Picture> pictures = Pictures(channel);
    std::vector<int> numbers;
    for (const Picture& picture : pictures) {
        if (picture.stored)
            numbers.push_back(picture.number);
    }
    std::vector<EncodedPicture> packets;
    if (!CNumberedVideo(channel).Encode(numbers, &packets))
        return false;
    const CDemoSetFiles files(m_folder);
    auto finish = [&](CKavWriter& writer, const std::string& name) {
        writer.timeZone.bias = 300;
        if (channel == 1)
            writer.maskAreas.push_back({1, 0, 0, 0, 200, 20, 300, 100});
        return files.WriteChannel(writer, channel, kTitles[channel], name);
    };
    if (!m_shape.splitFiles) {
        CKavWriter writer(3);
        // One writer collects all recordings in the order recorded, so their stamps may run
        // backwards inside the file.
        for (size_t recording = 0; recording < m_shape.recordings.size(); ++recording)
            AddRecording(writer, channel, recording, pictures, packets);
        return finish(writer, FileName(channel, 0));
    }
    for (size_t recording = 0; recording < m_shape.recordings.size(); ++recording) {
        CKavWriter writer(3);
        AddRecording(writer, channel, recording, pictures, packets);
        if (!finish(writer, FileName(channel, recording)))
            return false;
    }
    return true;
}

void CRecordingsSetWriter::AddRecording(CKavWriter& writer, int channel, size_t recording,
                                        const std::vector<Picture>& pictures,
                                        const std::vector<EncodedPicture>& packets) const
{
    // Each stretch of the clock: its first and last stamp seconds.
    std::vector<std::pair<int64_t, int64_t>> stretches;
    size_t packet = 0;
    for (const Picture& picture : pictures) {
        if (picture.recording != recording) {
            // Packets cover the whole channel, so the stored pictures of earlier recordings are
            // counted to find where this one's begin: 400 after a full 20 s recording, 340 if 3 s
            // dropped out.
            packet += picture.stored && picture.recording < recording;
            continue;
        }
        const int64_t second = picture.stampMs / 1000;
        // New entries start as an inverted range, so the first picture sets both ends. A stretch
        // without pictures stays inverted and gets no segment, as happens to stretch 0 of a camera
        // that starts at the first correction.
        if (stretches.size() <= size_t(picture.stretch))
            stretches.resize(size_t(picture.stretch) + 1, {INT64_MAX, INT64_MIN});
        std::pair<int64_t, int64_t>& stretch = stretches[size_t(picture.stretch)];
        stretch = {std::min(stretch.first, second), std::max(stretch.second, second)};
        if (!picture.stored)
            continue;
        // Number 210 is the moment 10.5 s. The minute goes only into the AddVideo call; the
        // segment bounds above use the unshifted second.
        const uint32_t off =
            m_shape.glitch && channel == 1 && picture.number == 10 * kFps + 10 ? 60 : 0;
        const EncodedPicture& p = packets[packet++];
        writer.AddVideo(3, p.key ? 1 : 0, 0, uint32_t(second) + off,
                        uint32_t(picture.stampMs % 1000), CNumberedVideo::kWidth,
                        CNumberedVideo::kHeight, p.data);
    }
    for (const auto& [first, last] : stretches) {
        if (first <= last)
            writer.AddSegment(uint8_t(channel), uint32_t(first), uint32_t(last));
    }
}

std::string CRecordingsSetWriter::FileName(int channel, size_t recording) const
{
    std::string name = CDemoSetFiles::ChannelFileName(channel);
    // The suffix goes before the last four characters, so the name must end in a three-letter
    // extension with its dot. Recording 0 becomes "-1".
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
        // ThreeRecordings, stamped +0, +40 and +12, is listed as recordings 1, 2, 0. Equal starts
        // keep the order recorded, since the sort is stable.
        return m_shape.recordings[a].start > m_shape.recordings[b].start;
    });
    std::vector<std::string> names;
    for (size_t recording : order) names.push_back(FileName(channel, recording));
    return names;
}
