// The render worker's Warplens settings, positions and mouse steering; all
// under the dewarp lock.
#include <algorithm>

#include "platform/core/CAutoLock.h"
#include "playback/CChannelRenderer.h"
#include "playback/ITileDisplay.h"

namespace {

enum FisheyeEvent { kMouseDown = 0, kMouseUp = 1, kDoubleClick = 2, kMouseMove = 3 };

// Codes 2, 3 and 4 count as flat. Double clicks and wheel steps are ignored in these views, while
// button and move events still reach the library.
bool IsFlatView(int32_t viewCode) { return viewCode >= 2 && viewCode <= 4; }

}  // namespace

void CChannelRenderer::SetFisheyeMode(int32_t lens, int32_t mount, int32_t viewCode)
{
    // Lens 0 changes nothing: the handle, mount and view stay as they were and no redraw is asked
    // for.
    if (lens == 0)
        return;
    {
        CAutoLock guard(m_dewarpLock);
        const WarplensTable* table = GetWarplensTable();
        if (!table || !table->FISHEYE_init)
            return;
        // A handle is made for one camera type, so another lens ends it. The same lens keeps its
        // handle and only gets the new mount and view.
        if (lens != m_lensId.load()) {
            m_lensId = lens;
            if (m_handle && table->FISHEYE_term)
                table->FISHEYE_term(m_handle);
            m_handle = nullptr;
        }
        // Also reached with an unchanged lens when an earlier init gave no handle, so each call
        // tries again.
        if (!m_handle)
            m_handle = table->FISHEYE_init(CameraTypeOfLens(lens));
        m_mount = mount;
        m_viewCode = viewCode;
        if (m_handle && table->FISHEYE_SetViewMode)
            table->FISHEYE_SetViewMode(m_handle, MountTypeOf(mount), ViewModeOf(viewCode));
        m_viewChanged = 1;
    }
    RequestRedraw();
}

void CChannelRenderer::SetPositions(int32_t count, const ViewPositionRecord* records)
{
    CAutoLock guard(m_dewarpLock);
    const WarplensTable* table = GetWarplensTable();
    // Positions that arrive before SetFisheyeMode has made a handle are dropped, not kept for
    // later.
    if (!m_handle || count <= 0 || !records || !table || !table->FISHEYE_SetPosition)
        return;
    WarplensPtzList list{};
    // The list has room for nine; a file may claim more.
    list.count = std::min(count, kWarplensMaxPositions);
    for (int32_t i = 0; i < list.count; ++i)
        list.entries[i] = {records[i].pan, records[i].tilt, records[i].zoom};
    table->FISHEYE_SetPosition(m_handle, &list);
}

void CChannelRenderer::GetPositions(int32_t* count, ViewPositionRecord* records)
{
    CAutoLock guard(m_dewarpLock);
    const WarplensTable* table = GetWarplensTable();
    // An early return leaves count and records untouched, so the caller must set count beforehand.
    if (!m_handle || !count || !records || !table || !table->FISHEYE_GetPosition)
        return;
    // The caller's array needs room for kWarplensMaxPositions records: a reported count of 12 is
    // cut to nine, a negative one to zero.
    WarplensPtzList list{};
    table->FISHEYE_GetPosition(m_handle, &list);
    *count = std::clamp(list.count, 0, kWarplensMaxPositions);
    for (int32_t i = 0; i < *count; ++i) {
        records[i].pan = float(list.entries[i].pan);
        records[i].tilt = float(list.entries[i].tilt);
        records[i].zoom = float(list.entries[i].zoom);
    }
}

bool CChannelRenderer::MouseCall(int event, int16_t steps, int16_t x, int16_t y, bool wheel)
{
    // Held across the library call, so SetFisheyeMode cannot end the handle while it is in use.
    // True means only that the library was called, not that the view moved.
    CAutoLock guard(m_dewarpLock);
    const WarplensTable* table = GetWarplensTable();
    ITileDisplay* display = GetTileDisplay();
    if (!m_handle || !table || !display)
        return false;
    const TileRect r = display->GetTileRect(m_tile.load());
    if (wheel) {
        if (!table->FISHEYE_MouseWheel)
            return false;
        table->FISHEYE_MouseWheel(m_handle, steps, x, y, r.left, r.top, r.right, r.bottom);
    } else {
        if (!table->FISHEYE_MouseEvent)
            return false;
        table->FISHEYE_MouseEvent(m_handle, event, x, y, r.left, r.top, r.right, r.bottom);
    }
    return true;
}

void CChannelRenderer::FisheyeMouseDown(int16_t x, int16_t y)
{
    if (MouseCall(kMouseDown, 0, x, y, false)) {
        RequestRedraw();
        m_dragging = 1;
    }
}

void CChannelRenderer::FisheyeMouseUp(int16_t x, int16_t y)
{
    // Cleared before the call, so a drag ends even when the handle or tile window has gone and
    // MouseCall returns false.
    m_dragging = 0;
    if (MouseCall(kMouseUp, 0, x, y, false)) {
        m_dragging = 0;
        RequestRedraw();
    }
}

void CChannelRenderer::FisheyeDoubleClick(int16_t x, int16_t y)
{
    if (IsFlatView(m_viewCode.load()))
        return;
    if (MouseCall(kDoubleClick, 0, x, y, false))
        RequestRedraw();
}

void CChannelRenderer::FisheyeMouseMove(int16_t x, int16_t y)
{
    if (MouseCall(kMouseMove, 0, x, y, false)) {
        // The library receives moves for every lens, but only lenses 1 and 4 ask for a redraw
        // here.
        const int32_t lens = m_lensId.load();
        if (lens == 1 || lens == 4)
            RequestRedraw();
    }
}

void CChannelRenderer::FisheyeMouseWheel(int16_t steps, int16_t, int16_t x, int16_t y)
{
    if (IsFlatView(m_viewCode.load()))
        return;
    // The event argument is not used for a wheel call.
    if (MouseCall(0, steps, x, y, true))
        RequestRedraw();
}
