// StretchRect's pixel work: scales a rectangle of any source surface format
// into a rectangle of a 32-bit RGB surface with a bilinear filter, converting
// YV12 and YUY2 with BT.601 (studio range) on the way, or through the bound
// scaler when one is set. Stateless apart from that process-wide seam; the
// device holds its lock around each call.
#pragma once

#include "platform/d3d9/IBoundScaler.h"
#include "platform/d3d9/IDirect3DSurface9.h"

class CStretchBlitter {
public:
    // null restores the own converter. The scaler must outlive its use.
    static void SetBoundScaler(IBoundScaler* scaler);
    static IBoundScaler* BoundScaler();

    // Rectangles must lie inside their surfaces and not be empty.
    static HRESULT Stretch(IDirect3DSurface9& source, const RECT& sourceRect, IDirect3DSurface9& destination,
                           const RECT& destinationRect);

    // One BT.601 studio-range pixel as X8R8G8B8.
    static uint32_t YuvToArgb(int y, int u, int v)
    {
        const int c = 298 * (y - 16) + 128;
        const int d = u - 128;
        const int e = v - 128;
        return 0xFF000000u | (Clamp8((c + 409 * e) >> 8) << 16) | (Clamp8((c - 100 * d - 208 * e) >> 8) << 8) |
               Clamp8((c + 516 * d) >> 8);
    }

private:
    static uint32_t Clamp8(int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
};
