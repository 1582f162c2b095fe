// The tile container on the real tile window with a recording viewer: the
// layout table, group presses and their selection rules, resizing, keys,
// tile indices out of range and the forwarders to the tile window.
#include <QTest>

#include "TileContainerSupport.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/WindowMessages.h"

namespace {

using Tiles = std::vector<int>;

// The end is exclusive: Range(8, 12) is 8 to 11, and Range(1, 1) is empty, which is what layouts
// without buttons expect.
Tiles Range(int first, int end)
{
    Tiles tiles;
    for (int i = first; i < end; ++i) tiles.push_back(i);
    return tiles;
}

struct ButtonSpan {
    int top, bottom;  // bottom exclusive
};

// The strip's buttons on a 400-pixel client: k H / n to (k + 1) H / n - 2,
// the last ending at H - 2.
std::vector<ButtonSpan> Spans(int count)
{
    // The spans are written out as numbers rather than computed, so a rounding slip in the
    // container shows. With three buttons, 400 / 3 rounds down to 133 and 800 / 3 to 266, giving
    // ends at 131 and 264.
    switch (count) {
        case 2:
            return {{0, 198}, {200, 398}};
        case 3:
            return {{0, 131}, {133, 264}, {266, 398}};
        case 4:
            return {{0, 98}, {100, 198}, {200, 298}, {300, 398}};
        case 16: {
            std::vector<ButtonSpan> spans;
            // 400 / 16 is exactly 25, so each button is 23 pixels high with a gap of 2: the second
            // runs from 25 to 48.
            for (int k = 0; k < 16; ++k) spans.push_back({k * 25, k == 15 ? 398 : k * 25 + 23});
            return spans;
        }
        default:
            return {};
    }
}

}  // namespace

using TileContainer = TileContainerFixture;

// Walks all rows through one container, so buttons or tiles left over from the previous layout
// would fail the next row.
TEST_F(TileContainer, LayoutTableGivesButtonsAndVisibleTiles)
{
    struct Case {
        int32_t layout, group;
        int buttons;
        Tiles visible;
    };
    // The last page is cut off at tile 15: layout 16 shows six tiles per page, so its third holds
    // only 12 to 15. Layout 8 shows all sixteen and needs no buttons, while 3 and 99 show no tile,
    // though layout and group are still stored as given.
    const Case cases[] = {
        {0, 1, 16, {0}},          {0, 7, 16, {6}},          {0, 16, 16, {15}},
        {1, 1, 4, Range(0, 4)},   {1, 3, 4, Range(8, 12)},  {1, 4, 4, Range(12, 16)},
        {16, 1, 3, Range(0, 6)},  {16, 2, 3, Range(6, 12)}, {16, 3, 3, Range(12, 16)},
        {5, 1, 2, Range(0, 9)},   {5, 2, 2, Range(9, 16)},  {6, 1, 2, Range(0, 12)},
        {6, 2, 2, Range(12, 16)}, {8, 1, 0, Range(0, 16)},  {3, 1, 0, {}},
        {99, 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + " group " + std::to_string(c.group));
        m_container->SetLayout(c.layout, c.group);
        EXPECT_EQ(m_container->GetLayout(), c.layout);
        EXPECT_EQ(m_container->GetGroup(), c.group);
        EXPECT_EQ(VisibleTiles(), c.visible);
        EXPECT_EQ(ShownButtons(), Range(1, c.buttons + 1));
        // Without buttons no group may appear as checked, even though GetGroup still answers the
        // number.
        EXPECT_EQ(CheckedButtons(), c.buttons ? Tiles{c.group} : Tiles{});
        const std::vector<ButtonSpan> spans = Spans(c.buttons);
        for (int k = 0; k < c.buttons; ++k) {
            // Buttons are numbered from 1 but the spans from 0. Each button fills the 11-pixel
            // strip to the right of the 600 pixels of tiles.
            const QRect r = m_container->GroupButton(k + 1)->geometry();
            EXPECT_EQ(r, QRect(600, spans[size_t(k)].top, 11,
                               spans[size_t(k)].bottom - spans[size_t(k)].top))
                << "button " << k + 1;
            EXPECT_EQ(m_container->GroupButton(k + 1)->TextColour(), QColor(Qt::white));
        }
    }
    // No tile held a channel: nothing was handed to the viewer.
    EXPECT_EQ(m_viewer.Take(), std::vector<std::string>{});
}

