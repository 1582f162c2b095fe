// CViewerCore: construction, closing, the memory budget, the flags and
// notices, and the tile operations that loading and the workers use.
#include "viewer/CViewerCore.h"

#include "backup/TextCoding.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayData.h"
#include "viewer/ICameraList.h"
#include "viewer/IDialogRunner.h"
#include "viewer/IMainDialog.h"
#include "viewer/IPlaybackBar.h"
#include "viewer/IStringTable.h"
#include "viewer/ITileContainer.h"
#include "viewer/ITimeline.h"

namespace {

constexpr int64_t kBudgetWow64 = 3'200'000'000;
constexpr int64_t kBudgetNative = 1'200'000'000;
constexpr int64_t kBudgetBase = 52'428'800;
constexpr int64_t kStreamBase = 31'457'280;
constexpr size_t kForgedNameCharacters = 20;

// What showing a group costs: its buffers and decoder at its first frame's size.
int64_t StreamCost(const CFileGroup& group)
{
    const int64_t pixels =
        int64_t(group.GetFirstFrameWidth()) * int64_t(group.GetFirstFrameHeight());
    const CodecFlag codec = group.GetFirstFrameCodec();
    const bool large = (codec == codec::H264 && pixels > 8'000'000) ||
                       (codec == codec::H265 && pixels > 2'070'000);
    return kStreamBase + (large ? 16 : 8) * pixels + 8 * pixels;
}

}  // namespace

CViewerCore::CViewerCore(bool manual) : m_play(manual), m_wow64(sizeof(void*) == 8 ? 1 : 0)
{
    for (auto& channel : m_tileChannel)
        channel = -1;
}

CViewerCore::~CViewerCore()
{
    // The play control's workers read this object: stop them while it is whole.
    if (m_playInitialised)
        m_play.Uninit();
}

void CViewerCore::SetDialogs(IDialogRunner* dialogs, IStringTable* strings)
{
    m_dialogs = dialogs;
    m_strings = strings;
}

std::string CViewerCore::Text(int32_t id, size_t maxCharacters)
{
    return m_strings ? Utf8PrefixCharacters(m_strings->GetText(id), maxCharacters) : std::string();
}

ITileDisplay* CViewerCore::GetTileWindow() { return CChannelRenderer::GetTileDisplay(); }

void* CViewerCore::GetMainWindow() const
{
    return m_mainDialog ? m_mainDialog->GetWindow() : nullptr;
}

int32_t CViewerCore::CheckMemoryBudget(CFileGroup* group)
{
    int64_t total = kBudgetBase;
    // Read without the map lock: only commands on this thread change the map.
    for (const auto& [id, stream] : m_play.GetStreamMap()) {
        if (const CFileGroup* shown = m_set.FindGroupById(id))
            total += StreamCost(*shown);
    }
    if (group)
        total += StreamCost(*group);
    return total > (IsWow64() ? kBudgetWow64 : kBudgetNative) ? 0 : 1;
}

void CViewerCore::CloseAll()
{
    if (!m_set.HasGroups())
        return;
    m_play.Uninit();
    m_playInitialised = false;
    if (m_tiles)
        m_tiles->DestroyDisplay();
    m_set.Clear();
    // Nothing is loaded any more; commands now answer with the no-files message.
    m_loaded = 0;
}

// ---- Flags and notices ----

void CViewerCore::PostForgedNotice(int32_t channelId)
{
    if (m_playbackBar)
        m_playbackBar->PostForgedNotice(channelId);
}

void CViewerCore::ShowForgedNotice(int32_t channelId)
{
    // Once per set: the first notice turns the check off, and the notices
    // posted for the frames that followed it before it showed are dropped.
    if (m_watermarkCheck.exchange(0) == 0)
        return;
    if (m_mainDialog)
        m_mainDialog->ShowForgedWatermark();
    const int32_t tile = GetChannelTile(channelId);
    if (tile >= 0 && m_tiles)
        m_tiles->FlashTile(tile);
    if (m_strings)
        m_strings->SelectUiLanguage();
    const std::string line = Text(121, 500);
    const std::string title = Text(106, 50);
    std::string name;
    if (const CFileGroup* group = m_set.FindGroupById(channelId))
        name = Utf16ToUtf8(group->GetChannelTitle());
    const std::string cut = Utf8PrefixCharacters(name, kForgedNameCharacters);
    if (cut.size() < name.size())
        name = cut + ".....";
    // The title is recorder data: it replaces "%s" as it stands, never as a format.
    std::string text = line;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    if (m_dialogs)
        m_dialogs->RunMessageDialog(title, {text}, kMessageButtonsOk);
    if (m_mainDialog)
        m_mainDialog->ResetWatermarkButton();
}

// ---- Tiles ----

void CViewerCore::SyncTiles()
{
    if (!m_tiles)
        return;
    const int32_t selected = m_tiles->GetSelectedTile();
    m_selectedTile = selected >= 0 && selected < kTileCount ? selected : -1;
    m_layout = m_tiles->GetLayout();
    for (int32_t i = 0; i < kTileCount; ++i)
        m_tileChannel[size_t(i)] = m_tiles->GetTileChannel(i);
}

