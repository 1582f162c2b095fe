// Layouts, paging, selection, flashing, zoom and aspect geometry, and the grid
// of the tile renderer.
#include "display/CD3DRender2.h"

#include "display/ViewLayout.h"
#include "platform/d3d9/ID3DXLine.h"
#include "platform/d3d9/IDirect3DDevice9.h"
#include "platform/core/CAutoLock.h"

#include <algorithm>

namespace {

constexpr D3DCOLOR kFlashColour = 0xFFFF0000u;
// Draws per half period: counts 0 to 4 show the outline, 5 to 9 hide it, 10 to 14 show it again.
constexpr int32_t kFlashPhase = 5;
// A flash lasts 56 draws, counts 0 to 55. The outline shows six times, the last during counts 50
// to 54.
constexpr int32_t kFlashLastCount = 55;
constexpr int32_t kZoomMinimum = 10;

// Moves the pair up so that the first value is not negative.
void ShiftToZero(int32_t& first, int32_t& second)
{
    // Both ends move by the same amount, so the length is kept: -6 and 20 become 0 and 26.
    if (first < 0) {
        const int32_t shift = -first;
        first += shift;
        second += shift;
    }
}

// The remainder follows the sign of v, so this rounds towards zero: 7 gives 4 and -3 gives 0.
// MapWindowToPicture shifts its values to zero or above first.
int32_t DownTo4(int32_t v) { return v - v % 4; }

// With 16,777,216 as the limit on either side of zero, the widest rectangle is 33,554,432 pixels,
// which still fits 32 bits.
constexpr int32_t kZoomCoordinateBound = 1 << 24;

bool WithinZoomBound(const RECT& r)
{
    for (int32_t v : {r.left, r.top, r.right, r.bottom})
        if (v < -kZoomCoordinateBound || v > kZoomCoordinateBound)
            return false;
    return true;
}

}  // namespace