TEST_F(TileContainer, CreateCaptionsButtonsAndLeavesTheStripToThem)
{
    for (int g = 1; g <= 16; ++g) {
        // The ids run from 1028 for group 1 to 1043 for group 16.
        EXPECT_EQ(ControlId(m_container->GroupButton(g)), 1027 + g);
        // The caption is what the button draws; the group number.
        EXPECT_EQ(m_container->GroupButton(g)->TextLeft(), g < 10 ? 2 : 0);
    }
    EXPECT_EQ(ControlId(&m_container->Display()), 100);
    EXPECT_EQ(m_container->Display().geometry(), QRect(0, 0, 600, 400));
    EXPECT_EQ(m_container->Display().GetDisplayLib()->GetLayout(), 0);
    // A second Create must be refused, since the container already has its window.
    EXPECT_FALSE(m_container->Create(&m_parent));
}

// Uses one channel on the shown page and one off it, to show that the viewer gets both lists for
// all 16 tiles and not just for the page.
TEST_F(TileContainer, LayoutRunHandsTheShownChannelsToTheViewer)
{
    Bind(1, 21);
    Bind(9, 22);
    m_container->SetLayout(1, 3);
    EXPECT_EQ(m_viewer.Take(), std::vector<std::string>{"apply 16 0"});
    Tiles shown(16, 0);
    // Group 3 of the four-tile layout covers tiles 8 to 11.
    for (int i = 8; i < 12; ++i) shown[size_t(i)] = 1;
    // A tile without a channel is passed as -1. Tile 1 is hidden but still listed with id 21, so
    // hiding a tile does not drop its channel.
    Tiles ids(16, -1);
    ids[1] = 21;
    ids[9] = 22;
    EXPECT_EQ(m_viewer.shownSets.back(), shown);
    EXPECT_EQ(m_viewer.idSets.back(), ids);
}

// The pressed page is tiles 8 to 11. With no channel there, the first tile, 8, is selected; with
// channels on 10 and 11 the choice skips to 10.
TEST_F(TileContainer, GroupThreeOfTheFourTileLayoutSelectsTheFirstTileWithAChannel)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> channels;  // tile, id
        int32_t expected;
    };
    const Case cases[] = {
        {"no channel on the page", {{1, 5}}, 8},
        {"channels on tiles 10 and 11", {{1, 5}, {10, 6}, {11, 7}}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All tiles are cleared because the cases share the container and a binding from the first
        // would otherwise remain.
        for (int i = 0; i < 16; ++i) m_container->ClearTileStream(i);
        for (const auto& [tile, id] : c.channels) Bind(tile, id);
        m_container->SetLayout(1, 1);
        // Tile 1 lies outside the pressed page, so the press has to make a new selection.
        m_container->SelectTile(1, 1);
        m_viewer.Take();
        Press(3);
        const std::vector<std::string> calls = m_viewer.Take();
        ASSERT_FALSE(calls.empty());
        // Just the first entry is compared, because the bound channels also cause an "apply"
        // entry.
        EXPECT_EQ(calls.front(), "select " + std::to_string(c.expected) + " 1");
        EXPECT_EQ(m_container->GetSelectedTile(), c.expected);
        EXPECT_EQ(m_container->GetGroup(), 3);
        EXPECT_EQ(VisibleTiles(), Range(8, 12));
        EXPECT_EQ(CheckedButtons(), Tiles{3});
    }
}

