// The commands of CKavPlayControl: building and tearing down the streams, the
// transport, and the per-channel forwarders.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "backup/CFileGroup.h"
#include "backup/CKavFileSet.h"
#include "backup/CPlayOrder.h"
#include "backup/TimeZone.h"
#include "platform/core/DebugSink.h"
#include "platform/core/WinTime.h"
#include "platform/core/CAutoLock.h"
#include "playback/CBufferManager.h"
#include "playback/CKavPlayControl.h"
#include "playback/CKavPlayData.h"
#include "playback/IViewerCore.h"
#include "platform/core/RunOnThreads.h"

namespace {

// The file keeps the positions as these records, little-endian like this host.
static_assert(sizeof(ViewPositionRecord) * kMaxViewPositions == kViewPositionBytes);
static_assert(std::endian::native == std::endian::little);

constexpr int32_t kBufferAhead = 60;
constexpr int64_t kRecordJumpMs = 600'000;
constexpr uint32_t kSchedulerStopMs = 1000;

enum BufferMode { BUFFER_NONE, BUFFER_AHEAD, BUFFER_BACKWARD };

// Pauses the read-ahead thread for a scope, so that every exit resumes it.
class CBufferPause {
public:
    explicit CBufferPause(CBufferManager* manager) : m_manager(manager)
    {
        if (m_manager)
            m_manager->Pause();
    }
    ~CBufferPause()
    {
        if (m_manager)
            m_manager->Resume();
    }
    CBufferPause(const CBufferPause&) = delete;
    CBufferPause& operator=(const CBufferPause&) = delete;

private:
    CBufferManager* const m_manager;
};

#define PRINT_CALENDAR(format, second)                                                            \
    do {                                                                                          \
        const std::tm c = SecondsToCalendar(int64_t(second));                                     \
        platform::DebugPrintf(256, format, c.tm_year + 1900, c.tm_mon + 1, c.tm_mday, c.tm_hour,  \
                              c.tm_min, c.tm_sec);                                                \
    } while (0)

}  // namespace

SavedDewarpSettings RecordedDewarpOf(const CFileGroup& group)
{
    SavedDewarpSettings recorded;
    recorded.viewMode = group.GetViewIndex();
    if (recorded.viewMode == 1)
        return recorded;
    recorded.lensId = group.GetLensId();
    recorded.mount = group.GetMountType();
    // The file claims its own count; the table holds what fits.
    recorded.positionCount = std::clamp(group.GetViewPositionCount(), 0, kMaxViewPositions);
    if (const uint8_t* bytes = group.GetViewPositions())
        std::memcpy(recorded.positions, bytes,
                    sizeof(ViewPositionRecord) * size_t(recorded.positionCount));
    else
        recorded.positionCount = 0;
    return recorded;
}

// ---- Re-positioning ----

CKavPlayData* CKavPlayControl::MakeStream(CFileGroup* group, int32_t channelId)
{
    CKavPlayData* stream = new (std::nothrow) CKavPlayData(group, m_viewer, channelId, m_manual);
    // Each decoded picture may be the one a waiting scheduler needs.
    if (stream)
        stream->SetDecodedSignal(&TimerEvent());
    return stream;
}

void CKavPlayControl::EmptyStream(CKavPlayData& stream, int32_t hardware, bool mediaSkipOff)
{
    StopStream(stream);
    stream.ClearQueues();
    stream.GetMediaStream().ClearQueue();
    if (mediaSkipOff)
        stream.GetMediaStream().ResetSkipMode();
    stream.SetSkip(0);
    stream.SetHardwareDecode(hardware);
    stream.ResetPacing();
    stream.m_apart = false;
}

void CKavPlayControl::PositionStream(CKavPlayData& stream, int64_t play, int32_t forward,
                                     int32_t bufferMode, int later)
{
    if (CFileGroup* group = stream.GetGroup())
        group->SeekToPlayMs(play, forward, later);
    stream.SetDirection(forward);
    if (bufferMode == BUFFER_AHEAD)
        stream.Buffer(kBufferAhead);
    else if (bufferMode == BUFFER_BACKWARD)
        stream.BufferBackward();
    // The channel's sound codec is known from the data read, not only once
    // sound has played: a stream made while paused would read "NONE".
    if (CMediaFrame* sound = stream.PeekAudio())
        stream.m_audioCodec = sound->GetInfo().codec;
    stream.DecodeStep();
    stream.DecodeStep();
    StartStream(stream);
}

bool CKavPlayControl::ShowsStill(CKavPlayData& stream, const CMediaFrame& head, int64_t play) const
{
    const int64_t apart = std::llabs(head.GetPlayMs() - play);
    CFileGroup* group = stream.GetGroup();
    // Across a correction of the clock the key frame shows another pass of
    // the clock than the place: it stands for none of the place's pictures.
    if (group) {
        const int32_t at = group->SpanOf(head.GetPlayMs()), place = group->SpanOf(play);
        const std::vector<PlaySpan>& spans = group->GetPlayTimes().spans;
        if (at >= 0 && place >= 0 && spans[size_t(at)].offsetMs != spans[size_t(place)].offsetMs)
            return false;
    }
    if (head.GetPlayMs() / 1000 == play / 1000)
        return true;
    return group && group->CoversPlay(play) && apart < 2000;
}

