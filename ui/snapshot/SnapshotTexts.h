// The texts a snapshot carries and the names its files get: the camera line,
// the date line, the JPEG and print-to-file names, and where a printed
// picture goes on the page. Pure functions, any thread.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>

#include "backup/FrameTime.h"

// The face of the burnt-in and printed texts, pixelHeight pixels to the em.
// Its real line height (ascent and descent) is larger: lay rows out by that.
QFont SnapshotTextFont(int pixelHeight);

// "device/title", with "-" standing in for an empty part.
QString SnapshotCameraText(const QString& deviceName, const QString& channelTitle);

// "yyyy-mm-dd hh:mm:ss" of a second since 1970.
QString SnapshotDateText(LocalSeconds frameTime);

// Every character a file name cannot carry (\ : / * ? " < > |) becomes "_".
QString SafeFileName(QString name);

// "yyyymmdd_hhmmss_cc" of the frame time and the channel number.
QString SnapshotBaseName(LocalSeconds frameTime, int channelNumber);

// "yyyymmdd_hhmmss" of the frame time, then "_" + device name and
// "_" + channel title when not empty, then suffix (".pdf").
QString PrintFileName(LocalSeconds frameTime, const QString& deviceName, const QString& channelTitle,
                      const QString& suffix);

// The picture's place on a page of pageWidth x pageHeight device units: the
// page's width, centred top to bottom, on a portrait page that leaves at
// least 200 units above it; otherwise from 200 units down, at most the page's
// height less 500 and the page's width, centred left to right. Empty when
// nothing fits.
QRect PlaceSnapshotOnPage(int pageWidth, int pageHeight, int pictureWidth, int pictureHeight);