// No channel is bound here, so a press that selects takes the first tile of the page and no
// "apply" entry is logged. That leaves the log with one selection or nothing.
TEST_F(TileContainer, GroupPressSelectsOnlyWhenTheSelectionIsOutsideAsTheRulesSay)
{
    struct Case {
        int32_t layout, selected, group;
        int32_t expected;  // -1: no selection made
    };
    // In the four-tile layout group 2 covers 4 to 7: a selection of 2 or 9 moves to 4, while 5
    // already lies inside and stays. In the six-tile layout group 2 starts at tile 6, so 13 moves
    // there.
    const Case cases[] = {
        // Group 1 looks only above its range.
        {1, 5, 1, 0},
        // The last group only below its range.
        {1, 2, 4, 12},
        {1, 13, 4, -1},
        // The groups between at either end.
        {1, 2, 2, 4},
        {1, 9, 2, 4},
        {1, 5, 2, -1},
        {16, 13, 2, 6},
        {16, 3, 3, 12},
        {5, 12, 1, 0},
        {6, 4, 2, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + " selected " +
                     std::to_string(c.selected) + " group " + std::to_string(c.group));
        // Starts on a different group than the one pressed, since pressing the checked button does
        // nothing.
        const int32_t start = c.group == 1 ? 2 : 1;
        m_container->SetLayout(c.layout, start);
        m_container->SelectTile(c.selected, 1);
        m_viewer.Take();
        Press(c.group);
        const std::vector<std::string> calls = m_viewer.Take();
        if (c.expected < 0)
            EXPECT_EQ(calls, std::vector<std::string>{});
        else
            EXPECT_EQ(calls,
                      std::vector<std::string>{"select " + std::to_string(c.expected) + " 1"});
        // The group changes in each case, also when the selection is left alone.
        EXPECT_EQ(m_container->GetGroup(), c.group);
    }
}

// The order in the log is the point of this test: the same press gives the same two calls, but
// their sequence depends on the group number.
TEST_F(TileContainer, OneTileLayoutSelectsTheGroupsTileBeforeOrAfterTheLayoutRun)
{
    // One bound channel is enough for a layout run to reach the viewer and so become visible in
    // the log.
    Bind(0, 30);
    m_container->SetLayout(0, 1);
    m_viewer.Take();
    // Groups 1 to 4 select first, the others after the layout run.
    Press(3);
    EXPECT_EQ(m_viewer.Take(), (std::vector<std::string>{"select 2 1", "apply 16 0"}));
    Press(9);
    EXPECT_EQ(m_viewer.Take(), (std::vector<std::string>{"apply 16 0", "select 8 1"}));
    // In the one-tile layout the tile is the group number less one, so group 9 shows and selects
    // tile 8.
    EXPECT_EQ(m_container->GetSelectedTile(), 8);
    EXPECT_EQ(VisibleTiles(), Tiles{8});
    EXPECT_EQ(CheckedButtons(), Tiles{9});
}

TEST_F(TileContainer, PressingTheCheckedGroupChangesNothing)
{
    // The channel lies on the shown page and the selection outside it, so a press that was carried
    // out would log both an "apply" and a "select". The empty log therefore proves that neither
    // step ran.
    Bind(4, 40);
    m_container->SetLayout(1, 2);
    m_container->SelectTile(0, 1);
    m_viewer.Take();
    Press(2);
    EXPECT_EQ(m_viewer.Take(), std::vector<std::string>{});
    EXPECT_EQ(m_container->GetSelectedTile(), 0);
    EXPECT_EQ(VisibleTiles(), Range(4, 8));
    EXPECT_EQ(CheckedButtons(), Tiles{2});
}

