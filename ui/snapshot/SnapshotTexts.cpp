/*
 * Turns a frame's time, channel names and page size into the texts, file names and page rectangle
 * of a snapshot. The date line and both file names get their digits from CalendarText, each with
 * its own format, and the file names then pass through SafeFileName. No state is kept between
 * calls.
 */
#include "ui/snapshot/SnapshotTexts.h"

#include "backup/TimeZone.h"

namespace {

constexpr int kTopBand = 200;
constexpr int kBandsTotal = 500;

// format must take exactly six ints, in the order year to second.
QString CalendarText(int64_t seconds, const char* format)
{
    const std::tm c = SecondsToCalendar(seconds);
    // std::tm counts years from 1900 and months from 0, so 124 and 2 print as 2024 and 03.
    return QString::asprintf(format, c.tm_year + 1900, c.tm_mon + 1, c.tm_mday, c.tm_hour,
                             c.tm_min, c.tm_sec);
}

}  // namespace

QFont SnapshotTextFont(int pixelHeight)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    return font;
}

QString SnapshotCameraText(const QString& deviceName, const QString& channelTitle)
{
    return (deviceName.isEmpty() ? QStringLiteral("-") : deviceName) + QLatin1Char('/') +
           (channelTitle.isEmpty() ? QStringLiteral("-") : channelTitle);
}

QString SnapshotDateText(LocalSeconds frameTime)
{
    return CalendarText(frameTime, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d");
}

QString SafeFileName(QString name)
{
    for (QChar& c : name) {
        if (QStringView(u"\\:/*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return name;
}

// Channel 3 ends in "_03"; two digits are the minimum, so channel 123 ends in "_123".
QString SnapshotBaseName(LocalSeconds frameTime, int channelNumber)
{
    return SafeFileName(CalendarText(frameTime, "%.4d%.2d%.2d_%.2d%.2d%.2d") +
                        QString::asprintf("_%.2d", channelNumber));
}

QString PrintFileName(LocalSeconds frameTime, const QString& deviceName, const QString& channelTitle,
                      const QString& suffix)
{
    QString name = CalendarText(frameTime, "%.4d%.2d%.2d_%.2d%.2d%.2d");
    if (!deviceName.isEmpty())
        name += QLatin1Char('_') + deviceName;
    if (!channelTitle.isEmpty())
        name += QLatin1Char('_') + channelTitle;
    // The suffix joins after the cleaning and is used as given.
    return SafeFileName(name) + suffix;
}

// For a 1920 x 1080 picture, a 2000 x 3000 page gives height 1125 and top 937; a 3000 x 2000 page
// gives 2666 x 1500 at (167, 200).
QRect PlaceSnapshotOnPage(int pageWidth, int pageHeight, int pictureWidth, int pictureHeight)
{
    if (pageWidth <= 0 || pageHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return QRect();
    const int64_t w = pictureWidth;
    const int64_t h = pictureHeight;
    if (pageWidth < pageHeight) {
        const int64_t height = pageWidth * h / w;
        const int64_t top = (pageHeight - height) / 2;
        if (top >= kTopBand)
            return QRect(0, int(top), pageWidth, int(height));
    }
    // The smaller of the two scales, so a wide picture on a landscape page
    // stays inside the page's width too.
    int64_t height = pageHeight - kBandsTotal;
    int64_t width = height * w / h;
    if (width > pageWidth) {
        width = pageWidth;
        height = pageWidth * h / w;
    }
    // A page of 500 units or less in height leaves no room between the bands and ends here.
    if (width <= 0 || height <= 0)
        return QRect();
    return QRect(int((pageWidth - width) / 2), kTopBand, int(width), int(height));
}
