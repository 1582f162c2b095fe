// A tile window for the threaded play tests: notes, for each picture it is
// handed, its tile and second, the play span the test is in, whether the
// control was shedding load then, and the picture's first luma byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "PipelineFakes.h"
#include "playback/CKavPlayControl.h"

class CArrivalDisplay : public CFakeTileDisplay {
public:
    struct Arrival {
        int32_t tile;
        uint32_t second;  // the stamp the picture was sent with
        int span;
        bool shedding;
        uint8_t luma;
    };

    int32_t RenderFrame(const VideoPicture& p) override
    {
        CKavPlayControl* c = control.load();
        const bool shedding = c && c->GetSkipLevel() > 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            arrivals.push_back({p.tile, p.frameTime2, span.load(), shedding,
                                p.planes[0] ? p.planes[0][0] : uint8_t(0)});
        }
        return CFakeTileDisplay::RenderFrame(p);
    }

    std::atomic<CKavPlayControl*> control{nullptr};
    // Set by the test: which play the pictures belong to (-1 between plays).
    std::atomic<int> span{0};
    std::vector<Arrival> arrivals;
};