// Resizes each layout from 611 x 400 to 811 x 300, changing both directions so that the buttons
// must move and shrink.
TEST_F(TileContainer, ResizeKeepsTheLayoutAndMovesTheButtonsWithoutHandingChannelsAgain)
{
    // With a channel bound, a layout run caused by the resize would show up as an "apply" entry.
    Bind(0, 50);
    struct Case {
        int32_t layout, group, buttons;
    };
    for (const Case& c : {Case{0, 5, 16}, Case{1, 2, 4}, Case{16, 3, 3}, Case{5, 2, 2},
                          Case{6, 1, 2}, Case{8, 1, 0}}) {
        SCOPED_TRACE("layout " + std::to_string(c.layout));
        // Restores the starting size, which the previous round left at 811 x 300; otherwise the
        // later resize would change nothing.
        m_container->resize(611, 400);
        m_container->SetLayout(c.layout, c.group);
        const Tiles visible = VisibleTiles();
        m_viewer.Take();
        m_container->resize(811, 300);
        EXPECT_EQ(m_container->GetLayout(), c.layout);
        EXPECT_EQ(m_container->GetGroup(), c.group);
        EXPECT_EQ(VisibleTiles(), visible);
        EXPECT_EQ(CheckedButtons(), c.buttons ? Tiles{c.group} : Tiles{});
        EXPECT_EQ(ShownButtons(), Range(1, c.buttons + 1));
        for (int k = 0; k < c.buttons; ++k) {
            const QRect r = m_container->GroupButton(k + 1)->geometry();
            // The strip keeps its 11 pixels, so it starts at 811 - 11 = 800.
            EXPECT_EQ(r.left(), 800);
            // Multiplied before dividing, so rounding does not add up: with 16 buttons the second
            // starts at 18 and the last at 281.
            EXPECT_EQ(r.top(), k * 300 / c.buttons);
        }
        EXPECT_EQ(m_container->Display().geometry(), QRect(0, 0, 800, 300));
        EXPECT_EQ(m_viewer.Take(), std::vector<std::string>{});
    }
}

// Covers both ways a key can arrive, as a window message from the tile window and as a Qt key
// event on the container itself. In both, Delete is the key that must get through, which shows
// that the others are stopped by choice.
TEST_F(TileContainer, EnterSpaceAndEscapeStopAtTheContainer)
{
    m_container->SetLayout(1, 2);
    m_viewer.Take();
    // Keys the tile window passes up: the three stop, others go on to the main window.
    for (uint32_t key : {13u, 32u, 27u, 46u}) {
        CWindowMessageEvent message(WM_KEYDOWN, key, 1);
        QCoreApplication::sendEvent(m_container.get(), &message);
    }
    // sendEvent delivers at once, so the parent's record is complete without pumping events.
    const std::vector<RecordedMessage> passed = m_parent.Take();
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed[0].message, WM_KEYDOWN);
    EXPECT_EQ(passed[0].wParam, 46u);

    // Keys typed on the container itself.
    class KeyWatch : public QObject {
    public:
        std::vector<int> keys;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                keys.push_back(static_cast<QKeyEvent*>(e)->key());
            // Answering false only observes the key and lets it continue to the window.
            return false;
        }
    } watch;
    // Qt offers a key the container does not accept to its parent, so the filter there sees just
    // those that got past.
    m_parent.installEventFilter(&watch);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space, Qt::Key_Delete})
        QTest::keyClick(m_container.get(), key);
    m_parent.removeEventFilter(&watch);
    EXPECT_EQ(watch.keys, std::vector<int>{Qt::Key_Delete});
    EXPECT_EQ(m_container->GetGroup(), 2);
    EXPECT_EQ(CheckedButtons(), Tiles{2});
    EXPECT_TRUE(m_container->isVisible());
    // A stopped key must not act in the container either: no selection and no layout run.
    EXPECT_EQ(m_viewer.Take(), std::vector<std::string>{});
}

TEST_F(TileContainer, TileIndicesOutsideZeroToFifteenAreRefused)
{
    // Both valid ends are bound, so an index clamped or wrapped into range would find a channel
    // instead of -1.
    Bind(15, 60);
    Bind(0, 61);
    m_container->SetLayout(1, 1);
    m_container->SelectTile(3, 1);
    // The values sit just outside each end and far beyond, including the smallest 32-bit number.
    for (int32_t tile : {16, -1, 1000, INT32_MIN}) {
        SCOPED_TRACE(tile);
        EXPECT_EQ(m_container->IsTileVisible(tile), 0);
        EXPECT_EQ(m_container->GetTileChannel(tile), -1);
        EXPECT_EQ(m_container->HasTileStream(tile), 0);
        // None of these four calls may change anything; the checks after them compare with the
        // state set before the loop.
        m_container->ShowSingleTile(tile);
        m_container->ShowTileGroup(tile);
        m_container->SelectTile(tile, 1);
        m_container->SetTileStream(m_groups[0].get(), tile);
        EXPECT_EQ(m_container->GetLayout(), 1);
        EXPECT_EQ(m_container->GetGroup(), 1);
        EXPECT_EQ(m_container->GetSelectedTile(), 3);
    }
    // Tile 15 still has its first channel, so the refused calls did not touch the last valid tile.
    EXPECT_EQ(m_container->GetTileChannel(15), 60);
    EXPECT_EQ(m_container->HasTileStream(15), 1);
    // A group past the layout's last page shows nothing and checks nothing.
    for (int32_t group : {5, 0, -3, 1 << 30}) {
        m_container->SetLayout(1, group);
        EXPECT_EQ(VisibleTiles(), Tiles{}) << group;
        EXPECT_EQ(CheckedButtons(), Tiles{}) << group;
    }
}

