// The demo set reads back through the reader: encrypted, four channels of
// decodable H.264, G.711 audio on the first, masks, segments, the time zone
// with its daylight rule, GPS and text metadata, and the list file; a copy
// with one file cut in half still shows one local time on every channel.
// The sets whose recorder's clock was not orderly read back as the player
// will take them: files in list order, their segments and key-frame times in
// file order, and the numbers their pictures carry.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "backup/CKavFile.h"
#include "backup/CKavFileSet.h"
#include "backup/CKavFrameIndex.h"
#include "backup/CKavMetaIndex.h"
#include "backup/CKavSegmentList.h"
#include "backup/KavText.h"
#include "backup/TimeZone.h"
#include "tools/demoset/CDemoSetWriter.h"
#include "tools/demoset/CRecordingsSetWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// A shape with one thing changed.
template <class Change>
RecordingsSetShape Changed(RecordingsSetShape shape, Change change)
{
    change(shape);
    return shape;
}

struct DecodeCount {
    int pictures = 0;
    int failures = 0;
};

// Decodes a channel's video with FFmpeg's H.264 decoder: an independent check
// that the payloads are real, complete pictures (of the size given).
DecodeCount DecodeVideo(CKavFrameIndex* index, int width = 640, int height = 360)
{
    DecodeCount count;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (!context || avcodec_open2(context, codec, nullptr) < 0)
        return {0, 1};
    index->SeekToEntry(0);
    while (auto media = index->ReadFrame()) {
        if (media->GetInfo().streamType != STREAM_TYPE_VIDEO ||
            media->GetInfo().kind == FRAME_KIND_MASK_RECORD)
            continue;
        packet->data = const_cast<uint8_t*>(media->GetPayload());
        packet->size = media->GetPayloadLength();
        if (avcodec_send_packet(context, packet) < 0)
            ++count.failures;
        while (avcodec_receive_frame(context, frame) == 0) {
            if (frame->width == width && frame->height == height)
                ++count.pictures;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return count;
}

// The number a decoded picture of the numbered sets carries in its row of
// 16-pixel blocks 48 pixels from its top.
int BlockNumber(const AVFrame* frame)
{
    int number = 0;
    for (int bit = 0; (bit + 1) * 16 <= frame->width; ++bit) {
        if (frame->data[0][(48 + 8) * frame->linesize[0] + bit * 16 + 8] > 128)
            number |= 1 << bit;
    }
    return number;
}

// The number of the key frame of an index entry decoded on its own by
// FFmpeg; -1 when it does not decode.
int PictureNumber(CKavFrameIndex* index, uint32_t entry)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int number = -1;
    index->SeekToEntry(entry);
    auto media = index->ReadFrame();
    if (context && media && avcodec_open2(context, codec, nullptr) >= 0) {
        packet->data = const_cast<uint8_t*>(media->GetPayload());
        packet->size = media->GetPayloadLength();
        avcodec_send_packet(context, packet);
        avcodec_send_packet(context, nullptr);
        if (avcodec_receive_frame(context, frame) == 0)
            number = BlockNumber(frame);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return number;
}

// Every video picture of a file in file order: its stamp (ms since 1970, as
// the frame header has it) and the number it shows, decoded in sequence.
// A picture that does not decode breaks the pairing and shows as -1.
std::vector<std::pair<int64_t, int>> StampsAndNumbers(CKavFrameIndex* index)
{
    std::vector<std::pair<int64_t, int>> pictures;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (!context || avcodec_open2(context, codec, nullptr) < 0)
        return pictures;
    size_t decoded = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0 && decoded < pictures.size())
            pictures[decoded++].second = BlockNumber(frame);
    };
    index->SeekToEntry(0);
    while (auto media = index->ReadFrame()) {
        const FrameInfo& info = media->GetInfo();
        if (info.streamType != STREAM_TYPE_VIDEO)
            continue;
        pictures.emplace_back(int64_t(info.time) * 1000 + info.milliseconds, -1);
        packet->data = const_cast<uint8_t*>(media->GetPayload());
        packet->size = media->GetPayloadLength();
        avcodec_send_packet(context, packet);
        receive();
    }
    avcodec_send_packet(context, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return pictures;
}

// A run of key frames one second apart, in seconds from the demo start, and
// the number of the picture at its first key frame.
struct KeyRun {
    int64_t from;
    int seconds;
    int firstPicture;
};

// One file of a group as the list names it: its segments (seconds from the
// demo start, first and last) and its key frames in file order.
struct ListedFile {
    std::string name;
    std::vector<std::pair<int64_t, int64_t>> segments;
    std::vector<KeyRun> keys;
};

struct NumberedSetCase {
    const char* name;
    RecordingsSetShape shape;
    std::vector<std::vector<ListedFile>> groups;  // in list order
};

void PrintTo(const NumberedSetCase& c, std::ostream* os)
{
    *os << c.name;
}

// A channel's (from 1) files, by channelNN in the names.
std::vector<ListedFile> ChannelFiles(int channel, std::vector<ListedFile> files)
{
    for (ListedFile& file : files) {
        char digits[12];
        std::snprintf(digits, sizeof digits, "%02d", channel);
        file.name.replace(file.name.find("NN"), 2, digits);
    }
    return files;
}

// Every one of the channels with the same files.
std::vector<std::vector<ListedFile>> EveryChannel(int channels,
                                                  const std::vector<ListedFile>& files)
{
    std::vector<std::vector<ListedFile>> groups;
    for (int channel = 1; channel <= channels; ++channel)
        groups.push_back(ChannelFiles(channel, files));
    return groups;
}

}  // namespace

