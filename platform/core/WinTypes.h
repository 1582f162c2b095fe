// Plain types and result codes that several stand-in layers share under the
// platform's names: HRESULT with its common codes, RECT, POINT, COLORREF and
// the opaque window and device-context handles. Only what this program uses.
#pragma once

#include <cstdint>

#include "platform/core/HResult.h"

using COLORREF = uint32_t;  // 0x00BBGGRR
// A window is an opaque key; nothing ever dereferences it.
using HWND = void*;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);

constexpr COLORREF RGB(uint32_t r, uint32_t g, uint32_t b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr uint32_t GetRValue(COLORREF c)
{
    return c & 0xFF;
}
constexpr uint32_t GetGValue(COLORREF c)
{
    return (c >> 8) & 0xFF;
}
constexpr uint32_t GetBValue(COLORREF c)
{
    return (c >> 16) & 0xFF;
}

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

inline int32_t RectWidth(const RECT& r)
{
    return r.right - r.left;
}
inline int32_t RectHeight(const RECT& r)
{
    return r.bottom - r.top;
}
inline bool IsRectEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}
inline bool PtInRect(const RECT& r, int32_t x, int32_t y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
