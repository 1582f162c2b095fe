// CViewerCore: loading a backup set (pass phrase, layout, camera list, time
// line with its daylight-saving marks, the first channels) and positioning
// playback at its earliest recording.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "backup/TextCoding.h"
#include "backup/TimeZone.h"
#include "playback/CChannelRenderer.h"
#include "viewer/CSetLoader.h"
#include "viewer/CViewerCore.h"
#include "viewer/ICameraList.h"
#include "viewer/IDialogRunner.h"
#include "viewer/IMainDialog.h"
#include "viewer/IPlaybackBar.h"
#include "viewer/IStringTable.h"
#include "viewer/ITileContainer.h"
#include "viewer/ITimeline.h"
#include "viewer/TimelineSpans.h"

namespace {

constexpr int64_t kBigModePixels = 2'304'000;
constexpr int kPassPhraseTries = 3;
constexpr int32_t kSegmentType = 1;

}  // namespace

ITimeline* CViewerCore::Timeline() const
{
    return m_playbackBar ? m_playbackBar->GetTimeline() : nullptr;
}

int32_t CViewerCore::LoadSet(IMainDialog* mainDialog, ICameraList* cameraList,
                             ITileContainer* tiles, IPlaybackBar* playbackBar,
                             const std::vector<std::string>& paths, const std::string& workFolder)
{
    m_mainDialog = mainDialog;
    m_cameraList = cameraList;
    m_tiles = tiles;
    m_playbackBar = playbackBar;
    m_workFolder = workFolder;
    CChannelRenderer::SetTileDisplay(tiles ? tiles->GetTileDisplay() : nullptr);
    m_noFilesMessage = Text(165, 255);

    if (!LoadFiles(paths)) {
        m_loaded = 0;
        return 0;
    }
    m_loaded = 1;

    bool bigMode = false;
    if (m_set.GetGroupCount() > 4) {
        for (int32_t i = 0; i < m_set.GetGroupCount() && !bigMode; ++i) {
            const CFileGroup* group = m_set.GetGroup(i);
            bigMode = group && int64_t(group->GetFirstFrameWidth()) *
                                       int64_t(group->GetFirstFrameHeight()) >
                                   kBigModePixels;
        }
        if (bigMode && m_mainDialog)
            m_mainDialog->RestrictToQuadSplit();
    }

    // Any encrypted group needs the pass phrase, not only the first.
    if (AnyGroupEncrypted() && !AskPassPhrase())
        return 0;

    m_play.Init(this);
    m_playInitialised = true;
    ChooseLayout(bigMode);
    if (!m_set.HasGroups())
        return 0;

    LoadRange range;
    FillTimeline(&range);
    MarkDstHour(range);
    // The set opens at the first recording in play order: for an orderly set
    // its earliest second, after a clock set back the recording made first.
    const uint32_t first = m_set.GetFirstPlaySecond() ? m_set.GetFirstPlaySecond() : range.earliest;
    if (ITimeline* timeline = Timeline()) {
        timeline->SetCurrentTime(UtcToRecorderLocal(first, m_zone), 0);
        timeline->UpdateRowRanges();
    }

    PlaceFirstChannels(bigMode);
    SelectTile(0, 1);
    // The play control keeps its range in 32-bit fields; the bits stay those
    // of the unsigned seconds.
    m_play.SetStartTime(range.earliest);
    m_play.SetEndTime(range.latest);
    ShowDewarpOfTileZero();
    // The live watermark check is on for each loaded set until its first
    // forged frame has been reported.
    m_watermarkCheck = 1;
    DoCommand(VIEWER_SEEK, int8_t(GetSpeed()), first);
    return 1;
}

int CViewerCore::LoadFiles(const std::vector<std::string>& paths)
{
    // The files are read on a helper thread: a file whose tail cannot be used
    // is scanned whole, which for a long file takes seconds, and meanwhile the
    // window must answer and the user may leave that file out. A load
    // without a scan is waited for as it always was, with no dialog.
    CSetLoader loader(m_set, m_loadProgress, m_scanStepWatcher);
    loader.Start(paths);
    if (!loader.WaitForEndOrScan() && m_dialogs) {
        m_dialogs->RunProgressDialog(
            Text(173, 255), [&loader] { return loader.Poll(); },
            [&loader] { loader.CancelShownScan(); });
    }
    return loader.Finish();
}

