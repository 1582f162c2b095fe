// The on-screen items a port draws over its picture. An OsdItem is one entry
// of the port's list and owns its item object; the only kind ports make is a
// rectangle (type 2). The address of the OsdRectItem is the id handed to
// callers: ids are compared, never dereferenced. Guarded by the port's OSD
// lock.
#pragma once

#include <cstdint>
#include <memory>

struct OsdRectItem {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t colour = 0;  // COLORREF
    int32_t penWidth = 0;
};

struct OsdItem {
    static constexpr int32_t kRectangle = 2;

    int32_t type = kRectangle;
    int32_t enabled = 0;
    int32_t portIndex = 0;
    std::unique_ptr<OsdRectItem> item;
};
