/*
 * Serialises queued frames into one byte vector: frames, metadata frames, key index, segment
 * table, trailer, spare zeros and two closing markers. The Add calls only queue, and the public
 * trailer fields are read when Build runs, so they may be set in any order before it. Build takes
 * each offset from the output size just before it appends that part, so the order of its appends
 * is the file layout. The trailer is written block by block, and lastBlock decides where a version
 * 3 trailer stops.
 */
#include "support/CKavWriter.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>

#include "support/CTestCipher.h"
#include "support/KavEncoding.h"

using namespace kavwrite;

namespace {

void Md5(const std::vector<uint8_t>& data, uint8_t out[16])
{
    unsigned int size = 16;
    EVP_Digest(data.data(), data.size(), out, &size, EVP_md5(), nullptr);
}

void PutFloatLe(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutLe32(out, bits);
}

void PutRule(std::vector<uint8_t>& out, const KavZoneRule& rule)
{
    PutBe16(out, rule.month);
    PutBe16(out, rule.week);
    PutBe16(out, rule.dayOfWeek);
    PutBe16(out, rule.hour);
}

void PutBlock(std::vector<uint8_t>& out, const std::vector<uint8_t>& block)
{
    PutBe32(out, uint32_t(block.size()));
    PutBytes(out, block.data(), block.size());
}

}  // namespace

CKavWriter::CKavWriter(int version) : m_version(version) {}

int CKavWriter::HeaderSize() const
{
    // Must equal what AppendFrame writes before the payload. Six tag bytes, two 5-byte markers and
    // five zeros make 21; version 1 adds 39, version 2 adds 27 and version 3 adds 32.
    return m_version == 1 ? 60 : m_version == 2 ? 48 : 53;
}

void CKavWriter::AddFrame(const KavWriterFrame& frame)
{
    m_frames.push_back(frame);
}

void CKavWriter::AddVideo(uint8_t codecCode, uint8_t kind, uint8_t aux, uint32_t time, uint32_t ms,
                          int32_t width, int32_t height, std::vector<uint8_t> payload)
{
    m_frames.push_back({0xE0, codecCode, kind, aux, time, ms, width, height, std::move(payload)});
}

void CKavWriter::AddAudio(uint8_t codecCode, uint8_t channels, int32_t bits, int32_t rateCode,
                          uint32_t time, uint32_t ms, std::vector<uint8_t> payload)
{
    m_frames.push_back({0xC0, codecCode, channels, 0, time, ms, bits, rateCode, std::move(payload)});
}

void CKavWriter::AddMaskRecord(uint32_t time, uint32_t ms, const std::vector<KavMaskRect>& rects)
{
    std::vector<uint8_t> payload;
    for (const KavMaskRect& r : rects) {
        // Each rectangle takes 24 bytes, six little-endian 32-bit values with the second fixed at
        // 0, so two rectangles make a 48-byte payload.
        for (int32_t v : {r.kind, 0, r.x, r.y, r.width, r.height})
            PutLe32(payload, uint32_t(v));
    }
    m_frames.push_back({0xE0, 3, 0xA1, 0, time, ms, 0, 0, std::move(payload)});
}

void CKavWriter::AddMetadata(uint8_t kind, uint32_t time, const std::string& text)
{
    metadataFlag = true;
    // Kept apart from m_frames so that the region follows all frames whatever the call order, and
    // its entries stay out of the key index, the frame offsets and the default segment.
    m_metadata.push_back({0xE0, 0, kind, 0, time, 0, 0, 0, {text.begin(), text.end()}});
}

void CKavWriter::AddSegment(uint8_t channel, uint32_t start, uint32_t end)
{
    m_segments.push_back({channel, start, end});
}