void CKavPlayControl::SendStillFrames(CKavPlayData& stream, int64_t play)
{
    CMediaFrame* head = stream.PeekDecoded();
    if (!head)
        return;
    if ((m_viewer && m_viewer->GetLayout() == 0) || ShowsStill(stream, *head, play))
        SendFrame(&stream);
}

bool CKavPlayControl::PassTo(CKavPlayData& stream, int64_t play, int32_t forward, bool past)
{
    for (;;) {
        CMediaFrame* head = stream.PeekDecoded();
        if (!head) {
            const int32_t before = stream.GetRawCount();
            stream.Buffer(1);
            const bool read = stream.GetRawCount() > before;
            stream.DecodeStep();
            if (!read && !stream.PeekDecoded() && stream.GetRawCount() == 0 &&
                stream.GetHeldCount() == 0)
                return false;
            continue;
        }
        const int64_t at = head->GetPlayMs();
        const bool before = forward ? (past ? at <= play : at < play)
                                    : (past ? at >= play : at > play);
        if (head->GetInfo().streamType != STREAM_TYPE_VIDEO || before) {
            stream.DropDecoded();
            continue;
        }
        return true;
    }
}

// Positions at the recording that covers the play time and moves to the
// first picture at or after it. Answers whether the picture now at the head
// is to be sent (backward, or while still).
bool CKavPlayControl::SeekExact(CKavPlayData& stream, int64_t play)
{
    const int32_t forward = m_direction.load();
    StopStream(stream);
    stream.ClearQueues();
    stream.GetMediaStream().ClearQueue();
    if (CFileGroup* group = stream.GetGroup())
        group->SeekToPlayMs(play, forward);
    stream.SetDirection(forward);
    stream.Buffer(kBufferAhead);
    stream.DecodeStep();
    stream.DecodeStep();
    const bool found = forward ? PassTo(stream, play, 1, false) : stream.PeekDecoded() != nullptr;
    StartStream(stream);
    return found && (!forward || IsStill());
}

int64_t CKavPlayControl::PlaceOf(uint32_t second, const std::vector<CFileGroup*>& groups,
                                 int32_t forwardFlag) const
{
    if (second != 0 && second == m_currentSecond.load())
        return m_currentPlayMs;
    // The first place in play order whose pictures show the second; playing
    // backward, the last, so that backward play from there passes through
    // every recording that shows it, as forward play does from the first.
    const bool forward = forwardFlag != 0;
    bool found = false;
    int64_t best = 0;
    for (CFileGroup* g : groups) {
        int64_t play = 0;
        if (g && g->PlayOfSecond(second, &play, forward) &&
            (!found || (forward ? play < best : play > best))) {
            best = play;
            found = true;
        }
    }
    if (found)
        return best;
    // Between recordings: of the stretches whose seconds all lie after the
    // second (forward) or before it, the first in play order (backward, the
    // last), as for a second they show. Once the clock was set back the
    // seconds do not order the stretches: the nearest in seconds was a pass
    // before the one backward play then started in.
    for (CFileGroup* g : groups) {
        if (!g)
            continue;
        for (const PlaySpan& s : g->GetPlayTimes().spans) {
            const bool side = forward ? s.stampStart > int64_t(second) : s.stampEnd < int64_t(second);
            // Backward, the start of its last second, within it.
            const int64_t at = forward ? s.playStart : std::max(s.playStart, s.playEnd - 999);
            if (side && (!found || (forward ? at < best : at > best))) {
                best = at;
                found = true;
            }
        }
    }
    if (found)
        return best;
    return forward ? SetPlayEnd() : SetPlayStart();
}

int64_t CKavPlayControl::ChannelPlace(uint32_t second, CFileGroup* group, int32_t forward) const
{
    // The second shown may lie elsewhere in the channel's play order (a
    // second the clock repeated, which this channel recorded only in the
    // other pass): the current place would then show nothing of it.
    int64_t play = 0;
    const bool shown = second != 0 && second == m_currentSecond.load();
    if ((shown && group->CoversPlay(m_currentPlayMs)) ||
        !group->PlayOfSecond(second, &play, forward)) {
        // Its own seconds may place it nowhere in its recordings (after a
        // set-back, all of them below the second): it stands where the set
        // does. Placed at the set's end, it stood past its last picture and
        // never stepped in.
        const int64_t own = PlaceOf(second, {group}, forward);
        if (own >= group->GetPlayStart() && own <= group->GetPlayEnd())
            return own;
        return PlaceOf(second, StreamGroups(), forward);
    }
    return play;
}

int64_t CKavPlayControl::ViewerPlace() const
{
    const uint32_t now = m_viewer ? m_viewer->GetCurrentTime() : m_currentSecond.load();
    return PlaceOf(now, StreamGroups());
}

