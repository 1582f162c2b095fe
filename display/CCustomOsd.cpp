/*
 * Keeps the texts and state of one tile's overlay and draws them onto the target surface. Setters
 * store a value and raise m_changed when it differs; TakeChanged reports and clears that mark,
 * together with changes in the OSD flag, the tile's file group and its video state. Render holds
 * the text lock for its whole pass and draws title, info line and metadata lines if the OSD is on,
 * then the time or an icon. Backgrounds are filled straight on the surface, while text and icons
 * go through the shared sprite.
 */
#include "display/CCustomOsd.h"

#include "backup/CFileGroup.h"
#include "backup/TextCoding.h"
#include "display/CD3DRender2.h"
#include "display/CDX3DResourceManager.h"
#include "platform/d3d9/ID3DXFont.h"
#include "platform/d3d9/ID3DXSprite.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/d3d9/IDirect3DSurface9.h"
#include "playback/IViewerCore.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr D3DCOLOR kTextColour = 0xFFFFFFFFu;
constexpr D3DCOLOR kShadowColour = 0xFF000000u;
constexpr D3DCOLOR kFillColour = 0x00000000u;
constexpr int kNoDataTexture = 0;
constexpr int kBannerTexture = 1;
// Metadata text tries the fonts of this range from the last down to the first.
constexpr int kFirstMetaFont = 3;
constexpr int kLastMetaFont = 13;

using Guard = std::lock_guard<std::mutex>;

// Stores value in field; true when that changed it.
bool Replace(std::string& field, const std::string& value)
{
    // An equal text reports no change, so setting the same text on every tick does not cause a
    // redraw.
    if (field == value)
        return false;
    field = value;
    return true;
}

// Compares just the six fields that the drawn date and time use; weekday, day of the year and
// daylight saving are left out.
bool SameCalendar(const std::tm& a, const std::tm& b)
{
    return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
           a.tm_mon == b.tm_mon && a.tm_year == b.tm_year;
}

RECT Inflated(RECT r, int by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

SIZE Measure(ID3DXFont* font, const std::string& text, uint32_t format)
{
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT makes the call grow the rectangle to the text's size and draw nothing, so no
    // sprite is needed.
    font->DrawTextA(nullptr, text.c_str(), -1, &r, format | DT_CALCRECT, kTextColour);
    return SIZE{RectWidth(r), RectHeight(r)};
}

}  // namespace

// The tile number passed here is not stored: m_tile stays -1 until SetTileIndex is called.
CCustomOsd::CCustomOsd(DX3DUTIL::CDX3DResourceManager* resources, void* window, int32_t, ITileGroups* owner,
                       IViewerCore* viewer)
    : CDX3DPannel(resources, window, owner), m_viewer(viewer)
{
}

void CCustomOsd::SetTileIndex(int32_t tile)
{
    Guard guard(m_textLock);
    m_tile = tile;
}

void CCustomOsd::SetDisplay(ITileGroups* display)
{
    Guard guard(m_textLock);
    m_display = display;
}

// The surface is kept as a bare pointer, and null makes Render draw nothing.
void CCustomOsd::SetTargetSurface(IDirect3DSurface9* surface)
{
    Guard guard(m_textLock);
    m_target = surface;
}

void CCustomOsd::SetTitle(const std::string& title)
{
    Guard guard(m_textLock);
    // The mark is or-ed in, so an unchanged text cannot clear a change that TakeChanged has yet to
    // report.
    m_changed |= Replace(m_title, title);
}

void CCustomOsd::SetDateTime(const std::tm& calendar)
{
    Guard guard(m_textLock);
    if (!SameCalendar(m_calendar, calendar)) {
        m_calendar = calendar;
        m_changed = true;
    }
}

void CCustomOsd::SetInfoLine(const std::string& info)
{
    Guard guard(m_textLock);
    m_changed |= Replace(m_info, info);
}

void CCustomOsd::SetFreeText(const std::string& text)
{
    Guard guard(m_textLock);
    m_changed |= Replace(m_freeText, text);
}

