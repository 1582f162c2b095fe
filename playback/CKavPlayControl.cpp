#include "playback/CKavPlayControl.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "backup/CFileGroup.h"
#include "media/engine/Vidrune.h"
#include "platform/core/CEvent.h"
#include "platform/core/MmTimer.h"
#include "platform/core/WinTime.h"
#include "platform/core/CAutoLock.h"
#include "playback/CBufferManager.h"
#include "playback/CCpuMonitor.h"
#include "playback/CKavPlayData.h"
#include "playback/IViewerCore.h"
#include "playback/MediaTime.h"

namespace {

constexpr uint32_t kNeverDue = 0xFFFFFFFFu;
constexpr uint32_t kTurnWaitMs = 30;
// A gap of every channel's recording due further off than this passes in
// kLongGapAsMs.
constexpr int64_t kLongGapMs = 2100;
constexpr uint32_t kLongGapAsMs = 50;
// Longest a picture keeps its time, far inside the 32-bit wall clock's reach.
constexpr int64_t kLongestShownMs = 24 * 3600 * 1000;
// Longest a channel without a picture ready holds the others back.
constexpr int32_t kMaxHoldMs = 2000;
// A picture shown this recently when play starts was shown for the start.
constexpr int32_t kFreshShowMs = 100;
// Play starts from a picture shown at most this far before the first due.
constexpr int64_t kAnchorStepMs = 1000;
// A channel that showed a picture on time this recently keeps the set's time.
constexpr int32_t kTimeKeptMs = 500;
// Play time before a channel's last picture inside which nothing is dropped.
// Lateness of the set as a whole up to which play keeps to its clock.
constexpr int64_t kCatchUpMs = 100;
// Lateness on the set's clock, in play ms, past which a channel that plays
// on leaves a picture out and catches up from its next key frame.
constexpr int64_t kLateMs = 1000;
constexpr int32_t kLastCommandPlay = 3;
constexpr int32_t kLastCommandStepForward = 6;

void CopyName(const char* text, char16_t name[32])
{
    int i = 0;
    for (; text[i] && i < 31; ++i)
        name[i] = char16_t(text[i]);
    name[i] = 0;
}

bool IsAudio(const CMediaFrame& frame) { return frame.GetInfo().streamType == STREAM_TYPE_AUDIO; }
bool IsKey(const CMediaFrame& frame) { return frame.GetInfo().kind == FRAME_KIND_KEY; }

}  // namespace

std::atomic<uint32_t> CKavPlayControl::s_timerId{0};
std::atomic<uint32_t> CKavPlayControl::s_timerResolution{1};

CEvent& CKavPlayControl::TimerEvent()
{
    static CEvent* event = new CEvent(false, false);
    return *event;
}

CKavPlayControl::CKavPlayControl(bool manual) : m_manual(manual) {}

CKavPlayControl::~CKavPlayControl()
{
    CThreadLauncher::Stop(INFINITE);
    if (m_decoderUser)
        Vidrune_term_decoder();
    CloseLoadMonitor();
    m_loadMonitor.reset();
    // The read-ahead thread walks the map: it goes first.
    m_bufferManager.reset();
    for (auto& [id, stream] : m_streams)
        delete stream;
    m_streams.clear();
}

void CKavPlayControl::Init(IViewerCore* viewer)
{
    Vidrune_init_decoder();
    m_decoderUser = true;
    m_viewer = viewer;
    // Settings kept from a set loaded before belong to its channels, not to
    // this set's channels of the same ids.
    m_savedDewarp = {};
    m_audio.Open(viewer);
    TimerEvent().Reset();
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR) {
        uint32_t resolution = caps.wPeriodMin > 1 ? caps.wPeriodMin : 1;
        if (resolution > caps.wPeriodMax)
            resolution = caps.wPeriodMax;
        s_timerResolution = resolution;
        timeBeginPeriod(resolution);
    }
    m_bufferManager = std::make_unique<CBufferManager>(this);
    if (!m_manual)
        m_bufferManager->Start();
    m_loadMonitor = std::make_unique<CCpuMonitor>(m_loadSource);
    if (!m_manual && m_loadMonitor->Open())
        m_loadMonitor->Start(&m_currentLoad, &m_peakLoad, 200, 5);
}