// Checks the conversion from a tile to the group that holds it, in a layout with six tiles per
// page and then in the one-tile layout.
TEST_F(TileContainer, SingleTileAndTileGroupPressTheRightGroup)
{
    Bind(13, 70);
    m_container->SetLayout(16, 1);
    m_viewer.Take();
    // The page holding tile 13 of six-tile pages is group 3.
    m_container->ShowTileGroup(13);
    EXPECT_EQ(m_container->GetGroup(), 3);
    // The tile asked for is selected before the layout run, so the press finds the selection
    // already inside the page.
    EXPECT_EQ(m_viewer.Take(), (std::vector<std::string>{"select 13 1", "apply 16 0"}));

    // The double-clicked tile is selected already; the press stops at the checked button.
    m_container->ShowSingleTile(13);
    EXPECT_EQ(m_container->GetLayout(), 0);
    // One tile per group puts tile 13 in group 14.
    EXPECT_EQ(m_container->GetGroup(), 14);
    EXPECT_EQ(VisibleTiles(), Tiles{13});
    EXPECT_EQ(CheckedButtons(), Tiles{14});
    EXPECT_EQ(m_viewer.Take(), std::vector<std::string>{"apply 16 0"});

    m_container->SetLayout(8, 1);
    m_viewer.Take();
    // Layout 8 has no group buttons, so there is nothing to press and the viewer hears nothing.
    m_container->ShowTileGroup(4);
    EXPECT_EQ(m_viewer.Take(), std::vector<std::string>{});
}

TEST_F(TileContainer, ForwardsZoomLevelsTimerAndTheTileWindowsEnd)
{
    // The reference is used again after DestroyDisplay, which ends the window but not the object.
    CDisplay& display = m_container->Display();
    m_container->SelectTile(0, 1);
    // The values are x, y, width, height and percent. All four numbers are exact in binary, so
    // comparing them for equality is sound.
    m_container->SetZoomRect(0.25, 0.5, 0.5, 0.25, 400);
    double x = 0, y = 0, w = 0, h = 0;
    int32_t percent = 0;
    m_container->GetZoomRect(&x, &y, &w, &h, &percent);
    EXPECT_EQ(std::make_tuple(x, y, w, h, percent), std::make_tuple(0.25, 0.5, 0.5, 0.25, 400));
    m_container->ResetZoomRects();
    m_container->GetZoomRect(&x, &y, &w, &h, &percent);
    // After the reset the rectangle covers the whole picture at 100 percent.
    EXPECT_EQ(std::make_tuple(x, y, w, h, percent), std::make_tuple(0.0, 0.0, 1.0, 1.0, 100));

    // Each level keeps the other.
    m_container->SetBrightness(30);
    m_container->SetContrast(-40);
    // Brightness is set again after contrast, so either setter overwriting the other level would
    // be noticed.
    m_container->SetBrightness(-100);
    EXPECT_EQ(m_container->GetBrightness(), -100);
    EXPECT_EQ(m_container->GetContrast(), -40);

    m_container->StopDisplayTimer();
    EXPECT_FALSE(display.OsdTimerRunning());
    m_container->StartDisplayTimer();
    EXPECT_TRUE(display.OsdTimerRunning());

    // The controller frees the groups after this: no tile may point at one.
    Bind(2, 80);
    m_container->DestroyDisplay();
    // The group itself is still alive in m_groups; the container has merely let go of its pointer.
    EXPECT_EQ(m_container->GetTileChannel(2), -1);
    EXPECT_FALSE(display.GetDisplayLib()->HasWindow());
    EXPECT_FALSE(display.OsdTimerRunning());
    // A second call, and a layout change after it, must be accepted without a window; the
    // selection then reads as none.
    m_container->DestroyDisplay();
    m_container->SetLayout(1, 1);
    EXPECT_EQ(m_container->GetSelectedTile(), -1);
}