void CCustomOsd::SetMetaLines(const std::string& label, const std::string& text)
{
    Guard guard(m_textLock);
    m_changed |= Replace(m_meta2, label);
    m_changed |= Replace(m_meta1, text);
}

// Taking the answer clears it, so a second reader would miss changes the first one took.
bool CCustomOsd::TakeChanged()
{
    const bool on = OsdOn();
    ITileGroups* display = nullptr;
    int32_t tile = -1;
    {
        // Display and tile are copied under the lock and queried after it is released. A text set
        // in between is not lost, because m_changed is read under the second lock below.
        Guard guard(m_textLock);
        display = m_display;
        tile = m_tile;
    }
    CFileGroup* group = display ? display->GetTileFileGroup(tile) : nullptr;
    const bool noVideo = group && group->GetNoVideoNow();
    Guard guard(m_textLock);
    // The OSD flag, the file group and the video state have no setter here that could mark a
    // change, so they are compared with the values seen last time.
    const bool changed = m_changed || on != m_seenOsdOn || group != m_seenGroup || noVideo != m_seenNoVideo;
    m_changed = false;
    m_seenOsdOn = on;
    m_seenGroup = group;
    m_seenNoVideo = noVideo;
    return changed;
}

// The getters return copies made under the lock, so the caller may keep the result while a setter
// replaces the text.
std::string CCustomOsd::Title()
{
    Guard guard(m_textLock);
    return m_title;
}

std::string CCustomOsd::InfoLine()
{
    Guard guard(m_textLock);
    return m_info;
}

std::string CCustomOsd::FreeText()
{
    Guard guard(m_textLock);
    return m_freeText;
}

std::string CCustomOsd::MetaLine1()
{
    Guard guard(m_textLock);
    return m_meta1;
}

std::string CCustomOsd::MetaLine2()
{
    Guard guard(m_textLock);
    return m_meta2;
}

std::tm CCustomOsd::DateTime()
{
    Guard guard(m_textLock);
    return m_calendar;
}

// Estimates the cut from the average character width. A title 400 wide with 20 characters in a
// panel of 600 has half = 300 and average = 20, so 300 / 20 - 3 = 12 characters stay.
std::string CCustomOsd::CutTitle(const std::string& title, int32_t measuredWidth, int32_t panelWidth)
{
    const int32_t half = panelWidth / 2;
    if (measuredWidth <= half)
        return title;
    const auto characters = static_cast<int32_t>(Utf8CharacterCount(title));
    // Integer division gives 0 for an empty title or for characters under one pixel on average;
    // the test below keeps that from becoming a divisor.
    const int32_t average = characters > 0 ? measuredWidth / characters : 0;
    if (average <= 0)
        return "...";
    // Three characters' width is given up for the dots. If nothing is left, the dots stand alone.
    const int32_t keep = half / average - 3;
    return keep > 0 ? Utf8PrefixCharacters(title, static_cast<size_t>(keep)) + "..." : "...";
}

// A width of 319 still takes font 0, 320 to 719 font 1, and 720 upwards font 2 with the wider
// margin.
CCustomOsd::SizeClass CCustomOsd::ClassOf(int32_t width)
{
    if (width < 320)
        return {0, 4};
    if (width < 720)
        return {1, 4};
    return {2, 8};
}

bool CCustomOsd::OsdOn() const { return m_viewer && m_viewer->IsOsdOn() != 0; }

// Null when there is no manager, no entry or no font in it; each caller then leaves its text out.
ID3DXFont* CCustomOsd::Font(int index)
{
    DX3DUTIL::FontEntry* entry = m_resources ? m_resources->GetFont(index) : nullptr;
    return entry ? entry->font : nullptr;
}

// The title and the time sit inside the tile, the class's margin away from
// its sides and top: a text at the tile's very edge lies under the grid line
// and the selection frame, and the time of one tile would run into the title
// of the next. The info line keeps its band, moved down by as much, so that
// its fill never covers the title.
RECT CCustomOsd::TopBand() const
{
    const int32_t m = ClassOf(m_width).margin;
    // The height of 20 is provisional: title and time replace it with the measured text height.
    return RECT{m_x + m, m_y + m, m_x + m_width - m, m_y + m + 20};
}

