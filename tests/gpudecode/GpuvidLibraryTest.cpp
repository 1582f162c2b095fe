// libGpuvid.so loaded by path and bound by name, the way the media engine
// binds it, under the driver setup that the test's environment gives:
// GPUVID_EXPECT_ERROR names the line printed when the driver cannot start.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fake/FakePacket.h"
#include "gpudecode/Gpuvid.h"
#include "gpudecode/GpuvidCodec.h"

namespace {

constexpr uint32_t kH264 = MakeFourcc('H', '2', '6', '4');

// A null module means the load failed; a null function pointer means its name was not found. The
// tests check for both before relying on them.
struct Gpuvid {
    void* module = nullptr;
    PFN_NVIDIA_DEC_Create create = nullptr;
    PFN_NVIDIA_DEC_CreateD3D createD3D = nullptr;
    PFN_NVIDIA_DEC_Release release = nullptr;
    PFN_NVIDIA_DEC_PushVideo push = nullptr;
    PFN_NVIDIA_DEC_GetVideo get = nullptr;
    PFN_NVIDIA_DEC_GetVideoD3D getD3D = nullptr;
    PFN_NVIDIA_DEC_GetVideoTexture getTexture = nullptr;
    PFN_NVIDIA_DEC_ReleaseVideoTexture releaseTexture = nullptr;
    PFN_NVIDIA_DEC_Lock lock = nullptr;
    PFN_NVIDIA_DEC_UnLock unlock = nullptr;
    PFN_NVIDIA_DEC_GetCreatableDecoderCount creatable = nullptr;
};

// T is deduced from the field passed in, so the untyped address from dlsym takes that field's own
// function type. A name that the library lacks leaves the field null rather than failing here.
template <typename T>
void Bind(void* module, T& fn, const char* name)
{
    fn = reinterpret_cast<T>(dlsym(module, name));
}

// Loads and binds on first use and hands the same bound library to all tests of the process. It is
// not closed again, so whatever state the library keeps carries over from one test to the next.
const Gpuvid& Library()
{
    static const Gpuvid library = [] {
        Gpuvid g;
        // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the
        // load instead of a later call. RTLD_LOCAL keeps its symbols out of the global scope,
        // which is why they are reached through dlsym.
        g.module = dlopen(GPUVID_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!g.module)
            return g;
        Bind(g.module, g.create, "NVIDIA_DEC_Create");
        Bind(g.module, g.createD3D, "NVIDIA_DEC_CreateD3D");
        Bind(g.module, g.release, "NVIDIA_DEC_Release");
        Bind(g.module, g.push, "NVIDIA_DEC_PushVideo");
        Bind(g.module, g.get, "NVIDIA_DEC_GetVideo");
        Bind(g.module, g.getD3D, "NVIDIA_DEC_GetVideoD3D");
        Bind(g.module, g.getTexture, "NVIDIA_DEC_GetVideoTexture");
        Bind(g.module, g.releaseTexture, "NVIDIA_DEC_ReleaseVideoTexture");
        Bind(g.module, g.lock, "NVIDIA_DEC_Lock");
        Bind(g.module, g.unlock, "NVIDIA_DEC_UnLock");
        Bind(g.module, g.creatable, "NVIDIA_DEC_GetCreatableDecoderCount");
        return g;
    }();
    return library;
}

TEST(GpuvidLibrary, ExportsItsElevenFunctions)
{
    const Gpuvid& g = Library();
    ASSERT_NE(g.module, nullptr) << dlerror();
    EXPECT_TRUE(g.create && g.createD3D && g.release && g.push && g.get && g.getD3D &&
                g.getTexture && g.releaseTexture && g.lock && g.unlock && g.creatable);
    // Nothing of the library's inside is exported beside them.
    EXPECT_EQ(dlsym(g.module, "LoadLibraryA"), nullptr);
    // dlsym on a handle searches the library and what it depends on, so null rules out both.
    EXPECT_EQ(dlsym(g.module, "GpuvidError"), nullptr);
}

TEST(GpuvidLibrary, ADriverThatCannotStartLeavesHardwareDecodingOff)
{
    const char* expected = std::getenv("GPUVID_EXPECT_ERROR");
    if (!expected)
        GTEST_SKIP() << "the driver is set up to start";
    const Gpuvid& g = Library();
    ASSERT_NE(g.module, nullptr);

    // The capture spans two calls that both need the driver, so the single newline counted below
    // shows that the second failure printed nothing.
    testing::internal::CaptureStdout();
    int attached = -1;
    const int creatable = g.creatable(kH264, &attached);
    void* session = g.create(kH264, 1920, 1080, 0, nullptr, 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    // With the machine's own driver, silence means that it started. The session is then released
    // and the test skipped, as there is no failure to look at.
    if (std::getenv("GPUVID_SYSTEM_DRIVER") && printed.empty()) {
        g.release(session);
        GTEST_SKIP() << "this machine has a working NVIDIA driver";
    }
    // Searching backwards from position 0 can match only at position 0, so this tests that the
    // output starts with the expected text.
    EXPECT_EQ(printed.rfind(expected, 0), 0u) << printed;
    EXPECT_NE(printed.find("Init failed ("), std::string::npos) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_EQ(printed.substr(printed.size() - 2), ")\n");
    EXPECT_EQ(creatable, 0);
    // It began as -1, so 0 shows that the failing call still wrote its out parameter.
    EXPECT_EQ(attached, 0);
    EXPECT_EQ(session, nullptr);

    // Once failed, the driver is not tried again and says nothing more.
    testing::internal::CaptureStdout();
    EXPECT_EQ(g.createD3D(kH264, 640, 480, 0, nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(g.creatable(kH264, &attached), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(GpuvidLibrary, DecodesThroughTheBoundFunctions)
{
    if (std::getenv("GPUVID_EXPECT_ERROR"))
        GTEST_SKIP() << "the driver is set up not to start";
    const Gpuvid& g = Library();
    ASSERT_NE(g.module, nullptr);
    int attached = -1;
    EXPECT_EQ(g.creatable(kH264, &attached), 121);

    void* session = g.create(kH264, 320, 240, MakeFourcc('R', 'G', 'B', 'A'), nullptr, 0);
    ASSERT_NE(session, nullptr);
    // The first packet has to be a key frame, as the fake parser drops pictures until one has
    // given it a size.
    const auto packet = fakenv::MakePacket(true, 42, 320, 240);
    unsigned char* planes[2] = {};
    int pitches[2] = {};
    uint32_t fourcc = 0;
    // The session stays locked from the push until the last sample has been read through the plane
    // pointers.
    ASSERT_EQ(g.lock(session), 0);
    EXPECT_EQ(g.push(session, packet.data(), int(packet.size()), 1), 0);
    EXPECT_EQ(g.get(session, planes, pitches, &fourcc, 320, 240), 0);
    EXPECT_EQ(fourcc, kFourccNV12);
    ASSERT_TRUE(planes[0] && planes[1]);
    EXPECT_EQ(planes[0][5 * pitches[0] + 7], fakenv::Luma(42, 7, 5));
    // The last V sample: 320x240 has 120 chroma rows of 160 U,V pairs, so row 119, pair 159 starts
    // at byte 318 and its V is byte 319.
    EXPECT_EQ(planes[1][119 * pitches[1] + 2 * 159 + 1], fakenv::ChromaV(42, 159, 119));
    EXPECT_EQ(g.unlock(session), 0);
    g.release(session);
}

}  // namespace