// Every tile bound and given its own colour; the container grabbed in the
// one-, four- and sixteen-tile layouts.
TEST_F(TileContainer, GrabsOfTheOneFourAndSixteenTileLayouts)
{
    // Gives each tile a colour of its own, so a picture drawn in the wrong tile is detected. All
    // values stay within a byte: tile 5 gives Y 100, U 105 and V 85, and Y reaches 220 at tile 15.
    const auto colour = [](int tile) {
        return YuvColour{uint8_t(40 + tile * 12), uint8_t(60 + (tile * 37) % 140),
                         uint8_t(200 - (tile * 23) % 120)};
    };
    for (int tile = 0; tile < 16; ++tile) Bind(tile, 100 + tile);
    CDisplayLib& lib = *m_container->Display().GetDisplayLib();
    // Tiles off the current page take no picture.
    const auto paint = [&](const Tiles& tiles) {
        for (int tile : tiles) {
            CTestPicture p = CTestPicture::SolidYv12(320, 240, colour(tile), tile);
            p->frameTime1 = p->frameTime2 = 1'700'000'000;
            EXPECT_EQ(m_container->Display().RenderFrame(p.Get()), 0) << tile;
        }
    };
    struct Case {
        const char* name;
        int32_t layout;
        int press;  // group pressed after the layout, 0 for none
        Tiles shown;
    };
    // The one-tile case presses group 6 and so expects tile 5; the sixteen-tile case has no
    // buttons, hence 0.
    const Case cases[] = {
        {"tile_container_1.png", 0, 6, {5}},
        {"tile_container_4.png", 1, 2, Range(4, 8)},
        {"tile_container_16.png", 8, 0, Range(0, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_container->SetLayout(c.layout, 1);
        // The page is turned before painting, as a tile accepts its picture only while it is
        // shown.
        if (c.press)
            Press(c.press);
        paint(c.shown);
        QImage image;
        // Read after painting, so waiting for this count means that the renderer has shown these
        // pictures and not earlier ones.
        const uint64_t changes = lib.Renderer()->ChangeCount();
        ASSERT_TRUE(PumpUntil([&] { return lib.Renderer()->Shows(changes); }));
        // Grabs again until the centre of each shown tile has its colour. The last grab stays in
        // image, so a timeout still leaves a picture to look at.
        const bool ok = PumpUntil([&] {
            image = m_container->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (int tile : c.shown) {
                RECT r{};
                lib.GetTileRect(tile, &r);
                const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                // The expected colour is converted from the same Y, U and V, and a difference of 4
                // per channel is allowed for rounding.
                if (!NearArgb(image.pixel(centre),
                              ReferenceArgb(colour(tile).y, colour(tile).u, colour(tile).v), 4))
                    return false;
            }
            return true;
        });
        // Saved before the check, so the file the failure text names exists.
        image.save(ArtefactPath(c.name));
        EXPECT_TRUE(ok) << "see " << ArtefactPath(c.name).toStdString();
        EXPECT_EQ(image.size(), QSize(611, 400));
        // The strip: the checked group button where the layout has buttons,
        // else the strip image.
        const int group = m_container->GetGroup();
        if (CTileContainer::GroupButtonsOf(c.layout) > 0) {
            const QRect button = m_container->GroupButton(group)->geometry();
            // right() is the last column inside the button, so the tested pixel is one column
            // further in.
            EXPECT_EQ(image.pixel(button.right() - 1, button.top() + 3), qRgb(36, 36, 36));
        } else {
            // The strip starts at column 600, so column 605 of the grab corresponds to column 5 of
            // the bitmap.
            EXPECT_EQ(image.pixel(605, 5),
                      LoadSkinBitmap(CTileContainer::kStripBitmap).pixel(5, 0));
        }
    }
}
