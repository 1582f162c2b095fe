/*
 * Checks the progress bar's arithmetic through its getters and its drawing through grabbed
 * pictures. The setters return the previous value, which several tests use to see the state before
 * a change. Range, step, marquee and text settings all act on one position, so a call's result
 * depends on the calls made before it.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "support/DrawnPixels.h"
#include "ui/controls/CTextProgressCtrl.h"

namespace {

TEST(TextProgress, PositionLimits)
{
    CTextProgressCtrl bar;
    bar.resize(200, 20);
    EXPECT_EQ(bar.SetPos(150), 0);
    EXPECT_EQ(bar.GetPos(), 100);
    bar.SetPos(-5);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.SetMarquee(true, 1000);
    // The marquee runs past the range of 0 to 100, so the upper limit for positions is 120 while
    // it is on.
    EXPECT_EQ(bar.MarqueeEnd(), 120);
    bar.SetPos(150);
    EXPECT_EQ(bar.GetPos(), 120) << "marquee runs to the marquee end";
    bar.SetMarquee(false, 0);
    // The old position is still 120, so switching the marquee off does not pull it back into the
    // range. The change then gives 120 - 30 = 90.
    EXPECT_EQ(bar.DeltaPos(-30), 120);
    EXPECT_EQ(bar.GetPos(), 90);
}

// Stepping wraps by the length of the range where SetPos would stop at the limit: 95 + 10 = 105
// becomes 5, and 5 - 10 = -5 becomes 95.
TEST(TextProgress, StepWrapsRound)
{
    CTextProgressCtrl bar;
    bar.SetPos(95);
    EXPECT_EQ(bar.SetStep(10), 10);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 5);
    bar.SetStep(-10);
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 95);
}

TEST(TextProgress, MessagesByNumber)
{
    CTextProgressCtrl bar;
    // Both limits travel in one number, the lower in the low word and the upper in the high word.
    // The answer is the previous range, packed the same way.
    EXPECT_EQ(bar.SendMessage(0x401, 0, (300 << 16) | 100), (100 << 16) | 0);
    int range[2] = {};
    // The call fills the array through the pointer passed as a number; with 1 as the first
    // argument it also returns the lower limit.
    EXPECT_EQ(bar.SendMessage(0x407, 1, reinterpret_cast<intptr_t>(range)), 100);
    EXPECT_EQ(range[0], 100);
    EXPECT_EQ(range[1], 300);
    EXPECT_EQ(bar.SendMessage(0x406, 0, 200), (300 << 16) | 100);
    // The old position is still 0 although the range was 100 to 300 for a while, so a new range
    // alone does not move the position.
    EXPECT_EQ(bar.SendMessage(0x402, 33, 0), 0);
    EXPECT_EQ(bar.SendMessage(0x408, 0, 0), 33);
    EXPECT_EQ(bar.SendMessage(0x409, 0, 0x0000FF), CTextProgressCtrl::kSystemColour);
    EXPECT_EQ(bar.SendMessage(0x464, 0, 0), 0x0000FF);
    EXPECT_EQ(bar.SendMessage(0x46B, 2, 0), 1);
    EXPECT_EQ(bar.SendMessage(0x46C, 30, 0), 30);
    EXPECT_EQ(bar.SendMessage(0x40A, 1, 50), 1);
    EXPECT_TRUE(bar.IsMarquee());
    // An unknown number is answered with 0.
    EXPECT_EQ(bar.SendMessage(0x9999, 0, 0), 0);
}

TEST(TextProgress, PercentRoundsHalfUp)
{
    CTextProgressCtrl bar;
    bar.SetRange32(0, 200);
    bar.SetPos(33);
    // 33 of 200 is 16.5 percent, which goes up to 17.
    EXPECT_EQ(bar.DisplayText(), QStringLiteral("17%"));
    bar.SetShowPercent(false);
    bar.setWindowTitle(QStringLiteral("FILE"));
    EXPECT_EQ(bar.DisplayText(), QStringLiteral("FILE"));
    bar.SetRange32(5, 5);
    bar.SetShowPercent(true);
    EXPECT_EQ(bar.DisplayText(), QString()) << "an empty range draws nothing";
}

TEST(TextProgress, MarqueeTurnsAtBothEnds)
{
    CTextProgressCtrl bar;
    bar.SetMarquee(true, 1000);
    bar.SetPos(120);
    // Steps are taken by direct calls, so the test need not wait for a timer. The direction
    // persists between calls: down from 120, then up again once the position stands at 0.
    bar.MarqueeStep();
    EXPECT_EQ(bar.GetPos(), 119);
    bar.MarqueeStep();
    EXPECT_EQ(bar.GetPos(), 118);
    bar.SetPos(0);
    bar.MarqueeStep();
    EXPECT_EQ(bar.GetPos(), 1);
}

TEST(TextProgress, TextChangesColourOverTheBar)
{
    CTextProgressCtrl bar;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    font.setBold(true);
    bar.setFont(font);
    bar.resize(200, 30);
    // Colours hold blue in the high byte and red in the low one, the reverse of the usual RGB
    // notation.
    bar.SetBarColour(0xFF0000);     // blue
    bar.SetBkColour(0xFFFFFF);      // white
    bar.SetTextColour(0x0000FF);    // red over the empty part
    bar.SetTextBkColour(0x00FFFF);  // yellow over the bar
    bar.SetPos(50);
    const QImage drawn = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A one-pixel edge on each side leaves 198 of the 200 columns, and position 50 fills half of
    // them, so the bar ends at column 100.
    const int barEnd = 1 + 198 / 2;
    int redLeft = 0, redRight = 0, yellowLeft = 0, yellowRight = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // The limits accept nearly pure colours only, so the blended pixels at the glyph edges
            // count for neither side.
            const bool red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
            const bool yellow = c.red() > 200 && c.green() > 200 && c.blue() < 60;
            (x < barEnd ? redLeft : redRight) += red;
            (x < barEnd ? yellowLeft : yellowRight) += yellow;
        }
    }
    // The text has to straddle column 100 for these two counts to be above zero; the zero counts
    // after them prove that neither colour crosses the line.
    EXPECT_GT(redRight, 0);
    EXPECT_GT(yellowLeft, 0);
    EXPECT_EQ(redLeft, 0);
    EXPECT_EQ(yellowRight, 0);
    EXPECT_EQ(drawn.pixelColor(10, 3), QColor(0, 0, 255));
    EXPECT_EQ(drawn.pixelColor(190, 3), QColor(255, 255, 255));
    drawn.save(QStringLiteral(VANTORY_ARTEFACT_DIR "/progress_text_colours.png"));
}

// A shown bar: every change of what it shows reaches the screen at once, its
// window text included, and each change of the table changes the picture.
TEST(TextProgress, EveryChangeOfWhatItShowsIsDrawn)
{
    QWidget window;
    window.resize(240, 60);
    auto* bar = new CTextProgressCtrl(&window);
    bar->setGeometry(10, 10, 220, 40);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    bar->setFont(font);
    bar->SetPos(40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The changes act on the same bar and build on each other, so their order matters: the texts
    // show only while the percentage is off, and the range step makes position 70 a smaller share
    // of the bar.
    ExpectEachChangeDrawn<CTextProgressCtrl>(
        *bar,
        {
            {"position", [](CTextProgressCtrl& b) { b.SetPos(70); }},
            {"window text shown in place of the percentage",
             [](CTextProgressCtrl& b) {
                 // The title is not visible while the percentage is shown, so both calls form one
                 // change.
                 b.setWindowTitle(QStringLiteral("Completed "));
                 b.SetShowPercent(false);
             }},
            {"window text alone", [](CTextProgressCtrl& b) { b.setWindowTitle("Cancelled"); }},
            {"window text of the same length",
             [](CTextProgressCtrl& b) { b.setWindowTitle("Cancelles"); }},
            {"text alignment", [](CTextProgressCtrl& b) { b.SetTextAlign(0); }},
            {"font",
             [](CTextProgressCtrl& b) {
                 QFont bigger = b.font();
                 bigger.setPixelSize(20);
                 b.setFont(bigger);
             }},
            {"colours", [](CTextProgressCtrl& b) { b.SetBarColour(0x00FF00); }},
            {"range", [](CTextProgressCtrl& b) { b.SetRange32(0, 200); }},
            {"percentage back", [](CTextProgressCtrl& b) { b.SetShowPercent(true); }},
            {"vertical", [](CTextProgressCtrl& b) { b.SetVertical(true); }},
            {"marquee", [](CTextProgressCtrl& b) { b.SetMarquee(true, 1'000'000); }},
            {"marquee size", [](CTextProgressCtrl& b) { b.SetMarqueeSize(60); }},
        },
        QStringLiteral(VANTORY_ARTEFACT_DIR "/progress"));
}

}  // namespace