TEST(DemoSet, ReadsBackThroughTheReader)
{
    char pattern[] = "/tmp/vantory-demo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_TRUE(CDemoSetWriter(folder, "demo").Write());

    for (int channel = 1; channel <= 4; ++channel) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/channel%02d.kav", folder.c_str(), channel);
        CKavFile kav(name, name, 0, channel - 1);
        ASSERT_EQ(kav.Open(), 1);
        EXPECT_EQ(kav.IsEncrypted(), 1);
        EXPECT_EQ(kav.CheckPassword("not it"), 0);
        ASSERT_EQ(kav.CheckPassword("demo"), 1);
        EXPECT_EQ(kav.GetChannelNumber(), channel);
        EXPECT_EQ(kav.GetHeaderSize(), 53);
        EXPECT_EQ(kav.GetSegmentList()->GetCount(), 2);
        EXPECT_EQ(HasDaylightRule(kav.GetTimeZone()), 1);
        EXPECT_EQ(kav.HasMetadata(), channel == 1 || channel == 3 ? 1 : 0);
        if (channel == 1) {
            std::string format, content;
            kav.GetMetaIndex()->GetFormatText(1729990770 + 5, &format, &content);
            EXPECT_EQ(format, "GPRMC");
            EXPECT_EQ(content.rfind("$GPRMC,", 0), 0u) << content;
        }
        if (channel == 3) {
            std::string label;
            std::u16string text;
            kav.GetMetaIndex()->GetPageText(1729990770 + 3, &label, &text);
            EXPECT_EQ(label, "2/2");
        }
        EXPECT_EQ(kav.GetFrameIndex()->GetMaskAreaCount(), channel == 3 ? 2 : 0);
        CKavFrameIndex* index = kav.GetFrameIndex();
        EXPECT_EQ(index->GetEntryCount(), 50u);
        EXPECT_EQ(index->GetFirstFrameCodec(), codec::H264);

        int audio = 0;
        int masks = 0;
        bool repeatedHour = false;
        int32_t lastLocal = 0;
        index->SeekToEntry(0);
        while (auto media = index->ReadFrame()) {
            const FrameInfo& info = media->GetInfo();
            if (info.streamType == STREAM_TYPE_AUDIO) {
                ++audio;
                EXPECT_EQ(info.codec, codec::G711_CAM);
                EXPECT_EQ(info.audioSampleRate, 8000);
            }
            masks += media->GetMaskDataLength() > 0;
            repeatedHour |= info.recorderLocalTime < lastLocal;
            lastLocal = info.recorderLocalTime;
        }
        EXPECT_EQ(audio, channel == 1 ? 50 * 25 : 0);
        EXPECT_EQ(masks, channel == 4 ? 50 : 0);
        EXPECT_TRUE(repeatedHour) << "clocks go back during the recording";

        const DecodeCount decoded = DecodeVideo(index);
        EXPECT_EQ(decoded.failures, 0);
        EXPECT_GE(decoded.pictures, 50 * 25 - 2);  // a decoder may hold the last pictures
    }

    std::ifstream list(folder + "/vantory.kavlist", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(list)), {});
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::filesystem::remove_all(folder);
}

