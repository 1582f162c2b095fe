// A surface of the software device: one block of memory with a pitch, in one
// of the formats the renderer uses (32-bit RGB render targets, packed RGB and
// YUY2, planar YV12 with the V and U planes at half pitch after the Y plane).
// Lock and Unlock hand the memory to the caller, who may copy into it without
// the device lock; drawing goes through View(), a QImage over the same memory
// (32-bit formats only; A8R8G8B8 holds premultiplied alpha, which is what
// QPainter blends fastest and what the OSD layer's opaque and fully
// transparent pixels are either way). Created by IDirect3DDevice9 or by a texture.
#pragma once

#include "platform/d3d9/CDeviceCore.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/IUnknown.h"

#include <QImage>

#include <atomic>
#include <memory>
#include <vector>

class IDirect3DSurface9 : public IUnknown {
public:
    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags);
    HRESULT UnlockRect();

    // Layer side. Answers null when the size or format cannot be made.
    static IDirect3DSurface9* Make(std::shared_ptr<CDeviceCore> core, D3DFORMAT format, uint32_t width,
                                   uint32_t height, uint32_t usage, uint32_t type);
    // Bytes per row of the first plane for this format and width, aligned.
    static uint32_t PitchFor(D3DFORMAT format, uint32_t width, uint32_t alignment);
    static uint32_t BytesPerPixel(D3DFORMAT format);

    D3DFORMAT Format() const { return m_desc.Format; }
    uint32_t Width() const { return m_desc.Width; }
    uint32_t Height() const { return m_desc.Height; }
    uint32_t Pitch() const { return m_pitch; }
    uint32_t Usage() const { return m_desc.Usage; }
    uint8_t* Bits() { return m_bits.data(); }
    const uint8_t* Bits() const { return m_bits.data(); }
    bool IsRgb32() const { return m_desc.Format == D3DFMT_X8R8G8B8 || m_desc.Format == D3DFMT_A8R8G8B8; }
    bool BelongsTo(const CDeviceCore* core) const { return m_core.get() == core; }
    const std::shared_ptr<CDeviceCore>& Core() const { return m_core; }
    // An image over the surface memory; null image for other formats.
    QImage View();
    // Flip presentation: trades the surface memory for other (first sized to
    // match). False, and nothing traded, while the surface is locked.
    bool ExchangeBits(std::vector<uint8_t>& other);

private:
    IDirect3DSurface9(std::shared_ptr<CDeviceCore> core, const D3DSURFACE_DESC& desc, uint32_t pitch,
                      size_t bytes);
    ~IDirect3DSurface9() override = default;

    std::shared_ptr<CDeviceCore> m_core;
    D3DSURFACE_DESC m_desc;
    uint32_t m_pitch;
    std::vector<uint8_t> m_bits;
    std::atomic<bool> m_locked{false};
};
