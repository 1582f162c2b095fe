// The snapshot dialog's two results: the JPEG file and the printed page.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <QPrinter>

#include "media/engine/AnchorTextRect.h"
#include "ui/snapshot/CSnapShotDlg.h"
#include "ui/snapshot/SnapshotFolder.h"
#include "ui/snapshot/SnapshotTexts.h"

namespace {

constexpr int kMaxFolderLength = 244;
// Numbers tried for a free file name before giving up.
constexpr int kMaxFileNumber = 100000;
constexpr int kPrintTextHeight = 100;
constexpr int kPrintResolution = 600;

QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// One line at the top of rect, cut with an ellipsis where it does not fit.
void DrawLine(QPainter& painter, const QRect& rect, const QString& text, Qt::Alignment align)
{
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(align | Qt::AlignTop | Qt::TextSingleLine), shown);
}

// Makes the first free "<folder>/<base>_NN.jpg" as a new file, so a file
// that appears meanwhile is never overwritten; the file is left open.
bool CreateNumberedFile(const QString& folder, const QString& base, QFile& file)
{
    for (int n = 0; n < kMaxFileNumber; ++n) {
        file.setFileName(QStringLiteral("%1/%2_%3.jpg").arg(folder, base).arg(n, 2, 10, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!QFileInfo::exists(file.fileName()))
            return false;
    }
    return false;
}

}  // namespace

CSnapshotBitmap CSnapShotDlg::OutputPicture() const
{
    if (UsesScaledSize())
        return m_picture.Scaled(m_scaledWidth, m_scaledHeight);
    return m_picture;
}

void CSnapShotDlg::BurnTexts(QImage& image) const
{
    if (!m_withName && !m_withDate && !m_withDescription)
        return;
    const int width = image.width();
    const int height = image.height();
    QPainter painter(&image);
    painter.setFont(SnapshotTextFont(std::max(height / 40, 15)));
    // Rows as tall as the face's real line, so descenders are not cut off.
    const int row = painter.fontMetrics().height();
    auto draw = [&](int x, int y, const QString& text) {
        const QRect place = ToQRect(AnchorTextRect(0, 0, width, height, 0, x, y, -1, row));
        // A dark shadow right and right-below keeps white text readable on
        // any picture.
        painter.setPen(QColor(1, 1, 1));
        DrawLine(painter, place.translated(1, 0), text, Qt::AlignLeft);
        DrawLine(painter, place.translated(1, 1), text, Qt::AlignLeft);
        painter.setPen(Qt::white);
        DrawLine(painter, place, text, Qt::AlignLeft);
    };
    if (m_withName && (!m_deviceName.isEmpty() || !m_channelTitle.isEmpty()))
        draw(2, 2, SnapshotCameraText(m_deviceName, m_channelTitle));
    if (m_withDate && m_frameTime >= 0)
        draw(2, row + 1, SnapshotDateText(m_frameTime));
    if (m_withDescription && !m_description.isEmpty())
        draw(2, height - row - 4, m_description);
}

int CSnapShotDlg::SaveSnapshotJpeg()
{
    m_savedPath.clear();
    if (m_picture.IsEmpty())
        return 0;
    const QString folder = SnapshotFolder();
    if (folder.size() > kMaxFolderLength)
        return 0;
    const CSnapshotBitmap picture = OutputPicture();
    QImage image = picture.ToImage();
    if (image.isNull())
        return 0;
    BurnTexts(image);
    QFile file;
    if (!CreateNumberedFile(folder, SnapshotBaseName(m_frameTime, m_channelNumber), file))
        return 0;
    QImageWriter writer(&file, "jpeg");
    if (!writer.write(image) || !file.flush()) {
        // The file is ours (made new above): nothing of the user's is lost.
        file.close();
        file.remove();
        return 0;
    }
    file.close();
    m_savedPath = file.fileName();
    return 1;
}

int CSnapShotDlg::PrintSnapshot(QWidget* owner)
{
    if (m_picture.IsEmpty())
        return 0;
    QPrinter printer(QPrinter::HighResolution);
    // The page's distances (200 and 500 units, 100-unit texts) are laid out
    // for a 600 dpi page.
    printer.setResolution(kPrintResolution);
    printer.setCopyCount(1);
    const QString defaultFile = QDir::homePath() + QLatin1Char('/') +
                                PrintFileName(m_frameTime, m_deviceName, m_channelTitle,
                                              QStringLiteral(".pdf"));
    if (!m_hooks.runPrintDialog(printer, owner, defaultFile))
        return 1;
    printer.setDocName(QStringLiteral("Kav Vantory"));
    const CSnapshotBitmap picture = OutputPicture();
    if (picture.IsEmpty())
        return 0;
    return PrintPage(printer, picture) ? 1 : 0;
}

bool CSnapShotDlg::PrintPage(QPrinter& printer, const CSnapshotBitmap& picture) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const int pw = page.width();
    const int ph = page.height();
    const QRect place = PlaceSnapshotOnPage(pw, ph, picture.Width(), picture.Height());
    if (place.isEmpty()) {
        painter.end();
        return false;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, picture.ToImage());
    if (m_withName || m_withDate || m_withDescription) {
        painter.setFont(SnapshotTextFont(kPrintTextHeight));
        painter.setPen(Qt::black);
        // The bands are as tall as the face's real line, at least the page's
        // 100 units, so descenders are not cut off.
        const int band = std::max(kPrintTextHeight, painter.fontMetrics().height());
        const int y = place.top();
        const int bottom = place.top() + place.height();
        if (m_withName && (!m_deviceName.isEmpty() || !m_channelTitle.isEmpty()))
            DrawLine(painter, QRect(QPoint(20, y - band), QPoint(pw - 881, y - 1)),
                     SnapshotCameraText(m_deviceName, m_channelTitle), Qt::AlignLeft);
        if (m_withDate && m_frameTime >= 0)
            DrawLine(painter, QRect(QPoint(20, y - band), QPoint(pw - 21, y - 1)),
                     SnapshotDateText(m_frameTime), Qt::AlignRight);
        if (m_withDescription && !m_description.isEmpty())
            DrawLine(painter, QRect(QPoint(20, bottom + 10), QPoint(pw - 21, bottom + 9 + band)),
                     m_description, Qt::AlignLeft);
    }
    return painter.end();
}
