// Images the tile window draws on its video tiles: the no-data icon of a
// channel without video (228) and the product banner of an empty tile (303).
#include "tools/skin/SkinImage.h"
#include "tools/skin/SkinPalette.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

void DrawNoDataIcon(QPainter& p, int width, int height)
{
    p.fillRect(0, 0, width, height, skin::kTile);
    p.setRenderHint(QPainter::Antialiasing);

    // A drive seen from the front: case, label band, activity light.
    const QRectF body(10.5, 12.5, 50, 32);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(body, 4, 4);
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(QRectF(15.5, 34.5, 41, 6));
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPointF(51, 19), 2, 2);
    p.setPen(QPen(QColor(105, 105, 105), 1));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(16, 20.5 + 4 * i), QPointF(40, 20.5 + 4 * i));

    // Prohibition sign over the lower right of the drive.
    const QPointF centre(61, 36);
    const double radius = 15;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 40, 40), 7));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor(190, 40, 40), 4.5));
    p.drawEllipse(centre, radius, radius);
    p.drawLine(centre + QPointF(-10.5, -10.5), centre + QPointF(10.5, 10.5));
}

void DrawProductBanner(QPainter& p, int width, int height)
{
    p.fillRect(0, 0, width, height, skin::kBackground);
    p.setPen(QColor(150, 150, 150));
    p.drawRect(0, 0, width - 1, height - 1);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(font);
    p.setPen(skin::kBand);
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, QStringLiteral("VANTORY"));
}

const SkinImage kTileImages[] = {
    {"BITMAP", 228, 85, 58, DrawNoDataIcon},
    {"BITMAP", 303, 108, 14, DrawProductBanner},
};
const CSkinTable kTileTable(kTileImages);

}  // namespace
