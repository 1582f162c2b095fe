// Test-only writer of Kav files: every trailer version and frame-header form,
// video, audio, mask-record and metadata frames, the mask-area table, the
// key-frame index and segment blocks, spare bytes before the tail, encrypted
// payloads and check blocks. Builds the
// whole file in memory; tests mutate or cut the bytes as they like.
// One thread per writer; no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct KavMaskArea {
    uint8_t always = 0;
    uint8_t kind = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct KavZoneRule {
    uint16_t month = 0, week = 0, dayOfWeek = 0, hour = 0;
};

struct KavTimeZone {
    int32_t bias = 0;
    int32_t daylightBias = 0;
    KavZoneRule daylight;
    KavZoneRule standard;
};

// One privacy rectangle of a mask record, in decoded-picture pixels.
struct KavMaskRect {
    int32_t kind = 0, x = 0, y = 0, width = 0, height = 0;
};

struct KavSegmentEntry {
    uint8_t channel = 0;
    uint32_t start = 0;
    uint32_t end = 0;
};

struct KavIndexEntry {
    uint32_t offset = 0;
    uint32_t time = 0;
};

struct KavWriterFrame {
    uint8_t streamType = 0xE0;
    uint8_t codecCode = 3;
    uint8_t kind = 0;  // video: frame kind; audio: channels; metadata: text kind
    uint8_t aux = 0;   // video: aux flag (60-byte form: resolution code)
    uint32_t time = 0;
    uint32_t milliseconds = 0;
    int32_t width = 0;   // audio: bits per sample
    int32_t height = 0;  // audio: sample-rate code
    std::vector<uint8_t> payload;
};

class CKavWriter {
public:
    // Trailer version 1 (60-byte headers), 2 (48) or 3 (53).
    explicit CKavWriter(int version = 3);

    int HeaderSize() const;

    // Frame data, in file order. Video frames of kind 1 enter the key-frame
    // index unless an index is set explicitly.
    void AddFrame(const KavWriterFrame& frame);
    void AddVideo(uint8_t codecCode, uint8_t kind, uint8_t aux, uint32_t time, uint32_t ms,
                  int32_t width, int32_t height, std::vector<uint8_t> payload);
    void AddAudio(uint8_t codecCode, uint8_t channels, int32_t bits, int32_t rateCode, uint32_t time,
                  uint32_t ms, std::vector<uint8_t> payload);
    void AddMaskRecord(uint32_t time, uint32_t ms, const std::vector<KavMaskRect>& rects);
    // Frames of the text-metadata region (sets the metadata flag).
    void AddMetadata(uint8_t kind, uint32_t time, const std::string& text);

    // Explicit index and segments; without them the index lists the key
    // frames and one segment spans the first to the last frame time.
    void SetIndex(std::vector<KavIndexEntry> entries) { m_index = std::move(entries); }
    void AddSegment(uint8_t channel, uint32_t start, uint32_t end);

    // Trailer contents.
    std::string deviceName, channelTitle, fallbackName, deviceType, extraTitle;
    uint8_t channelByte = 0;
    // Version 3: with a pass phrase every payload (metadata too) is encrypted
    // and the check block holds the verification phrase under its key.
    std::optional<std::string> passPhrase;
    bool encryptedFlag = false;  // trailer byte 5 = 1 even without a pass phrase
    std::optional<std::vector<uint8_t>> checkBlockOverride;
    int32_t lensType = 0, mountType = 0, viewIndex = 0, viewPositionCount = 0;
    float viewPositions[9][3] = {};       // pan, tilt, zoom
    bool metadataFlag = false;
    std::optional<int32_t> metadataStartOverride;
    std::vector<KavMaskArea> maskAreas;
    std::optional<int32_t> maskCountOverride;
    int32_t sourceWidth = 0, sourceHeight = 0;
    std::vector<uint8_t> signature;
    std::vector<uint8_t> secondBlock;
    KavTimeZone timeZone;
    int32_t timeZoneLength = 24;
    std::string mapKey;
    std::optional<int32_t> mapKeyLengthOverride;
    // Version 3 only: the last trailer block written (5 to 16).
    int lastBlock = 16;
    // Bytes of zeros between the trailer and the tail.
    size_t spareBytes = 0;

    std::vector<uint8_t> Build() const;
    bool WriteFile(const std::string& path) const;

    // Where Build put each frame's header (valid after Build).
    const std::vector<uint32_t>& FrameOffsets() const { return m_frameOffsets; }
    // Where Build put the signature block's contents (0 when not written).
    size_t SignatureOffset() const { return m_signatureOffset; }

private:
    bool Encrypts() const { return m_version == 3 && passPhrase.has_value(); }
    void AppendFrame(std::vector<uint8_t>& out, const KavWriterFrame& frame) const;
    void AppendTrailer(std::vector<uint8_t>& out, uint32_t metadataStart) const;
    void AppendLateBlocks(std::vector<uint8_t>& out) const;

    int m_version;
    std::vector<KavWriterFrame> m_frames;
    std::vector<KavWriterFrame> m_metadata;
    std::optional<std::vector<KavIndexEntry>> m_index;
    std::vector<KavSegmentEntry> m_segments;
    mutable std::vector<uint32_t> m_frameOffsets;
    mutable size_t m_signatureOffset = 0;
};
