// scripts/demo_play.sh against a small stand-in window: the virtual display,
// the typed pass phrase, the grab and the clean exit, and a failing exit that
// the script reports.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

bool Have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int RunScript(const std::string& passphrase, const fs::path& screenshot)
{
    const std::string command =
        "DEMO_PASSPHRASE='" + passphrase +
        "' DEMO_LOADED_SECONDS=1 DEMO_PLAY_SECONDS=1 DEMO_WAIT_SECONDS=30 VANTORY_GRAB='" VANTORY_GRAB_TOOL
        "' bash '" VANTORY_SOURCE_DIR "/scripts/demo_play.sh' '" DEMO_TEST_WINDOW "' '" +
        screenshot.string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DemoPlay : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xauth", "xdotool"})
            if (!Have(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
        fs::create_directories(VANTORY_ARTEFACT_DIR);
    }
};

TEST_F(DemoPlay, TypesThePassPhraseGrabsTheWindowAndClosesIt)
{
    const fs::path shot = fs::path(VANTORY_ARTEFACT_DIR) / "demo_play_window.png";
    const fs::path loaded = fs::path(VANTORY_ARTEFACT_DIR) / "loaded.png";
    fs::remove(shot);
    fs::remove(loaded);
    ASSERT_EQ(RunScript("demo", shot), 0);
    // The window as loaded, before Play, beside the screenshot.
    EXPECT_EQ(QImage(QString::fromStdString(loaded.string())).size(), QSize(1074, 768));
    QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1074, 768));
    EXPECT_EQ(QColor(image.pixel(500, 400)), QColor(20, 140, 60));
    // The style shades the button, so only its hue is certain.
    const QRgb button = image.pixel(1074 - 18, 18);
    EXPECT_TRUE(qRed(button) > 150 && qGreen(button) < 120 && qBlue(button) < 120)
        << "the Close button";
}

TEST_F(DemoPlay, AFailingPlayerFailsTheScript)
{
    const fs::path shot = fs::path(VANTORY_ARTEFACT_DIR) / "demo_play_refused.png";
    const fs::path failed = fs::path(VANTORY_ARTEFACT_DIR) / "demo_play_refused-failed.png";
    fs::remove(shot);
    fs::remove(failed);
    // The stand-in ends with 3 on a wrong phrase before its main window shows.
    EXPECT_NE(RunScript("wrong", shot), 0);
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_TRUE(fs::exists(failed)) << "the screen is kept when the play fails";
}

}  // namespace
