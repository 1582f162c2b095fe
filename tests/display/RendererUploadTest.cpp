// Pictures into tiles: composite probes in every layout, the planar copy,
// format changes, zoom, keep-aspect bars and the refusals.
#include "DisplayTestSupport.h"

#include "display/ViewLayout.h"
#include "platform/d3d9/CStretchBlitter.h"

using RendererUpload = RendererFixture;

namespace {

// An opaque colour per tile for exact comparison. Over k = 0..63 red runs 40 to 229 and green 200
// down to 74, so neither overflows its byte; only blue wraps. For k = 10 the channels are 70, 180
// and 370 & 255 = 114, giving 0xFF46B472.
uint32_t ColourOf(int k)
{
    return 0xFF000000u | (static_cast<uint32_t>(40 + 3 * k) << 16) | (static_cast<uint32_t>(200 - 2 * k) << 8) |
           static_cast<uint32_t>((k * 37) & 0xFF);
}

// For k up to 63 the three values stay within 40..166, 60..186 and 137..200, so none of the casts
// wraps.
YuvColour YuvOf(int k)
{
    return YuvColour{static_cast<uint8_t>(40 + 2 * k), static_cast<uint8_t>(60 + 2 * k), static_cast<uint8_t>(200 - k)};
}

// Records what a bound scaler is handed, then lets the own converter work.
class CWatchingScaler : public IBoundScaler {
public:
    // Answering false hands the job back, so the pixels a test probes afterwards come from the own
    // converter, not from here.
    bool StretchYuv(const StretchYuvJob& job) override
    {
        // The copy keeps plane pointers, not plane bytes. Plane contents are therefore read inside
        // check, during the call, while plain fields such as the format can be read from jobs
        // later.
        jobs.push_back(job);
        if (check)
            check(job);
        return false;
    }
    std::vector<StretchYuvJob> jobs;
    std::function<void(const StretchYuvJob&)> check;
};

}  // namespace

TEST_F(RendererUpload, EveryLayoutShowsEachTilesPictureInItsCell)
{
    // Started with 64 tiles so that one renderer can walk through all the layouts. A tile keeps
    // its picture format throughout, as that depends only on whether k is odd.
    CD3DRender2& r = StartRenderer(64, 640, 480);
    for (int layout = 0; layout < kViewLayoutCount; ++layout) {
        r.ApplyLayout(layout);
        ASSERT_EQ(r.GetLayout(), layout);
        const auto tiles = static_cast<int>(GetViewLayout(layout)->tiles);
        for (int k = 0; k < tiles; ++k) {
            // Even tiles get packed BGRA pictures, odd ones planar YV12.
            if (k % 2 == 0) {
                CTestPicture p = CTestPicture::Bgra(32, 24, ColourOf(k), ColourOf(k), k);
                ASSERT_EQ(r.UploadFrame(&p.Get()), 0);
            } else {
                CTestPicture p = CTestPicture::SolidYv12(32, 24, YuvOf(k), k);
                ASSERT_EQ(r.UploadFrame(&p.Get()), 0) << "layout " << layout << " tile " << k;
            }
        }
        // Probing waits until the whole page is filled, so a picture that spilled into a
        // neighbour's cell, or was overwritten by a later one, shows as a wrong colour.
        for (int k = 0; k < tiles; ++k) {
            const QPoint c = Centre(TileRect(k));
            const uint32_t got = Composite(c.x(), c.y());
            // Packed pictures need no colour conversion and must match exactly; converted YV12
            // ones may differ from the reference by the tolerance of 2.
            if (k % 2 == 0)
                EXPECT_EQ(got, ColourOf(k)) << "layout " << layout << " tile " << k;
            else
                EXPECT_TRUE(NearArgb(got, ReferenceArgb(YuvOf(k).y, YuvOf(k).u, YuvOf(k).v), 2))
                    << "layout " << layout << " tile " << k << std::hex << " got " << got;
        }
        // Tiles that a previous, larger layout placed must not keep their old rectangles.
        for (int k = tiles; k < 64; ++k)
            EXPECT_TRUE(IsRectEmpty(TileRect(k))) << "off the page: " << k;
    }
}

