#include "media/engine/FfmpegBinding.h"

#include <gtest/gtest.h>

namespace {

TEST(FfmpegBinding, FallsBackToTheSystemNamesAndFreesEverything)
{
    LoadFfmpegLibraries("/nonexistent-folder/");
    const FfmpegBinding& ff = VidruneFfmpeg();
    EXPECT_TRUE(ff.CodecReady());
    EXPECT_TRUE(ff.ScalerReady());
    EXPECT_EQ(AV_VERSION_MAJOR(ff.avcodec_version()), unsigned(LIBAVCODEC_VERSION_MAJOR));

    FreeCodecLibraries();
    EXPECT_FALSE(ff.CodecReady());
    EXPECT_FALSE(ff.ScalerReady());
    EXPECT_EQ(ff.avcodec_send_packet, nullptr);
}

TEST(FfmpegBinding, WithoutFallbackAnEmptyFolderLoadsNothing)
{
    SetFfmpegSystemFallback(false);
    LoadFfmpegLibraries("/nonexistent-folder");
    EXPECT_EQ(VidruneFfmpeg().hAvutil, nullptr);
    EXPECT_EQ(VidruneFfmpeg().hAvcodec, nullptr);
    EXPECT_EQ(VidruneFfmpeg().hSwscale, nullptr);
    SetFfmpegSystemFallback(true);
    FreeCodecLibraries();
}

}  // namespace
