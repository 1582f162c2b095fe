/*
 * Supplies the fonts and painting steps that skinned windows share: white face, title band,
 * clipped text line, separator and border. Nothing is kept between calls, and the functions that
 * change the painter's pen, font or clip restore them before returning.
 */
#include "ui/skin/SkinPainting.h"

#include <QPainter>

QFont SkinFont(int pixelHeight, bool bold)
{
    QFont font(QStringLiteral("Gulim"));
    font.setPixelSize(pixelHeight);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

void PaintSkinFace(QPainter& painter, const QRect& client)
{
    painter.fillRect(client, Qt::white);
    painter.fillRect(QRect(QPoint(3, 3), QPoint(client.width() - 4, 35)), kSkinBandColour);
}

void PaintSkinLine(QPainter& painter, const QRect& rect, const QFont& font, const QString& text,
                   const QColor& colour)
{
    painter.save();
    // Text too long for the rectangle is cut at its edge, not elided or wrapped.
    painter.setClipRect(rect);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void PaintSkinSeparator(QPainter& painter, int right, int y)
{
    // right is exclusive: with 100 the line covers columns 3 to 99, one pixel high.
    painter.fillRect(QRect(QPoint(3, y), QPoint(right - 1, y)), kSkinSeparatorColour);
}

void PaintSkinBorder(QPainter& painter, const QRect& client)
{
    painter.save();
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The 3-pixel pen is centred on its line, so the lines run one pixel inside the edge: for a
    // client of columns 0 to 99, l is 1 and r is 98, which paints columns 0 to 2 and 97 to 99.
    const int l = client.left() + 1;
    const int t = client.top() + 1;
    const int r = client.right() + 1 - 2;
    const int b = client.bottom() + 1 - 2;
    painter.drawLine(client.left(), t, client.right(), t);
    painter.drawLine(r, t, r, b);
    painter.drawLine(r, b, l, b);
    painter.drawLine(l, b, l, t);
    painter.restore();
}

QFont SkinDialogFont()
{
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setPixelSize(11);
    return font;
}
