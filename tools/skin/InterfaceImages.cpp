// The interface's numbered images: the 4-frame bitmap strips of the skinned
// buttons, the 4-frame PNG strips of the playback bar and camera list, the
// popup-button slices, the slider, the background strips, the dewarp view
// pictures, the OSD icons and the application icon.
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "tools/skin/InterfaceGlyphs.h"
#include "tools/skin/SkinImage.h"
#include "tools/skin/SkinPalette.h"

using skin::Glyph;

namespace {

// One row of the strip table: the glyph an image id shows. cells matters to Glyph::Grid alone and
// label to Glyph::Label alone. A new strip needs a row here as well as an entry in
// kInterfaceImages.
struct Look {
    int id;
    Glyph glyph;
    int cells;
    const char* label;
};

// What each strip shows; frames differ by their state colours.
const Look kLooks[] = {
    {172, Glyph::Close, 0, ""},        {173, Glyph::Maximise, 0, ""},
    {174, Glyph::Minimise, 0, ""},     {219, Glyph::Close, 0, ""},
    {252, Glyph::Restore, 0, ""},      {162, Glyph::Camera, 0, ""},
    {163, Glyph::Camera, 0, ""},       {164, Glyph::Printer, 0, ""},
    {165, Glyph::Check, 0, ""},        {166, Glyph::Label, 0, "DI"},
    {187, Glyph::Info, 0, ""},         {169, Glyph::SpeakerMuted, 0, ""},
    {170, Glyph::Speaker, 0, ""},      {213, Glyph::Close, 0, ""},
    {198, Glyph::Grid, 16, ""},        {199, Glyph::Grid, 1, ""},
    {200, Glyph::Grid, 4, ""},         {201, Glyph::Grid, 6, ""},
    {202, Glyph::Grid, 9, ""},         {203, Glyph::Grid, 12, ""},
    {177, Glyph::Label, 0, "16:9"},    {178, Glyph::Label, 0, "4:3"},
    {258, Glyph::ArrowDown, 0, ""},    {259, Glyph::ArrowRight, 0, ""},
    {290, Glyph::ArrowDown, 0, ""},    {291, Glyph::ArrowUp, 0, ""},
    {140, Glyph::ArrowLeft, 0, ""},    {141, Glyph::ArrowRight, 0, ""},
    {179, Glyph::ArrowUp, 0, ""},      {181, Glyph::ArrowDown, 0, ""},
    {180, Glyph::Dot, 0, ""},          {220, Glyph::Radio, 0, ""},
    {221, Glyph::RadioChecked, 0, ""}, {222, Glyph::Label, 0, "..."},
    {231, Glyph::Label, 0, "OSD"},     {234, Glyph::Plus, 0, ""},
    {280, Glyph::Label, 0, "FIT"},     {281, Glyph::Label, 0, "4:3"},
    {236, Glyph::Plus, 0, ""},         {237, Glyph::Minus, 0, ""},
    {238, Glyph::Label, 0, "1x"},
    // The dewarp view buttons: overview, panoramas, quad, single view and
    // the mixed views.
    {243, Glyph::Label, 0, "OV"},      {248, Glyph::Label, 0, "1P"},
    {245, Glyph::Label, 0, "2P"},      {246, Glyph::Label, 0, "4V"},
    {244, Glyph::Label, 0, "1+3"},     {247, Glyph::Label, 0, "1V"},
    {249, Glyph::Label, 0, "P+2"},     {288, Glyph::Label, 0, "2+P"},
    {289, Glyph::Label, 0, "1+8"},
    {146, Glyph::FastForward, 0, ""},  {186, Glyph::FastBack, 0, ""},
    {188, Glyph::Stop, 0, ""},         {189, Glyph::Play, 0, ""},
    {191, Glyph::PrevRecord, 0, ""},   {192, Glyph::StepForward, 0, ""},
    {193, Glyph::NextRecord, 0, ""},   {194, Glyph::StepBack, 0, ""},
    {204, Glyph::Pause, 0, ""},        {205, Glyph::FastForward, 0, ""},
    {206, Glyph::FastBack, 0, ""},     {197, Glyph::Check, 0, ""},
};

// Finds the row for an image id by a linear search, the first match winning. An id without a row
// is no error: the strip then shows a plain dot, so a forgotten row shows up only in the picture.
// The fallback is static because a reference to it is returned.
const Look& LookOf(int id)
{
    static const Look none{0, Glyph::Dot, 0, ""};
    const auto* found = std::find_if(std::begin(kLooks), std::end(kLooks),
                                     [id](const Look& l) { return l.id == id; });
    return found == std::end(kLooks) ? none : *found;
}

// A square centred in the frame, its side the given share of the shorter dimension, so glyphs keep
// their shape in oblong buttons. At share 0.6 a 13 by 13 frame gives a 7.8 square starting at 2.6,
// and a 47 by 31 frame gives 18.6.
QRectF GlyphBox(const QRectF& frame, double share)
{
    const double side = std::min(frame.width(), frame.height()) * share;
    return QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
}

// An opaque 4-frame strip: state face, a bevel, the glyph (pressed: moved
// down and right by one pixel).
template <int Id>
void DrawBitmapStrip(QPainter& p, int width, int height)
{
    // The draw call passes only painter and size, so the id comes in as a template argument.
    const Look& look = LookOf(Id);
    const int frameWidth = width / 4;
    for (int f = 0; f < 4; ++f) {
        const skin::StateColours c = skin::FrameColours(f);
        const QRect frame(f * frameWidth, 0, frameWidth, height);
        p.fillRect(frame, c.face);
        p.fillRect(QRect(frame.left(), frame.top(), frameWidth, 1), c.face.lighter(140));
        // QRect::bottom() is the last row inside the rectangle (top + height - 1), so the shadow
        // lies on the strip, not below it.
        p.fillRect(QRect(frame.left(), frame.bottom(), frameWidth, 1), c.face.darker(160));
        QRectF box = GlyphBox(frame, look.glyph == Glyph::Label ? 0.9 : 0.6);
        // Labels get the full width less a pixel each side and the middle 60 % of the height. For
        // image 166 (41 by 31 a frame) that is 39 by 18.6; for image 177 (41 by 15) it is 39 by 9,
        // where the font falls to its 7-pixel floor.
        if (look.glyph == Glyph::Label)
            box = QRectF(frame).adjusted(1, frame.height() * 0.2, -1, -frame.height() * 0.2);
        if (f == 1)
            box.translate(1, 1);
        skin::DrawGlyph(p, look.glyph, box, c.ink, look.cells, QString::fromLatin1(look.label));
    }
}

// A 4-frame PNG strip: a round face on transparency; hover (frame 1) and
// press (frame 2) as the PNG buttons use them.
template <int Id>
void DrawPngStrip(QPainter& p, int width, int height)
{
    // Maps this strip's frame order (normal, hover, press, disabled) to the state numbers of
    // FrameColours, where 1 is pressed and 2 hovered. Without it the press and hover colours would
    // change places.
    static const int kStateOfFrame[4] = {0, 2, 1, 3};
    const Look& look = LookOf(Id);
    const int frameWidth = width / 4;
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < 4; ++f) {
        const skin::StateColours c = skin::FrameColours(kStateOfFrame[f]);
        const QRectF frame(f * frameWidth, 0, frameWidth, height);
        p.setPen(QPen(c.face.lighter(150), 1));
        p.setBrush(c.face);
        // The half-pixel inset puts the 1-pixel outline on pixel centres, so it stays sharp and
        // inside its own frame; without it half the line would spill into the next frame.
        p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        skin::DrawGlyph(p, look.glyph, GlyphBox(frame, 0.5), c.ink, look.cells,
                        QString::fromLatin1(look.label));
    }
}

