// The engine's list of picture renderers: one per parent window, shared by
// that window's ports and counted by them. A renderer is made and started
// when the first port of its parent asks (kept in the list even when its
// start failed), and deleted and removed when the last port lets go.
// Thread-safe: m_lock guards the list and every count change, so a renderer
// is never found while it is being deleted.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/WinTypes.h"
#include "platform/core/CLock.h"

class CD2DVideoRenderer;

class CRendererList {
public:
    // The renderer of parent (made, started and listed when there is none),
    // with a reference added and child registered for the port. startResult,
    // when given, receives the start result of a renderer made now (0 for one
    // that was found). Null only when no renderer could be made.
    CD2DVideoRenderer* Acquire(HWND parent, HWND child, int port, int* startResult);
    // Drops one reference; the last one deletes the renderer and unlists it.
    void Release(CD2DVideoRenderer* renderer);
    size_t Count();

private:
    CLock m_lock;
    std::vector<CD2DVideoRenderer*> m_renderers;
};
