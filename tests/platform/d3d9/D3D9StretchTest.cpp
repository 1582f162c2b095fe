// StretchRect: format conversion, scaling, refusals and the bound-scaler seam.
#include "D3D9TestDevice.h"

#include "platform/d3d9/CStretchBlitter.h"

#include <cmath>
#include <cstring>

#include "platform/d3d9/Bt601Reference.h"

namespace {

// Tests StretchRect by filling a source surface with known bytes, stretching it onto a render
// target and reading single pixels back. YUV results are held against a reference conversion with
// a small tolerance, while packed RGB results must match bit for bit. One test feeds calls that
// must be refused, another binds a fake scaler and tells from the pixels which path drew them.
// Surfaces are released by hand before a test ends, because the fixture compares the live-object
// count afterwards.
struct Yuv {
    uint8_t y, u, v;
};

}  // namespace

class D3D9Stretch : public D3D9TestDevice {
protected:
    // A YV12 surface whose quadrants hold the four given colours.
    IDirect3DSurface9* MakeYv12(uint32_t w, uint32_t h, const Yuv quadrant[4])
    {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(m_device->CreateOffscreenPlainSurface(w, h, D3DFMT_YV12, 0, &s, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        s->LockRect(&locked, nullptr, 0);
        auto* bits = static_cast<uint8_t*>(locked.pBits);
        const size_t pitch = static_cast<size_t>(locked.Pitch);
        // The index is 0 top left, 1 top right, 2 bottom left, 3 bottom right. With w = 64 and h =
        // 32 the point (40, 5) gives 0 + 1, the top right colour.
        auto q = [&](uint32_t x, uint32_t y) { return quadrant[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)]; };
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                bits[y * pitch + x] = q(x, y).y;
        // YV12 keeps V before U. Y takes pitch * h bytes, then both chroma planes follow with half
        // the pitch and half the rows. For a pitch of 64 and h = 32, V starts at 2048 and U at
        // 2048 + 32 * 16 = 2560.
        uint8_t* v = bits + pitch * h;
        uint8_t* u = v + pitch / 2 * (h / 2);
        for (uint32_t y = 0; y < h / 2; ++y)
            for (uint32_t x = 0; x < w / 2; ++x) {
                // One chroma sample serves a 2 x 2 block of pixels, so the colour is looked up at
                // the block's top left pixel. Quadrant edges have to fall on even coordinates, or
                // a block would straddle two colours.
                v[y * pitch / 2 + x] = q(2 * x, 2 * y).v;
                u[y * pitch / 2 + x] = q(2 * x, 2 * y).u;
            }
        s->UnlockRect();
        return s;
    }
};

TEST_F(D3D9Stretch, Yv12ConvertsWithBt601AndKeepsQuadrantsWhenScaled)
{
    const Yuv colours[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146}};
    IDirect3DSurface9* source = MakeYv12(64, 32, colours);
    IDirect3DSurface9* target = MakeTarget(40, 40);
    const RECT into{4, 4, 36, 20};  // half the size
    ASSERT_EQ(m_device->StretchRect(source, nullptr, target, &into, D3DTEXF_LINEAR), D3D_OK);
    // The 32 x 16 destination splits at x = 20 and y = 12. The probes stay at least 4 pixels from
    // those lines, so linear filtering cannot blend in a neighbour. Probe (28, 16) maps back to
    // about (48, 24), in the bottom right quadrant.
    const int probes[4][2] = {{8, 6}, {28, 6}, {8, 16}, {28, 16}};
    for (int k = 0; k < 4; ++k) {
        const uint32_t expected = ReferenceArgb(colours[k].y, colours[k].u, colours[k].v);
        EXPECT_TRUE(NearArgb(Pixel(target, probes[k][0], probes[k][1]), expected, 2))
            << "quadrant " << k << std::hex << " got " << Pixel(target, probes[k][0], probes[k][1]) << " want "
            << expected;
    }
    EXPECT_EQ(Pixel(target, 3, 3), 0u) << "outside the destination stays untouched";
    source->Release();
    target->Release();
}

TEST_F(D3D9Stretch, PackedFormatsConvertExactly)
{
    struct Case {
        D3DFORMAT format;
        std::vector<uint8_t> pixel;
        uint32_t expected;
    };
    // Bytes stand in memory order, lowest first: 30 20 10 is blue, green, red and reads as 102030.
    // The 16-bit entries are the words 0xF81F and 0x03E0, whose full 5-bit fields must widen to
    // FF. Alpha is expected as FF even where the unused byte is 0.
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, {0x30, 0x20, 0x10, 0x00}, 0xFF102030u},
        {D3DFMT_R8G8B8, {0x30, 0x20, 0x10}, 0xFF102030u},
        {D3DFMT_R5G6B5, {0x1F, 0xF8}, 0xFFFF00FFu},     // red and blue full, green 0
        {D3DFMT_X1R5G5B5, {0xE0, 0x03}, 0xFF00FF00u},   // green full
    };
    for (const Case& c : cases) {
        IDirect3DSurface9* source = nullptr;
        ASSERT_EQ(m_device->CreateOffscreenPlainSurface(4, 4, c.format, 0, &source, nullptr), D3D_OK);
        // Filtering equal pixels changes nothing, so a source of one colour lets the uneven
        // stretch from 4 x 4 to 9 x 7 be compared exactly at both corners.
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                std::memcpy(source->Bits() + y * source->Pitch() + x * c.pixel.size(), c.pixel.data(), c.pixel.size());
        IDirect3DSurface9* target = MakeTarget(9, 7);
        ASSERT_EQ(m_device->StretchRect(source, nullptr, target, nullptr, D3DTEXF_LINEAR), D3D_OK);
        EXPECT_EQ(Pixel(target, 0, 0), c.expected) << c.format;
        EXPECT_EQ(Pixel(target, 8, 6), c.expected) << c.format;
        source->Release();
        target->Release();
    }
}