void CKavPlayControl::Uninit()
{
    if (IsSchedulerRunning()) {
        KillTimer();
        StopScheduler(10000);
    }
    m_audio.Close();
    if (m_bufferManager) {
        m_bufferManager->SetActive(0);
        Sleep(1);
        m_bufferManager.reset();
    }
    for (auto& [id, stream] : m_streams) {
        CMediaStream& media = stream->GetMediaStream();
        media.StopRenderer();
        media.ClearQueueAndTile();
    }
    for (auto& [id, stream] : m_streams) {
        StopStream(*stream);
        stream->ClearQueues();
        delete stream;
    }
    m_streams.clear();
    TimerEvent().Reset();
    CloseLoadMonitor();
}

void CKavPlayControl::CloseLoadMonitor()
{
    // Sampling ends first: closing reads the monitor's state the sampling
    // thread also reads.
    if (m_loadMonitor) {
        m_loadMonitor->StopSampling();
        m_loadMonitor->Close();
    }
}

// ---- Timer and scheduler thread ----

void CKavPlayControl::StartTimer(uint32_t period)
{
    std::lock_guard<std::mutex> lock(m_timerMutex);
    if (timeKillEvent(s_timerId.load()) == TIMERR_NOERROR)
        s_timerId = 0;
    m_timerPeriod = period > 0 ? period : 1;
    // On threads the scheduler arms the timer for each due frame instead of
    // being woken every period while nothing is due.
    if (m_manual)
        s_timerId = timeSetEvent(period, s_timerResolution.load(), &CKavPlayControl::PlayTimerProc,
                                 0, TIME_PERIODIC);
    m_armedAt = 0;
    m_timerStopped = 0;
    // A running scheduler re-arms for its waiting frame at once.
    if (!m_manual)
        TimerEvent().Set();
}

void CKavPlayControl::KillTimer()
{
    std::lock_guard<std::mutex> lock(m_timerMutex);
    if (timeKillEvent(s_timerId.load()) == TIMERR_NOERROR)
        s_timerId = 0;
    m_armedAt = 0;
    m_timerStopped = 1;
}

void CKavPlayControl::ArmTimer(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(m_timerMutex);
    if (m_timerStopped.load())
        return;
    const uint32_t delay = ms > m_timerPeriod ? ms : m_timerPeriod;
    const uint32_t at = timeGetTime() + delay;
    // A timer already armed for no later than needed still serves.
    if (m_armedAt != 0 && int32_t(at - m_armedAt) >= 0 && int32_t(m_armedAt - timeGetTime()) > 0)
        return;
    if (timeKillEvent(s_timerId.load()) == TIMERR_NOERROR)
        s_timerId = 0;
    s_timerId = timeSetEvent(delay, s_timerResolution.load(), &CKavPlayControl::PlayTimerProc, 0,
                             TIME_ONESHOT);
    m_armedAt = s_timerId.load() != 0 ? at : 0;
}

void CKavPlayControl::PlayTimerProc(uint32_t id, uint32_t, uintptr_t, uintptr_t, uintptr_t)
{
    if (id != 0 && id == s_timerId.load())
        TimerEvent().Set();
}

bool CKavPlayControl::IsSchedulerRunning() const
{
    return m_manual ? m_manualScheduler.load() : IsRunning();
}

void CKavPlayControl::StartScheduler()
{
    if (IsSchedulerRunning())
        return;
    m_windowStart = 0;
    if (m_manual)
        m_manualScheduler = true;
    else
        Start();
}

void CKavPlayControl::StopScheduler(uint32_t ms)
{
    if (m_manual)
        m_manualScheduler = false;
    else
        CThreadLauncher::Stop(ms);
}

