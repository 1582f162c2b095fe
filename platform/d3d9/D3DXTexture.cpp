/*
 * Reads images with Qt and turns them into Direct3D textures or plain image information. The path
 * functions load the whole file and pass its bytes to their in-memory counterparts, so the checks
 * live in one place. Information calls stop after the header; texture calls decode the pixels too,
 * create a one-level texture on the device and write its memory directly.
 */
#include "platform/d3d9/D3DXTexture.h"

#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DTexture9.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace {

// D3DX's answer for bytes it cannot read as an image.
constexpr HRESULT D3DXERR_INVALIDDATA = MakeHresult(0x88760B59u);

struct DecodedImage {
    QImage image;
    D3DXIMAGE_INFO info;
};

D3DXIMAGE_FILEFORMAT FileFormatOf(const QByteArray& name)
{
    if (name == "bmp")
        return D3DXIFF_BMP;
    if (name == "png")
        return D3DXIFF_PNG;
    if (name == "jpeg" || name == "jpg")
        return D3DXIFF_JPG;
    // Only the reported file type is unknown then; any format that Qt can read is still decoded.
    return D3DXIFF_UNKNOWN;
}

// With pixels false only the header is read and out->image stays null. On failure out->info is
// left untouched.
HRESULT Decode(const QByteArray& bytes, bool pixels, DecodedImage* out)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Format and size are asked before read(), because afterwards the answers depend on where the
    // device stands.
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    // Refuses sizes outside 1 to 16384 before any pixel is decoded, so a header with a huge size
    // costs no memory. The signs are tested before the casts.
    if (format.isEmpty() || size.width() <= 0 || size.height() <= 0 ||
        static_cast<uint32_t>(size.width()) > kD3D9MaxSurfaceEdge ||
        static_cast<uint32_t>(size.height()) > kD3D9MaxSurfaceEdge)
        return D3DXERR_INVALIDDATA;
    if (pixels) {
        out->image = reader.read();
        // The texture is created with the header's size but Fill loops over the image's, so a
        // larger image would write past the surface.
        if (out->image.isNull() || out->image.size() != size)
            return D3DXERR_INVALIDDATA;
    }
    // The pixel format named by the reader decides; the decoded image is asked only when the
    // reader cannot name one.
    const bool alpha = reader.imageFormat() != QImage::Format_Invalid
                           ? QImage::toPixelFormat(reader.imageFormat()).alphaUsage() == QPixelFormat::UsesAlpha
                           : out->image.hasAlphaChannel();
    out->info.Width = static_cast<uint32_t>(size.width());
    out->info.Height = static_cast<uint32_t>(size.height());
    out->info.Depth = 1;
    out->info.MipLevels = 1;
    out->info.Format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    out->info.ResourceType = D3DRTYPE_TEXTURE;
    out->info.ImageFileFormat = FileFormatOf(format);
    return D3D_OK;
}

QByteArray BytesOf(const void* data, uint32_t size)
{
    return QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
}

bool ReadFile(const char* path, QByteArray* bytes)
{
    if (!path)
        return false;
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

// Nothing is scaled here, so a size is accepted only if it leaves the choice to the file or equals
// the image's own. For an image 100 wide, 0 and 100 pass and 128 is refused.
bool SizeMatches(uint32_t asked, uint32_t own)
{
    return asked == 0 || asked == D3DX_DEFAULT || asked == D3DX_DEFAULT_NONPOW2 || asked == own;
}

// Copies the image into the texture's memory as premultiplied ARGB (opaque
// for X8R8G8B8); pixels equal to the colour key become transparent black.
void Fill(IDirect3DSurface9* surface, const QImage& image, D3DCOLOR colorKey)
{
    // Straight alpha is needed at this point, since the colour key is compared with
    // unpremultiplied pixels.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const bool opaque = surface->Format() == D3DFMT_X8R8G8B8;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        auto* to = reinterpret_cast<uint32_t*>(surface->Bits() + static_cast<size_t>(y) * surface->Pitch());
        for (int x = 0; x < argb.width(); ++x) {
            const uint32_t pixel = from[x];
            // A key of 0 means no key. The comparison includes alpha, so 0xFF000000 removes opaque
            // black but not half-transparent black.
            if (colorKey != 0 && pixel == colorKey)
                to[x] = 0;
            else
                to[x] = opaque ? (pixel | 0xFF000000u) : qPremultiply(pixel);
        }
    }
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, uint32_t size, D3DXIMAGE_INFO* info)
{
    if (!data || size == 0 || !info)
        return D3DERR_INVALIDCALL;
    DecodedImage decoded;
    const HRESULT hr = Decode(BytesOf(data, size), false, &decoded);
    // The caller's structure is written only on success.
    if (SUCCEEDED(hr))
        *info = decoded.info;
    return hr;
}

