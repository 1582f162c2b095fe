// DX3DUTIL::CDX3DPannel: base of a rectangular overlay panel drawn with a
// resource manager's objects. Routes window mouse messages to its child
// controls (focus, hover), updates them in list order. Owns nothing: the
// resource manager, the controls and the owner are the caller's.
//
// Threads: messages and the process-wide focused and hovered controls on the
// GUI thread only; Update runs where the owner draws (the renderer thread for
// the OSD panels), which the owner serialises with its own locks.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <list>

namespace DX3DUTIL {

class CDX3DPannel;
class CDX3DResourceManager;

// What a panel needs of a child control.
class CDX3DControl {
public:
    virtual ~CDX3DControl() = default;
    virtual void Update(float time) = 0;
    // Non-zero when the control handled the message.
    virtual int HandleMouse(uint32_t message, int32_t x, int32_t y, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void OnFocusIn() = 0;
    virtual void OnFocusOut() = 0;
    virtual void OnMouseEnter() = 0;
    virtual void OnMouseLeave() = 0;
    virtual bool ContainsPoint(int32_t x, int32_t y) = 0;
    virtual bool AcceptsInput() = 0;
    virtual bool IsShown() = 0;
    virtual CDX3DPannel* GetPannel() = 0;
};

constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_MOUSEFIRST = 0x0200;
constexpr uint32_t WM_MOUSELAST = 0x020D;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;

class CDX3DPannel {
public:
    CDX3DPannel(CDX3DResourceManager* resources, void* window, void* owner);
    virtual ~CDX3DPannel();
    CDX3DPannel(const CDX3DPannel&) = delete;
    CDX3DPannel& operator=(const CDX3DPannel&) = delete;

    virtual void Update(float time);
    // 1 when a control handled the message.
    virtual int HandleMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    virtual void ResetRect();
    virtual void SetHoverControl(int32_t x, int32_t y, CDX3DControl* control);
    virtual void OnControlEvent(int, int) {}

    void SetRect(const RECT& rect);
    CDX3DControl* ControlAtPoint(int32_t x, int32_t y);
    void AddControl(CDX3DControl* control) { m_controls.push_back(control); }
    void SetEnabled(bool on) { m_enabled = on; }
    void SetShown(bool on) { m_shown = on; }
    const RECT& Rect() const { return m_rect; }

    // Shared by every panel of the process (GUI thread).
    static CDX3DControl* FocusedControl() { return s_focused; }
    static CDX3DControl* HoveredControl() { return s_hovered; }
    static void SetFocusedControl(CDX3DControl* control) { s_focused = control; }

protected:
    CDX3DResourceManager* m_resources;
    std::list<CDX3DControl*> m_controls;
    void* m_owner;
    bool m_shown = true;
    bool m_enabled = true;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    RECT m_rect;
    int32_t m_index = -1;
    void* m_window;

private:
    static inline CDX3DControl* s_focused = nullptr;
    static inline CDX3DControl* s_hovered = nullptr;
};

}  // namespace DX3DUTIL
