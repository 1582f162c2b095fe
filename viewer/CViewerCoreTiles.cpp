// CViewerCore: putting channels into tiles and taking them out, the single
// view and pages, snapshot and print, the picture settings, the digital zoom,
// the dewarp settings and mouse input of the selected channel, and the map key.
// All on the user-interface thread; every change of the tile container is
// followed by SyncTiles, so the workers' mirrors never lag behind it.
#include <string>
#include <vector>

#include "backup/TextCoding.h"
#include "viewer/CViewerCore.h"
#include "viewer/ICameraList.h"
#include "viewer/IDialogRunner.h"
#include "viewer/IMainDialog.h"
#include "viewer/IPlaybackBar.h"
#include "viewer/IStringTable.h"
#include "viewer/ITileContainer.h"

namespace {

constexpr int32_t kNoiseReductionMax = 5;

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

}  // namespace

bool CViewerCore::AnyTileShowsChannel() const
{
    for (int32_t i = 0; i < kTileCount; ++i)
        if (GetTileChannel(i) >= 0)
            return true;
    return false;
}

void CViewerCore::OpenSingleView(int32_t tile)
{
    if (m_mainDialog)
        m_mainDialog->SetSplitMode(1);
    if (m_tiles)
        m_tiles->ShowSingleTile(tile);
    SyncTiles();
}

void CViewerCore::ShowChannelGroup(int32_t tile)
{
    if (m_tiles)
        m_tiles->ShowTileGroup(tile);
    SyncTiles();
}

void CViewerCore::ShowChannel(int32_t channelId, uint32_t second)
{
    if (!m_tiles)
        return;
    SyncTiles();
    // Looked up first: a replaced channel must not go for a channel that is not there.
    CFileGroup* group = m_set.FindGroupById(channelId);
    if (!group)
        return;
    int32_t tile = -1;
    for (int32_t i = 0; i < kTileCount && tile < 0; ++i)
        if (IsTileVisible(i) && GetTileChannel(i) < 0)
            tile = i;
    // Taken before a replaced channel leaves its tile: replacing the only
    // shown channel goes on from where it was, not from the given second.
    const uint32_t start = AnyTileShowsChannel() ? GetCurrentTime() : second;
    if (tile < 0) {
        // Every visible tile is in use and none is selected: there is no tile to ask about.
        if (GetSelectedTile() < 0)
            return;
        const int32_t answer = m_dialogs ? m_dialogs->RunMessageDialog(Text(102, 255), SplitLines(Text(115, 500)),
                                                                       kMessageButtonsYesNo)
                                         : kDialogCancel;
        if (answer != kDialogOk)
            return;
        tile = GetSelectedTile();
        RemoveSelectedChannel();
    }
    if (!CheckMemoryBudget(group)) {
        ShowInsufficientResource();
        return;
    }
    m_tiles->SetTileStream(group, tile);
    SyncTiles();
    m_play.Insert(group, tile, start, 1);
    if (group->GetViewIndex() != 1)
        ApplyRecordedView(*group);
    DoCommand(VIEWER_PLAY, 1, start);
    SelectTile(tile, 1);
    if (m_cameraList)
        m_cameraList->MarkChannelShown(channelId);
    if (m_playbackBar)
        m_playbackBar->SetPlayButtons(0);
}

void CViewerCore::RemoveSelectedChannel()
{
    if (!m_tiles)
        return;
    SyncTiles();
    const int32_t tile = GetSelectedTile();
    const int32_t channel = GetTileChannel(tile);
    if (tile < 0 || channel < 0)
        return;
    m_play.Remove(m_set.FindGroupById(channel));
    if (m_cameraList)
        m_cameraList->MarkChannelHidden(channel);
    m_tiles->ClearTileStream(tile);
    SyncTiles();
    SelectTile(tile, 1);
    if (!AnyTileShowsChannel())
        Stop();
}

void CViewerCore::Snapshot()
{
    if (m_tiles)
        m_tiles->Capture();
}

