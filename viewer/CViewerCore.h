// CViewerCore: the viewer controller, the one object through which the user
// interface drives playback. Owns the backup set and the play control; knows
// the main dialog, camera list, tile container and playback bar through small
// interfaces, and runs its dialogs through a dialog runner and a string table.
// Threads: everything runs on the user-interface thread, except the
// IViewerCore reads (speed, slow flag, layout, noise level, watermark flag,
// last command, selected tile, tile channels, current time), which the play
// control's workers make without a lock, and the calls that only post or
// queue (RequestPause, PostForgedNotice, SetDewarpView, PushZoomPicture,
// ForwardGpsText). The values those threads read are atomics written on the
// user-interface thread; the tile answers are mirrors of the tile container's,
// refreshed after every call that may change them (SyncTiles) and once per
// display tick. No lock of its own; the play control locks for itself.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "backup/CKavFileSet.h"
#include "backup/TimeZoneInformation.h"
#include "playback/CKavPlayControl.h"
#include "playback/IViewerCore.h"
#include "playback/TileCount.h"
#include "viewer/ViewerCommand.h"

class ICameraList;
class IDialogRunner;
class IMainDialog;
class IPlaybackBar;
class IStringTable;
class ITileContainer;
class ITimeline;

class CViewerCore : public IViewerCore {
public:
    // The time line has a row per channel id (at least ids 0-15) and, after
    // them, the row a tile without a channel selects.
    static constexpr int32_t kTimelineChannelRows = 16;
    static constexpr int32_t kPassPhraseBytes = 255;

    // manual: the play control starts no thread (tests turn it by hand).
    explicit CViewerCore(bool manual = false);
    ~CViewerCore() override;
    CViewerCore(const CViewerCore&) = delete;
    CViewerCore& operator=(const CViewerCore&) = delete;

    // Before LoadSet: where the dialogs run and the texts come from.
    void SetDialogs(IDialogRunner* dialogs, IStringTable* strings);

    // ---- Loading and closing ----
    int32_t LoadSet(IMainDialog* mainDialog, ICameraList* cameraList, ITileContainer* tiles,
                    IPlaybackBar* playbackBar, const std::vector<std::string>& paths,
                    const std::string& workFolder);
    int32_t CheckMemoryBudget(CFileGroup* group);
    // 1 in a 64-bit process (the larger budget applies); SetWow64 overrides it.
    int32_t IsWow64() const { return m_wow64; }
    void SetWow64(int32_t on) { m_wow64 = on ? 1 : 0; }
    void CloseAll();
    int32_t IsLoaded() const { return m_loaded; }
    const std::string& GetWorkFolder() const { return m_workFolder; }
    const char* GetPassword() const { return m_passPhrase; }
    static ITileDisplay* GetTileWindow();
    CKavFileSet& GetFileSet() { return m_set; }
    // How the latest load went (its scans are numbered on across loads).
    const CLoadProgress& GetLoadProgress() const { return m_loadProgress; }
    // Runs on the loading thread after each step of a file's scan, for a
    // caller that follows the load (tests hold a scan there); before LoadSet.
    void WatchScanSteps(std::function<void(const CLoadProgress&)> watcher)
    {
        m_scanStepWatcher = std::move(watcher);
    }
    CKavPlayControl& GetPlayControl() { return m_play; }

    // ---- Transport ----
    int32_t DoCommand(int8_t command, int8_t speed, uint32_t second);
    void Play();
    void Pause();
    void Stop();
    void Step(int8_t command);
    void SlowPlay(int8_t speed);
    void ChangeSpeed(int8_t speed);
    void NextRecord();
    void PreRecord();
    // A time-line second (recorder-local) to a seek, across the daylight-saving changes.
    void SeekWithDst(LocalSeconds local, int32_t unused = 0);
    void RequestPause() override;
    // The tile window's report of the picture it shows.
    void SetCurrentTime(LocalSeconds local, FrameTime utc, int32_t channelId) override;
    FrameTime GetCurrentTime() const override { return m_currentTime.load(); }
    int32_t GetSpeed() const override { return int8_t(m_speed.load()); }
    int32_t IsSlowMode() const override { return m_slow.load(); }
    int32_t GetLastCommand() const override { return m_lastCommand.load(); }
    void SetVolume(int32_t volume) { m_play.SetVolume(volume); }
    void SetMute(int32_t on) { m_play.SetMute(on); }

    // ---- Flags and notices ----
    int32_t IsWatermarkCheckOn() const override { return m_watermarkCheck.load(); }
    void SetWatermarkCheck(int32_t on) { m_watermarkCheck = on; }
    void PostForgedNotice(int32_t channelId) override;
    void ShowForgedNotice(int32_t channelId);
    int32_t HasGpsData() const { return m_gps; }
    int32_t IsOsdOn() const override { return m_osd.load(); }
    void SetOsdOn(int32_t on) { m_osd = on; }
    int32_t GetDstFlag() const { return m_dstFlag; }

