// What the channel pipeline needs from the viewer controller: the transport
// values the user sets (read on worker threads without a lock, so the
// controller keeps them in atomics), and the few calls a worker makes towards
// the user interface. Calls named Request/Post/Set/Push here are made on
// worker threads, sometimes under a worker's lock: implementations post them
// to the user-interface thread or copy into a locked queue, and never block.
#pragma once

#include <cstdint>
#include <string>

#include "backup/FrameTime.h"
#include "backup/TimeZoneInformation.h"

struct VideoPicture;

struct StreamInfo {
    std::string videoCodec;
    int32_t width = 0;
    int32_t height = 0;
    std::string audioCodec;
};

class IViewerCore {
public:
    virtual ~IViewerCore() = default;

    // Signed speed (1 normal, 2, 4, 8, 16; negative backward).
    virtual int32_t GetSpeed() const = 0;
    virtual int32_t IsSlowMode() const = 0;
    // Tile container layout id; 0 is the one-tile layout.
    virtual int32_t GetLayout() const = 0;
    virtual int32_t GetNoiseReduction() const = 0;
    virtual int32_t IsWatermarkCheckOn() const = 0;
    // 1 Stop, 2 Pause, others playing.
    virtual int32_t GetLastCommand() const = 0;
    virtual int32_t GetSelectedTile() const = 0;
    // The main window, given to the engine port as its window.
    virtual void* GetMainWindow() const = 0;
    // Read by the play control: the channel a tile shows (-1 none) and the
    // UTC second last reported by the tile window.
    virtual int32_t GetTileChannel(int32_t /*tile*/) const { return -1; }
    virtual FrameTime GetCurrentTime() const { return 0; }
    // Called on the scheduler thread with each new second's GPS text: the
    // camera list queues it under its own lock.
    virtual void ForwardGpsText(uint32_t /*second*/, const TIME_ZONE_INFORMATION& /*zone*/,
                                std::string /*format*/, std::string /*content*/)
    {
    }

    // Called by the main view's tile window on the GUI thread. Neutral
    // defaults, so that fakes need not implement them.
    // Whether the tiles draw their titles, times, info and meta lines.
    virtual int32_t IsOsdOn() const { return 0; }
    // Codec names and picture size of a channel (empty names when unknown).
    virtual StreamInfo GetStreamInfo(int32_t /*channelId*/) const { return {}; }
    // The recorder-local and UTC seconds of the picture shown, and its channel.
    virtual void SetCurrentTime(LocalSeconds /*local*/, FrameTime /*utc*/, int32_t /*channelId*/) {}
    // The user selected a tile (flag 1 from the tile window).
    virtual void SelectTile(int32_t /*tile*/, int32_t /*flag*/) {}
    virtual void OpenSingleView(int32_t /*tile*/) {}
    virtual void RemoveSelectedChannel() {}
    // Mouse input for the dewarp view, in the tile's picture coordinates.
    virtual void FisheyeDoubleClick(int32_t /*x*/, int32_t /*y*/) {}
    virtual void FisheyeMouseWheel(int16_t /*steps*/, int16_t /*quadrant*/, int32_t /*x*/, int32_t /*y*/) {}
    virtual void FisheyeMouseUp(int32_t /*x*/, int32_t /*y*/) {}
    virtual void FisheyeMouseDown(int32_t /*x*/, int32_t /*y*/) {}
    virtual void FisheyeMouseMove(int32_t /*x*/, int32_t /*y*/) {}

    // Posts the pause request to the playback bar.
    virtual void RequestPause() = 0;
    // Posts the forged-video notice for a channel.
    virtual void PostForgedNotice(int32_t channelId) = 0;
    // Asks the dewarp toolbar to show a view code (posted).
    virtual void SetDewarpView(int32_t viewCode) = 0;
    // Copies the picture into the zoom panel's one-picture queue.
    virtual void PushZoomPicture(const VideoPicture& picture, int32_t viewChanged) = 0;
};
