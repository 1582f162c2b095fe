// vantory-grab OUTPUT.png [WINDOW-ID]: saves a PNG of the X screen, or of one
// window given by its id (decimal or 0x hex, as xdotool prints it). Used by
// scripts/demo to show what the player drew on a virtual display.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Only a real display can be grabbed, whatever the caller's environment says.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vantory-grab OUTPUT.png [WINDOW-ID]\n");
        return 2;
    }
    WId window = 0;
    if (argc == 3) {
        char* end = nullptr;
        window = static_cast<WId>(std::strtoull(argv[2], &end, 0));
        if (!end || *end != '\0' || window == 0) {
            std::fprintf(stderr, "vantory-grab: not a window id: %s\n", argv[2]);
            return 2;
        }
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "vantory-grab: no screen\n");
        return 1;
    }
    const QPixmap picture = screen->grabWindow(window);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "vantory-grab: could not grab or save %s\n", argv[1]);
        return 1;
    }
    std::printf("vantory-grab: %s (%d x %d)\n", argv[1], picture.width(), picture.height());
    return 0;
}
