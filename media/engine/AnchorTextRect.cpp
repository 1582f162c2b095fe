#include "media/engine/AnchorTextRect.h"

RECT AnchorTextRect(int left, int top, int right, int bottom, int anchor, int offsetX, int offsetY,
                    int width, int height)
{
    if (anchor < 0 || anchor > 8)
        return RECT{};
    const int g = width == -1 ? right - left : width;
    const int h = height == -1 ? 15 : height;
    const int centreLeft = offsetX + (left + right) / 2 - g / 2;
    const int middleTop = offsetY + (top + bottom) / 2 - h / 2;
    // The left column and the top row take the offsets alone, not the
    // container's own left and top.
    const int lefts[3] = {offsetX, centreLeft, right + offsetX - g};
    const int tops[3] = {offsetY, middleTop, bottom + offsetY - h};
    const int x = lefts[anchor % 3];
    const int y = tops[anchor / 3];
    return RECT{x, y, x + g, y + h};
}