bool CViewerCore::AnyGroupEncrypted() const
{
    for (int32_t i = 0; i < m_set.GetGroupCount(); ++i) {
        const CFileGroup* group = m_set.GetGroup(i);
        for (int32_t f = 0; group && f < group->GetFileCount(); ++f)
            if (group->GetFile(f)->IsEncrypted())
                return true;
    }
    return false;
}

bool CViewerCore::AllGroupsAccept(const char* passPhrase)
{
    for (int32_t i = 0; i < m_set.GetGroupCount(); ++i) {
        CFileGroup* group = m_set.GetGroup(i);
        if (group && !group->CheckPassword(passPhrase))
            return false;
    }
    return true;
}

bool CViewerCore::AskPassPhrase()
{
    for (int attempt = 0; attempt < kPassPhraseTries; ++attempt) {
        std::string typed;
        const int32_t answer = m_dialogs ? m_dialogs->RunPasswordDialog(&typed) : kDialogCancel;
        if (answer != kDialogOk)
            break;
        // The phrase ends at its first NUL, as the files' check expects.
        const std::string phrase = Utf8PrefixBytes(typed.c_str(), kPassPhraseBytes - 1);
        std::memset(m_passPhrase, 0, sizeof(m_passPhrase));
        std::memcpy(m_passPhrase, phrase.data(), phrase.size());
        if (AllGroupsAccept(m_passPhrase))
            return true;
        std::memset(m_passPhrase, 0, sizeof(m_passPhrase));
        if (m_dialogs)
            m_dialogs->ShowMessageBox(Text(152, 255), "Vantory", kMessageBoxExclamation);
    }
    if (m_mainDialog)
        m_mainDialog->RequestClose();
    return false;
}

void CViewerCore::ChooseLayout(bool bigMode)
{
    const int32_t n = m_set.GetGroupCount();
    int32_t tiles = 16;
    if (m_mainDialog && m_mainDialog->IsCdDrive())
        tiles = 1;
    else if (bigMode)
        tiles = 4;
    else if (n <= 1)
        tiles = 1;
    else if (n <= 4)
        tiles = 4;
    else if (n <= 6)
        tiles = 6;
    else if (n <= 9)
        tiles = 9;
    else if (n <= 12)
        tiles = 12;
    SetLayout(tiles);
}

void CViewerCore::FillTimeline(LoadRange* range)
{
    // List files give ids up to 63; every id needs its own row.
    m_noChannelRow = kTimelineChannelRows;
    for (int32_t i = 0; i < m_set.GetGroupCount(); ++i)
        if (const CFileGroup* group = m_set.GetGroup(i))
            m_noChannelRow = std::max(m_noChannelRow, group->GetId() + 1);
    if (ITimeline* timeline = Timeline())
        timeline->SetRowCount(m_noChannelRow + 1);
    for (int32_t i = 0; i < m_set.GetGroupCount(); ++i) {
        CFileGroup* group = m_set.GetGroup(i);
        if (!group)
            continue;
        if (group->HasFormatText()) {
            if (m_cameraList)
                m_cameraList->SetGpsAvailable(1);
            m_gps = 1;
        }
        if (m_cameraList)
            m_cameraList->AddCamera(Utf16ToUtf8(group->GetChannelTitle()), group->GetId());
        if (group->GetSegmentCount() != 0)
            AddGroupSpans(*group, range);
    }
}