// Popup-button caps: four 3-pixel states side by side.
template <bool Left>
void DrawPopupCap(QPainter& p, int width, int height)
{
    // Indexed by state, as is kEdge. DrawPopupMiddle holds the same eight colours; change both
    // together or caps and middle no longer match.
    static const QColor kFill[4] = {QColor(238, 238, 238), QColor(214, 232, 250),
                                    QColor(176, 204, 232), QColor(244, 244, 244)};
    static const QColor kEdge[4] = {QColor(150, 150, 150), QColor(0, 120, 215), QColor(0, 84, 153),
                                    QColor(204, 204, 204)};
    p.fillRect(0, 0, width, height, Qt::white);
    for (int s = 0; s < 4; ++s) {
        const int x = s * 3;
        p.fillRect(QRect(x, 1, 3, height - 2), kFill[s]);
        // The side edge sits on the outer column: the first of the three for a left cap, the last
        // for a right cap.
        p.fillRect(QRect(Left ? x : x + 2, 1, 1, height - 2), kEdge[s]);
        // Top and bottom edges skip the outer column, so that corner keeps the white base and
        // looks rounded. For state 1 (x = 3) a left cap colours pixels 4 and 5 and leaves 3 white;
        // a right cap colours 3 and 4 and leaves 5.
        p.fillRect(QRect(x + (Left ? 1 : 0), 0, 2, 1), kEdge[s]);
        p.fillRect(QRect(x + (Left ? 1 : 0), height - 1, 2, 1), kEdge[s]);
    }
}