void CKavPlayControl::StartStream(CKavPlayData& stream)
{
    if (!m_manual)
        stream.Start();
}

void CKavPlayControl::StopStream(CKavPlayData& stream)
{
    if (!m_manual)
        stream.Stop(INFINITE);
}

void CKavPlayControl::Run()
{
    while (IsRunning()) {
        const uint32_t rest = Turn();
        if (rest == 0)
            continue;
        if (rest < kTurnWaitMs)
            ArmTimer(rest);
        TimerEvent().Wait(kTurnWaitMs);
    }
}

void CKavPlayControl::WakeForStop() { TimerEvent().Set(); }

void CKavPlayControl::RunTurn()
{
    TimerEvent().Wait(kTurnWaitMs);
    Turn();
}

uint32_t CKavPlayControl::Turn()
{
    {
        CAutoLock guard(m_mapLock);
        // A command may have stopped the scheduler while this turn waited.
        if (!IsSchedulerRunning())
            return kTurnWaitMs;
        m_restUntilDue = kTurnWaitMs;
        StreamMap due;
        SelectDueStreams(due);
        if (!due.empty()) {
            bool sent = false;
            for (auto& [id, stream] : due) {
                CMediaFrame* head = stream->PeekDecoded();
                if (!head) {
                    if (IsEndOfData(m_direction.load()) && m_viewer)
                        m_viewer->RequestPause();
                    stream->SetSkip(0);
                    m_skipLevel = 0;
                    continue;
                }
                if (IsStill())
                    continue;
                if (IsAudio(*head) || IsFrameDue(*stream)) {
                    SendFrame(stream);
                    sent = true;
                    if (m_viewer && m_viewer->GetLayout() != 0)
                        LoadCheck();
                }
            }
            return sent ? 0 : m_restUntilDue;
        }
        if (IsEndOfData(m_direction.load()) && m_viewer)
            m_viewer->RequestPause();
    }
    // On threads the caller's wait on the timer event is the rest.
    if (m_manual)
        Sleep(1);
    return kTurnWaitMs;
}

bool CKavPlayControl::IsStill() const
{
    const int32_t state = m_playState.load();
    return state == PLAY_STATE_STOPPED || state == PLAY_STATE_PAUSED;
}

// ---- Load check and skip levels ----

void CKavPlayControl::LoadCheck()
{
    const uint32_t now = timeGetTime();
    if (m_windowStart == 0)
        m_windowStart = now;
    if (now - m_windowStart <= 1000)
        return;
    const bool started = int32_t(m_windowStart) > 0;
    const int32_t load = m_currentLoad.load();
    if (m_skipLevel.load() == 1 && started && load >= 50)
        RaiseSkipLevel(2);
    else if (m_skipLevel.load() == 0 && started && load >= 70)
        RaiseSkipLevel(1);
    m_windowStart = now;
}

void CKavPlayControl::RaiseSkipLevel(int32_t level)
{
    m_skipLevel = level;
    for (auto& [id, stream] : m_streams)
        stream->SetSkip(1);
}

// ---- Lock-step selection ----