// Shows the page that holds the selected tile. Each tile gets a cell, lends itself to an unused
// cell or is taken off the page, and then the kept pictures are drawn again from their surfaces.
void CD3DRender2::ApplyLayout(int32_t layout)
{
    const ViewLayout* entry = GetViewLayout(layout);
    const uint32_t n = m_tileCount;
    // A layout with more cells than there are tiles is refused before anything changes. The loop
    // below relies on this to visit each tile exactly once.
    if (!entry || !m_tiles || n == 0 || n < entry->tiles)
        return;
    // Integer division leaves spare pixels at the right and bottom: a width of 1000 in 3 columns
    // gives cells of 333 and one uncovered pixel.
    const int32_t cw = m_szWindow.cx / entry->columns;
    const int32_t ch = m_szWindow.cy / entry->rows;
    // Rounds the selection down to a page boundary: tile 6 with 4 cells per page gives 6 / 4 * 4 =
    // 4.
    const uint32_t pageStart = static_cast<uint32_t>(m_selectedTile) / entry->tiles * entry->tiles;
    {
        // The renderer lock is taken before the tile locks, as in UploadTile. Taking them in the
        // opposite order elsewhere could deadlock the two threads.
        CAutoLock lock(m_lock);
        if (m_pCompositeSurface && m_pd3dDevice)
            m_pd3dDevice->ColorFill(m_pCompositeSurface, nullptr, m_backgroundColour);
        // Starts at the page and wraps round. With 6 tiles, 4 cells and page start 4, tiles 4 and
        // 5 are placed, tiles 0 and 1 carry the two empty cells, and tiles 2 and 3 go off the
        // page.
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t i = pageStart + k;
            const uint32_t j = i % n;
            RECT cell{};
            if (k < entry->tiles) {
                const LayoutCell& c = entry->cells[k];
                cell = RECT{c.left * cw, c.top * ch, c.right * cw, c.bottom * ch};
            }
            if (k < entry->tiles && i < n) {
                TileState& tile = m_tiles[i];
                {
                    CAutoLock tileLock(tile.lock);
                    tile.tileRect = cell;
                    tile.emptyCellRect = RECT{};
                    tile.onPage = true;
                    ComputeCornerRect(tile);
                }
                // Comes after the cell is stored and before any pending zoom, because the zoom is
                // measured against this rectangle when the aspect is kept.
                ComputeAspectRect(static_cast<int32_t>(i));
                {
                    // A picture kept before the tile had a cell gets its zoom now.
                    CAutoLock tileLock(tile.lock);
                    // While the window has no size the cell is empty, and the zoom stays pending
                    // for a later layout.
                    if (tile.zoomPending && !IsRectEmpty(tile.tileRect)) {
                        tile.zoomPending = false;
                        ApplyPictureZoom(static_cast<int32_t>(i), tile.pendingZoom);
                    }
                }
            } else if (k < entry->tiles) {
                // The page has run past the last tile. A tile from before the page start carries
                // the empty cell, so that DrawGrid can frame it, while its own tileRect stays
                // empty.
                TileState& tile = m_tiles[j];
                {
                    CAutoLock tileLock(tile.lock);
                    tile.tileRect = RECT{};
                    tile.emptyCellRect = cell;
                    tile.onPage = false;
                }
                if (m_pCompositeSurface && m_pd3dDevice && !IsRectEmpty(cell))
                    m_pd3dDevice->ColorFill(m_pCompositeSurface, &cell, m_emptyCellColour);
            } else {
                // Off the page: neither its cell nor an earlier empty cell
                // is drawn any more.
                TileState& tile = m_tiles[i < n ? i : j];
                CAutoLock tileLock(tile.lock);
                tile.tileRect = RECT{};
                tile.emptyCellRect = RECT{};
                tile.onPage = false;
            }
        }
        // Tiles off the page answer -1 and draw nothing.
        for (uint32_t i = 0; i < n; ++i)
            RefreshTile(static_cast<int32_t>(i));
        MarkSceneDirty();
        MarkOsdDirty();
    }
    PostNotify(kNotifyLayoutApplied, m_selectedTile, layout);
    // A refused layout returns before this line, so GetLayoutTileCount and GetLayoutGrid go on
    // describing the previous one.
    m_layout = layout;
}

int CD3DRender2::GetLayoutTileCount() const
{
    const ViewLayout* entry = GetViewLayout(m_layout);
    return entry ? static_cast<int>(entry->tiles) : -1;
}

// Either pointer may be null. With an unknown layout both outputs keep their old values.
void CD3DRender2::GetLayoutGrid(int* columns, int* rows) const
{
    const ViewLayout* entry = GetViewLayout(m_layout);
    if (!entry)
        return;
    if (columns)
        *columns = entry->columns;
    if (rows)
        *rows = entry->rows;
}

int CD3DRender2::SelectTile(int32_t tile)
{
    if (!ValidTile(tile))
        return -1;
    if (tile == m_selectedTile)
        return tile;
    // Stored before the size is passed on, because ApplyLayout derives the page from the
    // selection. The window size itself is unchanged.
    m_selectedTile = tile;
    SetWindowSize(static_cast<uint32_t>(m_szWindow.cx), static_cast<uint32_t>(m_szWindow.cy));
    PostNotify(kNotifySelectionChanged, tile, 0);
    return tile;
}

// Returns the first tile whose cell holds the point. Tiles off the page have an empty rectangle
// and cannot match, nor can an empty cell, and both give -1.
int CD3DRender2::TileAtPoint(int32_t x, int32_t y)
{
    for (uint32_t i = 0; m_tiles && i < m_tileCount; ++i) {
        CAutoLock tileLock(m_tiles[i].lock);
        if (PtInRect(m_tiles[i].tileRect, x, y))
            return static_cast<int>(i);
    }
    return -1;
}

