// Sprite, line and font of the layer, the screen-quad draw, and the draw log.
#include "D3D9TestDevice.h"

#include "platform/d3d9/ID3DXFont.h"
#include "platform/d3d9/ID3DXLine.h"
#include "platform/d3d9/ID3DXSprite.h"
#include "platform/d3d9/IDirect3DVertexBuffer9.h"

#include <cstring>

using D3DXDraw = D3D9TestDevice;

// Draws through the line, sprite and font helpers and through a plain textured quad, then checks
// single pixels of the render target. Targets are first filled with a known colour, so that a
// stray or missing pixel shows up. The line and font tests also switch on the draw log just before
// the call they care about and compare the text it recorded.
TEST_F(D3DXDraw, LineDrawsOpaquePixelsOnATransparentLayerAndIsLogged)
{
    IDirect3DTexture9* osd = nullptr;
    ASSERT_EQ(m_device->CreateTexture(20, 20, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, 0, &osd, nullptr), D3D_OK);
    IDirect3DSurface9* layer = nullptr;
    osd->GetSurfaceLevel(0, &layer);
    m_device->ColorFill(layer, nullptr, 0);
    ASSERT_EQ(m_device->SetRenderTarget(0, layer), D3D_OK);
    ID3DXLine* line = nullptr;
    ASSERT_EQ(D3DXCreateLine(m_device, &line), D3D_OK);
    CD3D9TestHooks::StartDrawLog();
    // Three points make two joined segments: along row 5 from x = 2 to 12, then down column 12
    // from y = 5 to 15.
    const D3DXVECTOR2 points[3] = {{2, 5}, {12, 5}, {12, 15}};
    line->Begin();
    ASSERT_EQ(line->Draw(points, 3, 0xFF0892EDu), D3D_OK);
    line->End();
    // The samples are the start, the middle of the first segment and the middle of the second. The
    // rows above and below must stay 0, which shows that the line is one pixel thick and has no
    // soft edge.
    EXPECT_EQ(Pixel(layer, 2, 5), 0xFF0892EDu);
    EXPECT_EQ(Pixel(layer, 7, 5), 0xFF0892EDu);
    EXPECT_EQ(Pixel(layer, 12, 10), 0xFF0892EDu);
    EXPECT_EQ(Pixel(layer, 7, 6), 0u);
    EXPECT_EQ(Pixel(layer, 7, 4), 0u);
    const auto log = CD3D9TestHooks::TakeDrawLog();
    ASSERT_EQ(log.size(), 1u);
    // The polyline gives one entry, not one per segment: the number of points, the colour and the
    // first point.
    EXPECT_EQ(log[0], "line 3 FF0892ED 2,5");
    line->Release();
    layer->Release();
    osd->Release();
}

TEST_F(D3DXDraw, SpriteBlendsByAlphaAtItsPosition)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, 0, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    m_device->ColorFill(level, nullptr, 0x80800000u);  // half-transparent red, premultiplied
    // Columns 0 and 1 become opaque green, columns 2 and 3 stay half-transparent red, so one draw
    // covers both cases.
    const RECT opaque{0, 0, 2, 4};
    m_device->ColorFill(level, &opaque, 0xFF00FF00u);
    IDirect3DSurface9* back = nullptr;
    m_device->GetRenderTarget(0, &back);
    m_device->ColorFill(back, nullptr, 0xFF000000u);
    ID3DXSprite* sprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(m_device, &sprite), D3D_OK);
    const D3DXVECTOR3 at{10, 20, 0};
    sprite->Begin(D3DXSPRITE_ALPHABLEND);
    ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, &at, 0xFFFFFFFFu), D3D_OK);
    sprite->End();
    EXPECT_EQ(Pixel(back, 10, 20), 0xFF00FF00u);
    // Texel (3, 3) lands here, the last pixel of the sprite. Its red is already multiplied by
    // alpha, so over black it gives 128 + 0 * (1 - 0.5) = 128. Multiplying by alpha a second time
    // would give about 64.
    const uint32_t blended = Pixel(back, 13, 23);
    EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 128, 2);
    // Four texels from x = 10 cover columns 10 to 13, so 14 and 9 are the first pixels outside.
    EXPECT_EQ(Pixel(back, 14, 20), 0xFF000000u);
    EXPECT_EQ(Pixel(back, 9, 20), 0xFF000000u);
    sprite->Release();
    back->Release();
    level->Release();
    texture->Release();
}

