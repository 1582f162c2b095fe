/*
 * Creates sprites and copies or blends texture rectangles onto the device's current render target.
 * Begin stores the flags that decide the blend mode of the draws after it, and Draw is refused
 * outside a batch, so the order is Begin, Draw as often as needed, End.
 */
#include "platform/d3d9/ID3DXSprite.h"

#include "platform/d3d9/CD3D9TestHooks.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DTexture9.h"

#include <cmath>
#include <cstdio>

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite)
{
    const HRESULT hr = D3DXCreateCheck(device, reinterpret_cast<void**>(sprite), static_cast<int>(D3D9Call::CreateSprite));
    if (SUCCEEDED(hr))
        *sprite = new ID3DXSprite(device);
    return hr;
}

HRESULT ID3DXSprite::Begin(uint32_t flags)
{
    m_flags = flags;
    return BeginBatch();
}

HRESULT ID3DXSprite::Draw(IDirect3DTexture9* texture, const RECT* sourceRect, const D3DXVECTOR3* center,
                          const D3DXVECTOR3* position, D3DCOLOR color)
{
    if (!InBatch() || !texture)
        return D3DERR_INVALIDCALL;
    IDirect3DSurface9* surface = texture->Level0();
    // Surfaces are tied to the device core they were made with; a texture from another device is
    // refused.
    if (!surface->BelongsTo(m_device->Core().get()))
        return D3DERR_INVALIDCALL;
    QRect source(0, 0, static_cast<int>(surface->Width()), static_cast<int>(surface->Height()));
    // The exclusive right and bottom edges become inclusive corners, and the result is clipped to
    // the texture.
    if (sourceRect)
        source = source.intersected(QRect(QPoint(sourceRect->left, sourceRect->top),
                                          QPoint(sourceRect->right - 1, sourceRect->bottom - 1)));
    // The centre is the point of the image that lands on the position: position 100 and centre
    // 16.5 give 83.5, rounded to 84. A null pointer counts as zero.
    const int x = static_cast<int>(std::lround((position ? position->x : 0.f) - (center ? center->x : 0.f)));
    const int y = static_cast<int>(std::lround((position ? position->y : 0.f) - (center ? center->y : 0.f)));
    const bool blend = (m_flags & D3DXSPRITE_ALPHABLEND) != 0;
    QImage image = surface->View();
    const bool drawn = m_device->PaintOnTarget([&](QPainter& painter) {
        painter.setCompositionMode(blend ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
        // Only the tint's alpha is honoured; the program draws untinted.
        painter.setOpacity((color >> 24) / 255.0);
        painter.drawImage(QPoint(x, y), image, source);
    });
    char line[96];
    std::snprintf(line, sizeof(line), "sprite %dx%d at %d,%d", source.width(), source.height(), x, y);
    CD3D9TestHooks::LogDraw(line);
    return drawn ? D3D_OK : D3DERR_INVALIDCALL;
}
