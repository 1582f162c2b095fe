/*
 * Loads the C maths library through the Win32-style calls, binds and calls a function and frees
 * it, then checks that a bad path, an empty name and a null module each give null.
 */
#include "platform/core/CDynamicLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(CDynamicLibrary, LoadsBindsAndFrees)
{
    HMODULE m = LoadLibraryA("libm.so.6");
    ASSERT_NE(m, nullptr);
    auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(m, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(m, "no_such_function_here"), nullptr);
    EXPECT_TRUE(FreeLibrary(m));

    EXPECT_EQ(LoadLibraryA("/nonexistent/libnothing.so"), nullptr);
    EXPECT_FALSE(DynamicLibraryError().empty());
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "cos"), nullptr);
}

}  // namespace
