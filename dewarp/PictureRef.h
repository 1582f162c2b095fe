// A picture the engine reads or writes but does not own: rows of
// width * bytes bytes, top to bottom, no padding.
#pragma once

#include <cstddef>

namespace warplens {

struct PictureRef {
    unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int bytes = 0;

    unsigned char* Pixel(int x, int y) const {
        return data + (static_cast<size_t>(y) * width + x) * bytes;
    }
};

}  // namespace warplens
