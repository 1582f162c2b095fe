// What the dewarp toolbar asks of the viewer controller: set the selected
// channel's fisheye mode, and whether (and with which lens) the selected
// channel can be dewarped. Tests use a recording fake; the program uses
// CDewarpViewerAdapter. GUI thread only.
#pragma once

#include <cstdint>

class IDewarpViewer {
public:
    virtual ~IDewarpViewer() = default;

    virtual void SetFisheyeMode(int32_t lens, int32_t mount, int32_t view) = 0;
    // Non-zero with *lens set when the selected tile's stream has a picture
    // and can be dewarped.
    virtual int32_t GetSelectedLens(int32_t* lens) = 0;
};
