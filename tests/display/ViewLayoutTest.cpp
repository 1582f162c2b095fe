// The layout table and the layout geometry of the renderer.
#include "DisplayTestSupport.h"

#include "display/ViewLayout.h"

#include <set>
#include <string>

// The row index in the expected list doubles as the layout id, so the order of the rows matters.
// For each layout the cells are broken into grid units and collected in a set: a refused insert
// means two cells overlap, and a final size of columns x rows means no gap is left.
TEST(ViewLayoutTable, EveryEntryHasItsTilesInsideItsGridWithoutOverlap)
{
    const struct {
        const char* name;
        uint32_t tiles;
        int columns, rows;
    } expected[kViewLayoutCount] = {
        {"VIEW 1X1", 1, 1, 1},  {"VIEW 2X2", 4, 2, 2},   {"VIEW 1_5", 6, 3, 3},  {"VIEW 1_6", 7, 4, 3},
        {"VIEW 1_7", 8, 4, 4},  {"VIEW 3X3", 9, 3, 3},   {"VIEW 4X3", 12, 4, 3}, {"VIEW 13", 13, 4, 4},
        {"VIEW 4X4", 16, 4, 4}, {"VIEW 5X4", 20, 5, 4},  {"VIEW 21", 21, 6, 6},  {"VIEW 6X4", 24, 6, 4},
        {"VIEW 5X5", 25, 5, 5}, {"VIEW 33", 33, 6, 6},   {"VIEW 6X6", 36, 6, 6}, {"VIEW 8X8", 64, 8, 8},
        {"VIEW 3X2", 6, 3, 2},
    };
    for (int i = 0; i < kViewLayoutCount; ++i) {
        const ViewLayout* layout = GetViewLayout(i);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(std::string(layout->name), expected[i].name);
        EXPECT_EQ(layout->id, i);
        EXPECT_EQ(layout->tiles, expected[i].tiles) << i;
        EXPECT_EQ(layout->cellCount, static_cast<int32_t>(layout->tiles));
        EXPECT_EQ(layout->columns, expected[i].columns);
        EXPECT_EQ(layout->rows, expected[i].rows);
        std::set<int> covered;
        for (int k = 0; k < layout->cellCount; ++k) {
            const LayoutCell& c = layout->cells[k];
            // Right and bottom are exclusive. These are ASSERTs because the loops below walk the
            // cell's units and rely on sane bounds.
            ASSERT_TRUE(c.left >= 0 && c.left < c.right && c.right <= layout->columns) << i << " cell " << k;
            ASSERT_TRUE(c.top >= 0 && c.top < c.bottom && c.bottom <= layout->rows) << i << " cell " << k;
            // The key y * 100 + x is unique while a grid has fewer than 100 columns; the widest
            // here has 8. Column 3, row 2 becomes 203.
            for (int y = c.top; y < c.bottom; ++y)
                for (int x = c.left; x < c.right; ++x)
                    EXPECT_TRUE(covered.insert(y * 100 + x).second) << "overlap in layout " << i;
        }
        EXPECT_EQ(covered.size(), static_cast<size_t>(layout->columns * layout->rows)) << "every unit covered, " << i;
    }
    // The table holds ids 0 to 16, so 17 is the first id past its end.
    EXPECT_EQ(GetViewLayout(17), nullptr);
    EXPECT_EQ(GetViewLayout(-1), nullptr);
    // Layout 13 has 33 cells on a 6 x 6 grid: 32 single units and this one block of 2 x 2, which
    // makes 36.
    const LayoutCell big = GetViewLayout(13)->cells[14];
    EXPECT_EQ((std::vector<int>{big.left, big.top, big.right, big.bottom}), (std::vector<int>{2, 2, 4, 4}));
}

using LayoutGeometry = RendererFixture;

TEST_F(LayoutGeometry, StartChoosesTheLayoutByTileCountUnlessKept)
{
    // Pairs of tile count and expected layout id, taken at both sides of the switching points. The
    // chosen layout need not match the count: 35 tiles still get the 16 cells of layout 8, while
    // 36 get the 64 cells of layout 15.
    const std::pair<uint32_t, int> cases[] = {{1, 0}, {3, 0}, {4, 1}, {7, 1}, {8, 4}, {12, 4}, {13, 7},
                                              {14, 7}, {15, 8}, {16, 8}, {35, 8}, {36, 15}, {63, 15}};
    for (const auto& [tiles, layout] : cases) {
        CD3DRender2& r = MakeRenderer();
        m_target.SetClientSize(100, 100);
        ASSERT_EQ(r.Start(&m_target, tiles, 320, 240, 0), 1);
        EXPECT_EQ(r.GetLayout(), layout) << tiles << " tiles";
        m_renderer.reset();
    }
    CD3DRender2& r = MakeRenderer();
    // With the last argument 0, 16 tiles would select layout 8, as in the cases above; 1
    // suppresses that choice.
    ASSERT_EQ(r.Start(&m_target, 16, 320, 240, 1), 1);
    EXPECT_EQ(r.GetLayout(), 1) << "kept: the value at construction";
}

