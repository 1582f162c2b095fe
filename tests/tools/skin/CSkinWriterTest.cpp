/*
 * Runs CSkinWriter on a temporary folder and checks what lands on disk: one image per table entry
 * in a folder named after its type, plus a skin.qrc listing that ties an alias to each file. Bad
 * tables have to fail with an error text and leave no listing. The drawing callbacks are plain
 * functions given a painter and the canvas size, and the fixture supplies the application object
 * and the folder.
 */
#include "tools/skin/CSkinWriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void DrawRed(QPainter& p, int width, int height)
{
    p.fillRect(0, 0, width, height, Qt::red);
}

void DrawNothing(QPainter&, int, int) {}

class CSkinWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps referring to argc and argv, so both are static and outlive this
        // function.
        static int argc = 1;
        static char name[] = "tools_skin_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }

    QTemporaryDir m_dir;
};

TEST_F(CSkinWriterTest, WritesImagesAndListsThemUnderTheirTypeAndId)
{
    // Both entries have id 7, which is allowed because their types differ.
    const SkinImage images[] = {
        {"BITMAP", 7, 5, 3, DrawRed},
        {"PNG", 7, 4, 2, DrawNothing},
    };
    CSkinWriter writer(m_dir.path());
    ASSERT_TRUE(writer.Write(images)) << writer.Error().toStdString();

    const QImage bitmap(m_dir.filePath("BITMAP/7.bmp"));
    ASSERT_EQ(bitmap.size(), QSize(5, 3));
    // (4, 2) is the last pixel of a 5 x 3 image, so the fill reached the far corner.
    EXPECT_EQ(bitmap.pixel(4, 2), qRgb(255, 0, 0));
    const QImage png(m_dir.filePath("PNG/7.png"));
    ASSERT_EQ(png.size(), QSize(4, 2));
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0) << "PNG canvases start transparent";

    QFile qrc(m_dir.filePath("skin.qrc"));
    ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
    const QByteArray listing = qrc.readAll();
    EXPECT_TRUE(listing.contains("prefix=\"/res\""));
    EXPECT_TRUE(listing.contains("<file alias=\"BITMAP/7\">BITMAP/7.bmp</file>"));
    EXPECT_TRUE(listing.contains("<file alias=\"PNG/7\">PNG/7.png</file>"));
}

TEST_F(CSkinWriterTest, RefusesBadTables)
{
    struct Case {
        const char* what;
        std::vector<SkinImage> images;
    };
    const Case cases[] = {
        {"same type and id twice", {{"BITMAP", 7, 5, 3, DrawRed}, {"BITMAP", 7, 6, 6, DrawRed}}},
        {"empty size", {{"BITMAP", 8, 0, 3, DrawRed}}},
        {"no id", {{"PNG", 0, 2, 2, DrawRed}}},
        {"no drawing", {{"PNG", 9, 2, 2, nullptr}}},
    };
    // The cases share one folder, so a listing written by one would also fail those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSkinWriter writer(m_dir.path());
        EXPECT_FALSE(writer.Write(c.images));
        EXPECT_FALSE(writer.Error().isEmpty());
        EXPECT_FALSE(QFile::exists(m_dir.filePath("skin.qrc")));
    }
}

}  // namespace
