#include "backup/CWatermarkCheck.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "backup/CKavFile.h"
#include "backup/CKavFrameIndex.h"
#include "backup/FrameDigest.h"
#include "platform/core/DebugSink.h"

CWatermarkCheck::CWatermarkCheck(CKavFile& file) : m_file(file), m_index(file.GetFrameIndex())
{
    m_end = file.HasMetadata() ? file.GetMetadataEnd() : file.GetFrameDataEnd();
    // A scanned file is not the one the recorder exported: its index and
    // trailer are gone, and with them what the frames could be held against.
    if (file.WasScanned() && !file.IndexRebuilt())
        Fail("the file's tail does not describe it", 0);
    else if (!m_index || m_index->SeekToEntry(0) != 1)
        Fail("its key-frame index cannot be positioned", 0);
    else if (!file.IsReadable())
        Fail("it cannot be decrypted", 0);
    // From the first byte: frames before the first key frame are checked too.
    else if (m_index->SetPosition(0, CFileStream::FromStart) != 1)
        Fail("it cannot be read from its start", 0);
}

int64_t CWatermarkCheck::GetPosition() const
{
    return m_index ? m_index->Tell() : 0;
}

void CWatermarkCheck::Fail(const char* why, int64_t position)
{
    m_verdict = Verdict::Failed;
    m_failure = why;
    platform::DebugPrintf(1024, "\r\nCWatermarkCheck - %s cannot be checked at %lld: %s",
                          m_file.GetPath().c_str(), (long long)position, why);
}

CWatermarkCheck::Verdict CWatermarkCheck::Step(Clock::time_point deadline)
{
    while (m_verdict == Verdict::Running) {
        const int64_t position = m_index->Tell();
        const int64_t regionEnd = m_inMetadata ? m_end : m_file.GetFrameDataEnd();
        FrameInfo info;
        if (!m_index->GetRecordHeader(regionEnd, &info)) {
            if (position >= 0 && position < regionEnd)
                Fail("a header cannot be read", position);
            else if (m_inMetadata || ReachedFrameDataEnd())
                Finish();
            continue;
        }
        if (!m_inMetadata && !m_file.IndexRebuilt() && !MatchesIndex(info)) {
            Fail("the key-frame index does not name the key frames", position);
            continue;
        }
        if (!ReadPayload(info)) {
            Fail("a payload cannot be read", position);
            continue;
        }
        if (!CheckPayloadDigest(m_payload.data(), size_t(info.plainLength), info.digest)) {
            m_verdict = Verdict::Forged;
            m_forgedTime = info.time;
            continue;
        }
        if (Clock::now() >= deadline)
            break;
    }
    return m_verdict;
}

// Into one buffer kept for the whole file, with room to decrypt in place: the
// payload is only digested. Never empty (the room exceeds the stored length),
// so an empty payload is digested from a real address too.
bool CWatermarkCheck::ReadPayload(const FrameInfo& info)
{
    const size_t room = CKavFrameIndex::ReadRoom(info);
    try {
        if (m_payload.size() < room)
            m_payload.resize(room);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int32_t length = int32_t(std::min<size_t>(m_payload.size(), INT32_MAX));
    return m_index->ReadPayload(info, m_payload.data(), length) == 1;
}

bool CWatermarkCheck::MatchesIndex(const FrameInfo& info)
{
    const KeyFrameEntries& entries = m_index->GetEntries();
    if (m_nextEntry >= entries.size() || entries[m_nextEntry].offset > info.headerPosition)
        return true;
    const KeyFrameEntry& entry = entries[m_nextEntry++];
    return entry.offset == info.headerPosition && info.streamType == STREAM_TYPE_VIDEO &&
           info.kind == FRAME_KIND_KEY && entry.time == info.time;
}

void CWatermarkCheck::Finish()
{
    if (m_file.IndexRebuilt())
        Fail("every record's digest matched; its key-frame index did not describe its frames, "
             "so the index was not checked",
             m_end);
    else
        m_verdict = Verdict::Normal;
}

// True when the whole file has been checked; otherwise the metadata region
// follows. Every index entry must have named a key frame by now.
bool CWatermarkCheck::ReachedFrameDataEnd()
{
    if (!m_file.IndexRebuilt() && m_nextEntry != m_index->GetEntryCount()) {
        Fail("the key-frame index names positions past the frames", m_index->Tell());
        return false;
    }
    if (!m_file.HasMetadata() || m_file.GetMetadataStart() >= m_end)
        return true;
    m_inMetadata = true;
    m_file.GetStream().Seek(m_file.GetMetadataStart(), CFileStream::FromStart);
    return false;
}