// A user's copy of the demo set with one camera's file cut in half: that file
// lost its trailer and its zone, and takes the recorder's from the others, so
// that every tile shows one moment as the same local time.
TEST(DemoSet, AFileCutInHalfShowsTheSetsLocalTime)
{
    constexpr int kChannels = 4, kCut = 2;
    char pattern[] = "/tmp/vantory-demo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_TRUE(CDemoSetWriter(folder, "demo").Write());
    char name[64];
    std::snprintf(name, sizeof name, "%s/channel%02d.kav", folder.c_str(), kCut);
    std::filesystem::resize_file(name, std::filesystem::file_size(name) / 2);

    CKavFileSet set;
    set.SetProgramPath(folder + "/vantory");
    ASSERT_EQ(set.Load({}), 1);
    ASSERT_EQ(set.GetGroupCount(), kChannels);
    // Each group's recorder-local second for each UTC second it holds.
    std::map<uint32_t, int64_t> localOf[kChannels];
    for (int g = 0; g < kChannels; ++g) {
        CFileGroup& group = *set.GetGroup(g);
        ASSERT_EQ(group.GetFile(0)->CheckPassword("demo"), 1);
        EXPECT_EQ(group.GetFile(0)->WasScanned(), g + 1 == kCut);
        while (auto frame = group.ReadNextFrame())
            localOf[g][frame->GetInfo().time] = frame->GetInfo().recorderLocalTime;
    }
    const std::map<uint32_t, int64_t>& cut = localOf[kCut - 1];
    ASSERT_GE(cut.size(), 20u);
    for (int g = 0; g < kChannels; ++g) {
        std::map<uint32_t, int64_t> same;
        for (const auto& [utc, local] : cut)
            same[utc] = localOf[g].count(utc) ? localOf[g].at(utc) : -1;
        EXPECT_EQ(same, cut) << "channel " << g + 1;
    }
    EXPECT_EQ(set.GetGroup(kCut - 1)->GetDeviceName(), "Demo Recorder");
    std::filesystem::remove_all(folder);
}

// The larger set: more channels than the four named ones, each 1080p at a
// recorder's bit rate, and every picture of a channel decodes.
TEST(DemoSet, MoreChannelsInFullHd)
{
    char pattern[] = "/tmp/vantory-demo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_TRUE(CDemoSetWriter(folder, "", {.channels = 5, .fullHd = true}).Write());
    for (int channel = 1; channel <= 5; ++channel) {
        SCOPED_TRACE(channel);
        char name[64];
        std::snprintf(name, sizeof name, "%s/channel%02d.kav", folder.c_str(), channel);
        CKavFile kav(name, name, 0, channel - 1);
        ASSERT_EQ(kav.Open(), 1);
        EXPECT_EQ(kav.GetChannelNumber(), channel);
        if (channel == 1 || channel == 5) {
            EXPECT_EQ(kav.GetChannelTitle(), channel == 1 ? u"Entrance" : u"Camera 5");
        }
        CKavFrameIndex* index = kav.GetFrameIndex();
        index->SeekToEntry(0);
        auto first = index->ReadFrame();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->GetInfo().width, 1920);
        EXPECT_EQ(first->GetInfo().height, 1080);
        // 50 s at 4 Mbit/s: tens of megabytes, as a recorder's file.
        EXPECT_GT(std::filesystem::file_size(name), 10'000'000u);
        if (channel == 5) {
            const DecodeCount decoded = DecodeVideo(index, 1920, 1080);
            EXPECT_EQ(decoded.failures, 0);
            EXPECT_GE(decoded.pictures, 50 * 25 - 2);
        }
    }
    std::ifstream list(folder + "/vantory.kavlist", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(list)), {});
    std::erase(text, '\0');  // ASCII in UTF-16
    EXPECT_NE(text.find("group=5"), std::string::npos) << text;
    EXPECT_NE(text.find("[group005]\r\nnum=1\r\nkav0001=channel05.kav"), std::string::npos) << text;
    std::filesystem::remove_all(folder);
}

