// Loading a bitmap maps the greys 128, 192 and 223 to the palette, so the
// writer keeps them out of every bitmap it draws; PNG images stay as drawn.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "tools/skin/CSkinWriter.h"

namespace {

void DrawGreys(QPainter& p, int, int height)
{
    const QColor greys[] = {QColor(128, 128, 128), QColor(192, 192, 192), QColor(223, 223, 223),
                            QColor(127, 127, 127)};
    for (int i = 0; i < 4; ++i) p.fillRect(i, 0, 1, height, greys[i]);
}

TEST(SkinGreys, BitmapsMoveOffTheMappedGreys)
{
    static int argc = 1;
    static char name[] = "tools_skin_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);

    const QImage bitmap = CSkinWriter::Draw({"BITMAP", 1, 4, 2, DrawGreys});
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(129, 129, 129));
    EXPECT_EQ(bitmap.pixel(1, 1), qRgb(193, 193, 193));
    EXPECT_EQ(bitmap.pixel(2, 0), qRgb(224, 224, 224));
    EXPECT_EQ(bitmap.pixel(3, 0), qRgb(127, 127, 127)) << "other greys stay";

    const QImage png = CSkinWriter::Draw({"PNG", 1, 4, 2, DrawGreys});
    EXPECT_EQ(png.pixel(0, 0), qRgb(128, 128, 128));
}

}  // namespace
