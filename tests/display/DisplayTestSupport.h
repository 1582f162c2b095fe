// Shared pieces of the display tests: synthetic pictures, a recording owner,
// a callback log, and a renderer fixture on a present target with a stepped
// clock and a manual render loop.
#pragma once

#include "display/CD3DRender2.h"
#include "display/IDisplayOwner.h"
#include "platform/core/ClockSource.h"
#include "platform/core/ManualClock.h"
#include "platform/d3d9/Bt601Reference.h"
#include "platform/d3d9/CD3D9TestHooks.h"
#include "platform/d3d9/CPresentTarget.h"
#include "platform/d3d9/IDirect3DSurface9.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Gives renderer tests flat-coloured input and lets them read back what came of it. A picture owns
// its pixel memory and exposes it through a VideoPicture of pointers and strides. The fixture
// wires one renderer to an owner and a callback log that it holds itself; events collect there
// until a test takes them, while pixels are read from the renderer's surfaces. The renderer has to
// go before the object count is checked and the clock is taken away.
struct YuvColour {
    uint8_t y, u, v;
};

// A picture with its own planes.
class CTestPicture {
public:
    // Quadrants in reading order: top left, top right, bottom left, bottom right.
    static CTestPicture Yv12(int32_t w, int32_t h, const YuvColour quadrant[4], int32_t tile = 0)
    {
        CTestPicture p(tile, w, h, kPictureYv12);
        p.m_planes[0].assign(static_cast<size_t>(w) * h, 0);
        // Plane 1 holds V and plane 2 holds U, one sample per 2 x 2 block. The halves round down,
        // so w and h should be even for all luma pixels to have chroma.
        p.m_planes[1].assign(static_cast<size_t>(w / 2) * (h / 2), 0);
        p.m_planes[2].assign(static_cast<size_t>(w / 2) * (h / 2), 0);
        // In a 4 x 4 picture, pixel (3, 1) gives 0 + 1, the top right quadrant, and (0, 2) gives 2
        // + 0, the bottom left.
        auto q = [&](int x, int y) { return quadrant[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.m_planes[0][static_cast<size_t>(y) * w + x] = q(x, y).y;
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                // A chroma sample takes the colour at its block's top left luma pixel, hence the
                // doubled coordinates.
                p.m_planes[1][static_cast<size_t>(y) * (w / 2) + x] = q(2 * x, 2 * y).v;
                p.m_planes[2][static_cast<size_t>(y) * (w / 2) + x] = q(2 * x, 2 * y).u;
            }
        p.Bind(w, w / 2, w / 2);
        return p;
    }

    static CTestPicture SolidYv12(int32_t w, int32_t h, YuvColour c, int32_t tile = 0)
    {
        const YuvColour q[4] = {c, c, c, c};
        return Yv12(w, h, q, tile);
    }

    // Left half one colour, right half another (equal for a solid picture).
    static CTestPicture Bgra(int32_t w, int32_t h, uint32_t left, uint32_t right, int32_t tile = 0)
    {
        CTestPicture p(tile, w, h, kPictureBgra);
        p.m_planes[0].resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = x < w / 2 ? left : right;
                std::memcpy(&p.m_planes[0][(static_cast<size_t>(y) * w + x) * 4], &c, 4);
            }
        // The first stride slot gets the byte count of the whole picture, not of a row: 4 x 2
        // pixels give 32.
        p.Bind(w * h * 4, 0, 0);
        return p;
    }

    VideoPicture& Get() { return m_picture; }
    VideoPicture* operator->() { return &m_picture; }

    // The copied m_picture still points into the other object's planes and format, so Bind must
    // aim it at this object's own; otherwise the copy would dangle once the source is gone.
    CTestPicture(const CTestPicture& other) : m_planes(other.m_planes), m_format(other.m_format), m_picture(other.m_picture)
    {
        Bind(other.m_picture.strides[0], other.m_picture.strides[1], other.m_picture.strides[2]);
    }

private:
    CTestPicture(int32_t tile, int32_t w, int32_t h, int32_t format) : m_format(format)
    {
        m_picture.tile = tile;
        m_picture.width = w;
        m_picture.height = h;
        m_picture.zoomWidth = 1.0;
        m_picture.zoomHeight = 1.0;
        m_picture.aspectWidth = w;
        m_picture.aspectHeight = h;
    }

    // Call this once the planes have their final size, since a later resize may move their memory.
    // A plane left empty, such as the chroma of a BGRA picture, becomes a null pointer.
    void Bind(int32_t s0, int32_t s1, int32_t s2)
    {
        for (int i = 0; i < 3; ++i)
            m_picture.planes[i] = m_planes[i].empty() ? nullptr : m_planes[i].data();
        m_picture.strides[0] = s0;
        m_picture.strides[1] = s1;
        m_picture.strides[2] = s2;
        m_picture.format = &m_format;
    }

    std::vector<uint8_t> m_planes[3];
    int32_t m_format;
    VideoPicture m_picture;
};