std::vector<CFileGroup*> CKavPlayControl::StreamGroups() const
{
    std::vector<CFileGroup*> groups;
    for (const auto& [id, stream] : m_streams)
        groups.push_back(stream->GetGroup());
    return groups;
}

int64_t CKavPlayControl::SetPlayStart() const
{
    bool found = false;
    int64_t start = 0;
    for (const auto& [id, stream] : m_streams) {
        const CFileGroup* g = stream->GetGroup();
        if (g && !g->GetPlayTimes().spans.empty() && (!found || g->GetPlayStart() < start)) {
            start = g->GetPlayStart();
            found = true;
        }
    }
    return start;
}

int64_t CKavPlayControl::SetPlayEnd() const
{
    int64_t end = 0;
    for (const auto& [id, stream] : m_streams)
        if (const CFileGroup* g = stream->GetGroup())
            end = std::max(end, g->GetPlayEnd());
    return end;
}

void CKavPlayControl::MoveTo(int64_t play)
{
    m_insertSecond = 0;
    m_currentPlayMs = play;
    m_clock.Reset();
    for (const auto& [id, stream] : m_streams) {
        const CFileGroup* g = stream->GetGroup();
        if (g && !g->GetPlayTimes().Empty()) {
            m_currentSecond = CPlayOrder::SecondOfPlay(g->GetPlayTimes(), play);
            return;
        }
    }
}

// ---- Streams ----

CKavPlayData* CKavPlayControl::PrepareStream(CFileGroup* group, int32_t tile)
{
    const int32_t id = group->GetId();
    CKavPlayData* stream = FindStream(id);
    if (!stream) {
        stream = MakeStream(group, id);
        if (!stream)
            return nullptr;
        m_streams[id] = stream;
    }
    stream->GetMediaStream().SetTile(tile);
    stream->GetMediaStream().SetDeinterlace(m_deinterlace.load());
    EmptyStream(*stream, 0);
    m_skipLevel = 0;
    return stream;
}

void CKavPlayControl::InsertForSeek(CFileGroup* group, int32_t tile)
{
    OutputDebugStringA("Insert--");
    CAutoLock guard(m_mapLock);
    if (!group)
        return;
    CBufferPause pause(m_bufferManager.get());
    PrepareStream(group, tile);
}

void CKavPlayControl::Insert(CFileGroup* group, int32_t tile, uint32_t second, int32_t forward)
{
    OutputDebugStringA("Insert--");
    CAutoLock guard(m_mapLock);
    if (!group)
        return;
    CBufferPause pause(m_bufferManager.get());
    CKavPlayData* stream = PrepareStream(group, tile);
    if (!stream)
        return;
    PRINT_CALENDAR("INTERT TIME SET: %.4d-%.2d-%.2d %.2d:%.2d:%.2d\r\n", second);
    // The place for play in the inserted direction: backward, the last one
    // that shows the second.
    int64_t play = ChannelPlace(second, group, forward);
    // Channels put in backward one by one at the second the set was just
    // put in at stand where the set does when their own place for it lies
    // before the set's: the set's place is the one PlaceOf gives over them
    // all. Apart at its own, a camera that shows the
    // second only in a pass before a set-back, put in after one showing it
    // in the pass after, played backward from its own place and never
    // showed its pictures between there and the set's place.
    int64_t own = 0;
    const bool shows = group->PlayOfSecond(second, &own, forward);
    const bool withSet = !forward && shows && IsStill() && second != 0 &&
                         second == m_insertSecond && play < m_insertPlace;
    if (withSet)
        play = m_insertPlace;
    // Backward, a channel that holds nothing of the second (or is put in
    // with the set, short of it) stands at the last key frame of its
    // recording before it, where backward play from the set's place starts
    // too: at the first key frame of that last second, its still stood for
    // a picture before the ones backward play then showed first.
    const bool before = !forward && (withSet || !shows);
    PositionStream(*stream, play, forward, BUFFER_AHEAD, before ? 1 : 0);
    // Apart only from a set that stands somewhere with other channels.
    stream->m_apart = !withSet && m_currentSecond.load() != 0 && m_streams.size() > 1 &&
                      play != m_currentPlayMs;
    stream->m_apartPlay = play;
    // Only a place that shows the second is the set's there.
    if (shows && !stream->m_apart && !withSet && second != m_insertSecond) {
        m_insertSecond = IsStill() ? second : 0;
        m_insertPlace = play;
    }
    if (!IsStill())
        return;
    CMediaFrame* head = stream->PeekDecoded();
    while (head && head->GetInfo().streamType == STREAM_TYPE_AUDIO) {
        stream->DropDecoded();
        head = stream->PeekDecoded();
    }
    if (!head)
        return;
    const uint32_t headSecond = head->GetInfo().time;
    if (ShowsStill(*stream, *head, play)) {
        PRINT_CALENDAR("====== SendFrame TIME SET: %.4d-%.2d-%.2d %.2d:%.2d:%.2d\r\n", headSecond);
        SendFrame(stream);
    } else {
        PRINT_CALENDAR("====== Not SendFrame TIME SET: %.4d-%.2d-%.2d %.2d:%.2d:%.2d\r\n",
                       headSecond);
        if (m_viewer && m_viewer->GetLayout() == 0)
            SendFrame(stream);
    }
}