void CKavPlayControl::SelectDueStreams(StreamMap& due)
{
    due.clear();
    const int32_t forward = m_direction.load();
    if (m_viewer) {
        const int32_t selected = m_viewer->GetTileChannel(m_viewer->GetSelectedTile());
        if (selected != m_audioChannel) {
            m_audio.Flush();
            m_audioChannel = selected;
            m_audioResync = 1;
        }
    }
    const uint32_t now = timeGetTime();
    for (auto& [id, stream] : m_streams)
        TrimHeads(*stream, now);

    // The target is the head that comes first in play order. A stream
    // without a head that still has frames to come (to read or to decode)
    // holds every channel back until it has shown its first picture since it
    // was positioned, and throughout fast and backward play, where each read
    // is a jump of its own; never longer than kMaxHoldMs, after which the
    // others play on and it catches up. One whose next picture is known to
    // come after the target holds nothing: the target is due before it.
    // Showing key frames only (fast play that reads every picture of a
    // layout and drops the others, or a skip level) jumps too: a channel
    // whose next key frame is not decoded yet has no head for a while.
    const bool jumps = JumpsBetweenKeyFrames(forward);
    bool targeted = false;
    int64_t target = 0;
    std::vector<CKavPlayData*> waiting;
    for (auto& [id, stream] : m_streams) {
        if (CMediaFrame* head = stream->PeekDecoded()) {
            stream->m_holding = false;
            if (IsAudio(*head)) {
                due[id] = stream;
                continue;
            }
            const int64_t play = head->GetPlayMs();
            if (!targeted || (forward ? play < target : play > target))
                target = play;
            targeted = true;
            continue;
        }
        if ((jumps || !stream->m_shownSincePlaced) && stream->HasFramesToCome())
            waiting.push_back(stream);
    }
    for (CKavPlayData* stream : waiting) {
        int64_t next = 0;
        if (targeted && stream->NextPlayToCome(&next) && (forward ? next > target : next < target))
            continue;
        if (!stream->m_holding) {
            stream->m_holding = true;
            stream->m_holdingSince = now;
        }
        if (int32_t(now - stream->m_holdingSince) <= kMaxHoldMs) {
            due.clear();
            return;
        }
    }
    if (m_playState.load() == PLAY_STATE_PLAYING) {
        for (auto& [id, stream] : m_streams)
            PlayAudio(*stream, target, targeted);
    }
    if (!due.empty() || !targeted)
        return;
    PaceClock(target, now);
    for (auto& [id, stream] : m_streams) {
        if (stream->PeekDecoded())
            due[id] = stream;
    }
}

bool CKavPlayControl::JumpsBetweenKeyFrames(int32_t forward) const
{
    const int32_t speed = m_viewer ? m_viewer->GetSpeed() : 1;
    const bool keysOnly = m_skipLevel.load() > 0 ||
                          (m_viewer && !m_viewer->IsSlowMode() && speed != 1 && m_viewer->GetLayout() != 0);
    return keysOnly || CKavPlayData::ReadsKeyFramesOnly(m_viewer, forward);
}

void CKavPlayControl::PaceClock(int64_t target, uint32_t now)
{
    const int32_t speed = m_viewer ? m_viewer->GetSpeed() : 1;
    const bool slow = m_viewer && m_viewer->IsSlowMode();
    const int32_t forward = m_direction.load();
    m_clock.SetRate(speed, slow, forward, now);
    if (!m_clock.IsSet()) {
        // Play goes on from the picture a channel shows as it starts (shown
        // again, as a still is): that picture keeps its time, and the next
        // one of its recording is due a step after it, not at once.
        m_clock.Anchor(target, now);
        int64_t due = now;
        for (const auto& [id, stream] : m_streams) {
            const int64_t shownPlay = stream->m_lastSentPlay;
            const int64_t step = forward ? target - shownPlay : shownPlay - target;
            CFileGroup* group = stream->GetGroup();
            if (stream->m_shownSincePlaced && int32_t(now - stream->m_lastSentWall) <= kFreshShowMs &&
                step > 0 && step <= kAnchorStepMs && group &&
                group->RecordingOf(shownPlay) == group->RecordingOf(target))
                due = std::max(due, int64_t(stream->m_lastSentWall) +
                                        m_clock.WallUntil(forward ? target + step : target - step, now));
        }
        m_clock.Anchor(target, uint32_t(due));
        return;
    }
    const int64_t ahead = m_clock.WallUntil(target, now);
    // The last pictures shown keep their time, never longer than the clock
    // would give it: a recording's last picture is not passed over at once.
    const int64_t shown = std::min(ahead, ShownTimeLeft(now));
    // The set's first picture starts a recording of its channel (another
    // codec, or pictures the one before shares no recording with): it is
    // due once the pictures shown had their time, nothing of the set lies
    // between.
    if (ahead > 0 && StartsRecording(target)) {
        m_clock.Anchor(target, now + uint32_t(std::max<int64_t>(shown, 0)));
        return;
    }
    // A gap in every channel's recording passes in a moment at every speed,
    // either way: fast play crossed an hour's gap at x16 in minutes, a camera
    // recording after it never came on. Inside a recording each picture
    // keeps its own time, however far apart its camera takes them
    // (time-lapse, low-rate motion).
    if (ahead > kLongGapMs && IsSetGap(m_currentPlayMs, target)) {
        m_clock.Anchor(target, now + uint32_t(std::min(ahead, shown + kLongGapAsMs)));
        return;
    }
    // The whole set fell behind (a stall, a channel that held the others):
    // it goes on from the picture it stands at, late nowhere.
    if (ahead < -kCatchUpMs && !IsTimeKept(nullptr, now))
        m_clock.Anchor(target, now);
}

