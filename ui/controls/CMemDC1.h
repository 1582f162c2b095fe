// Off-screen surface that starts as a copy of the target's pixels under the
// rectangle (copyBackground) or in the target's background colour. Where the
// target is a widget Qt has already drawn the parent beneath, so a copy is a
// transparent start. GUI thread only.
#pragma once

#include "ui/controls/CMemDC.h"

class CMemDC1 : public CMemDC {
public:
    CMemDC1(QPainter* target, const std::optional<QRect>& rect = std::nullopt,
            bool copyBackground = false);
};
