// CViewerCore: the transport commands and their dispatcher, the reported
// time, and seeking from the time line across the daylight-saving changes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backup/TimeZone.h"
#include "platform/core/WinTime.h"
#include "viewer/CViewerCore.h"
#include "viewer/ICameraList.h"
#include "viewer/IDialogRunner.h"
#include "viewer/IMainDialog.h"
#include "viewer/IPlaybackBar.h"
#include "viewer/ITileContainer.h"
#include "viewer/ITimeline.h"

namespace {

constexpr uint32_t kSeekSettleMs = 10;

// The time line's speed text in slow play: the fraction of normal speed.
std::string SlowSpeedText(int32_t speed)
{
    const int32_t magnitude = std::abs(speed);
    const std::string sign = speed > 0 ? "" : "-";
    return magnitude == 1 ? sign + "1" : sign + "1/" + std::to_string(magnitude);
}

}  // namespace

void CViewerCore::ShowNoFilesBox()
{
    if (m_dialogs)
        m_dialogs->ShowMessageBox(m_noFilesMessage, "Vantory", kMessageBoxExclamation);
}

void CViewerCore::SetSpeedText(const std::string& text)
{
    if (ITimeline* timeline = Timeline())
        timeline->SetSpeedText(text);
}

int32_t CViewerCore::DoCommand(int8_t command, int8_t speed, uint32_t second)
{
    if (!m_set.HasGroups()) {
        if (command != VIEWER_PAUSE)
            ShowNoFilesBox();
        RequestPause();
        return 1;
    }
    if (m_mainDialog) {
        if (command == VIEWER_PLAY && speed != 1)
            m_mainDialog->ResetWatermarkButton();
        const bool fast = (command == VIEWER_PLAY || command == VIEWER_SLOW_PLAY) && speed != 1;
        m_mainDialog->EnableSoundControls(fast ? 0 : 1);
    }
    switch (command) {
    case VIEWER_STOP:
        if (m_cameraList)
            m_cameraList->ClearPolyline();
        m_speed = speed;
        m_lastCommand = VIEWER_STOP;
        m_slow = 0;
        m_play.Stop();
        // Stopped at the set's start: the next Play starts there.
        m_currentTime = m_play.GetStartTime();
        SetSpeedText("");
        break;
    case VIEWER_PAUSE:
        m_speed = speed;
        m_lastCommand = VIEWER_PAUSE;
        m_slow = 0;
        m_play.Pause();
        SetSpeedText("");
        break;
    case VIEWER_PLAY:
        m_speed = speed;
        m_lastCommand = VIEWER_PLAY;
        // Play is normal-speed play: a slow flag left set would turn the next
        // speed change into slow play.
        m_slow = 0;
        m_play.Play(second, speed, speed > 0 ? 1 : 0, 0);
        SetSpeedText(std::to_string(speed));
        break;
    case VIEWER_SLOW_PLAY:
        m_slow = 1;
        m_speed = speed;
        m_lastCommand = VIEWER_SLOW_PLAY;
        m_play.Play(second, speed, speed > 0 ? 1 : 0, 1);
        SetSpeedText(SlowSpeedText(speed));
        break;
    case VIEWER_SEEK:
        if (m_cameraList)
            m_cameraList->ClearPolyline();
        // A backward play that reaches the set's start ends as the Stop button would.
        if (speed < 0 && second <= m_play.GetStartTime()) {
            if (m_playbackBar)
                m_playbackBar->OnStop();
            break;
        }
        if (m_tiles)
            m_tiles->StopDisplayTimer();
        m_play.Seek(second, 1);
        // The next Play starts where the seek went, whether or not the tile
        // window has reported the new picture yet.
        m_currentTime = std::clamp(second, m_play.GetStartTime(), m_play.GetEndTime());
        Sleep(kSeekSettleMs);
        if (m_tiles)
            m_tiles->StartDisplayTimer();
        m_speed = speed;
        break;
    case VIEWER_STEP_FORWARD:
        m_speed = speed;
        m_lastCommand = VIEWER_STEP_FORWARD;
        m_play.Step(1);
        break;
    case VIEWER_STEP_BACKWARD:
        m_speed = speed;
        m_lastCommand = VIEWER_STEP_BACKWARD;
        m_play.Step(0);
        break;
    default:
        break;
    }
    return 0;
}

void CViewerCore::Play() { DoCommand(VIEWER_PLAY, 1, GetCurrentTime()); }

void CViewerCore::Pause() { DoCommand(VIEWER_PAUSE, 1, 0); }

void CViewerCore::Stop()
{
    if (m_playbackBar)
        m_playbackBar->ResetButtons();
    DoCommand(VIEWER_STOP, 1, 0);
}

void CViewerCore::Step(int8_t command) { DoCommand(command, 1, 0); }

void CViewerCore::SlowPlay(int8_t speed)
{
    m_slow = 1;
    DoCommand(VIEWER_SLOW_PLAY, speed, GetCurrentTime());
}

void CViewerCore::ChangeSpeed(int8_t speed)
{
    const int32_t last = GetLastCommand();
    if (last == VIEWER_PLAY || last == VIEWER_SLOW_PLAY) {
        DoCommand(IsSlowMode() ? VIEWER_SLOW_PLAY : VIEWER_PLAY, speed, GetCurrentTime());
    } else if (!m_set.HasGroups()) {
        ShowNoFilesBox();
        RequestPause();
    }
}

void CViewerCore::NextRecord()
{
    if (!m_set.HasGroups())
        ShowNoFilesBox();
    else
        m_play.NextRecord();
}

void CViewerCore::PreRecord()
{
    if (!m_set.HasGroups())
        ShowNoFilesBox();
    else
        m_play.PreRecord();
}

void CViewerCore::RequestPause()
{
    if (m_playbackBar)
        m_playbackBar->PostPause();
}

void CViewerCore::SetCurrentTime(LocalSeconds local, FrameTime utc, int32_t channelId)
{
    // Once a tick: the workers' tile mirrors follow whatever the container did.
    SyncTiles();
    const int32_t tile = channelId >= 0 ? GetChannelTile(channelId) : -1;
    if (tile < 0 || !IsTileVisible(tile))
        return;
    if (m_playbackBar)
        m_playbackBar->SetTimelineTime(local);
    m_currentTime = utc;
}

void CViewerCore::SeekWithDst(LocalSeconds local, int32_t)
{
    int64_t u = LocalToUtc(local, m_zone);
    if (IsInSkippedHour(local, m_zone)) {
        // The first instant that exists after the gap. (The start of the UTC
        // hour is that instant only in zones with whole-hour offsets.)
        const int64_t standard = local + int64_t(m_zone.Bias) * 60;
        u = DaylightStart(SecondsToCalendar(standard).tm_year + 1900, m_zone);
    } else if (IsInRepeatedHour(local, m_zone)) {
        // u is the later, standard-time pass; the earlier one is the zone's
        // daylight shift (an hour, or half an hour in some zones) before.
        if (!m_dstFlag || (m_dialogs && m_dialogs->RunDstChoice() == kDialogOk))
            u -= DaylightShift(m_zone);
    }
    u = u < 0 ? 0 : u > int64_t(UINT32_MAX) ? int64_t(UINT32_MAX) : u;
    DoCommand(VIEWER_SEEK, int8_t(GetSpeed()), uint32_t(u));
}
