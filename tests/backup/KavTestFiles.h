// Helpers for the reader tests: a private temporary folder and opening bytes
// or a writer's output as a CKavFile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backup/CFileGroup.h"
#include "backup/CKavFile.h"
#include "backup/CKavFrameIndex.h"
#include "support/CKavWriter.h"

class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // Writes ASCII text as a UTF-16LE list file with a byte-order mark.
    std::string WriteList(const std::string& name, const std::string& text) const;

private:
    std::string m_path;
};

// count bytes of a fixed pseudo-random sequence.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed);

// Writes bytes to a file in the folder and opens it; null when Open fails.
std::unique_ptr<CKavFile> OpenBytes(const CTempFolder& folder, const std::vector<uint8_t>& bytes,
                                    int32_t channel = 3, const std::string& name = "test.kav");
inline std::unique_ptr<CKavFile> OpenWriter(const CTempFolder& folder, const CKavWriter& writer)
{
    return OpenBytes(folder, writer.Build());
}

// Every frame the group reads to its end, as (time, milliseconds); the bound
// only stops a reader that loops.
std::vector<std::pair<uint32_t, uint32_t>> ReadFrameIds(CFileGroup& group);

// The index's entries as (offset, time), in file order.
std::vector<std::pair<int64_t, uint32_t>> IndexKeys(const CKavFrameIndex& index);
// The file's segments as (start, end), in the list's order.
std::vector<std::pair<uint32_t, uint32_t>> SegmentPairs(CKavFile& file);

// A key frame's time as the recorder's clock stamped it.
struct KavStamp {
    uint32_t time;
    uint32_t milliseconds;
};

// count stamps from time.milliseconds on, stepMs apart.
std::vector<KavStamp> KavStamps(uint32_t time, uint32_t milliseconds, int count, uint32_t stepMs);
std::vector<KavStamp> operator+(std::vector<KavStamp> a, const std::vector<KavStamp>& b);

// What a recorder whose clock was corrected while it recorded exports: a whole
// version-3 file with a video key frame at each stamp in file order (the times
// fall where the clock went back), each followed by perKey frames 40 ms apart
// (perKey 0: an all-key MJPEG channel), the segments as the recorder states
// them, a GPS metadata frame and every trailer field set: device "Clock NVR"
// of type NVR, channel byte 2, title "Gate", a zone 5 hours west of UTC, a
// fisheye lens (type 2, ceiling mount), two mask areas, an 80-byte signature
// block (zeros: unsigned until signed) and a map key. With a pass phrase every
// payload is encrypted.
CKavWriter ClockCorrectedWriter(const std::vector<KavStamp>& keys, int perKey,
                                const std::vector<KavSegmentEntry>& segments,
                                const std::string& passPhrase = "");
