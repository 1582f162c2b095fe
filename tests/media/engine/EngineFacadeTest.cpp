// Engine life and the decoder facade's list.
#include <gtest/gtest.h>

#include "media/engine/CIndexCounter.h"
#include "media/engine/CVidruneEngine.h"
#include "media/engine/CYMediaDecoder.h"
#include "media/engine/FfmpegBinding.h"
#include "media/engine/Vidrune.h"

#include <QImage>

namespace {

TEST(EngineLife, OnlyTheLastTermTearsDown)
{
    CVidruneEngine& engine = CVidruneEngine::Instance();
    // At zero users a term must be a no-op. If it counted down to -1, the two inits below would
    // give 1 instead of 2.
    Vidrune_term();  // without a matching init: nothing changes
    EXPECT_EQ(engine.UserCount(), 0);

    // The engine owns the images from here and deletes them at the last term.
    QImage* icons[6];
    VidruneBitmap b[6];
    for (int i = 0; i < 6; ++i)
        b[i] = icons[i] = new QImage(2, 2, QImage::Format_RGB32);
    Vidrune_init(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], "");
    // A second init only adds a user. Its null images do not displace the first set, which is why
    // Bitmap(0) and Bitmap(5) still answer the icons below.
    Vidrune_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "");
    EXPECT_EQ(engine.UserCount(), 2);
    EXPECT_EQ(engine.Bitmap(0), icons[0]);
    EXPECT_EQ(engine.Bitmap(5), icons[5]);
    EXPECT_EQ(engine.Bitmap(6), icons[2]);  // the third again, as a seventh
    EXPECT_TRUE(VidruneFfmpeg().CodecReady());

    // The count goes from 2 to 1, so the libraries stay bound and the images stay alive for the
    // remaining user.
    Vidrune_term();
    EXPECT_EQ(engine.UserCount(), 1);
    EXPECT_TRUE(VidruneFfmpeg().CodecReady());
    EXPECT_EQ(engine.Bitmap(0), icons[0]);

    // From here the icons array holds pointers to deleted images, so the check below compares with
    // null and no longer with icons.
    Vidrune_term();
    EXPECT_EQ(engine.UserCount(), 0);
    EXPECT_FALSE(VidruneFfmpeg().CodecReady());
    EXPECT_FALSE(VidruneFfmpeg().ScalerReady());
    EXPECT_EQ(engine.Bitmap(0), nullptr);
    Vidrune_term();
    EXPECT_EQ(engine.UserCount(), 0);
}

TEST(IndexCounter, CountsFromOneAndStaysAtNinety)
{
    CIndexCounter counter;
    for (int expected = 1; expected <= 90; ++expected)
        ASSERT_EQ(counter.Next(), expected);
    // The loop consumed 1 to 90. Further calls repeat 90 and neither wrap to 1 nor go on to 91.
    EXPECT_EQ(counter.Next(), 90);
    EXPECT_EQ(counter.Next(), 90);
}

TEST(DecoderFacade, ListKeepsTrackOfHandles)
{
    CVidruneEngine& engine = CVidruneEngine::Instance();
    Vidrune_init_decoder();
    int callerValue = 0;
    CYMediaDecoder* a = Vidrune_create_decoder(&callerValue);
    CYMediaDecoder* b = Vidrune_create_decoder(nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->CallerValue(), &callerValue);
    // Compared relative to a, so the test does not depend on which index a itself was given.
    EXPECT_EQ(b->Index(), a->Index() + 1);
    EXPECT_EQ(engine.DecoderCount(), 2u);

    Vidrune_destroy_decoder(a);
    EXPECT_EQ(engine.DecoderCount(), 1u);
    Vidrune_destroy_decoder(a);  // already gone: ignored, not freed twice
    // A non-null address that was never in the list. The handle has to be looked up by address
    // before anything is read through it, since there is no decoder behind it.
    int notADecoder = 0;
    Vidrune_destroy_decoder(reinterpret_cast<CYMediaDecoder*>(&notADecoder));
    Vidrune_destroy_decoder(nullptr);
    EXPECT_EQ(engine.DecoderCount(), 1u);

    // Values other than 0 show that both calls leave the outputs untouched, rather than clearing
    // them.
    uint32_t s = 11, ms = 12;
    Vidrune_get_timestamps(nullptr, &s, &ms);
    Vidrune_get_timestamps(b, &s, &ms);  // no decoder yet: nothing
    EXPECT_EQ(s, 11u);
    EXPECT_EQ(ms, 12u);

    uint8_t *y = nullptr, *v = nullptr, *u = nullptr;
    int sy = 0, sv = 0, su = 0, w = 0, h = 0, reserved = 0;
    // A null decoder answers 3 and a null plane pointer answers 2, both before any decoding.
    EXPECT_EQ(Vidrune_drain_video(nullptr, &y, &sy, &v, &sv, &u, &su, &w, &h, &reserved), 3);
    EXPECT_EQ(Vidrune_drain_video(b, nullptr, &sy, &v, &sv, &u, &su, &w, &h, &reserved), 2);
    // Nothing fed yet: nothing held back.
    EXPECT_EQ(Vidrune_drain_video(b, &y, &sy, &v, &sv, &u, &su, &w, &h, &reserved), 8209);
    EXPECT_EQ(y, nullptr);

    // Second user of the list: the first term below goes from 2 to 1 and keeps b, the next reaches
    // 0 and deletes it.
    Vidrune_init_decoder();
    Vidrune_term_decoder();  // a user remains
    EXPECT_EQ(engine.DecoderCount(), 1u);
    Vidrune_term_decoder();  // the last user deletes what is left
    EXPECT_EQ(engine.DecoderCount(), 0u);
    Vidrune_term_decoder();  // not below 0
    EXPECT_EQ(engine.DecoderUserCount(), 0);
}

}  // namespace