void DrawPopupLeft(QPainter& p, int w, int h)
{
    DrawPopupCap<true>(p, w, h);
}
void DrawPopupRight(QPainter& p, int w, int h)
{
    DrawPopupCap<false>(p, w, h);
}

// Popup-button middle: one column per state.
void DrawPopupMiddle(QPainter& p, int, int height)
{
    static const QColor kFill[4] = {QColor(238, 238, 238), QColor(214, 232, 250),
                                    QColor(176, 204, 232), QColor(244, 244, 244)};
    static const QColor kEdge[4] = {QColor(150, 150, 150), QColor(0, 120, 215), QColor(0, 84, 153),
                                    QColor(204, 204, 204)};
    // Column s is state s, so the image must be 4 pixels wide; the width passed in is not used.
    // There is no side edge here, as the caps draw it.
    for (int s = 0; s < 4; ++s) {
        p.fillRect(QRect(s, 0, 1, height), kFill[s]);
        p.fillRect(QRect(s, 0, 1, 1), kEdge[s]);
        p.fillRect(QRect(s, height - 1, 1, 1), kEdge[s]);
    }
}

// The gradient spans the full height and every column is alike, so a strip one pixel wide holds
// the whole picture.
void VerticalGradient(QPainter& p, int width, int height, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, width, height, g);
}

// Ends in the background colour at the bottom, as DrawBottomband starts with it at the top, so
// each band runs out into plain background on one side.
void DrawTopBand(QPainter& p, int w, int h)
{
    VerticalGradient(p, w, h, QColor(70, 70, 74), skin::kBackground);
}
void DrawBottomBand(QPainter& p, int w, int h)
{
    VerticalGradient(p, w, h, skin::kBackground, QColor(50, 50, 54));
}
void DrawBarStrip(QPainter& p, int w, int h)
{
    VerticalGradient(p, w, h, QColor(96, 96, 100), QColor(60, 60, 64));
}
void DrawCapStrip(QPainter& p, int w, int h)
{
    VerticalGradient(p, w, h, QColor(110, 110, 114), QColor(54, 54, 58));
}
void DrawTimeStrip(QPainter& p, int w, int h)
{
    VerticalGradient(p, w, h, QColor(84, 84, 88), QColor(44, 44, 48));
}

// A groove: dark left pixel, light right pixel.
void DrawSeparator(QPainter& p, int width, int height)
{
    p.fillRect(0, 0, width, height, QColor(40, 40, 40));
    // A strip one pixel wide stays dark; without the test the light column would cover the only
    // dark one.
    if (width > 1)
        p.fillRect(width - 1, 0, 1, height, QColor(140, 140, 140));
}

