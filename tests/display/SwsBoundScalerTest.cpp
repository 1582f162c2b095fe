// The swscale path of StretchRect against the layer's own converter: the same
// pictures through both must give the same colours, and jobs swscale cannot
// take must be handed back. Runs last in this binary: it leaves FFmpeg bound.
#include "DisplayTestSupport.h"

#include "display/CSwsBoundScaler.h"
#include "media/engine/FfmpegBinding.h"
#include "support/WaitFor.h"
#include "platform/d3d9/CStretchBlitter.h"

#include <dlfcn.h>


#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

class SwsBoundScaler : public RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        LoadFfmpegLibraries("");
        if (!VidruneFfmpeg().ScalerReady())
            GTEST_SKIP() << "swscale is not installed";
    }
    void TearDown() override
    {
        CStretchBlitter::SetBoundScaler(nullptr);
        RendererFixture::TearDown();
    }

    // Uploads the picture into every tile and answers the composite pixels at
    // each tile's quadrant centres.
    std::vector<uint32_t> UploadAndProbe(CD3DRender2& r, int tiles, const CTestPicture& picture)
    {
        std::vector<uint32_t> probes;
        for (int k = 0; k < tiles; ++k) {
            CTestPicture p = picture;
            p->tile = k;
            EXPECT_EQ(r.UploadFrame(&p.Get()), 0) << k;
            const RECT t = TileRect(k);
            const int w = RectWidth(t), h = RectHeight(t);
            for (int q = 0; q < 4; ++q)
                probes.push_back(Composite(t.left + w / 4 + (q % 2) * w / 2, t.top + h / 4 + (q / 2) * h / 2));
        }
        return probes;
    }
};

const YuvColour kQuadrants[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146}};

// A YV12 job from planes in Y, U, V order into out, pitchPixels apart.
StretchYuvJob Yv12Job(const uint8_t* const planes[3], int lumaPitch, int chromaPitch, int width, int height,
                      const RECT& source, uint32_t* out, int pitchPixels, int destinationWidth, int destinationHeight)
{
    StretchYuvJob job;
    job.format = D3DFMT_YV12;
    for (int k = 0; k < 3; ++k)
        job.planes[k] = planes[k];
    job.pitches[0] = lumaPitch;
    job.pitches[1] = job.pitches[2] = chromaPitch;
    job.width = static_cast<uint32_t>(width);
    job.height = static_cast<uint32_t>(height);
    job.source = source;
    job.destination = reinterpret_cast<uint8_t*>(out);
    job.destinationPitch = pitchPixels * 4;
    job.destinationWidth = static_cast<uint32_t>(destinationWidth);
    job.destinationHeight = static_cast<uint32_t>(destinationHeight);
    return job;
}

// A YV12 surface's planes holding 4 x 4 cells of their own colours, so that
// a row or column taken from the wrong place shows as the wrong colour.
struct CellPlanes {
    static constexpr int kCells = 4;
    int width, height, pitch;
    std::vector<uint8_t> y, u, v;

    CellPlanes(int w, int h, int p) : width(w), height(h), pitch(p)
    {
        y.assign(static_cast<size_t>(p) * h, 0);
        u.assign(static_cast<size_t>(p / 2) * (h / 2), 0);
        v.assign(static_cast<size_t>(p / 2) * (h / 2), 0);
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                const YuvColour c = At(x, row);
                y[static_cast<size_t>(row) * p + x] = c.y;
                if (row % 2 == 0 && x % 2 == 0) {
                    u[static_cast<size_t>(row / 2) * (p / 2) + x / 2] = c.u;
                    v[static_cast<size_t>(row / 2) * (p / 2) + x / 2] = c.v;
                }
            }
    }
    static YuvColour Colour(int column, int row)
    {
        return {static_cast<uint8_t>(30 + 40 * column + 12 * row), static_cast<uint8_t>(60 + 35 * row + 5 * column),
                static_cast<uint8_t>(200 - 30 * column - 10 * row)};
    }
    YuvColour At(int x, int row) const { return Colour(x * kCells / width, row * kCells / height); }
};