HRESULT D3DXGetImageInfoFromFileA(const char* path, D3DXIMAGE_INFO* info)
{
    QByteArray bytes;
    if (!info || !ReadFile(path, &bytes))
        return D3DERR_INVALIDCALL;
    return D3DXGetImageInfoFromFileInMemory(bytes.constData(), static_cast<uint32_t>(bytes.size()), info);
}

// Checks and decodes first and creates the texture last, so no earlier failure has a texture to
// release. The texture pointer is cleared at the start and set only on success, when the reference
// from CreateTexture passes to the caller. Mip level count, filters and palette have no effect.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, uint32_t size,
                                            uint32_t width, uint32_t height, uint32_t, uint32_t usage,
                                            D3DFORMAT format, uint32_t pool, uint32_t, uint32_t, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* sourceInfo, void*, IDirect3DTexture9** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device || !data || size == 0)
        return D3DERR_INVALIDCALL;
    DecodedImage decoded;
    HRESULT hr = Decode(BytesOf(data, size), true, &decoded);
    if (FAILED(hr))
        return hr;
    if (!SizeMatches(width, decoded.info.Width) || !SizeMatches(height, decoded.info.Height))
        return D3DERR_INVALIDCALL;
    // The file's own format applies unless the caller names one of the two 32-bit formats; other
    // explicit formats are refused.
    D3DFORMAT made = decoded.info.Format;
    if (format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8)
        made = format;
    else if (format != D3DFMT_FROM_FILE && format != D3DFMT_UNKNOWN)
        return D3DERR_INVALIDCALL;
    // Keyed pixels become transparent, which needs an alpha channel, so this overrides even an
    // explicit X8R8G8B8.
    if (colorKey != 0)
        made = D3DFMT_A8R8G8B8;
    IDirect3DTexture9* made_texture = nullptr;
    hr = device->CreateTexture(decoded.info.Width, decoded.info.Height, 1, usage, made, pool, &made_texture, nullptr);
    if (FAILED(hr))
        return hr;
    Fill(made_texture->Level0(), decoded.image, colorKey);
    // Describes the file, not the texture: an opaque bitmap loaded with a key reports X8R8G8B8
    // although the texture is A8R8G8B8.
    if (sourceInfo)
        *sourceInfo = decoded.info;
    *texture = made_texture;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, uint32_t width, uint32_t height,
                                     uint32_t mipLevels, uint32_t usage, D3DFORMAT format, uint32_t pool,
                                     uint32_t filter, uint32_t mipFilter, D3DCOLOR colorKey,
                                     D3DXIMAGE_INFO* sourceInfo, void* palette, IDirect3DTexture9** texture)
{
    QByteArray bytes;
    if (!ReadFile(path, &bytes)) {
        // The in-memory function, which otherwise clears the result, is not reached on this path.
        if (texture)
            *texture = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return D3DXCreateTextureFromFileInMemoryEx(device, bytes.constData(), static_cast<uint32_t>(bytes.size()), width,
                                               height, mipLevels, usage, format, pool, filter, mipFilter, colorKey,
                                               sourceInfo, palette, texture);
}
