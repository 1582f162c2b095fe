/*
 * Without resources the handle is null, and even a non-null module finds no bitmap.
 */
#include "platform/resource/WinResource.h"

#include <gtest/gtest.h>

namespace {

TEST(WinResourceAbsent, ProgramWithoutResourcesHasNoHandle)
{
    EXPECT_EQ(AfxGetResourceHandle(), nullptr);
    int module = 0;
    EXPECT_EQ(FindResourceA(&module, 228, RT_BITMAP), nullptr);
}

}  // namespace