TEST_F(D3D9Stretch, Yuy2UsesThePairsChroma)
{
    IDirect3DSurface9* source = nullptr;
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(4, 2, D3DFMT_YUY2, 0, &source, nullptr), D3D_OK);
    // The byte order is Y, U, Y, V: two neighbouring pixels share one U and one V. Four bytes
    // cover two pixels, so two copies fill a row of four.
    const uint8_t pair[4] = {145, 54, 145, 34};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            std::memcpy(source->Bits() + y * source->Pitch() + 4 * x, pair, 4);
    IDirect3DSurface9* target = MakeTarget(4, 2);
    ASSERT_EQ(m_device->StretchRect(source, nullptr, target, nullptr, D3DTEXF_LINEAR), D3D_OK);
    EXPECT_TRUE(NearArgb(Pixel(target, 1, 1), ReferenceArgb(145, 54, 34), 2));
    source->Release();
    target->Release();
}

TEST_F(D3D9Stretch, RefusesForeignSurfacesAndRectanglesOutside)
{
    IDirect3DSurface9* target = MakeTarget(8, 8);
    IDirect3DSurface9* source = nullptr;
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, 0, &source, nullptr), D3D_OK);
    // A right edge of 9 on a surface 8 wide is one column too far. It must be refused, not
    // clipped, on the source side and on the destination side.
    const RECT outside{4, 4, 9, 8};
    EXPECT_EQ(m_device->StretchRect(source, &outside, target, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->StretchRect(source, nullptr, target, &outside, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    // Left equals right, so the rectangle has no width; that counts as an invalid call here, not
    // as a stretch with nothing to do.
    const RECT empty{2, 2, 2, 5};
    EXPECT_EQ(m_device->StretchRect(source, &empty, target, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    IDirect3DSurface9* planar = nullptr;
    ASSERT_EQ(m_device->CreateOffscreenPlainSurface(8, 8, D3DFMT_YV12, 0, &planar, nullptr), D3D_OK);
    EXPECT_EQ(m_device->StretchRect(target, nullptr, planar, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL)
        << "only 32-bit RGB destinations";
    planar->Release();

    // A surface of an earlier device fails, as after a re-creation.
    IDirect3DDevice9* other = nullptr;
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 8;
    pp.BackBufferHeight = 8;
    pp.hDeviceWindow = &m_target;
    // Source and target both belong to m_device, so the second device has to turn them down. It
    // must be released within the test, as the fixture's object count would include it.
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, &m_target, 0, &pp, &other), D3D_OK);
    EXPECT_EQ(other->StretchRect(source, nullptr, target, nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    other->Release();
    source->Release();
    target->Release();
}

namespace {
// Stands in for a scaler bound to the blitter. It either paints the destination in one colour that
// no conversion of the grey source gives, or declines by returning false without touching the
// destination.
class CFakeScaler : public IBoundScaler {
public:
    bool StretchYuv(const StretchYuvJob& job) override
    {
        // Counting and copying the job come before the decision, so a declined job is recorded
        // too.
        ++calls;
        last = job;
        if (!take)
            return false;
        for (uint32_t y = 0; y < job.destinationHeight; ++y)
            for (uint32_t x = 0; x < job.destinationWidth; ++x)
                reinterpret_cast<uint32_t*>(job.destination + y * job.destinationPitch)[x] = 0xFF123456u;
        return true;
    }
    int calls = 0;
    bool take = true;
    StretchYuvJob last;
};
}  // namespace

TEST_F(D3D9Stretch, BoundScalerTakesYuvJobsAndMayHandThemBack)
{
    const Yuv grey[4] = {{126, 128, 128}, {126, 128, 128}, {126, 128, 128}, {126, 128, 128}};
    IDirect3DSurface9* source = MakeYv12(16, 8, grey);
    IDirect3DSurface9* target = MakeTarget(16, 8);
    CFakeScaler scaler;
    CStretchBlitter::SetBoundScaler(&scaler);
    ASSERT_EQ(m_device->StretchRect(source, nullptr, target, nullptr, D3DTEXF_LINEAR), D3D_OK);
    EXPECT_EQ(Pixel(target, 3, 3), 0xFF123456u);
    EXPECT_EQ(scaler.last.format, D3DFMT_YV12);
    EXPECT_EQ(scaler.last.planes[0], source->Bits());
    // The plane array is indexed Y, U, V although memory holds Y, V, U, so index 2 has the lower
    // address. With a pitch of 16, V would sit at offset 128 and U at 128 + 8 * 4 = 160.
    EXPECT_EQ(scaler.last.planes[2], source->Bits() + source->Pitch() * 8) << "V right after Y";
    EXPECT_EQ(scaler.last.planes[1], source->Bits() + source->Pitch() * 8 + source->Pitch() / 2 * 4);
    // The target still holds the fake colour, so finding grey after the second stretch proves that
    // the built-in conversion ran once the scaler declined.
    scaler.take = false;
    ASSERT_EQ(m_device->StretchRect(source, nullptr, target, nullptr, D3DTEXF_LINEAR), D3D_OK);
    EXPECT_TRUE(NearArgb(Pixel(target, 3, 3), ReferenceArgb(126, 128, 128), 1));
    EXPECT_EQ(scaler.calls, 2);
    // The scaler lives in this test's stack frame, so the binding has to end before it does; a
    // later YUV stretch would otherwise call a dead object.
    CStretchBlitter::SetBoundScaler(nullptr);
    source->Release();
    target->Release();
}
