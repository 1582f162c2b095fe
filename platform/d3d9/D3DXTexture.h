// The D3DX texture loaders of the software layer: image information and a
// texture made from a whole image file (BMP, PNG, JPEG: whatever QImage
// reads) in memory or on disk. The texture keeps the image's own size and
// has one level (the layer keeps level 0 only); an image with alpha, or any
// image loaded with a colour key, becomes A8R8G8B8 (colour-keyed pixels turn
// transparent black), others X8R8G8B8. Any thread; the device call takes
// the device lock.
#pragma once

#include "platform/d3d9/D3D9Types.h"

class IDirect3DDevice9;
class IDirect3DTexture9;

enum D3DXIMAGE_FILEFORMAT : uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_PNG = 3,
    D3DXIFF_UNKNOWN = 0xFFFFFFFFu,
};

struct D3DXIMAGE_INFO {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Depth = 0;
    uint32_t MipLevels = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    uint32_t ResourceType = 0;
    D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_UNKNOWN;
};

// Width and height arguments meaning "the image's own size".
constexpr uint32_t D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
// Format argument meaning "the image's own format".
constexpr D3DFORMAT D3DFMT_FROM_FILE = static_cast<D3DFORMAT>(0xFFFFFFFDu);

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, uint32_t size, D3DXIMAGE_INFO* info);
HRESULT D3DXGetImageInfoFromFileA(const char* path, D3DXIMAGE_INFO* info);

// Sizes other than the image's own (or D3DX_DEFAULT*) and formats other than
// the image's own, X8R8G8B8 or A8R8G8B8 are refused; mip levels and filters
// are accepted and ignored.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, uint32_t size,
                                            uint32_t width, uint32_t height, uint32_t mipLevels, uint32_t usage,
                                            D3DFORMAT format, uint32_t pool, uint32_t filter, uint32_t mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo, void* palette,
                                            IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* path, uint32_t width, uint32_t height,
                                     uint32_t mipLevels, uint32_t usage, D3DFORMAT format, uint32_t pool,
                                     uint32_t filter, uint32_t mipFilter, D3DCOLOR colorKey,
                                     D3DXIMAGE_INFO* sourceInfo, void* palette, IDirect3DTexture9** texture);
