#include "playback/CKavPlayControl.h"

#include <algorithm>
#include <cstdlib>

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
constexpr uint32_t kLongGapMs = 2100;
constexpr uint32_t kLongGapAsMs = 50;
// Lateness of a due frame up to which play keeps to its schedule.
constexpr int64_t kCatchUpMs = 100;
// Lateness against its own pacing past which a channel that plays on leaves
// a picture out and catches up from its next key frame.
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
    for (auto& [id, stream] : m_streams)
        TrimHeads(*stream);

    // Walks the decoded heads. A stream without one that still has frames
    // to come (to read or to decode) holds every channel back (the selection
    // ends empty) until it has shown its first picture since it was
    // positioned, and throughout fast and backward play, where each read is a
    // jump of its own. Once a channel plays on, a late decoder holds back only
    // its own tile: the others keep time and it catches up (TrimHeads).
    const bool jumps = CKavPlayData::ReadsKeyFramesOnly(m_viewer, forward);
    auto walkHeads = [&](auto&& visit) {
        for (auto& [id, stream] : m_streams) {
            if (CMediaFrame* head = stream->m_headOnHold ? nullptr : stream->PeekDecoded()) {
                visit(id, stream, *head);
                continue;
            }
            if ((jumps || !stream->m_hasReference) && stream->HasFramesToCome()) {
                due.clear();
                return false;
            }
        }
        return true;
    };

    // Heads are ordered on the set's way through recorded time: by the
    // set-backs of the recorded clock passed, then by second. A channel whose
    // clock was set back waits at its first repeated picture until the
    // others have shown what they recorded before it.
    uint32_t target = 0;
    uint32_t targetSetBacks = 0;
    bool targeted = false;
    const bool ready = walkHeads([&](int32_t id, CKavPlayData* stream, CMediaFrame& head) {
        if (IsAudio(head)) {
            due[id] = stream;
            return;
        }
        const uint32_t second = head.GetInfo().time;
        const uint32_t setBacks = SetBacksAt(*stream, head);
        if (!targeted || setBacks < targetSetBacks ||
            (setBacks == targetSetBacks &&
             ((forward && second < target) || (!forward && second > target)))) {
            target = second;
            targetSetBacks = setBacks;
            targeted = true;
        }
    });
    if (!ready)
        return;

    if (m_playState.load() == PLAY_STATE_PLAYING) {
        for (auto& [id, stream] : m_streams)
            PlayAudio(*stream, target);
    }
    if (!due.empty())
        return;
    // In fast play a channel with one key frame a second would otherwise
    // show the next second while an all-key one still shows this one.
    walkHeads([&](int32_t id, CKavPlayData* stream, CMediaFrame& head) {
        const uint32_t second = head.GetInfo().time;
        if (SetBacksAt(*stream, head) != targetSetBacks)
            return;
        if (second == target || (forward && !jumps && second == target + 1 &&
                                 !stream->GetGroup()->HasSegmentStartAt(target + 1)))
            due[id] = stream;
    });
}

bool CKavPlayControl::RunsBack(const CKavPlayData& stream, const CMediaFrame& frame) const
{
    if (stream.m_lastSentSecond == 0)
        return false;
    const int64_t back = MediaMs(stream.m_lastSentSecond, stream.m_lastSentStamp) -
                         MediaMs(frame.GetInfo().time, frame.GetInfo().milliseconds);
    return (m_direction.load() ? back : -back) > kLongGapMs;
}

uint32_t CKavPlayControl::SetBacksAt(const CKavPlayData& stream, const CMediaFrame& head) const
{
    if (stream.m_lastSentSecond != 0)
        return stream.m_setBacks + (RunsBack(stream, head) ? 1 : 0);
    // A channel that starts anew joins the others where they are.
    uint32_t most = 0;
    for (const auto& [id, other] : m_streams) {
        if (other != &stream && other->m_lastSentSecond != 0)
            most = std::max(most, other->m_setBacks);
    }
    return most;
}

bool CKavPlayControl::HoldsOddStamp(CKavPlayData& stream, CMediaFrame& head)
{
    if (stream.m_lastSentSecond == 0 || CKavPlayData::ReadsKeyFramesOnly(m_viewer, m_direction))
        return false;
    FrameInfo& info = head.GetInfo();
    const int64_t last = MediaMs(stream.m_lastSentSecond, stream.m_lastSentStamp);
    if (info.milliseconds == kNeverDue ||
        std::llabs(MediaMs(info.time, info.milliseconds) - last) <= kLongGapMs)
        return false;
    // Only the pictures after it tell odd stamps from a jump of the recorded
    // clock (a gap, a set-back): the first of them near the last one shown
    // makes those before it odd, and they are spread between the two. As
    // many as the decoded queue holds are looked at.
    for (size_t place = 1; place < size_t(kDecodedQueueLimit); ++place) {
        const CMediaFrame* later = stream.PeekDecodedAt(place);
        if (!later) {
            stream.m_headOnHold = stream.HasFramesToCome();
            return stream.m_headOnHold;
        }
        const int64_t after = MediaMs(later->GetInfo().time, later->GetInfo().milliseconds);
        if (std::llabs(after - last) <= kLongGapMs) {
            const int64_t between = last + (after - last) / int64_t(place + 1);
            info.time = uint32_t(between / 1000);
            info.milliseconds = uint32_t(between % 1000);
            return false;
        }
    }
    return false;
}

