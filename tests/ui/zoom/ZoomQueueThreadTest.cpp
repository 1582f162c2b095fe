// The zoom view's one-picture queue on its own (no Qt, so it also runs under
// ThreadSanitizer): which pushes are kept, what a copy holds, and a render
// thread pushing while the view's thread takes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "ui/zoom/CZoomPictureQueue.h"

namespace {

// A planar 4:2:0 picture whose planes are exactly as large as the picture
// needs, so a read past them is a heap overflow under ASan.
struct PlanarSource {
    std::vector<std::unique_ptr<uint8_t[]>> planes;
    VideoPicture picture;

    PlanarSource(int32_t width, int32_t height, uint8_t fill)
    {
        const int32_t chromaStride = (width + 1) / 2;
        const int32_t strides[3] = {width, chromaStride, chromaStride};
        const size_t rows[3] = {size_t(height), size_t(height + 1) / 2, size_t(height + 1) / 2};
        for (int i = 0; i < 3; ++i) {
            const size_t bytes = size_t(strides[i]) * rows[i];
            planes.emplace_back(new uint8_t[bytes]);
            for (size_t b = 0; b < bytes; ++b)
                planes.back()[b] = uint8_t(fill + i + b / size_t(strides[i]));
            picture.planes[i] = planes.back().get();
            picture.strides[i] = strides[i];
        }
        picture.width = width;
        picture.height = height;
        picture.format = &CZoomPictureQueue::kPlanarCode;
        picture.zoomWidth = picture.zoomHeight = 1;
    }
};

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t bytes)
{
    return a && b && std::memcmp(a, b, bytes) == 0;
}

TEST(ZoomPictureQueue, WhichPushesAreKept)
{
    PlanarSource source(8, 6, 10);
    VideoPicture& p = source.picture;
    p.tile = 2;
    p.frameTime1 = 1000;
    CZoomPictureQueue queue;

    struct Step {
        const char* what;
        int32_t previewTile, force, frameTime, stride0;
        bool queued;
    };
    const Step steps[] = {
        {"no preview yet", -1, 1, 1000, 8, false},
        {"first picture", 0, 0, 1000, 8, true},
        {"the same picture again", 0, 0, 1000, 8, false},
        {"the same picture forced", 0, 1, 1000, 8, true},
        {"a later frame", 0, 0, 1001, 8, true},
        {"no bytes", 0, 1, 1002, 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        p.frameTime1 = s.frameTime;
        p.strides[0] = s.stride0;
        EXPECT_EQ(queue.Push(p, s.force, s.previewTile), s.queued);
    }
    // The push without bytes dropped the waiting copy and queued nothing.
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.Take(), nullptr);
    EXPECT_EQ(queue.LastPicture().frameTime1, 1001);

    // Another zoom of the same frame is a new picture.
    p.strides[0] = 8;
    p.frameTime1 = 1001;
    p.zoomWidth = 0.5;
    EXPECT_TRUE(queue.Push(p, 0, 0));
    VideoPictureCopy copy = queue.Take();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(ZoomPictureQueue, PlanarCopiesKeepEveryChromaRowOfOddHeights)
{
    struct Size {
        int32_t width, height;
    };
    for (const Size s : {Size{5, 1}, Size{7, 3}, Size{353, 287}, Size{16, 8}}) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
        PlanarSource source(s.width, s.height, 40);
        source.picture.kind = 7;
        source.picture.frameTime1 = 99;
        VideoPictureCopy copy = CZoomPictureQueue::Copy(source.picture);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->format, &CZoomPictureQueue::kPlanarCode);
        EXPECT_EQ(copy->kind, 7);
        EXPECT_EQ(copy->frameTime1, 0) << "a view copy carries no frame time";
        EXPECT_EQ(copy->width, s.width);
        EXPECT_EQ(copy->height, s.height);
        const size_t chromaRows = size_t(s.height + 1) / 2;
        for (int i = 0; i < 3; ++i) {
            const size_t rows = i == 0 ? size_t(s.height) : chromaRows;
            const size_t bytes = size_t(source.picture.strides[i]) * rows;
            EXPECT_EQ(CZoomPictureQueue::PlanarPlaneBytes(source.picture, i), bytes);
            EXPECT_EQ(copy->strides[i], source.picture.strides[i]);
            EXPECT_TRUE(SameBytes(copy->planes[i], source.picture.planes[i], bytes))
                << "plane " << i;
        }
    }
}

TEST(ZoomPictureQueue, PackedCopiesTakeTheFirstStridesBytes)
{
    std::vector<uint8_t> bgra(4 * 3 * 4);
    for (size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = uint8_t(i);
    VideoPicture p;
    p.planes[0] = bgra.data();
    p.strides[0] = int32_t(bgra.size());
    p.width = 4;
    p.height = 3;
    p.format = &CZoomPictureQueue::kPackedCode;
    VideoPictureCopy copy = CZoomPictureQueue::Copy(p);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->format, &CZoomPictureQueue::kPackedCode);
    EXPECT_EQ(copy->strides[0], 48);
    EXPECT_TRUE(SameBytes(copy->planes[0], bgra.data(), bgra.size()));
    EXPECT_EQ(copy->planes[1], nullptr);

    // Nothing to copy, or planes missing: no copy at all.
    p.strides[0] = 0;
    EXPECT_EQ(CZoomPictureQueue::Copy(p), nullptr);
    PlanarSource planar(4, 4, 0);
    planar.picture.planes[2] = nullptr;
    EXPECT_EQ(CZoomPictureQueue::Copy(planar.picture), nullptr);
}

// A render thread pushes pictures of changing odd sizes while the view's
// thread takes them and the user-interface thread drops the waiting one; every
// copy taken must be whole and of one picture.
TEST(ZoomPictureQueue, RenderThreadPushesWhileTheViewTakes)
{
    constexpr int kPictures = 600;
    CZoomPictureQueue queue;
    std::atomic<bool> pushing{true};
    std::atomic<int> bad{0};
    std::atomic<int> taken{0};

    std::atomic<int> last{0};
    std::thread render([&] {
        // Goes on until the view has taken some, however the threads are scheduled.
        for (int n = 0; n < kPictures || taken.load() < 20; ++n) {
            last = n;
            PlanarSource source(17 + 2 * (n % 5), 9 + 2 * (n % 7), uint8_t(n));
            source.picture.kind = n;
            source.picture.frameTime1 = n;
            queue.Push(source.picture, n % 3 == 0, 0);
        }
        pushing = false;
    });
    std::thread view([&] {
        for (;;) {
            const bool more = pushing.load();
            VideoPictureCopy copy = queue.Take();
            if (!copy) {
                if (!more)
                    break;
                std::this_thread::yield();
                continue;
            }
            ++taken;
            const int n = copy->kind;
            if (copy->width != 17 + 2 * (n % 5) || copy->height != 9 + 2 * (n % 7)) {
                ++bad;
                continue;
            }
            PlanarSource expected(copy->width, copy->height, uint8_t(n));
            for (int i = 0; i < 3; ++i) {
                if (!SameBytes(copy->planes[i], expected.picture.planes[i],
                               CZoomPictureQueue::PlanarPlaneBytes(expected.picture, i)))
                    ++bad;
            }
        }
    });
    std::thread gui([&] {
        while (pushing.load()) {
            if (!queue.IsEmpty())
                queue.Clear();
            (void)queue.LastPicture();
            std::this_thread::yield();
        }
    });
    render.join();
    view.join();
    gui.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GE(taken.load(), 20);
    EXPECT_EQ(queue.LastPicture().frameTime1, last.load());
}

}  // namespace
