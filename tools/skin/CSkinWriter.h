// Writes the registered skin images into a folder as <TYPE>/<id>.<ext>, plus
// a Qt resource collection (skin.qrc) that lists each under res/<TYPE>/<id>,
// the path the program's resource lookup reads.
//
// Threads: one caller. Drawing text needs a QGuiApplication.
#pragma once

#include "tools/skin/SkinImage.h"

#include <QImage>
#include <QString>

#include <span>
#include <utility>

class CSkinWriter {
public:
    explicit CSkinWriter(QString folder) : m_folder(std::move(folder)) {}

    // False with Error() set on a duplicate (type, id), a bad size or a
    // failed write; nothing is listed then.
    bool Write(std::span<const SkinImage> images);
    const QString& Error() const { return m_error; }

    // The image as the generator writes it (opaque for BITMAP).
    static QImage Draw(const SkinImage& image);

private:
    bool Fail(const QString& text);

    QString m_folder;
    QString m_error;
};