TEST(DemoSet, SetBackSetReadsWholeWithBothRecordings)
{
    char pattern[] = "/tmp/vantory-demo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_TRUE(CRecordingsSetWriter(folder, RecordingsSetShape::SetBack(10)).Write());
    constexpr uint32_t kStart = 1729990770;
    const char16_t* const titles[] = {u"Front door", u"Back yard"};
    for (int channel = 1; channel <= 2; ++channel) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/channel%02d.kav", folder.c_str(), channel);
        CKavFile kav(name, name, 0, channel - 1);
        ASSERT_EQ(kav.Open(), 1);
        EXPECT_FALSE(kav.WasScanned());
        EXPECT_EQ(kav.GetChannelTitle(), titles[channel - 1]);
        EXPECT_EQ(kav.GetChannelNumber(), channel);
        EXPECT_EQ(kav.GetTimeZone().Bias, 300);
        EXPECT_EQ(kav.GetFrameIndex()->GetMaskAreaCount(), channel == 2 ? 1 : 0);
        CKavFrameIndex* index = kav.GetFrameIndex();
        ASSERT_EQ(index->GetEntryCount(), 40u);
        EXPECT_EQ(index->GetFalls(), std::vector<uint32_t>{20});
        EXPECT_EQ(index->GetEntries()[20].time, kStart + 10);
        const CKavSegmentList* segments = kav.GetSegmentList();
        ASSERT_EQ(segments->GetCount(), 2);
        EXPECT_EQ(segments->GetSegments()[0].start, kStart);
        EXPECT_EQ(segments->GetSegments()[0].end, kStart + 19);
        EXPECT_EQ(segments->GetSegments()[1].start, kStart + 10);
        EXPECT_EQ(segments->GetSegments()[1].end, kStart + 29);
        int frames = 0;
        index->SeekToEntry(0);
        while (index->ReadFrame()) ++frames;
        EXPECT_EQ(frames, 2 * 20 * 20);
    }
    std::filesystem::remove_all(folder);
}

// The sets the options write, read back through the loader as the player reads
// them. The picture numbers run on through a channel's recordings in the
// order recorded, and a camera's drop-out leaves its numbers tied to its
// time, so that a screenshot tells which recording and second a tile shows.
class NumberedSets : public testing::TestWithParam<NumberedSetCase> {};