void CKavPlayControl::TrimHeads(CKavPlayData& stream)
{
    const int32_t forward = m_direction.load();
    const int32_t speed = m_viewer ? m_viewer->GetSpeed() : 1;
    const int32_t slow = m_viewer ? m_viewer->IsSlowMode() : 0;
    const int32_t layout = m_viewer ? m_viewer->GetLayout() : 0;
    CFileGroup* group = stream.GetGroup();
    stream.m_headOnHold = false;
    for (;;) {
        CMediaFrame* head = stream.PeekDecoded();
        if (!head || head->IsForced() || HoldsOddStamp(stream, *head))
            return;
        const uint32_t s = head->GetInfo().time;
        if (group && (group->IsBeyondRecording(s, forward) ||
                      group->IsBeyondRecording(s + 1, forward) ||
                      group->IsBeyondRecording(s + 2, forward))) {
            head->SetForced(1);
            return;
        }
        // A channel whose decoder fell behind shows nothing its own pacing
        // has passed: a picture a second late against when it was due goes,
        // and the channel decodes again from its next key frame. Lateness is
        // never read from recorded seconds, which may run back or jump.
        if (stream.m_hasReference && !CKavPlayData::ReadsKeyFramesOnly(m_viewer, forward) &&
            LateMs(stream) > kLateMs) {
            stream.CatchUp(*head);
            stream.DropDecoded();
            continue;
        }
        if (m_skipLevel.load() > 0 && !IsKey(*head)) {
            stream.DropDecoded();
            continue;
        }
        if (!slow && speed != 1 && !IsKey(*head)) {
            if (layout == 0)
                return;
            stream.DropDecoded();
            continue;
        }
        if (m_skipLevel.load() > 1 && IsKey(*head) && s == stream.m_lastSentSecond) {
            stream.DropDecoded();
            continue;
        }
        return;
    }
}