int64_t CKavPlayControl::ShownTimeLeft(uint32_t now) const
{
    int64_t left = 0;
    for (const auto& [id, stream] : m_streams)
        if (stream->m_shownSincePlaced)
            left = std::max<int64_t>(left, int32_t(stream->m_shownUntil - now));
    return left;
}

bool CKavPlayControl::StartsRecording(int64_t target) const
{
    for (const auto& [id, stream] : m_streams) {
        CMediaFrame* head = stream->PeekDecoded();
        if (!head || head->GetPlayMs() != target || !stream->m_shownSincePlaced)
            continue;
        CFileGroup* group = stream->GetGroup();
        if (head->GetInfo().codec != stream->m_lastSentCodec ||
            (group && group->RecordingOf(target) != group->RecordingOf(stream->m_lastSentPlay)))
            return true;
    }
    return false;
}

bool CKavPlayControl::IsSetGap(int64_t from, int64_t to) const
{
    if (from > to)
        std::swap(from, to);
    // From `from` on, as far as the recordings that cover each place reach.
    for (int64_t at = from; at < to;) {
        int64_t reach = at;
        for (const auto& [id, stream] : m_streams) {
            const CFileGroup* group = stream->GetGroup();
            const int32_t recording = group ? group->RecordingOf(at) : -1;
            if (recording >= 0)
                reach = std::max(reach, group->RecordingEnd(recording) + 1);
        }
        if (reach == at)
            return true;
        at = reach;
    }
    return false;
}

bool CKavPlayControl::IsTimeKept(const CKavPlayData* except, uint32_t now) const
{
    for (const auto& [id, stream] : m_streams) {
        if (stream != except && stream->m_keptTime &&
            int32_t(now - stream->m_keptTimeAt) <= kTimeKeptMs)
            return true;
    }
    return false;
}

// The one decision on a stream's head picture. In order:
//   no stamp                                     drop: it can never fall due
//   skipping (overload), not a key frame         drop
//   fast play in several tiles, not a key frame  drop
//   heavy skipping, a key frame of the second
//     of play time last shown                    drop
//   every picture shown, more than kLateMs late
//     on the set's clock while another channel
//     keeps time                                 catch up: drop, decode again
//                                                from the next key frame
//   fast play in one tile, not a key frame       left for the clock
//   not yet due on the set's clock               wait
//   otherwise                                    show
// Before the clock is anchored (or in the trim before the target is chosen)
// the clock rules answer wait.
// Where only key frames are shown, the decoder already leaves out every
// other picture: a catch-up would leave out nothing but the late key frame,
// its group's one picture, and every key frame after it while the channel
// stays late.
CKavPlayControl::HeadFate CKavPlayControl::DecideHead(CKavPlayData& stream, CMediaFrame& head,
                                                      uint32_t now, bool clocked)
{
    const FrameInfo& info = head.GetInfo();
    if (info.milliseconds == kNeverDue)
        return HeadFate::Drop;
    const int32_t speed = m_viewer ? m_viewer->GetSpeed() : 1;
    const bool slow = m_viewer && m_viewer->IsSlowMode();
    const bool multiTile = m_viewer && m_viewer->GetLayout() != 0;
    const bool key = IsKey(head);
    if (!head.IsForced()) {
        if (m_skipLevel.load() > 0 && !key)
            return HeadFate::Drop;
        if (!slow && speed != 1 && !key && multiTile)
            return HeadFate::Drop;
        if (m_skipLevel.load() > 1 && key && stream.m_shownSincePlaced &&
            head.GetPlayMs() / 1000 == stream.m_lastSentPlay / 1000)
            return HeadFate::Drop;
    }
    if (!m_clock.IsSet())
        return clocked ? HeadFate::Show : HeadFate::Wait;
    const int64_t until = m_clock.WallUntil(head.GetPlayMs(), now);
    if (m_clock.PlayBehind(head.GetPlayMs(), now) > kLateMs && stream.m_shownSincePlaced &&
        !JumpsBetweenKeyFrames(m_direction.load()) &&
        IsTimeKept(&stream, now))
        return HeadFate::CatchUp;
    return until > 0 || !clocked ? HeadFate::Wait : HeadFate::Show;
}