void CKavWriter::AppendFrame(std::vector<uint8_t>& out, const KavWriterFrame& f) const
{
    const std::vector<uint8_t> stored =
        Encrypts() ? CTestCipher(*passPhrase).Encrypt(f.payload) : f.payload;
    const int headerSize = HeaderSize();
    // The total counts the stored bytes, while the digest and the version 3 payload size describe
    // the plain ones. An encrypted 16-byte payload is stored as 32 bytes with its padding, so the
    // total is 53 + 32 = 85 and the size field still says 16.
    const uint32_t total = uint32_t(headerSize + stored.size());
    uint8_t digest[16];
    Md5(f.payload, digest);

    out.insert(out.end(), {0x00, f.streamType, 0x01, f.codecCode, f.kind, f.aux});
    PutMarker(out, f.time);
    PutMarker(out, f.milliseconds);
    out.insert(out.end(), 5, 0);
    if (m_version == 3) {
        PutBe32(out, total);
        PutBe32(out, uint32_t(f.width));
        PutBe32(out, uint32_t(f.height));
        PutBytes(out, digest, 16);
        PutBe32(out, uint32_t(f.payload.size()));
    } else if (m_version == 2) {
        PutBe24(out, total);
        PutBe32(out, uint32_t(f.width));
        PutBe32(out, uint32_t(f.height));
        PutBytes(out, digest, 16);
    } else {
        PutBe24(out, total);
        // This form has zeros where the others carry width and height, so those two frame fields
        // are not written.
        out.insert(out.end(), 20, 0);
        PutBytes(out, digest, 16);
    }
    PutBytes(out, stored.data(), stored.size());
}

std::vector<uint8_t> CKavWriter::Build() const
{
    std::vector<uint8_t> out;
    // Build is const but refreshes these mutable results; without the reset a second call would
    // add to the old offsets, and a trailer that ends early would keep a stale signature position.
    m_frameOffsets.clear();
    m_signatureOffset = 0;
    std::vector<KavIndexEntry> keys;
    for (const KavWriterFrame& f : m_frames) {
        m_frameOffsets.push_back(uint32_t(out.size()));
        if (f.streamType == 0xE0 && f.kind == 1)
            keys.push_back({uint32_t(out.size()), f.time});
        AppendFrame(out, f);
    }
    const uint32_t metadataStart = uint32_t(out.size());
    for (const KavWriterFrame& f : m_metadata)
        AppendFrame(out, f);

    const uint32_t indexOffset = uint32_t(out.size());
    // An index set explicitly wins even when it is empty; the collected key frames serve only when
    // none was set.
    const std::vector<KavIndexEntry>& index = m_index ? *m_index : keys;
    // The marker holds the table's length in bytes, not its entry count: a tag byte and two 5-byte
    // numbers per entry, so three entries give 33.
    PutMarker(out, uint32_t(index.size() * 11));
    for (const KavIndexEntry& e : index) {
        out.push_back(0xEE);
        PutOffset(out, e.offset);
        PutMarker(out, e.time);
    }

    const uint32_t segmentOffset = uint32_t(out.size());
    std::vector<KavSegmentEntry> segments = m_segments;
    // The default segment uses the first and last frames as queued, without looking for the
    // smallest or largest time. With no frames and no segments the table is just a zero length.
    if (segments.empty() && !m_frames.empty())
        segments.push_back({channelByte, m_frames.front().time, m_frames.back().time});
    PutMarker(out, uint32_t(segments.size() * 11));
    for (const KavSegmentEntry& s : segments) {
        out.push_back(s.channel);
        PutOffset(out, s.start);
        PutMarker(out, s.end);
    }

    if (m_version >= 2)
        AppendTrailer(out, metadataStart);
    out.insert(out.end(), spareBytes, 0);
    // Written after the spare bytes, so these two markers stay the last ten bytes of the file.
    PutMarker(out, segmentOffset);
    PutMarker(out, indexOffset);
    return out;
}

