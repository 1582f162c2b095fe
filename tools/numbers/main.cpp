// vantory-numbers GRAB.png...: reads the picture numbers that the numbered
// demo sets (vantory-demo-set --setback and its kin) carry, from grabs of the
// player's main window at the size it opens with (scripts/demo_drive.sh takes
// them), tiles in the four-tile layout. Prints one line a grab: the file and,
// for each tile, the number (bit n lit in the n-th 16-pixel block of a row 48
// pixels below the picture's top) or "-" where the tile shows no numbered
// picture. Pictures are 320x240, kept in shape and centred in their tiles.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>

namespace {

// The tile area of the main window at its opening size, 2 x 2 tiles.
constexpr int kAreaLeft = 226, kAreaTop = 92, kAreaRightMargin = 12, kAreaBottomMargin = 80;
constexpr int kBits = 13;  // to 409 s of pictures: the demo sets run to 300 s

// The tile's number, or -1.
int TileNumber(const QImage& image, int left, int top, int width, int height)
{
    const double scale = std::min((width - 2) / 320.0, (height - 1) / 240.0);
    const double x0 = left + (width - 320 * scale) / 2;
    const double y0 = top + 1;
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int x = int(x0 + (16 * bit + 8) * scale);
        const int y = int(y0 + 56 * scale);
        const int grey = qGray(image.pixel(x, y));
        if (grey > 200)
            number |= 1 << bit;
        else if (grey > 20)
            return -1;  // neither lit nor dark: no number here
    }
    return number;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vantory-numbers GRAB.png...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const QImage image(QString::fromLocal8Bit(argv[i]));
        if (image.isNull() || image.width() < 400 || image.height() < 300) {
            std::fprintf(stderr, "vantory-numbers: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        const int width = (image.width() - kAreaRightMargin - kAreaLeft) / 2;
        const int height = (image.height() - kAreaBottomMargin - kAreaTop) / 2;
        std::string line = argv[i];
        for (int tile = 0; tile < 4; ++tile) {
            const int n = TileNumber(image, kAreaLeft + (tile % 2) * width,
                                     kAreaTop + (tile / 2) * height, width, height);
            line += "  tile" + std::to_string(tile + 1) + "=" + (n < 0 ? "-" : std::to_string(n));
        }
        std::printf("%s\n", line.c_str());
    }
    return status;
}