void CKavPlayControl::PlayAudio(CKavPlayData& stream, uint32_t target)
{
    const int32_t speed = m_viewer ? m_viewer->GetSpeed() : 1;
    const bool normal = m_direction.load() && speed == 1;
    for (;;) {
        CMediaFrame* frame = stream.PeekAudio();
        if (!frame)
            return;
        const uint32_t second = frame->GetInfo().time;
        // The map key is the channel id every frame of the group carries.
        const bool ours = normal && stream.GetChannelId() == m_audioChannel;
        const bool inWindow = target - 1 <= second && second <= target + 2;
        if (ours && ((!m_audioResync && inWindow) || (m_audioResync && second == target))) {
            std::unique_ptr<CMediaFrame> taken = stream.PopAudio();
            stream.m_audioCodec = taken->GetInfo().codec;
            stream.m_lastAudioStamp = taken->GetInfo().milliseconds;
            m_audio.PlayFrame(std::move(taken));
            m_audioResync = 0;
            continue;
        }
        if (second <= target) {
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
    const FrameInfo& info = head->GetInfo();
    // A frame without a stamp can never become due; leaving it at the head
    // would hold every channel back for good.
    if (info.milliseconds == kNeverDue) {
        stream.DropDecoded();
        return false;
    }
    const uint32_t now = timeGetTime();
    const int64_t at = MediaMs(info.time, info.milliseconds);
    if (!StartsReference(stream, info)) {
        const int32_t elapsed = int32_t(now - stream.m_referenceClock);
        const int64_t gap = PacedGapMs(stream, info);
        if (elapsed < gap) {
            m_restUntilDue = uint32_t(std::min<int64_t>(m_restUntilDue, gap - elapsed));
            return false;
        }
        // The next frame is timed from when this one was due, not from when
        // the turn came round: otherwise each turn's lateness adds up and
        // play falls behind the clock. After a real stall, from now.
        if (elapsed - gap <= kCatchUpMs) {
            stream.m_referenceSecond = info.time;
            stream.m_referenceStamp = info.milliseconds;
            stream.m_referenceClock += uint32_t(gap);
            return true;
        }
    }
    // A new reference keeps to the set's clock where another channel plays
    // near this frame's time: channels that start, change codec or come back
    // from a stall show the same moment as the others, neither ahead nor
    // behind by their own start.
    uint32_t clock = now;
    if (SetClockDue(stream, at, &clock) && int32_t(clock - now) > 0) {
        m_restUntilDue = std::min(m_restUntilDue, clock - now);
        return false;
    }
    stream.m_hasReference = true;
    stream.m_referenceSecond = info.time;
    stream.m_referenceCodec = info.codec;
    stream.m_referenceStamp = info.milliseconds;
    stream.m_referenceClock = clock;
    return true;
}

bool CKavPlayControl::StartsReference(const CKavPlayData& stream, const FrameInfo& info)
{
    const int32_t forward = m_direction.load();
    const uint32_t current = m_currentSecond.load();
    const int32_t channel = stream.GetChannelId();
    const int64_t at = MediaMs(info.time, info.milliseconds);
    const int64_t lastSent = MediaMs(stream.m_lastSentSecond, stream.m_lastSentStamp);
    return !stream.m_hasReference || info.codec != stream.m_referenceCodec ||
           (info.time != current && !IsSameRecording(channel, info.time, current)) ||
           (!IsSameRecording(channel, info.time, stream.m_lastSentSecond) &&
            info.time == current) ||
           (forward && at < lastSent) || (!forward && at > lastSent);
}

int64_t CKavPlayControl::PacedGapMs(const CKavPlayData& stream, const FrameInfo& info) const
{
    int64_t gap = std::llabs(MediaMs(info.time, info.milliseconds) -
                             MediaMs(stream.m_referenceSecond, stream.m_referenceStamp));
    const int32_t speed = m_viewer ? std::abs(m_viewer->GetSpeed()) : 1;
    if (m_direction.load() && speed == 1 && gap > kLongGapMs)
        gap = kLongGapAsMs;
    return WallMs(gap);
}

// How far the set's clock, the latest due time any other channel kept to,
// has moved on past when the head was due: wall times of pacing, which run
// on whatever the recorded seconds do. A set that stood still as a whole is
// late nowhere.
int64_t CKavPlayControl::LateMs(CKavPlayData& stream)
{
    const CMediaFrame* head = stream.PeekDecoded();
    const CKavPlayData* clock = SetClockOf(stream);
    if (!head || !clock || StartsReference(stream, head->GetInfo()))
        return 0;
    const uint32_t due = stream.m_referenceClock + uint32_t(PacedGapMs(stream, head->GetInfo()));
    return int32_t(clock->m_referenceClock - due);
}

const CKavPlayData* CKavPlayControl::SetClockOf(const CKavPlayData& stream) const
{
    // The latest reference any other channel took is the set's clock.
    const CKavPlayData* clock = nullptr;
    for (const auto& [id, other] : m_streams) {
        if (other != &stream && other->m_hasReference &&
            (!clock || int32_t(other->m_referenceClock - clock->m_referenceClock) > 0))
            clock = other;
    }
    return clock;
}

bool CKavPlayControl::SetClockDue(const CKavPlayData& stream, int64_t at, uint32_t* due) const
{
    const CKavPlayData* clock = SetClockOf(stream);
    if (!clock)
        return false;
    int64_t ahead = at - MediaMs(clock->m_referenceSecond, clock->m_referenceStamp);
    if (!m_direction.load())
        ahead = -ahead;
    // Across a recording gap the frame starts a clock of its own.
    if (std::llabs(ahead) > kLongGapMs)
        return false;
    *due = clock->m_referenceClock + uint32_t(int32_t(WallMs(ahead)));
    return true;
}

int64_t CKavPlayControl::WallMs(int64_t mediaMs) const
{
    const int32_t speed = m_viewer ? std::abs(m_viewer->GetSpeed()) : 1;
    if (m_viewer && m_viewer->IsSlowMode())
        return mediaMs * speed;
    return speed > 1 ? mediaMs / speed : mediaMs;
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
        stream->m_setBacks = SetBacksAt(*stream, *frame);
        stream->m_lastSentStamp = info.milliseconds;
        stream->m_lastSentSecond = info.time;
        m_currentSecond = info.time;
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
    const uint32_t current = m_currentSecond.load();
    if (current == 0)
        return;
    for (auto& [id, stream] : m_streams) {
        CFileGroup* group = stream->GetGroup();
        if (!group)
            continue;
        if (group->ContainsTime(current)) {
            group->SetNoVideoNow(0);
            continue;
        }
        if (CChannelRenderer* renderer = stream->GetMediaStream().GetRenderer())
            renderer->ClearTile();
        group->SetNoVideoNow(1);
        stream->ResetPacing();
    }
}

bool CKavPlayControl::IsEndOfData(int32_t direction)
{
    for (auto& [id, stream] : m_streams) {
        const uint32_t last = stream->m_lastSentSecond;
        CFileGroup* group = stream->GetGroup();
        // A reader with nothing more to read ends the stream too: skipping
        // may have left out every frame of the last seconds.
        const bool beyond = last == 0 || !group || group->IsBeyondRecording(last, direction) ||
                            stream->IsReaderExhausted();
        // In the order a frame moves, so that one on its way is seen.
        if (!beyond || stream->GetRawCount() > 0 || stream->IsDecoding() ||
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
