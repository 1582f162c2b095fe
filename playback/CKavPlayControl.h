// CKavPlayControl: the heart of playback. Owns one CKavPlayData per shown
// channel (the stream map), the read-ahead thread, the sound output, the
// processor-load monitor, a 1 ms periodic timer and the scheduler thread that
// sends every channel's frames of the same recording second in step, each when
// it is due at the current speed. The viewer controller is its only caller.
// Threads: the scheduler (Run), the timer's thread (PlayTimerProc: sets the
// timer event only), the load monitor's thread (the two load atomics), and
// the caller of the commands (the user-interface thread).
// Locks: m_mapLock (re-entrant) guards the stream map and the transport
// fields; the scheduler holds it for a whole turn and every command for its
// whole run. Order: map lock, buffer manager's lock, a stream's queue lock,
// the media stream's queue lock. The scheduler is stopped and joined before a
// command takes the map lock, never while holding it.
// On its own thread the scheduler turns back to back while frames go out and
// otherwise rests on the timer event: a one-shot timer armed for the next
// frame's due time, a decoded picture or a stop set it, and 30 ms bounds the
// rest. In manual mode the 1 ms periodic timer ticks the simulated time.
// m_timerMutex orders arming against killing the timer.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backup/CodecFlag.h"
#include "playback/CAudioOutput.h"
#include "playback/CChannelRenderer.h"
#include "playback/CSetClock.h"
#include "platform/core/CLock.h"
#include "platform/core/CThreadLauncher.h"
#include "playback/IKavPlayControl.h"

class CBufferManager;
class CCpuMonitor;
class CEvent;
class CFileGroup;
class CKavFileSet;
class CKavPlayData;
class CMediaFrame;
class IViewerCore;

enum PlayState : int32_t { PLAY_STATE_STOPPED = 1, PLAY_STATE_PAUSED = 2, PLAY_STATE_PLAYING = 3 };

// One channel's dewarp settings, kept while the shown channels change.
struct SavedDewarpSettings {
    // Set once the channel's stream has handed its settings over; until then
    // the channel starts from what its recorder wrote.
    bool kept = false;
    int32_t lensId = 0;
    int32_t mount = 0;
    int32_t viewMode = 0;
    int32_t positionCount = 0;
    ViewPositionRecord positions[9] = {};
};
constexpr int32_t kSavedDewarpEntries = 17;
using SavedDewarpTable = std::array<SavedDewarpSettings, kSavedDewarpEntries>;

// The lens, mount, view and positions the group's recorder wrote; a group
// recorded as not dewarped (view index 1) has no lens.
SavedDewarpSettings RecordedDewarpOf(const CFileGroup& group);

class CKavPlayControl : public CThreadLauncher, public IKavPlayControl {
public:
    // manual: no thread is ever started (scheduler, read-ahead, streams,
    // render workers, load monitor); a simulation turns them by hand.
    explicit CKavPlayControl(bool manual = false);
    ~CKavPlayControl() override;

    void Init(IViewerCore* viewer);
    void Uninit();
    // Where the load monitor reads the processor counters (a /proc/stat
    // layout); set before Init. Benchmarks give it a file whose counters stand
    // still, so that other processes cannot make the player shed frames.
    void SetLoadSource(std::string statPath) { m_loadSource = std::move(statPath); }
    void StartTimer(uint32_t period);
    void KillTimer();
    static void PlayTimerProc(uint32_t id, uint32_t msg, uintptr_t user, uintptr_t, uintptr_t);

    // One scheduler turn: wait for the timer event (at most 30 ms), then Turn.
    void RunTurn();
    // Steps 2 to 6 of a turn, under the map lock. Answers how long the
    // scheduler may rest: 0 after a frame went out, the time until the
    // earliest waiting frame is due, else the 30 ms bound.
    uint32_t Turn();
    void SelectDueStreams(StreamMap& due);
    // Whether the stream's head falls due now on the set's clock; a head
    // the rules drop goes.
    bool IsFrameDue(CKavPlayData& stream);
    void SendFrame(CKavPlayData* stream);
    void ClearIdleTiles();
    bool IsEndOfData(int32_t direction);
    bool IsSameRecording(int32_t channelId, uint32_t a, uint32_t b);
    bool IsSmoothForward() const;

