/*
 * Builds the inputs of the reader tests and flattens what the reader returns into plain vectors of
 * pairs. Bytes, made by hand or by a CKavWriter, reach the disk through CTempFolder::Write, and
 * OpenBytes opens the file just written. Stamps from KavStamps, joined with operator+, feed
 * ClockCorrectedWriter, which returns the writer before Build, so a test can still change its
 * fields.
 */
#include "KavTestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "backup/CKavSegmentList.h"

CTempFolder::CTempFolder()
{
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/vantory-backup-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    m_path = made ? made : "/tmp";
}

CTempFolder::~CTempFolder()
{
    std::error_code ec;
    // The shared /tmp, used when no folder could be made, must not be deleted. With the error code
    // a failed removal is not thrown out of the destructor.
    if (m_path != "/tmp")
        std::filesystem::remove_all(m_path, ec);
}

std::string CTempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    const std::string path = m_path + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

std::string CTempFolder::WriteList(const std::string& name, const std::string& text) const
{
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    // Each character becomes its own byte and a zero high byte, "A" giving 41 00, which holds for
    // ASCII only.
    for (char c : text) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
    return Write(name, bytes);
}

std::unique_ptr<CKavFile> OpenBytes(const CTempFolder& folder, const std::vector<uint8_t>& bytes,
                                    int32_t channel, const std::string& name)
{
    auto file = std::make_unique<CKavFile>(folder.Write(name, bytes), name, channel, 7);
    if (!file->Open())
        return nullptr;
    return file;
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    // The standard fixes mt19937's output for a seed, so a failing case repeats with the same
    // bytes.
    std::mt19937 random(seed);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

std::vector<std::pair<uint32_t, uint32_t>> ReadFrameIds(CFileGroup& group)
{
    std::vector<std::pair<uint32_t, uint32_t>> ids;
    while (auto frame = group.ReadNextFrame()) {
        ids.push_back({frame->GetInfo().time, frame->GetInfo().milliseconds});
        if (ids.size() > 10000)
            break;
    }
    return ids;
}

std::vector<std::pair<int64_t, uint32_t>> IndexKeys(const CKavFrameIndex& index)
{
    std::vector<std::pair<int64_t, uint32_t>> keys;
    for (const KeyFrameEntry& e : index.GetEntries()) keys.push_back({e.offset, e.time});
    return keys;
}

std::vector<std::pair<uint32_t, uint32_t>> SegmentPairs(CKavFile& file)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    const CKavSegmentList* list = file.GetSegmentList();
    for (int32_t i = 0; i < list->GetCount(); ++i)
        out.push_back({list->GetSegments()[i].start, list->GetSegments()[i].end});
    return out;
}

std::vector<KavStamp> KavStamps(uint32_t time, uint32_t milliseconds, int count, uint32_t stepMs)
{
    std::vector<KavStamp> stamps;
    // Counting in 64-bit milliseconds carries into the seconds: 1000 s and 900 ms with a step of
    // 200 give 1000.900, then 1001.100.
    uint64_t at = uint64_t(time) * 1000 + milliseconds;
    for (int i = 0; i < count; ++i, at += stepMs)
        stamps.push_back({uint32_t(at / 1000), uint32_t(at % 1000)});
    return stamps;
}

std::vector<KavStamp> operator+(std::vector<KavStamp> a, const std::vector<KavStamp>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

CKavWriter ClockCorrectedWriter(const std::vector<KavStamp>& keys, int perKey,
                                const std::vector<KavSegmentEntry>& segments,
                                const std::string& passPhrase)
{
    CKavWriter w(3);
    const uint8_t codecCode = perKey == 0 ? 2 : 3;
    for (size_t k = 0; k < keys.size(); ++k) {
        for (int j = 0; j <= perKey; ++j) {
            // A key at 980 ms puts its first follower at 1020, written as the next second and 20
            // ms. Payloads differ by frame: the second key gets 90 bytes of 8, its first follower
            // 91 bytes of 9.
            const uint32_t ms = keys[k].milliseconds + uint32_t(j) * 40;
            w.AddVideo(codecCode, j == 0 ? 1 : 0, 0, keys[k].time + ms / 1000, ms % 1000, 64, 48,
                       std::vector<uint8_t>(90 + size_t(j), uint8_t(k * 8 + size_t(j))));
        }
    }
    for (const KavSegmentEntry& s : segments)
        w.AddSegment(s.channel, s.start, s.end);
    // front() needs at least one key, so an empty list gets no metadata frame.
    if (!keys.empty())
        w.AddMetadata(2, keys.front().time, "<format>GPRMC</format><content>$GPRMC,1,A</content>");
    w.deviceName = "Clock NVR";
    w.deviceType = "NVR";
    w.channelByte = 2;
    w.channelTitle = "Gate";
    w.timeZone.bias = 300;
    w.lensType = 2;
    w.mountType = 2;
    w.viewIndex = 1;
    w.maskAreas = {{1, 0, 0, 0, 10, 10, 50, 40}, {0, 1, 0, 0xFFFFFFFFu, 100, 100, 160, 120}};
    w.signature.assign(80, 0);
    w.mapKey = "map-key-0123";
    if (!passPhrase.empty())
        w.passPhrase = passPhrase;
    return w;
}
