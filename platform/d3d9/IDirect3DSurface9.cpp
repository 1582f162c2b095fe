/*
 * Allocates surface memory and hands it out. Make checks size and format, works out pitch and byte
 * count, and calls the private constructor. LockRect, UnlockRect and ExchangeBits share one atomic
 * flag, so the buffer is not traded away while a caller holds a locked pointer into it. View does
 * not look at that flag and wraps the same memory for drawing.
 */
#include "platform/d3d9/IDirect3DSurface9.h"

#include "platform/d3d9/CD3D9TestHooks.h"

namespace {

// Works by integer division, so alignment need not be a power of two but must not be zero: 10 with
// alignment 4 gives 13 / 4 * 4 = 12.
uint32_t AlignUp(uint32_t v, uint32_t alignment) { return (v + alignment - 1) / alignment * alignment; }

}  // namespace

uint32_t IDirect3DSurface9::BytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_YUY2:
        return 2;
    // Counts the Y plane alone; Make adds the two chroma planes.
    case D3DFMT_YV12:
        return 1;
    // Zero marks an unsupported format, which Make answers with null.
    default:
        return 0;
    }
}

uint32_t IDirect3DSurface9::PitchFor(D3DFORMAT format, uint32_t width, uint32_t alignment)
{
    uint32_t row = BytesPerPixel(format) * width;
    // YV12 chroma rows sit at half the pitch, so the pitch must stay even.
    if (format == D3DFMT_YV12)
        alignment = alignment < 2 ? 2 : alignment;
    return AlignUp(row, alignment);
}

IDirect3DSurface9* IDirect3DSurface9::Make(std::shared_ptr<CDeviceCore> core, D3DFORMAT format, uint32_t width,
                                           uint32_t height, uint32_t usage, uint32_t type)
{
    if (width == 0 || height == 0 || width > kD3D9MaxSurfaceEdge || height > kD3D9MaxSurfaceEdge ||
        BytesPerPixel(format) == 0)
        return nullptr;
    // Planar 4:2:0 surfaces need whole chroma samples, as on the hardware.
    if (format == D3DFMT_YV12 && ((width | height) & 1))
        return nullptr;
    const uint32_t pitch = PitchFor(format, width, CD3D9TestHooks::PitchAlignment());
    size_t bytes = static_cast<size_t>(pitch) * height;
    // Each chroma plane has half the pitch and half the rows: 4 by 4 pixels at pitch 4 take 16
    // bytes of Y plus 2 * 2 * 2 = 8, 24 in all.
    if (format == D3DFMT_YV12)
        bytes += 2 * static_cast<size_t>(pitch / 2) * ((height + 1) / 2);
    D3DSURFACE_DESC desc;
    desc.Format = format;
    desc.Type = type;
    desc.Usage = usage;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.Width = width;
    desc.Height = height;
    return new IDirect3DSurface9(std::move(core), desc, pitch, bytes);
}

IDirect3DSurface9::IDirect3DSurface9(std::shared_ptr<CDeviceCore> core, const D3DSURFACE_DESC& desc,
                                     uint32_t pitch, size_t bytes)
    : m_core(std::move(core)), m_desc(desc), m_pitch(pitch), m_bits(bytes, 0)
{
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::GetDesc);
    if (FAILED(injected))
        return injected;
    *desc = m_desc;
    return D3D_OK;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t)
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    const HRESULT injected = CD3D9TestHooks::Consume(D3D9Call::LockRect);
    if (FAILED(injected))
        return injected;
    size_t offset = 0;
    if (rect) {
        // Planar surfaces lock whole only, as the hardware would demand.
        if (m_desc.Format == D3DFMT_YV12 || rect->left < 0 || rect->top < 0 || IsRectEmpty(*rect) ||
            static_cast<uint32_t>(rect->right) > m_desc.Width || static_cast<uint32_t>(rect->bottom) > m_desc.Height)
            return D3DERR_INVALIDCALL;
        // At pitch 64 with 4-byte pixels, left 2 and top 1 give 64 + 8 = 72.
        offset = static_cast<size_t>(rect->top) * m_pitch + static_cast<size_t>(rect->left) * BytesPerPixel(m_desc.Format);
    }
    bool expected = false;
    // Taken after the checks, so a refused call leaves the surface unlocked. A second lock fails
    // at once instead of waiting.
    if (!m_locked.compare_exchange_strong(expected, true))
        return D3DERR_INVALIDCALL;
    locked->Pitch = static_cast<int32_t>(m_pitch);
    locked->pBits = m_bits.data() + offset;
    return D3D_OK;
}

HRESULT IDirect3DSurface9::UnlockRect()
{
    bool expected = true;
    return m_locked.compare_exchange_strong(expected, false) ? D3D_OK : D3DERR_INVALIDCALL;
}

// The image borrows m_bits without copying, so it must not outlive the surface. After ExchangeBits
// an older view points into the memory that was traded away.
QImage IDirect3DSurface9::View()
{
    if (m_desc.Format == D3DFMT_X8R8G8B8)
        return QImage(m_bits.data(), static_cast<int>(m_desc.Width), static_cast<int>(m_desc.Height),
                      static_cast<qsizetype>(m_pitch), QImage::Format_RGB32);
    if (m_desc.Format == D3DFMT_A8R8G8B8)
        return QImage(m_bits.data(), static_cast<int>(m_desc.Width), static_cast<int>(m_desc.Height),
                      static_cast<qsizetype>(m_pitch), QImage::Format_ARGB32_Premultiplied);
    return QImage();
}

bool IDirect3DSurface9::ExchangeBits(std::vector<uint8_t>& other)
{
    bool expected = false;
    // Holding the lock flag during the swap makes a concurrent LockRect fail rather than receive a
    // pointer into the outgoing buffer.
    if (!m_locked.compare_exchange_strong(expected, true))
        return false;
    // Pitch and height stay as they were, so the incoming buffer must have the same byte count
    // before it takes over.
    other.resize(m_bits.size());
    m_bits.swap(other);
    m_locked = false;
    return true;
}