int CD3DRender2::HitTestSelect(int32_t x, int32_t y)
{
    const int tile = TileAtPoint(x, y);
    if (tile < 0)
        return -1;
    // A tile that can be hit is already on the page, so the page start stays the same. Unlike
    // SelectTile, this needs no new layout, only a redrawn selection outline.
    if (tile != m_selectedTile) {
        m_selectedTile = tile;
        MarkOsdDirty();
        PostNotify(kNotifySelectionChanged, tile, 0);
    }
    return tile;
}

void CD3DRender2::FlashTile(int32_t tile)
{
    if (!ValidTile(tile))
        return;
    // There is one flash at a time: a second call moves it to the new tile and starts the count
    // again.
    m_flashingTile = tile;
    m_flashCounter = 0;
    SetWindowSize(static_cast<uint32_t>(m_szWindow.cx), static_cast<uint32_t>(m_szWindow.cy));
}

int CD3DRender2::GetTileRect(int32_t tile, RECT* rect)
{
    if (!ValidTile(tile) || !rect)
        return 0;
    CAutoLock tileLock(m_tiles[tile].lock);
    *rect = m_tiles[tile].tileRect;
    return 1;
}

// Gives the area the picture is stretched into. With the aspect kept, that area is empty as long
// as the tile has no picture.
int CD3DRender2::GetPictureRect(int32_t tile, RECT* rect)
{
    if (!ValidTile(tile) || !rect)
        return 0;
    CAutoLock tileLock(m_tiles[tile].lock);
    *rect = m_tiles[tile].keepAspect ? m_tiles[tile].aspectRect : m_tiles[tile].tileRect;
    return 1;
}

// Only the flag changes here. ComputeAspectRect works out the fitted rectangle whatever the flag
// says, so the next upload or refresh can switch to it at once.
void CD3DRender2::SetKeepAspect(int32_t tile, int keep)
{
    if (ValidTile(tile))
        m_tiles[tile].keepAspect = keep;
}

int CD3DRender2::GetKeepAspect(int32_t tile) const { return ValidTile(tile) ? m_tiles[tile].keepAspect.load() : 0; }

int CD3DRender2::IsZoomOn(int32_t tile) const { return ValidTile(tile) ? m_tiles[tile].zoomOn.load() : 0; }

void CD3DRender2::SetDragZoomMode(int32_t tile, int on)
{
    if (ValidTile(tile))
        m_tiles[tile].dragZoomMode = on;
}

int CD3DRender2::GetDragZoomMode(int32_t tile) const
{
    return ValidTile(tile) ? m_tiles[tile].dragZoomMode.load() : 0;
}

// The caller holds the tile lock. The result sits five pixels in from the bottom right corner,
// about a quarter of the tile high. A 400 by 300 tile at the origin gives top 221, bottom 295,
// left 273 and right 395.
void CD3DRender2::ComputeCornerRect(TileState& tile)
{
    const RECT& r = tile.tileRect;
    RECT c;
    c.bottom = r.bottom - 5;
    const int32_t h1 = c.bottom - r.top;
    c.top = c.bottom - h1 / 4;
    const int32_t h2 = c.bottom - c.top;
    c.top -= h2 % 4;
    const int32_t w = (c.bottom - c.top) * 4 / 3;
    c.right = r.right - 5;
    c.left = c.right - w;
    c.left -= w / 4;
    tile.cornerRect = c;
}

RECT CD3DRender2::CornerRect(int32_t tile)
{
    if (!ValidTile(tile))
        return RECT{};
    CAutoLock tileLock(m_tiles[tile].lock);
    return m_tiles[tile].cornerRect;
}

RECT CD3DRender2::ZoomSource(int32_t tile)
{
    if (!ValidTile(tile))
        return RECT{};
    CAutoLock tileLock(m_tiles[tile].lock);
    return m_tiles[tile].zoomSource;
}

