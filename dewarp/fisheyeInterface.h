// The handle behind FISHEYE_HANDLE: one dewarping back end per tile. The plain
// functions forward to these operations unchanged. Not thread-safe: the caller
// serialises the calls on one object.
#pragma once

#include "dewarp/Warplens.h"

#include <algorithm>

struct TileRect {
    int32_t left, top, right, bottom;
};

class fisheyeInterface {
public:
    virtual int SetViewMode(int mount, int view) = 0;
    virtual void SetPosition(const tagPTZ_LIST* list) = 0;
    virtual void GetPosition(tagPTZ_LIST* list) = 0;
    virtual void MouseEvent(int event, short x, short y, TileRect rect) = 0;
    virtual bool MouseWheel(short steps, short x, short y, TileRect rect) = 0;
    virtual void GetOutputResolution(int viewW, int viewH, int videoW, int videoH, int* inW,
                                     int* inH, int* outW, int* outH) = 0;
    virtual bool Draw(int viewW, int viewH, int inW, int inH, void* in, int* outW, int* outH,
                      void* out, int flag) = 0;
    virtual ~fisheyeInterface() = default;
};

// A stored position list's count as a back end may use it: the record holds
// nine entries, and a negative count means none.
inline int32_t StoredPtzCount(int32_t count) { return std::clamp(count, -1, PTZ_LIST_MAX); }
