// For the end-to-end tests over the tile window: keeping the Qt events
// flowing while waiting for a condition, and keeping grabs as PNG artefacts.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <iostream>
#include <string>

#include "support/PumpUntil.h"

// Saves the image as name in the test's artefact folder; the path kept.
inline std::string KeepArtefact(const QImage& image, const std::string& name)
{
    const QString folder = QStringLiteral(VANTORY_ARTEFACT_DIR);
    QDir().mkpath(folder);
    const std::string path = QDir(folder).filePath(QString::fromStdString(name)).toStdString();
    if (image.save(QString::fromStdString(path)))
        std::cout << "grabbed: " << path << std::endl;
    else
        ADD_FAILURE() << "could not keep " << path;
    return path;
}
