// Shared pieces of the DirectDraw layer tests: a fixture that resets the hooks
// and checks that every object is released, and small surface helpers.
#pragma once

#include <gtest/gtest.h>

#include "platform/ddraw/CDDrawTestHooks.h"
#include "platform/ddraw/CDDrawWindows.h"
#include "platform/ddraw/IDirectDraw7.h"
#include "platform/ddraw/IDirectDrawClipper.h"
#include "platform/ddraw/IDirectDrawSurface7.h"

// m_dd is the fixture's own reference. Surfaces and clippers belong to the test that made them and
// must be released before TearDown compares the counts.
class DDrawFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDDrawTestHooks::Reset();
        // Taken before the DirectDraw object is created, so that object also has to be gone when
        // the count is compared. Objects that were alive earlier do not fail the test.
        m_baseline = IUnknown::LiveObjects();
        void* out = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DD_OK);
        m_dd = static_cast<IDirectDraw7*>(out);
    }

    void TearDown() override
    {
        SafeRelease(m_dd);
        EXPECT_EQ(IUnknown::LiveObjects(), m_baseline) << "objects left after the full release";
        CDDrawWindows::ForgetMemoryWindows();
        CDDrawTestHooks::Reset();
    }

    // The caller owns the returned surface. EXPECT is used because ASSERT cannot return from a
    // function that has a result.
    IDirectDrawSurface7* Offscreen(int w, int h,
                                   uint32_t caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY)
    {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<uint32_t>(w);
        desc.dwHeight = static_cast<uint32_t>(h);
        desc.ddsCaps.dwCaps = caps;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        return s;
    }

    IDirectDrawSurface7* Primary(HWND clipWindow)
    {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        IDirectDrawClipper* clipper = nullptr;
        EXPECT_EQ(m_dd->CreateClipper(0, &clipper, nullptr), DD_OK);
        EXPECT_EQ(clipper->SetHWnd(0, clipWindow), DD_OK);
        EXPECT_EQ(s->SetClipper(clipper), DD_OK);
        // Drops the local reference. DirectDraw's SetClipper takes one of its own, so releasing
        // the surface later frees the clipper too.
        clipper->Release();
        return s;
    }

    // The value is a raw pixel in the surface's format, and a null area fills the whole surface.
    static HRESULT FillSurface(IDirectDrawSurface7* s, uint32_t value, RECT* area = nullptr)
    {
        DDBLTFX fx;
        fx.dwFillColor = value;
        return s->Blt(area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }

    IDirectDraw7* m_dd = nullptr;
    int32_t m_baseline = 0;
};