void CKavPlayControl::Remove(CFileGroup* group)
{
    OutputDebugStringA("Remove--");
    CAutoLock guard(m_mapLock);
    if (!group)
        return;
    CBufferPause pause(m_bufferManager.get());
    auto it = m_streams.find(group->GetId());
    if (it == m_streams.end())
        return;
    CKavPlayData* stream = it->second;
    stream->GetMediaStream().ClearQueueAndTile();
    m_streams.erase(it);
    delete stream;
}

void CKavPlayControl::RemoveEntityAll(SavedDewarpTable* table)
{
    OutputDebugStringA("RemoveEntityAll--");
    CAutoLock guard(m_mapLock);
    CBufferPause pause(m_bufferManager.get());
    for (auto& [id, stream] : m_streams) {
        CChannelRenderer* renderer = stream->GetMediaStream().GetRenderer();
        // Channel ids come from the files: only those the table has room for.
        if (table && renderer && id >= 0 && id < kSavedDewarpEntries) {
            SavedDewarpSettings& entry = (*table)[size_t(id)];
            entry.kept = true;
            entry.lensId = renderer->GetLensId();
            entry.mount = renderer->GetMount();
            entry.viewMode = renderer->GetViewMode();
            renderer->GetPositions(&entry.positionCount, entry.positions);
        }
        delete stream;
    }
    m_streams.clear();
}

// ---- Transport ----

void CKavPlayControl::Play(uint32_t second, int32_t speed, int32_t forward, int32_t resetPacing)
{
    OutputDebugStringA("Play--");
    // Per channel, the last picture it showed since it was placed: play from
    // the same place goes on from it (shown again, as a still is) instead of
    // from its group's key frame, which showed the group's pictures twice.
    std::vector<std::pair<CKavPlayData*, int64_t>> shown;
    {
        CAutoLock guard(m_mapLock);
        for (auto& [id, stream] : m_streams)
            if (stream->m_shownSincePlaced)
                shown.push_back({stream, stream->m_lastSentPlay});
    }
    if (m_playState.load() == PLAY_STATE_PLAYING && forward == m_direction.load() && forward) {
        CAutoLock guard(m_mapLock);
        m_speed = speed;
        // The pacing values belong to the scheduler's turn: reset them under
        // the map lock.
        if (resetPacing) {
            for (auto& [id, stream] : m_streams)
                stream->ResetPacing();
            m_clock.Reset();
        }
        if (speed != 1) {
            m_audio.Start();
            StartTimer(1);
            {
                CBufferPause pause(m_bufferManager.get());
                for (auto& [id, stream] : m_streams)
                    stream->SetDirection(m_direction.load());
            }
            StartScheduler();
            m_audio.Flush();
            return;
        }
    }
    StartTimer(1);
    CAutoLock guard(m_mapLock);
    bool reposition = m_speed.load() > 0 && speed == 1;
    m_speed = speed;
    for (auto& [id, stream] : m_streams)
        stream->ResetPacing();
    m_clock.Reset();
    if (speed == 1) {
        for (auto& [id, stream] : m_streams) {
            stream->SetSkip(0);
            stream->GetMediaStream().ResetSkipMode();
        }
        m_skipLevel = 0;
    }
    if (m_direction.load() != forward) {
        m_direction = forward;
        reposition = true;
    }
    // The viewer's second is placed on the play order: play goes on from
    // where the set stands unless that second lies elsewhere.
    if (SetPlaceOf(second) != m_currentPlayMs) {
        OutputDebugStringA("Seek--");
        SeekPlay(SeekPlaceOf(second), !JumpsBetweenKeyFrames(forward));
    } else if (reposition) {
        CBufferPause pause(m_bufferManager.get());
        for (auto& [id, stream] : m_streams) {
            // A channel just put in apart from the set's place stays at its own.
            const bool apart = stream->m_apart;
            const int64_t play = apart ? stream->m_apartPlay : int64_t(m_currentPlayMs);
            EmptyStream(*stream, forward ? 1 : 0, speed == 1);
            PositionStream(*stream, play, forward, forward ? BUFFER_AHEAD : BUFFER_BACKWARD,
                           !forward);
            const auto last = std::find_if(shown.begin(), shown.end(),
                                           [&](const auto& s) { return s.first == stream; });
            if (last != shown.end() || !forward) {
                StopStream(*stream);
                PassTo(*stream, last != shown.end() ? last->second : play, forward, false);
                StartStream(*stream);
            }
            stream->m_apart = apart;
        }
        m_skipLevel = 0;
    }
    m_playState = PLAY_STATE_PLAYING;
    if (m_bufferManager)
        m_bufferManager->SetActive(1);
    m_audio.Start();
    StartScheduler();
    if (!forward || speed != 1)
        m_audio.Flush();
}

