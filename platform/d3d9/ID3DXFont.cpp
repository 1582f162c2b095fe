/*
 * Creates fonts and either measures or paints UTF-8 text with them through Qt. Creation checks its
 * arguments, picks an installed family and wraps a QFont in the object. DrawTextA turns the DT_
 * bits into Qt flags once and uses them on both of its paths, so a rectangle measured with
 * DT_CALCRECT rests on the same font and flags as the draw that follows. Painting goes through the
 * device's PaintOnTarget, which supplies a painter for the current render target.
 */
#include "platform/d3d9/ID3DXFont.h"

#include "platform/d3d9/CD3D9TestHooks.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/fonts/FontSubstitutions.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The installed family standing in for the face the program asks for.
QString InstalledFace(const char* faceName)
{
    // The first substitute wins. front() needs a list with at least one entry, whatever the name,
    // and a null name is looked up as an empty one.
    return FontSubstitutesFor(QString::fromUtf8(faceName ? faceName : "")).front();
}

}  // namespace

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, int height, uint32_t, uint32_t weight, uint32_t, int italic,
                        uint32_t, uint32_t, uint32_t, uint32_t, const char* faceName, ID3DXFont** font)
{
    const HRESULT hr = D3DXCreateCheck(device, reinterpret_cast<void**>(font), static_cast<int>(D3D9Call::CreateFont));
    if (FAILED(hr))
        return hr;
    QFont qfont(InstalledFace(faceName));
    // Negative heights are character heights, positive ones cell heights;
    // pixel sizes stand for both here.
    qfont.setPixelSize(height == 0 ? 12 : std::abs(height));
    // Just two weights are told apart: 700 gives bold, 500 gives normal.
    qfont.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    qfont.setItalic(italic != 0);
    *font = new ID3DXFont(device, qfont);
    return D3D_OK;
}

namespace {

int QtFlags(uint32_t format)
{
    // Right is tested before centre and bottom before vertical centre, so the former win when both
    // bits are set.
    int flags = 0;
    if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_BOTTOM)
        flags |= Qt::AlignBottom;
    else if (format & DT_VCENTER)
        flags |= Qt::AlignVCenter;
    else
        flags |= Qt::AlignTop;
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    else if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    return flags;
}

}  // namespace

int ID3DXFont::DrawTextA(ID3DXSprite*, const char* text, int count, RECT* rect, uint32_t format, D3DCOLOR color)
{
    if (!text || !rect)
        return 0;
    // A negative count asks for zero-terminated text; otherwise it counts UTF-8 bytes, not
    // characters.
    const size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    const QString string = QString::fromUtf8(text, static_cast<qsizetype>(length));
    const int flags = QtFlags(format);
    const QFontMetrics metrics(m_font);
    if (format & DT_CALCRECT) {
        // Unless words wrap in a rectangle of positive width, 1048576 pixels leave room for long
        // lines. Only the size of the result is used, so alignment inside that wide box does not
        // matter.
        const int width = RectWidth(*rect) > 0 && (format & DT_WORDBREAK) ? RectWidth(*rect) : 1 << 20;
        const QRect bound = metrics.boundingRect(QRect(rect->left, rect->top, width, 0), flags, string);
        rect->right = rect->left + bound.width();
        rect->bottom = rect->top + bound.height();
        return bound.height();
    }
    // QRect includes both corners while RECT excludes right and bottom: 10 to 110 becomes 10 to
    // 109, still 100 pixels wide.
    const QRect area(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    // Stays empty when there is no target to paint on, and the answer is then 0.
    QRect used;
    m_device->PaintOnTarget([&](QPainter& painter) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setFont(m_font);
        painter.setPen(QColor::fromRgba(color));
        painter.drawText(area, flags, string, &used);
    });
    if (CD3D9TestHooks::DrawLogOn())
        CD3D9TestHooks::LogDraw("font [" + QFontInfo(m_font).family().toStdString() + " " +
                                std::to_string(m_font.pixelSize()) + "] " + string.toStdString());
    return used.height();
}
