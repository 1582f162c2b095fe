// The dewarp toolbar's calls on the real viewer controller, forwarded as
// they are. Holds a reference to the controller, which outlives it. GUI
// thread only.
#pragma once

#include "ui/dewarp/IDewarpViewer.h"

class CViewerCore;

class CDewarpViewerAdapter : public IDewarpViewer {
public:
    explicit CDewarpViewerAdapter(CViewerCore& core) : m_core(core) {}

    void SetFisheyeMode(int32_t lens, int32_t mount, int32_t view) override;
    int32_t GetSelectedLens(int32_t* lens) override;

private:
    CViewerCore& m_core;
};