void CViewerCore::AddGroupSpans(CFileGroup& group, LoadRange* range)
{
    const std::vector<Segment> segments = group.GetMergedSegments();
    if (segments.empty())
        return;
    group.GetTimeZone(&m_zone);
    const std::tm reference = SecondsToCalendar(UtcToRecorderLocal(segments[0].start, m_zone));
    range->referenceYear = reference.tm_year + 1900;
    range->referenceMonth = reference.tm_mon;
    range->referenceDay = reference.tm_mday;
    m_dstStart = DaylightStart(range->referenceYear, m_zone);
    m_dstEnd = DaylightEnd(range->referenceYear, m_zone);

    ITimeline* timeline = Timeline();
    std::vector<TimelineSpan> spans;
    for (const Segment& segment : segments) {
        // A segment that ends before it starts is damaged data: nothing to draw.
        if (segment.end < segment.start)
            continue;
        if (range->earliest == 0 || segment.start < range->earliest)
            range->earliest = segment.start;
        if (segment.end > range->latest)
            range->latest = segment.end;
        spans.clear();
        if (SplitAtDaylightChanges(segment.start, segment.end, m_dstStart, m_dstEnd,
                                   DaylightShift(m_zone), &spans))
            m_dstFlag = 1;
        for (const TimelineSpan& span : spans) {
            if (timeline) {
                timeline->AddSegment(group.GetId(), kSegmentType,
                                     UtcToRecorderLocal(span.begin, m_zone),
                                     UtcToRecorderLocal(span.end, m_zone), span.extra);
            }
        }
    }
}

void CViewerCore::MarkDstHour(const LoadRange& range)
{
    ITimeline* timeline = Timeline();
    if (!timeline || m_dstEnd <= 0 || !m_dstFlag)
        return;
    const int64_t local = UtcToRecorderLocal(m_dstEnd, m_zone);
    const std::tm date = SecondsToCalendar(local);
    if (date.tm_year + 1900 != range.referenceYear || date.tm_mon != range.referenceMonth ||
        date.tm_mday != range.referenceDay)
        return;
    for (int32_t row = 0; row <= m_noChannelRow; ++row)
        timeline->SetDstRange(row, local, local + DaylightShift(m_zone));
}

void CViewerCore::ShowInsufficientResource()
{
    if (m_strings)
        m_strings->SelectUiLanguage();
    if (m_dialogs)
        m_dialogs->RunMessageDialog(Text(102, 255), {Text(180, 255)}, kMessageButtonsOk);
}

void CViewerCore::PlaceFirstChannels(bool bigMode)
{
    const bool cd = m_mainDialog && m_mainDialog->IsCdDrive();
    int32_t placed = 0;
    for (int32_t tile = 0; tile < kTileCount; ++tile) {
        CFileGroup* group = m_set.GetGroup(tile);
        if (!group)
            continue;
        if (!CheckMemoryBudget(group)) {
            ShowInsufficientResource();
            break;
        }
        if (m_tiles) {
            m_tiles->SetTileStream(group, tile);
            SyncTiles();
        }
        // The seek that ends the load positions every stream; positioning
        // here as well would read and decode each first picture twice.
        const bool stream = cd ? tile == 0 : !bigMode || tile < 4;
        if (stream)
            m_play.InsertForSeek(group, tile);
        if (m_cameraList)
            m_cameraList->MarkChannelShown(group->GetId());
        ApplyRecordedView(*group);
        if (++placed >= m_set.GetGroupCount())
            break;
    }
}

void CViewerCore::ApplyRecordedView(CFileGroup& group)
{
    const int32_t id = group.GetId();
    const SavedDewarpSettings recorded = RecordedDewarpOf(group);
    m_play.SetRecordedView(id, recorded.viewMode);
    if (recorded.viewMode == 1)
        return;
    m_play.SetFisheyeMode(id, recorded.lensId, recorded.mount, recorded.viewMode);
    m_play.SetPositions(id, recorded.positionCount, recorded.positions);
}

void CViewerCore::ShowDewarpOfTileZero()
{
    if (!m_mainDialog)
        return;
    const CFileGroup* group = m_set.FindGroupById(GetTileChannel(0));
    const bool fisheye = group && group->GetViewIndex() != 1;
    m_mainDialog->SetDewarpLens(fisheye ? group->GetLensId() : 1);
    m_mainDialog->SetDewarpMount(fisheye ? group->GetMountType() : 2);
    m_mainDialog->SetDewarpView(fisheye ? group->GetViewIndex() : 2);
}