TEST_F(RendererUpload, FourColourPicturesKeepTheirQuadrants)
{
    CD3DRender2& r = StartRenderer(4, 800, 600);
    const YuvColour q[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146}};
    CTestPicture yv12 = CTestPicture::Yv12(352, 288, q, 0);
    ASSERT_EQ(r.UploadFrame(&yv12.Get()), 0);
    CTestPicture bgra = CTestPicture::Bgra(64, 64, 0xFFFF0000u, 0xFF0000FFu, 1);
    ASSERT_EQ(r.UploadFrame(&bgra.Get()), 0);
    // The centres of the four 200 x 150 quadrants of tile 0, in the order of q: top left, top
    // right, bottom left, bottom right. Four different colours make a flipped or mirrored copy
    // visible.
    const int probes[4][2] = {{100, 75}, {300, 75}, {100, 225}, {300, 225}};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(NearArgb(Composite(probes[k][0], probes[k][1]), ReferenceArgb(q[k].y, q[k].u, q[k].v), 2)) << k;
    // Tile 1 spans x = 400..799, so 500 and 700 are the middles of its left and right halves.
    EXPECT_EQ(Composite(500, 150), 0xFFFF0000u);
    EXPECT_EQ(Composite(700, 150), 0xFF0000FFu);
}

TEST_F(RendererUpload, PlanarRowsFollowTheLockedPitch)
{
    // Set before the renderer makes its surface. A 704 byte row then takes 768 bytes, so source
    // stride and surface pitch differ and a copy of the whole plane in one block would misplace
    // every row after the first.
    CD3D9TestHooks::SetPitchAlignment(256);
    CD3DRender2& r = StartRenderer(1, 704, 480);
    const YuvColour c{100, 90, 180};
    CTestPicture p = CTestPicture::SolidYv12(704, 480, c);
    // Distinct first bytes per row show where each row landed.
    auto& pic = p.Get();
    // The cast wraps for rows above 255: row 479 is marked 479 - 256 = 223. The check below casts
    // in the same way.
    for (int row = 0; row < 480; ++row)
        const_cast<uint8_t*>(pic.planes[0])[row * 704] = static_cast<uint8_t>(row);
    CWatchingScaler watch;
    // Runs inside UploadFrame. The job lists its planes as Y, U, V, although in memory V comes
    // before U: V starts at 768 * 480 = 368640 and U another 384 * 240 = 92160 bytes later.
    watch.check = [&](const StretchYuvJob& job) {
        EXPECT_EQ(job.pitches[0], 768);
        EXPECT_EQ(job.pitches[1], 384);
        EXPECT_EQ(job.planes[2] - job.planes[0], 768 * 480) << "V rows follow the Y rows";
        EXPECT_EQ(job.planes[1] - job.planes[0], 768 * 480 + 384 * 240) << "U rows follow the V rows";
        for (int row : {1, 7, 479})
            EXPECT_EQ(job.planes[0][row * 768], static_cast<uint8_t>(row));
        // The last picture column of the first row, next to the padding; the two chroma probes
        // likewise take the last sample of the last row, 351 across and 239 down.
        EXPECT_EQ(job.planes[0][703], c.y);
        EXPECT_EQ(job.planes[2][239 * 384 + 351], c.v);
        EXPECT_EQ(job.planes[1][239 * 384 + 351], c.u);
    };
    // Set after the start, because starting a renderer may install the shared scaler in this same
    // slot. The pointer refers to a local object, so it is taken out again before the test ends.
    CStretchBlitter::SetBoundScaler(&watch);
    EXPECT_EQ(r.UploadFrame(&pic), 0);
    CStretchBlitter::SetBoundScaler(nullptr);
    EXPECT_EQ(watch.jobs.size(), 1u);
    EXPECT_TRUE(NearArgb(Composite(352, 240), ReferenceArgb(c.y, c.u, c.v), 2));
}

