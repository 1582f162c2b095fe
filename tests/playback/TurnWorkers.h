// One hand-turned round of a manual play control's workers: advance the
// clock (the 1 ms timer fires), a read-ahead pass, each stream's decode turn,
// a scheduler turn (which waits for the timer event), then each running
// render worker's turn.
#pragma once

#include "platform/core/ManualClock.h"
#include "playback/CBufferManager.h"
#include "playback/CChannelRenderer.h"
#include "playback/CKavPlayControl.h"
#include "playback/CKavPlayData.h"

// The decode thread of channel `resting` takes no turn: its decoder is busy.
inline void TurnWorkers(platform::CManualClock& clock, CKavPlayControl& control,
                        int32_t resting = -1)
{
    clock.Advance(1);
    control.GetBufferManager()->Pass();
    for (const auto& [id, stream] : control.GetStreamMap()) {
        if (id != resting)
            stream->RunTurn();
    }
    control.RunTurn();
    for (const auto& [id, stream] : control.GetStreamMap()) {
        CChannelRenderer* renderer = stream->GetMediaStream().GetRenderer();
        if (renderer->IsThreadRunning())
            renderer->RunTurn();
    }
}