void DrawButtonColumn(QPainter& p, int width, int height)
{
    p.fillRect(0, 0, width, height, QColor(52, 52, 56));
    // Nothing varies along the height, so the single row registered for image 218 holds the full
    // pattern.
    p.fillRect(0, 0, 1, height, QColor(30, 30, 30));
}

void DrawTitleStripe(QPainter& p, int width, int height)
{
    p.fillRect(0, 0, width, height, skin::kBackground);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(236, 236, 236));
    p.drawText(QRect(0, 0, width, height), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("VANTORY"));
}

// Slider channel: a groove, grey (208) or blue (209).
template <bool Active>
void DrawChannel(QPainter& p, int width, int height)
{
    p.fillRect(0, 0, width, height, skin::kBackground);
    // For the registered height of 16 the groove takes rows 6 to 9 and the highlight below it row
    // 10.
    const QRect groove(0, height / 2 - 2, width, 4);
    p.fillRect(groove, Active ? QColor(0, 150, 230) : QColor(44, 44, 44));
    p.fillRect(QRect(groove.left(), groove.bottom() + 1, width, 1), QColor(150, 150, 150));
}

void DrawChannelNormal(QPainter& p, int w, int h)
{
    DrawChannel<false>(p, w, h);
}
void DrawChannelActive(QPainter& p, int w, int h)
{
    DrawChannel<true>(p, w, h);
}

// Slider thumb on the key colour magenta, which loading makes transparent.
template <bool Dragged>
void DrawThumb(QPainter& p, int width, int height)
{
    // Antialiasing stays off here: a blended rim pixel would no longer equal the key colour and
    // would show as a pinkish fringe.
    p.fillRect(0, 0, width, height, QColor(255, 0, 255));
    // Leaves a one-pixel rim in the key colour; at 12 by 16 the knob is 10 by 14. The two dark
    // lines below lie on its last row and column.
    const QRect knob(1, 1, width - 2, height - 2);
    p.fillRect(knob, Dragged ? QColor(0, 168, 255) : QColor(236, 236, 236));
    p.fillRect(QRect(knob.left(), knob.bottom(), knob.width(), 1), QColor(60, 60, 60));
    p.fillRect(QRect(knob.right(), knob.top(), 1, knob.height()), QColor(60, 60, 60));
}

void DrawThumbDragged(QPainter& p, int w, int h)
{
    DrawThumb<true>(p, w, h);
}
void DrawThumbNormal(QPainter& p, int w, int h)
{
    DrawThumb<false>(p, w, h);
}

// Dewarp view pictures: each view mode its own outline.
template <int Mode>
void DrawViewPicture(QPainter& p, int width, int height)
{
    p.fillRect(0, 0, width, height, QColor(48, 48, 52));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(236, 236, 236), 1.5));
    p.setBrush(Qt::NoBrush);
    const QRectF area(4.5, 4.5, width - 9, height - 9);
    // Nine registered modes share five outlines: modes 5 to 8 repeat those of 0 to 3, and only the
    // number in the corner tells them apart.
    switch (Mode % 5) {
        case 0:
            p.drawEllipse(area.center(), area.height() / 2, area.height() / 2);
            break;
        case 1:
            p.drawRect(area.adjusted(0, area.height() / 4, 0, -area.height() / 4));
            break;
        case 2:
            p.drawRect(area);
            p.drawLine(QPointF(area.center().x(), area.top()),
                       QPointF(area.center().x(), area.bottom()));
            p.drawLine(QPointF(area.left(), area.center().y()),
                       QPointF(area.right(), area.center().y()));
            break;
        case 3:
            // Two frames stacked, meeting in one shared line at half height.
            p.drawRect(area.adjusted(0, 0, 0, -area.height() / 2));
            p.drawRect(area.adjusted(0, area.height() / 2, 0, 0));
            break;
        default:
            // Reached by remainder 4, among the registered modes by 4 alone: an ellipse twice as
            // wide as it is high.
            p.drawEllipse(area.center(), area.height() / 2, area.height() / 4);
            break;
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(8);
    p.setFont(font);
    p.setPen(QColor(0, 209, 255));
    // Prints the mode, not the image id: image 292 shows 7. The rectangle, one pixel short, keeps
    // the digit off the right and bottom edges.
    p.drawText(QRectF(0, 0, width - 1, height - 1), Qt::AlignRight | Qt::AlignBottom,
               QString::number(Mode));
}

