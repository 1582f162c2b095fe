// Plain types, flags and result codes of the software DirectDraw 7 layer,
// under the names the renderer uses. Values are the ones callers pass and
// test; only what this program uses is here.
#pragma once

#include <cstdint>

#include "platform/core/WinTypes.h"

struct GUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};
using IID = GUID;

inline bool operator==(const GUID& a, const GUID& b)
{
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3;
}

// The only interface this layer hands out.
constexpr IID IID_IDirectDraw7{
    0x7d0d0707u, 0x0007, 0x0007, {0x76, 0x61, 0x6e, 0x74, 0x6f, 0x72, 0x79, 0x07}};

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_INVALIDRECT = MakeHresult(0x88760096u);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeHresult(0x8876017Cu);
constexpr HRESULT DDERR_SURFACEBUSY = MakeHresult(0x887601AEu);
constexpr HRESULT DDERR_SURFACELOST = MakeHresult(0x887601C2u);
constexpr HRESULT DDERR_NOTLOCKED = MakeHresult(0x887601E6u);
constexpr HRESULT DDERR_WRONGMODE = MakeHresult(0x8876024Bu);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = MakeHresult(0x8876024Eu);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = MakeHresult(0x8876024Cu);

// Cooperative level.
constexpr uint32_t DDSCL_NORMAL = 0x8;
constexpr uint32_t DDSCL_MULTITHREADED = 0x400;

// Surface description fields.
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_LPSURFACE = 0x800;

// Surface capabilities.
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;

// Pixel format.
constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x20;
constexpr uint32_t DDPF_RGB = 0x40;

// Lock and blit flags.
constexpr uint32_t DDLOCK_WAIT = 0x1;
constexpr uint32_t DDLOCK_WRITEONLY = 0x20;
constexpr uint32_t DDBLT_COLORFILL = 0x400;
constexpr uint32_t DDBLT_WAIT = 0x1000000;

// GDI background mode.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

struct DDPIXELFORMAT {
    uint32_t dwSize = sizeof(DDPIXELFORMAT);
    uint32_t dwFlags = 0;
    uint32_t dwRGBBitCount = 0;
    uint32_t dwRBitMask = 0;
    uint32_t dwGBitMask = 0;
    uint32_t dwBBitMask = 0;
};

struct DDSCAPS2 {
    uint32_t dwCaps = 0;
};

struct DDSURFACEDESC2 {
    uint32_t dwSize = sizeof(DDSURFACEDESC2);
    uint32_t dwFlags = 0;
    uint32_t dwHeight = 0;
    uint32_t dwWidth = 0;
    int32_t lPitch = 0;
    void* lpSurface = nullptr;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
};

struct DDBLTFX {
    uint32_t dwSize = sizeof(DDBLTFX);
    uint32_t dwFillColor = 0;
};
