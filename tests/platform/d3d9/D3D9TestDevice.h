// A software device on a present target for the layer's own tests, released
// in order at the end so that the live-object count can be checked.
#pragma once

#include "platform/d3d9/CD3D9TestHooks.h"
#include "platform/d3d9/CPresentTarget.h"
#include "platform/d3d9/IDirect3D9.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "platform/d3d9/IDirect3DTexture9.h"

#include <gtest/gtest.h>

// Gives a test a 64 x 48 software device on its own present target and checks at the end that
// nothing leaked. SetUp resets the hooks and notes the live-object count before it creates
// anything; TearDown releases the device, then its parent, and compares the count again. A test
// must therefore release whatever it created or fetched. The helpers make render target surfaces
// and read pixels directly from surface memory.
class D3D9TestDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        CD3D9TestHooks::Reset();
        m_baseline = IUnknown::LiveObjects();
        m_target.SetClientSize(64, 48);
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 48;
        pp.Windowed = 1;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.hDeviceWindow = &m_target;
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, &m_target, 0, &pp, &m_device), D3D_OK);
    }

    void TearDown() override
    {
        SafeRelease(m_device);
        SafeRelease(m_d3d);
        EXPECT_EQ(IUnknown::LiveObjects(), m_baseline);
        CD3D9TestHooks::Reset();
    }

    IDirect3DSurface9* MakeTarget(uint32_t w, uint32_t h)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(m_device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, 0, &texture, nullptr),
                  D3D_OK);
        IDirect3DSurface9* surface = nullptr;
        texture->GetSurfaceLevel(0, &surface);
        // The surface keeps working after the texture reference is dropped, so the caller has just
        // the surface to release.
        texture->Release();
        return surface;
    }

    static uint32_t Pixel(IDirect3DSurface9* s, int x, int y)
    {
        // Pitch counts bytes and x counts 32-bit pixels, hence the cast after the row offset.
        // Coordinates are not checked, and the surface must have a 32-bit format.
        return reinterpret_cast<const uint32_t*>(s->Bits() + static_cast<size_t>(y) * s->Pitch())[x];
    }

    int32_t m_baseline = 0;
    CPresentTarget m_target;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};