    const StreamMap& GetStreamMap() const override { return m_streams; }
    // The set's range in UTC seconds, unsigned as in the files (sets run
    // past 2038).
    uint32_t GetStartTime() const { return m_startTime; }
    void SetStartTime(uint32_t t) { m_startTime = t; }
    uint32_t GetEndTime() const { return m_endTime; }
    void SetEndTime(uint32_t t) { m_endTime = t; }
    static void GetVideoCodecName(int32_t codec, char16_t name[32]);
    static void GetAudioCodecName(int32_t codec, char16_t name[32]);

    // Commands (map lock held for the whole run).
    void Insert(CFileGroup* group, int32_t tile, uint32_t second, int32_t forward);
    // Insert without positioning: the stream is made, emptied and tied to
    // the tile, and reads nothing until the Seek that must follow.
    void InsertForSeek(CFileGroup* group, int32_t tile);
    void Remove(CFileGroup* group);
    void RemoveEntityAll(SavedDewarpTable* table);
    void Play(uint32_t second, int32_t speed, int32_t forward, int32_t resetPacing);
    void Pause();
    void Stop();
    void Seek(uint32_t second, int32_t unused = 0);
    void NextRecord();
    void PreRecord();
    // The play time where a recording covers `play`, else the nearest
    // recording edge in play order in the direction; `play` when none is.
    int64_t FindRecordTime(int64_t play, int32_t forward);
    // To a place on the set's play time line (Seek's work once the second
    // is placed). `startsPlay`: play of every picture follows at once.
    void SeekPlay(int64_t play, bool startsPlay = false);
    void Step(int32_t forward);
    void SetDeinterlace(int32_t on);
    void ChangeVieweChannel(CKavFileSet* set, const int32_t shown[], const int32_t ids[],
                            uint32_t count, uint32_t second);
    void ClearBufer();

    // Per-channel forwarders.
    void RedrawAll();
    VideoPictureCopy GetTilePicture(int32_t tile);
    int32_t GetDewarpLens(int32_t channelId, int32_t* lens);
    void GetStreamInfo(int32_t channelId, char16_t videoName[32], int32_t* width,
                       int32_t* height, char16_t audioName[32]);
    void SetRecordedView(int32_t channelId, int32_t viewIndex);
    void SetFisheyeMode(int32_t channelId, int32_t lens, int32_t mount, int32_t viewMode);
    void SetPositions(int32_t channelId, int32_t count, const ViewPositionRecord* records);
    int32_t GetLensId(int32_t channelId);
    int32_t GetMount(int32_t channelId);
    int32_t GetViewMode(int32_t channelId);
    void FisheyeDoubleClick(int32_t channelId, int16_t x, int16_t y);
    void FisheyeMouseDown(int32_t channelId, int16_t x, int16_t y);
    void FisheyeMouseMove(int32_t channelId, int16_t x, int16_t y);
    void FisheyeMouseUp(int32_t channelId, int16_t x, int16_t y);
    void FisheyeMouseWheel(int32_t channelId, int16_t steps, int16_t unused, int16_t x, int16_t y);
    void SetMute(int32_t on) { m_audio.SetMute(on); }
    void SetVolume(int32_t volume) { m_audio.SetVolume(volume); }