int32_t CCustomOsd::HalfTextWidth() const
{
    // A tile narrower than its two margins gives a negative band width, which counts as 0. A tile
    // 640 wide has a band of 632, so 316 for each text.
    return std::max(RectWidth(TopBand()), 0) / 2;
}

void CCustomOsd::Render(float)
{
    // Held for the whole pass, so the drawing methods read the members directly. They must not
    // call Title() or another locking method, since std::mutex cannot be locked twice by one
    // thread.
    Guard guard(m_textLock);
    if (!m_target || !m_resources)
        return;
    const bool on = OsdOn();
    if (on && !m_title.empty())
        DrawTitle();
    if (on && !m_info.empty())
        DrawInfoLine();
    // The label is drawn together with the page text, so a label without a text does not appear.
    if (on && !m_meta1.empty())
        DrawMetaLines();
    // Runs last because the title's fill spans the whole top band, the time's half included. It
    // also runs with the OSD off, so that the icons still appear.
    DrawTileState();
}

void CCustomOsd::Fill(const RECT& rect)
{
    IDirect3DDevice9* device = m_resources->GetDevice();
    if (!device)
        return;
    // Margins and inflation can carry a rectangle past the surface's edges, so it is cut to the
    // surface first. One lying wholly outside comes out empty and is skipped.
    const RECT clipped{std::max(rect.left, 0), std::max(rect.top, 0),
                       std::min(rect.right, static_cast<int32_t>(m_target->Width())),
                       std::min(rect.bottom, static_cast<int32_t>(m_target->Height()))};
    if (!IsRectEmpty(clipped))
        device->ColorFill(m_target, &clipped, kFillColour);
}