// Fits the picture's proportions into the cell and centres it. UploadTile calls this with the tile
// lock already held, so that lock must be one its own thread can take again.
void CD3DRender2::ComputeAspectRect(int32_t index)
{
    if (!ValidTile(index))
        return;
    TileState& tile = m_tiles[index];
    CAutoLock tileLock(tile.lock);
    if (!tile.surface || tile.width == 0 || tile.height == 0) {
        tile.aspectRect = RECT{};
        return;
    }
    const RECT& t = tile.tileRect;
    // Producers give positive aspect values; the picture size stands in for
    // any that are not, rather than dividing by zero.
    int64_t aw = tile.aspectWidth;
    int64_t ah = tile.aspectHeight;
    if (aw <= 0 || ah <= 0) {
        aw = tile.width;
        ah = tile.height;
    }
    // Full width is tried first, in 64 bits so that the products cannot overflow. A 400 by 400
    // cell at 16:9 gives 400 by 225, placed 87 pixels down.
    int64_t w = RectWidth(t);
    int64_t h = w * ah / aw;
    // Too tall, so the height decides the width instead. A 400 by 200 cell at 16:9 gives width
    // 355, and the height worked out again from that is 199.
    if (RectHeight(t) < h) {
        w = RectHeight(t) * aw / ah;
        h = w * ah / aw;
    }
    RECT a;
    a.left = w < RectWidth(t) ? t.left + static_cast<int32_t>((RectWidth(t) - w) / 2) : t.left;
    a.top = h < RectHeight(t) ? t.top + static_cast<int32_t>((RectHeight(t) - h) / 2) : t.top;
    a.right = a.left + static_cast<int32_t>(w);
    a.bottom = a.top + static_cast<int32_t>(h);
    tile.aspectRect = a;
}

// Turns a window rectangle, measured within the frame the picture is drawn in, into picture
// pixels. Returns false and leaves rect alone when a size is zero or the frame is empty, since the
// scaling divides by the frame.
bool CD3DRender2::MapWindowToPicture(const TileState& tile, const RECT& frame, RECT& rect) const
{
    const int64_t pw = tile.width;
    const int64_t ph = tile.height;
    const int64_t fw = RectWidth(frame);
    const int64_t fh = RectHeight(frame);
    if (pw == 0 || ph == 0 || fw <= 0 || fh <= 0)
        return false;
    // A 1920 by 1080 picture in a 640 by 360 frame at the origin scales by 3. Window 50, 50, 150,
    // 110 becomes 150, 150, 450, 330, and after rounding 148, 148, 448, 328.
    auto left = static_cast<int32_t>((rect.left - frame.left) * pw / fw);
    auto top = static_cast<int32_t>((rect.top - frame.top) * ph / fh);
    auto right = static_cast<int32_t>(left + RectWidth(rect) * pw / fw);
    auto bottom = static_cast<int32_t>(top + RectHeight(rect) * ph / fh);
    ShiftToZero(left, right);
    ShiftToZero(top, bottom);
    left = DownTo4(left);
    top = DownTo4(top);
    // The limit is applied after rounding, so the edge stays within the picture even when its size
    // is not a multiple of four.
    right = std::min(DownTo4(right), static_cast<int32_t>(pw));
    bottom = std::min(DownTo4(bottom), static_cast<int32_t>(ph));
    rect = RECT{left, top, right, bottom};
    return true;
}