// OSD icons, on black (the OSD layer keys black out).
template <int Kind>
void DrawOsdIcon(QPainter& p, int width, int height)
{
    // Kind indexes this array unchecked and must stay within 0 to 5. It is not derived from the
    // image id, whose run has a gap: 156 is kind 3, 159 is kind 4.
    static const Glyph kGlyphs[6] = {Glyph::Speaker, Glyph::SpeakerMuted, Glyph::Camera,
                                     Glyph::Pause,   Glyph::Play,         Glyph::Info};
    p.fillRect(0, 0, width, height, Qt::black);
    skin::DrawGlyph(p, kGlyphs[Kind], QRectF(2, 2, width - 4, height - 4), QColor(236, 236, 236));
}

void DrawApplicationIcon(QPainter& p, int width, int height)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 120, 215));
    // A PNG canvas starts transparent, so the corners outside the rounding stay see-through.
    p.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), 6, 6);
    // The box sits right of centre because a triangle's weight lies near its base: at 32 by 32 it
    // spans x 11.2 to 24 and the centroid falls at about 15.5.
    skin::DrawGlyph(p, Glyph::Play, QRectF(width * 0.35, height * 0.25, width * 0.4, height * 0.5),
                    Qt::white);
}

// w is the width of one frame; the entry stores the whole strip, so STRIP(172, 13, 13) is a 52 by
// 13 image and the width always divides by 4. The id feeds both the entry and the template
// argument, so the two cannot differ; it must be a compile-time constant.
#define STRIP(id, w, h)                               \
    {                                                 \
        "BITMAP", id, 4 * (w), h, DrawBitmapStrip<id> \
    }
#define PNG_STRIP(id, w, h)                     \
    {                                           \
        "PNG", id, 4 * (w), h, DrawPngStrip<id> \
    }