// The bound table with swscale's context calls counted: contexts made less
// contexts freed, whichever table frees them.
std::atomic<int> g_liveContexts{0};
FfmpegBinding g_bound;
FfmpegBinding g_counting;

SwsContext* CountedGetContext(int sw, int sh, AVPixelFormat sf, int dw, int dh, AVPixelFormat df, int flags,
                              SwsFilter* a, SwsFilter* b, const double* param)
{
    SwsContext* context = g_bound.sws_getContext(sw, sh, sf, dw, dh, df, flags, a, b, param);
    if (context)
        ++g_liveContexts;
    return context;
}

void CountedFreeContext(SwsContext* context)
{
    if (context)
        --g_liveContexts;
    g_bound.sws_freeContext(context);
}

// The tests below unbind FFmpeg for real. Some of avcodec's own dependencies
// allocate when they are loaded and keep that only in their own data, so each
// unloading of avcodec leaves a few blocks the leak check reports. Those are
// not the scaler's: avcodec (and avutil under it) stays loaded here, and only
// swscale comes and goes.
void KeepAvcodecLoaded()
{
    static void* const kept = dlopen("libavcodec.so.59", RTLD_NOW | RTLD_LOCAL);
    (void)kept;
}

// Binds swscale and puts the counting table in front of it.
void BindCounting()
{
    SetFfmpegBinding(nullptr);
    LoadFfmpegLibraries("");
    g_bound = VidruneFfmpeg();
    g_counting = g_bound;
    g_counting.sws_getContext = CountedGetContext;
    g_counting.sws_freeContext = CountedFreeContext;
    SetFfmpegBinding(&g_counting);
}

// A 64 x 64 grey YV12 job into destination sizes that each need a context.
struct GreyJob {
    std::vector<uint8_t> planes = std::vector<uint8_t>(64 * 64 * 3 / 2, 128);
    std::vector<uint32_t> out = std::vector<uint32_t>(64 * 64);
    StretchYuvJob Into(int width, int height) const
    {
        const uint8_t* const yuv[3] = {planes.data(), planes.data() + 64 * 64, planes.data() + 64 * 64 + 32 * 32};
        return Yv12Job(yuv, 64, 32, 64, 64, RECT{0, 0, 64, 64}, const_cast<uint32_t*>(out.data()), 64, width,
                       height);
    }
};

}  // namespace

TEST_F(SwsBoundScaler, StartInstallsTheSharedScalerWhenSwscaleIsBound)
{
    CStretchBlitter::SetBoundScaler(nullptr);
    StartRenderer(4, 320, 240);
    EXPECT_EQ(CStretchBlitter::BoundScaler(), &CSwsBoundScaler::Shared());
}

// Shrinking (1080p into a 4 x 4 page, 720p into 2 x 2 and 1080p into a 1280 x 720 4 x 4 page:
// every 4th, 3rd and 6th row handed over), enlarging (CIF into 2 x 2) and a
// same-size case, each through both paths.
TEST_F(SwsBoundScaler, BothPathsGiveTheSameColours)
{
    struct Case {
        uint32_t tiles;
        int windowWidth, windowHeight;
        int pictureWidth, pictureHeight;
    };
    const Case cases[] = {{16, 1920, 1080, 1920, 1080}, {4, 640, 480, 1280, 720}, {16, 1280, 720, 1920, 1080},
                          {4, 800, 600, 352, 288},      {1, 704, 480, 704, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tiles << " tiles, " << c.pictureWidth << "x" << c.pictureHeight);
        CD3DRender2& r = StartRenderer(c.tiles, c.windowWidth, c.windowHeight);
        const CTestPicture picture = CTestPicture::Yv12(c.pictureWidth, c.pictureHeight, kQuadrants);
        CSwsBoundScaler scaler;
        CStretchBlitter::SetBoundScaler(&scaler);
        const std::vector<uint32_t> bound = UploadAndProbe(r, static_cast<int>(c.tiles), picture);
        CStretchBlitter::SetBoundScaler(nullptr);
        const std::vector<uint32_t> own = UploadAndProbe(r, static_cast<int>(c.tiles), picture);
        ASSERT_EQ(bound.size(), own.size());
        for (size_t i = 0; i < own.size(); ++i) {
            const YuvColour& q = kQuadrants[i % 4];
            EXPECT_TRUE(NearArgb(bound[i], own[i], 3)) << i << std::hex << ": " << bound[i] << " vs " << own[i];
            EXPECT_TRUE(NearArgb(bound[i], ReferenceArgb(q.y, q.u, q.v), 3)) << i << std::hex << ": " << bound[i];
            EXPECT_EQ(bound[i] >> 24, 0xFFu) << i;
        }
        m_renderer.reset();
    }
}

