/*
 * Checks the Windows-style resource calls on bitmaps built into the test program. A lookup gives a
 * handle, which is loaded, locked for its bytes and measured for its size; failed lookups give
 * null instead. The module handle can be overridden, so a test that changes it must reset it for
 * those that follow.
 */
#include "platform/resource/WinResource.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Gives a null image when the resource is missing or cannot be decoded.
QImage LoadImage(uint32_t id, const char* type)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, id, type);
    if (!found)
        return {};
    HGLOBAL data = LoadResource(module, found);
    const auto* bytes = static_cast<const uchar*>(LockResource(data));
    QImage image = QImage::fromData(bytes, static_cast<int>(SizeofResource(module, found)));
    // The image is already decoded into its own memory, so the data can go.
    FreeResource(data);
    return image;
}

TEST(WinResource, SkinBitmapsHaveTheirSizes)
{
    struct Case {
        uint32_t id;
        int width;
        int height;
    };
    for (const Case& c : {Case{228, 85, 58}, Case{303, 108, 14}}) {
        SCOPED_TRACE(c.id);
        const QImage image = LoadImage(c.id, RT_BITMAP);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
    }
}

TEST(WinResource, MissingResourcesGiveNullHandles)
{
    HINSTANCE module = AfxGetResourceHandle();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(FindResourceA(module, 229, RT_BITMAP), nullptr);
    // Bitmap 228 exists, so only the type or module can make these lookups fail.
    EXPECT_EQ(FindResourceA(module, 228, "PNG"), nullptr);
    EXPECT_EQ(FindResourceA(module, 228, nullptr), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, 228, RT_BITMAP), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_EQ(SizeofResource(module, nullptr), 0u);
}

TEST(WinResource, RepeatedLookupsShareOneEntry)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC first = FindResourceA(module, 303, RT_BITMAP);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FindResourceA(module, 303, RT_BITMAP), first);
    // Loading twice must give the same bytes in memory, not a second copy.
    EXPECT_EQ(LockResource(LoadResource(module, first)), LockResource(LoadResource(module, first)));
}

TEST(WinResource, OverriddenHandleCanHideTheResources)
{
    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), nullptr);
    AfxResetResourceHandle();
    EXPECT_NE(AfxGetResourceHandle(), nullptr);
}

}  // namespace