void CViewerCore::Print()
{
    if (m_tiles)
        m_tiles->Print();
}

StreamInfo CViewerCore::GetStreamInfo(int32_t channelId) const
{
    char16_t video[32] = {};
    char16_t audio[32] = {};
    StreamInfo info;
    // The play control locks its stream map; the names are its own constants.
    const_cast<CKavPlayControl&>(m_play).GetStreamInfo(channelId, video, &info.width, &info.height, audio);
    info.videoCodec = Utf16ToUtf8(std::u16string(video, std::char_traits<char16_t>::length(video)));
    info.audioCodec = Utf16ToUtf8(std::u16string(audio, std::char_traits<char16_t>::length(audio)));
    return info;
}

// ---- Picture ----

int32_t CViewerCore::GetBrightness() const { return m_tiles ? m_tiles->GetBrightness() : 0; }

void CViewerCore::SetBrightness(int32_t value)
{
    if (m_tiles)
        m_tiles->SetBrightness(value);
}

int32_t CViewerCore::GetContrast() const { return m_tiles ? m_tiles->GetContrast() : 0; }

void CViewerCore::SetContrast(int32_t value)
{
    if (m_tiles)
        m_tiles->SetContrast(value);
}

void CViewerCore::SetNoiseReduction(int32_t value)
{
    m_noise = value < 0 ? 0 : value > kNoiseReductionMax ? kNoiseReductionMax : value;
}

void CViewerCore::SetKeepAspect(int32_t on)
{
    if (CFileGroup* group = m_set.FindGroupById(SelectedChannel()))
        group->SetKeepAspect(on);
}

// ---- Digital zoom ----

void CViewerCore::GetZoomRect(double* x, double* y, double* width, double* height, int32_t* percent) const
{
    if (m_tiles)
        m_tiles->GetZoomRect(x, y, width, height, percent);
}

void CViewerCore::SetZoomRect(double x, double y, double width, double height, int32_t percent)
{
    if (m_tiles)
        m_tiles->SetZoomRect(x, y, width, height, percent);
}

void CViewerCore::ResetZoom()
{
    if (m_tiles)
        m_tiles->ResetZoomRects();
}

// ---- Dewarp ----

void CViewerCore::SetFisheyeMode(int32_t lens, int32_t mount, int32_t viewMode)
{
    m_play.SetFisheyeMode(SelectedChannel(), lens, mount, viewMode);
    // Only the plain and panorama views can be zoomed.
    if (m_mainDialog)
        m_mainDialog->EnableZoomButton(viewMode == 0 || viewMode == 2 ? 1 : 0);
}

int32_t CViewerCore::GetSelectedLens(int32_t* lens) { return m_play.GetDewarpLens(SelectedChannel(), lens); }

void CViewerCore::FisheyeMouseDown(int32_t x, int32_t y)
{
    m_play.FisheyeMouseDown(SelectedChannel(), int16_t(x), int16_t(y));
}

void CViewerCore::FisheyeMouseUp(int32_t x, int32_t y)
{
    m_play.FisheyeMouseUp(SelectedChannel(), int16_t(x), int16_t(y));
}

void CViewerCore::FisheyeMouseMove(int32_t x, int32_t y)
{
    m_play.FisheyeMouseMove(SelectedChannel(), int16_t(x), int16_t(y));
}

void CViewerCore::FisheyeDoubleClick(int32_t x, int32_t y)
{
    m_play.FisheyeDoubleClick(SelectedChannel(), int16_t(x), int16_t(y));
}

void CViewerCore::FisheyeMouseWheel(int16_t steps, int16_t second, int32_t x, int32_t y)
{
    m_play.FisheyeMouseWheel(SelectedChannel(), steps, second, int16_t(x), int16_t(y));
}

// ---- Overlays ----

const char* CViewerCore::GetMapKey() const
{
    const CFileGroup* group = m_set.GetGroup(0);
    return group ? group->GetMapKey() : nullptr;
}