TEST_F(RendererUpload, AFormatChangeRecreatesTheSurfaceAtTheSameSize)
{
    CD3DRender2& r = StartRenderer(1, 320, 240);
    CTestPicture packed = CTestPicture::Bgra(64, 48, 0xFFFF0000u, 0xFFFF0000u);
    ASSERT_EQ(r.UploadFrame(&packed.Get()), 0);
    EXPECT_EQ(Composite(160, 120), 0xFFFF0000u);
    CWatchingScaler watch;
    // Installed only after the packed upload, so the single job recorded must belong to the planar
    // picture.
    CStretchBlitter::SetBoundScaler(&watch);
    // Same tile and same 64 x 48 size as before: comparing sizes alone would wrongly keep the
    // packed surface.
    CTestPicture planar = CTestPicture::SolidYv12(64, 48, YuvColour{41, 240, 110});
    ASSERT_EQ(r.UploadFrame(&planar.Get()), 0);
    CStretchBlitter::SetBoundScaler(nullptr);
    ASSERT_EQ(watch.jobs.size(), 1u);
    EXPECT_EQ(watch.jobs[0].format, D3DFMT_YV12);
    EXPECT_TRUE(NearArgb(Composite(160, 120), ReferenceArgb(41, 240, 110), 2));
}

TEST_F(RendererUpload, ZoomShowsOnlyTheZoomSourceInTheTile)
{
    CD3DRender2& r = StartRenderer(1, 320, 240);
    CTestPicture p = CTestPicture::Bgra(64, 32, 0xFFFF0000u, 0xFF0000FFu);
    p->zoomWidth = 0.5;  // the left half only
    ASSERT_EQ(r.UploadFrame(&p.Get()), 0);
    EXPECT_EQ(r.IsZoomOn(0), 1);
    EXPECT_EQ(Composite(5, 120), 0xFFFF0000u);
    // Without the zoom, x = 315 would show source column 315 * 64 / 320 = 63, which is blue. With
    // it the column is 315 * 32 / 320 = 31, still in the red half.
    EXPECT_EQ(Composite(315, 120), 0xFFFF0000u);
}

TEST_F(RendererUpload, KeepAspectDrawsIntoTheFitRectangleAndRefreshPaintsTheBars)
{
    CD3DRender2& r = StartRenderer(4, 800, 400);  // tiles 400 x 200
    r.SetKeepAspect(0, 1);
    CTestPicture p = CTestPicture::Bgra(64, 48, 0xFF00FF00u, 0xFF00FF00u);
    // A 4:3 picture in a 400 x 200 tile is about 266 wide, which leaves bars of about 67 on each
    // side; x = 30 and x = 370 lie within them.
    p->aspectWidth = 4;
    p->aspectHeight = 3;
    ASSERT_EQ(r.UploadFrame(&p.Get()), 0);
    EXPECT_EQ(Composite(200, 100), 0xFF00FF00u);
    EXPECT_EQ(Composite(30, 100), 0xFF1F1F1Fu) << "an upload leaves the bars as they were";
    EXPECT_EQ(r.RefreshTile(0), 0);
    EXPECT_EQ(Composite(30, 100), 0xFF000000u);
    EXPECT_EQ(Composite(370, 100), 0xFF000000u);
    EXPECT_EQ(Composite(200, 199), 0xFF000000u) << "the fit rectangle is 199 high";
    EXPECT_EQ(Composite(200, 100), 0xFF00FF00u);
    EXPECT_TRUE(r.IsOsdDirty());
    // With four tiles the valid indices are 0 to 3.
    EXPECT_EQ(r.RefreshTile(4), -1);
}

TEST_F(RendererUpload, APictureOfAnotherShapeClearsTheBarsTheLastOneCovered)
{
    CD3DRender2& r = StartRenderer(4, 800, 400);  // tiles 400 x 200
    r.SetKeepAspect(0, 1);
    // The whole picture, then a panorama band four times as wide as high.
    CTestPicture whole = CTestPicture::SolidYv12(64, 48, YuvColour{145, 54, 34});
    ASSERT_EQ(r.UploadFrame(&whole.Get()), 0);
    const uint32_t wholeColour = Composite(200, 20);
    EXPECT_NE(wholeColour, 0xFF000000u);
    // At 4:1 the band fills the 400 width and is 100 high, rows 50 to 149. The probes at y = 20,
    // 45, 155 and 180 lie outside it, where the first picture would still show if the upload did
    // not clear the bars.
    CTestPicture band = CTestPicture::Bgra(64, 16, 0xFFFF0000u, 0xFFFF0000u);
    band->aspectWidth = 64;
    band->aspectHeight = 16;
    ASSERT_EQ(r.UploadFrame(&band.Get()), 0);
    EXPECT_EQ(Composite(200, 100), 0xFFFF0000u);
    for (const QPoint at : {QPoint(200, 20), QPoint(200, 180), QPoint(150, 45), QPoint(250, 155)})
        EXPECT_EQ(Composite(at.x(), at.y()), 0xFF000000u) << "above or below the band at " << at.x() << ", " << at.y();
    // The next band of the same shape draws only the band.
    ASSERT_EQ(r.UploadFrame(&band.Get()), 0);
    EXPECT_EQ(Composite(200, 20), 0xFF000000u);
    EXPECT_EQ(Composite(200, 100), 0xFFFF0000u);
}

