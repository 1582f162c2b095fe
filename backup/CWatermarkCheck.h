// The watermark check of one Kav file: every record that carries a digest
// (frames, mask records and the frames of the metadata region), from the first
// byte of the frame data to the end of the metadata region, against the
// digest its header carries; and the key-frame index held against the key
// frames found on the way. Runs in steps of bounded time on the caller's
// thread; nothing else reads the file meanwhile. No lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CKavFile;
class CKavFrameIndex;
struct FrameInfo;

class CWatermarkCheck {
public:
    enum class Verdict { Running, Normal, Forged, Failed };
    using Clock = std::chrono::steady_clock;

    // file: opened, and opened by its pass phrase when encrypted. A file that
    // lost its tail (it was scanned), whose index cannot be positioned, or
    // that cannot be decrypted has failed before any step. A file whose own
    // index did not describe its frames (IndexRebuilt) has every digest
    // checked, but fails at the end where it would read Normal: its index
    // was not the recorder's.
    explicit CWatermarkCheck(CKavFile& file);
    CWatermarkCheck(const CWatermarkCheck&) = delete;
    CWatermarkCheck& operator=(const CWatermarkCheck&) = delete;

    // Checks records (at least one) until the verdict is known or the
    // deadline has passed; answers the verdict so far.
    Verdict Step(Clock::time_point deadline);
    Verdict GetVerdict() const { return m_verdict; }
    // Forged: the time (seconds since 1970 UTC) of the record that failed.
    uint32_t GetForgedTime() const { return m_forgedTime; }
    // Where the check stands in the bytes it checks, and where they end.
    int64_t GetPosition() const;
    int64_t GetEnd() const { return m_end; }
    // What was checked and why the verdict is Failed; empty otherwise.
    const std::string& GetFailure() const { return m_failure; }

private:
    void Fail(const char* why, int64_t position);
    // Advances the index past the record; false when the index names a
    // position that is no key frame with that time.
    bool MatchesIndex(const FrameInfo& info);
    bool ReachedFrameDataEnd();
    // Every record checked: Normal, unless the file's own index was not.
    void Finish();
    bool ReadPayload(const FrameInfo& info);

    CKavFile& m_file;
    CKavFrameIndex* m_index;
    Verdict m_verdict = Verdict::Running;
    uint32_t m_forgedTime = 0;
    int64_t m_end = 0;
    bool m_inMetadata = false;
    size_t m_nextEntry = 0;
    std::vector<uint8_t> m_payload;
    std::string m_failure;
};