TEST_F(SwsBoundScaler, Yuy2SourceRectangleGivesItsColour)
{
    // 8 x 4 pixels of YUY2, left half one colour, right half another; only
    // the right half is taken.
    const YuvColour left{81, 90, 240}, right{145, 54, 34};
    std::vector<uint8_t> source(8 * 2 * 4);
    for (int y = 0; y < 4; ++y)
        for (int pair = 0; pair < 4; ++pair) {
            const YuvColour& c = pair < 2 ? left : right;
            uint8_t* p = &source[static_cast<size_t>(y) * 16 + pair * 4];
            p[0] = c.y, p[1] = c.u, p[2] = c.y, p[3] = c.v;
        }
    std::vector<uint32_t> out(16 * 8, 0);
    StretchYuvJob job;
    job.format = D3DFMT_YUY2;
    job.planes[0] = source.data();
    job.pitches[0] = 16;
    job.width = 8;
    job.height = 4;
    job.source = RECT{4, 0, 8, 4};
    job.destination = reinterpret_cast<uint8_t*>(out.data());
    job.destinationPitch = 16 * 4;
    job.destinationWidth = 16;
    job.destinationHeight = 8;
    CSwsBoundScaler scaler;
    ASSERT_TRUE(scaler.StretchYuv(job));
    for (const uint32_t pixel : out)
        EXPECT_TRUE(NearArgb(pixel, ReferenceArgb(right.y, right.u, right.v), 3)) << std::hex << pixel;
}

TEST_F(SwsBoundScaler, JobsSwscaleCannotTakeAreHandedBack)
{
    std::vector<uint8_t> planes(64 * 64 * 3 / 2, 128);
    std::vector<uint32_t> out(32 * 32);
    StretchYuvJob job;
    job.format = D3DFMT_YV12;
    job.planes[0] = planes.data();
    job.planes[1] = planes.data() + 64 * 64;
    job.planes[2] = planes.data() + 64 * 64 + 32 * 32;
    job.pitches[0] = 64;
    job.pitches[1] = job.pitches[2] = 32;
    job.width = job.height = 64;
    job.destination = reinterpret_cast<uint8_t*>(out.data());
    job.destinationPitch = 32 * 4;
    job.destinationWidth = job.destinationHeight = 32;
    CSwsBoundScaler scaler;

    job.source = RECT{0, 0, 64, 64};
    EXPECT_TRUE(scaler.StretchYuv(job));
    // Odd offsets have no chroma origin of their own.
    job.source = RECT{1, 0, 64, 64};
    EXPECT_FALSE(scaler.StretchYuv(job));
    job.source = RECT{0, 3, 64, 64};
    EXPECT_FALSE(scaler.StretchYuv(job));
    job.source = RECT{0, 0, 64, 64};
    job.format = D3DFMT_X8R8G8B8;
    EXPECT_FALSE(scaler.StretchYuv(job));
    job.format = D3DFMT_YV12;

    // Without a bound swscale every job goes back to the own converter.
    const FfmpegBinding unbound;
    SetFfmpegBinding(&unbound);
    EXPECT_FALSE(scaler.StretchYuv(job));
    SetFfmpegBinding(nullptr);
    EXPECT_TRUE(scaler.StretchYuv(job));
}

