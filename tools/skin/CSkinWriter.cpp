/*
 * Turns a table of image entries into image files and a Qt resource list. Write checks the whole
 * table first, then draws, saves and lists the entries in order, and commits the list last, so a
 * refused table leaves the folder untouched. A later failure can leave new image files behind, but
 * the old list stays in place.
 */
#include "tools/skin/CSkinWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>

#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace {

bool IsBitmap(const SkinImage& image)
{
    return std::strcmp(image.type, "BITMAP") == 0;
}

QString RelativeName(const SkinImage& image)
{
    return QString::fromLatin1(image.type) + QLatin1Char('/') + QString::number(image.id) +
           (IsBitmap(image) ? QStringLiteral(".bmp") : QStringLiteral(".png"));
}

}  // namespace

QImage CSkinWriter::Draw(const SkinImage& image)
{
    QImage canvas(image.width, image.height, IsBitmap(image) ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    // Image memory starts uninitialised; the fill gives unpainted pixels a set value.
    canvas.fill(IsBitmap(image) ? Qt::black : Qt::transparent);
    QPainter painter(&canvas);
    image.draw(painter, image.width, image.height);
    painter.end();
    return canvas;
}

bool CSkinWriter::Fail(const QString& text)
{
    m_error = text;
    return false;
}

bool CSkinWriter::Write(std::span<const SkinImage> images)
{
    std::set<std::pair<std::string, int>> seen;
    for (const SkinImage& image : images) {
        // RelativeName reads the type, so this check has to come first.
        if (!image.type || !*image.type || !image.draw)
            return Fail(QStringLiteral("incomplete entry for id %1").arg(image.id));
        const QString name = RelativeName(image);
        if (image.id <= 0 || image.width <= 0 || image.height <= 0)
            return Fail(QStringLiteral("bad id or size: ") + name);
        // The key holds the type's text, not its pointer: BITMAP 128 and PNG 128 may both exist, a
        // second PNG 128 may not.
        if (!seen.emplace(image.type, image.id).second)
            return Fail(QStringLiteral("listed twice: ") + name);
    }

    QString listing;
    QTextStream qrc(&listing);
    qrc << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/res\">\n";
    for (const SkinImage& image : images) {
        const QString name = RelativeName(image);
        const QString path = m_folder + QLatin1Char('/') + name;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return Fail(QStringLiteral("cannot create the folder of ") + path);
        if (!Draw(image).save(path, IsBitmap(image) ? "BMP" : "PNG"))
            return Fail(QStringLiteral("cannot write ") + path);
        qrc << "  <file alias=\"" << image.type << '/' << image.id << "\">" << name << "</file>\n";
    }
    qrc << "</qresource>\n</RCC>\n";
    // Pushes the stream's buffered text into listing, which is read below.
    qrc.flush();

    QSaveFile file(m_folder + QStringLiteral("/skin.qrc"));
    // The target is replaced only by commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(listing.toUtf8()) < 0 || !file.commit())
        return Fail(QStringLiteral("cannot write skin.qrc"));
    return true;
}