// A null rectangle changes only the on flag and keeps the last source area. A tile without a
// surface ignores the call altogether, flag included.
void CD3DRender2::SetZoomSource(int32_t index, int on, const RECT* windowRect)
{
    if (!ValidTile(index))
        return;
    TileState& tile = m_tiles[index];
    CAutoLock tileLock(tile.lock);
    if (!tile.surface)
        return;
    // Window pixels far beyond any screen are no zoom rectangle; within the
    // bound every width and product below fits its type.
    if (windowRect && !WithinZoomBound(*windowRect))
        windowRect = nullptr;
    if (windowRect) {
        RECT r = *windowRect;
        bool adjusted = false;
        // A rectangle that is too narrow grows leftwards from its right edge: 100 to 104 becomes
        // 94 to 104.
        if (RectWidth(r) < kZoomMinimum || r.left < 0) {
            adjusted = true;
            r.left = r.right - kZoomMinimum;
            ShiftToZero(r.left, r.right);
        }
        if (RectHeight(r) < kZoomMinimum || r.top < 0) {
            adjusted = true;
            r.top = r.bottom - kZoomMinimum;
            ShiftToZero(r.top, r.bottom);
        }
        const RECT& k = tile.cornerRect;
        // A tile too small for a corner rectangle gives no proportion to keep.
        if (adjusted && RectWidth(k) > 0) {
            // The height follows the corner rectangle's proportions. With a corner of 122 by 74, a
            // width of 10 gives a height of 6.
            const int32_t hz = static_cast<int32_t>(static_cast<int64_t>(RectWidth(r)) * RectHeight(k) / RectWidth(k));
            r.bottom = r.top + hz;
            // Keeps the adjusted rectangle from reaching below the corner rectangle by moving it
            // up without changing its height.
            if (k.bottom < r.top + hz) {
                r.top = k.bottom - hz;
                r.bottom = k.bottom;
            }
        }
        // Must be the same frame the picture is stretched into, or the zoom would show a different
        // part than the one marked in the window.
        const RECT& frame = tile.keepAspect ? tile.aspectRect : tile.tileRect;
        if (MapWindowToPicture(tile, frame, r))
            tile.zoomSource = r;
    }
    tile.zoomOn = on;
}

int CD3DRender2::GetPictureSize(int32_t tile, SIZE* size)
{
    if (!ValidTile(tile))
        return 0;
    CAutoLock lock(m_lock);
    CAutoLock tileLock(m_tiles[tile].lock);
    if (!m_tiles[tile].surface)
        return 0;
    if (size)
        *size = SIZE{static_cast<int32_t>(m_tiles[tile].width), static_cast<int32_t>(m_tiles[tile].height)};
    return 1;
}

// Blanks the tile but keeps its cell and surface. The zero size makes the next upload create a new
// surface and take that picture's aspect and zoom.
void CD3DRender2::ClearTile(int32_t index)
{
    if (!ValidTile(index))
        return;
    CAutoLock lock(m_lock);
    TileState& tile = m_tiles[index];
    CAutoLock tileLock(tile.lock);
    tile.width = tile.height = 0;
    tile.zoomOn = 0;
    tile.zoomPending = false;
    tile.keepAspect = 0;
    tile.dragZoomMode = 0;
    tile.frameTime1 = 0;
    tile.frameTime2 = 0;
    if (!IsRectEmpty(tile.tileRect) && m_pd3dDevice && m_pCompositeSurface) {
        m_pd3dDevice->ColorFill(m_pCompositeSurface, &tile.tileRect, m_backgroundColour);
        MarkSceneDirty();
    }
}

void CD3DRender2::ResetTileFrameTime(int32_t index)
{
    if (!ValidTile(index))
        return;
    CAutoLock lock(m_lock);
    CAutoLock tileLock(m_tiles[index].lock);
    m_tiles[index].frameTime1 = 0;
    m_tiles[index].frameTime2 = 0;
}

// Stores the times without marking the OSD as changed, which NoteTileFrameTimes does for uploaded
// pictures.
void CD3DRender2::SetTileFrameTimes(int32_t index, LocalSeconds time1, FrameTime time2)
{
    if (!ValidTile(index))
        return;
    m_tiles[index].frameTime1 = time1;
    m_tiles[index].frameTime2 = time2;
}

LocalSeconds CD3DRender2::GetTileFrameTime(int32_t index) const
{
    return ValidTile(index) ? m_tiles[index].frameTime1.load() : 0;
}

