// What the tile renderer needs of the window that owns it: a place to post
// error codes and the notifications it raises itself (layout applied,
// selection changed). Implemented by CDisplayLib; tests record. Called from
// any thread; implementations post, never block.
#pragma once

#include "display/DisplayNotify.h"

class IDisplayOwner {
public:
    virtual ~IDisplayOwner() = default;
    virtual void PostError(int32_t code) = 0;
    // The record is the renderer's; implementations post a copy.
    virtual void PostNotify(const DisplayNotify& record) = 0;
    // The window handle put into notification records.
    virtual void* NotifyWindow() const = 0;
};
