// The small pictures the interface images are made of: button glyphs drawn
// in a box, and the state colours of a 4-frame strip (normal, pressed,
// hovered or checked, disabled), each frame visibly its own.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace skin {

enum class Glyph {
    Dot, Close, Minimise, Maximise, Restore, Plus, Minus, Speaker, SpeakerMuted, Play, Pause,
    Stop, StepBack, StepForward, FastBack, FastForward, PrevRecord, NextRecord, ArrowLeft,
    ArrowRight, ArrowUp, ArrowDown, Radio, RadioChecked, Check, Camera, Printer, Info, Grid,
    Label,
};

struct StateColours {
    QColor face;
    QColor ink;
};

// Colours of frame 0 to 3 of a strip.
StateColours FrameColours(int frame);

// Draws a glyph in ink within box; grid cells or a label's text as given.
void DrawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& ink, int cells = 0,
               const QString& label = QString());

}  // namespace skin
