/*
 * Builds tile pictures with known content, drives the snapshot dialog and reads the written
 * results back through external programs, so that the snapshot code is not checked by its own
 * output. A picture starts in vectors held by the test object, and CopyOf then moves its content
 * into separately allocated planes for code that expects to own them. The readers for JPEG and PDF
 * answer a null image on failure, which callers have to test before looking at pixels.
 */
#include "SnapshotTestSupport.h"

#include <QProcess>
#include <QTest>
#include <QTemporaryDir>

#include "media/engine/FfmpegBinding.h"
#include "ui/snapshot/CSnapShotDlg.h"
#include "ui/skin/WindowMessages.h"

TestTilePicture TestTilePicture::Planar(int width, int height, uint8_t y, uint8_t u, uint8_t v)
{
    // Static because the picture keeps only a pointer to the format, which must stay valid after
    // this function returns.
    static const int32_t kPlanar = kPictureFormatPlanar;
    TestTilePicture t;
    // Rounded up so that an odd last column or row still has chroma: a width of 5 gives 3 chroma
    // columns.
    const int chromaWidth = (width + 1) / 2;
    const int chromaRows = (height + 1) / 2;
    t.planes[0].assign(size_t(width) * size_t(height), y);
    // The second plane takes V and the third U, the reverse of the parameter order.
    t.planes[1].assign(size_t(chromaWidth) * size_t(chromaRows), v);
    t.planes[2].assign(size_t(chromaWidth) * size_t(chromaRows), u);
    // These pointers lead into the vectors' heap storage. Moving the object keeps them valid, but
    // a plain copy would still point at the source's planes.
    for (int i = 0; i < 3; ++i) t.picture.planes[i] = t.planes[i].data();
    t.picture.strides[0] = width;
    t.picture.strides[1] = t.picture.strides[2] = chromaWidth;
    t.picture.width = width;
    t.picture.height = height;
    t.picture.format = &kPlanar;
    t.picture.pixelFormat = 0;  // AV_PIX_FMT_YUV420P
    return t;
}

TestTilePicture TestTilePicture::Halves(int width, int height, QColor left, QColor right)
{
    // The division rounds down, so with a width of 5 columns 0 and 1 are left and 2 to 4 are
    // right.
    return Packed(width, height, [&](int x, int) { return x < width / 2 ? left : right; });
}

SnapshotHooks QuietSnapshotHooks()
{
    SnapshotHooks hooks;
    hooks.hasWritePermission = [] { return 1; };
    hooks.chooseFolder = [](QWidget*, const QString&, const QString&) { return QString(); };
    hooks.runPrintDialog = [](QPrinter&, QWidget*, const QString&) { return false; };
    return hooks;
}

VideoPictureCopy CopyOf(const TestTilePicture& t)
{
    VideoPictureCopy copy(new VideoPicture(t.picture));
    for (int i = 0; i < 3; ++i) {
        // The struct copy above still carries the source's pointers; a plane without data, such as
        // the second of a packed picture, must end up null.
        copy->planes[i] = nullptr;
        if (t.planes[i].empty())
            continue;
        copy->planes[i] = new uint8_t[t.planes[i].size()];
        std::copy(t.planes[i].begin(), t.planes[i].end(), copy->planes[i]);
    }
    return copy;
}

int ClickThroughDialog(CSnapShotDlg& dialog, int id, bool* capture)
{
    // The folder field is examined between showing and clicking, because a child of a closed
    // dialog no longer counts as visible.
    dialog.show();
    *capture = dialog.Control(CSnapShotDlg::kFolderField)->isVisible();
    QTest::mouseClick(dialog.Control(id), Qt::LeftButton, {}, QPoint(4, 4));
    if (dialog.isVisible()) {
        // Records the failure without returning, so the dialog is still closed and the caller gets
        // a result.
        ADD_FAILURE() << "the dialog stayed open";
        dialog.done(IDCANCEL);
    }
    return dialog.result();
}

void BindScalerForTests()
{
    if (!VidruneFfmpeg().ScalerReady())
        LoadFfmpegLibraries("");
    // A failed ASSERT leaves only this helper; the calling test runs on unless it checks for fatal
    // failures.
    ASSERT_TRUE(VidruneFfmpeg().ScalerReady());
}

QImage DecodeWithFfmpeg(const QString& path)
{
    // Raw video carries no dimensions, so ffprobe is asked for them first, as text like "320,240".
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=width,height"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return QImage();
    const QStringList size = QString::fromLatin1(probe.readAllStandardOutput()).trimmed().split(',');
    if (size.size() != 2)
        return QImage();
    const int width = size[0].toInt();
    const int height = size[1].toInt();
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("rgb24"), QStringLiteral("-")});
    if (!decode.waitForFinished(60000) || decode.exitCode() != 0)
        return QImage();
    const QByteArray raw = decode.readAllStandardOutput();
    // The byte count must match exactly, 230,400 for 320 x 240, or the row copies below would read
    // past the data.
    if (width <= 0 || height <= 0 || raw.size() != qsizetype(width) * height * 3)
        return QImage();
    QImage image(width, height, QImage::Format_RGB888);
    // Copied by row because QImage pads its lines to 4 bytes: 5 pixels take 15 bytes in the raw
    // data but 16 in the image.
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), raw.constData() + qsizetype(y) * width * 3, size_t(width) * 3);
    return image;
}

QImage RenderPdfPage(const QString& path, int dpi)
{
    QTemporaryDir out;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                  QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                  QStringLiteral("-singlefile"), QStringLiteral("-png"), path,
                  out.path() + QStringLiteral("/page")});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return QImage();
    // The page is loaded into memory before the temporary directory is deleted on return.
    return QImage(out.path() + QStringLiteral("/page.png")).convertToFormat(QImage::Format_RGB888);
}

TextProbe ProbeText(const QImage& image, const QRect& rect)
{
    TextProbe probe;
    // Clipping keeps pixelColor inside the image; a rectangle wholly outside leaves both counts at
    // zero.
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                ++probe.light;
            if (c.red() < 60 && c.green() < 60 && c.blue() < 60)
                ++probe.dark;
        }
    return probe;
}

bool Near(const QColor& a, const QColor& b, int tolerance)
{
    // The limit is inclusive and alpha is ignored: 243 against 255 passes with a tolerance of 12.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