void CCustomOsd::DrawShadowed(ID3DXFont* font, const std::string& text, const RECT& rect, uint32_t format)
{
    ID3DXSprite* sprite = m_resources->GetSprite();
    // The shadow goes first so that the white text covers it where they overlap.
    RECT shadow{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
    font->DrawTextA(sprite, text.c_str(), -1, &shadow, format, kShadowColour);
    RECT place = rect;
    font->DrawTextA(sprite, text.c_str(), -1, &place, format, kTextColour);
}

void CCustomOsd::DrawTitle()
{
    const SizeClass size = ClassOf(m_width);
    ID3DXFont* font = Font(size.font);
    if (!font)
        return;
    const uint32_t format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    // The full title is measured before it is cut: its height sets the band and its width feeds
    // CutTitle, which halves the panel width itself and so is given twice the half.
    const SIZE full = Measure(font, m_title, format);
    RECT r = TopBand();
    r.bottom = r.top + full.cy;
    Fill(r);
    // Title and time each keep to their half of the band.
    DrawShadowed(font, CutTitle(m_title, full.cx, 2 * HalfTextWidth()), r, format);
}

void CCustomOsd::DrawDateTime()
{
    // The calendar starts zeroed, so year 0 means that no time has been set yet.
    if (m_calendar.tm_year == 0)
        return;
    const SizeClass size = ClassOf(m_width);
    ID3DXFont* font = Font(size.font);
    if (!font)
        return;
    char date[32];
    char time[32];
    char both[72];
    // tm_year counts from 1900 and tm_mon from 0.
    std::snprintf(date, sizeof(date), "%04d-%02d-%02d", m_calendar.tm_year + 1900, m_calendar.tm_mon + 1,
                  m_calendar.tm_mday);
    std::snprintf(time, sizeof(time), "%02d:%02d:%02d", m_calendar.tm_hour, m_calendar.tm_min, m_calendar.tm_sec);
    std::snprintf(both, sizeof(both), "%s %s", date, time);
    const uint32_t format = DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
    const SIZE full = Measure(font, both, format);
    RECT r = TopBand();
    r.bottom = r.top + full.cy;
    // Where date and time together exceed their half of the band, the date is dropped and the time
    // stays.
    DrawShadowed(font, full.cx > HalfTextWidth() ? time : both, r, format);
}

void CCustomOsd::DrawInfoLine()
{
    const SizeClass size = ClassOf(m_width);
    ID3DXFont* font = Font(size.font);
    if (!font)
        return;
    // The classes' bands (the larger two grown by their margin) moved down
    // under the title, and kept the margin away from the tile's sides.
    const int32_t m = size.margin;
    // In a tile at y = 0 the bands run from 18 to 46 for font 0, from 20 to 60 for font 1 and from
    // 28 to 84 for font 2.
    RECT r;
    if (size.font == 0)
        r = RECT{m_x + 5, m_y + 14 + m, m_x + m_width - m, m_y + 42 + m};
    else if (size.font == 1)
        r = RECT{m_x + m, m_y + 16 + m, m_x + m_width - m, m_y + 48 + 3 * m};
    else
        r = RECT{m_x + m, m_y + 20 + m, m_x + m_width - m, m_y + 60 + 3 * m};
    Fill(r);
    DrawShadowed(font, m_info, r, DT_WORDBREAK | DT_VCENTER | DT_LEFT);
}

void CCustomOsd::DrawMetaLines()
{
    int k = kLastMetaFont;
    ID3DXFont* font = nullptr;
    SIZE text{0, 0};
    // Looks for the largest font whose text stays under four fifths of the tile's height and half
    // its width: below 384 and 320 in a tile of 640 x 480. The first font of the range is accepted
    // at any size, and unregistered ones are passed over.
    for (; k >= kFirstMetaFont; --k) {
        font = Font(k);
        if (!font)
            continue;
        text = Measure(font, m_meta1, 0);
        if (k == kFirstMetaFont || (text.cy < m_height - m_height / 5 && text.cx < m_width - m_width / 2))
            break;
    }
    // Reached without a font when none fitted and the smallest is not registered.
    if (!font || k < kFirstMetaFont)
        return;
    // Text of 200 x 100 in font 10 on a 640 x 480 tile gives left = 400, bottom = 360 and lift =
    // 20, so line1 covers 400 to 630 across and 340 to 460 down.
    const int32_t left = m_width - text.cx - 20 - 2 * k;
    const int32_t bottom = m_height - text.cy - 20;
    const int32_t lift = 2 * k;
    const RECT line1{m_x + left, m_y + bottom - lift, m_x + m_width - 10, m_y + m_height - lift};
    const RECT drawn1 = Inflated(line1, k >= 8 ? 4 : 3);
    Fill(drawn1);
    DrawShadowed(font, m_meta1, drawn1, DT_WORDBREAK | DT_BOTTOM);
    // The label takes the 20 pixels directly above the text. It is drawn after the fill, whose
    // inflated edge reaches 3 or 4 pixels into that strip.
    const RECT line2{m_x + left, m_y + bottom - lift - 20, m_x + m_width - 10, m_y + bottom - lift};
    DrawShadowed(font, m_meta2, line2, DT_WORDBREAK | DT_BOTTOM | DT_RIGHT);
}

void CCustomOsd::DrawTileState()
{
    if (!m_display)
        return;
    CFileGroup* group = m_display->GetTileFileGroup(m_tile);
    int icon = kBannerTexture;
    // Without a file group the banner shows. With one, running video brings the time and no icon,
    // and missing video brings the no-data icon and no time.
    if (group) {
        if (!group->GetNoVideoNow()) {
            if (m_viewer && m_viewer->IsOsdOn() > 0)
                DrawDateTime();
            return;
        }
        icon = kNoDataTexture;
    }
    DX3DUTIL::TextureEntry* entry = m_resources->GetTexture(icon);
    ID3DXSprite* sprite = m_resources->GetSprite();
    if (!entry || !entry->texture || !sprite)
        return;
    // Half the tile minus half the picture centres the icon, whatever the size of the texture.
    const D3DXVECTOR3 position{static_cast<float>(m_x + m_width / 2 - entry->width / 2),
                               static_cast<float>(m_y + m_height / 2 - entry->height / 2), 0.f};
    sprite->Draw(entry->texture, nullptr, nullptr, &position, 0xFFFFFFFFu);
}
