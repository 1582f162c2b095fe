// Plain types, result codes and constants of the software Direct3D 9 layer,
// under the names the renderer code uses. Values are the ones the callers test
// and pass; only what this program uses is here.
#pragma once

#include <cstdint>

#include "platform/core/WinTypes.h"

using D3DCOLOR = uint32_t;

// Zero counts as success; the error codes below have the top bit set, which makes them negative as
// HRESULT and lets FAILED catch them.
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeHresult(0x8876017Cu);
// Lost means the device cannot be reset yet; the next code means that it can be and is waiting for
// it. CDeviceCore keeps the two as separate states.
constexpr HRESULT D3DERR_DEVICELOST = MakeHresult(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeHresult(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeHresult(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = MakeHresult(0x8876086Cu);

constexpr uint32_t D3D_SDK_VERSION = 32;

struct D3DXVECTOR2 {
    float x = 0;
    float y = 0;
};

struct D3DXVECTOR3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

// The fixed 32-bit base type lets the enum hold both small format numbers and four-character
// codes.
enum D3DFORMAT : uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    // The name lists channels from the highest bits down, so on a little-endian machine the bytes
    // in memory run blue, green, red, alpha.
    D3DFMT_A8R8G8B8 = 21,
    // The top byte has no meaning in this format; the blitter and the texture loader write it as
    // 255 so the pixel also reads as opaque ARGB.
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    // The first character sits in the lowest byte: 0x59 is 'Y', 0x56 is 'V'.
    D3DFMT_YV12 = 0x32315659u,  // 'YV12'
    D3DFMT_YUY2 = 0x32595559u,  // 'YUY2'
};

constexpr uint32_t D3DPOOL_DEFAULT = 0;
// Usage values are single bits and may be combined.
constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x1;
constexpr uint32_t D3DUSAGE_WRITEONLY = 0x8;
constexpr uint32_t D3DUSAGE_DYNAMIC = 0x200;
constexpr uint32_t D3DRTYPE_SURFACE = 1;
constexpr uint32_t D3DRTYPE_TEXTURE = 3;

constexpr uint32_t D3DADAPTER_DEFAULT = 0;
constexpr uint32_t D3DDEVTYPE_HAL = 1;
constexpr uint32_t D3DCREATE_MULTITHREADED = 0x4;
constexpr uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t D3DCREATE_ENABLE_PRESENTSTATS = 0x4000;

constexpr uint32_t D3DSWAPEFFECT_COPY = 3;
// After a flip the old back buffer contents are undefined, so each frame must be drawn in full; a
// copy leaves them in place.
constexpr uint32_t D3DSWAPEFFECT_FLIPEX = 5;
constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr uint32_t D3DPRESENT_FORCEIMMEDIATE = 0x100;

constexpr uint32_t D3DTEXF_LINEAR = 2;
constexpr uint32_t D3DCLEAR_TARGET = 0x1;
constexpr uint32_t D3DPT_TRIANGLEFAN = 6;
// Vertices with this flag are already in screen coordinates and skip transformation and lighting.
// The flags also fix the member order in a vertex: position, diffuse colour, texture coordinates.
constexpr uint32_t D3DFVF_XYZRHW = 0x4;
constexpr uint32_t D3DFVF_DIFFUSE = 0x40;
constexpr uint32_t D3DFVF_TEX1 = 0x100;

// Render, sampler and texture-stage state numbers the renderer sets.
constexpr uint32_t D3DRS_ZENABLE = 7;
constexpr uint32_t D3DRS_SRCBLEND = 19;
constexpr uint32_t D3DRS_DESTBLEND = 20;
constexpr uint32_t D3DRS_CULLMODE = 22;
constexpr uint32_t D3DRS_ALPHAREF = 24;
constexpr uint32_t D3DRS_ALPHAFUNC = 25;
constexpr uint32_t D3DRS_DITHERENABLE = 26;
constexpr uint32_t D3DRS_ALPHABLENDENABLE = 27;
constexpr uint32_t D3DRS_STENCILENABLE = 52;
constexpr uint32_t D3DRS_LIGHTING = 137;
constexpr uint32_t D3DRS_AMBIENT = 139;
constexpr uint32_t D3DSAMP_ADDRESSU = 1;
constexpr uint32_t D3DSAMP_ADDRESSV = 2;
constexpr uint32_t D3DSAMP_MAGFILTER = 5;
constexpr uint32_t D3DSAMP_MINFILTER = 6;
constexpr uint32_t D3DTSS_COLOROP = 1;
constexpr uint32_t D3DTSS_COLORARG1 = 2;
constexpr uint32_t D3DTSS_COLORARG2 = 3;
constexpr uint32_t D3DTADDRESS_CLAMP = 3;
constexpr uint32_t D3DCULL_NONE = 1;
// Used as source factor with the next one as destination factor, this gives the usual blend:
// source * alpha + destination * (1 - alpha).
constexpr uint32_t D3DBLEND_SRCALPHA = 5;
constexpr uint32_t D3DBLEND_INVSRCALPHA = 6;
// As alpha function it drops the pixels whose alpha equals D3DRS_ALPHAREF.
constexpr uint32_t D3DCMP_NOTEQUAL = 6;
constexpr uint32_t D3DTOP_MODULATE = 4;
constexpr uint32_t D3DTA_DIFFUSE = 0;
constexpr uint32_t D3DTA_TEXTURE = 2;

// D3DX sprite and text flags.
constexpr uint32_t D3DXSPRITE_ALPHABLEND = 0x10;
// Top and left are zero, so they cannot be tested with a bit mask; they apply when no other
// alignment bit is set.
constexpr uint32_t DT_TOP = 0x0;
constexpr uint32_t DT_LEFT = 0x0;
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
// As in GDI, vertical centring and bottom alignment take effect only together with DT_SINGLELINE.
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_BOTTOM = 0x8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_NOCLIP = 0x100;
// Measures the text into the rectangle and draws nothing.
constexpr uint32_t DT_CALCRECT = 0x400;

// Declared only, as a pointer needs no more; this keeps the Qt headers out of here.
class CPresentTarget;

struct D3DPRESENT_PARAMETERS {
    uint32_t BackBufferWidth = 0;
    uint32_t BackBufferHeight = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
    uint32_t BackBufferCount = 0;
    uint32_t MultiSampleType = 0;
    uint32_t MultiSampleQuality = 0;
    uint32_t SwapEffect = 0;
    // A plain pointer: the structure does not own the target.
    CPresentTarget* hDeviceWindow = nullptr;  // where Present shows the back buffer
    int32_t Windowed = 0;
    int32_t EnableAutoDepthStencil = 0;
    uint32_t AutoDepthStencilFormat = 0;
    uint32_t Flags = 0;
    uint32_t FullScreen_RefreshRateInHz = 0;
    uint32_t PresentationInterval = 0;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    uint32_t Type = 0;
    uint32_t Usage = 0;
    uint32_t Pool = 0;
    uint32_t MultiSampleType = 0;
    uint32_t MultiSampleQuality = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, which may exceed the pixels' own size: 10 pixels of 4 bytes
    // fill 40, yet with rows aligned to 64 the pitch is 64. Step by this value, not by the width.
    int32_t Pitch = 0;
    void* pBits = nullptr;
};

struct D3DCAPS9 {
    uint32_t DeviceType = 0;
    uint32_t AdapterOrdinal = 0;
    uint32_t MaxTextureWidth = 0;
    uint32_t MaxTextureHeight = 0;
};

struct D3DDISPLAYMODE {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t RefreshRate = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
};

// Largest surface edge the layer creates; larger requests fail as the
// hardware would.
constexpr uint32_t kD3D9MaxSurfaceEdge = 16384;