TEST_F(LayoutGeometry, CellsAreWholeGridUnitsAndTheRemainderStaysUncovered)
{
    CD3DRender2& r = StartRenderer(16, 1001, 601);
    ASSERT_EQ(r.GetLayout(), 8);
    // A unit is 1001 / 4 = 250 by 601 / 4 = 150 pixels, rounded down. Tile 15 sits in column 3,
    // row 3, so it runs from 750 to 1000 and from 450 to 600, leaving column 1000 and row 600
    // over.
    const RECT last = TileRect(15);
    EXPECT_EQ((std::vector<int>{last.left, last.top, last.right, last.bottom}), (std::vector<int>{750, 450, 1000, 600}));
    // Background fill, exact, in the uncovered last column and row.
    EXPECT_EQ(Composite(1000, 300), 0xFF1F1F1Fu);
    EXPECT_EQ(Composite(500, 600), 0xFF1F1F1Fu);
    int columns = 0, rows = 0;
    r.GetLayoutGrid(&columns, &rows);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(r.GetLayoutTileCount(), 16);
}

TEST_F(LayoutGeometry, ThePageFollowsTheSelectionAndEmptyCellsAreFilled)
{
    CD3DRender2& r = StartRenderer(16, 600, 600);
    r.ApplyLayout(5);
    // Layout 5 shows nine tiles a page, so tile 10 brings up the page starting at tile 9. Only
    // tiles 9 to 15 exist there, which fills cells 0 to 6 and leaves 7 and 8 empty.
    ASSERT_EQ(r.SelectTile(10), 10);
    for (int k = 0; k < 7; ++k) {
        const LayoutCell c = GetViewLayout(5)->cells[k];
        const RECT t = TileRect(9 + k);
        EXPECT_EQ(t.left, c.left * 200) << k;
        EXPECT_EQ(t.top, c.top * 200) << k;
    }
    // Tiles on another page have an empty rectangle.
    for (int tile : {0, 1, 2, 8})
        EXPECT_TRUE(IsRectEmpty(TileRect(tile))) << tile;
    EXPECT_EQ(Composite(300, 500), 0xFF1F1F1Fu) << "cell 7 holds the empty-cell colour";
    EXPECT_EQ(Composite(500, 500), 0xFF1F1F1Fu) << "cell 8";
    // Only the last two notifications are compared, newest last: the layout change came before the
    // selection.
    const auto notes = m_owner.TakeNotifies();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes.back().code, kNotifySelectionChanged);
    EXPECT_EQ(notes.back().tile, 10);
    EXPECT_EQ(notes[notes.size() - 2].code, kNotifyLayoutApplied);
    EXPECT_EQ(notes[notes.size() - 2].layout, 5);

    r.ApplyLayout(1);
    // With four tiles a page, tile 6 belongs to the page of tiles 4 to 7.
    r.SelectTile(6);
    for (int tile = 4; tile < 8; ++tile)
        EXPECT_FALSE(IsRectEmpty(TileRect(tile))) << tile;
    EXPECT_TRUE(IsRectEmpty(TileRect(0)));
    // Selecting the tile already selected still returns its number; -1 is kept for numbers outside
    // 0 to 15.
    EXPECT_EQ(r.SelectTile(6), 6);
    EXPECT_EQ(r.SelectTile(16), -1);
    EXPECT_EQ(r.SelectTile(-1), -1);
}

TEST_F(LayoutGeometry, LayoutsBeyondTheTableOrTheTileCountChangeNothing)
{
    CD3DRender2& r = StartRenderer(16, 400, 400);
    const RECT before = TileRect(3);
    // Layout 15 is in the table but has 64 cells, more than the 16 tiles started; 17 and -1 are
    // outside the table.
    for (int layout : {15, 17, -1}) {
        r.ApplyLayout(layout);
        EXPECT_EQ(r.GetLayout(), 8);
        EXPECT_EQ(TileRect(3).right, before.right);
    }
    EXPECT_TRUE(m_owner.TakeNotifies().empty());
}

TEST_F(LayoutGeometry, HitTestsFindTilesAndSelectOnlyWhenAsked)
{
    CD3DRender2& r = StartRenderer(16, 400, 400);
    // Tiles are 100 x 100 here, so the point lies in column 1, row 2: 2 * 4 + 1 = 9.
    EXPECT_EQ(r.TileAtPoint(150, 250), 9);
    EXPECT_EQ(r.GetSelectedTile(), 0);
    // The window's pixels end at x = 399.
    EXPECT_EQ(r.TileAtPoint(400, 10), -1);
    EXPECT_EQ(r.HitTestSelect(150, 250), 9);
    EXPECT_EQ(r.GetSelectedTile(), 9);
    EXPECT_EQ(r.HitTestSelect(150, 250), 9);
    const auto notes = m_owner.TakeNotifies();
    ASSERT_EQ(notes.size(), 1u) << "posted only when the selection changed";
    EXPECT_EQ(notes[0].code, kNotifySelectionChanged);
    EXPECT_EQ(r.HitTestSelect(-5, 10), -1);
}