// Tiles lie side by side in one surface: swscale must not write past the
// destination rectangle's width or height, whatever its size.
TEST_F(SwsBoundScaler, NothingIsWrittenOutsideTheDestinationRectangle)
{
    struct Case {
        int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    };
    const Case cases[] = {{352, 288, 13, 7},      {350, 288, 350, 288}, {352, 288, 352, 288},
                          {1920, 1080, 479, 269}, {64, 48, 131, 97},    {1920, 1080, 350, 270}};
    constexpr uint32_t kSentinel = 0x12345678u;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceWidth << "x" << c.sourceHeight << " into " << c.destinationWidth
                                        << "x" << c.destinationHeight);
        const CTestPicture picture = CTestPicture::Yv12(c.sourceWidth, c.sourceHeight, kQuadrants);
        const VideoPicture& p = const_cast<CTestPicture&>(picture).Get();
        const int pitchPixels = c.destinationWidth + 64;
        std::vector<uint32_t> out(static_cast<size_t>(pitchPixels) * (c.destinationHeight + 8), kSentinel);
        // The picture holds V before U.
        const uint8_t* const yuv[3] = {p.planes[0], p.planes[2], p.planes[1]};
        const StretchYuvJob job = Yv12Job(yuv, p.strides[0], p.strides[2], c.sourceWidth, c.sourceHeight,
                                          RECT{0, 0, c.sourceWidth, c.sourceHeight}, out.data(), pitchPixels,
                                          c.destinationWidth, c.destinationHeight);
        CSwsBoundScaler scaler;
        ASSERT_TRUE(scaler.StretchYuv(job));
        int outside = 0, inside = 0;
        for (int y = 0; y < c.destinationHeight + 8; ++y)
            for (int x = 0; x < pitchPixels; ++x) {
                const bool in = x < c.destinationWidth && y < c.destinationHeight;
                const uint32_t pixel = out[static_cast<size_t>(y) * pitchPixels + x];
                (in ? inside : outside) += in ? (pixel == kSentinel) : (pixel != kSentinel);
            }
        EXPECT_EQ(outside, 0) << "pixels written outside";
        EXPECT_EQ(inside, 0) << "pixels left unwritten inside";
        EXPECT_TRUE(NearArgb(out[0], ReferenceArgb(kQuadrants[0].y, kQuadrants[0].u, kQuadrants[0].v), 3));
    }
}

// Cells of a picture land where they belong and keep their colours, for
// whole pictures and offset source rectangles, shrinking across by several
// times (planes narrowed in bands), enlarging, and at odd destination sizes.
TEST_F(SwsBoundScaler, EveryCellKeepsItsPlaceAndColour)
{
    struct Case {
        int width, height, pitch;
        RECT source;
        int destinationWidth, destinationHeight;
    };
    const Case cases[] = {{1920, 1080, 1920, {0, 0, 1920, 1080}, 480, 270},
                          {1920, 1080, 1920, {960, 540, 1920, 1080}, 240, 135},
                          {1920, 1080, 1920, {480, 270, 1440, 810}, 479, 269},
                          {1280, 720, 1280, {0, 0, 1280, 720}, 100, 700},
                          {704, 480, 768, {0, 0, 704, 480}, 176, 120},
                          {352, 288, 352, {0, 0, 352, 288}, 704, 576}};
    for (const Case& c : cases) {
        const RECT& s = c.source;
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " (" << s.left << "," << s.top << ")-("
                                        << s.right << "," << s.bottom << ") into " << c.destinationWidth << "x"
                                        << c.destinationHeight);
        const CellPlanes planes(c.width, c.height, c.pitch);
        const int pitchPixels = c.destinationWidth + 16;
        std::vector<uint32_t> out(static_cast<size_t>(pitchPixels) * c.destinationHeight, 0);
        const uint8_t* const yuv[3] = {planes.y.data(), planes.u.data(), planes.v.data()};
        const StretchYuvJob job = Yv12Job(yuv, c.pitch, c.pitch / 2, c.width, c.height, s, out.data(), pitchPixels,
                                          c.destinationWidth, c.destinationHeight);
        CSwsBoundScaler scaler;
        ASSERT_TRUE(scaler.StretchYuv(job));
        // The centre of each cell's visible part, in destination pixels.
        const auto toDestination = [](int v, int from, int to, int destination) {
            return static_cast<int>(static_cast<int64_t>(v - from) * destination / (to - from));
        };
        int probed = 0;
        for (int row = 0; row < CellPlanes::kCells; ++row)
            for (int column = 0; column < CellPlanes::kCells; ++column) {
                const int left = std::max<int>(s.left, column * c.width / CellPlanes::kCells);
                const int right = std::min<int>(s.right, (column + 1) * c.width / CellPlanes::kCells);
                const int top = std::max<int>(s.top, row * c.height / CellPlanes::kCells);
                const int bottom = std::min<int>(s.bottom, (row + 1) * c.height / CellPlanes::kCells);
                if (right <= left || bottom <= top)
                    continue;
                const int x0 = toDestination(left, s.left, s.right, c.destinationWidth);
                const int x1 = toDestination(right, s.left, s.right, c.destinationWidth);
                const int y0 = toDestination(top, s.top, s.bottom, c.destinationHeight);
                const int y1 = toDestination(bottom, s.top, s.bottom, c.destinationHeight);
                const int x = (x0 + x1) / 2, y = (y0 + y1) / 2;
                const YuvColour colour = CellPlanes::Colour(column, row);
                const uint32_t pixel = out[static_cast<size_t>(y) * pitchPixels + x];
                EXPECT_TRUE(NearArgb(pixel, ReferenceArgb(colour.y, colour.u, colour.v), 3))
                    << "cell " << column << "," << row << " at " << x << "," << y << std::hex << ": " << pixel;
                ++probed;
            }
        EXPECT_GT(probed, 0);
    }
}