    int32_t GetPlayState() const { return m_playState.load(); }
    int32_t GetDirection() const { return m_direction.load(); }
    int32_t GetSpeed() const { return m_speed.load(); }
    int32_t GetSkipLevel() const { return m_skipLevel.load(); }
    const CAudioOutput& GetAudioOutput() const { return m_audio; }
    uint32_t GetCurrentSecond() const { return m_currentSecond.load(); }
    // Where the set stands on its play time line: the last picture shown, or
    // the place a command moved it to.
    int64_t GetCurrentPlayMs() const { return m_currentPlayMs; }
    int32_t GetDeinterlace() const { return m_deinterlace.load(); }
    bool IsSchedulerRunning() const;
    bool IsTimerRunning() const { return m_timerStopped.load() == 0; }
    CBufferManager* GetBufferManager() const { return m_bufferManager.get(); }
    const SavedDewarpTable& GetSavedDewarp() const { return m_savedDewarp; }
    // The two fields the load monitor writes.
    std::atomic<int32_t>& CurrentLoad() { return m_currentLoad; }
    std::atomic<int32_t>& PeakLoad() { return m_peakLoad; }

protected:
    void Run() override;
    void WakeForStop() override;

private:
    // Thread mode: a one-shot timer that sets the timer event in ms.
    void ArmTimer(uint32_t ms);
    bool IsStill() const;
    CKavPlayData* FindStream(int32_t channelId) const;
    CKavPlayData* MakeStream(CFileGroup* group, int32_t channelId);
    // The channel's stream, made when missing, emptied and tied to the tile.
    CKavPlayData* PrepareStream(CFileGroup* group, int32_t tile);
    void StartScheduler();
    void StopScheduler(uint32_t ms);
    void StartStream(CKavPlayData& stream);
    void StopStream(CKavPlayData& stream);
    // Stops a stream's thread, empties its queues and its media stream's,
    // skip flag off, pacing reset; the media stream's skip mode off when asked.
    void EmptyStream(CKavPlayData& stream, int32_t hardware, bool mediaSkipOff = true);
    // Positions the group at a play time, sets the direction, buffers,
    // decodes twice and restarts the thread.
    // later, forward: the key frame at or after the place where the same
    // recording holds one; backward: the last key frame placed at or before
    // the place, for a caller that passes the pictures after the place
    // (PassTo) (CFileGroup::SeekToPlayMs).
    void PositionStream(CKavPlayData& stream, int64_t play, int32_t forward, int32_t bufferMode,
                        int later = 0);
    bool ShowsStill(CKavPlayData& stream, const CMediaFrame& head, int64_t play) const;
    void SendStillFrames(CKavPlayData& stream, int64_t play);
    bool SeekExact(CKavPlayData& stream, int64_t play);
    // Drops decoded pictures (reading and decoding more as needed) until the
    // head is at or past the play time in the direction (past: beyond it).
    // False when the stream has nothing more.
    bool PassTo(CKavPlayData& stream, int64_t play, int32_t forward, bool past);
    // One stream's part of a seek: emptied, positioned at the play time, its
    // first pictures decoded. Answers whether its head picture is to be
    // shown. Streams are sought side by side: it touches no other stream and
    // sends nothing.
    bool SeekStream(CKavPlayData& stream, int64_t play, int32_t forward, bool still);
    // The place on the play time line of a recorder second: the current place
    // when it is the second shown; else the first place in play order whose
    // pictures show it; between recordings the nearest one in the direction.
    int64_t PlaceOf(uint32_t second, const std::vector<CFileGroup*>& groups) const
    {
        return PlaceOf(second, groups, m_direction.load());
    }
    // The same for play in the given direction (a stream inserted for it).
    int64_t PlaceOf(uint32_t second, const std::vector<CFileGroup*>& groups,
                    int32_t forward) const;
    // Where a channel put in beside the others starts: where the set stands
    // when its pictures cover that place, or when it has none of the second;
    // else the first place in play order (the last, backward) where its own
    // pictures show the second.
    int64_t ChannelPlace(uint32_t second, CFileGroup* group, int32_t forward) const;
    // The place of a second from the viewer, kept inside the set's range.
    int64_t SetPlaceOf(uint32_t second) const;
    // Where a seek to a second goes: as SetPlaceOf, except that the second
    // the set stands at is sought from its start where the set stands (its
    // end, backward), not from the picture shown.
    int64_t SeekPlaceOf(uint32_t second) const;
    std::vector<CFileGroup*> StreamGroups() const;
    // Where the viewer's current second places the set (the current place
    // while it is the second shown).
    int64_t ViewerPlace() const;
    int64_t SetPlayStart() const;
    int64_t SetPlayEnd() const;
    uint32_t SecondOfSetPlay(int64_t play) const;
    // The set now stands at the play time: current place and second, clock unset.
    void MoveTo(int64_t play);
    void CloseLoadMonitor();
    // Hands the current second's GPS text of the stream's file on, once a second.
    void ForwardGpsText(CKavPlayData& stream);
    void LoadCheck();
    void RaiseSkipLevel(int32_t level);
    enum class HeadFate { Show, Wait, Drop, CatchUp };
    // The one decision on a stream's head picture (rules in the source).
    // clocked: the set's clock was paced for this turn.
    HeadFate DecideHead(CKavPlayData& stream, CMediaFrame& head, uint32_t now, bool clocked);
    // Drops the heads the rules leave out, before the target is chosen.
    void TrimHeads(CKavPlayData& stream, uint32_t now);
    // Marks a head in a channel's last seconds, which nothing may drop.
    void MarkEdge(CKavPlayData& stream, CMediaFrame& head) const;
    // Anchors the set's clock at the first picture in play order, or moves it
    // over a gap of every channel or past a stall of the whole set.
    void PaceClock(int64_t target, uint32_t now);
    // Wall ms from now until every channel's last picture shown has had its
    // time on the set's clock (0 when all have).
    int64_t ShownTimeLeft(uint32_t now) const;
    // Notes the picture about to be shown at `play`: its step from the one
    // before and until when it is shown for that long.
    void NoteShownTime(CKavPlayData& stream, int64_t play);
    // The head at the target starts a recording of its channel.
    bool StartsRecording(int64_t target) const;
    // Only key frames are shown (fast play in several tiles, a skip level,
    // key frames only read): each is a jump of its own.
    bool JumpsBetweenKeyFrames(int32_t forward) const;
    // Some moment between two play times lies in no channel's recording.
    bool IsSetGap(int64_t from, int64_t to) const;
    // Some channel other than `except` showed a picture on time just now.
    bool IsTimeKept(const CKavPlayData* except, uint32_t now) const;
    void PlayAudio(CKavPlayData& stream, int64_t target, bool targeted);
    CChannelRenderer* RendererOf(int32_t channelId) const;
    template <typename Change>
    void ChangeView(int32_t channelId, Change change);

