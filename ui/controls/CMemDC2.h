// Off-screen surface that starts in the colour of 3-D faces when the target
// belongs to a dialog, in the widget's own background when it fills one, and
// in the target's background colour otherwise. GUI thread only.
#pragma once

#include "ui/controls/CMemDC.h"

class CMemDC2 : public CMemDC {
public:
    CMemDC2(QPainter* target, const std::optional<QRect>& rect = std::nullopt);
};