void CKavWriter::AppendTrailer(std::vector<uint8_t>& out, uint32_t metadataStart) const
{
    PutText(out, deviceName, 256);
    PutText(out, channelTitle, 256);
    PutText(out, fallbackName, 20);
    PutText(out, deviceType, 20);
    if (m_version < 3)
        return;

    const bool encrypted = encryptedFlag || Encrypts();
    out.push_back(encrypted ? 1 : 0);
    if (encrypted) {
        // An override replaces the check block only when the encrypted flag is written as 1. The
        // flag without a pass phrase or override gives an empty block, so just a zero length
        // follows it.
        const std::vector<uint8_t> check =
            checkBlockOverride ? *checkBlockOverride
                               : Encrypts() ? CTestCipher(*passPhrase).CheckBlock() : std::vector<uint8_t>();
        PutBlock(out, check);
    } else {
        PutBe32(out, 0);
    }
    // Values 5 and 6 both end the trailer here.
    if (lastBlock < 7)
        return;

    for (int32_t v : {lensType, mountType, viewIndex, viewPositionCount})
        PutLe32(out, uint32_t(v));
    // All nine positions are written, 20 bytes each and 180 in total, whatever viewPositionCount
    // says.
    for (const auto& position : viewPositions) {
        out.insert(out.end(), 8, 0);
        for (float f : position)
            PutFloatLe(out, f);
    }
    if (lastBlock < 10)
        return;

    out.push_back(metadataFlag ? 1 : 0);
    PutText(out, extraTitle, 256);
    // Without an override this is where the metadata frames begin, or 0 when the flag is clear. If
    // the flag was set by hand and no metadata was added, it equals the index offset.
    PutBe32(out, uint32_t(metadataStartOverride.value_or(metadataFlag ? int32_t(metadataStart) : 0)));
    AppendLateBlocks(out);
}

void CKavWriter::AppendLateBlocks(std::vector<uint8_t>& out) const
{
    if (lastBlock < 11)
        return;
    // The override changes only the number; the entries that follow are still those of maskAreas,
    // so the two can disagree.
    PutBe32(out, uint32_t(maskCountOverride.value_or(int32_t(maskAreas.size()))));
    for (const KavMaskArea& m : maskAreas) {
        out.push_back(m.always);
        out.push_back(m.kind);
        PutBe32(out, m.start);
        PutBe32(out, m.end);
        for (int16_t v : {m.x1, m.y1, m.x2, m.y2})
            PutBe16(out, uint16_t(v));
    }
    if (lastBlock < 12)
        return;
    PutBe32(out, uint32_t(sourceWidth));
    PutBe32(out, uint32_t(sourceHeight));
    if (lastBlock < 14)
        return;
    // Adding 4 skips the length that PutBlock writes ahead of the contents.
    m_signatureOffset = out.size() + 4;
    PutBlock(out, signature);
    PutBlock(out, secondBlock);
    if (lastBlock < 15)
        return;
    PutBe32(out, uint32_t(timeZoneLength));
    // 24 is the size of the full structure: two 4-byte biases and two 8-byte rules. Another
    // positive length is filled with zeros, and 0 or less writes the length field alone.
    if (timeZoneLength == 24) {
        PutBe32(out, uint32_t(timeZone.bias));
        PutBe32(out, uint32_t(timeZone.daylightBias));
        PutRule(out, timeZone.daylight);
        PutRule(out, timeZone.standard);
    } else if (timeZoneLength > 0) {
        out.insert(out.end(), size_t(timeZoneLength), 0);
    }
    // An empty key leaves out the whole block, its length included, unless an override is set; an
    // override of 0 still writes the length.
    if (lastBlock < 16 || (mapKey.empty() && !mapKeyLengthOverride))
        return;
    PutBe32(out, uint32_t(mapKeyLengthOverride.value_or(int32_t(mapKey.size()))));
    PutBytes(out, mapKey.data(), mapKey.size());
}

bool CKavWriter::WriteFile(const std::string& path) const
{
    const std::vector<uint8_t> bytes = Build();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so the file is closed even after a short write, and a
    // failed final flush also makes the result false.
    return std::fclose(f) == 0 && ok;
}
