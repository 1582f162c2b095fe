// What the viewer controller needs from the playback bar: its buttons, its
// stop handling, the time-line cursor, and the two posted notices.
// PostPause and PostForgedNotice are called on any thread and only post a
// message to the bar; everything else runs on the user-interface thread.
#pragma once

#include "backup/FrameTime.h"

#include <cstdint>

class ITimeline;

class IPlaybackBar {
public:
    virtual ~IPlaybackBar() = default;

    virtual ITimeline* GetTimeline() = 0;
    // The paused button set, fast flag cleared.
    virtual void ResetButtons() = 0;
    // 1: the paused button set; 0: the playing (fast-play) set.
    virtual void SetPlayButtons(int32_t fast) = 0;
    // The Stop button's handling.
    virtual void OnStop() = 0;
    // Moves the time-line cursor to a recorder-local second.
    virtual void SetTimelineTime(LocalSeconds local) = 0;
    // Any thread: the end of the data; the bar pauses when it plays.
    virtual void PostPause() = 0;
    // Any thread: a forged frame on a channel; the bar calls
    // CViewerCore::ShowForgedNotice on its own thread.
    virtual void PostForgedNotice(int32_t channelId) = 0;
};