FrameTime CD3DRender2::GetTileFrameTime2(int32_t index) const
{
    return ValidTile(index) ? m_tiles[index].frameTime2.load() : 0;
}

// The first corner is repeated to close the outline. For a right edge at 400, lastPixelInside
// draws at 399, otherwise insets 1 and 2 draw at 399 and 398.
void CD3DRender2::OutlineRect(const RECT& rect, int inset, bool lastPixelInside, D3DCOLOR colour)
{
    const float l = static_cast<float>(rect.left + inset);
    const float t = static_cast<float>(rect.top + inset);
    const float r = static_cast<float>(lastPixelInside ? rect.right - 1 : rect.right - inset);
    const float b = static_cast<float>(lastPixelInside ? rect.bottom - 1 : rect.bottom - inset);
    const D3DXVECTOR2 points[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    m_pLine->Draw(points, 5, colour);
}

void CD3DRender2::DrawFlashing(int firstInset, int lastInset)
{
    const int32_t flashing = m_flashingTile;
    // A flashing tile that is off the page does not advance the count, so its flash waits until it
    // has a cell again.
    if (flashing < 0 || !ValidTile(flashing) || IsRectEmpty(m_tiles[flashing].tileRect))
        return;
    const RECT rect = m_tiles[flashing].tileRect;
    if ((m_flashCounter / kFlashPhase) % 2 == 0)
        for (int d = firstInset; d <= lastInset; ++d)
            OutlineRect(rect, d, m_layout == 0, kFlashColour);
    // The count advances once per DrawGrid call, so the flashing speed follows the OSD redraws and
    // not a clock.
    if (++m_flashCounter > kFlashLastCount) {
        m_flashingTile = -1;
        m_flashCounter = 0;
    }
}

// Layout 0 outlines the selected tile on its outermost pixels. Other layouts draw the grid first,
// then the selection one and two pixels inside it. There, forDisplay set to 0 leaves the selection
// out.
void CD3DRender2::DrawGrid(int forDisplay)
{
    CAutoLock lock(m_lock);
    if (!m_pLine || !m_tiles)
        return;
    m_pLine->SetWidth(1.f);
    m_pLine->Begin();
    const int32_t selected = m_selectedTile;
    const RECT selectedRect = ValidTile(selected) ? m_tiles[selected].tileRect : RECT{};
    if (m_layout == 0) {
        if (!IsRectEmpty(selectedRect))
            OutlineRect(selectedRect, 0, true, m_selectionColour);
        DrawFlashing(0, 0);
    } else {
        for (uint32_t i = 0; i < m_tileCount; ++i) {
            const TileState& tile = m_tiles[i];
            const RECT& r = IsRectEmpty(tile.tileRect) ? tile.emptyCellRect : tile.tileRect;
            if (IsRectEmpty(r))
                continue;
            const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
            const float rr = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
            // Three sides only: the left side comes from the right edge of the neighbouring cell,
            // or from the client edge line drawn after the loop.
            const D3DXVECTOR2 open[4] = {{l, t}, {rr, t}, {rr, b}, {l, b}};
            m_pLine->Draw(open, 4, m_gridColour);
        }
        const D3DXVECTOR2 leftEdge[2] = {{static_cast<float>(m_clientRect.left), static_cast<float>(m_clientRect.top)},
                                         {static_cast<float>(m_clientRect.left), static_cast<float>(m_clientRect.bottom)}};
        m_pLine->Draw(leftEdge, 2, m_gridColour);
        if (forDisplay && !IsRectEmpty(selectedRect))
            for (int d = 1; d <= 2; ++d)
                OutlineRect(selectedRect, d, false, m_selectionColour);
        // Drawn last and with the same insets as the selection, so a flash covers the selection
        // outline while it shows.
        DrawFlashing(1, 2);
    }
    m_pLine->End();
}
