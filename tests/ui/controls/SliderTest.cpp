/*
 * Checks the bitmap slider's mapping between positions and pixels, its mouse and key handling, the
 * messages it posts to its parent, and its drawing. The fixture sets up one slider at position 50,
 * and the tests send events straight to it and then read the position and the recorded messages. A
 * change in progress is reported as moving and its end as moved. Since the recorder keeps messages
 * until Take is called, tests empty it before the action they measure.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "ui/MessageRecorder.h"
#include "ui/controls/CBitmapSlider.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/WindowMessages.h"

namespace {

// The volume slider's set-up: channel 208/209 (106 x 16), thumb 211/210
// (12 x 16) keyed on magenta, right margin 3, so U = 106 - 3 - 12 = 91.
class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetControlId(&slider, 1027);
        // A fatal failure here also keeps the test body from running, so no test works on a slider
        // without its images.
        ASSERT_TRUE(slider.SetBitmapChannel(208, 209, false));
        ASSERT_TRUE(slider.SetBitmapThumb(211, 210, true, QColor(255, 0, 255)));
        slider.SetRange(0, 100);
        slider.SetMarginRight(3);
        slider.SetPageSize(5);
        slider.SetDrawFocusRect(false);
        slider.SetPos(50);
    }

    // Sends one event at mid-height. A move names no button of its own but carries the left one as
    // held, which is how Qt describes a drag.
    void Mouse(QEvent::Type type, int x)
    {
        const QPoint at(x, 8);
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(slider.mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&slider, &event);
    }

    // Must stay ahead of the slider: it has to exist when the slider is built, and the slider must
    // be destroyed first, or the parent would delete a member as its child.
    MessageRecorder parent;
    CBitmapSlider slider{&parent};
};

TEST_F(SliderTest, CentreOfTheMiddlePosition)
{
    EXPECT_EQ(slider.size(), QSize(106, 16));
    EXPECT_EQ(slider.UsableLength(), 91);
    // Left margin 0, half the thumb 6, and 91 * 50 / 100 = 45.5 cut down to 45, which makes 51.
    EXPECT_EQ(slider.PixelOfPosition(50), 0 + 12 / 2 + 45);
    EXPECT_EQ(slider.PixelOfPosition(0), 6);
    EXPECT_EQ(slider.PixelOfPosition(100), 97);
    EXPECT_EQ(slider.PositionOfPixel(97), 100);
    EXPECT_EQ(slider.PositionOfPixel(6), 0);
    EXPECT_EQ(slider.TooltipPercent(50), 50);
}

TEST_F(SliderTest, EmptyRangeOrNoRoomStandsAtTheStart)
{
    slider.SetRange(7, 7);
    slider.SetPos(7);
    EXPECT_EQ(slider.PixelOfPosition(7), 6);
    // With equal limits there is no span to divide by, so any pixel maps to the one position there
    // is.
    EXPECT_EQ(slider.PositionOfPixel(80), 7);
    EXPECT_EQ(slider.TooltipPercent(7), 0);

    slider.SetRange(0, 100);
    slider.SetMarginLeft(60);
    slider.SetMarginRight(60);
    // 106 - 60 - 60 - 12 = -26. The thumb then stays at the start, 60 + 6 = 66, and pixels map to
    // the lower limit.
    EXPECT_LT(slider.UsableLength(), 0);
    EXPECT_EQ(slider.PixelOfPosition(50), 66);
    EXPECT_EQ(slider.PositionOfPixel(90), 0);
    // Dragging still works without dividing by nothing.
    Mouse(QEvent::MouseButtonPress, 90);
    Mouse(QEvent::MouseButtonRelease, 90);
    EXPECT_GE(slider.GetPos(), 0);
}

TEST_F(SliderTest, PressBesideTheThumbJumpsAndNotifies)
{
    parent.Take();
    Mouse(QEvent::MouseButtonPress, 80);
    // 74 / 91 * 100 is 81.3, cut down to 81.
    EXPECT_EQ(slider.GetPos(), static_cast<int>((80 - 6) / 91.0 * 100));
    // Going back, 81 * 91 / 100 = 73.71 is cut down to 73, and 73 + 6 = 79. Cutting in both
    // directions costs the one pixel.
    EXPECT_EQ(slider.PixelOfPosition(slider.GetPos()), 79)
        << "the centre lands on the press, to a pixel";
    auto messages = parent.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_SLIDER_MOVING);
    EXPECT_EQ(messages[0].wParam, 1027u);
    EXPECT_EQ(messages[0].lParam, slider.GetPos());
    Mouse(QEvent::MouseButtonRelease, 80);
    messages = parent.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_SLIDER_MOVED);
}

TEST_F(SliderTest, PressOnTheThumbKeepsTheGrabOffset)
{
    parent.Take();
    Mouse(QEvent::MouseButtonPress, 54);  // 3 right of the centre 51
    // The thumb covers 45 to 56 here, so 54 is on it, and the offset of 3 is kept for the whole
    // drag.
    EXPECT_EQ(slider.GetPos(), 50);
    EXPECT_TRUE(parent.Take().empty()) << "no jump, no movement";
    Mouse(QEvent::MouseMove, 64);  // the centre follows to 61
    // 55 / 91 * 100 is 60.4, so the position becomes 60.
    EXPECT_EQ(slider.GetPos(), static_cast<int>((61 - 6) / 91.0 * 100));
    Mouse(QEvent::MouseMove, 500);  // limited to the right end
    EXPECT_EQ(slider.GetPos(), 100);
    Mouse(QEvent::MouseButtonRelease, 500);
    EXPECT_FALSE(slider.IsDragging());
}

// Page keys move by the page size of 5 and arrows by 1, stopping at the limits, so 98 + 5 ends at
// 100. A handled key posts both messages even when the position stays put, as Down at 0 and End at
// 100 do.
TEST_F(SliderTest, Keys)
{
    struct Case {
        int key;
        int from;
        int to;
    };
    const Case cases[] = {
        {Qt::Key_PageUp, 50, 55},  {Qt::Key_PageDown, 50, 45}, {Qt::Key_Home, 50, 0},
        {Qt::Key_End, 50, 100},    {Qt::Key_Right, 50, 51},    {Qt::Key_Up, 50, 51},
        {Qt::Key_Left, 50, 49},    {Qt::Key_Down, 0, 0},       {Qt::Key_End, 100, 100},
        {Qt::Key_PageUp, 98, 100},
    };
    for (const Case& c : cases) {
        slider.SetPos(c.from);
        // Empties the recorder after SetPos, so that only the key's own messages are counted.
        parent.Take();
        QTest::keyClick(&slider, static_cast<Qt::Key>(c.key));
        EXPECT_EQ(slider.GetPos(), c.to) << c.key;
        const auto messages = parent.Take();
        ASSERT_EQ(messages.size(), 2u) << c.key;
        EXPECT_EQ(messages[0].message, WM_SLIDER_MOVING);
        EXPECT_EQ(messages[0].lParam, c.to);
        EXPECT_EQ(messages[1].message, WM_SLIDER_MOVED);
        EXPECT_EQ(messages[1].lParam, c.to);
    }
    QTest::keyClick(&slider, Qt::Key_A);
    EXPECT_TRUE(parent.Take().empty());
}

TEST_F(SliderTest, DisabledIgnoresInputAndDrawsTheBareChannel)
{
    slider.Enable(false);
    parent.Take();
    Mouse(QEvent::MouseButtonPress, 90);
    Mouse(QEvent::MouseButtonRelease, 90);
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(slider.GetPos(), 50);
    EXPECT_TRUE(parent.Take().empty());

    const QImage drawn = slider.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage channel = LoadSkinBitmap(208).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(drawn, channel) << "no active part, no thumb";

    slider.Enable(true);
    const QImage enabled = slider.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage active = LoadSkinBitmap(209).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(enabled.pixel(2, 8), active.pixel(2, 8)) << "active part left of the thumb";
    EXPECT_EQ(enabled.pixel(100, 8), channel.pixel(100, 8));
    // Position 50 puts the thumb's centre at 51, so this column is in its middle, and column 45
    // below is its left edge, where the corner is keyed out.
    EXPECT_EQ(enabled.pixelColor(51, 8), QColor(236, 236, 236)) << "the thumb's face";
    EXPECT_EQ(enabled.pixel(45, 0), channel.pixel(45, 0))
        << "the thumb's key colour is transparent";
}

TEST_F(SliderTest, DisablingDuringADragEndsIt)
{
    Mouse(QEvent::MouseButtonPress, 51);
    EXPECT_TRUE(slider.IsDragging());
    // The drag has to end here, with no release event sent.
    slider.Enable(false);
    EXPECT_FALSE(slider.IsDragging());
}

}  // namespace
