// For the end-to-end tests over the tile window: keeping the Qt events
// flowing while waiting for a condition, and keeping grabs as PNG artefacts.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <cstdint>
#include <iostream>
#include <string>

// Pumps the Qt events until done() holds, pause() between rounds; false
// when the guard passes giveUpMs first (a hang guard only).
template <typename Done, typename Pause>
bool PumpUntil(const QElapsedTimer& guard, int64_t giveUpMs, Done done, Pause pause)
{
    while (!done()) {
        if (guard.elapsed() > giveUpMs)
            return false;
        QCoreApplication::processEvents();
        pause();
    }
    return true;
}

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