    // ---- Tiles ----
    int32_t GetSelectedTile() const override { return m_selectedTile.load(); }
    void SelectTile(int32_t tile, int32_t update) override;
    int32_t GetTileChannel(int32_t tile) const override;
    int32_t GetChannelTile(int32_t channelId) const;
    int32_t HasTileStream(int32_t tile) const;
    int32_t IsTileVisible(int32_t tile) const;
    int32_t GetLayout() const override { return m_layout.load(); }
    // Split layouts of 1, 4, 6, 9, 12 or 16 tiles.
    void SetLayout(int32_t tiles);
    void SetLayout1() { SetLayout(1); }
    void SetLayout4() { SetLayout(4); }
    void SetLayout6() { SetLayout(6); }
    void SetLayout9() { SetLayout(9); }
    void SetLayout12() { SetLayout(12); }
    void SetLayout16() { SetLayout(16); }
    void OpenSingleView(int32_t tile) override;
    void ShowChannelGroup(int32_t tile);
    // The tile container hands the shown channels back after a layout run.
    void ApplyTileChannels(const int32_t shown[], const int32_t ids[], uint32_t count,
                           LocalSeconds shownTime = 0);
    void ShowChannel(int32_t channelId, uint32_t second);
    void RemoveSelectedChannel() override;
    void Snapshot();
    void Print();
    void RedrawAll() { m_play.RedrawAll(); }
    StreamInfo GetStreamInfo(int32_t channelId) const override;
    // Copies the tile container's answers into the mirrors the workers read;
    // the container calls it when it changes them on its own.
    void SyncTiles();
    VideoPictureCopy GetTilePicture(int32_t tile) { return m_play.GetTilePicture(tile); }
    // ---- Picture ----
    void SetDeinterlace(int32_t on) { m_play.SetDeinterlace(on); }
    int32_t GetBrightness() const;
    void SetBrightness(int32_t value);
    int32_t GetContrast() const;
    void SetContrast(int32_t value);
    int32_t GetNoiseReduction() const override { return m_noise.load(); }
    // Clamped to 0-5.
    void SetNoiseReduction(int32_t value);
    void SetKeepAspect(int32_t on);
    // ---- Digital zoom of the selected tile ----
    void GetZoomRect(double* x, double* y, double* width, double* height, int32_t* percent) const;
    void SetZoomRect(double x, double y, double width, double height, int32_t percent);
    void ResetZoom();
    // ---- Dewarp of the selected channel ----
    void SetFisheyeMode(int32_t lens, int32_t mount, int32_t viewMode);
    int32_t GetSelectedLens(int32_t* lens);
    void FisheyeMouseDown(int32_t x, int32_t y) override;
    void FisheyeMouseUp(int32_t x, int32_t y) override;
    void FisheyeMouseMove(int32_t x, int32_t y) override;
    void FisheyeDoubleClick(int32_t x, int32_t y) override;
    void FisheyeMouseWheel(int16_t steps, int16_t second, int32_t x, int32_t y) override;
    void SetDewarpView(int32_t view) override;
    void PushZoomPicture(const VideoPicture& picture, int32_t viewChanged) override;
    void ForwardGpsText(uint32_t second, const TIME_ZONE_INFORMATION& zone, std::string format,
                        std::string content) override;
    void* GetMainWindow() const override;
    // Group 0's current map key; null without a group.
    const char* GetMapKey() const;
    ICameraList* GetCameraList() const { return m_cameraList; }
    // The camera list's file-drop hook: the set is the one found beside the
    // program, so a dropped path is not opened.
    void DropFile(const std::string& /*path*/) {}

private:
    struct LoadRange {
        uint32_t earliest = 0;
        uint32_t latest = 0;
        int32_t referenceYear = 0, referenceMonth = 0, referenceDay = 0;
    };

    std::string Text(int32_t id, size_t maxCharacters);
    void ShowNoFilesBox();
    void ShowInsufficientResource();
    int LoadFiles(const std::vector<std::string>& paths);
    bool AskPassPhrase();
    bool AnyGroupEncrypted() const;
    bool AllGroupsAccept(const char* passPhrase);
    void ChooseLayout(bool bigMode);
    void FillTimeline(LoadRange* range);
    void AddGroupSpans(CFileGroup& group, LoadRange* range);
    void MarkDstHour(const LoadRange& range);
    void PlaceFirstChannels(bool bigMode);
    void ApplyRecordedView(CFileGroup& group);
    void ShowDewarpOfTileZero();
    // The dewarp toolbar gets the channel's stream's lens, mount and view.
    void ShowDewarpOf(int32_t channel);
    void SetSpeedText(const std::string& text);
    ITimeline* Timeline() const;
    int32_t SelectedChannel() const { return GetTileChannel(GetSelectedTile()); }
    bool AnyTileShowsChannel() const;

    IMainDialog* m_mainDialog = nullptr;
    ICameraList* m_cameraList = nullptr;
    ITileContainer* m_tiles = nullptr;
    IPlaybackBar* m_playbackBar = nullptr;
    IDialogRunner* m_dialogs = nullptr;
    IStringTable* m_strings = nullptr;
    // Declared so that the play control goes before the set it reads.
    CKavFileSet m_set;
    CLoadProgress m_loadProgress;
    std::function<void(const CLoadProgress&)> m_scanStepWatcher;
    CKavPlayControl m_play;
    bool m_playInitialised = false;
    std::atomic<int32_t> m_lastCommand{VIEWER_STOP};
    std::atomic<FrameTime> m_currentTime{0};
    std::atomic<int32_t> m_slow{0};
    std::atomic<int32_t> m_speed{1};
    std::atomic<int32_t> m_watermarkCheck{0};
    std::atomic<int32_t> m_osd{0};
    int32_t m_loaded = 0;
    int32_t m_gps = 0;
    std::string m_noFilesMessage;
    std::atomic<int32_t> m_noise{0};
    TIME_ZONE_INFORMATION m_zone{};
    int64_t m_dstStart = 0;
    int64_t m_dstEnd = 0;
    int32_t m_dstFlag = 0;
    // The time line's row for "no channel": past every channel id of the set.
    int32_t m_noChannelRow = kTimelineChannelRows;
    char m_passPhrase[kPassPhraseBytes] = {};
    int32_t m_wow64;
    std::atomic<int32_t> m_selectedTile{-1};
    std::atomic<int32_t> m_layout{0};
    std::array<std::atomic<int32_t>, kTileCount> m_tileChannel;
    std::string m_workFolder;
};
