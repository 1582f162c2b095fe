/*
 * Checks how FFmpeg is bound at run time: the given folder against the system names, the refusal
 * of another major version, the releases that run before unbinding, and converting without
 * avcodec. The binding and the fallback switch are shared by the whole process, so tests that
 * change them put them back, in the fixture's TearDown or by hand. The debug log's line format is
 * tested at the end.
 */
#include "media/engine/FfmpegBinding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "EngineTestSupport.h"
#include "GreyConversion.h"
#include "media/engine/CFfmpegUse.h"
#include "media/engine/DebugLog.h"
#include "platform/core/DebugSink.h"

namespace {

// Asks the dynamic linker which file a symbol's address lies in. An empty string means that the
// address belongs to no loaded object.
std::string LoadedFrom(void* symbol)
{
    Dl_info info{};
    return dladdr(symbol, &info) && info.dli_fname ? info.dli_fname : "";
}

class FfmpegBindingTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Unbinds even after a failed assertion, so the next test starts with nothing loaded and
        // the fallback on.
        FreeCodecLibraries();
        SetFfmpegSystemFallback(true);
    }
};

TEST_F(FfmpegBindingTest, FallsBackToTheSystemNamesAndFreesEverything)
{
    // The folder does not exist, so whatever gets bound can only come from the system names.
    LoadFfmpegLibraries("/nonexistent-folder/");
    const FfmpegBinding& ff = VidruneFfmpeg();
    EXPECT_TRUE(ff.CodecReady());
    EXPECT_TRUE(ff.ScalerReady());
    // The library found at run time must have the major version of the headers compiled against,
    // since struct layouts may differ between majors.
    EXPECT_EQ(AV_VERSION_MAJOR(ff.avcodec_version()), unsigned(LIBAVCODEC_VERSION_MAJOR));

    FreeCodecLibraries();
    EXPECT_FALSE(ff.CodecReady());
    EXPECT_FALSE(ff.ScalerReady());
    // The function pointers are cleared along with the handles, so none is left pointing into an
    // unloaded library.
    EXPECT_EQ(ff.avcodec_send_packet, nullptr);
}

TEST_F(FfmpegBindingTest, WithoutFallbackAnEmptyFolderLoadsNothing)
{
    SetFfmpegSystemFallback(false);
    LoadFfmpegLibraries("/nonexistent-folder");
    EXPECT_EQ(VidruneFfmpeg().hAvutil, nullptr);
    EXPECT_EQ(VidruneFfmpeg().hAvcodec, nullptr);
    EXPECT_EQ(VidruneFfmpeg().hSwscale, nullptr);
}

TEST_F(FfmpegBindingTest, TheWorkFolderComesFirst)
{
    // Remembered to show at the end that loading from a folder leaves the process's working
    // directory as it was.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    LoadFfmpegLibraries(FAKE_AVUTIL_CURRENT_DIR);
    const FfmpegBinding& ff = VidruneFfmpeg();
    EXPECT_EQ(LoadedFrom(reinterpret_cast<void*>(ff.avutil_version)),
              std::string(FAKE_AVUTIL_CURRENT_DIR) + "/libavutil.so.57");
    // The folder's avutil lacks the names the decoders need.
    EXPECT_FALSE(ff.CodecReady());
    EXPECT_FALSE(ff.ScalerReady());
    // Having a handle is not the same as being ready: both libraries are loaded, yet unusable
    // without the avutil functions.
    EXPECT_TRUE(ff.hAvcodec && ff.hSwscale);
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(cwd, after);
}

TEST_F(FfmpegBindingTest, ALibraryOfAnotherMajorVersionCountsAsNotLoaded)
{
    SetFfmpegSystemFallback(false);
    LoadFfmpegLibraries(FAKE_AVUTIL_OLD_DIR);
    EXPECT_EQ(VidruneFfmpeg().hAvutil, nullptr);
    // Unbinds first, so the second load starts from nothing with the fallback on.
    FreeCodecLibraries();

    SetFfmpegSystemFallback(true);
    LoadFfmpegLibraries(FAKE_AVUTIL_OLD_DIR);
    EXPECT_TRUE(VidruneFfmpeg().CodecReady());
    EXPECT_NE(LoadedFrom(reinterpret_cast<void*>(VidruneFfmpeg().avutil_version)),
              std::string(FAKE_AVUTIL_OLD_DIR) + "/libavutil.so.57");
}