TEST_P(NumberedSets, ReadBackInListAndFileOrder)
{
    constexpr int64_t kStart = 1729990770;
    const NumberedSetCase& c = GetParam();
    char pattern[] = "/tmp/vantory-demo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_TRUE(CRecordingsSetWriter(folder, c.shape).Write());

    CKavFileSet set;
    set.SetProgramPath(folder + "/vantory");
    ASSERT_EQ(set.Load({}), 1);
    ASSERT_EQ(set.GetGroupCount(), int32_t(c.groups.size()));
    const char16_t* const titles[] = {u"Front door", u"Back yard", u"Garage",     u"Side gate",
                                      u"Driveway",   u"Porch",     u"Hallway",    u"Stairs",
                                      u"Kitchen",    u"Office",    u"Store room", u"Loading bay",
                                      u"Car park",   u"Roof",      u"Workshop",   u"Shed"};
    for (int32_t g = 0; g < set.GetGroupCount(); ++g) {
        const CFileGroup* group = set.GetGroup(g);
        const std::vector<ListedFile>& want = c.groups[size_t(g)];
        ASSERT_EQ(group->GetFileCount(), int32_t(want.size())) << "group " << g + 1;
        for (int32_t f = 0; f < group->GetFileCount(); ++f) {
            const ListedFile& file = want[size_t(f)];
            SCOPED_TRACE(file.name);
            CKavFile* kav = group->GetFile(f);
            EXPECT_EQ(kav->GetDisplayName(), file.name);
            EXPECT_EQ(kav->GetChannelNumber(), g + 1);
            EXPECT_EQ(kav->GetChannelTitle(), titles[g]);
            EXPECT_EQ(kav->GetTimeZone().Bias, 300);

            const CKavSegmentList* segments = kav->GetSegmentList();
            std::vector<std::pair<int64_t, int64_t>> read;
            for (int32_t i = 0; i < segments->GetCount(); ++i)
                read.emplace_back(int64_t(segments->GetSegments()[i].start) - kStart,
                                  int64_t(segments->GetSegments()[i].end) - kStart);
            EXPECT_EQ(read, file.segments);

            CKavFrameIndex* index = kav->GetFrameIndex();
            std::vector<int64_t> times, wantTimes;
            for (const KeyFrameEntry& entry : index->GetEntries())
                times.push_back(int64_t(entry.time) - kStart);
            for (const KeyRun& run : file.keys) {
                for (int second = 0; second < run.seconds; ++second)
                    wantTimes.push_back(run.from + second);
            }
            ASSERT_EQ(times, wantTimes);
            uint32_t entry = 0;
            for (const KeyRun& run : file.keys) {
                EXPECT_EQ(PictureNumber(index, entry), run.firstPicture) << "key frame " << entry;
                entry += uint32_t(run.seconds);
            }
        }
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    DemoSet, NumberedSets,
    testing::Values(
        // Set back further than the recording before it ran: the second
        // recording lies wholly before the first in time, behind it in the file.
        NumberedSetCase{
            "SetBack25", RecordingsSetShape::SetBack(25),
            EveryChannel(2, {{"channelNN.kav", {{0, 19}, {-5, 14}}, {{0, 20, 0}, {-5, 20, 400}}}})},
        NumberedSetCase{"SetBack300FourChannels", RecordingsSetShape::SetBack(300, 4),
                        EveryChannel(4, {{"channelNN.kav",
                                          {{0, 19}, {-280, -261}},
                                          {{0, 20, 0}, {-280, 20, 400}}}})},
        NumberedSetCase{"SetBack3600", RecordingsSetShape::SetBack(3600),
                        EveryChannel(2, {{"channelNN.kav",
                                          {{0, 19}, {-3580, -3561}},
                                          {{0, 20, 0}, {-3580, 20, 400}}}})},
        // The list names the later-stamped file, recorded second, first.
        NumberedSetCase{"SplitFiles",
                        Changed(RecordingsSetShape::SetBack(10),
                                [](RecordingsSetShape& s) { s.splitFiles = true; }),
                        EveryChannel(2, {{"channelNN-2.kav", {{10, 29}}, {{10, 20, 400}}},
                                         {"channelNN-1.kav", {{0, 19}}, {{0, 20, 0}}}})},
        // The first camera's key frames stop for 3 s inside its segment; the
        // second's run on.
        NumberedSetCase{"Dropout",
                        RecordingsSetShape::Dropout(3),
                        {{{"channel01.kav", {{0, 19}}, {{0, 8, 0}, {11, 9, 220}}}},
                         {{"channel02.kav", {{0, 19}}, {{0, 20, 0}}}}}},
        NumberedSetCase{"ThreeRecordings", RecordingsSetShape::ThreeRecordings(),
                        EveryChannel(2, {{"channelNN.kav",
                                          {{0, 9}, {40, 49}, {12, 29}},
                                          {{0, 10, 0}, {40, 10, 200}, {12, 18, 400}}}})},
        NumberedSetCase{"DayFast", RecordingsSetShape::DayFast(),
                        EveryChannel(2, {{"channelNN.kav",
                                          {{86400, 86419}, {20, 39}},
                                          {{86400, 20, 0}, {20, 20, 400}}}})},
        // Set back 1 s at 6.5 s: the key frame taken at 7 s is stamped 6.0,
        // beside the one taken at 6 s; the pictures from 6.5 s on (6.5 to
        // 14.95 s, stamped 5.5 to 13.95) are a segment of their own.
        NumberedSetCase{
            "Correction1", RecordingsSetShape::Corrected(1000, 6500, 15),
            EveryChannel(2, {{"channelNN.kav", {{0, 6}, {5, 13}}, {{0, 7, 0}, {6, 8, 140}}}})},
        // Set back 3.5 s at 9.75 s, the second camera half a second behind
        // the first: its key frames are taken at 0.5, 1.5 .. 29.5 s, the one
        // at 10.5 s stamped 7.0 where the first camera's at 10 s is 6.5.
        NumberedSetCase{"CorrectionPhase",
                        Changed(RecordingsSetShape::Corrected(3500, 9750, 30),
                                [](RecordingsSetShape& s) { s.phaseMs = 500; }),
                        {{{"channel01.kav", {{0, 9}, {6, 26}}, {{0, 10, 0}, {6, 20, 200}}}},
                         {{"channel02.kav", {{0, 9}, {6, 26}}, {{0, 10, 10}, {7, 20, 210}}}}}},
        // The second camera records only the 10 s after the clock was set
        // back 50 s, taken at the same moments as the first's (10 to 19.95 s).
        NumberedSetCase{"LateCamera",
                        Changed(RecordingsSetShape::Corrected(50000, 10000, 20),
                                [](RecordingsSetShape& s) { s.lateCamera = true; }),
                        {{{"channel01.kav", {{0, 9}, {-40, -31}}, {{0, 10, 0}, {-40, 10, 200}}}},
                         {{"channel02.kav", {{-40, -31}}, {{-40, 10, 200}}}}}},
        // Sixteen cameras started at pictures (n * 7) mod 20, each on a key
        // frame of a phase of its own, its second key frame 20 pictures on;
        // a correction of nothing leaves one segment.
        NumberedSetCase{
            "SixteenAtKeyPhasesClockLeftAlone",
            Changed(RecordingsSetShape::Corrected(0, 1500, 2, 16),
                    [](RecordingsSetShape& s) { s.keyPhases = true; }),
            [] {
                std::vector<std::vector<ListedFile>> groups;
                int channel = 0;
                for (int first : {0, 7, 14, 1, 8, 15, 2, 9, 16, 3, 10, 17, 4, 11, 18, 5})
                    groups.push_back(
                        ChannelFiles(++channel, {{"channelNN.kav", {{0, 1}}, {{0, 2, first}}}}));
                return groups;
            }()}),
    [](const testing::TestParamInfo<NumberedSetCase>& info) {
        return std::string(info.param.name);
    });

// A clock corrected inside a recording, as the options write it: each
// camera's pictures, read in file order, show every moment it took from its
// first to its last in the order taken, stamped with the moment less every
// correction made before it was taken.
struct CorrectedSetCase {
    const char* name;
    RecordingsSetShape shape;
    std::vector<std::pair<int64_t, int64_t>> corrections;  // at and back, ms of true time
    std::vector<std::pair<int, int>> firstAndLast;         // numbers taken, a channel
};

void PrintTo(const CorrectedSetCase& c, std::ostream* os)
{
    *os << c.name;
}

class CorrectedSets : public testing::TestWithParam<CorrectedSetCase> {};

TEST_P(CorrectedSets, EveryPictureStampedAtItsMomentLessTheCorrection)
{
    constexpr int64_t kStartMs = 1729990770LL * 1000;
    const CorrectedSetCase& c = GetParam();
    char pattern[] = "/tmp/vantory-demo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_TRUE(CRecordingsSetWriter(folder, c.shape).Write());
    ASSERT_EQ(c.shape.channels, int(c.firstAndLast.size()));
    for (int channel = 1; channel <= c.shape.channels; ++channel) {
        SCOPED_TRACE(channel);
        char name[64];
        std::snprintf(name, sizeof name, "%s/channel%02d.kav", folder.c_str(), channel);
        CKavFile kav(name, name, 0, channel - 1);
        ASSERT_EQ(kav.Open(), 1);
        std::vector<std::pair<int64_t, int>> want;
        const auto [first, last] = c.firstAndLast[size_t(channel - 1)];
        for (int number = first; number <= last; ++number) {
            const int64_t takenMs = int64_t(number) * 50;  // 20 pictures a second
            int64_t backMs = 0;
            for (const auto& [atMs, byMs] : c.corrections) {
                if (takenMs >= atMs)
                    backMs += byMs;
            }
            want.emplace_back(kStartMs + takenMs - backMs, number);
        }
        EXPECT_EQ(StampsAndNumbers(kav.GetFrameIndex()), want);
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    DemoSet, CorrectedSets,
    testing::Values(CorrectedSetCase{"Back1",
                                     RecordingsSetShape::Corrected(1000, 6500, 15),
                                     {{6500, 1000}},
                                     {{0, 299}, {0, 299}}},
                    // Not a whole number of pictures; set forward.
                    CorrectedSetCase{"Back0_23",
                                     RecordingsSetShape::Corrected(230, 5000, 8),
                                     {{5000, 230}},
                                     {{0, 159}, {0, 159}}},
                    CorrectedSetCase{"Forward2",
                                     RecordingsSetShape::Corrected(-2000, 4000, 8, 1),
                                     {{4000, -2000}},
                                     {{0, 159}}},
                    // Cameras at phases 0, 0.25, 0.5 and 0.75 s.
                    CorrectedSetCase{"Phases",
                                     Changed(RecordingsSetShape::Corrected(3500, 9750, 12, 4),
                                             [](RecordingsSetShape& s) { s.phaseMs = 250; }),
                                     {{9750, 3500}},
                                     {{0, 239}, {5, 244}, {10, 249}, {15, 254}}},
                    // Cameras started at pictures 0, 7, 14 and 1, recording on to the end.
                    CorrectedSetCase{"KeyPhases",
                                     Changed(RecordingsSetShape::Corrected(1000, 1500, 3, 4),
                                             [](RecordingsSetShape& s) { s.keyPhases = true; }),
                                     {{1500, 1000}},
                                     {{0, 59}, {7, 59}, {14, 59}, {1, 59}}},
                    CorrectedSetCase{"LateCamera",
                                     Changed(RecordingsSetShape::Corrected(50000, 10000, 20, 3),
                                             [](RecordingsSetShape& s) { s.lateCamera = true; }),
                                     {{10000, 50000}},
                                     {{0, 399}, {200, 399}, {200, 399}}},
                    // Cameras starting 1.5 s after the clock was set back 3 s.
                    CorrectedSetCase{"LateCameraAfterTheCorrection",
                                     Changed(RecordingsSetShape::Corrected(3000, 6500, 15, 3),
                                             [](RecordingsSetShape& s) {
                                                 s.lateCamera = true;
                                                 s.lateFromMs = 8000;
                                             }),
                                     {{6500, 3000}},
                                     {{0, 299}, {160, 299}, {160, 299}}},
                    // Routine syncs of 0.1 to 2 s, between pictures of either camera.
                    CorrectedSetCase{
                        "Syncs",
                        Changed(RecordingsSetShape::Syncs(5, 3000, 0, 15),
                                [](RecordingsSetShape& s) { s.phaseMs = 500; }),
                        {{1525, 100}, {4525, 490}, {7525, 880}, {10525, 1265}, {13525, 1655}},
                        {{0, 299}, {10, 309}}},
                    CorrectedSetCase{"SyncsOfOneSize",
                                     RecordingsSetShape::Syncs(3, 2000, 1300, 6, 1),
                                     {{1025, 1300}, {3025, 1300}, {5025, 1300}},
                                     {{0, 119}}}),
    [](const testing::TestParamInfo<CorrectedSetCase>& info) {
        return std::string(info.param.name);
    });

// Varying syncs stay within 0.1 to 2 s, to 5 ms, the k-th wrapping round
// after the 1901 ms span; a sync after the recording's end is refused.
TEST(DemoSet, SyncSizesAndPlaces)
{
    EXPECT_EQ(RecordingsSetShape::SyncSetBackMs(5), 145);  // 0.1 + 1.945 - 1.901
    for (int k = 0; k < 100; ++k) {
        SCOPED_TRACE(k);
        const int64_t ms = RecordingsSetShape::SyncSetBackMs(k);
        EXPECT_GE(ms, 100);
        EXPECT_LE(ms, 2000);
        EXPECT_EQ(ms % 5, 0);
    }
    char pattern[] = "/tmp/vantory-demo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    EXPECT_FALSE(CRecordingsSetWriter(pattern, RecordingsSetShape::Syncs(4, 3000, 0, 10)).Write());
    std::filesystem::remove_all(pattern);
}