void CKavPlayControl::Pause()
{
    OutputDebugStringA("Pause--");
    // The scheduler needs the map lock for its turn: stop it before taking it.
    if (IsSchedulerRunning()) {
        KillTimer();
        StopScheduler(kSchedulerStopMs);
    }
    CAutoLock guard(m_mapLock);
    m_audio.Reset();
    m_audio.Flush();
    m_playState = PLAY_STATE_PAUSED;
    // Channels fall due a few ms apart: a picture of the second of play time
    // the set stands in that was decoded but not yet due when play stopped is
    // shown, so that every tile stands at the clock (in fast play the one
    // before may be seconds older). Play seconds, not stamps: a picture with
    // the same stamp may lie elsewhere in play order (a clock set back).
    const int64_t second = m_currentPlayMs / 1000;
    for (auto& [id, stream] : m_streams) {
        CMediaFrame* head = stream->PeekDecoded();
        const bool shownThere =
            stream->m_shownSincePlaced && stream->m_lastSentPlay / 1000 == second;
        if (m_currentSecond.load() != 0 && head &&
            head->GetInfo().streamType == STREAM_TYPE_VIDEO && head->GetPlayMs() / 1000 == second &&
            !shownThere)
            SendFrame(stream);
    }
    for (auto& [id, stream] : m_streams) {
        stream->GetMediaStream().ResetSkipMode();
        stream->SetSkip(0);
    }
    m_clock.Reset();
}

void CKavPlayControl::Stop()
{
    OutputDebugStringA("Stop--");
    if (IsSchedulerRunning()) {
        KillTimer();
        StopScheduler(kSchedulerStopMs);
    }
    CAutoLock guard(m_mapLock);
    m_audio.Reset();
    ClearBufer();
    m_speed = 1;
    m_direction = 1;
    m_playState = PLAY_STATE_STOPPED;
    PRINT_CALENDAR("SEEK: %.4d-%.2d-%.2d %.2d:%.2d:%.2d\r\n", m_startTime);
    SeekPlay(SetPlayStart());
    for (auto& [id, stream] : m_streams) {
        stream->GetMediaStream().ResetSkipMode();
        stream->SetSkip(0);
    }
    m_clock.Reset();
    m_skipLevel = 0;
}

bool CKavPlayControl::SeekStream(CKavPlayData& stream, int64_t play, int32_t forward, bool still)
{
    EmptyStream(stream, m_playState.load() == PLAY_STATE_PLAYING && forward ? 1 : 0);
    if (CChannelRenderer* renderer = stream.GetMediaStream().GetRenderer()) {
        renderer->DropLastPicture();
        renderer->ResetTileFrameTime();
    }
    CFileGroup* group = stream.GetGroup();
    // First the key frame at or after the place: one a second away stands
    // for it without decoding a group of pictures up to it.
    PositionStream(stream, play, forward, forward ? BUFFER_AHEAD : BUFFER_BACKWARD, forward);
    CMediaFrame* head = stream.PeekDecoded();
    if (!head)
        return false;
    if ((m_viewer && m_viewer->GetLayout() == 0) || ShowsStill(stream, *head, play))
        return still;
    return group && group->CoversPlay(play) && SeekExact(stream, play);
}

void CKavPlayControl::Seek(uint32_t second, int32_t)
{
    OutputDebugStringA("Seek--");
    CAutoLock guard(m_mapLock);
    PRINT_CALENDAR("SEEK: %.4d-%.2d-%.2d %.2d:%.2d:%.2d\r\n", second);
    SeekPlay(SeekPlaceOf(second));
}

int64_t CKavPlayControl::SeekPlaceOf(uint32_t second) const
{
    const int64_t place = SetPlaceOf(second);
    if (second == 0 || second != m_currentSecond.load())
        return place;
    // From the picture shown, the key frame at or after it would lie in the
    // next second: the stretch the set stands in gives where the second
    // begins (ends) there.
    const bool forward = m_direction.load() != 0;
    bool found = false;
    int64_t best = place;
    for (CFileGroup* g : StreamGroups()) {
        int64_t edge = 0;
        if (g && g->PlayOfSecondAt(second, place, !forward, &edge) &&
            (!found || (forward ? edge < best : edge > best))) {
            best = edge;
            found = true;
        }
    }
    return best;
}

int64_t CKavPlayControl::SetPlaceOf(uint32_t second) const
{
    uint32_t t = second;
    if (second > m_endTime)
        t = m_endTime;
    else if (second < m_startTime)
        t = m_startTime;
    return PlaceOf(t, StreamGroups());
}

