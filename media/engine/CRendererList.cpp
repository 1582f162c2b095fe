/*
 * Finds a renderer by a linear search on its parent window and ties its life to its reference
 * count, both under one lock.
 */
#include "media/engine/CRendererList.h"

#include <algorithm>
#include <new>

#include "media/engine/CD2DVideoRenderer.h"
#include "platform/core/CAutoLock.h"

CD2DVideoRenderer* CRendererList::Acquire(HWND parent, HWND child, int port, int* startResult)
{
    CAutoLock lock(m_lock);
    if (startResult)
        *startResult = 0;
    auto it = std::find_if(m_renderers.begin(), m_renderers.end(),
                           [&](CD2DVideoRenderer* r) { return r->ParentWindow() == parent; });
    CD2DVideoRenderer* renderer = it != m_renderers.end() ? *it : nullptr;
    if (!renderer) {
        renderer = new (std::nothrow) CD2DVideoRenderer(parent);
        if (!renderer)
            return nullptr;
        const int started = renderer->Init();
        if (startResult)
            *startResult = started;
        m_renderers.push_back(renderer);
    }
    // A new renderer starts at count 0, so this makes it 1 for the first port and one more for
    // each later port.
    renderer->AddRef();
    renderer->SetPortWindow(child, port);
    return renderer;
}

void CRendererList::Release(CD2DVideoRenderer* renderer)
{
    CAutoLock lock(m_lock);
    auto it = std::find(m_renderers.begin(), m_renderers.end(), renderer);
    // Only pointer values are compared, so a renderer that is no longer listed is ignored without
    // being touched.
    if (!renderer || it == m_renderers.end())
        return;
    // At 0 the object is already deleted; the erase uses the iterator and never reads the
    // renderer.
    if (renderer->ReleaseRef() == 0)
        m_renderers.erase(it);
}

size_t CRendererList::Count()
{
    CAutoLock lock(m_lock);
    return m_renderers.size();
}
