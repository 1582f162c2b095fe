// Keyboard and mouse input of the display, turned into notification records
// with the window-message values the parent reads.
#include "ui/tiles/CDisplayLib.h"

#include "display/CWindowMessageEvent.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// Qt key to the virtual-key code the parent's handlers compare against.
uint32_t VirtualKey(int key)
{
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<uint32_t>(key);  // same values as the ASCII capitals and digits
    // Both ranges are contiguous, so the offset carries over: F5 is 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + static_cast<uint32_t>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Period: return 0xBE;
    // An unmapped key gives 0. OnKey still sends the record, with key 0 and the scan code in the
    // key data.
    default: return 0;
    }
}

uint32_t KeypadVirtualKey(int key)
{
    // Keypad digits have codes of their own: keypad 5 is 0x65, while 5 in the main row is 0x35.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x60 + static_cast<uint32_t>(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Minus: return 0x6D;
    case Qt::Key_Period: return 0x6E;
    case Qt::Key_Slash: return 0x6F;
    // Keys that do not differ on the keypad use the common table, such as Enter (0x0D) or Home
    // with Num Lock off (0x24).
    default: return VirtualKey(key);
    }
}

intptr_t PackPoint(int x, int y)
{
    // x goes in the low word and y in the high word, each cut to 16 bits: (10, 20) becomes
    // 0x0014000A and (-5, 3) becomes 0x0003FFFB.
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

// The unsigned and the signed reading of lParam's two words.
int LowWord(intptr_t l) { return static_cast<int>(static_cast<uint32_t>(l) & 0xFFFFu); }
int HighWord(intptr_t l) { return static_cast<int>((static_cast<uint32_t>(l) >> 16) & 0xFFFFu); }
// For a packed x of -5 LowWord gives 65531 and this gives -5. Hit tests use the signed pair, so a
// point left of or above the window stays negative.
int SignedLow(intptr_t l) { return static_cast<int16_t>(LowWord(l)); }
int SignedHigh(intptr_t l) { return static_cast<int16_t>(HighWord(l)); }

}  // namespace

// Shared by OnKey and the tile window's event filter, so both describe a key in the same way. With
// scan code 0x1E a first press gives 0x001E0001, a repeated press 0x401E0001 and a release
// 0xC01E0001.
void KeyMessageOf(const QKeyEvent& event, bool down, uint32_t* key, uint32_t* data)
{
    // The modifier separates keys that share a Qt code: plus is 0x6B on the keypad and 0xBB
    // elsewhere.
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    *key = keypad ? KeypadVirtualKey(event.key()) : VirtualKey(event.key());
    // Repeat count 1, the scan code, and for a release the previous-state and
    // transition bits; an auto-repeated press has the previous-state bit.
    *data = 1u | ((event.nativeScanCode() & 0xFFu) << 16);
    if (!down)
        *data |= 0xC0000000u;
    else if (event.isAutoRepeat())
        *data |= 0x40000000u;
}

bool CDisplayLib::Hooked(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // True means the hook has consumed the message and the caller must stop. Without a hook
    // nothing is consumed.
    return m_hook && m_hook(this, message, wParam, lParam, m_callbackUser) != 0;
}

DisplayNotify CDisplayLib::Record(int32_t code) const
{
    // Fields not set here keep the defaults of DisplayNotify; callers fill in those their code
    // needs.
    DisplayNotify record;
    record.window = const_cast<CDisplayLib*>(this);
    record.code = code;
    return record;
}

void CDisplayLib::Send(DisplayNotify record)
{
    if (!m_parentObject)
        return;
    // sendEvent runs the parent's handler before it returns, so the event can live on the stack.
    // That handler may call back into this object, even Destroy(), which is why the mouse handlers
    // test m_renderer again after sending.
    CWindowMessageEvent event(WM_DISPLAYLIB_NOTIFY, record);
    QCoreApplication::sendEvent(m_parentObject, &event);
}