void CKavPlayControl::SeekPlay(int64_t play, bool startsPlay)
{
    CAutoLock guard(m_mapLock);
    m_audio.Flush();
    const int32_t forward = m_direction.load();
    const bool still = IsStill();
    bool sent = false;
    MoveTo(std::clamp(play, SetPlayStart(), std::max(SetPlayStart(), SetPlayEnd())));
    {
        CBufferPause pause(m_bufferManager.get());
        const int64_t t = m_currentPlayMs;
        std::vector<CKavPlayData*> streams;
        for (auto& [id, stream] : m_streams)
            streams.push_back(stream);
        // Each stream reads and decodes its first pictures on its own: side by
        // side, the channels' first touches of fresh decoder and picture memory
        // no longer add up. Pictures go out afterwards, in channel order, from
        // this thread alone. Manual play (no threads) stays on this thread.
        std::vector<char> send(streams.size(), 0);
        RunOnThreads(streams.size(), m_manual ? 1 : std::thread::hardware_concurrency(),
                     [&](size_t i) { send[i] = SeekStream(*streams[i], t, forward, still); });
        // Before play that shows every picture, a still stands only for a
        // picture play has passed when it starts: one after the place (a
        // camera that starts later in the second, a key frame after the
        // place) is due on the set's clock at its own time; sent now, it was
        // shown as play started. Play of key frames only starts from the
        // still, a jump as each of its pictures is.
        for (size_t i = 0; i < streams.size(); ++i) {
            CMediaFrame* head = send[i] ? streams[i]->PeekDecoded() : nullptr;
            if (head && startsPlay && (forward ? head->GetPlayMs() > t : head->GetPlayMs() < t))
                continue;
            if (send[i]) {
                SendFrame(streams[i]);
                sent = true;
            }
        }
        m_skipLevel = 0;
    }
    if (still && !sent && !startsPlay)
        Step(forward);
}

void CKavPlayControl::NextRecord()
{
    OutputDebugStringA("NextRecord--");
    CAutoLock guard(m_mapLock);
    const int64_t play = FindRecordTime(ViewerPlace() + kRecordJumpMs, 1);
    if (!m_streams.empty())
        PRINT_CALENDAR("%.4d-%.2d-%.2d %.2d:%.2d:%.2d", SecondOfSetPlay(play));
    if (!m_streams.empty() && play <= SetPlayEnd())
        SeekPlay(play);
}

void CKavPlayControl::PreRecord()
{
    OutputDebugStringA("PreRecord--");
    CAutoLock guard(m_mapLock);
    const int64_t play = FindRecordTime(ViewerPlace() - kRecordJumpMs, 0);
    if (!m_streams.empty())
        PRINT_CALENDAR("PreRecord: %.4d-%.2d-%.2d %.2d:%.2d:%.2d\r\n", SecondOfSetPlay(play));
    if (!m_streams.empty() && play >= SetPlayStart())
        SeekPlay(play);
}

int64_t CKavPlayControl::FindRecordTime(int64_t play, int32_t forward)
{
    // The play time itself where a recording covers it; else the nearest
    // recording edge in play order after it (forward) or before it.
    bool found = false;
    int64_t best = play;
    for (auto& [id, stream] : m_streams) {
        CFileGroup* group = stream->GetGroup();
        if (!group)
            continue;
        if (group->CoversPlay(play))
            return play;
        int64_t edge = 0;
        if (group->NextRecordingPlay(play, forward, &edge) &&
            (!found || (forward ? edge < best : edge > best))) {
            best = edge;
            found = true;
        }
    }
    return best;
}

uint32_t CKavPlayControl::SecondOfSetPlay(int64_t play) const
{
    for (const auto& [id, stream] : m_streams) {
        const CFileGroup* g = stream->GetGroup();
        if (g && !g->GetPlayTimes().Empty())
            return CPlayOrder::SecondOfPlay(g->GetPlayTimes(), play);
    }
    return 0;
}