TEST_F(D3DXDraw, FontMeasuresAndDrawsInsideItsRectangle)
{
    IDirect3DSurface9* back = nullptr;
    m_device->GetRenderTarget(0, &back);
    m_device->ColorFill(back, nullptr, 0xFF000000u);
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontA(m_device, -13, 0, 400, 1, 0, 0, 0, 0, 0, "Verdana", &font), D3D_OK);
    RECT measure{0, 0, 0, 0};
    // With DT_CALCRECT the text is measured and the rectangle is grown to fit instead of being
    // drawn. It runs before the log starts, so the log below holds just the real draw.
    const int height = font->DrawTextA(nullptr, "12:34:56", -1, &measure, DT_CALCRECT | DT_SINGLELINE, 0xFFFFFFFFu);
    EXPECT_GT(height, 8);
    EXPECT_GT(RectWidth(measure), 20);
    CD3D9TestHooks::StartDrawLog();
    RECT area{2, 2, 62, 30};
    font->DrawTextA(nullptr, "12:34:56", -1, &area, DT_SINGLELINE | DT_VCENTER, 0xFFFFFFFFu);
    // The whole 64 x 48 target is scanned, so text spilling out on either side is caught. The
    // count guards against a draw that leaves nothing at all and would pass the bounds check.
    int lit = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (Pixel(back, x, y) != 0xFF000000u) {
                ++lit;
                EXPECT_TRUE(x >= 2 && x < 62 && y >= 2 && y < 30) << x << "," << y;
            }
    EXPECT_GT(lit, 10);
    EXPECT_EQ(CD3D9TestHooks::TakeDrawLog(), std::vector<std::string>{"font [DejaVu Sans 13] 12:34:56"});
    font->Release();
    back->Release();
}

TEST_F(D3DXDraw, ScreenQuadDrawsTheTextureOverTheTarget)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(64, 48, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, 0, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    m_device->ColorFill(level, nullptr, 0xFF336699u);
    IDirect3DVertexBuffer9* quad = nullptr;
    // The buffer holds 4 vertices of 28 bytes: four position floats, a 32-bit colour and two
    // texture floats. The format code 0x144 names the same layout, so V, the stride of 28 and the
    // code must change together.
    ASSERT_EQ(m_device->CreateVertexBuffer(112, 0, 0x144, 0, &quad, nullptr), D3D_OK);
    struct V {
        float x, y, z, rhw;
        // Direct3D 9 puts pixel centres on whole coordinates. Starting at -0.5 and ending at 63.5
        // and 47.5 therefore covers pixels 0 to 63 and 0 to 47 exactly, with one texel for each
        // pixel.
        uint32_t c;
        float u, v;
    } vertices[4] = {{-0.5f, -0.5f, 0, 1, ~0u, 0, 0}, {63.5f, -0.5f, 0, 1, ~0u, 1, 0},
                     {63.5f, 47.5f, 0, 1, ~0u, 1, 1}, {-0.5f, 47.5f, 0, 1, ~0u, 0, 1}};
    void* data = nullptr;
    quad->Lock(0, 112, &data, 0);
    std::memcpy(data, vertices, sizeof(vertices));
    quad->Unlock();
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3DERR_INVALIDCALL) << "nothing bound, no scene";
    m_device->BeginScene();
    m_device->SetTexture(0, texture);
    m_device->SetStreamSource(0, quad, 0, 28);
    m_device->SetFVF(0x144);
    // A fan of two triangles uses the four vertices in order around the edge: 0, 1, 2 and then 0,
    // 2, 3.
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    m_device->EndScene();
    // A Direct3D 9 device holds references to what is bound, so the slots are emptied before the
    // test releases its own.
    m_device->SetTexture(0, nullptr);
    m_device->SetStreamSource(0, nullptr, 0, 0);
    IDirect3DSurface9* back = nullptr;
    m_device->GetRenderTarget(0, &back);
    EXPECT_EQ(Pixel(back, 0, 0), 0xFF336699u);
    EXPECT_EQ(Pixel(back, 63, 47), 0xFF336699u);
    back->Release();
    quad->Release();
    level->Release();
    texture->Release();
}
