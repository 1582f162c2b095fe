// The transport commands of the viewer controller's dispatcher, as the
// playback bar and the controller's last-command field number them.
#pragma once

#include <cstdint>

enum ViewerCommand : int32_t {
    VIEWER_STOP = 1,
    VIEWER_PAUSE = 2,
    VIEWER_PLAY = 3,
    VIEWER_SLOW_PLAY = 4,
    VIEWER_SEEK = 5,
    VIEWER_STEP_FORWARD = 6,
    VIEWER_STEP_BACKWARD = 7,
};