void CKavPlayControl::MarkEdge(CKavPlayData& stream, CMediaFrame& head) const
{
    // The pictures at a channel's end in the direction of play are never
    // dropped on the way to the screen: nothing comes after them to show
    // instead. Backward, that is its first second. Forward, its last group
    // of pictures is marked as it is read (ReadsLastGroup, the forced tail):
    // judged here from the last key frame's play time, which is to the
    // second, the pictures before that key frame in its second went out
    // whole in fast play too.
    CFileGroup* group = stream.GetGroup();
    if (!group || group->GetTotalKeyFrames() == 0 || m_direction.load())
        return;
    if (head.GetPlayMs() < group->GetPlayStart() + 1000)
        head.SetForced(1);
}

void CKavPlayControl::TrimHeads(CKavPlayData& stream, uint32_t now)
{
    for (;;) {
        CMediaFrame* head = stream.PeekDecoded();
        if (!head)
            return;
        MarkEdge(stream, *head);
        switch (DecideHead(stream, *head, now, false)) {
        case HeadFate::Drop:
            stream.DropDecoded();
            continue;
        case HeadFate::CatchUp:
            stream.CatchUp(*head);
            stream.DropDecoded();
            continue;
        default:
            return;
        }
    }
}

void CKavPlayControl::PlayAudio(CKavPlayData& stream, int64_t target, bool targeted)
{
    const int32_t speed = m_viewer ? m_viewer->GetSpeed() : 1;
    const bool normal = m_direction.load() && speed == 1;
    for (;;) {
        CMediaFrame* frame = stream.PeekAudio();
        if (!frame || !targeted)
            return;
        const int64_t play = frame->GetPlayMs();
        // The map key is the channel id every frame of the group carries.
        const bool ours = normal && stream.GetChannelId() == m_audioChannel;
        // Seconds of the play time line: from the one before the target's
        // to two after it. A bound on what the port is handed, in play time;
        // the port keeps the sound to the picture shown (ShowPicture).
        const int64_t second = play / 1000, targetSecond = target / 1000;
        const bool inWindow = targetSecond - 1 <= second && second <= targetSecond + 2;
        const bool sameSecond = second == targetSecond;
        if (ours && ((!m_audioResync && inWindow) || (m_audioResync && sameSecond))) {
            std::unique_ptr<CMediaFrame> taken = stream.PopAudio();
            stream.m_audioCodec = taken->GetInfo().codec;
            stream.m_lastAudioStamp = taken->GetInfo().milliseconds;
            m_audio.PlayFrame(std::move(taken));
            m_audioResync = 0;
            continue;
        }
        if (play / 1000 <= target / 1000) {
            stream.m_audioCodec = frame->GetInfo().codec;
            if (stream.GetChannelId() == m_audioChannel)
                m_audio.CountLeftOut();
            stream.DropAudio();
            continue;
        }
        return;
    }
}

