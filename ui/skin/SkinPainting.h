// Drawing shared by the skin's dialogs: the white face with its grey top
// band, one-line texts vertically centred, the separator and the 3-pixel
// black border. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

inline const QColor kSkinTextColour(86, 86, 86);
inline const QColor kSkinBandColour(216, 216, 216);
inline const QColor kSkinSeparatorColour(201, 201, 201);

// The skin's Gulim face at a pixel height.
QFont SkinFont(int pixelHeight, bool bold);

// White client, band (3, 3)-(width - 3, 36).
void PaintSkinFace(QPainter& painter, const QRect& client);

// One line, transparent, vertically centred in rect, cut at its right edge.
void PaintSkinLine(QPainter& painter, const QRect& rect, const QFont& font, const QString& text,
                   const QColor& colour = kSkinTextColour);

// Separator from (3, y) to (right, y).
void PaintSkinSeparator(QPainter& painter, int right, int y = 134);

// The border: a line along y = top + 1, then right - 2, bottom - 2, left + 1
// with a 3-pixel pen.
void PaintSkinBorder(QPainter& painter, const QRect& client);

// The dialogs' template font, "MS Shell Dlg" 8 (11 pixels at 96 dots per
// inch), which the controls inherit.
QFont SkinDialogFont();
