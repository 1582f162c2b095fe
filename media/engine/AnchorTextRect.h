// Placement of a text box inside a container by one of nine anchors (a 3 x 3
// grid read left to right, top to bottom), as the burnt-in snapshot texts and
// the on-screen display place their boxes. Pure function, any thread.
#pragma once

#include "platform/core/WinTypes.h"

// Container (left, top, right, bottom), anchor 0-8, offsets, box size; a
// width of -1 takes the container's width, a height of -1 is 15. Another
// anchor gives an empty rectangle at the origin.
RECT AnchorTextRect(int left, int top, int right, int bottom, int anchor, int offsetX, int offsetY,
                    int width, int height);
