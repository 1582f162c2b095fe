/*
 * Draws each glyph as vector shapes scaled from the box it is given, so one routine serves buttons
 * of different sizes. DrawGlyph sets one pen and a solid brush in the ink colour, and the cases
 * clear or replace them for outlines, exact rectangles or the grid. The helpers work with whatever
 * pen and brush are active. The painter's state is saved on entry and restored after the switch,
 * so a case must end in break, not return.
 */
#include "tools/skin/InterfaceGlyphs.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace skin {

// Bitmap strips pass their frame number straight in; PNG strips map theirs first. Numbers outside
// 1 to 3 get the normal colours.
StateColours FrameColours(int frame)
{
    switch (frame) {
    case 1: return {QColor(36, 36, 36), QColor(0, 168, 255)};
    case 2: return {QColor(90, 90, 96), QColor(0, 209, 255)};
    case 3: return {QColor(104, 104, 104), QColor(150, 150, 150)};
    default: return {QColor(64, 64, 64), QColor(236, 236, 236)};
    }
}

namespace {

QPolygonF Triangle(const QRectF& b, bool pointsRight)
{
    if (pointsRight)
        return QPolygonF({b.topLeft(), QPointF(b.right(), b.center().y()), b.bottomLeft()});
    return QPolygonF({b.topRight(), QPointF(b.left(), b.center().y()), b.bottomRight()});
}

QPolygonF Chevron(const QRectF& b, double angle)
{
    // A filled arrow head pointing at angle (degrees, 0 = right).
    const QPointF c = b.center();
    const double r = std::min(b.width(), b.height()) / 2;
    const double a = angle * M_PI / 180;
    // Gives the point at angle a + da, k radii from the centre. The rear corners lie 2.4 rad
    // (about 137 degrees) either side of the tip. With a 10 by 10 box and angle -90 the tip is 5
    // above the centre, as y grows downwards.
    auto at = [&](double da, double k) { return c + QPointF(std::cos(a + da) * r * k, std::sin(a + da) * r * k); };
    return QPolygonF({at(0, 1), at(2.4, 0.9), at(-2.4, 0.9)});
}

void DrawSpeaker(QPainter& p, const QRectF& b)
{
    // The body ends at 55 % of the width, leaving the right side to the sound wave or the cross.
    const double w = b.width();
    QPolygonF body({QPointF(b.left(), b.top() + b.height() * 0.35), QPointF(b.left() + w * 0.25, b.top() + b.height() * 0.35),
                    QPointF(b.left() + w * 0.55, b.top()), QPointF(b.left() + w * 0.55, b.bottom()),
                    QPointF(b.left() + w * 0.25, b.top() + b.height() * 0.65),
                    QPointF(b.left(), b.top() + b.height() * 0.65)});
    p.drawPolygon(body);
}

}  // namespace

