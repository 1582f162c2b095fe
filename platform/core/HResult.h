// The platform's 32-bit call result, shared by the stand-in layers (Direct3D,
// DirectDraw, DirectSound): negative values are failures. Values only.
#pragma once

#include <cstdint>

using HRESULT = int32_t;

constexpr HRESULT MakeHresult(uint32_t v)
{
    return static_cast<HRESULT>(v);
}
constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}