void CKavPlayControl::Step(int32_t forward)
{
    OutputDebugStringA("Step--");
    CAutoLock guard(m_mapLock);
    bool reposition = forward != m_direction.load() || m_skipLevel.load() > 0;
    if (m_speed.load() > 1) {
        m_speed = 1;
        reposition = true;
    }
    m_direction = forward;
    m_clock.Reset();
    // A step moves the whole set: a channel put in apart steps with the
    // others from here on, and its pictures are the set's place. Kept apart,
    // the place stayed at the others' last picture, and the first step back
    // started from the start of the second shown and passed its key frame.
    for (auto& [id, stream] : m_streams)
        stream->m_apart = false;
    m_insertSecond = 0;
    if (reposition) {
        CBufferPause pause(m_bufferManager.get());
        // From the picture shown, along the play order: the pictures up to
        // it (forward) or from it on (backward) are passed.
        const int64_t play = ViewerPlace();
        for (auto& [id, stream] : m_streams) {
            // EmptyStream stops the stream's thread before its queues and
            // decoder go: the thread may be decoding this very moment.
            EmptyStream(*stream, 0);
            PositionStream(*stream, play, forward, BUFFER_AHEAD, !forward);
            StopStream(*stream);
            PassTo(*stream, play, forward, true);
            StartStream(*stream);
        }
        m_skipLevel = 0;
    } else {
        for (auto& [id, stream] : m_streams) {
            CMediaFrame* head = stream->PeekDecoded();
            if (head && head->GetInfo().streamType != STREAM_TYPE_VIDEO)
                stream->DropDecoded();
        }
    }
    // The set's next moment: the earliest next picture, then each channel's
    // next picture, earliest first, while it lies before the next picture of
    // every channel shown in the step, judged by the shorter of its steps to
    // the picture it showed and to the one it shows now (a step across a
    // jump tells nothing of the next; the same millisecond before a step is
    // known). A channel whose next picture lies further on waits for the
    // steps that reach it, so no tile runs ahead. A channel left waiting sets
    // no bound: judged by the shortest step of any channel, a time-lapse
    // camera's seconds let its next picture go out beside a camera's first
    // pictures, before that camera's own step was known.
    std::vector<std::pair<int64_t, CKavPlayData*>> heads;
    for (auto& [id, stream] : m_streams)
        if (CMediaFrame* head = stream->PeekDecoded())
            heads.emplace_back(forward ? head->GetPlayMs() : -head->GetPlayMs(), stream);
    std::stable_sort(heads.begin(), heads.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    int64_t before = std::numeric_limits<int64_t>::max();
    for (const auto& [place, stream] : heads) {
        if (place > before)
            break;
        const int64_t shown = stream->m_lastSentStep;
        SendFrame(stream);
        const int64_t now = stream->m_lastSentStep;
        const int64_t step = shown > 0 && now > 0 ? std::min(shown, now) : std::max(shown, now);
        before = std::min(before, place + std::max<int64_t>(step - 1, 0));
    }
}

void CKavPlayControl::SetDeinterlace(int32_t on)
{
    OutputDebugStringA("SetDeinterlace--");
    m_deinterlace = on;
    CAutoLock guard(m_mapLock);
    for (auto& [id, stream] : m_streams)
        stream->GetMediaStream().SetDeinterlace(on);
}

void CKavPlayControl::ChangeVieweChannel(CKavFileSet* set, const int32_t shown[],
                                         const int32_t ids[], uint32_t count, uint32_t second)
{
    OutputDebugStringA("ChangeVieweChannel--");
    if (!set || !shown || !ids)
        return;
    size_t wanted = 0;
    bool allPresent = true;
    for (uint32_t i = 0; i < count; ++i) {
        if (!shown[i] || ids[i] < 0)
            continue;
        ++wanted;
        if (!FindStream(ids[i]))
            allPresent = false;
    }
    if (allPresent && m_streams.size() == wanted)
        return;

    CAutoLock guard(m_mapLock);
    CBufferPause pause(m_bufferManager.get());
    std::vector<CFileGroup*> groups;
    for (int32_t i = 0; i < set->GetGroupCount(); ++i)
        groups.push_back(set->GetGroup(i));
    const int64_t play = PlaceOf(second, groups);
    ClearBufer();
    m_audio.Flush();
    RemoveEntityAll(&m_savedDewarp);
    bool made = false;
    const int32_t forward = m_direction.load();
    for (uint32_t i = 0; i < count; ++i) {
        if (!shown[i] || ids[i] < 0 || FindStream(ids[i]))
            continue;
        CFileGroup* group = set->FindGroupById(ids[i]);
        CKavPlayData* stream = group ? MakeStream(group, ids[i]) : nullptr;
        if (!stream)
            return;
        m_streams[ids[i]] = stream;
        made = true;
        CMediaStream& media = stream->GetMediaStream();
        media.SetTile(int32_t(i));
        media.SetDeinterlace(m_deinterlace.load());
        stream->SetSkip(0);
        stream->SetHardwareDecode(0);
        if (CChannelRenderer* renderer = media.GetRenderer()) {
            renderer->SetRecordedView(group->GetViewIndex());
            const bool kept = ids[i] < kSavedDewarpEntries && m_savedDewarp[size_t(ids[i])].kept;
            const SavedDewarpSettings settings =
                kept ? m_savedDewarp[size_t(ids[i])] : RecordedDewarpOf(*group);
            renderer->SetFisheyeMode(settings.lensId, settings.mount, settings.viewMode);
            renderer->SetPositions(settings.positionCount, settings.positions);
        }
        // Marked idle only where nothing was recorded at that second: the
        // mark shows the no-data icon until the scheduler next sends a frame.
        group->SetNoVideoNow(group->CoversPlay(play) ? 0 : 1);
        StopStream(*stream);
        PositionStream(*stream, play, forward, BUFFER_AHEAD);
    }
    m_skipLevel = 0;
    if (IsStill()) {
        for (auto& [id, stream] : m_streams)
            SendStillFrames(*stream, play);
    } else if (!made && m_viewer) {
        m_viewer->RequestPause();
    }
}

void CKavPlayControl::ClearBufer()
{
    OutputDebugStringA("ClearBufer--");
    CAutoLock guard(m_mapLock);
    if (m_playState.load() != PLAY_STATE_PLAYING)
        return;
    for (auto& [id, stream] : m_streams) {
        StopStream(*stream);
        stream->ClearQueues();
        CMediaStream& media = stream->GetMediaStream();
        media.StopRenderer();
        media.ClearQueueAndTile();
    }
}

// ---- Per-channel forwarders ----

CChannelRenderer* CKavPlayControl::RendererOf(int32_t channelId) const
{
    CKavPlayData* stream = FindStream(channelId);
    return stream ? stream->GetMediaStream().GetRenderer() : nullptr;
}

void CKavPlayControl::RedrawAll()
{
    for (auto& [id, stream] : m_streams)
        if (CChannelRenderer* renderer = stream->GetMediaStream().GetRenderer())
            renderer->Redraw();
}

VideoPictureCopy CKavPlayControl::GetTilePicture(int32_t tile)
{
    CAutoLock guard(m_mapLock);
    for (auto& [id, stream] : m_streams) {
        CChannelRenderer* renderer = stream->GetMediaStream().GetRenderer();
        if (renderer && renderer->GetTile() == tile)
            return renderer->GetPicture();
    }
    return nullptr;
}

int32_t CKavPlayControl::GetDewarpLens(int32_t channelId, int32_t* lens)
{
    CAutoLock guard(m_mapLock);
    CChannelRenderer* renderer = RendererOf(channelId);
    return renderer ? renderer->GetDewarpLens(lens) : 0;
}

void CKavPlayControl::GetStreamInfo(int32_t channelId, char16_t videoName[32], int32_t* width,
                                   int32_t* height, char16_t audioName[32])
{
    CKavPlayData* stream = FindStream(channelId);
    if (!stream)
        return;
    CChannelRenderer* renderer = stream->GetMediaStream().GetRenderer();
    if (!renderer)
        return;
    GetVideoCodecName(int32_t(renderer->GetVideoCodec()), videoName);
    GetAudioCodecName(int32_t(stream->m_audioCodec.load()), audioName);
    if (width)
        *width = renderer->GetWidth();
    if (height)
        *height = renderer->GetHeight();
}

// A changed view shows every frame again: the channel's skipping ends.
template <typename Change>
void CKavPlayControl::ChangeView(int32_t channelId, Change change)
{
    CKavPlayData* stream = FindStream(channelId);
    if (!stream)
        return;
    if (CChannelRenderer* renderer = stream->GetMediaStream().GetRenderer())
        change(*renderer);
    stream->GetMediaStream().ResetSkipMode();
    stream->SetSkip(0);
}

void CKavPlayControl::SetRecordedView(int32_t channelId, int32_t viewIndex)
{
    ChangeView(channelId, [&](CChannelRenderer& r) { r.SetRecordedView(viewIndex); });
}

void CKavPlayControl::SetFisheyeMode(int32_t channelId, int32_t lens, int32_t mount,
                                     int32_t viewMode)
{
    ChangeView(channelId, [&](CChannelRenderer& r) { r.SetFisheyeMode(lens, mount, viewMode); });
}

void CKavPlayControl::SetPositions(int32_t channelId, int32_t count,
                                   const ViewPositionRecord* records)
{
    if (CChannelRenderer* renderer = RendererOf(channelId))
        renderer->SetPositions(count, records);
}

int32_t CKavPlayControl::GetLensId(int32_t channelId)
{
    CAutoLock guard(m_mapLock);
    CChannelRenderer* renderer = RendererOf(channelId);
    return renderer ? renderer->GetLensId() : 0;
}

int32_t CKavPlayControl::GetMount(int32_t channelId)
{
    CAutoLock guard(m_mapLock);
    CChannelRenderer* renderer = RendererOf(channelId);
    return renderer ? renderer->GetMount() : 0;
}

int32_t CKavPlayControl::GetViewMode(int32_t channelId)
{
    CAutoLock guard(m_mapLock);
    CChannelRenderer* renderer = RendererOf(channelId);
    return renderer ? renderer->GetViewMode() : 1;
}

void CKavPlayControl::FisheyeDoubleClick(int32_t channelId, int16_t x, int16_t y)
{
    if (CChannelRenderer* renderer = RendererOf(channelId))
        renderer->FisheyeDoubleClick(x, y);
}

void CKavPlayControl::FisheyeMouseDown(int32_t channelId, int16_t x, int16_t y)
{
    if (CChannelRenderer* renderer = RendererOf(channelId))
        renderer->FisheyeMouseDown(x, y);
}

void CKavPlayControl::FisheyeMouseMove(int32_t channelId, int16_t x, int16_t y)
{
    if (CChannelRenderer* renderer = RendererOf(channelId))
        renderer->FisheyeMouseMove(x, y);
}

void CKavPlayControl::FisheyeMouseUp(int32_t channelId, int16_t x, int16_t y)
{
    if (CChannelRenderer* renderer = RendererOf(channelId))
        renderer->FisheyeMouseUp(x, y);
}

void CKavPlayControl::FisheyeMouseWheel(int32_t channelId, int16_t steps, int16_t unused,
                                        int16_t x, int16_t y)
{
    if (CChannelRenderer* renderer = RendererOf(channelId))
        renderer->FisheyeMouseWheel(steps, unused, x, y);
}