// Unloading a library frees none of its allocations: the contexts go back to
// swscale when the engine unbinds it, and the scaler works again once it is
// bound anew.
TEST_F(SwsBoundScaler, UnbindingFreesEveryContext)
{
    KeepAvcodecLoaded();
    g_liveContexts = 0;
    BindCounting();
    const GreyJob grey;
    {
        CSwsBoundScaler scaler;
        for (const auto& [w, h] : {std::pair{32, 32}, {48, 16}, {64, 64}})
            ASSERT_TRUE(scaler.StretchYuv(grey.Into(w, h))) << w << "x" << h;
        EXPECT_EQ(g_liveContexts.load(), 3);

        FreeCodecLibraries();
        SetFfmpegBinding(nullptr);
        EXPECT_EQ(g_liveContexts.load(), 0) << "contexts outlived their library";
        EXPECT_FALSE(scaler.StretchYuv(grey.Into(32, 32))) << "nothing bound: the own converter's job";

        BindCounting();
        EXPECT_TRUE(scaler.StretchYuv(grey.Into(32, 32)));
        EXPECT_EQ(g_liveContexts.load(), 1);
    }
    EXPECT_EQ(g_liveContexts.load(), 0);
    SetFfmpegBinding(nullptr);
}

// Upload threads may still stretch while the engine unbinds swscale: each
// stretch either runs on a bound library or is handed back, never into one
// that is going (which crashed, or left its contexts behind).
TEST_F(SwsBoundScaler, StretchesRacingTheUnbindingAreHandedBack)
{
    constexpr int kRestarts = 40;
    KeepAvcodecLoaded();
    LoadFfmpegLibraries("");
    CSwsBoundScaler scaler;
    const CTestPicture picture = CTestPicture::Yv12(640, 480, kQuadrants);
    const VideoPicture& p = const_cast<CTestPicture&>(picture).Get();
    const uint8_t* const yuv[3] = {p.planes[0], p.planes[2], p.planes[1]};
    std::vector<uint32_t> out(320 * 240);
    const StretchYuvJob job =
        Yv12Job(yuv, p.strides[0], p.strides[2], 640, 480, RECT{0, 0, 640, 480}, out.data(), 320, 320, 240);
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0}, done{0};
    std::thread upload([&] {
        while (!stop.load()) {
            done += scaler.StretchYuv(job) ? 1 : 0;
            ++calls;
        }
    });
    for (int restart = 0; restart < kRestarts; ++restart) {
        // Each unbinding meets a stretch on its way.
        const int before = calls.load();
        WaitFor([&] { return calls.load() >= before + 2; });
        FreeCodecLibraries();
        LoadFfmpegLibraries("");
    }
    stop = true;
    upload.join();
    EXPECT_GT(done.load(), 0);
    EXPECT_TRUE(scaler.StretchYuv(job));
}
