// vantory-numbers [--grid 2|4] GRAB.png...: reads the picture numbers that
// the numbered demo sets (vantory-demo-set --setback and its kin) carry, from
// grabs of the player's main window at the size it opens with
// (scripts/demo_drive.sh takes them), tiles in the four-tile layout (2 x 2)
// or, with --grid 4, in the sixteen-tile layout the player opens a set of
// more than 12 channels in (4 x 4). Prints one line a grab: the file and,
// for each tile, the number (bit n lit in the n-th 16-pixel block of a row 48
// pixels below the picture's top) or "-" where the tile shows no numbered
// picture. Pictures are 320x240, kept in shape and centred in their tiles.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The tile area of the main window at its opening size.
constexpr int kAreaLeft = 226, kAreaTop = 92, kAreaRightMargin = 12, kAreaBottomMargin = 80;
constexpr int kBits = 13;  // to 409 s of pictures: the demo sets run to 300 s

// Where a block is read, in picture pixels from its top left corner (16 x 16).
struct Spot {
    int x, y;
};

// The tile's number, or -1.
int TileNumber(const QImage& image, int left, int top, int width, int height, Spot spot)
{
    const double scale = std::min((width - 2) / 320.0, (height - 1) / 240.0);
    const double x0 = left + (width - 320 * scale) / 2;
    const double y0 = top + 1;
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int x = int(x0 + (16 * bit + spot.x) * scale);
        const int y = int(y0 + (48 + spot.y) * scale);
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
    int first = 1;
    int grid = 2;  // tiles a row and a column
    if (argc > 1 && std::strcmp(argv[1], "--grid") == 0) {
        grid = argc > 2 && (std::strcmp(argv[2], "2") == 0 || std::strcmp(argv[2], "4") == 0)
                   ? argv[2][0] - '0'
                   : 0;
        if (grid == 0) {
            std::fprintf(stderr, "vantory-numbers: --grid takes 2 or 4\n");
            return 2;
        }
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: vantory-numbers [--grid 2|4] GRAB.png...\n");
        return 2;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) {
        const QImage image(QString::fromLocal8Bit(argv[i]));
        if (image.isNull() || image.width() < 400 || image.height() < 300) {
            std::fprintf(stderr, "vantory-numbers: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        const int width = (image.width() - kAreaRightMargin - kAreaLeft) / grid;
        const int height = (image.height() - kAreaBottomMargin - kAreaTop) / grid;
        std::string line = argv[i];
        // In sixteen tiles the second line of text over a tile covers the
        // blocks but for their lowest rows, and the second channel's privacy
        // mask, from picture x 200 on, reaches the middle of the 13th block.
        const Spot spot = grid == 4 ? Spot{5, 12} : Spot{8, 8};
        for (int tile = 0; tile < grid * grid; ++tile) {
            const int n = TileNumber(image, kAreaLeft + (tile % grid) * width,
                                     kAreaTop + (tile / grid) * height, width, height, spot);
            line += "  tile" + std::to_string(tile + 1) + "=" + (n < 0 ? "-" : std::to_string(n));
        }
        std::printf("%s\n", line.c_str());
    }
    return status;
}