// Objects kept between calls go back while their library is still bound;
// a removed release is not called again.
TEST_F(FfmpegBindingTest, ReleasesRunBeforeTheLibrariesGo)
{
    LoadFfmpegLibraries("/nonexistent-folder/");
    int calls = 0;
    bool bound = false;
    // The callback captures locals by reference, so it must be removed before they go out of
    // scope.
    const int token = AddFfmpegRelease([&] {
        ++calls;
        const CFfmpegUse use;  // the binder's own thread may call FFmpeg here
        // ConvertGrey really calls the scaler, which shows that the library still works at this
        // point and not only that its pointers are set.
        bound = use.Held() && VidruneFfmpeg().ScalerReady() && ConvertGrey() == 0;
    });
    FreeCodecLibraries();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(bound);

    // The second load and unload must leave calls at 1.
    RemoveFfmpegRelease(token);
    LoadFfmpegLibraries("/nonexistent-folder/");
    FreeCodecLibraries();
    EXPECT_EQ(calls, 1);
}

// A work folder holding avutil and swscale but no avcodec, with the system
// fallback off: no software decoder opens, the converters still work.
TEST(FfmpegWithoutAvcodec, DecodesAnswer8192AndConvertersStillWork)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/vidrune-work-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    namespace fs = std::filesystem;
    // Links to the very files this program has loaded, under the versioned names looked for in a
    // work folder, so the test needs no fixed system path.
    fs::create_symlink(LoadedFrom(reinterpret_cast<void*>(&av_frame_alloc)),
                       fs::path(folder) / "libavutil.so.57");
    fs::create_symlink(LoadedFrom(reinterpret_cast<void*>(&sws_getContext)),
                       fs::path(folder) / "libswscale.so.6");
    // With the fallback on, avcodec would be found under its system name and the decoders would
    // open.
    SetFfmpegSystemFallback(false);
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, folder);
    Vidrune_init_decoder();

    CYMediaDecoder* decoder = Vidrune_create_decoder(nullptr);
    const uint8_t payload[16] = {0, 0, 0, 1};
    for (uint32_t flag : {2u, 4u, 16u, 32u, 64u, 1024u, 2048u}) {
        EXPECT_EQ(DecodeThroughFacade(decoder, payload, 16, {.codecFlag = flag, .width = 64, .height = 48})
                      .result,
                  8192)
            << flag;
    }
    uint8_t y[16 * 16], u[8 * 8], v[8 * 8], bgra[16 * 16 * 4];
    // V comes before U here, in the planes and in the strides alike. The chroma planes are 8x8 for
    // a 16x16 picture.
    YuvPlanes planes{y, v, u, 16, 8, 8};
    uint8_t* dest = bgra;
    EXPECT_EQ(Vidrune_convert_yuv_image(16, 16, &planes, 0, 16, 16, &dest, 28), 0);

    // The last decoder user leaves, which deletes the decoder created above while the engine is
    // still up.
    Vidrune_term_decoder();
    Vidrune_term();
    SetFfmpegSystemFallback(true);
    fs::remove_all(folder);
    // The same call that answered 0 is refused once the engine has unbound the scaler.
    EXPECT_EQ(Vidrune_convert_yuv_image(16, 16, &planes, 0, 16, 16, &dest, 28), -1);
}

TEST(DebugLog, WritesTheTimeStampedLine)
{
    platform::CDebugSink::StartCapture();
    DebugLog("SetCurrentDirectory Fail= %d \r\n", 5);
    // Longer than the log's text limit, to exercise the cut checked at the end.
    DebugLog("%s", std::string(2000, 'x').c_str());
    const auto lines = platform::CDebugSink::TakeCaptured();
    platform::CDebugSink::StopCapture();
    ASSERT_EQ(lines.size(), 2u);
    // '9' stands for any digit.
    const std::string shape = "[99-99-99  99:99:99:999]:[Vantory] SetCurrentDirectory Fail= 5 \r\n\r\n";
    // Equal sizes are asserted first, so the loop can index both strings.
    ASSERT_EQ(lines[0].size(), shape.size()) << lines[0];
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '9')
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(lines[0][i]))) << lines[0];
        else
            EXPECT_EQ(lines[0][i], shape[i]) << lines[0];
    }
    // The 2000 characters are cut to 1023. The prefix and the two closing characters come on top
    // of that limit.
    EXPECT_EQ(lines[1].size(), std::string("[00-00-00  00:00:00:000]:[Vantory] ").size() + 1023 + 2);
}

}  // namespace
