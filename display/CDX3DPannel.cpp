/*
 * Sends mouse messages to the focused control first and then to the control under the pointer, and
 * keeps hover and focus up to date from the outcome. Both are single pointers shared between
 * panels, so a panel checks that the focused control is its own before it changes or notifies it.
 * Controls are raw pointers that the panel never deletes, and they must stay valid while they are
 * listed.
 */
#include "display/CDX3DPannel.h"

#include "display/DisplayNotify.h"

namespace DX3DUTIL {

CDX3DPannel::CDX3DPannel(CDX3DResourceManager* resources, void* window, void* owner)
    : m_resources(resources), m_owner(owner), m_window(window)
{
}

CDX3DPannel::~CDX3DPannel()
{
    // A control of this panel must not stay focused or hovered after it.
    for (CDX3DControl* control : m_controls) {
        if (s_focused == control)
            s_focused = nullptr;
        if (s_hovered == control)
            s_hovered = nullptr;
    }
    m_controls.clear();
}

void CDX3DPannel::Update(float time)
{
    if (!m_enabled)
        return;
    for (CDX3DControl* control : m_controls)
        control->Update(time);
}

void CDX3DPannel::SetRect(const RECT& rect)
{
    m_x = rect.left;
    m_y = rect.top;
    m_width = RectWidth(rect);
    m_height = RectHeight(rect);
    m_rect = rect;
}

void CDX3DPannel::ResetRect()
{
    // Rebuilds the rectangle from the position and size fields, for use after those were changed
    // directly.
    m_rect = RECT{m_x, m_y, m_x + m_width, m_y + m_height};
}

CDX3DControl* CDX3DPannel::ControlAtPoint(int32_t x, int32_t y)
{
    // Where controls overlap, the one added first wins.
    for (CDX3DControl* control : m_controls)
        if (control->ContainsPoint(x, y) && control->AcceptsInput() && control->IsShown())
            return control;
    return nullptr;
}

void CDX3DPannel::SetHoverControl(int32_t x, int32_t y, CDX3DControl* control)
{
    if (!control)
        control = ControlAtPoint(x, y);
    if (control == s_hovered)
        return;
    // The old control hears of the leave before the new one hears of the enter, and neither is
    // called while the hover stays the same.
    if (s_hovered)
        s_hovered->OnMouseLeave();
    s_hovered = control;
    if (control)
        control->OnMouseEnter();
}

int CDX3DPannel::HandleMessage(void*, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!m_enabled)
        return 0;
    if (message == WM_MOVE || message == WM_SIZE) {
        SetHoverControl(-1, -1, nullptr);
        return 0;
    }
    if (message == WM_ACTIVATEAPP) {
        if (s_focused && s_focused->GetPannel() == this && s_focused->AcceptsInput()) {
            if (wParam)
                s_focused->OnFocusIn();
            else
                s_focused->OnFocusOut();
        }
        return 0;
    }
    const bool mouse = (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE;
    if (!mouse)
        return 0;
    // The signed 16-bit cast keeps negative coordinates: 0xFFF6 is -10.
    const auto x = static_cast<int16_t>(lParam & 0xFFFF);
    const auto y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    // The focused control comes first even when the pointer is outside it, and may belong to
    // another panel.
    if (s_focused && s_focused->HandleMouse(message, x, y, wParam, lParam))
        return 1;
    CDX3DControl* control = ControlAtPoint(x, y);
    if (control && control->AcceptsInput()) {
        if (control->HandleMouse(message, x, y, wParam, lParam))
            return 1;
    } else if (message == WM_LBUTTONDOWN && s_focused && s_focused->GetPannel() == this) {
        s_focused->OnFocusOut();
        s_focused = nullptr;
    }
    if (message == WM_MOUSEMOVE) {
        SetHoverControl(x, y, control);
    } else if (message == WM_MOUSELEAVE) {
        if (s_hovered)
            s_hovered->OnMouseLeave();
        s_hovered = nullptr;
    }
    return 0;
}

}  // namespace DX3DUTIL