void DrawGlyph(QPainter& p, Glyph glyph, const QRectF& b, const QColor& ink, int cells, const QString& label)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A seventh of the shorter side, but at least 1: a side of 14 gives 2, a side of 4 gives 1
    // instead of 0.57.
    const double stroke = std::max(1.0, std::min(b.width(), b.height()) / 7);
    p.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ink);
    const QPointF c = b.center();
    switch (glyph) {
    case Glyph::Close:
        p.drawLine(b.topLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomLeft());
        break;
    case Glyph::Minimise: p.drawLine(QPointF(b.left(), b.bottom()), b.bottomRight()); break;
    case Glyph::Maximise:
        p.setBrush(Qt::NoBrush);
        p.drawRect(b);
        break;
    case Glyph::Restore:
        p.setBrush(Qt::NoBrush);
        // In a 9 by 9 box the rear window covers x 3 to 9, y 0 to 6 and the front one x 0 to 6, y
        // 3 to 9.
        p.drawRect(b.adjusted(b.width() / 3, 0, 0, -b.height() / 3));
        p.drawRect(b.adjusted(0, b.height() / 3, -b.width() / 3, 0));
        break;
    // Draws the upright bar only; the fall through to Minus adds the level one.
    case Glyph::Plus: p.drawLine(QPointF(c.x(), b.top()), QPointF(c.x(), b.bottom())); [[fallthrough]];
    case Glyph::Minus: p.drawLine(QPointF(b.left(), c.y()), QPointF(b.right(), c.y())); break;
    case Glyph::SpeakerMuted:
        DrawSpeaker(p, b);
        p.drawLine(QPointF(b.left() + b.width() * 0.7, b.top() + b.height() * 0.3), b.bottomRight());
        p.drawLine(QPointF(b.left() + b.width() * 0.7, b.bottom()), QPointF(b.right(), b.top() + b.height() * 0.3));
        break;
    case Glyph::Speaker:
        DrawSpeaker(p, b);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree from three o'clock: this one runs from
        // -60 to +60, the right-hand side.
        p.drawArc(b.adjusted(b.width() * 0.3, b.height() * 0.15, -b.width() * 0.05, -b.height() * 0.15), -60 * 16, 120 * 16);
        break;
    case Glyph::Play: p.drawPolygon(Triangle(b, true)); break;
    case Glyph::Pause:
        // A pen would widen the bars by half a stroke on each side.
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(b.left(), b.top(), b.width() * 0.35, b.height()));
        p.drawRect(QRectF(b.right() - b.width() * 0.35, b.top(), b.width() * 0.35, b.height()));
        break;
    case Glyph::Stop:
        p.setPen(Qt::NoPen);
        p.drawRect(b);
        break;
    case Glyph::StepBack:
    case Glyph::StepForward: {
        const bool right = glyph == Glyph::StepForward;
        const QRectF tri = right ? b.adjusted(0, 0, -b.width() * 0.3, 0) : b.adjusted(b.width() * 0.3, 0, 0, 0);
        p.drawPolygon(Triangle(tri, right));
        // Inset by half the stroke so the bar's outer edge meets the box edge.
        const double x = right ? b.right() - stroke / 2 : b.left() + stroke / 2;
        p.drawLine(QPointF(x, b.top()), QPointF(x, b.bottom()));
        break;
    }
    case Glyph::FastBack:
    case Glyph::FastForward:
    case Glyph::PrevRecord:
    case Glyph::NextRecord: {
        const bool right = glyph == Glyph::FastForward || glyph == Glyph::NextRecord;
        const double half = b.width() / 2;
        p.drawPolygon(Triangle(QRectF(b.left(), b.top(), half, b.height()), right));
        p.drawPolygon(Triangle(QRectF(b.left() + half, b.top(), half, b.height()), right));
        if (glyph == Glyph::PrevRecord || glyph == Glyph::NextRecord) {
            const double x = right ? b.right() : b.left();
            p.drawLine(QPointF(x, b.top()), QPointF(x, b.bottom()));
        }
        break;
    }
    case Glyph::ArrowLeft: p.drawPolygon(Chevron(b, 180)); break;
    case Glyph::ArrowRight: p.drawPolygon(Chevron(b, 0)); break;
    case Glyph::ArrowUp: p.drawPolygon(Chevron(b, -90)); break;
    case Glyph::ArrowDown: p.drawPolygon(Chevron(b, 90)); break;
    case Glyph::RadioChecked:
        // The dot fills the middle 40 % and must be drawn while the brush is still solid; Radio
        // clears it for the ring.
        p.drawEllipse(b.adjusted(b.width() * 0.3, b.height() * 0.3, -b.width() * 0.3, -b.height() * 0.3));
        [[fallthrough]];
    case Glyph::Radio:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(b);
        break;
    case Glyph::Check:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(b.left(), c.y()), QPointF(c.x() - b.width() * 0.1, b.bottom()), b.topRight()}));
        break;
    case Glyph::Camera:
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(b.adjusted(0, b.height() * 0.2, 0, 0), 2, 2);
        p.drawEllipse(QPointF(c.x(), c.y() + b.height() * 0.1), b.height() * 0.22, b.height() * 0.22);
        break;
    case Glyph::Printer:
        p.setBrush(Qt::NoBrush);
        p.drawRect(b.adjusted(0, b.height() * 0.35, 0, -b.height() * 0.2));
        p.drawRect(b.adjusted(b.width() * 0.2, 0, -b.width() * 0.2, -b.height() * 0.65));
        p.drawRect(b.adjusted(b.width() * 0.2, b.height() * 0.65, -b.width() * 0.2, 0));
        break;
    case Glyph::Info:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(b);
        p.drawLine(QPointF(c.x(), c.y() - b.height() * 0.05), QPointF(c.x(), b.bottom() - b.height() * 0.2));
        p.drawPoint(QPointF(c.x(), b.top() + b.height() * 0.25));
        break;
    case Glyph::Grid: {
        // The smallest square lattice that holds the cells, up to 4 by 4: 6 gives 3, 12 and 16
        // give 4.
        const int n = cells <= 1 ? 1 : cells <= 4 ? 2 : cells <= 9 ? 3 : 4;
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                p.drawRect(QRectF(b.left() + b.width() * i / n, b.top() + b.height() * j / n, b.width() / n, b.height() / n));
        // For 6, filling a 2 by 2 block of the 3 by 3 lattice makes one large cell beside five
        // small ones.
        if (cells == 6 || cells == 12)
            p.fillRect(QRectF(b.left(), b.top(), b.width() * 2 / n, b.height() * 2 / n), ink);
        break;
    }
    case Glyph::Label: {
        QFont font(QStringLiteral("DejaVu Sans"));
        // Text takes three quarters of the box height, but at least 7 pixels: 18.6 gives 13, 9
        // gives 7.
        font.setPixelSize(std::max(7, static_cast<int>(b.height() * 0.75)));
        font.setBold(true);
        p.setFont(font);
        p.drawText(b, Qt::AlignCenter, label);
        break;
    }
    case Glyph::Dot: p.drawEllipse(c, b.width() / 4, b.height() / 4); break;
    }
    p.restore();
}

}  // namespace skin
