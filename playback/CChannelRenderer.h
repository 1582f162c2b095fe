// CChannelRenderer: a channel's render worker. Its thread takes frames from
// the media stream, keeps the last picture (planes owned), optionally
// deinterlaces it, dewarps fisheye pictures through Warplens or converts
// them to packed BGRA, and hands the result to the tile window. Also serves
// snapshots (GetPicture) and the dewarp mouse steering.
// Threads: its render thread; the command thread (fisheye settings, mouse,
// GetPicture, tile). Locks: m_pictureLock guards the current picture and the
// conversion buffer; m_dewarpLock guards the Warplens handle, lens, mount,
// view and the dewarp picture. Order: picture lock, then dewarp lock.
// Flags other threads read are atomics. The thread is kept by the launcher:
// a stop that times out is joined before a restart or destruction. Between
// frames the thread waits on its wake event (a frame pushed, a redraw asked
// for, stop), or until the next redraw may be drawn.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backup/CMediaFrame.h"
#include "platform/core/CEvent.h"
#include "platform/core/CLock.h"
#include "platform/core/CThreadLauncher.h"
#include "playback/VideoPicture.h"
#include "playback/WarplensTable.h"

class CMediaStream;
class IViewerCore;
class ITileDisplay;

// A dewarp position as the backup file stores it.
struct ViewPositionRecord {
    int32_t reserved[2];
    float pan, tilt, zoom;
};

class CChannelRenderer : public CThreadLauncher {
public:
    CChannelRenderer(CMediaStream* stream, IViewerCore* viewer, bool manual = false);
    ~CChannelRenderer() override;

    // Process-wide: the main view's tile window, the bound Warplens table and
    // the convert-to-BGRA flag (set for good once planar upload fails).
    static void SetTileDisplay(ITileDisplay* display);
    static ITileDisplay* GetTileDisplay();
    static void SetWarplens(const WarplensTable* table);
    static const WarplensTable* GetWarplensTable();
    static bool GetConvertToBgra();
    static void ResetConvertToBgra();

    // run 1 starts the thread (when none runs); 0 stops it, waiting up to 3 s.
    void Start(int32_t run);
    bool IsThreadRunning() const { return m_manual ? m_manualRun.load() : IsRunning(); }
    // One turn of the thread body; tests drive it in manual mode.
    void RunTurn();
    // A frame waits in the media stream.
    void Wake() { m_wake.Set(); }

    void SetTile(int32_t tile);
    int32_t GetTile() const { return m_tile.load(); }
    int32_t RenderPicture(int32_t force, int32_t elapsed);
    void Redraw();
    VideoPictureCopy GetPicture();
    void DropLastPicture();
    void ClearTile();
    // The tile window forgets this tile's frame times.
    void ResetTileFrameTime();
    int32_t GetWidth();
    int32_t GetHeight();
    CodecFlag GetVideoCodec();
    int32_t GetDewarpLens(int32_t* lens);
    void SetDeinterlace(int32_t on) { m_deinterlace = on; }
    void SetRecordedView(int32_t index) { m_recordedView = index; }
    void SetLensId(int32_t lens) { m_lensId = lens; }
    int32_t GetLensId() const { return m_lensId.load(); }
    int32_t GetMount() const { return m_mount.load(); }
    int32_t GetViewMode() const { return m_viewCode.load(); }
    int32_t IsRedrawPending() const { return m_redrawPending.load(); }
    int32_t IsDragging() const { return m_dragging.load(); }
    void SetFisheyeMode(int32_t lens, int32_t mount, int32_t viewCode);
    void SetPositions(int32_t count, const ViewPositionRecord* records);
    void GetPositions(int32_t* count, ViewPositionRecord* records);
    void FisheyeMouseDown(int16_t x, int16_t y);
    void FisheyeMouseUp(int16_t x, int16_t y);
    void FisheyeMouseMove(int16_t x, int16_t y);
    void FisheyeDoubleClick(int16_t x, int16_t y);
    void FisheyeMouseWheel(int16_t steps, int16_t unused, int16_t x, int16_t y);

    // Warplens value maps.
    static int32_t CameraTypeOfLens(int32_t lens);
    static int32_t MountTypeOf(int32_t mount);
    static int32_t ViewModeOf(int32_t viewCode);
    static bool CropsForDewarp(int32_t lens, int32_t width, int32_t height);

protected:
    void Run() override;
    void WakeForStop() override { m_wake.Set(); }

private:
    // A turn without its rest. kIdle: no frame waited; kPassedOver: a frame
    // this tile does not draw (no tile, not video, skipped); kTaken: any
    // other frame.
    enum class TurnResult { kIdle, kPassedOver, kTaken };
    TurnResult TakeTurn();
    // How long an idle thread may wait before its next turn.
    uint32_t IdleWait() const;
    void RequestRedraw();
    uint32_t ElapsedSinceRender() const;
    void TakeFrame(CMediaFrame& frame);
    // Both under the dewarp lock.
    bool DewarpInto(VideoPicture* picture);
    bool RenderLocked(int32_t force, int32_t elapsed, bool* showOverview, bool* retry);
    void MakeHandle();
    bool ConvertToBgra(const VideoPicture& source, int32_t width, int32_t height, bool crop);
    bool MouseCall(int event, int16_t steps, int16_t x, int16_t y, bool wheel);

    const bool m_manual;
    std::atomic<bool> m_manualRun{false};
    CMediaStream* const m_stream;
    IViewerCore* const m_viewer;

    VideoPicture m_current;
    ByteBuffer m_currentPlanes[3];
    std::vector<uint8_t> m_convert;
    int32_t m_convertWidth = 0;
    VideoPicture m_dewarp;
    std::vector<uint8_t> m_dewarpBuffer;
    FISHEYE_HANDLE m_handle = nullptr;
    std::atomic<int32_t> m_lensId{0};
    std::atomic<int32_t> m_recordedView{1};
    std::atomic<int32_t> m_mount{0};
    std::atomic<int32_t> m_viewCode{1};
    std::atomic<int32_t> m_viewChanged{0};
    std::atomic<int32_t> m_tile{-1};
    LocalSeconds m_lastTime1 = 0;
    FrameTime m_lastTime2 = 0;
    std::string m_title;
    CodecFlag m_videoCodec = 0;
    CLock m_pictureLock;
    CLock m_dewarpLock;
    std::atomic<uint32_t> m_lastRender{0};
    std::atomic<int32_t> m_deinterlace{0};
    std::atomic<int32_t> m_dragging{0};
    std::atomic<int32_t> m_redrawPending{0};
    CEvent m_wake{false, false};
};
