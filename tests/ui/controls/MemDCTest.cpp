/*
 * Checks the two off-screen painting surfaces by what is left on their target. A surface paints
 * into memory and copies itself to the target when it goes out of scope, so the inner braces
 * decide when the pixels arrive.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QPainter>

#include "ui/controls/CMemDC1.h"
#include "ui/controls/CMemDC2.h"

namespace {

TEST(MemDC, DrawsOffScreenAndCopiesAtTheEnd)
{
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    {
        CMemDC1 dc(&painter, QRect(10, 5, 20, 10), true);
        ASSERT_TRUE(dc.IsMemory());
        // Drawing uses the target's coordinates, not the surface's: the square covers x 12 to 15
        // and y 6 to 9, which includes the sampled (13, 7).
        dc->fillRect(QRect(12, 6, 4, 4), Qt::red);
        EXPECT_EQ(target.pixelColor(13, 7), QColor(Qt::white))
            << "nothing reaches the target before the end";
    }
    painter.end();
    EXPECT_EQ(target.pixelColor(13, 7), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(25, 12), QColor(Qt::white)) << "the copied background";
}

TEST(MemDC, NonCopyingSurfaceStartsInTheBackground)
{
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    painter.setBackground(QColor(10, 20, 30));
    {
        // Nothing is drawn, so the target receives just the starting fill, and only inside the
        // rectangle.
        CMemDC1 dc(&painter, QRect(0, 0, 10, 10), false);
    }
    painter.end();
    EXPECT_EQ(target.pixelColor(5, 5), QColor(10, 20, 30));
    EXPECT_EQ(target.pixelColor(15, 15), QColor(Qt::black));
}

// A dialog that paints nothing but the surface's start.
class FaceProbe : public QDialog {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter target(this);
        // Declared after the painter so that it is destroyed first and copies while the painter is
        // still active.
        CMemDC2 dc(&target, rect());
    }
};

TEST(MemDC, DialogSurfaceStartsInTheFaceColour)
{
    FaceProbe dialog;
    dialog.resize(20, 20);
    const QImage grabbed = dialog.grab().toImage();
    EXPECT_EQ(grabbed.pixelColor(10, 10), dialog.palette().color(QPalette::Button));
}

}  // namespace