int32_t CViewerCore::GetTileChannel(int32_t tile) const
{
    return tile >= 0 && tile < kTileCount ? m_tileChannel[size_t(tile)].load() : -1;
}

int32_t CViewerCore::GetChannelTile(int32_t channelId) const
{
    for (int32_t i = 0; i < kTileCount; ++i)
        if (GetTileChannel(i) == channelId)
            return i;
    return -1;
}

int32_t CViewerCore::HasTileStream(int32_t tile) const
{
    return m_tiles ? m_tiles->HasTileStream(tile) : 0;
}

int32_t CViewerCore::IsTileVisible(int32_t tile) const
{
    return m_tiles ? m_tiles->IsTileVisible(tile) : 0;
}

void CViewerCore::SelectTile(int32_t tile, int32_t update)
{
    if (!m_tiles)
        return;
    m_tiles->SelectTile(tile, update);
    SyncTiles();
    if (!update)
        return;
    const int32_t channel = GetTileChannel(tile);
    // The time line has a row of its own for "no channel"; the camera list
    // selects nothing instead.
    const int32_t row = channel >= 0 ? channel : m_noChannelRow;
    if (ITimeline* timeline = Timeline()) {
        timeline->SelectRow(row);
        timeline->SetTopRow(row);
    }
    if (m_cameraList)
        m_cameraList->SelectChannel(channel);
    if (!m_mainDialog)
        return;
    if (HasTileStream(tile)) {
        if (!m_mainDialog->IsZoomPanelEnabled())
            m_mainDialog->EnableZoomPanel(1);
        VideoPictureCopy picture = GetTilePicture(tile);
        m_mainDialog->DrawZoomPicture(picture.get());
        double x = 0, y = 0, w = 1, h = 1;
        int32_t percent = 100;
        m_tiles->GetZoomRect(&x, &y, &w, &h, &percent);
        m_mainDialog->SetZoomRect(x, y, w, h, percent);
        ShowDewarpOf(row);
        const CFileGroup* group = m_set.FindGroupById(channel);
        m_mainDialog->SetRatioMode(group ? group->GetKeepAspect() : 1, 1);
    } else {
        m_mainDialog->EnableZoomPanel(0);
        m_mainDialog->SetRatioMode(1, 1);
        m_mainDialog->SetDewarpLens(1);
        m_mainDialog->SetDewarpMount(2);
        m_mainDialog->SetDewarpView(2);
        m_mainDialog->SetRatioMode(1, 0);
    }
}

void CViewerCore::SetLayout(int32_t tiles)
{
    struct Layout {
        int32_t tiles, id;
    };
    static const Layout kLayouts[] = {{1, 0}, {4, 1}, {6, 16}, {9, 5}, {12, 6}, {16, 8}};
    const Layout* layout = nullptr;
    for (const Layout& l : kLayouts)
        if (l.tiles == tiles)
            layout = &l;
    if (!layout || !m_tiles || !m_mainDialog)
        return;
    if (tiles == 1) {
        m_tiles->SetLayout(layout->id, 1);
        SyncTiles();
        m_mainDialog->SetSplitMode(1);
        if (GetSelectedTile() > 0)
            SelectTile(0, 1);
        return;
    }
    if (tiles == 16) {
        m_tiles->SetLayout(layout->id, 1);
        SyncTiles();
        m_mainDialog->SetSplitMode(16);
        return;
    }
    m_mainDialog->SetSplitMode(tiles);
    if (GetSelectedTile() >= tiles) {
        int32_t keep = 0;
        for (int32_t i = 0; i < tiles; ++i) {
            if (GetTileChannel(i) >= 0) {
                keep = i;
                break;
            }
        }
        SelectTile(keep, 1);
    }
    m_tiles->SetLayout(layout->id, 1);
    SyncTiles();
}

void CViewerCore::ApplyTileChannels(const int32_t shown[], const int32_t ids[], uint32_t count,
                                    LocalSeconds /*shownTime*/)
{
    // The container's layout run changed the tiles before it hands them back.
    SyncTiles();
    m_play.ChangeVieweChannel(&m_set, shown, ids, count, GetCurrentTime());
    // The selection came before the streams were made: the toolbar shows the
    // selected channel's settings only now that its stream has them.
    const int32_t tile = GetSelectedTile();
    if (m_mainDialog && HasTileStream(tile))
        ShowDewarpOf(GetTileChannel(tile));
}

void CViewerCore::ShowDewarpOf(int32_t channel)
{
    m_mainDialog->SetDewarpLens(m_play.GetLensId(channel));
    m_mainDialog->SetDewarpMount(m_play.GetMount(channel));
    m_mainDialog->SetDewarpView(m_play.GetViewMode(channel));
}

void CViewerCore::SetDewarpView(int32_t view)
{
    if (m_mainDialog)
        m_mainDialog->SetDewarpView(view);
}

void CViewerCore::PushZoomPicture(const VideoPicture& picture, int32_t viewChanged)
{
    if (m_mainDialog)
        m_mainDialog->PushZoomPicture(picture, viewChanged);
}

void CViewerCore::ForwardGpsText(uint32_t second, const TIME_ZONE_INFORMATION& zone,
                                 std::string format, std::string content)
{
    if (m_cameraList)
        m_cameraList->ParseGpsSentence(second, zone, std::move(format), std::move(content));
}