TEST_F(RendererUpload, RefusedPicturesAnswerMinusOneAndOnlySurfaceFailuresMinusTwelve)
{
    CD3DRender2& r = StartRenderer(8, 400, 400);  // layout 4 shows 8 tiles
    // Tile 5 is still below the tile count of 8, so it passes the index check and is refused only
    // because this layout gives it no cell.
    r.ApplyLayout(1);                             // now tiles 4..7 are off the page
    const YuvColour grey{126, 128, 128};
    struct Case {
        const char* what;
        std::function<void(VideoPicture&)> spoil;
        int expected;
    };
    const Case cases[] = {
        {"tile beyond the count", [](VideoPicture& p) { p.tile = 8; }, -1},
        {"negative tile", [](VideoPicture& p) { p.tile = -1; }, -1},
        {"zero width", [](VideoPicture& p) { p.width = 0; }, -1},
        {"negative height", [](VideoPicture& p) { p.height = -2; }, -1},
        {"missing V plane", [](VideoPicture& p) { p.planes[1] = nullptr; }, -1},
        {"Y stride below the width", [](VideoPicture& p) { p.strides[0] = 10; }, -1},
        {"chroma stride below half the width", [](VideoPicture& p) { p.strides[2] = 7; }, -1},
        {"width larger than the planes", [](VideoPicture& p) { p.width = 64; }, -1},
        {"tile off the page", [](VideoPicture& p) { p.tile = 5; }, -1},
        {"odd size: no YV12 surface", [](VideoPicture& p) { p.height = 15; }, -12},
    };
    for (const Case& c : cases) {
        // A fresh picture for each case, so that one spoiled field cannot carry over and hide the
        // reason for the next refusal.
        CTestPicture p = CTestPicture::SolidYv12(16, 16, grey);
        c.spoil(p.Get());
        EXPECT_EQ(r.UploadFrame(&p.Get()), c.expected) << c.what;
    }
    CTestPicture good = CTestPicture::SolidYv12(16, 16, grey);
    // No upload has succeeded yet, so tile 0 has no surface and this one must create it. Each
    // injected failure hits one call; the plain upload that follows shows that neither leaves the
    // tile unusable.
    CD3D9TestHooks::FailNext(D3D9Call::CreateOffscreenPlainSurface, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(r.UploadFrame(&good.Get()), -12);
    CD3D9TestHooks::FailNext(D3D9Call::LockRect, D3DERR_INVALIDCALL);
    EXPECT_EQ(r.UploadFrame(&good.Get()), -12);
    EXPECT_EQ(r.UploadFrame(&good.Get()), 0);
    EXPECT_EQ(r.UploadFrame(nullptr), -1);

    CTestPicture packed = CTestPicture::Bgra(16, 16, 0xFF00FF00u, 0xFF00FF00u);
    // For a packed picture this entry is compared with the total byte count, not one row: 16 * 16
    // * 4 = 1024 are needed and 1023 are given.
    packed->strides[0] = 16 * 16 * 4 - 1;
    EXPECT_EQ(r.UploadPackedFrame(&packed.Get()), -1) << "fewer bytes than the size needs";
    // Refusals and surface failures are told through the return value alone; the owner receives no
    // error.
    EXPECT_TRUE(m_owner.TakeErrors().empty());

    CD3DRender2 idle;
    EXPECT_EQ(idle.UploadFrame(&good.Get()), -1) << "renderer not running";
}

TEST_F(RendererUpload, PicturesBeforeTheWindowHasASizeAreDrawnAtTheFirstLayout)
{
    // Started on a window that has no size yet: every cell is empty.
    CD3DRender2& r = MakeRenderer(true);
    m_target.SetClientSize(0, 0);
    // A window without a size does not stop the renderer from starting.
    ASSERT_EQ(r.Start(&m_target, 4, 640, 480, 0), 1);
    ASSERT_TRUE(IsRectEmpty(TileRect(0)));
    const YuvColour colour{145, 54, 34};
    CTestPicture planar = CTestPicture::SolidYv12(32, 24, colour, 0);
    planar->zoomWidth = planar->zoomHeight = 1.0;  // as the tile window hands pictures over
    CTestPicture packed = CTestPicture::Bgra(32, 24, 0xFF00FF00u, 0xFF00FF00u, 1);
    CTestPicture zoomed = CTestPicture::Bgra(64, 32, 0xFFFF0000u, 0xFF0000FFu, 2);
    zoomed->zoomWidth = 0.5;  // the left half only
    zoomed->zoomHeight = 1.0;
    // Unlike a tile off the page, which is refused, a tile that is empty because the window has no
    // size accepts its picture and keeps it for later.
    for (CTestPicture* p : {&planar, &packed, &zoomed})
        EXPECT_EQ(r.UploadFrame(&p->Get()), 0) << "tile " << p->Get().tile;
    SIZE size{};
    EXPECT_EQ(r.GetPictureSize(0, &size), 1) << "kept";
    EXPECT_EQ(size.cx, 32);

    m_target.SetClientSize(640, 480);
    // No picture is uploaded after this, so the colours probed below can come only from the kept
    // ones, drawn when the cells get their size.
    r.SetWindowSize(640, 480);
    ASSERT_FALSE(IsRectEmpty(TileRect(0)));
    const QPoint c0 = Centre(TileRect(0)), c1 = Centre(TileRect(1)), c2 = Centre(TileRect(2));
    EXPECT_TRUE(NearArgb(Composite(c0.x(), c0.y()), ReferenceArgb(colour.y, colour.u, colour.v), 2));
    EXPECT_EQ(Composite(c1.x(), c1.y()), 0xFF00FF00u);
    EXPECT_EQ(Composite(TileRect(2).right - 4, c2.y()), 0xFFFF0000u) << "the zoom applies once placed";
}

TEST_F(RendererUpload, AFailedStretchDropsTheSurfaceAndTheNextPictureMakesItAgain)
{
    CD3DRender2& r = StartRenderer(1, 320, 240);
    CTestPicture p = CTestPicture::Bgra(32, 32, 0xFF0000FFu, 0xFF0000FFu);
    CD3D9TestHooks::FailNext(D3D9Call::StretchRect, D3DERR_INVALIDCALL);
    // The upload still answers 0 when the stretch fails. The loss shows only in GetPictureSize,
    // which answers 0 until another upload makes the surface again.
    EXPECT_EQ(r.UploadFrame(&p.Get()), 0);
    SIZE size{};
    EXPECT_EQ(r.GetPictureSize(0, &size), 0);
    EXPECT_EQ(r.UploadFrame(&p.Get()), 0);
    EXPECT_EQ(r.GetPictureSize(0, &size), 1);
    EXPECT_EQ(Composite(160, 120), 0xFF0000FFu);
}

TEST_F(RendererUpload, ClearTileFillsTheBackgroundAndResetsTheTile)
{
    CD3DRender2& r = StartRenderer(4, 400, 400);
    CTestPicture p = CTestPicture::Bgra(32, 32, 0xFF0000FFu, 0xFF0000FFu, 3);
    ASSERT_EQ(r.UploadFrame(&p.Get()), 0);
    // Set after the upload, because an upload stores its picture's own times in the tile.
    r.SetTileFrameTimes(3, 100, 200);
    EXPECT_EQ(r.GetTileFrameTime(3), 100);
    EXPECT_EQ(r.GetTileFrameTime2(3), 200);
    r.ClearTile(3);
    // Tile 3 covers (200, 200) to (400, 400), so this is its centre, which the picture covered
    // before.
    EXPECT_EQ(Composite(300, 300), 0xFF1F1F1Fu);
    EXPECT_EQ(r.GetTileFrameTime(3), 0);
    EXPECT_EQ(r.GetTileFrameTime2(3), 0);
    // An index beyond the tiles answers 0, the same as a tile that has been cleared.
    EXPECT_EQ(r.GetTileFrameTime(99), 0);
}