// ---- Pacing ----

bool CKavPlayControl::IsFrameDue(CKavPlayData& stream)
{
    CMediaFrame* head = stream.PeekDecoded();
    if (!head)
        return false;
    const uint32_t now = timeGetTime();
    switch (DecideHead(stream, *head, now, true)) {
    case HeadFate::Show:
        if (m_clock.IsSet() && m_clock.PlayBehind(head->GetPlayMs(), now) <= kLateMs) {
            stream.m_keptTime = true;
            stream.m_keptTimeAt = now;
        }
        return true;
    case HeadFate::Wait:
        if (m_clock.IsSet())
            m_restUntilDue = uint32_t(std::clamp<int64_t>(
                m_clock.WallUntil(head->GetPlayMs(), now), 1, int64_t(m_restUntilDue)));
        return false;
    case HeadFate::CatchUp:
        stream.CatchUp(*head);
        [[fallthrough]];
    case HeadFate::Drop:
        stream.DropDecoded();
        m_restUntilDue = 0;
        return false;
    }
    return false;
}

bool CKavPlayControl::IsSmoothForward() const
{
    if (!m_viewer)
        return false;
    const int32_t command = m_viewer->GetLastCommand();
    const int32_t speed = m_viewer->GetSpeed();
    return (command == kLastCommandPlay && speed == 1) || (m_viewer->IsSlowMode() && speed > 0) ||
           command == kLastCommandStepForward;
}

// ---- Sending ----

void CKavPlayControl::SendFrame(CKavPlayData* stream)
{
    if (!stream)
        return;
    std::unique_ptr<CMediaFrame> frame = stream->PopDecoded();
    if (!frame)
        return;
    const FrameInfo& info = frame->GetInfo();
    if (info.streamType == STREAM_TYPE_VIDEO) {
        NoteShownTime(*stream, frame->GetPlayMs());
        stream->m_lastSentWall = timeGetTime();
        stream->m_shownSincePlaced = true;
        stream->m_lastSentPlay = frame->GetPlayMs();
        stream->m_lastSentCodec = info.codec;
        stream->m_lastSentStamp = info.milliseconds;
        stream->m_lastSentSecond = info.time;
        // The still of a channel put in apart leaves the set where it stands.
        // The current second stays the picture's own stamp, not the second
        // the play order gives its place: the viewer reports that stamp back
        // as its time (PlaceOf matches it to the current place) and the GPS
        // texts are kept by it; the play order's second differs from it for an
        // odd stamp and where the reader found a fall the layout did not know.
        if (!IsStill())
            m_insertSecond = 0;
        if (!stream->m_apart || !IsStill()) {
            stream->m_apart = false;
            m_currentPlayMs = frame->GetPlayMs();
            m_currentSecond = info.time;
        }
        if (stream->GetChannelId() == m_audioChannel)
            m_audio.ShowPicture(info.time, info.milliseconds);
        frame->SetSkipLevel(m_skipLevel.load());
        stream->GetMediaStream().PushFrame(std::move(frame), IsSmoothForward() ? 0 : 1);
        ClearIdleTiles();
        ForwardGpsText(*stream);
        return;
    }
    if (info.streamType == STREAM_TYPE_AUDIO) {
        stream->m_lastAudioStamp = info.milliseconds;
        m_audio.PlayFrame(std::move(frame));
    }
}

void CKavPlayControl::NoteShownTime(CKavPlayData& stream, int64_t play)
{
    // The step from the picture before inside one recording, however long,
    // is the picture's time; a repeated place keeps the last.
    CFileGroup* group = stream.GetGroup();
    const int64_t step = std::llabs(play - stream.m_lastSentPlay);
    if (!stream.m_shownSincePlaced || !group ||
        group->RecordingOf(play) != group->RecordingOf(stream.m_lastSentPlay))
        stream.m_lastSentStep = 0;
    else if (step > 0)
        stream.m_lastSentStep = step;
    const uint32_t now = timeGetTime();
    const int64_t end =
        m_direction.load() ? play + stream.m_lastSentStep : play - stream.m_lastSentStep;
    const int64_t left = m_clock.IsSet() ? m_clock.WallUntil(end, now) : 0;
    stream.m_shownUntil = now + uint32_t(std::clamp<int64_t>(left, 0, kLongestShownMs));
}