RECT CDisplayLib::PictureRectOf(int32_t tile)
{
    // Zeroed first, so without a renderer the result is an empty rectangle at the origin and
    // offsets taken from it are plain window coordinates.
    RECT r{};
    if (m_renderer)
        m_renderer->GetPictureRect(tile, &r);
    return r;
}

// With the picture at left 200 and top 50, a click at (260, 80) is reported as (60, 30). The
// rectangle is read before the send and returned, so the caller works with the one the record was
// based on.
RECT CDisplayLib::SendRelative(int32_t code, int32_t tile, intptr_t lParam)
{
    const RECT r = PictureRectOf(tile);
    DisplayNotify record = Record(code);
    record.x = LowWord(lParam) - r.left;
    record.y = HighWord(lParam) - r.top;
    Send(record);
    return r;
}

void CDisplayLib::OnKey(QKeyEvent* event, bool down)
{
    uint32_t key = 0;
    uint32_t data = 0;
    KeyMessageOf(*event, down, &key, &data);
    const uint32_t message = down ? WM_KEYDOWN : WM_KEYUP;
    // The hook comes first; a nonzero answer means the parent gets no record from here.
    if (Hooked(message, key, static_cast<intptr_t>(data)))
        return;
    DisplayNotify record = Record(down ? kNotifyKeyDown : kNotifyKeyUp);
    // Keys belong to the selected tile, not to the one under the pointer; without a renderer the
    // tile is -1.
    record.tile = m_renderer ? m_renderer->GetSelectedTile() : -1;
    record.key = key;
    record.keyData = data;
    Send(record);
}

void CDisplayLib::keyPressEvent(QKeyEvent* event) { OnKey(event, true); }

void CDisplayLib::keyReleaseEvent(QKeyEvent* event) { OnKey(event, false); }

void CDisplayLib::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const intptr_t l = PackPoint(p.x(), p.y());
    if (Hooked(WM_MOUSEMOVE, 0, l) || !m_renderer)
        return;
    // Moves are reported against the selected tile's picture even when the pointer is over another
    // tile. With no selection nothing is sent.
    const int s = m_renderer->GetSelectedTile();
    if (s >= 0)
        SendRelative(kNotifyMouseMove, s, l);
}

void CDisplayLib::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const intptr_t l = PackPoint(p.x(), p.y());
    if (Hooked(WM_LBUTTONDOWN, 1, l) || !m_renderer)
        return;
    // The focus is taken before the hit test, so a click that hits no tile still brings the
    // keyboard here.
    setFocus(Qt::MouseFocusReason);
    const int t = m_renderer->HitTestSelect(SignedLow(l), SignedHigh(l));
    if (t < 0)
        return;
    const RECT r = SendRelative(kNotifyLeftButtonDown, t, l);
    m_buttonDown = true;
    m_pressX = LowWord(l);
    m_pressY = HighWord(l);
    m_pressedRect = r;
    // The parent's handler has run inside SendRelative, so the renderer is tested again before
    // use.
    if (m_renderer && m_renderer->IsZoomOn(t)) {
        setCursor(Qt::PointingHandCursor);
    } else if (m_renderer && m_renderer->GetDragZoomMode(t)) {
        // The selection starts with no width or height at the press point. While it stays that way
        // mouseReleaseEvent sees it as empty and does not change the zoom.
        m_dragRect = RECT{m_pressX, m_pressY, m_pressX, m_pressY};
        m_renderer->RefreshTile(t);
    }
}

