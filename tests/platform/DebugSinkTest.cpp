/*
 * Checks that debug output is kept as one entry per call, line ending included, and cut to the
 * given buffer size. A new capture starts empty: neither lines already taken nor output written
 * while capture was off appear in it.
 */
#include "platform/core/DebugSink.h"

#include <gtest/gtest.h>

namespace {

TEST(DebugSink, CapturesLinesAndCutsToTheBufferSize)
{
    platform::CDebugSink::StartCapture();
    OutputDebugStringA("Seek--\n");
    platform::DebugPrintf(64, "[%s] %d\r\n", "Vidrune3", 42);
    platform::DebugPrintf(8, "%s", "0123456789");
    auto lines = platform::CDebugSink::TakeCaptured();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Seek--\n");
    EXPECT_EQ(lines[1], "[Vidrune3] 42\r\n");
    EXPECT_EQ(lines[2], "0123456") << "an 8-byte buffer holds 7 characters";
    platform::CDebugSink::StopCapture();
    OutputDebugStringA("not captured");
    platform::CDebugSink::StartCapture();
    EXPECT_TRUE(platform::CDebugSink::TakeCaptured().empty());
    platform::CDebugSink::StopCapture();
}

}  // namespace
