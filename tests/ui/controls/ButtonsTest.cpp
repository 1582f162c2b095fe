/*
 * Checks the skinned buttons through their frame numbers, grabbed pixels and posted messages.
 * Frame choice is tested first as a static function of the state and then on live widgets, whose
 * picture is compared with slices of the strip that LoadSkinBitmap returns. Input goes in as
 * events sent straight to the widget, and a recording parent collects what a button posts or lets
 * through. Parents are declared before their buttons, so a button is destroyed first and the
 * parent never deletes a stack object as its child.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "ui/MessageRecorder.h"
#include "ui/controls/CPngButton.h"
#include "ui/controls/CPopupButton.h"
#include "ui/controls/CScrollButton.h"
#include "ui/controls/CSimpleButton.h"
#include "ui/skin/SkinImages.h"
#include "ui/skin/WindowMessages.h"

namespace {

// One row of button state with the frame expected from each class. In the four-frame rows disabled
// outranks checked, checked outranks pressed, and pressed outranks hovered.
struct FrameCase {
    int frames;
    bool disabled, checked, pressed, hovered;
    int simple;  // CSimpleButton's frame
    // With four frames hovered is 1 and pressed 2, the reverse of the simple button. With five,
    // checked has frame 4 to itself, where the simple button stays at 2.
    int png;     // CPngButton's frame
};

TEST(SkinnedButtons, FrameTables)
{
    // The eight-frame rows form two groups of four: checked adds 4 to the unchecked frame, so
    // checked and pressed gives 4 + 1 = 5, and checked and disabled gives 4 + 3 = 7. Three frames
    // leave none for disabled, which falls back to 0.
    const FrameCase cases[] = {
        {1, true, true, true, true, 0, 0},    {4, false, false, false, false, 0, 0},
        {4, false, false, false, true, 2, 1}, {4, false, false, true, true, 1, 2},
        {4, false, true, false, false, 2, 2}, {4, false, true, true, true, 2, 2},
        {4, true, true, true, true, 3, 3},    {5, false, true, false, false, 2, 4},
        {3, false, false, true, false, 1, 1}, {3, false, false, false, true, 2, 2},
        {3, true, true, false, false, 0, 0},  {8, false, false, false, false, 0, 0},
        {8, false, true, false, false, 4, 4}, {8, true, true, false, false, 7, 7},
        {8, false, true, true, false, 5, 5},  {8, false, false, false, true, 2, 2},
    };
    for (const FrameCase& c : cases) {
        // Names the failing row, since all rows run through the same two checks.
        SCOPED_TRACE(testing::Message() << c.frames << " frames d" << c.disabled << " c"
                                        << c.checked << " p" << c.pressed << " h" << c.hovered);
        EXPECT_EQ(CSimpleButton::FrameFor(c.frames, c.disabled, c.checked, c.pressed, c.hovered),
                  c.simple);
        EXPECT_EQ(CPngButton::FrameFor(c.frames, c.disabled, c.checked, c.pressed, c.hovered),
                  c.png);
    }
}

TEST(SkinnedButtons, DisabledButtonOrParentShowsFrameThree)
{
    QWidget parent;
    CSimpleButton button(&parent);
    button.SetBitmap(219, 4);
    EXPECT_EQ(button.CurrentFrame(), 0);
    button.SetCheck(true);
    EXPECT_EQ(button.CurrentFrame(), 2);
    button.setEnabled(false);
    EXPECT_EQ(button.CurrentFrame(), 3) << "checked and disabled";
    button.setEnabled(true);
    // Qt counts a widget as disabled while any ancestor is, so the frame must change without a
    // call on the button itself.
    parent.setEnabled(false);
    EXPECT_EQ(button.CurrentFrame(), 3) << "inside a disabled parent";

    // What is drawn is that frame.
    parent.setEnabled(true);
    button.SetCheck(false);
    parent.setEnabled(false);
    const QImage drawn = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage strip = LoadSkinBitmap(219).convertToFormat(QImage::Format_RGB32);
    // Frames are 13 pixels wide, so frame 3 starts at x = 39.
    EXPECT_EQ(drawn, strip.copy(3 * 13, 0, 13, 13));
}

TEST(SkinnedButtons, SetBitmapWithTheShownIdDoesNothing)
{
    QWidget parent;
    CSimpleButton button(&parent);
    button.SetBitmap(219, 4);
    EXPECT_EQ(button.size(), QSize(13, 13));
    // The odd size serves as a marker: a reload would bring back 13 by 13.
    button.resize(40, 40);
    button.SetBitmap(219, 4);
    EXPECT_EQ(button.size(), QSize(40, 40)) << "no reload, no resize";
    button.SetBitmap(236, 4);
    EXPECT_EQ(button.size(), QSize(20, 20));
    EXPECT_EQ(button.BitmapId(), 236);
    // A frame count below 1 takes the strip as one frame.
    button.SetBitmap(220, 0);
    EXPECT_EQ(button.size(), QSize(60, 16));
    EXPECT_EQ(button.CurrentFrame(), 0);
}

TEST(SkinnedButtons, PngButtonLoadsItsStrip)
{
    QWidget parent;
    CPngButton button(&parent);
    button.resize(29, 29);
    button.SetPng(189, 4);
    EXPECT_TRUE(button.IsLoaded());
    button.SetPng(9999, 4);
    EXPECT_FALSE(button.IsLoaded()) << "a missing image leaves no image";
}

// The outline is black on the outermost pixels and blue one pixel further in, as the paired
// samples at 0 and 1 and at 37 and 36 show. It needs the checked state as well: SetOutline alone
// does not turn (1, 1) blue.
TEST(SkinnedButtons, OutlineOfACheckedButton)
{
    QWidget parent;
    CSimpleButton button(&parent);
    button.SetBitmap(199, 4);
    button.SetOutline(true);
    button.SetCheck(true);
    const QImage drawn = button.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(drawn.pixelColor(37, 30), QColor(Qt::black));
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(0, 168, 255));
    EXPECT_EQ(drawn.pixelColor(36, 15), QColor(0, 168, 255));
    button.SetCheck(false);
    EXPECT_NE(button.grab().toImage().pixelColor(1, 1), QColor(0, 168, 255));
}

// At 20 pixels the width splits into 3 for the left slice, 14 for the middle and 3 for the right.
// The middle comes from a single source column repeated across its span, so columns 3 to 16 must
// all be equal within a row.
TEST(SkinnedButtons, PopupButtonTwentyPixelsWide)
{
    QWidget parent;
    CPopupButton button(&parent);
    button.SetImages(225, 224, 226, QString());
    button.resize(20, 26);
    const QImage drawn = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage left = LoadSkinBitmap(225);
    const QImage middle = LoadSkinBitmap(224);
    const QImage right = LoadSkinBitmap(226);
    for (int y : {0, 1, 13, 25}) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(drawn.pixel(x, y), left.pixel(x, y)) << x << "," << y;
            EXPECT_EQ(drawn.pixel(17 + x, y), right.pixel(x, y)) << 17 + x << "," << y;
        }
        for (int x = 3; x < 17; ++x)
            EXPECT_EQ(drawn.pixel(x, y), middle.pixel(0, y)) << "middle " << x << "," << y;
    }
    // The state picks the slices' columns: disabled is state 3.
    button.setEnabled(false);
    const QImage disabled = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A state takes one column of the middle image but three of the left one, so state 3 starts at
    // column 3 here and at 3 * 3 = 9 below.
    EXPECT_EQ(disabled.pixel(10, 0), middle.pixel(3, 0));
    EXPECT_EQ(disabled.pixel(0, 13), left.pixel(9, 13));
}

// Finds where the text starts by scanning columns from the left for a bright pixel. The first and
// last rows are skipped because they hold the edge lines, and 150 lies well above the face greys
// of 90 and 36. Returns -1 when nothing is bright enough.
int FirstInkColumn(const QImage& image)
{
    for (int x = 0; x < image.width(); ++x)
        for (int y = 1; y < image.height() - 1; ++y)
            if (qGreen(image.pixel(x, y)) > 150)
                return x;
    return -1;
}

TEST(SkinnedButtons, ScrollButtonTextPlace)
{
    QWidget parent;
    CScrollButton one(&parent);
    one.resize(30, 20);
    one.SetText(QStringLiteral("8"));
    CScrollButton two(&parent);
    two.resize(30, 20);
    two.SetText(QStringLiteral("88"));
    // One digit is set 2 pixels in, while two digits start at the edge.
    EXPECT_EQ(one.TextLeft(), 2);
    EXPECT_EQ(two.TextLeft(), 0);
    const int oneInk = FirstInkColumn(one.grab().toImage());
    const int twoInk = FirstInkColumn(two.grab().toImage());
    // Without this, a blank two (-1) and ink at column 1 in one would satisfy the next check.
    ASSERT_GE(twoInk, 0);
    // Both texts begin with the same digit, so the blank space inside the glyph cancels out and
    // the difference in ink is just the difference in TextLeft.
    EXPECT_EQ(oneInk, twoInk + 2);
    // Colours: normal and checked faces, the top and bottom lines.
    const QImage drawn = two.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(29, 0), QColor(108, 108, 108));
    EXPECT_EQ(drawn.pixelColor(29, 19), QColor(40, 40, 40));
    EXPECT_EQ(drawn.pixelColor(29, 10), QColor(90, 90, 90));
    two.SetCheck(true);
    EXPECT_EQ(two.grab().toImage().pixelColor(29, 10), QColor(36, 36, 36));
}

// Delivers one left-button event synchronously, even for a point outside the widget. The held
// buttons describe the state after the event, so a release carries none.
void SendMouse(QWidget* to, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

TEST(SkinnedButtons, NotifyModePostsPressAndRelease)
{
    MessageRecorder parent;
    CSimpleButton button(&parent);
    SetControlId(&button, 1027);
    // In four frames this image makes the button 20 by 20, so x = 25 further down lies outside it.
    button.SetBitmap(236, 4);
    button.SetNotifyMode(true);

    SendMouse(&button, QEvent::MouseButtonPress, QPoint(5, 7));
    SendMouse(&button, QEvent::MouseButtonRelease, QPoint(6, 8));
    // Take also empties the recorder, so each later check sees only what was posted since.
    auto messages = parent.Take();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_BUTTON_PRESSED);
    // Only the low word is compared, as that is where the control id sits.
    EXPECT_EQ(messages[0].wParam & 0xFFFF, 1027u);
    // The point is packed with x in the low word and y in the high word, in the button's own
    // coordinates: (5, 7) gives 5 + 7 * 65536 = 458757.
    EXPECT_EQ(messages[0].lParam, 5 | (7 << 16));
    EXPECT_EQ(messages[1].message, WM_BUTTON_RELEASED);
    EXPECT_EQ(messages[1].lParam, 6 | (8 << 16));

    // A press outside the client area is not reported, and its release has
    // no recorded press.
    SendMouse(&button, QEvent::MouseButtonPress, QPoint(25, 7));
    SendMouse(&button, QEvent::MouseButtonRelease, QPoint(25, 7));
    EXPECT_TRUE(parent.Take().empty());
    // A release without a press posts nothing.
    SendMouse(&button, QEvent::MouseButtonRelease, QPoint(5, 5));
    EXPECT_TRUE(parent.Take().empty());
    // Without notify mode nothing is posted, but the click still comes.
    button.SetNotifyMode(false);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(parent.Take().empty());
    EXPECT_EQ(clicks, 1);
}

// Records the key presses a child did not accept, which Qt passes on to the parent. Releases are
// not recorded, so one keyClick adds at most one entry.
class KeyRecorder : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

TEST(SkinnedButtons, CharacterKeysAreSwallowed)
{
    KeyRecorder parent;
    CSimpleButton button(&parent);
    button.SetBitmap(236, 4);
    QTest::keyClick(&button, Qt::Key_A);
    QTest::keyClick(&button, Qt::Key_5);
    EXPECT_TRUE(parent.keys.empty());
    QTest::keyClick(&button, Qt::Key_Escape);
    QTest::keyClick(&button, Qt::Key_F5);
    // Escape and F5 must still reach the parent, in the order they were pressed.
    EXPECT_EQ(parent.keys, (std::vector<int>{Qt::Key_Escape, Qt::Key_F5}));
}

}  // namespace

namespace {

TEST(SkinnedButtons, HoverFollowsEnterAndLeave)
{
    QWidget parent;
    CSimpleButton simple(&parent);
    simple.SetBitmap(236, 4);
    CPngButton png(&parent);
    png.SetPng(189, 4);
    // The event is sent by hand, so the test depends neither on the real cursor nor on the widgets
    // being shown.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&simple, &enter);
    QCoreApplication::sendEvent(&png, &enter);
    EXPECT_EQ(simple.CurrentFrame(), 2);
    EXPECT_EQ(png.CurrentFrame(), 1) << "PNG strips show hover in frame 1";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&simple, &leave);
    QCoreApplication::sendEvent(&png, &leave);
    EXPECT_EQ(simple.CurrentFrame(), 0);
    EXPECT_EQ(png.CurrentFrame(), 0);
}

}  // namespace