void CDisplayLib::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const intptr_t l = PackPoint(p.x(), p.y());
    if (event->button() == Qt::RightButton) {
        if (Hooked(WM_RBUTTONUP, 0, l))
            return;
        DisplayNotify record = Record(kNotifyRightButtonUp);
        // A right click only looks up the tile under the pointer and leaves the selection to
        // others. Its coordinates are those of the window, while a left release is reported
        // relative to the selected tile's picture.
        record.tile = m_renderer ? m_renderer->TileAtPoint(SignedLow(l), SignedHigh(l)) : -1;
        record.x = LowWord(l);
        record.y = HighWord(l);
        Send(record);
        return;
    }
    // The button is tested first, so the hook is not asked about the middle or extra buttons.
    if (event->button() != Qt::LeftButton || Hooked(WM_LBUTTONUP, 0, l))
        return;
    m_buttonDown = false;
    if (!m_renderer)
        return;
    const int s = m_renderer->GetSelectedTile();
    if (s < 0)
        return;
    SendRelative(kNotifyLeftButtonUp, s, l);
    if (!m_renderer)
        return;
    if (m_renderer->IsZoomOn(s)) {
        // A tile that is already zoomed only gets its arrow cursor back, undoing the hand set on
        // the press; its zoom source is not touched.
        setCursor(Qt::ArrowCursor);
    } else if (m_renderer->GetDragZoomMode(s) && !IsRectEmpty(m_dragRect)) {
        m_renderer->SetZoomSource(s, 1, &m_dragRect);
        m_renderer->RefreshTile(s);
    }
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, and the base
// class is not called, so that press sends no button-down record.
void CDisplayLib::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const intptr_t l = PackPoint(p.x(), p.y());
    if (Hooked(WM_LBUTTONDBLCLK, 1, l) || !m_renderer)
        return;
    const int t = m_renderer->HitTestSelect(SignedLow(l), SignedHigh(l));
    if (t < 0)
        return;
    // The callback replaces the record, and the coordinates differ: the callback gets the point
    // relative to the picture, the record gets it in the window.
    if (m_doubleClick) {
        const RECT r = PictureRectOf(t);
        m_doubleClick(t, m_callbackUser, LowWord(l) - r.left, HighWord(l) - r.top);
    } else {
        DisplayNotify record = Record(kNotifyDoubleClick);
        record.tile = t;
        record.x = LowWord(l);
        record.y = HighWord(l);
        Send(record);
    }
    setFocus(Qt::MouseFocusReason);
}

void CDisplayLib::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const QPoint global = event->globalPosition().toPoint();
    // The delta sits in the high word as in WM_MOUSEWHEEL: 120 becomes 0x00780000 and -120 becomes
    // 0xFF880000. The hook gets the point in screen coordinates.
    const uintptr_t w = static_cast<uintptr_t>(static_cast<uint32_t>(static_cast<int16_t>(delta)) << 16);
    if (Hooked(WM_MOUSEWHEEL, w, PackPoint(global.x(), global.y())) || !m_renderer)
        return;
    // One notch is 120. The division drops the remainder toward zero, so 240 gives 2 and a fine
    // step of 60 gives 0; the record is sent even then.
    const int steps = static_cast<int16_t>(delta) / 120;
    const int t = m_renderer->GetSelectedTile();
    const RECT r = PictureRectOf(t);
    if (!m_parentObject)
        return;
    // In the parent's client coordinates, where this window sits.
    QPoint point = mapToParent(event->position().toPoint());
    // -1 means the point is outside the picture; x and y then stay as mapped to the parent instead
    // of becoming relative to the picture.
    int quadrant = -1;
    int x = point.x();
    int y = point.y();
    if (PtInRect(r, x, y)) {
        const int cx = r.left + RectWidth(r) / 2;
        const int cy = r.top + RectHeight(r) / 2;
        // Quadrants run 0 and 1 along the top, 2 and 3 along the bottom. For a 200 x 100 picture
        // at the origin the centre is (100, 50), so (150, 20) is 1. A point exactly on a centre
        // line falls through to 3.
        if (x < cx && y < cy)
            quadrant = 0;
        else if (x > cx && y < cy)
            quadrant = 1;
        else if (x < cx && y > cy)
            quadrant = 2;
        else
            quadrant = 3;
        x -= r.left;
        y -= r.top;
    }
    DisplayNotify record = Record(kNotifyWheel);
    record.tile = t;
    record.x = x;
    record.y = y;
    record.wheelSteps = static_cast<int16_t>(steps);
    record.quadrant = static_cast<int16_t>(quadrant);
    Send(record);
}