void CKavPlayControl::ForwardGpsText(CKavPlayData& stream)
{
    CFileGroup* group = stream.GetGroup();
    const uint32_t current = m_currentSecond.load();
    if (!group || !group->HasFormatText() || m_metadataSecond == current)
        return;
    std::string format, content;
    group->GetFormatText(current, &format, &content);
    if (!format.empty() && m_viewer) {
        TIME_ZONE_INFORMATION zone{};
        group->GetTimeZone(&zone);
        m_viewer->ForwardGpsText(current, zone, format, content);
    }
    m_metadataSecond = current;
}

void CKavPlayControl::ClearIdleTiles()
{
    if (m_currentSecond.load() == 0)
        return;
    const int64_t current = m_currentPlayMs;
    for (auto& [id, stream] : m_streams) {
        CFileGroup* group = stream->GetGroup();
        // A channel put in apart keeps its still until it plays.
        if (!group || stream->m_apart)
            continue;
        if (group->CoversPlay(current)) {
            group->SetNoVideoNow(0);
            continue;
        }
        if (CChannelRenderer* renderer = stream->GetMediaStream().GetRenderer())
            renderer->ClearTile();
        group->SetNoVideoNow(1);
    }
}

bool CKavPlayControl::IsEndOfData(int32_t)
{
    for (auto& [id, stream] : m_streams) {
        // Only a reader with nothing more to read in the play direction ends
        // a stream: recorded seconds say nothing of what is still to come.
        // In the order a frame moves, so that one on its way is seen.
        if (!stream->IsReaderExhausted() || stream->GetRawCount() > 0 || stream->IsDecoding() ||
            stream->GetHeldCount() > 0 || stream->PeekDecoded())
            return false;
    }
    return true;
}

bool CKavPlayControl::IsSameRecording(int32_t channelId, uint32_t a, uint32_t b)
{
    CKavPlayData* stream = FindStream(channelId);
    if (!stream || !stream->GetGroup())
        return true;
    return stream->GetGroup()->ContainsBoth(a, b) != 0;
}

CKavPlayData* CKavPlayControl::FindStream(int32_t channelId) const
{
    auto it = m_streams.find(channelId);
    return it == m_streams.end() ? nullptr : it->second;
}

// ---- Codec names ----

void CKavPlayControl::GetVideoCodecName(int32_t codecFlag, char16_t name[32])
{
    switch (codecFlag) {
    case 1: case 2: CopyName("MJPEG", name); return;
    case 4: case 8: case 16: case 32: CopyName("MPEG4", name); return;
    case 64: CopyName("H264", name); return;
    case 1024: CopyName("H265", name); return;
    case 2048: CopyName("VP8", name); return;
    default: CopyName("Unknown", name); return;
    }
}

void CKavPlayControl::GetAudioCodecName(int32_t codecFlag, char16_t name[32])
{
    switch (uint32_t(codecFlag)) {
    case 0x10000: case 0x4000000: case 0x10000000: CopyName("G.711", name); return;
    case 0x20000: case 0x80000: case 0x1000000: case 0x8000000: CopyName("G.726", name); return;
    case 0x40000: case 0x800000: CopyName("PCM", name); return;
    case 0x100000: CopyName("IMA ADPCM", name); return;
    case 0x200000: case 0x400000: CopyName("G.723", name); return;
    case 0x2000000: CopyName("DVI4", name); return;
    case 0x20000000: CopyName("AAC", name); return;
    default: CopyName("NONE", name); return;
    }
}
