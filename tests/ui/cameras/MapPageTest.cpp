// The map page file: head, key, body, and no key at all where the key from
// the backup file is missing or anything but a plain token.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/resource/WinResource.h"
#include "ui/cameras/CExplorer1.h"
#include "ui/cameras/CMapViewAdapter.h"
#include "ui/cameras/CWebPage.h"
#include "ui/cameras/WriteMapPage.h"

namespace {

QByteArray SourceFile(const char* name)
{
    QFile file(QStringLiteral(VANTORY_MAP_SOURCE_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MapPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_head = SourceFile("map_head.html");
        m_body = SourceFile("map_body.html");
        ASSERT_TRUE(
            m_head.endsWith("\r\n    <script src=\"https://maps.googleapis.com/maps/api/js?key="));
        ASSERT_TRUE(m_body.startsWith("&sensor=false\"></script>\r\n"));
    }

    QString PagePath() const { return m_dir.filePath(QStringLiteral("mapv1.html")); }
    QByteArray WithoutKey() const { return m_head.chopped(4) + m_body.mid(1); }

    QTemporaryDir m_dir;
    QByteArray m_head;
    QByteArray m_body;
};

TEST_F(MapPageTest, PageBytesForEachKindOfKey)
{
    const std::string longest(256, 'k');
    const std::string tooLong(257, 'k');
    struct Case {
        const char* what;
        const char* key;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"null", nullptr, false},
        {"empty", "", false},
        {"plain", "AIzaSy_Test-Key09", true},
        {"one character", "k", true},
        {"256 characters", longest.c_str(), true},
        {"257 characters", tooLong.c_str(), false},
        {"closes the script", "\"></script><script>window.pwned=1</script>", false},
        {"adds a parameter", "abc&callback=pwned", false},
        {"space", "abc def", false},
        {"line break", "abc\r\ndef", false},
        {"quote", "abc'", false},
        {"non-ASCII", "cl\xc3\xa9", false},
        {"dot and slash", "../x", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteMapPage(PagePath(), c.key)) << c.what;
        const QByteArray expected = c.kept ? m_head + QByteArray(c.key) + m_body : WithoutKey();
        EXPECT_EQ(ReadFile(PagePath()), expected) << c.what;
    }
}

// The address the page loads the service from, with and without a key.
TEST_F(MapPageTest, ScriptAddress)
{
    ASSERT_TRUE(WriteMapPage(PagePath(), "Key_1"));
    EXPECT_TRUE(ReadFile(PagePath())
                    .contains("<script "
                              "src=\"https://maps.googleapis.com/maps/api/"
                              "js?key=Key_1&sensor=false\"></script>"));

    ASSERT_TRUE(WriteMapPage(PagePath(), ""));
    const QByteArray page = ReadFile(PagePath());
    EXPECT_TRUE(page.contains(
        "<script src=\"https://maps.googleapis.com/maps/api/js?sensor=false\"></script>"));
    EXPECT_FALSE(page.contains("key="));
}

TEST_F(MapPageTest, ReplacesAnExistingFile)
{
    QFile old(PagePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(20000, 'x'));
    old.close();
    ASSERT_TRUE(WriteMapPage(PagePath(), "k"));
    EXPECT_EQ(ReadFile(PagePath()), m_head + "k" + m_body);
}

TEST_F(MapPageTest, FailuresGiveFalse)
{
    EXPECT_FALSE(WriteMapPage(m_dir.filePath(QStringLiteral("missing/mapv1.html")), "k"));
    EXPECT_FALSE(WriteMapPage(QString(), "k"));

    // Without the resources there is no page to write, and an old one stays.
    ASSERT_TRUE(WriteMapPage(PagePath(), "k"));
    AfxSetResourceHandle(nullptr);
    EXPECT_FALSE(WriteMapPage(PagePath(), "k"));
    AfxResetResourceHandle();
    EXPECT_EQ(ReadFile(PagePath()), m_head + "k" + m_body);
}

// Built without the web view the map stays blank: nothing navigates, no
// page is ever reported loaded, the host holds no child and paints one
// colour, and no script call is made. The normal build has the web view;
// CI runs this in a second, small build without it.
TEST(MapWithoutWebViewTest, StaysBlank)
{
    if (CExplorer1::IsWebViewBuilt())
        GTEST_SKIP() << "built with the web view";
    QWidget list;
    list.resize(400, 300);
    CMapViewAdapter map(&list);
    EXPECT_FALSE(map.HasWebView());
    int completions = 0;
    QObject::connect(map.Explorer(), &CExplorer1::DocumentComplete, [&](bool) { ++completions; });
    map.MoveWindow(QRect(10, 10, 200, 150));
    list.show();
    EXPECT_TRUE(map.Explorer()->isVisible());
    for (const QString& address : {QStringLiteral("/tmp/mapv1.html"), QStringLiteral("https://example.invalid/")})
        EXPECT_FALSE(map.Explorer()->Navigate2(address)) << address.toStdString();
    map.Navigate2(QStringLiteral("/tmp/mapv1.html"));
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(map.Explorer()->IsWebViewCreated());
    EXPECT_TRUE(map.Explorer()->findChildren<QWidget*>().isEmpty());
    const QImage blank = map.Explorer()->grab().toImage();
    ASSERT_EQ(blank.size(), QSize(200, 150));
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            ASSERT_EQ(blank.pixel(x, y), blank.pixel(0, 0)) << x << "," << y;
    EXPECT_FALSE(map.HasDocument());
    EXPECT_FALSE(map.CallFunction(QStringLiteral("moveTo"), {QStringLiteral("1")}));
    CWebPage web;
    EXPECT_FALSE(web.CallFunction0(QStringLiteral("removePolyline")));
    EXPECT_EQ(web.GetLastError(), QStringLiteral("JSCall Error:\nCannot GetScript"));
}

}  // namespace