    const bool m_manual;
    std::string m_loadSource = "/proc/stat";
    std::unique_ptr<CBufferManager> m_bufferManager;
    CLock m_mapLock;
    CAudioOutput m_audio;
    IViewerCore* m_viewer = nullptr;
    StreamMap m_streams;
    std::atomic<uint32_t> m_currentSecond{0};
    std::atomic<int64_t> m_currentPlayMs{0};
    // The viewer's second the set was put in at, channel by channel, while
    // still and not moved since (0: none), and the place it stands at there.
    uint32_t m_insertSecond = 0;
    int64_t m_insertPlace = 0;
    CSetClock m_clock;
    uint32_t m_metadataSecond = 0;
    std::atomic<int32_t> m_playState{PLAY_STATE_STOPPED};
    std::atomic<int32_t> m_direction{1};
    std::atomic<int32_t> m_speed{1};
    uint32_t m_startTime = 0;
    uint32_t m_endTime = 0;
    std::atomic<int32_t> m_deinterlace{0};
    std::atomic<int32_t> m_timerStopped{0};
    std::unique_ptr<CCpuMonitor> m_loadMonitor;
    std::atomic<int32_t> m_currentLoad{0};
    std::atomic<int32_t> m_peakLoad{0};
    std::atomic<int32_t> m_skipLevel{0};
    int32_t m_audioChannel = -1;
    int32_t m_audioResync = 1;
    SavedDewarpTable m_savedDewarp{};
    // Scheduler thread only: start of the load-check window; the shortest
    // wait of a frame that was not yet due in this turn.
    uint32_t m_windowStart = 0;
    uint32_t m_restUntilDue = 0;
    // Guards arming and killing the timer; thread mode also keeps the finest
    // period and when the armed one-shot timer fires.
    std::mutex m_timerMutex;
    uint32_t m_timerPeriod = 1;
    uint32_t m_armedAt = 0;
    std::atomic<bool> m_manualScheduler{false};
    bool m_decoderUser = false;

    // One play control per process: the timer event (kept for the process's
    // life so that a late timer callback never meets a closed event), the
    // timer id and the resolution.
    static CEvent& TimerEvent();
    static std::atomic<uint32_t> s_timerId;
    static std::atomic<uint32_t> s_timerResolution;
};