// Posts and takes share one lock, so they may come from different threads. Taking swaps the list
// out, so a record is returned once and the next take starts empty.
class CRecordingOwner : public IDisplayOwner {
public:
    void PostError(int32_t code) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors.push_back(code);
    }
    void PostNotify(const DisplayNotify& record) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notifies.push_back(record);
    }
    void* NotifyWindow() const override { return const_cast<CRecordingOwner*>(this); }

    std::vector<int32_t> TakeErrors()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int32_t> out;
        out.swap(m_errors);
        return out;
    }
    std::vector<DisplayNotify> TakeNotifies()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<DisplayNotify> out;
        out.swap(m_notifies);
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<int32_t> m_errors;
    std::vector<DisplayNotify> m_notifies;
};

// Records the device callbacks in order.
struct CCallbackLog {
    std::mutex mutex;
    std::vector<std::string> entries;
    int osdDraws = 0;
    OsdDrawContext lastOsd;

    void Add(const char* entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.emplace_back(entry);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        out.swap(entries);
        return out;
    }
    static HRESULT Created(IDirect3DDevice9*, ID3DXSprite*, const D3DSURFACE_DESC*, void* user)
    {
        static_cast<CCallbackLog*>(user)->Add("created");
        return S_OK;
    }
    static HRESULT Reset(IDirect3DDevice9*, ID3DXSprite*, const D3DSURFACE_DESC*, void* user)
    {
        static_cast<CCallbackLog*>(user)->Add("reset");
        return S_OK;
    }
    static void Destroyed(void* user) { static_cast<CCallbackLog*>(user)->Add("destroyed"); }
    static void Lost(void* user) { static_cast<CCallbackLog*>(user)->Add("lost"); }
    static void Osd(const OsdDrawContext* context)
    {
        auto* log = static_cast<CCallbackLog*>(context->user);
        // OSD draws are counted here and kept out of entries, so Take() returns device events
        // alone and does not reset this count.
        ++log->osdDraws;
        log->lastOsd = *context;
    }
};

// Pitch counts bytes, so the row is found before the cast to 32-bit pixels: with a pitch of 256,
// pixel (3, 2) is at byte 512 + 12. The coordinates are not checked and must lie on the surface.
inline uint32_t SurfacePixel(IDirect3DSurface9* s, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(s->Bits() + static_cast<size_t>(y) * s->Pitch())[x];
}

inline QPoint Centre(const RECT& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class RendererFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CD3D9TestHooks::Reset();
        platform::SetClockSource(&m_clock);
        // Counted before a renderer exists, so TearDown sees only what the test itself left
        // behind.
        m_baseline = IUnknown::LiveObjects();
    }

    void TearDown() override
    {
        // The renderer goes first: its release must finish before the live count is compared, and
        // while the clock, log and owner it was given still exist. The clock source is cleared
        // after that because m_clock dies with the fixture.
        m_renderer.reset();
        EXPECT_EQ(IUnknown::LiveObjects(), m_baseline) << "objects left after the full release";
        platform::SetClockSource(nullptr);
        CD3D9TestHooks::Reset();
    }

    // The callbacks are set before the caller can start the renderer, so the first device creation
    // is logged too. A second call destroys the earlier renderer, and references to it become
    // invalid.
    CD3DRender2& MakeRenderer(bool ex = true)
    {
        m_renderer = std::make_unique<CD3DRender2>();
        m_renderer->SetManualRenderLoop(true);
        m_renderer->SetExModeSetting(ex);
        m_renderer->SetOwner(&m_owner);
        m_renderer->SetCallbackUser(&m_log);
        m_renderer->SetDeviceCreatedCallback(&CCallbackLog::Created);
        m_renderer->SetDeviceDestroyedCallback(&CCallbackLog::Destroyed);
        m_renderer->SetDeviceLostCallback(&CCallbackLog::Lost);
        m_renderer->SetDeviceResetCallback(&CCallbackLog::Reset);
        m_renderer->SetOsdDrawCallback(&CCallbackLog::Osd);
        return *m_renderer;
    }

    // Started as the display starts it (window 100 x 100 first), then sized.
    CD3DRender2& StartRenderer(uint32_t tiles, int width, int height, bool ex = true)
    {
        CD3DRender2& r = MakeRenderer(ex);
        m_target.SetClientSize(100, 100);
        EXPECT_EQ(r.Start(&m_target, tiles, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0), 1);
        r.SetWindowSize(100, 100);
        // The target is resized before the renderer is told, so the two sizes agree when
        // SetWindowSize runs.
        m_target.SetClientSize(width, height);
        r.SetWindowSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        // Drops the events of starting and sizing, so a test sees only what it causes. Posted
        // errors are kept: TakeErrors() still returns any from the start.
        m_log.Take();
        m_owner.TakeNotifies();
        return r;
    }

    uint32_t Composite(int x, int y) { return SurfacePixel(m_renderer->CompositeSurface(), x, y); }
    uint32_t Osd(int x, int y) { return SurfacePixel(m_renderer->OsdSurface(), x, y); }
    RECT TileRect(int tile)
    {
        // The call's result is ignored; zeroing first means a rectangle it leaves unwritten reads
        // as empty.
        RECT r{};
        m_renderer->GetTileRect(tile, &r);
        return r;
    }

    platform::CManualClock m_clock;
    int32_t m_baseline = 0;
    CPresentTarget m_target;
    CRecordingOwner m_owner;
    CCallbackLog m_log;
    std::unique_ptr<CD3DRender2> m_renderer;
};
