/*
 * Hands the toolbar's mode and lens calls to CViewerCore, whose full definition the bodies here
 * need.
 */
#include "ui/dewarp/CDewarpViewerAdapter.h"

#include "viewer/CViewerCore.h"

void CDewarpViewerAdapter::SetFisheyeMode(int32_t lens, int32_t mount, int32_t view)
{
    m_core.SetFisheyeMode(lens, mount, view);
}

int32_t CDewarpViewerAdapter::GetSelectedLens(int32_t* lens)
{
    return m_core.GetSelectedLens(lens);
}