// A type and id pair may occur once only and sizes must be positive, or CSkinWriter::Write refuses
// the images. The popup images need their exact widths, 12 for the caps and 4 for the middle, as
// their painters place the states at fixed pixels.
const SkinImage kInterfaceImages[] = {
    STRIP(172, 13, 13),
    STRIP(173, 13, 13),
    STRIP(174, 13, 13),
    STRIP(219, 13, 13),
    STRIP(252, 13, 13),
    STRIP(198, 38, 31),
    STRIP(199, 38, 31),
    STRIP(200, 38, 31),
    STRIP(201, 38, 31),
    STRIP(202, 38, 31),
    STRIP(203, 38, 31),
    STRIP(243, 38, 31),
    STRIP(244, 38, 31),
    STRIP(245, 38, 31),
    STRIP(246, 38, 31),
    STRIP(247, 38, 31),
    STRIP(248, 38, 31),
    STRIP(249, 38, 31),
    STRIP(288, 38, 31),
    STRIP(289, 38, 31),
    STRIP(177, 41, 15),
    STRIP(178, 41, 15),
    STRIP(258, 11, 15),
    STRIP(259, 11, 15),
    STRIP(290, 11, 15),
    STRIP(291, 11, 15),
    STRIP(162, 47, 31),
    STRIP(164, 47, 31),
    STRIP(163, 48, 31),
    STRIP(231, 32, 31),
    STRIP(234, 32, 31),
    STRIP(280, 32, 31),
    STRIP(281, 32, 31),
    STRIP(169, 43, 31),
    STRIP(170, 43, 31),
    STRIP(165, 39, 31),
    STRIP(213, 39, 31),
    STRIP(166, 41, 31),
    STRIP(187, 41, 31),
    STRIP(179, 27, 26),
    STRIP(181, 27, 26),
    STRIP(180, 27, 51),
    STRIP(140, 4, 8),
    STRIP(141, 4, 8),
    STRIP(220, 15, 16),
    STRIP(221, 15, 16),
    STRIP(222, 33, 22),
    STRIP(236, 20, 20),
    STRIP(237, 20, 20),
    STRIP(238, 20, 20),

    PNG_STRIP(146, 29, 29),
    PNG_STRIP(186, 29, 29),
    PNG_STRIP(188, 29, 29),
    PNG_STRIP(189, 29, 29),
    PNG_STRIP(191, 29, 29),
    PNG_STRIP(192, 29, 29),
    PNG_STRIP(193, 29, 29),
    PNG_STRIP(194, 29, 29),
    PNG_STRIP(204, 29, 29),
    PNG_STRIP(205, 29, 29),
    PNG_STRIP(206, 29, 29),
    PNG_STRIP(197, 19, 17),

    {"BITMAP", 171, 109, 13, DrawTitleStripe},
    {"BITMAP", 175, 2, 31, DrawSeparator},
    {"BITMAP", 195, 2, 54, DrawSeparator},
    {"BITMAP", 250, 1, 15, DrawTimeStrip},
    {"BITMAP", 161, 1, 92, DrawTopBand},
    {"BITMAP", 182, 1, 74, DrawBottomBand},
    {"BITMAP", 183, 1, 31, DrawBarStrip},
    {"BITMAP", 218, 11, 1, DrawButtonColumn},
    {"BITMAP", 142, 3, 29, DrawCapStrip},
    {"BITMAP", 143, 3, 29, DrawCapStrip},
    {"BITMAP", 208, 106, 16, DrawChannelNormal},
    {"BITMAP", 209, 106, 16, DrawChannelActive},
    {"BITMAP", 210, 12, 16, DrawThumbDragged},
    {"BITMAP", 211, 12, 16, DrawThumbNormal},
    {"BITMAP", 225, 12, 26, DrawPopupLeft},
    {"BITMAP", 226, 12, 26, DrawPopupRight},
    {"BITMAP", 224, 4, 26, DrawPopupMiddle},
    {"BITMAP", 265, 38, 31, DrawViewPicture<0>},
    {"BITMAP", 266, 38, 31, DrawViewPicture<1>},
    {"BITMAP", 267, 38, 31, DrawViewPicture<2>},
    {"BITMAP", 268, 38, 31, DrawViewPicture<3>},
    {"BITMAP", 269, 38, 31, DrawViewPicture<4>},
    {"BITMAP", 270, 38, 31, DrawViewPicture<5>},
    {"BITMAP", 271, 38, 31, DrawViewPicture<6>},
    {"BITMAP", 292, 38, 31, DrawViewPicture<7>},
    {"BITMAP", 293, 38, 31, DrawViewPicture<8>},
    {"BITMAP", 153, 16, 16, DrawOsdIcon<0>},
    {"BITMAP", 154, 16, 16, DrawOsdIcon<1>},
    {"BITMAP", 155, 16, 16, DrawOsdIcon<2>},
    {"BITMAP", 156, 16, 16, DrawOsdIcon<3>},
    {"BITMAP", 159, 16, 16, DrawOsdIcon<4>},
    {"BITMAP", 160, 16, 16, DrawOsdIcon<5>},
    {"PNG", 128, 32, 32, DrawApplicationIcon},
};
// Must stay below the array it takes. Nothing else in this file names it, so its constructor is
// all that carries the table out of this anonymous namespace.
const CSkinTable kInterfaceTable(kInterfaceImages);

#undef STRIP
#undef PNG_STRIP

}  // namespace
