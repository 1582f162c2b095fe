// What the channel pipeline needs from the viewer controller: the transport
// values the user sets (read on worker threads without a lock, so the
// controller keeps them in atomics), and the few calls a worker makes towards
// the user interface. Calls named Request/Post/Set/Push here are made on
// worker threads, sometimes under a worker's lock: implementations post them
// to the user-interface thread or copy into a locked queue, and never block.
#pragma once

#include <cstdint>
#include <string>

#include "backup/TimeZoneInformation.h"

struct VideoPicture;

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
    virtual uint32_t GetCurrentTime() const { return 0; }
    // Called on the scheduler thread with each new second's GPS text: the
    // camera list queues it under its own lock.
    virtual void ForwardGpsText(uint32_t /*second*/, const TIME_ZONE_INFORMATION& /*zone*/,
                                std::string /*format*/, std::string /*content*/)
    {
    }

    // Posts the pause request to the playback bar.
    virtual void RequestPause() = 0;
    // Posts the forged-video notice for a channel.
    virtual void PostForgedNotice(int32_t channelId) = 0;
    // Asks the dewarp toolbar to show a view code (posted).
    virtual void SetDewarpView(int32_t viewCode) = 0;
    // Copies the picture into the zoom panel's one-picture queue.
    virtual void PushZoomPicture(const VideoPicture& picture, int32_t viewChanged) = 0;
};
