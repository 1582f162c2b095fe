/*
 * Creates line objects and paints connected segments through the device's PaintOnTarget. SetWidth
 * keeps a width that later draws turn into a whole-pixel pen, and Draw itself does not ask for an
 * open batch.
 */
#include "platform/d3d9/ID3DXLine.h"

#include "platform/d3d9/CD3D9TestHooks.h"
#include "platform/d3d9/IDirect3DDevice9.h"

#include <QPolygon>

#include <cmath>
#include <cstdio>

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line)
{
    const HRESULT hr = D3DXCreateCheck(device, reinterpret_cast<void**>(line), static_cast<int>(D3D9Call::CreateLine));
    if (SUCCEEDED(hr))
        *line = new ID3DXLine(device);
    return hr;
}

HRESULT ID3DXLine::SetWidth(float width)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative widths.
    if (!(width > 0.f))
        return D3DERR_INVALIDCALL;
    m_width = width;
    return D3D_OK;
}

HRESULT ID3DXLine::Draw(const D3DXVECTOR2* points, uint32_t count, D3DCOLOR color)
{
    if (!points || count < 2)
        return D3DERR_INVALIDCALL;
    QPolygon polygon;
    // Pixels are whole, so each coordinate goes to the nearest one: 10.4 becomes 10, 10.6 becomes
    // 11.
    for (uint32_t i = 0; i < count; ++i)
        polygon << QPoint(static_cast<int>(std::lround(points[i].x)), static_cast<int>(std::lround(points[i].y)));
    const bool drawn = m_device->PaintOnTarget([&](QPainter& painter) {
        // Lines replace what lies under them, alpha included, as on the
        // transparent OSD layer the grid must stay opaque.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(QColor::fromRgba(color));
        // A width of 0.3 rounds to 0, which the maximum lifts to one pixel.
        pen.setWidth(std::max(1, static_cast<int>(std::lround(m_width))));
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawPolyline(polygon);
    });
    char line[96];
    std::snprintf(line, sizeof(line), "line %u %08X %d,%d", count, color, polygon.first().x(), polygon.first().y());
    CD3D9TestHooks::LogDraw(line);
    return drawn ? D3D_OK : D3DERR_INVALIDCALL;
}
