/*
 * Stores the window handle that a blit onto the primary surface looks up; an injected failure in
 * SetHWnd keeps the former handle.
 */
#include "platform/ddraw/IDirectDrawClipper.h"

#include "platform/ddraw/CDDrawTestHooks.h"

HRESULT IDirectDrawClipper::SetHWnd(uint32_t, HWND window)
{
    const HRESULT hr = CDDrawTestHooks::Consume(DDrawCall::SetHWnd);
    if (FAILED(hr))
        return hr;
    m_window = window;
    return DD_OK;
}

HRESULT IDirectDrawClipper::GetHWnd(HWND* window)
{
    if (!window)
        return DDERR_INVALIDPARAMS;
    *window = m_window;
    return DD_OK;
}
