// Recording fakes of the pipeline's neighbours: the viewer controller, the
// tile window and the Warplens table. Values a worker reads are atomics and
// the records are under one mutex, so the fakes serve threaded tests too.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "playback/IKavPlayControl.h"
#include "playback/ITileDisplay.h"
#include "playback/IViewerCore.h"
#include "playback/VideoPicture.h"
#include "playback/WarplensTable.h"

class CFakeViewer : public IViewerCore {
public:
    std::atomic<int32_t> speed{1}, slow{0}, layout{0}, noise{0}, watermark{0}, lastCommand{0},
        selectedTile{-1};
    std::atomic<int32_t> pauses{0}, zoomPushes{0};
    std::mutex mutex;
    std::vector<int32_t> forgedNotices, dewarpViews;

    int32_t GetSpeed() const override { return speed; }
    int32_t IsSlowMode() const override { return slow; }
    int32_t GetLayout() const override { return layout; }
    int32_t GetNoiseReduction() const override { return noise; }
    int32_t IsWatermarkCheckOn() const override { return watermark; }
    int32_t GetLastCommand() const override { return lastCommand; }
    int32_t GetSelectedTile() const override { return selectedTile; }
    void* GetMainWindow() const override { return const_cast<CFakeViewer*>(this); }
    void RequestPause() override { ++pauses; }
    void PostForgedNotice(int32_t channel) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        forgedNotices.push_back(channel);
    }
    void SetDewarpView(int32_t view) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        dewarpViews.push_back(view);
    }
    void PushZoomPicture(const VideoPicture&, int32_t) override { ++zoomPushes; }
};

// A play control that is only its stream map, for the read-ahead thread.
class CFakePlayControl : public IKavPlayControl {
public:
    const StreamMap& GetStreamMap() const override { return map; }
    StreamMap map;
};

// What the tile window was handed: a summary of each picture.
struct RenderedPicture {
    int32_t tile, width, height, format;
    LocalSeconds frameTime1;
    FrameTime frameTime2;
    int32_t firstStride;
    uint8_t firstByte;
    // Packed pictures: pixels whose colour is not black.
    int64_t litPixels;
};

// Like the real tile window, it draws nothing while its rectangle is empty
// (before the first layout with a size): the last picture of each tile is
// kept and drawn when SetRect gives the rectangle a size.
class CFakeTileDisplay : public ITileDisplay {
public:
    std::mutex mutex;
    std::vector<RenderedPicture> rendered;
    std::map<int32_t, RenderedPicture> kept;
    std::vector<std::string> calls;
    TileRect rect{0, 0, 640, 480};
    // Answer for planar pictures (packed always succeed).
    int32_t planarAnswer = 0;
    LocalSeconds frameTime = 0;

    LocalSeconds GetTileFrameTime(int32_t) override { return frameTime; }
    void GetTileZoomRect(int32_t, VideoPicture* p) override
    {
        p->zoomWidth = 0.5;
        p->zoomHeight = 0.5;
    }
    void SetTileText(int32_t tile, const char*) override { Record("text", tile); }
    TileRect GetTileRect(int32_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return rect;
    }
    // The layout: every tile gets the rectangle; pictures kept are drawn.
    void SetRect(const TileRect& r)
    {
        std::lock_guard<std::mutex> lock(mutex);
        rect = r;
        if (IsEmpty(rect))
            return;
        for (const auto& [tile, picture] : kept)
            rendered.push_back(picture);
        kept.clear();
    }
    void ClearTile(int32_t tile) override { Record("clear", tile); }
    void ResetTileFrameTime(int32_t tile) override { Record("resetTimes", tile); }
    void SetKeepAspect(int32_t tile, int32_t on) override { Record("aspect" + std::to_string(on), tile); }
    int32_t RenderFrame(const VideoPicture& p) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        const int32_t format = p.format ? *p.format : 0;
        if (format == kPictureFormatPlanar && planarAnswer != 0)
            return planarAnswer;
        const RenderedPicture picture{p.tile, p.width, p.height, format, p.frameTime1, p.frameTime2,
                                      p.strides[0], p.planes[0] ? p.planes[0][0] : uint8_t(0),
                                      format == kPictureFormatBgra ? LitPixels(p) : 0};
        if (IsEmpty(rect))
            kept[p.tile] = picture;
        else
            rendered.push_back(picture);
        return 0;
    }
    size_t RenderedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return rendered.size();
    }
    // Whether the last picture of each of tiles 0 to tiles - 1 is of second
    // `second` (UTC) or later.
    bool LastPerTileFrom(uint32_t second, int32_t tiles)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (int32_t tile = 0; tile < tiles; ++tile) {
            auto last = std::find_if(rendered.rbegin(), rendered.rend(),
                                     [&](const RenderedPicture& r) { return r.tile == tile; });
            if (last == rendered.rend() || last->frameTime2 < second)
                return false;
        }
        return true;
    }

private:
    static bool IsEmpty(const TileRect& r) { return r.right <= r.left || r.bottom <= r.top; }
    static int64_t LitPixels(const VideoPicture& p)
    {
        int64_t lit = 0;
        const int64_t pixels = int64_t(p.width) * p.height;
        for (int64_t i = 0; p.planes[0] && i < pixels; ++i) {
            const uint8_t* px = p.planes[0] + i * 4;
            lit += (px[0] | px[1] | px[2]) != 0;
        }
        return lit;
    }
    void Record(const std::string& what, int32_t tile)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(what + ":" + std::to_string(tile));
    }
};

// A Warplens stand-in: records calls; output size fixed by the test.
struct FakeWarplens {
    static FakeWarplens& Get();
    static WarplensTable Table();
    void Reset();

    std::mutex mutex;
    std::vector<std::string> calls;
    int inW = 320, inH = 320, outW = 200, outH = 100;
    int live = 0;
    WarplensPtzList positions{};
};