TEST_F(LayoutGeometry, CornerAndAspectRectanglesFollowTheirRules)
{
    CD3DRender2& r = StartRenderer(4, 800, 600);  // layout 1: tiles 400 x 300
    const RECT corner = r.CornerRect(0);
    EXPECT_EQ(RectHeight(corner), 74);
    EXPECT_EQ(RectWidth(corner), 122);
    EXPECT_EQ(corner.right, 400 - 5);
    EXPECT_EQ(corner.bottom, 300 - 5);

    r.SetWindowSize(800, 400);  // tiles 400 x 200
    CTestPicture picture = CTestPicture::Bgra(64, 48, 0xFF0000FFu, 0xFF0000FFu);
    picture->aspectWidth = 4;
    picture->aspectHeight = 3;
    r.SetKeepAspect(0, 1);
    ASSERT_EQ(r.UploadFrame(&picture.Get()), 0);
    RECT fit{};
    ASSERT_EQ(r.GetPictureRect(0, &fit), 1);
    // A 4:3 picture in a 400 x 200 tile: 200 * 4 / 3 gives 266 wide, 266 * 3 / 4 gives 199 high,
    // both rounded down, and (400 - 266) / 2 = 67 centres it.
    EXPECT_EQ((std::vector<int>{fit.left, fit.top, RectWidth(fit), RectHeight(fit)}), (std::vector<int>{67, 0, 266, 199}));

    // Aspect values of 0 fall back to the picture size instead of dividing by 0.
    picture->tile = 1;
    picture->aspectWidth = 0;
    picture->aspectHeight = 0;
    r.SetKeepAspect(1, 1);
    ASSERT_EQ(r.UploadFrame(&picture.Get()), 0);
    ASSERT_EQ(r.GetPictureRect(1, &fit), 1);
    // The picture's own 64 x 48 is 4:3 as well, hence the same width as before.
    EXPECT_EQ(RectWidth(fit), 266);
}

TEST_F(LayoutGeometry, ZoomRectanglesAreWidenedShapedAndSnapped)
{
    CD3DRender2& r = StartRenderer(4, 800, 600);  // tiles 400 x 300, pictures 400 x 300: one to one
    CTestPicture picture = CTestPicture::Bgra(400, 300, 0xFF0000FFu, 0xFF0000FFu);
    ASSERT_EQ(r.UploadFrame(&picture.Get()), 0);
    const RECT corner = r.CornerRect(0);

    EXPECT_EQ(RectWidth(corner), 122);
    // Sets the window on tile 0 and reads back the source actually kept. Snapping rounds down: in
    // the first case below the right edge 106 becomes 104, and so does the bottom edge, 100 + 6.
    auto zoomOf = [&](RECT window) {
        r.SetZoomSource(0, 1, &window);
        const RECT z = r.ZoomSource(0);
        return std::vector<int>{z.left, z.top, z.right, z.bottom};
    };
    // 6 pixels wide: widened leftward to 10, then given the corner's shape
    // (10 x 74 / 122 = 6 high), then snapped to multiples of 4.
    EXPECT_EQ(zoomOf(RECT{100, 100, 106, 200}), (std::vector<int>{96, 100, 104, 104}));
    // Starting left of the frame: cut to 10 pixels at its right edge.
    EXPECT_EQ(zoomOf(RECT{-50, 20, 30, 120}), (std::vector<int>{20, 20, 28, 24}));
    // Plain rectangle: edges on multiples of 4, never past the picture.
    EXPECT_EQ(zoomOf(RECT{37, 22, 399, 299}), (std::vector<int>{36, 20, 396, 296}));
    EXPECT_EQ(r.IsZoomOn(0), 1);
    // The source checked afterwards, with left edge 36, is the one from the last zoomOf call.
    r.SetZoomSource(0, 0, nullptr);
    EXPECT_EQ(r.IsZoomOn(0), 0);
    EXPECT_EQ(r.ZoomSource(0).left, 36) << "a null rectangle leaves the source";
}

TEST_F(LayoutGeometry, ZoomOnATileTooSmallForACornerStaysSafe)
{
    CD3DRender2& r = StartRenderer(64, 64, 64);
    // Shaping a zoom window divides by the corner's width, as in 10 x 74 / 122 above, so a corner
    // without width is the edge case here.
    r.ApplyLayout(15);  // 8 x 8 pixel tiles: the corner rectangle has no width
    CTestPicture picture = CTestPicture::Bgra(16, 16, 0xFF00FF00u, 0xFF00FF00u);
    picture->zoomWidth = 0.1;
    picture->zoomHeight = 0.1;
    EXPECT_EQ(r.UploadFrame(&picture.Get()), 0);
    const RECT tiny{1, 1, 3, 3};
    // The window is 2 pixels wide, below the minimum of 10, so it has to be widened too. Only the
    // zoom flag is checked, not the resulting rectangle.
    r.SetZoomSource(0, 1, &tiny);
    EXPECT_EQ(r.IsZoomOn(0), 1);
}
